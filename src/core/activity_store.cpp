#include "core/activity_store.h"

#include <cstdio>
#include <ctime>

#include "core/card_store.h"
#include "core/day_serial.h"
#include "core/sync_store.h"
#include "core/trash_store.h"

namespace vt {

namespace {

// Outcome and Minutes are not part of this table; kAddOutcome and kAddMinutes add them in the
// version 5 step, so a file below version 5 lacks them.
constexpr const char* kCreateTable =
    "CREATE TABLE Activities (Id INTEGER PRIMARY KEY, RecNum INTEGER NOT NULL, "
    "At INTEGER NOT NULL, Kind TEXT NOT NULL, Text TEXT NOT NULL DEFAULT '', "
    "FollowDate INTEGER, FollowAction TEXT)";
constexpr const char* kCreateIndex = "CREATE INDEX ActivitiesByClient ON Activities (RecNum, At)";

// ?1 is used twice. When no client has that RecNum, the SELECT yields no row and sqlite3_changes
// is 0, which Insert turns into SQLITE_NOTFOUND.
constexpr const char* kInsert =
    "INSERT INTO Activities (RecNum, At, Kind, Text, FollowDate, FollowAction) "
    "SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE EXISTS (SELECT 1 FROM Clients WHERE RecNum = ?1)";
// FollowFlag is written as the text '1', matching kFollowUpOn in AddWithFollowUp.
constexpr const char* kSetFollowUp =
    "UPDATE Clients SET FollowFlag = '1', FollowDate = ?, Action = ? WHERE RecNum = ?";
// Newest first; entries of the same second in the order they were written, newest first too.
constexpr const char* kForClient =
    "SELECT * FROM Activities WHERE RecNum = ? ORDER BY At DESC, Id DESC";
// The kinds of entry that are contacts with the client (a print, a follow-up move are not).
#define VT_CONTACT_KINDS "('call', 'meeting', 'email', 'note', 'mailed')"
constexpr const char* kNewestContact =
    "SELECT * FROM Activities WHERE RecNum = ? AND Kind IN " VT_CONTACT_KINDS
    " ORDER BY At DESC, Id DESC LIMIT 1";
// Clients without any contact entry produce no row, so NewestContactTimes leaves them out.
constexpr const char* kNewestContactTimes =
    "SELECT RecNum, max(At) FROM Activities WHERE Kind IN " VT_CONTACT_KINDS " GROUP BY RecNum";
constexpr const char* kMoveFollowUp = "UPDATE Clients SET FollowDate = ? WHERE RecNum = ?";
// Only the four kinds the user logs count here; 'mailed' is not in this list, unlike
// VT_CONTACT_KINDS.
constexpr const char* kContactsSince =
    "SELECT At, Kind FROM Activities WHERE At >= ? AND Kind IN ('call', 'meeting', 'email', "
    "'note')";
// Each client's newest contact, else its newest 'created' or 'imported' entry, else 0. A client
// with only an 'imported' entry at 1000 gets LastAt 1000. Rows come sorted by name without regard
// to case.
constexpr const char* kLastContacts =
    "SELECT c.RecNum, c.Client, ifnull((SELECT max(a.At) FROM Activities a WHERE a.RecNum = "
    "c.RecNum AND a.Kind IN " VT_CONTACT_KINDS
    "), ifnull((SELECT "
    "max(a.At) FROM Activities a WHERE a.RecNum = c.RecNum AND a.Kind IN ('created', "
    "'imported')), 0)) AS LastAt FROM Clients c ORDER BY c.Client COLLATE NOCASE";
constexpr const char* kSetText = "UPDATE Activities SET Text = ? WHERE Id = ?";
// The outcome and length of a contact, added by version 5.
constexpr const char* kAddOutcome =
    "ALTER TABLE Activities ADD COLUMN Outcome TEXT NOT NULL DEFAULT ''";
constexpr const char* kAddMinutes = "ALTER TABLE Activities ADD COLUMN Minutes INTEGER";
constexpr const char* kInsertWithOutcome =
    "INSERT INTO Activities (RecNum, At, Kind, Text, FollowDate, FollowAction, Outcome, Minutes) "
    "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 WHERE EXISTS (SELECT 1 FROM Clients WHERE RecNum = ?1)";
// Parameters are numbered explicitly, so Correct binds the id as 6 with both this statement and
// the shorter one.
constexpr const char* kCorrect =
    "UPDATE Activities SET Kind = ?1, At = ?2, Text = ?3, Outcome = ?4, Minutes = ?5 WHERE Id = ?6";
constexpr const char* kCorrectWithoutOutcome =
    "UPDATE Activities SET Kind = ?1, At = ?2, Text = ?3 WHERE Id = ?6";
constexpr const char* kRemove = "DELETE FROM Activities WHERE Id = ?";
// Joins a client's texts with newline characters; the query does not fix the order in which
// group_concat visits the rows.
constexpr const char* kTexts =
    "SELECT RecNum, group_concat(Text, char(10)) AS Texts FROM Activities GROUP BY RecNum";

constexpr const char* kTextsOf =
    "SELECT group_concat(Text, char(10)) FROM Activities WHERE RecNum = ?";

constexpr const char* kNotReady = "the history of contacts is not available in this database";

struct KindName {
  ActivityKind kind;
  const char* key;
  const char* caption;
};
// Keys are what the Kind column stores; NameOf and KindFromKey scan this table in order.
constexpr KindName kKinds[] = {
    {ActivityKind::Created, "created", "Created"},
    {ActivityKind::Imported, "imported", "Imported"},
    {ActivityKind::FollowUp, "followup", "Follow-up"},
    {ActivityKind::Mailed, "mailed", "Mailed"},
    {ActivityKind::Printed, "printed", "Printed"},
    {ActivityKind::Synced, "sync", "Sync"},
    {ActivityKind::Call, "call", "Call"},
    {ActivityKind::Meeting, "meeting", "Meeting"},
    {ActivityKind::Email, "email", "E-mail"},
    {ActivityKind::Note, "note", "Note"},
};

const KindName& NameOf(ActivityKind kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k;
  // A kind missing from the table falls back to the last row, Note.
  return kKinds[std::size(kKinds) - 1];
}

Activity ReadActivity(const Statement& st) {
  Activity a;
  a.id = st.Int("Id");
  a.recNum = static_cast<int>(st.Int("RecNum"));
  a.at = st.Int("At");
  (void)KindFromKey(st.Text("Kind"), a.kind);
  a.text = st.Text("Text");
  a.followDate = static_cast<int>(st.Int("FollowDate"));
  a.followAction = st.Text("FollowAction");
  a.outcome = st.Text("Outcome");  // "" and 0 in a file of an older version
  a.minutes = static_cast<int>(st.Int("Minutes"));
  return a;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace

const char* KindKey(ActivityKind kind) { return NameOf(kind).key; }
const char* KindCaption(ActivityKind kind) { return NameOf(kind).caption; }

bool KindFromKey(const std::string& key, ActivityKind& kind) {
  for (const KindName& k : kKinds) {
    if (key == k.key) {
      kind = k.kind;
      return true;
    }
  }
  kind = ActivityKind::Note;
  return false;
}

std::string FormatMoment(int64_t seconds) {
  const LocalTime t = LocalFromUtc(seconds);
  char text[40];
  // The fixed pattern needs 16 characters plus the terminator for four-digit years; 40 leaves room
  // for wider values.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

namespace {
// Day serials of 0 or below read "no date".
std::string DayOrNone(int day) { return day > 0 ? FormatDay(day) : std::string("no date"); }
}  // namespace

// Turning the follow-up on, for example, with day D and action "Call back" gives "Follow-up set
// for <D>: Call back". A change of action alone on the same day gives "Follow-up on <D> now: ..."
// or "... now without action".
std::string FollowUpChangeText(const ClientRecord& before, const ClientRecord& after) {
  const bool was = before.FollowUpOn();
  const bool is = after.FollowUpOn();
  const int from = FollowDay(before[Field::FollowDate]);
  const int to = FollowDay(after[Field::FollowDate]);
  const std::string& action = after[Field::Action];
  const std::string withAction = action.empty() ? std::string() : ": " + action;
  if (!was && !is) return std::string();
  if (!was) return "Follow-up set for " + DayOrNone(to) + withAction;
  if (!is) return "Follow-up cleared (was " + DayOrNone(from) + ")";
  if (from != to)
    return "Follow-up moved from " + DayOrNone(from) + " to " + DayOrNone(to) + withAction;
  if (before[Field::Action] != action)
    return "Follow-up on " + DayOrNone(to) + " now" +
           (action.empty() ? std::string(" without action") : withAction);
  return std::string();
}

std::string EntryLine(const Activity& a) {
  std::string line = a.text;
  std::string more;
  if (!a.outcome.empty()) more = "outcome: " + a.outcome;
  // Text "Asked" with no outcome and 20 minutes reads "Asked (20 min)"; with outcome "yes" it
  // reads "Asked (outcome: yes; 20 min)".
  if (a.minutes > 0) more += (more.empty() ? "" : "; ") + std::to_string(a.minutes) + " min";
  if (!more.empty()) line += " (" + more + ")";
  return line;
}

std::string RolledForwardText(int from, int to) {
  return "Follow-up rolled forward from " + DayOrNone(from) + " to " + DayOrNone(to);
}

int SchemaVersion(sqlite3* db) {
  Statement st(db, "PRAGMA user_version");
  return st.Step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
}

namespace {

// Runs the steps that bring the file to version `to`, and sets it, in one transaction;
// IMMEDIATE takes the write lock at once, so a file that cannot be written fails here, before
// anything has changed. A failure rolls back and leaves the file at the version it had.
int UpgradeTo(sqlite3* db, int to, std::vector<const char*> steps, std::string* why) {
  int rc = Exec(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) {
    if (why != nullptr) *why = sqlite3_errmsg(db);
    return rc;
  }
  // The version is set inside the same transaction, so the tables and the number commit together.
  // setVersion outlives the loop, so its pointer stays valid.
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(to);
  steps.push_back(setVersion.c_str());
  for (const char* step : steps) {
    rc = Exec(db, step);
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) rc = Exec(db, "COMMIT");
  if (rc != SQLITE_OK) {
    // Keep the reason of the failing step: the rollback replaces the database's message.
    if (why != nullptr) *why = sqlite3_errmsg(db);
    // A failed COMMIT may already have ended the transaction, so the rollback runs only while one
    // is still open.
    if (sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  }
  return rc;
}

}  // namespace

int UpgradeSchema(sqlite3* db, std::string* why) {
  // Read once, and each step compares this starting value: a file at version 2 skips the first two
  // steps and runs the cards, sync and outcome steps in turn.
  const int version = SchemaVersion(db);
  if (version < 0) {
    if (why != nullptr) *why = sqlite3_errmsg(db);
    // When the connection reports no error code, SQLITE_ERROR is returned so the caller never sees
    // SQLITE_OK for a failure.
    return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
  }
  // One version at a time, so a file whose trash cannot be added still gains its history.
  if (version < kHistorySchemaVersion) {
    const int rc = UpgradeTo(db, kHistorySchemaVersion, {kCreateTable, kCreateIndex}, why);
    if (rc != SQLITE_OK) return rc;
  }
  if (version < kTrashSchemaVersion) {
    const int rc = UpgradeTo(
        db, kTrashSchemaVersion,
        std::vector<const char*>(std::begin(kCreateTrashTables), std::end(kCreateTrashTables)),
        why);
    if (rc != SQLITE_OK) return rc;
  }
  if (version < kCardsSchemaVersion) {
    const int rc = UpgradeTo(
        db, kCardsSchemaVersion,
        std::vector<const char*>(std::begin(kCreateCardTables), std::end(kCreateCardTables)), why);
    if (rc != SQLITE_OK) return rc;
  }
  if (version < kSyncSchemaVersion) {
    const int rc = UpgradeTo(
        db, kSyncSchemaVersion,
        std::vector<const char*>(std::begin(kCreateSyncTables), std::end(kCreateSyncTables)), why);
    if (rc != SQLITE_OK) return rc;
  }
  // The last step's result is returned as it is.
  if (version < kOutcomeSchemaVersion)
    return UpgradeTo(db, kOutcomeSchemaVersion, {kAddOutcome, kAddMinutes}, why);
  return SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------

StoreResult ActivityStore::NotReady() const {
  // SQLITE_MISUSE when the database is not open, SQLITE_ERROR when it is open but lacks the
  // history.
  return {store_.IsOpen() ? SQLITE_ERROR : SQLITE_MISUSE, kNotReady};
}

StoreResult ActivityStore::Insert(Activity& a) {
  const bool outcomes = store_.OutcomesReady();
  // Below version 5 the six-column statement is used, and the outcome and minutes are not stored.
  Statement st(store_.handle(), outcomes ? kInsertWithOutcome : kInsert);
  if (!st.ok()) return store_.Failed();
  // The stamp is written back into a, so the caller and later inserts see the moment that was
  // used.
  if (a.at == 0) a.at = Now();
  st.Bind(1, static_cast<int64_t>(a.recNum));
  st.Bind(2, a.at);
  st.Bind(3, std::string(KindKey(a.kind)));
  st.Bind(4, a.text);
  // Without a follow-up day, the follow-up action is stored as NULL as well.
  if (a.followDate > 0) {
    st.Bind(5, static_cast<int64_t>(a.followDate));
    st.Bind(6, a.followAction);
  } else {
    st.BindNull(5);
    st.BindNull(6);
  }
  if (outcomes) {
    st.Bind(7, a.outcome);
    if (a.minutes > 0)
      st.Bind(8, static_cast<int64_t>(a.minutes));
    else
      st.BindNull(8);
  }
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  if (sqlite3_changes(store_.handle()) == 0)
    return {SQLITE_NOTFOUND, "the client was not found in the database"};
  // a.id is set only after the row is confirmed to exist.
  a.id = sqlite3_last_insert_rowid(store_.handle());
  // The client's history changed: the lists showing it (quick find, its newest contact) follow.
  store_.Changed(ClientStore::Change::Updated, a.recNum);
  return {};
}

StoreResult ActivityStore::Add(Activity& a) {
  if (!store_.HistoryReady()) return NotReady();
  return Insert(a);
}

StoreResult ActivityStore::Add(int recNum, ActivityKind kind, const std::string& text) {
  Activity a;
  a.recNum = recNum;
  a.kind = kind;
  a.text = text;
  return Add(a);
}

StoreResult ActivityStore::AddWithFollowUp(Activity& a) {
  if (!store_.HistoryReady()) return NotReady();
  if (a.followDate <= 0) return Insert(a);
  sqlite3* db = store_.handle();
  const bool own = sqlite3_get_autocommit(db) != 0;  // inside a batch the batch holds both
  // IMMEDIATE takes the write lock before the client is read, so no other writer changes the
  // follow-up between the read and the update.
  if (own && Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK) return store_.Failed();
  // The follow-up as it was, so that the change is logged as any other follow-up change is.
  ClientRecord before;
  // The record as stored before any change, read inside the transaction.
  StoreResult result = store_.ReadClient(a.recNum, before);
  if (result.ok()) result = Insert(a);
  if (result.ok()) {
    ClientRecord after = before;
    after[Field::FollowFlag] = kFollowUpOn;
    after[Field::FollowDate] = std::to_string(a.followDate);
    after[Field::Action] = a.followAction;
    if (const std::string change = FollowUpChangeText(before, after); !change.empty()) {
      // The change entry carries the same moment as a, which Insert has already filled in. Its
      // higher Id puts it before a in ForClient's newest-first order.
      Activity moved{0, a.recNum, a.at, ActivityKind::FollowUp, change, 0, {}, {}, 0};
      result = Insert(moved);
    }
  }
  if (result.ok()) {
    Statement st(db, kSetFollowUp);
    st.Bind(1, std::to_string(a.followDate));  // as text, the way the client store writes it
    st.Bind(2, a.followAction);
    st.Bind(3, static_cast<int64_t>(a.recNum));
    if (!st.ok() || st.Step() != SQLITE_DONE) {
      result = store_.Failed();
    } else if (sqlite3_changes(db) == 0) {
      result = {SQLITE_NOTFOUND, "the client was not found in the database"};
    }
  }
  if (own) {
    if (result.ok() && Exec(db, "COMMIT") != SQLITE_OK) result = store_.Failed();
    // Rolling back removes both inserted entries as well as the client update.
    if (!result.ok() && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  }
  // The inserted row may have been rolled back, so a failure leaves no id for the caller to use.
  if (!result.ok()) a.id = 0;
  if (result.ok())
    store_.Changed(ClientStore::Change::Updated, a.recNum);  // at once, or at the commit
  return result;
}

StoreResult ActivityStore::MoveFollowUp(int recNum, int day) {
  // Only an open database is required. Without the history, the date still moves, but no entry is
  // written.
  if (!store_.IsOpen()) return {SQLITE_MISUSE, "the client database is not open"};
  sqlite3* db = store_.handle();
  const bool own = sqlite3_get_autocommit(db) != 0;  // inside a batch the batch holds both
  if (own && Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK) return store_.Failed();
  ClientRecord before;
  StoreResult result = store_.ReadClient(recNum, before);
  if (result.ok() && !before.FollowUpOn())
    result = {SQLITE_NOTFOUND, "the client has no follow-up"};
  bool moved = false;
  if (result.ok()) {
    ClientRecord after = before;
    after[Field::FollowDate] = std::to_string(day);
    const std::string change = FollowUpChangeText(before, after);
    // Moving to the day the follow-up already has gives an empty text, so nothing is written and
    // the result is still success.
    moved = !change.empty();
    if (moved && store_.HistoryReady()) {
      // An at of 0 makes Insert stamp the entry with the current moment.
      Activity entry{0, recNum, 0, ActivityKind::FollowUp, change, 0, {}, {}, 0};
      result = Insert(entry);
    }
  }
  if (result.ok() && moved) {
    Statement st(db, kMoveFollowUp);
    st.Bind(1, std::to_string(day));  // as text, the way the client store writes it
    st.Bind(2, static_cast<int64_t>(recNum));
    if (!st.ok() || st.Step() != SQLITE_DONE) result = store_.Failed();
  }
  if (own) {
    if (result.ok() && Exec(db, "COMMIT") != SQLITE_OK) result = store_.Failed();
    if (!result.ok() && sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
  }
  if (result.ok() && moved) store_.Changed(ClientStore::Change::Updated, recNum);
  return result;
}

StoreResult ActivityStore::ContactsSince(int64_t from,
                                         std::vector<std::pair<int64_t, ActivityKind>>& out) {
  // Cleared first, and cleared again on a failed step, so out never holds a partial result.
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kContactsSince);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, from);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    ActivityKind kind = ActivityKind::Note;
    (void)KindFromKey(st.Text("Kind"), kind);
    out.emplace_back(st.Int("At"), kind);
  }
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult ActivityStore::LastContacts(std::vector<LastContact>& out) {
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kLastContacts);
  if (!st.ok()) return store_.Failed();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    out.push_back({static_cast<int>(st.Int("RecNum")), st.Text("Client"), st.Int("LastAt")});
  }
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult ActivityStore::ForClient(int recNum, std::vector<Activity>& out) {
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kForClient);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, static_cast<int64_t>(recNum));
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) out.push_back(ReadActivity(st));
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult ActivityStore::NewestContact(int recNum, Activity& out) {
  // Reset first, so out holds an empty Activity whenever no row is read.
  out = Activity();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kNewestContact);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, static_cast<int64_t>(recNum));
  const int rc = st.Step();
  if (rc == SQLITE_ROW) {
    out = ReadActivity(st);
    return {};
  }
  // A client without any contact entry gives SQLITE_NOTFOUND, not a database failure.
  if (rc == SQLITE_DONE) return {SQLITE_NOTFOUND, "the client has no contact in the history"};
  return store_.Failed();
}

StoreResult ActivityStore::SetText(int64_t id, const std::string& text) {
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kSetText);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, text);
  st.Bind(2, id);
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  // Changes only the text; unlike Correct, it does not call Changed.
  if (sqlite3_changes(store_.handle()) == 0)
    return {SQLITE_NOTFOUND, "the entry was not found in the history"};
  return {};
}

