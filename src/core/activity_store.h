#pragma once
// The history of contacts with each client: the Activities table in Clients.db3, beside the
// Clients table (which it never changes).
//
//   Activities (Id INTEGER PRIMARY KEY, RecNum INTEGER NOT NULL, At INTEGER NOT NULL,
//               Kind TEXT NOT NULL, Text TEXT NOT NULL, FollowDate INTEGER, FollowAction TEXT,
//               Outcome TEXT NOT NULL DEFAULT '', Minutes INTEGER)
//   index ActivitiesByClient on (RecNum, At)
//
// At is the moment of the entry in whole seconds since 1970-01-01 00:00 UTC; it is shown in
// local time. Kind is one of the keys of KindKey. FollowDate (a DaySerial) and FollowAction
// are the follow-up that was set with the entry, NULL when none was. Outcome and Minutes (the
// length of a call or meeting) are what the user noted of a contact, '' and NULL when nothing.
//
// PRAGMA user_version holds the schema version: 0 for a file of the Clients table alone,
// kHistorySchemaVersion once the history is there, kTrashSchemaVersion with the trash. Opening
// an older file upgrades it one version at a time, each in one transaction; a failed step
// leaves the file at the version it had.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/client_store.h"
#include "core/clock.h"

namespace vt {

// Version 1 added the history of contacts, version 2 the trash of deleted clients
// (core/trash_store.h).
inline constexpr int kHistorySchemaVersion = 1;
inline constexpr int kTrashSchemaVersion = 2;
// Version 3 the people, tags and other card data of the clients (core/card_store.h).
inline constexpr int kCardsSchemaVersion = 3;
// Version 4 what the sync with a server remembers (core/sync_store.h).
inline constexpr int kSyncSchemaVersion = 4;
// Version 5 the outcome and length of a logged contact (Activities.Outcome and Minutes).
inline constexpr int kOutcomeSchemaVersion = 5;
inline constexpr int kSchemaVersion = kOutcomeSchemaVersion;

enum class ActivityKind {
  // written by the program itself
  Created,
  Imported,
  FollowUp,
  Mailed,
  Printed,
  Synced,  // what a sync with a server changed or left out
  // logged by the user
  Call,
  Meeting,
  Email,
  Note
};

// The kinds the user logs, in the order the log dialog offers them.
inline constexpr ActivityKind kLoggedKinds[] = {ActivityKind::Call, ActivityKind::Meeting,
                                                ActivityKind::Email, ActivityKind::Note};

const char* KindKey(ActivityKind kind);      // as stored: "call", "followup", ...
const char* KindCaption(ActivityKind kind);  // as shown: "Call", "Follow-up", ...
// The kind of a stored key; false (and Note) for a key this program does not know.
bool KindFromKey(const std::string& key, ActivityKind& kind);

struct Activity {
  int64_t id = 0;
  int recNum = 0;
  int64_t at = 0;  // seconds since 1970-01-01 00:00 UTC
  ActivityKind kind = ActivityKind::Note;
  std::string text;
  int followDate = 0;  // DaySerial of the follow-up set with the entry; 0 for none
  std::string followAction;
  std::string outcome;  // what came of a contact; "" for nothing noted
  int minutes = 0;      // how long it took; 0 for not noted
};

// How an entry reads in one line: its text, then its outcome and length ("Asked for prices
// (outcome: order in May; 20 min)").
std::string EntryLine(const Activity& a);

// "YYYY-MM-DD HH:MM" in local time.
std::string FormatMoment(int64_t seconds);

// The entry text for a follow-up that went from `before` to `after` (FollowFlag, FollowDate and
// Action of the two records); "" when the follow-up did not change.
std::string FollowUpChangeText(const ClientRecord& before, const ClientRecord& after);
// The entry text of a roll forward from day `from` to day `to`.
std::string RolledForwardText(int from, int to);

// PRAGMA user_version of an open database.
int SchemaVersion(sqlite3* db);
// Brings db up to kSchemaVersion one version at a time, each in one transaction (nothing when
// it is there already). SQLITE_OK, or the failing code (and the database's message in why);
// the failing step is then rolled back and the file keeps the version it had reached.
int UpgradeSchema(sqlite3* db, std::string* why = nullptr);

class ActivityStore {
 public:
  ActivityStore(ClientStore& store, const Clock& clock) : store_(store), clock_(clock) {}

  // Adds an entry; a zero `at` becomes now. Sets a.id. An entry for a client that is not in
  // the store is refused (SQLITE_NOTFOUND), so no history lies in wait for a number that is
  // handed out again.
  StoreResult Add(Activity& a);
  // Adds an entry stamped now.
  StoreResult Add(int recNum, ActivityKind kind, const std::string& text);
  // Adds the entry and, when it carries a follow-up date, sets that follow-up on its client
  // (FollowFlag "1", FollowDate, Action) with the entry that says how the follow-up changed
  // (FollowUpChangeText), all in one transaction.
  StoreResult AddWithFollowUp(Activity& a);
  // Moves the follow-up of a client whose follow-up is on to another day, with the entry that
  // says so (FollowUpChangeText), in one transaction. Moving it to the day it has changes
  // nothing; a client whose follow-up is off is refused (SQLITE_NOTFOUND) and keeps its date.
  StoreResult MoveFollowUp(int recNum, int day);
  // The contacts logged from `from` (seconds since 1970 in UTC) on: when and of what kind
  // (calls, meetings, e-mails and notes), in one query.
  StoreResult ContactsSince(int64_t from, std::vector<std::pair<int64_t, ActivityKind>>& out);
  // The moment of every client's newest contact or, without one, of its creation or import
  // (0 when the history has neither), with its name: one query over all clients.
  struct LastContact {
    int recNum = 0;
    std::string client;
    int64_t at = 0;
  };
  StoreResult LastContacts(std::vector<LastContact>& out);
  // The client's entries, newest first.
  StoreResult ForClient(int recNum, std::vector<Activity>& out);
  // The client's newest contact: a call, meeting, e-mail, note or mail hand-over (not what
  // the program noted of itself, such as a print); SQLITE_NOTFOUND when it has none.
  StoreResult NewestContact(int recNum, Activity& out);
  StoreResult SetText(int64_t id, const std::string& text);
  // Writes the kind, moment, text, outcome and minutes of entry a.id (a correction), told as a
  // change of client a.recNum.
  StoreResult Correct(const Activity& a);
  StoreResult Remove(int64_t id);
  // The client store the history lives in.
  ClientStore& Store() const { return store_; }
  // The moment of each client's newest contact (call, meeting, e-mail, note, mail hand-over),
  // by RecNum, in one query; clients without one are left out.
  StoreResult NewestContactTimes(std::unordered_map<int, int64_t>& out);
  // Every client's entry texts, one line each, by RecNum: one query for the whole list.
  StoreResult TextsByClient(std::unordered_map<int, std::string>& out);
  // The same texts of one client ("" when it has none).
  StoreResult TextsOf(int recNum, std::string& out);

  int64_t Now() const { return UtcSeconds(clock_.Now()); }

 private:
  StoreResult Insert(Activity& a);
  StoreResult NotReady() const;

  ClientStore& store_;
  const Clock& clock_;
};

}  // namespace vt
