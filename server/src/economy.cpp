#include "economy.h"

#include <chrono>
#include <cstdio>

#include <crypto/crypto.h>

#include "dates.h"
#include "fields.h"

namespace br {

namespace {
constexpr size_t kAccountTokenBytes = 32;  // 64 hex digits
constexpr size_t kDealTokenBytes = 16;     // 32 hex digits
constexpr size_t kDeviceIdBytes = 16;

// Compared against when the account does not exist, so both paths hash and compare alike.
const std::string kDummyHash(64, '0');

// 12 hex digits of the time in milliseconds, then 20 random hex digits (80 bits): unguessable, and
// time-ordered, so the index of used deal tokens grows at its end instead of at random pages.
std::string newDealToken() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%012llx", static_cast<unsigned long long>(ms) & 0xffffffffffffULL);
    return std::string(prefix) + crypto::secureRandomHex(kDealTokenBytes - 6).substr(0, 20);
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

const char* kReasonNotEnough = "Fatal error item is not enough";
const char* kReasonAlreadyPurchased = "Fatal error already purchased";
const char* kReasonBadDealToken = "Fatal error invalid deal token";
const char* kReasonBadProduct = "Fatal error unknown product";
} // namespace

json Economy::invalidToken() { return json{{"result", false}, {"reason", "invalid token"}}; }

json Economy::refused(const char* result, const std::string& reason, int64_t item) const {
    return json{{"result", result}, {"reason", reason}, {"my_item", item}};
}

bool Economy::authenticate(Tx& tx, int64_t uid, const std::string& token, Account& out) {
    return checkAccount(
        tx.query("SELECT token_hash, item, consume_count, deal_token, is_tested FROM accounts WHERE uid = ?", {uid}), uid,
        token, out);
}

bool Economy::checkAccount(const Rows& r, int64_t uid, const std::string& token, Account& out) {
    return checkDigest(r, uid, crypto::sha256Hex(token), out);
}

bool Economy::checkDigest(const Rows& r, int64_t uid, const std::string& presented, Account& out) {
    if (r.empty()) {
        crypto::constantTimeEquals(presented, kDummyHash);
        return false;
    }
    if (!crypto::constantTimeEquals(presented, r.s(0, 0))) return false;
    out.uid = uid;
    out.item = r.i(0, 1);
    out.consumeCount = r.i(0, 2);
    if (!r.null(0, 3)) out.dealToken = r.s(0, 3);
    out.isTested = r.i(0, 4) != 0;
    return true;
}

bool Economy::authenticate(int64_t uid, const std::string& token, int64_t* item) {
    bool ok = false;
    auto check = [&](Tx& tx) {
        Account a;
        ok = authenticate(tx, uid, token, a);
        if (ok && item) *item = a.item;
    };
    // Only the heart count is sent anywhere; a bare token check need not wait for the disk.
    if (item) store_.read(check);
    else store_.peek(check);
    return ok;
}

json Economy::profile(int64_t uid, const std::string& token, int64_t item, bool isTested) const {
    json p = cfg_.doc["profile"];
    p["uid"] = uid;
    p["token"] = token;
    p["item"] = item;
    p["is_tested"] = isTested;
    return p;
}

json Economy::registerAccount(const DeviceInfo& d) {
    const std::string token = crypto::secureRandomHex(kAccountTokenBytes);
    const std::string hash = crypto::sha256Hex(token);
    int64_t uid = 0;
    const std::string deal = newDealToken();  // made outside the write job: the writer thread is the bottleneck
    store_.write([&](Tx& tx) {
        const int64_t t = now();
        Rows r = tx.query(
            "INSERT INTO accounts (token_hash, item, consume_count, deal_token, is_tested, app_ver, platform, model, "
            "platform_ver, device_id, created_at) VALUES (?, ?, 0, ?, 0, ?, ?, ?, ?, ?, ?) RETURNING uid",
            {hash, cfg_.startingHearts, deal, d.appVer, d.platform, d.model, d.platformVer, d.deviceId, t});
        uid = r.i(0, 0);
        tx.exec("INSERT INTO ledger (uid, delta, kind, ref, created_at) VALUES (?, ?, 'start', '', ?)",
                {uid, cfg_.startingHearts, t});
    });
    return json{{"result", true}, {"type", "register"}, {"profile", profile(uid, token, cfg_.startingHearts, false)}};
}

std::optional<bool> Economy::readAccount(int64_t uid, const std::string& token, Account& out, Wait wait) {
    bool ok = false;
    auto check = [&](Tx& tx) { ok = authenticate(tx, uid, token, out); };
    if (wait == Wait::Yes) store_.read(check);
    else if (!store_.readWithoutWaiting(check)) return std::nullopt;
    return ok;
}

std::optional<json> Economy::init(int64_t uid, const std::string& token, Wait wait) {
    Account a;
    std::optional<bool> ok = readAccount(uid, token, a, wait);
    if (!ok) return std::nullopt;
    if (!*ok) return invalidToken();
    return json{{"result", true}, {"type", "init"}, {"profile", profile(uid, token, a.item, a.isTested)}};
}

std::optional<json> Economy::getItem(int64_t uid, const std::string& token, Wait wait) {
    Account a;
    std::optional<bool> ok = readAccount(uid, token, a, wait);
    if (!ok) return std::nullopt;
    if (!*ok) return invalidToken();
    if (!a.dealToken) {
        if (wait == Wait::No) return std::nullopt;
        // No open deal token (the account's last one was used and no next one exists): make one.
        store_.write([&](Tx& tx) {
            Rows r = tx.query(std::string("SELECT item, consume_count, deal_token FROM accounts WHERE uid = ?") +
                                  std::string(tx.forUpdate()),
                              {uid});
            a.item = r.i(0, 0);
            a.consumeCount = r.i(0, 1);
            if (!r.null(0, 2)) {
                a.dealToken = r.s(0, 2);
                return;
            }
            const std::string deal = newDealToken();
            tx.exec("UPDATE accounts SET deal_token = ? WHERE uid = ?", {deal, uid});
            a.dealToken = deal;
        });
    }
    return json{{"result", true}, {"my_item", a.item}, {"consume_count", a.consumeCount}, {"deal_token", *a.dealToken}};
}

std::optional<Economy::Payment> Economy::pay(Tx& tx, int64_t uid, const std::string& tokenDigest,
                                             const std::string& dealToken, const std::string& transactionId,
                                             const std::string& next, int64_t t) {
    // The account pays with its token and open deal token (the UPDATE matches nothing otherwise, and
    // locks the row on PostgreSQL), then the spend is recorded.
    Rows paid = tx.query("UPDATE accounts SET item = item - 1, consume_count = consume_count + 1, deal_token = ? "
                         "WHERE uid = ? AND token_hash = ? AND deal_token = ? AND item >= 1 RETURNING item, consume_count",
                         {next, uid, tokenDigest, dealToken});
    if (paid.empty()) return std::nullopt;
    const int64_t item = paid.i(0, 0);
    const int64_t count = paid.i(0, 1);
    // With the open deal token this transaction id cannot be an applied spend of this account; a
    // conflict means a voided id (settled by a restore) or another account's: the payment is taken
    // back, in the same transaction, and the spend refused.
    if (tx.exec("INSERT INTO spends (transaction_id, uid, deal_token, status, my_item, consume_count, "
                "next_deal_token, refunded, created_at) VALUES (?, ?, ?, 'applied', ?, ?, ?, 0, ?) "
                "ON CONFLICT DO NOTHING",
                {transactionId, uid, dealToken, item, count, next, t}) == 1)
        return Payment{Payment::Paid, item, count};
    tx.exec("UPDATE accounts SET item = item + 1, consume_count = consume_count - 1, deal_token = ? WHERE uid = ?",
            {dealToken, uid});
    return Payment{Payment::TakenBack, item + 1, count - 1};
}

json Economy::consume(int64_t uid, const std::string& token, int64_t productId, const std::string& transactionId,
                      const std::string& dealToken) {
    Account a;
    bool ok = false;
    json reply;
    // `sp` holds a spends row as (uid, deal_token, status, my_item, consume_count, next_deal_token,
    // refunded) from column `c` on.
    auto answerKnown = [&](const Rows& sp, size_t c) -> bool {
        // A transaction id seen before: the same spend retried gets its first reply again, unless a
        // restore has given its heart back since (a "success" then would refill a heart refunded).
        if (sp.empty() || sp.null(0, c)) return false;
        if (sp.i(0, c) == uid && sp.s(0, c + 2) == "applied" && sp.s(0, c + 1) == dealToken && sp.i(0, c + 6) == 0) {
            reply = json{{"result", "success"},
                         {"my_item", sp.i(0, c + 3)},
                         {"next_deal_token", sp.s(0, c + 5)},
                         {"consume_count", sp.i(0, c + 4)}};
        } else {
            reply = refused("failed", kReasonAlreadyPurchased, a.item);
        }
        return true;
    };
    const std::string presented = crypto::sha256Hex(token);
    const std::string next = newDealToken();  // made outside the write job: the writer thread is the bottleneck
    const int64_t t = now();
    auto answer = [&](const Payment& p) -> json {
        if (p.outcome == Payment::TakenBack) return refused("failed", kReasonAlreadyPurchased, p.item);
        return json{{"result", "success"}, {"my_item", p.item}, {"next_deal_token", next}, {"consume_count", p.consumeCount}};
    };
    // The usual spend is tried first, before anything is read: it pays only with the account's token
    // digest, its open deal token and a heart (SQL compares digests, whose timing tells nothing of
    // the token). Anything else goes the general way below, which decides every refusal.
    if (productId == -1) {
        std::optional<Payment> payment;
        if (store_.writesAlone()) {
            // PostgreSQL: one statement committed by itself, one round trip. The UPDATE locks the
            // account; a transaction id already recorded makes the INSERT, and so the whole
            // statement, fail.
            if (auto alone = store_.writeAlone(
                    "WITH paid AS (UPDATE accounts SET item = item - 1, consume_count = consume_count + 1, deal_token = ? "
                    "WHERE uid = ? AND token_hash = ? AND deal_token = ? AND item >= 1 RETURNING uid, item, consume_count) "
                    "INSERT INTO spends (transaction_id, uid, deal_token, status, my_item, consume_count, next_deal_token, "
                    "refunded, created_at) SELECT ?, uid, ?, 'applied', item, consume_count, ?, 0, ? FROM paid "
                    "RETURNING my_item, consume_count",
                    {next, uid, presented, dealToken, transactionId, dealToken, next, t});
                alone && !alone->empty())
                payment = Payment{Payment::Paid, alone->i(0, 0), alone->i(0, 1)};
        } else {
            // SQLite: one job of the writer's batch, with no read on the worker before it.
            store_.write([&](Tx& tx) {
                payment = pay(tx, uid, presented, dealToken, transactionId, next, t);
            });
        }
        if (payment) return answer(*payment);
    }

    const char* spendQuery =
        "SELECT uid, deal_token, status, my_item, consume_count, next_deal_token, refunded FROM spends "
        "WHERE transaction_id = ?";

    // A peek: the token never changes, and a known transaction is answered only after settle().
    // The account and the transaction id are read in one statement (one round trip to PostgreSQL).
    store_.peek([&](Tx& tx) {
        Rows r = tx.query(
            "SELECT a.token_hash, a.item, a.consume_count, a.deal_token, a.is_tested, s.uid, s.deal_token, s.status, "
            "s.my_item, s.consume_count, s.next_deal_token, s.refunded FROM accounts a "
            "LEFT JOIN spends s ON s.transaction_id = ? WHERE a.uid = ?",
            {transactionId, uid});
        ok = checkDigest(r, uid, presented, a);
        if (ok) answerKnown(r, 5);
    });
    if (!ok) return invalidToken();
    if (!reply.is_null()) {
        store_.settle();
        return reply;
    }
    if (productId != -1) return refused("failed", kReasonBadProduct, a.item);

    store_.write([&](Tx& tx) {
        reply = json();
        // The usual spend, should the account have changed since the try above.
        if (auto payment = pay(tx, uid, presented, dealToken, transactionId, next, t)) {
            reply = answer(*payment);
            return;
        }
        // Refused: find out why.
        Rows acc = tx.query(std::string("SELECT item, consume_count, deal_token FROM accounts WHERE uid = ?") +
                                std::string(tx.forUpdate()),
                            {uid});
        a.item = acc.i(0, 0);
        a.consumeCount = acc.i(0, 1);
        if (acc.null(0, 2) || acc.s(0, 2) != dealToken) {
            // Not the open deal token. A retried spend lands here (its success replaced the open
            // token), as does a token used by another transaction or never issued here.
            if (answerKnown(tx.query(spendQuery, {transactionId}), 0)) return;
            Rows used = tx.query("SELECT uid FROM spends WHERE deal_token = ? AND status = 'applied'", {dealToken});
            reply = refused("failed", !used.empty() && used.i(0, 0) == uid ? kReasonAlreadyPurchased : kReasonBadDealToken,
                            a.item);
            return;
        }
        reply = refused("failed", kReasonNotEnough, a.item);
    });
    return reply;
}

json Economy::restore(int64_t uid, const std::string& token, const std::string& transactionId,
                      const std::string& dealToken) {
    if (!authenticate(uid, token)) return invalidToken();
    json reply;
    const std::string next = newDealToken();  // made outside the write job: the writer thread is the bottleneck
    store_.write([&](Tx& tx) {
        Rows acc = tx.query(std::string("SELECT item, deal_token FROM accounts WHERE uid = ?") + std::string(tx.forUpdate()),
                            {uid});
        int64_t item = acc.i(0, 0);
        std::string settled;
        // Settled by what happened to the deal token, not by the record's transaction id: the record
        // keeps the first id tried with its token, and a later attempt with a fresh id may be the one
        // that applied. The client keeps a token's record only while it never refilled for that token.
        Rows sp = tx.query("SELECT transaction_id, refunded FROM spends WHERE deal_token = ? AND status = 'applied' "
                           "AND uid = ?",
                           {dealToken, uid});
        if (!sp.empty()) {
            const std::string applied = sp.s(0, 0);
            if (sp.i(0, 1) == 0) {
                // Applied, but the player never saw the refill: give the heart back, once.
                if (tx.exec("UPDATE spends SET refunded = 1 WHERE transaction_id = ? AND refunded = 0", {applied}) != 1)
                    throw std::runtime_error("spend changed under a locked account");
                tx.exec("UPDATE accounts SET item = item + 1 WHERE uid = ?", {uid});
                tx.exec("INSERT INTO ledger (uid, delta, kind, ref, created_at) VALUES (?, 1, 'refund', ?, ?)",
                        {uid, applied, now()});
                item += 1;
                settled = "refunded";
            } else {
                settled = "already_refunded";
            }
        } else {
            // No spend of this account applied with the token. Void the record's id, and retire the
            // token itself when it is still the open one, so that no late copy of the spend, under
            // this id or any other, can apply once the record is gone.
            tx.exec("INSERT INTO spends (transaction_id, uid, deal_token, status, my_item, consume_count, "
                    "next_deal_token, refunded, created_at) VALUES (?, ?, ?, 'void', NULL, NULL, NULL, 0, ?) "
                    "ON CONFLICT DO NOTHING",
                    {transactionId, uid, dealToken, now()});
            if (!acc.null(0, 1) && acc.s(0, 1) == dealToken)
                tx.exec("UPDATE accounts SET deal_token = ? WHERE uid = ?", {next, uid});
            settled = "not_applied";
        }
        reply = json{{"result", true}, {"deletable", true}, {"deal_token", dealToken}, {"settled", settled},
                     {"my_item", item}};
    });
    return reply;
}

json Economy::grant(int64_t uid, const std::string& token, const char* kind, const std::string& key, int64_t hearts) {
    Account a;
    bool ok = false;
    bool already = false;
    store_.read([&](Tx& tx) {
        ok = authenticate(tx, uid, token, a);
        if (ok)
            already = !tx.query("SELECT hearts FROM grants WHERE uid = ? AND kind = ? AND grant_key = ?", {uid, kind, key})
                           .empty();
    });
    if (!ok) return invalidToken();
    if (already) return json{{"result", "already"}, {"my_item", a.item}};
    json reply;
    store_.write([&](Tx& tx) {
        Rows acc = tx.query(std::string("SELECT item FROM accounts WHERE uid = ?") + std::string(tx.forUpdate()), {uid});
        int64_t item = acc.i(0, 0);
        int64_t t = now();
        bool granted = tx.exec("INSERT INTO grants (uid, kind, grant_key, hearts, created_at) VALUES (?, ?, ?, ?, ?) "
                               "ON CONFLICT DO NOTHING",
                               {uid, kind, key, hearts, t}) == 1;
        if (granted && hearts > 0) {
            tx.exec("UPDATE accounts SET item = item + ? WHERE uid = ?", {hearts, uid});
            tx.exec("INSERT INTO ledger (uid, delta, kind, ref, created_at) VALUES (?, ?, ?, ?, ?)",
                    {uid, hearts, kind, key, t});
            item += hearts;
        }
        reply = json{{"result", granted ? "success" : "already"}, {"my_item", item}};
    });
    return reply;
}

json Economy::share(int64_t uid, const std::string& token, const std::optional<std::string>& type, std::time_t t) {
    auto refuse = [&](const std::string& reason) -> json {
        int64_t item = 0;
        if (!authenticate(uid, token, &item)) return invalidToken();
        return refused("failed", reason, item);
    };
    if (!type) return refuse("share type missing: nothing to reward");
    const std::string& s = *type;
    if (s.rfind("avatar", 0) == 0) {
        auto phase = parseInteger(std::string_view(s).substr(6), 1, cfg_.avatarPhases);
        if (!phase) return refuse("unknown share type");
        return grant(uid, token, "share", s, cfg_.heartsPerIncentive);
    }
    if (s.rfind("login_share", 0) == 0) {
        auto day = parseYmd(std::string_view(s).substr(11));
        if (!day) return refuse("unknown share type");
        int64_t today = localDayNumber(t);
        if (*day < today - cfg_.loginShareWindowDays || *day > today + cfg_.loginShareWindowDays)
            return refuse("login share date too far from the server's date");
        return grant(uid, token, "share", s, cfg_.heartsPerIncentive);
    }
    return refuse("unknown share type");
}

json Economy::reward(int64_t uid, const std::string& token, const std::string& productId) {
    if (cfg_.rewardProductId.empty() || productId != cfg_.rewardProductId) {
        int64_t item = 0;
        if (!authenticate(uid, token, &item)) return invalidToken();
        return refused("failed", "unknown offer", item);
    }
    return grant(uid, token, "reward", productId, cfg_.rewardHearts);
}

json Economy::review(int64_t uid, const std::string& token) {
    return grant(uid, token, "review", "review", cfg_.heartsPerIncentive);
}

json Economy::notificationInit(const std::optional<std::string>& id, std::optional<int64_t> userId,
                               const std::string& platform, const std::string& language, const std::string& appVer) {
    std::string deviceId;
    if (id) {
        store_.read([&](Tx& tx) {
            if (!tx.query("SELECT id FROM devices WHERE id = ?", {*id}).empty()) deviceId = *id;
        });
    }
    if (deviceId.empty()) {
        // A first registration, or an id this server does not know: hand out a new one.
        deviceId = crypto::secureRandomHex(kDeviceIdBytes);
        store_.write([&](Tx& tx) {
            if (userId)
                tx.exec("INSERT INTO devices (id, user_id, platform, language, app_ver, created_at) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {deviceId, *userId, platform, language, appVer, now()});
            else
                tx.exec("INSERT INTO devices (id, user_id, platform, language, app_ver, created_at) "
                        "VALUES (?, NULL, ?, ?, ?, ?)",
                        {deviceId, platform, language, appVer, now()});
        });
    }
    const auto& n = cfg_.doc["notification"];
    json tags = n.value("tags", json::object());
    if (!tags.is_object()) tags = json::object();
    if (!platform.empty()) tags["platform"] = platform;
    if (!language.empty()) tags["language"] = language;
    if (userId) tags["user_id"] = std::to_string(*userId);
    return json{{"result", true},
                {"id", deviceId},
                {"tags", tags},
                {"recovery", n.value("recovery", true)},
                {"alert", n.value("alert", json::object())}};
}

json Economy::setTested(int64_t uid, bool on) {
    int64_t changed = 0;
    store_.write([&](Tx& tx) { changed = tx.exec("UPDATE accounts SET is_tested = ? WHERE uid = ?", {int64_t{on}, uid}); });
    if (changed != 1) return json{{"result", false}, {"reason", "no such account"}, {"uid", uid}};
    return json{{"result", true}, {"uid", uid}, {"is_tested", on}};
}

json Economy::showAccount(int64_t uid) {
    json out;
    store_.read([&](Tx& tx) {
        Rows r = tx.query("SELECT item, consume_count, CASE WHEN deal_token IS NULL THEN 0 ELSE 1 END, is_tested, app_ver, platform, model, "
                          "platform_ver, created_at FROM accounts WHERE uid = ?",
                          {uid});
        if (r.empty()) {
            out = json{{"result", false}, {"reason", "no such account"}, {"uid", uid}};
            return;
        }
        Rows l = tx.query("SELECT kind, COUNT(*), SUM(delta) FROM ledger WHERE uid = ? GROUP BY kind ORDER BY kind",
                          {uid});
        json ledger = json::object();
        for (size_t i = 0; i < l.size(); ++i) ledger[l.s(i, 0)] = json{{"entries", l.i(i, 1)}, {"hearts", l.i(i, 2)}};
        Rows sp = tx.query("SELECT COUNT(*) FROM spends WHERE uid = ? AND status = 'applied'", {uid});
        ledger["spend"] = json{{"entries", sp.i(0, 0)}, {"hearts", -sp.i(0, 0)}};
        Rows g = tx.query("SELECT kind, grant_key FROM grants WHERE uid = ? ORDER BY kind, grant_key", {uid});
        json grants = json::array();
        for (size_t i = 0; i < g.size(); ++i) grants.push_back(g.s(i, 0) + ":" + g.s(i, 1));
        out = json{{"result", true},
                   {"uid", uid},
                   {"item", r.i(0, 0)},
                   {"consume_count", r.i(0, 1)},
                   {"open_deal_token", r.i(0, 2) != 0},
                   {"is_tested", r.i(0, 3) != 0},
                   {"app_ver", r.s(0, 4)},
                   {"platform", r.s(0, 5)},
                   {"model", r.s(0, 6)},
                   {"platform_ver", r.s(0, 7)},
                   {"created_at", r.i(0, 8)},
                   {"ledger", ledger},
                   {"grants", grants}};
    });
    return out;
}

json Economy::checkLedger() {
    // Credits (the starting hearts, incentives, refunds) are rows of `ledger`; debits are the
    // applied rows of `spends`. For every account: item = SUM(ledger.delta) - applied spends.
    json out;
    store_.read([&](Tx& tx) {
        auto one = [&](const char* sql) { return tx.query(sql).i(0, 0); };
        int64_t accounts = one("SELECT COUNT(*) FROM accounts");
        int64_t hearts = one("SELECT COALESCE(SUM(item), 0) FROM accounts");
        int64_t credits = one("SELECT COALESCE(SUM(delta), 0) FROM ledger");
        int64_t applied = one("SELECT COUNT(*) FROM spends WHERE status = 'applied'");
        int64_t voided = one("SELECT COUNT(*) FROM spends WHERE status = 'void'");
        int64_t mismatched = one(
            "SELECT COUNT(*) FROM accounts a "
            "LEFT JOIN (SELECT uid, SUM(delta) AS total FROM ledger GROUP BY uid) l ON l.uid = a.uid "
            "LEFT JOIN (SELECT uid, COUNT(*) AS n FROM spends WHERE status = 'applied' GROUP BY uid) s ON s.uid = a.uid "
            "WHERE a.item <> COALESCE(l.total, 0) - COALESCE(s.n, 0)");
        int64_t orphans = one("SELECT COUNT(*) FROM ledger l WHERE NOT EXISTS (SELECT 1 FROM accounts a WHERE a.uid = l.uid)") +
                          one("SELECT COUNT(*) FROM spends s WHERE NOT EXISTS (SELECT 1 FROM accounts a WHERE a.uid = s.uid)");
        int64_t negative = one("SELECT COUNT(*) FROM accounts WHERE item < 0");
        int64_t badCredits = one("SELECT COUNT(*) FROM ledger WHERE delta < 0");
        int64_t countMismatch = one(
            "SELECT COUNT(*) FROM accounts a LEFT JOIN (SELECT uid, COUNT(*) AS n FROM spends WHERE status = 'applied' "
            "GROUP BY uid) s ON s.uid = a.uid WHERE a.consume_count <> COALESCE(s.n, 0)");
        int64_t duplicateTokens =
            one("SELECT COUNT(*) - COUNT(DISTINCT deal_token) FROM spends WHERE status = 'applied'");
        int64_t openTokenUsed = one("SELECT COUNT(*) FROM accounts a JOIN spends s ON s.deal_token = a.deal_token "
                                    "AND s.status = 'applied'");
        // Every applied spend handed out a next deal token: the account's open one, the one its next
        // spend used, or one a restore retired (void) before any spend with it applied.
        int64_t brokenChain = one(
            "SELECT COUNT(*) FROM spends s JOIN accounts a ON a.uid = s.uid WHERE s.status = 'applied' AND "
            "(a.deal_token IS NULL OR s.next_deal_token <> a.deal_token) AND NOT EXISTS (SELECT 1 FROM spends t "
            "WHERE t.deal_token = s.next_deal_token AND t.status = 'applied' AND t.uid = s.uid) AND NOT EXISTS "
            "(SELECT 1 FROM spends v WHERE v.deal_token = s.next_deal_token AND v.status = 'void' AND v.uid = s.uid)");
        int64_t refunded = one("SELECT COUNT(*) FROM spends WHERE refunded = 1");
        int64_t badRefunds = one("SELECT COUNT(*) FROM spends WHERE refunded = 1 AND status <> 'applied'");
        int64_t refundEntries = one("SELECT COUNT(*) FROM ledger WHERE kind = 'refund'");
        bool ok = mismatched == 0 && orphans == 0 && negative == 0 && badCredits == 0 && hearts == credits - applied &&
                  countMismatch == 0 && duplicateTokens == 0 && openTokenUsed == 0 && brokenChain == 0 &&
                  refunded == refundEntries && badRefunds == 0;
        out = json{{"ok", ok},
                   {"accounts", accounts},
                   {"hearts_held", hearts},
                   {"hearts_credited", credits},
                   {"spends_applied", applied},
                   {"spends_void", voided},
                   {"refunds", refunded},
                   {"ledger_refund_entries", refundEntries},
                   {"accounts_not_matching_ledger", mismatched},
                   {"entries_without_account", orphans},
                   {"accounts_below_zero", negative},
                   {"negative_credits", badCredits},
                   {"accounts_consume_count_mismatch", countMismatch},
                   {"deal_tokens_used_twice", duplicateTokens},
                   {"open_deal_tokens_already_used", openTokenUsed},
                   {"spends_with_lost_next_deal_token", brokenChain},
                   {"refunds_of_unapplied_spends", badRefunds}};
    });
    return out;
}

} // namespace br