StoreResult ActivityStore::Correct(const Activity& a) {
  if (!store_.HistoryReady()) return NotReady();
  const bool outcomes = store_.OutcomesReady();
  Statement st(store_.handle(), outcomes ? kCorrect : kCorrectWithoutOutcome);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, std::string(KindKey(a.kind)));
  st.Bind(2, a.at);
  st.Bind(3, a.text);
  if (outcomes) {
    st.Bind(4, a.outcome);
    if (a.minutes > 0)
      st.Bind(5, static_cast<int64_t>(a.minutes));
    else
      st.BindNull(5);
  }
  // Bound last for both statements; in the shorter one ?4 and ?5 are absent and are not bound.
  st.Bind(6, a.id);
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  if (sqlite3_changes(store_.handle()) == 0)
    return {SQLITE_NOTFOUND, "the entry was not found in the history"};
  // Another kind or day can change the client's newest contact: whoever shows it follows.
  store_.Changed(ClientStore::Change::Updated, a.recNum);
  return {};
}

StoreResult ActivityStore::Remove(int64_t id) {
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kRemove);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, id);
  if (st.Step() != SQLITE_DONE) return store_.Failed();
  // Only a missing id is reported; Remove does not call Changed.
  if (sqlite3_changes(store_.handle()) == 0)
    return {SQLITE_NOTFOUND, "the entry was not found in the history"};
  return {};
}

