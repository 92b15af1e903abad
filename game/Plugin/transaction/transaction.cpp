#include "Plugin/transaction/transaction.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "Model/shop_model.h"
#include "Model/user_model.h"
#include "Module/library/library.h"
#include "Module/library/reader.h"
#include "Module/main_config/main_config.h"
#include "Module/network/MultipartFormData.h"
#include "Module/network/fnetwork.h"
#include "eng/clock.h"
#include "eng/crypto.h"
#include "eng/log.h"
#include "eng/storage.h"

namespace fs = std::filesystem;

namespace transaction {

namespace {

constexpr int64_t kDrawMax = 1'000'000;
constexpr size_t kMaxTokenLength = 128;

std::function<void()>& refillOwedHandler() {
    static std::function<void()> handler;
    return handler;
}

fs::path folderPath() { return eng::storage().path(dir); }

// Deal tokens whose record was deleted in this run: their spend is settled (refilled or restored),
// and a new record for one would be restored into a refund of a heart already refilled.
std::set<std::string, std::less<>>& settledTokens() {
    static std::set<std::string, std::less<>> tokens;
    return tokens;
}

// Deal tokens whose restore request is out, with how many (both sign-in notices replay).
std::map<std::string, int, std::less<>>& restoringTokens() {
    static std::map<std::string, int, std::less<>> tokens;
    return tokens;
}

void restoreDone(const std::string& dealToken) {
    auto it = restoringTokens().find(dealToken);
    if (it != restoringTokens().end() && --it->second <= 0) restoringTokens().erase(it);
}

// A uniform draw of 0..kDrawMax from the secure generator: the id is the server's idempotency key,
// so two attempts must never meet even in runs with the same seed.
int64_t draw() {
    constexpr uint64_t span = kDrawMax + 1;
    constexpr uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    for (;;) {
        std::string bytes = eng::secureRandomBytes(sizeof(uint64_t));
        uint64_t value = 0;
        for (unsigned char c : bytes) value = value << 8 | c;
        if (value < limit) return static_cast<int64_t>(value % span);
    }
}

std::string countText(const eng::Json& consumeCount) {
    // No count from the server (a reply without one) counts as 0.
    const long long count = integerOf(consumeCount).value_or(0);
    char text[32];
    std::snprintf(text, sizeof text, "%09lld", count);
    return text;
}

bool isText(const eng::Json& value) { return value.is_string() && !value.get<std::string>().empty(); }

// A record that is not JSON (cut short by a crash of another program, or written by hand) can never
// be replayed: it is moved aside so the rest of the journal goes on, and the move is logged.
void setAside(const std::string& entry) {
    std::error_code ec;
    const fs::path aside = eng::storage().path(damagedDir);
    fs::create_directories(aside, ec);
    const fs::path target = aside / (entry + ".damaged-" + std::to_string(eng::clock().epochSeconds()));
    fs::rename(folderPath() / entry, target, ec);
    eng::logWarning("deal journal: the record \"" + entry + "\" is not JSON; set aside as " + target.filename().string() +
                    (ec ? " failed: " + ec.message() : std::string()));
}

bool writeRecord(const std::string& dealToken, const eng::Json& record) {
    std::error_code ec;
    fs::create_directories(folderPath(), ec);
    std::string error;
    if (eng::writeFileAtomic(eng::storage().path(recordName(dealToken)), record.dump(), &error)) return true;
    eng::logWarning("deal journal: the record of a spend could not be written: " + error);
    return false;
}

} // namespace

bool isDealToken(std::string_view token) {
    if (token.empty() || token.size() > kMaxTokenLength) return false;
    for (char c : token)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

std::string recordName(std::string_view dealToken) { return std::string(dir) + "/" + std::string(dealToken) + ".json"; }

bool hasRecord(std::string_view dealToken) {
    std::error_code ec;
    return isDealToken(dealToken) && fs::exists(eng::storage().path(recordName(dealToken)), ec);
}

eng::Json new_(const eng::Json& consumeCount) {
    const eng::Json& id = userInfoData.contains("id") ? userInfoData["id"] : eng::Json();
    if (id.is_null() || (id.is_string() && id.get<std::string>().empty())) return -1;
    const std::string joined = std::to_string(eng::clock().epochSeconds()) + countText(consumeCount) +
                               MultipartFormData::fieldText(id) + std::to_string(draw());
    return eng::sha256Hex(joined);
}

int save(const eng::Json& transactionId, const eng::Json& dealToken) {
    if (!isText(transactionId) || !isText(dealToken)) return -1;
    const std::string token = dealToken.get<std::string>();
    if (!isDealToken(token)) {
        eng::logWarning("deal journal: refused a deal token that is not a plain name");
        return -1;
    }
    if (hasRecord(token) || isSettled(token) || isRestoring(token)) return -1;
    if (!ownsJournal()) return -1;
    return writeRecord(token, {{"transaction_id", transactionId}, {"deal_token", token}}) ? 0 : -1;
}

bool ownsJournal() {
    if (eng::holdFileLock(eng::storage().path(lockName))) return true;
    eng::logWarning("deal journal: another process uses this documents folder's journal; no spend or restore here");
    return false;
}

bool isRestoring(std::string_view dealToken) { return restoringTokens().count(dealToken) > 0; }

bool isSettled(std::string_view dealToken) { return settledTokens().count(dealToken) > 0; }

void resetForTesting() {
    settledTokens().clear();
    restoringTokens().clear();
    eng::releaseFileLocks();
}

bool markRefillOwed(const std::string& dealToken) {
    if (!isDealToken(dealToken) || !ownsJournal()) return false;
    auto text = readText(recordName(dealToken));
    if (!text) return false;
    auto record = eng::parseJson(*text);
    if (!record || !record->is_object()) return false;
    (*record)["refill_owed"] = true;
    return writeRecord(dealToken, *record);
}

void setRefillOwedHandler(std::function<void()> handler) { refillOwedHandler() = std::move(handler); }

void destroy(const std::string& dealToken) {
    if (!isDealToken(dealToken)) return;
    settledTokens().insert(dealToken);
    deleteDocument(dealToken + ".json", dir);
}

void restore(const std::string& transactionId, const std::string& dealToken) {
    eng::Json fields = accountRequestFields();
    fields["transaction_id"] = transactionId;
    fields["deal_token"] = dealToken;
    ++restoringTokens()[dealToken];
    RequestOptions options;
    options.afterAlert = [dealToken] { restoreDone(dealToken); };
    fnetwork().request(g::urlBase + "deal/restore.php", "POST",
                       [dealToken](const eng::HttpResponse& event) {
                           restoreDone(dealToken);
                           auto reply = eng::parseJson(event.response);
                           if (!reply || !reply->is_object()) return;
                           applyHeldCount(*reply);
                           const eng::Json& deletable = (*reply)["deletable"];
                           const eng::Json& named = (*reply)["deal_token"];
                           if (deletable.is_boolean() && deletable.get<bool>() && named.is_string())
                               destroy(named.get<std::string>());
                       },
                       fields, std::move(options));
}

void check() {
    if (!existsDirectory(dir)) {
        createDirectory(dir);
        return;
    }
    // The records of a process that is still running are in flight: restoring one would give its
    // heart back while that process may still refill the field for it.
    if (!ownsJournal()) return;
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folderPath(), ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path().filename().string());
    for (const std::string& entry : entries) {
        // The atomic writer's own temporary files (a kill can leave one) are never records.
        if (entry.empty() || entry == "." || entry == ".." || entry == ".DS_Store" || eng::isTemporaryName(entry)) continue;
        auto text = readText(std::string(dir) + "/" + entry);
        if (!text) continue;  // unreadable (a folder, no permission): left in place
        auto record = eng::parseJson(*text);
        if (!record) {
            setAside(entry);
            continue;
        }
        if (!record->is_object()) continue;
        const eng::Json& id = (*record)["transaction_id"];
        const eng::Json& token = (*record)["deal_token"];
        if (!id.is_string() || !token.is_string()) continue;
        const eng::Json& owed = (*record)["refill_owed"];
        if (owed.is_boolean() && owed.get<bool>()) {
            // The spend succeeded and the player is owed its refill: give it, never the heart back.
            if (refillOwedHandler()) refillOwedHandler()();
            settledTokens().insert(token.get<std::string>());
            deleteDocument(entry, dir);
            continue;
        }
        restore(id.get<std::string>(), token.get<std::string>());
    }
}

} // namespace transaction
