#pragma once
// The server's economy rules (see server/README.md): accounts, hearts, spends with deal tokens and
// transaction ids, the restore of journal records, incentives and device registrations. Written
// once against Store/Tx; every economy call is one database transaction, idempotent on its key.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config.h"
#include "store.h"

namespace br {

using nlohmann::json;

struct DeviceInfo {
    std::string appVer, platform, model, platformVer, deviceId;
};

class Economy {
public:
    Economy(Store& store, const Config& config) : store_(store), cfg_(config) {}

    json registerAccount(const DeviceInfo& device);
    // Whether a call may wait for the disk or the network. With Wait::No (the event loop), init and
    // getItem give nullopt when the store declines the read (see Store::readWithoutWaiting) or, for
    // getItem, when the reply needs a write (no open deal token): the caller then makes the call
    // again on a thread that may wait.
    enum class Wait { Yes, No };
    std::optional<json> init(int64_t uid, const std::string& token, Wait wait);
    std::optional<json> getItem(int64_t uid, const std::string& token, Wait wait);
    json init(int64_t uid, const std::string& token) { return *init(uid, token, Wait::Yes); }
    json getItem(int64_t uid, const std::string& token) { return *getItem(uid, token, Wait::Yes); }
    json consume(int64_t uid, const std::string& token, int64_t productId, const std::string& transactionId,
                 const std::string& dealToken);
    json restore(int64_t uid, const std::string& token, const std::string& transactionId,
                 const std::string& dealToken);
    json share(int64_t uid, const std::string& token, const std::optional<std::string>& type, std::time_t now);
    json reward(int64_t uid, const std::string& token, const std::string& productId);
    json review(int64_t uid, const std::string& token);
    // Only checks the account; the caller adds the offer.
    bool authenticate(int64_t uid, const std::string& token, int64_t* item = nullptr);
    json notificationInit(const std::optional<std::string>& id, std::optional<int64_t> userId,
                          const std::string& platform, const std::string& language, const std::string& appVer);

    // Operator commands.
    json setTested(int64_t uid, bool on);
    json showAccount(int64_t uid);
    // Checks that every account's hearts equal the sum of its ledger, that no count is negative, and
    // that spends, deal tokens and refunds agree. `ok` is false when anything does not add up.
    json checkLedger();

    static json invalidToken();

private:
    struct Account {
        int64_t uid = 0;
        int64_t item = 0;
        int64_t consumeCount = 0;
        std::optional<std::string> dealToken;
        bool isTested = false;
    };
    // Reads the account and checks the token in constant time.
    static bool authenticate(Tx& tx, int64_t uid, const std::string& token, Account& out);
    // The same check on an account row read by the caller: (token_hash, item, consume_count,
    // deal_token, is_tested, ...), no row for an unknown uid.
    static bool checkAccount(const Rows& r, int64_t uid, const std::string& token, Account& out);
    // The same with the SHA-256 of the token (hex) already made.
    static bool checkDigest(const Rows& r, int64_t uid, const std::string& presented, Account& out);
    json profile(int64_t uid, const std::string& token, int64_t item, bool isTested) const;
    // A spend's payment: the heart count and spends after it (after the take-back: before it).
    struct Payment {
        enum Outcome { Paid, TakenBack } outcome;  // TakenBack: the transaction id was already known
        int64_t item = 0;
        int64_t consumeCount = 0;
    };
    // Pays one heart with the account's token digest and open deal token and records the spend;
    // nothing (nullopt) when the account does not match them or has no heart.
    static std::optional<Payment> pay(Tx& tx, int64_t uid, const std::string& tokenDigest, const std::string& dealToken,
                                      const std::string& transactionId, const std::string& next, int64_t t);
    json grant(int64_t uid, const std::string& token, const char* kind, const std::string& key, int64_t hearts);
    json refused(const char* result, const std::string& reason, int64_t item) const;
    // The account read for a reply: through read(), or with Wait::No through readWithoutWaiting()
    // (nullopt when that declined). True when the token matched.
    std::optional<bool> readAccount(int64_t uid, const std::string& token, Account& out, Wait wait);

    Store& store_;
    const Config& cfg_;
};

} // namespace br