StoreResult ActivityStore::TextsByClient(std::unordered_map<int, std::string>& out) {
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kTexts);
  if (!st.ok()) return store_.Failed();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(st.get(), 1);
    // A client whose joined text is NULL is skipped and gets no map entry.
    if (text == nullptr) continue;
    out.emplace(sqlite3_column_int(st.get(), 0),
                std::string(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(st.get(), 1))));
  }
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult ActivityStore::NewestContactTimes(std::unordered_map<int, int64_t>& out) {
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kNewestContactTimes);
  if (!st.ok()) return store_.Failed();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW)
    out.emplace(sqlite3_column_int(st.get(), 0), sqlite3_column_int64(st.get(), 1));
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

StoreResult ActivityStore::TextsOf(int recNum, std::string& out) {
  out.clear();
  if (!store_.HistoryReady()) return NotReady();
  Statement st(store_.handle(), kTextsOf);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, static_cast<int64_t>(recNum));
  const int rc = st.Step();
  // The aggregate always returns one row, so anything else is a failure. When the client has no
  // entries the value is NULL and out stays "".
  if (rc != SQLITE_ROW) return store_.Failed();
  if (const unsigned char* text = sqlite3_column_text(st.get(), 0); text != nullptr)
    out.assign(reinterpret_cast<const char*>(text),
               static_cast<size_t>(sqlite3_column_bytes(st.get(), 0)));
  return {};
}

}  // namespace vt
