/*
 * Implements the trash. A delete moves a client's row and history into DeletedClients and
 * DeletedActivities, a restore copies them back and removes the entry, and the removal calls drop
 * entries for good. MoveClientToTrash works inside the caller's transaction. The TrashStore
 * methods wrap their work in InTransaction, which joins an open batch or opens one and adds a
 * savepoint, so a failure undoes only that work. Card data follows each move through the card
 * calls, but only when the store reports cards ready.
 */
#include "core/trash_store.h"

#include <algorithm>

#include "core/activity_store.h"
#include "core/card_store.h"
#include "core/ini_file.h"
#include "core/text_util.h"

namespace vt {

// The client's columns are declared without a type, so every value keeps the type it had in
// Clients and comes back exactly as it was stored. Entry numbers are never handed out twice
// (AUTOINCREMENT), and a batch is numbered after its first entry, so neither is ever reused.
const char* const kCreateTrashTables[4] = {
    "CREATE TABLE DeletedClients (Id INTEGER PRIMARY KEY AUTOINCREMENT, Batch INTEGER NOT NULL, "
    "DeletedAt INTEGER NOT NULL, RecNum INTEGER NOT NULL, Client, Address, City, State, Zip, "
    "Contact, Phone, Ext, Fax, Mobile, Gatekeeper, Email, FollowFlag, FollowDate, Action, Notes)",
    "CREATE INDEX DeletedClientsByBatch ON DeletedClients (Batch)",
    "CREATE TABLE DeletedActivities (Id INTEGER PRIMARY KEY, Entry INTEGER NOT NULL, "
    "At INTEGER NOT NULL, Kind TEXT NOT NULL, Text TEXT NOT NULL DEFAULT '', "
    "FollowDate INTEGER, FollowAction TEXT)",
    "CREATE INDEX DeletedActivitiesByEntry ON DeletedActivities (Entry)",
};

namespace {

// The column lists are joined into the statements below by literal concatenation, so the moves and
// the restores copy the same 16 columns in the same order.
#define VT_CLIENT_COLUMNS                                                                    \
  "Client, Address, City, State, Zip, Contact, Phone, Ext, Fax, Mobile, Gatekeeper, Email, " \
  "FollowFlag, FollowDate, Action, Notes"
#define VT_ACTIVITY_COLUMNS "At, Kind, Text, FollowDate, FollowAction"

// ?1 batch, ?2 moment, ?3 client number. With no such client the SELECT gives no row and nothing
// is inserted, which MoveClientToTrash finds through sqlite3_changes.
constexpr const char* kMoveClient =
    "INSERT INTO DeletedClients (Batch, DeletedAt, RecNum, " VT_CLIENT_COLUMNS
    ") SELECT ?1, ?2, RecNum, " VT_CLIENT_COLUMNS " FROM Clients WHERE RecNum = ?3";
// ORDER BY Id copies the history in its original order; kRestoreHistory reads it back in the same
// way.
constexpr const char* kMoveHistory =
    "INSERT INTO DeletedActivities (Entry, " VT_ACTIVITY_COLUMNS ") SELECT ?1, " VT_ACTIVITY_COLUMNS
    " FROM Activities WHERE RecNum = ?2 ORDER BY Id";
constexpr const char* kDeleteHistory = "DELETE FROM Activities WHERE RecNum = ?";
constexpr const char* kDeleteClient = "DELETE FROM Clients WHERE RecNum = ?";
// The number the next entry gets: one past the highest ever handed out.
constexpr const char* kNextBatch =
    "SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'DeletedClients'), 0), "
    "ifnull((SELECT max(Id) FROM DeletedClients), 0)) + 1";

// Newest delete first; Id orders entries that share one second.
constexpr const char* kList =
    "SELECT Id, Batch, DeletedAt, RecNum, Client, Contact FROM DeletedClients "
    "ORDER BY DeletedAt DESC, Id DESC";
constexpr const char* kBatchEntries = "SELECT Id FROM DeletedClients WHERE Batch = ? ORDER BY Id";
constexpr const char* kEntry = "SELECT RecNum, Client FROM DeletedClients WHERE Id = ?";
constexpr const char* kNumberUsed = "SELECT 1 FROM Clients WHERE RecNum = ?";
// Clients.Client compares without regard to case (its collation), as its UNIQUE constraint does.
constexpr const char* kNameUsed = "SELECT 1 FROM Clients WHERE Client = ?";
// ?1 the entry, ?2 the number (NULL: a new one), ?3 the new name (NULL: the name as stored).
constexpr const char* kRestoreClient =
    "INSERT INTO Clients (RecNum, " VT_CLIENT_COLUMNS
    ") SELECT ?2, ifnull(?3, Client), Address, City, State, Zip, Contact, Phone, Ext, Fax, "
    "Mobile, Gatekeeper, Email, FollowFlag, FollowDate, Action, Notes FROM DeletedClients "
    "WHERE Id = ?1";
// ?1 the entry, ?2 the client's number now.
constexpr const char* kRestoreHistory =
    "INSERT INTO Activities (RecNum, " VT_ACTIVITY_COLUMNS ") SELECT ?2, " VT_ACTIVITY_COLUMNS
    " FROM DeletedActivities WHERE Entry = ?1 ORDER BY Id";
constexpr const char* kRemoveEntry = "DELETE FROM DeletedClients WHERE Id = ?";
constexpr const char* kRemoveEntryHistory = "DELETE FROM DeletedActivities WHERE Entry = ?";
constexpr const char* kRemoveAll = "DELETE FROM DeletedClients";
constexpr const char* kRemoveAllHistory = "DELETE FROM DeletedActivities";
constexpr const char* kRemoveBefore = "DELETE FROM DeletedClients WHERE DeletedAt < ?";
// Must run before kRemoveBefore, because it finds its entries through the DeletedClients rows that
// kRemoveBefore removes.
constexpr const char* kRemoveHistoryBefore =
    "DELETE FROM DeletedActivities WHERE Entry IN "
    "(SELECT Id FROM DeletedClients WHERE DeletedAt < ?)";
constexpr const char* kCount = "SELECT count(*) FROM DeletedClients WHERE Batch = ?";

#undef VT_CLIENT_COLUMNS
#undef VT_ACTIVITY_COLUMNS

constexpr const char* kNotReady = "deleted clients are not kept in this database";
constexpr const char* kEntryGone = "the client is no longer among the deleted clients";
constexpr int kMaxKeepDays = 36500;
// Limit on the "(restored n)" forms RestoreOne tries before it gives up.
constexpr int kMaxRenames = 1000;
constexpr int64_t kSecondsPerDay = 86400;

// Runs sql with the numbers bound in order; SQLite result code, SQLITE_OK when done.
// The statements are the store's cached ones: a delete or an undo of many clients runs the
// same few for each.
int Run(ClientStore& store, const char* sql, std::initializer_list<int64_t> numbers) {
  // The statement is reset after each step, whether it finished or failed, so the cached copy is
  // ready for the next call. An empty list of numbers runs it with nothing bound.
  Statement& st = store.Cached(sql);
  if (!st.ok()) return st.prepareCode();
  int i = 1;
  for (int64_t n : numbers) st.Bind(i++, n);
  const int rc = st.Step();
  st.Reset();
  // SQLITE_ROW is also passed on as a failure, so Run only suits statements that return no rows.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the query with one bound value finds a row; SQLITE_ROW / SQLITE_DONE, or the error.
template <class Value>
int Exists(ClientStore& store, const char* sql, const Value& value) {
  // Callers read SQLITE_DONE as no such row, and anything other than SQLITE_ROW or SQLITE_DONE as
  // an error.
  Statement& st = store.Cached(sql);
  if (!st.ok()) return st.prepareCode();
  st.Bind(1, value);
  const int rc = st.Step();
  st.Reset();
  return rc;
}

}  // namespace

// Example: "45" gives 45, "99999" is capped at 36500 at its last digit, "-3" and "4 days" hit a
// non-digit and give 30, and "0" gives 30 through the last line. Capping at each digit keeps
// days*10 far from int overflow, however long the text.
int ParseKeepDays(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return kDefaultTrashKeepDays;
  // A number too large to hold means "keep them" as much as the largest: it is capped, never
  // read as the default, which would remove what the user meant to keep.
  int days = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return kDefaultTrashKeepDays;
    days = std::min(days * 10 + (c - '0'), kMaxKeepDays);
  }
  return days >= 1 ? days : kDefaultTrashKeepDays;
}

// A missing key yields the default as text, which parses back to the default.
int TrashKeepDays(const std::string& iniPath) {
  return ParseKeepDays(
      IniGet(iniPath, kTrashSection, kTrashKeepDaysKey, std::to_string(kDefaultTrashKeepDays)));
}

// Each renamed client adds a line that starts with a newline, and count picks the singular or
// plural heading placed before the lines.
std::string RenamedNotice(const std::vector<RestoredClient>& restored) {
  std::string lines;
  int count = 0;
  for (const RestoredClient& r : restored) {
    if (!r.renamed) continue;
    ++count;
    lines += "\n\"" + r.oldName + "\" came back as \"" + r.name + "\"";
  }
  if (count == 0) return std::string();
  return std::string(count == 1 ? "Another client has this name now, so the deleted client"
                                : "Other clients have these names now, so the deleted clients") +
         " came back under a new name:" + lines;
}

// The entry's Id has to be read right after the client insert, before any other insert changes the
// last row id. The history is copied before it is deleted.
int MoveClientToTrash(ClientStore& store, int recNum, int64_t batch, int64_t at, bool cards) {
  sqlite3* db = store.handle();
  int rc = Run(store, kMoveClient, {batch, at, recNum});
  if (rc != SQLITE_OK) return rc;
  // With no client under recNum nothing was copied, but the deletes still run: they remove any
  // history left under that number, and the result is SQLITE_OK.
  if (sqlite3_changes(db) == 1) {
    const int64_t entry = sqlite3_last_insert_rowid(db);
    rc = Run(store, kMoveHistory, {entry, recNum});
    if (rc == SQLITE_OK && cards) rc = MoveCardToTrash(store, recNum, entry);
    if (rc != SQLITE_OK) return rc;
  }
  rc = Run(store, kDeleteHistory, {recNum});
  if (rc != SQLITE_OK) return rc;
  return Run(store, kDeleteClient, {recNum});
}

// Takes the larger of the AUTOINCREMENT counter and the highest Id, so removed entries never free
// a number. Example: counter 7 with entries 3 to 5 left gives 8. An empty table with no counter
// row gives 1.
int64_t NextTrashBatch(sqlite3* db) {
  Statement st(db, kNextBatch);
  return st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

// ---------------------------------------------------------------------------------------------

int64_t TrashStore::Now() const { return UtcSeconds(clock_.Now()); }

// SQLITE_MISUSE when no file is open, SQLITE_ERROR when a file is open but has no trash.
StoreResult TrashStore::NotReady() const {
  return {store_.IsOpen() ? SQLITE_ERROR : SQLITE_MISUSE, kNotReady};
}

// own is set only when this call opens the batch, and only then does it commit or roll back.
// Inside a caller's batch a failure undoes just the savepoint and leaves the batch to the caller.
template <class Work>
StoreResult TrashStore::InTransaction(Work work) {
  sqlite3* db = store_.handle();
  if (db == nullptr) return NotReady();
  const bool own = !store_.InBatch();
  if (own && store_.BeginBatch() != SQLITE_OK) return store_.Failed();
  if (sqlite3_exec(db, "SAVEPOINT Trash", nullptr, nullptr, nullptr) != SQLITE_OK) {
    StoreResult failed = store_.Failed();
    if (own) static_cast<void>(store_.RollbackBatch());
    return failed;
  }
  StoreResult result = work(db);
  if (!result.ok()) {
    // The savepoint is undone before any batch rollback. The work's own result is returned because
    // it already carries the error.
    store_.UndoSavepoint("Trash");
    if (own) static_cast<void>(store_.RollbackBatch());
    return result;
  }
  // With a caller's batch the released work is committed only when the caller commits.
  sqlite3_exec(db, "RELEASE Trash", nullptr, nullptr, nullptr);
  if (own && store_.CommitBatch() != SQLITE_OK) return store_.Failed();
  return {};
}

// Every client of the call is stamped with the same moment. number is filled by the DeleteClient
// calls; an empty list or a failure reports 0.
StoreResult TrashStore::DeleteClients(const std::vector<int>& recNums, int64_t* batch) {
  int64_t number = 0;
  StoreResult result = InTransaction([&](sqlite3*) -> StoreResult {
    const int64_t at = Now();
    for (int recNum : recNums)
      if (store_.DeleteClient(recNum, &number, at) != SQLITE_OK) return store_.Failed();
    return {};
  });
  if (batch != nullptr) *batch = result.ok() ? number : 0;
  return result;
}

// Runs inside Restore's transaction, so a failure partway through is undone there.
StoreResult TrashStore::RestoreOne(int64_t entry, bool ownNumberOnly, RestoredClient& restored,
                                   bool& deferred) {
  deferred = false;
  sqlite3* db = store_.handle();
  restored = RestoredClient();
  restored.entry = entry;
  Statement st(db, kEntry);
  if (!st.ok()) return store_.Failed();
  st.Bind(1, entry);
  const int found = st.Step();
  // SQLITE_NOTFOUND also when an entry was already restored earlier in the same call, for instance
  // when it is listed twice; the whole Restore is then rolled back.
  if (found == SQLITE_DONE) return {SQLITE_NOTFOUND, kEntryGone};
  if (found != SQLITE_ROW) return store_.Failed();
  const int oldNumber = static_cast<int>(sqlite3_column_int64(st.get(), 0));
  // A NULL name skips the rename search, and ?3 stays NULL, so ifnull keeps the stored NULL.
  const bool hasName = sqlite3_column_type(st.get(), 1) != SQLITE_NULL;
  const std::string oldName = st.Text("Client");
  // Replacing st with an empty Statement ends the read before the inserts and deletes that follow.
  st = Statement();

  int rc = Exists(store_, kNumberUsed, static_cast<int64_t>(oldNumber));
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store_.Failed();
  const bool numberFree = rc == SQLITE_DONE;
  if (!numberFree && ownNumberOnly) {
    deferred = true;
    return {};
  }

  // The name as stored, or the first "(restored)" form that no client has.
  std::string name = oldName;
  if (hasName) {
    // Trace: with "Acme" and "Acme (restored)" both taken, n=1 moves to " (restored)", n=2 to "
    // (restored 2)", and n=3 finds that form free. Once "(restored)" through "(restored 1000)" are
    // all taken, it fails with SQLITE_CONSTRAINT.
    for (int n = 1;; ++n) {
      rc = Exists(store_, kNameUsed, name);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return store_.Failed();
      if (n > kMaxRenames) return {SQLITE_CONSTRAINT, "no free name was found for " + oldName};
      name = oldName + (n == 1 ? " (restored)" : " (restored " + std::to_string(n) + ")");
    }
  }
  restored.renamed = name != oldName;
  restored.name = name;
  restored.oldName = oldName;

  Statement insert(db, kRestoreClient);
  if (!insert.ok()) return store_.Failed();
  insert.Bind(1, entry);
  // A NULL number lets the insert choose a new one; restored.recNum is read back from the row id.
  if (numberFree)
    insert.Bind(2, static_cast<int64_t>(oldNumber));
  else
    insert.BindNull(2);
  if (restored.renamed)
    insert.Bind(3, name);
  else
    insert.BindNull(3);
  if (insert.Step() != SQLITE_DONE) return store_.Failed();
  restored.recNum = static_cast<int>(sqlite3_last_insert_rowid(db));
  // The entry and its history are removed last, because the history and card copies still read
  // through the entry.
  if (Run(store_, kRestoreHistory, {entry, restored.recNum}) != SQLITE_OK ||
      (store_.CardsReady() && RestoreCardFromTrash(store_, entry, restored.recNum) != SQLITE_OK) ||
      Run(store_, kRemoveEntryHistory, {entry}) != SQLITE_OK ||
      Run(store_, kRemoveEntry, {entry}) != SQLITE_OK)
    return store_.Failed();
  return {};
}

StoreResult TrashStore::Restore(const std::vector<int64_t>& entries,
                                std::vector<RestoredClient>* out) {
  // out is cleared first and filled only when the whole restore succeeds.
  if (out != nullptr) out->clear();
  if (!Ready()) return NotReady();
  std::vector<RestoredClient> done;
  // First the clients whose numbers are free, then the others under new numbers: a new number
  // (one past the highest) never takes the number of a client restored in the same action.
  StoreResult result = InTransaction([&](sqlite3*) -> StoreResult {
    std::vector<int64_t> later;
    for (int64_t entry : entries) {
      RestoredClient one;
      bool deferred = false;
      if (StoreResult r = RestoreOne(entry, true, one, deferred); !r.ok()) return r;
      if (deferred)
        later.push_back(entry);
      else
        done.push_back(std::move(one));
    }
    for (int64_t entry : later) {
      RestoredClient one;
      bool deferred = false;
      if (StoreResult r = RestoreOne(entry, false, one, deferred); !r.ok()) return r;
      done.push_back(std::move(one));
    }
    return {};
  });
  if (!result.ok()) return result;
  {
    // Notices are sent only after the work has succeeded, so a rollback sends none.
    ClientStore::NoticeHold hold(store_);  // the clients that came back are one change
    for (const RestoredClient& one : done)
      store_.Changed(ClientStore::Change::Inserted, one.recNum);
  }
  if (out != nullptr) *out = std::move(done);
  return result;
}

// The ids are read first and Restore then reads each entry again. An empty batch gives an empty
// list, which Restore completes with nothing done.
StoreResult TrashStore::RestoreBatch(int64_t batch, std::vector<RestoredClient>* out) {
  if (out != nullptr) out->clear();
  if (!Ready()) return NotReady();
  std::vector<int64_t> entries;
  {
    Statement st(store_.handle(), kBatchEntries);
    if (!st.ok()) return store_.Failed();
    st.Bind(1, batch);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) entries.push_back(sqlite3_column_int64(st.get(), 0));
    if (rc != SQLITE_DONE) return store_.Failed();
  }
  return Restore(entries, out);
}

int TrashStore::CountBatch(int64_t batch) {
  // Batch numbers start at 1, so 0 (what DeleteClients reports without a trash) counts as none.
  if (!Ready() || batch <= 0) return 0;
  Statement st(store_.handle(), kCount);
  st.Bind(1, batch);
  return st.Step() == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : 0;
}

StoreResult TrashStore::DeletePermanently(const std::vector<int64_t>& entries) {
  if (!Ready()) return NotReady();
  return InTransaction([&](sqlite3*) -> StoreResult {
    for (int64_t entry : entries) {
      // For each entry the history goes first, then the cards, then the entry itself. An empty
      // list commits nothing.
      if (Run(store_, kRemoveEntryHistory, {entry}) != SQLITE_OK ||
          (store_.CardsReady() && RemoveTrashedCards(store_, entry) != SQLITE_OK) ||
          Run(store_, kRemoveEntry, {entry}) != SQLITE_OK)
        return store_.Failed();
    }
    return {};
  });
}

StoreResult TrashStore::Empty() {
  if (!Ready()) return NotReady();
  return InTransaction([&](sqlite3*) -> StoreResult {
    // The history and the cards go before the entries, in the same order as DeletePermanently.
    if (Run(store_, kRemoveAllHistory, {}) != SQLITE_OK ||
        (store_.CardsReady() && RemoveTrashedCards(store_, 0) != SQLITE_OK) ||
        Run(store_, kRemoveAll, {}) != SQLITE_OK)
      return store_.Failed();
    return {};
  });
}

StoreResult TrashStore::RemoveExpired(int keepDays, int* removed) {
  if (removed != nullptr) *removed = 0;
  if (!Ready()) return NotReady();
  // Example: keepDays 30 gives before = now - 2592000, and entries stamped strictly earlier are
  // removed. keepDays 0 removes everything deleted before this second.
  const int64_t before = Now() - static_cast<int64_t>(keepDays) * kSecondsPerDay;
  int count = 0;
  StoreResult result = InTransaction([&](sqlite3* db) -> StoreResult {
    // History and cards go first, because both are found through the DeletedClients rows that
    // kRemoveBefore removes.
    if (Run(store_, kRemoveHistoryBefore, {before}) != SQLITE_OK ||
        (store_.CardsReady() && RemoveTrashedCardsBefore(store_, before) != SQLITE_OK) ||
        Run(store_, kRemoveBefore, {before}) != SQLITE_OK)
      return store_.Failed();
    // Read right after kRemoveBefore, so it counts entries, not history rows.
    count = sqlite3_changes(db);
    return {};
  });
  if (result.ok() && removed != nullptr) *removed = count;
  return result;
}

StoreResult TrashStore::List(std::vector<TrashEntry>& out) {
  out.clear();
  if (!Ready()) return NotReady();
  Statement st(store_.handle(), kList);
  if (!st.ok()) return store_.Failed();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    TrashEntry e;
    e.id = st.Int("Id");
    e.batch = st.Int("Batch");
    e.deletedAt = st.Int("DeletedAt");
    e.recNum = static_cast<int>(st.Int("RecNum"));
    e.client = st.Text("Client");
    e.contact = st.Text("Contact");
    out.push_back(std::move(e));
  }
  // On a read error out is emptied, so a caller never sees part of the list.
  if (rc != SQLITE_DONE) {
    out.clear();
    return store_.Failed();
  }
  return {};
}

}  // namespace vt
