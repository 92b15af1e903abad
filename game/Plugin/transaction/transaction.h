#pragma once
// The deal journal: one record per pending spend in the documents folder, "deal/" + deal token +
// ".json", holding {transaction_id, deal_token}. A record is on disk before its spend request
// leaves and is deleted once the spend is known to be settled; records that survive a crash or a
// lost reply are replayed to the server ("deal/restore.php") at the next start-up.
//
// A spend whose success reply has arrived is first marked in its record ("refill_owed": true)
// before the field is refilled and the record deleted, so a kill anywhere in between neither loses
// the refill nor asks the server for the heart back: the next start-up refills the field from a
// marked record instead of restoring it. The mark is also the claim: a record that is gone (settled
// by a restore) can no longer be marked, and then the field is not refilled.
//
// The server settles a restored record by its deal token, whatever the transaction id, so a record
// must exist exactly while no refill was given for its token: a token whose record was deleted in
// this run never gets a new one, and one process at a time uses the journal of a documents folder
// (a lock file beside it that the kernel drops when the process ends, however it ends).
#include <functional>
#include <string>
#include <string_view>

#include "eng/json.h"

namespace transaction {

// The journal's folder in the documents folder.
inline constexpr const char* dir = "deal";
// Where records that are not JSON are set aside (beside the journal, so they are not replayed).
inline constexpr const char* damagedDir = "deal-damaged";
// The lock of the journal, in the documents folder beside it.
inline constexpr const char* lockName = "deal.lock";

// A transaction id for one spend attempt: the SHA-256 (64 hex digits) of the time in seconds, the
// consume count zero-padded to 9 digits, the user id and a draw of 0-1,000,000, joined. The number
// -1 when the account has no id yet.
eng::Json new_(const eng::Json& consumeCount);
// Writes the record of a spend: 0 when it is on disk; -1 when an argument is missing, the deal token
// is not a plain name, a record for the token exists already (it stays as it was), the token's
// record was deleted earlier in this run (its spend is settled) or is being restored, another
// process holds the journal, or the write failed.
int save(const eng::Json& transactionId, const eng::Json& dealToken);
// Replays every record of the folder (creating the folder when it is missing); does nothing while
// another process holds the journal.
void check();
// Asks the server whether a record may go; deletes the record the reply names when it says so.
void restore(const std::string& transactionId, const std::string& dealToken);
// Deletes the record of a deal token; a missing one is no error.
void destroy(const std::string& dealToken);

// Marks the record of a deal token as settled by a successful spend whose refill is still owed.
// False when there is no such record (it was restored: no refill is owed), another process holds
// the journal, or the write failed (the record stays unmarked and is restored at the next start-up).
bool markRefillOwed(const std::string& dealToken);
// Takes this process's lock on the journal of the documents folder, or confirms it holds it. False
// while another process (a second window on the same folder) holds it; asked again, it takes the
// lock once that process has ended.
bool ownsJournal();
// Whether a restore of the deal token's record is out: its token must not spend meanwhile (the
// server may refund the heart after the spend applied, and the spend's reply refill the field).
bool isRestoring(std::string_view dealToken);
// Whether the deal token's record was deleted in this run (refilled or restored): it spends no more.
bool isSettled(std::string_view dealToken);
// Forgets the tokens settled in this run and lets go of the lock (for tests that change folders).
void resetForTesting();
// What the start-up check does for a marked record (the boot installs the field refill).
void setRefillOwedHandler(std::function<void()> handler);

// A deal token names a file: only a plain run of letters, digits, "-" and "_" is accepted.
bool isDealToken(std::string_view token);
// Whether a record for the deal token is on disk.
bool hasRecord(std::string_view dealToken);
// The record's file name inside the documents folder ("deal/TOKEN.json").
std::string recordName(std::string_view dealToken);

} // namespace transaction
