#include "core/client_store.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "core/activity_store.h"
#include "core/card_store.h"
#include "core/client_file.h"
#include "core/clock.h"
#include "core/day_serial.h"
#include "core/text_util.h"
#include "core/trash_store.h"

namespace vt {

const char* const kCreateClientsTable =
    "CREATE TABLE Clients (RecNum INTEGER PRIMARY KEY NOT NULL, "
    "Client UNIQUE COLLATE NOCASE, Address TEXT, City TEXT, State TEXT, "
    "Zip TEXT, Contact TEXT, Phone TEXT, Ext TEXT, "
    "Fax TEXT, Mobile TEXT, Gatekeeper TEXT, Email TEXT, "
    "FollowFlag TEXT, FollowDate INTEGER, Action TEXT, Notes TEXT);";

namespace {

constexpr const char* kListQuery = "SELECT * FROM Clients ORDER BY Client";
constexpr const char* kAllQuery = "SELECT * FROM Clients";
constexpr const char* kLoadQuery = "SELECT * FROM Clients WHERE RecNum = ?";
constexpr const char* kInsert =
    "INSERT INTO Clients VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
constexpr const char* kUpdate =
    "UPDATE Clients SET Client = ?, Address = ?, City = ?, State = ?, Zip = ?, Contact = ?, "
    "Phone = ?, Ext = ?, Fax = ?, Mobile = ?, Gatekeeper = ?, Email = ?, Followflag = ?, "
    "FollowDate = ?, Action = ?, Notes = ? WHERE RecNum = ?;";
// Each field keeps its value unless it is empty (or NULL); parameter 1 is the row.
constexpr const char* kFillEmpty =
    "UPDATE Clients SET "
    "Address = CASE WHEN ifnull(Address, '') = '' THEN ?2 ELSE Address END, "
    "City = CASE WHEN ifnull(City, '') = '' THEN ?3 ELSE City END, "
    "State = CASE WHEN ifnull(State, '') = '' THEN ?4 ELSE State END, "
    "Zip = CASE WHEN ifnull(Zip, '') = '' THEN ?5 ELSE Zip END, "
    "Contact = CASE WHEN ifnull(Contact, '') = '' THEN ?6 ELSE Contact END, "
    "Phone = CASE WHEN ifnull(Phone, '') = '' THEN ?7 ELSE Phone END, "
    "Ext = CASE WHEN ifnull(Ext, '') = '' THEN ?8 ELSE Ext END, "
    "Fax = CASE WHEN ifnull(Fax, '') = '' THEN ?9 ELSE Fax END, "
    "Mobile = CASE WHEN ifnull(Mobile, '') = '' THEN ?10 ELSE Mobile END, "
    "Gatekeeper = CASE WHEN ifnull(Gatekeeper, '') = '' THEN ?11 ELSE Gatekeeper END, "
    "Email = CASE WHEN ifnull(Email, '') = '' THEN ?12 ELSE Email END, "
    "FollowFlag = CASE WHEN ifnull(FollowFlag, '') IN ('', '0') AND ?13 NOT IN ('', '0') THEN ?13 "
    "ELSE FollowFlag END, "
    "FollowDate = CASE WHEN ifnull(FollowDate, '') IN ('', 0) AND ?14 NOT IN ('', '0') THEN ?14 "
    "ELSE FollowDate END, "
    "Action = CASE WHEN ifnull(Action, '') = '' THEN ?15 ELSE Action END, "
    "Notes = CASE WHEN ifnull(Notes, '') = '' THEN ?16 ELSE Notes END "
    "WHERE RecNum = ?1;";
constexpr const char* kNameQuery = "SELECT RecNum, Client FROM Clients";
constexpr const char* kDelete = "DELETE FROM Clients WHERE RecNum = ?";
constexpr const char* kDeleteHistory = "DELETE FROM Activities WHERE RecNum = ?";
constexpr const char* kSetFollowDate = "UPDATE Clients SET FollowDate = ? WHERE RecNum = ?";
constexpr const char* kEmailQuery = "SELECT Email FROM Clients WHERE RecNum = ?";
// Stored numbers are compared in SQL (a day is the number rounded, halves away from zero); a
// text that only starts with a number is read by FollowDay below. No ORDER BY: sorting by name
// in SQL would walk the whole index of names; the few rows found are sorted afterwards.
constexpr const char* kFollowUpsInRange =
    "SELECT RecNum, FollowDate, Client, Action FROM Clients WHERE FollowFlag = '1' AND "
    "((typeof(FollowDate) IN ('integer', 'real') AND FollowDate >= ?1 - 0.5 AND "
    "FollowDate < ?2 + 0.5) OR typeof(FollowDate) = 'text')";
constexpr const char* kFollowDatesQuery = "SELECT FollowDate FROM Clients WHERE FollowFlag = ?";
// Reading the schema forces SQLite to read the file's header, so a file that is not a
// database is found at open time instead of at the first query.
constexpr const char* kProbe = "SELECT count(*) FROM sqlite_master";

constexpr int kBusyTimeoutMs = ClientStore::kDefaultBusyTimeoutMs;
constexpr const char* kNotFound = "The client was not found in the database.";
constexpr const char* kNoDatabase = "No database.";
constexpr const char* kNoName = "A client must have a name.";

// Column positions of the 16 fields (and RecNum) in a result row, found once per query.
struct RecordColumns {
  int recNum = -1;
  int field[kFieldCount] = {};

  explicit RecordColumns(const Statement& st) {
    recNum = st.ColumnIndex("RecNum");
    for (int i = 0; i < kFieldCount; ++i) field[i] = st.ColumnIndex(kFieldColumns[i]);
  }
};

std::string ColumnText(sqlite3_stmt* st, int col) {
  if (col < 0) return std::string();
  const unsigned char* text = sqlite3_column_text(st, col);
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

void ReadRecord(const Statement& st, const RecordColumns& cols, ClientRecord& rec) {
  for (int i = 0; i < kFieldCount; ++i) rec.values[i] = ColumnText(st.get(), cols.field[i]);
}

void BindRecord(Statement& st, const ClientRecord& rec) {
  // Every field, FollowDate included, goes in as text: with the column's INTEGER affinity
  // digits become an integer and "" stays "", so each value reads back exactly as written.
  for (int i = 0; i < kFieldCount; ++i) st.Bind(i + 1, rec.values[i]);
}

// Removes the rollback journal beside path when SQLite has no use for it: a kill early in a
// transaction can leave one that holds nothing to undo, and SQLite reads the file correctly
// past it but never deletes it. Only while this connection holds the file exclusively (no
// other program reads or writes it); taking that lock rolls a live journal back first, so the
// journal still there afterwards is one SQLite did not need.
void RemoveUnneededJournal(sqlite3* db, const std::string& path, int busyTimeoutMs) {
  const std::string journal = path + "-journal";
  std::error_code ec;
  if (!std::filesystem::exists(journal, ec)) return;
  sqlite3_busy_timeout(db, 0);  // another program in the file: leave it be, now
  if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
    std::filesystem::remove(journal, ec);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(sqlite3* db, const char* sql) {
  if (db == nullptr) {  // a closed store
    prepare_rc_ = SQLITE_MISUSE;
    return;
  }
  prepare_rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  if (prepare_rc_ != SQLITE_OK && stmt_ != nullptr) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  if (prepare_rc_ == SQLITE_OK && stmt_ == nullptr) prepare_rc_ = SQLITE_MISUSE;  // empty text
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), prepare_rc_(other.prepare_rc_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    prepare_rc_ = other.prepare_rc_;
  }
  return *this;
}

void Statement::Bind(int index, const std::string& text) {
  if (stmt_ == nullptr) return;
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::Bind(int index, int64_t value) {
  if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
}

void Statement::BindNull(int index) {
  if (stmt_ != nullptr) sqlite3_bind_null(stmt_, index);
}

int Statement::Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

void Statement::Reset() {
  if (stmt_ != nullptr) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

int Statement::ColumnIndex(const char* column) const {
  if (stmt_ == nullptr) return -1;
  const int n = sqlite3_column_count(stmt_);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt_, i);
    if (name != nullptr && sqlite3_stricmp(name, column) == 0) return i;
  }
  return -1;
}

std::string Statement::Text(const char* column) const {
  return ColumnText(stmt_, ColumnIndex(column));
}

int64_t Statement::Int(const char* column) const {
  const int col = ColumnIndex(column);
  return col < 0 ? 0 : sqlite3_column_int64(stmt_, col);
}

// ---------------------------------------------------------------------------------------------
// ClientStore

ClientStore::~ClientStore() { Close(); }

void ClientStore::Close() {
  cached_.clear();
  insert_.reset();
  update_.reset();
  fill_.reset();
  load_.reset();
  historyReady_ = false;
  outcomesReady_ = false;
  trashReady_ = false;
  cardsReady_ = false;
  syncReady_ = false;
  pending_ = ClientChanges();  // an open batch is rolled back below; an open brings its own notice
  if (db_ != nullptr) {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

void ClientStore::Remember(int code) {
  lastCode_ = code;
  lastError_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

StoreResult ClientStore::FailOpen(sqlite3* db, int code) {
  lastCode_ = code;
  lastError_ = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (db != nullptr) sqlite3_close_v2(db);
  db_ = nullptr;
  return Failed();
}

StoreResult ClientStore::Open(const std::string& path) {
  namespace fs = std::filesystem;
  Close();
  path_ = path;
  lastCode_ = SQLITE_OK;
  lastError_.clear();
  notes_ = OpenNotes();
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) return FailOpen(db, rc);
  sqlite3_busy_timeout(db, busyTimeoutMs_);
  // Statement journals (a card saved under its savepoint inside an import's transaction) and
  // sorts kept in memory rather than in temporary files.
  sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);

  int64_t schemaObjects = 0;
  {
    Statement probe(db, kProbe);
    rc = probe.ok() ? probe.Step() : probe.prepareCode();
    if (rc != SQLITE_ROW) {
      probe = Statement();
      StoreResult failed = FailOpen(db, rc);
      if (!exists) fs::remove(path, ec);
      return failed;
    }
    schemaObjects = sqlite3_column_int64(probe.get(), 0);
  }
  if (exists) RemoveUnneededJournal(db, path, busyTimeoutMs_);
  // A new file gets the table. So does an existing file that holds no schema at all (a file of
  // zero bytes is an empty database); any other existing database is used as it is.
  if (!exists || schemaObjects == 0) {
    rc = sqlite3_exec(db, kCreateClientsTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      StoreResult failed = FailOpen(db, rc);
      if (!exists) fs::remove(path, ec);
      return failed;
    }
  }
  db_ = db;

  // Found at once when changes cannot be saved, instead of at the first save.
  const fs::path folder =
      fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
  // Once in the life of the store: it is opened again after every backup and restore.
  if (!readOnlyNoticed_ &&
      (sqlite3_db_readonly(db_, "main") == 1 || ::access(path.c_str(), W_OK) != 0)) {
    readOnlyNoticed_ = true;
    notes_.readOnly = "the client database " + path;
  } else if (!readOnlyNoticed_ && ::access(folder.c_str(), W_OK) != 0) {
    readOnlyNoticed_ = true;
    notes_.readOnly = "the folder " + folder.string();
  }

  // Texts written by the Windows version are Windows-1252 bytes; they are made UTF-8 once.
  notes_.converted = std::max(ConvertWindowsTexts(db_), 0);
  // An older file gets the tables it lacks. When that fails (a read-only file, a table of
  // that name from elsewhere) the failing step changes nothing and the file serves what the
  // version it has reached holds: the clients, and the history from version 1.
  std::string upgradeFailure;
  const int upgraded = UpgradeSchema(db_, &upgradeFailure);
  // What the file holds after the attempt: a file that stays at an older version (read-only, or
  // an upgrade that failed) still serves what that version has.
  const int version = SchemaVersion(db_);
  historyReady_ = version >= kHistorySchemaVersion;
  trashReady_ = version >= kTrashSchemaVersion;
  cardsReady_ = version >= kCardsSchemaVersion;
  syncReady_ = version >= kSyncSchemaVersion;
  outcomesReady_ = version >= kOutcomeSchemaVersion;
  struct stat info {};
  fileIdentity_ = ::stat(path.c_str(), &info) == 0
                      ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)
                      : std::string();
  if (upgraded != SQLITE_OK && (upgraded & 0xFF) != SQLITE_READONLY) {
    lastCode_ = upgraded;
    lastError_ = upgradeFailure;
    // Said once: the store is opened again after every backup and restore.
    if (!upgradeNoticed_) notes_.upgradeFailure = FailureReason();
    upgradeNoticed_ = true;
  }
  pending_ = ClientChanges();
  pending_.reopened = true;
  Publish();
  return {};
}

Statement& ClientStore::Prepared(std::unique_ptr<Statement>& slot, const char* sql) {
  if (!slot || !slot->ok()) slot = std::make_unique<Statement>(db_, sql);
  return *slot;
}

Statement& ClientStore::Cached(const char* sql) {
  Statement& st = Prepared(cached_[sql], sql);
  st.Reset();
  return st;
}

// The database's own report of the call that failed last; the store's own messages ("not
// found", "no database") otherwise.
std::string ClientStore::LastError() const {
  if (db_ != nullptr && sqlite3_errcode(db_) != SQLITE_OK) return sqlite3_errmsg(db_);
  if (!lastError_.empty()) return lastError_;
  return db_ != nullptr ? sqlite3_errmsg(db_) : kNoDatabase;
}

int ClientStore::LastErrorCode() const {
  if (db_ != nullptr && sqlite3_errcode(db_) != SQLITE_OK) return sqlite3_errcode(db_);
  return lastCode_;
}

std::string ClientStore::FailureReason() const {
  switch (LastErrorCode() & 0xFF) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_IOERR: return "the disk could not be read or written";
    case SQLITE_READONLY: return "the database is read-only";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "the database file is damaged";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the database is in use by another program";
    case SQLITE_CANTOPEN: return "the database file cannot be opened";
    default: break;
  }
  std::string why = LastError();
  if (!why.empty() && why.back() == '.') why.pop_back();
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

StoreResult ClientStore::Failed() const { return {LastErrorCode(), FailureReason()}; }

std::string ClientStore::SqlQuote(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

StoreResult ClientStore::ReadyToRead() {
  load_.reset();  // prepared afresh: a statement kept from before may have gone stale
  return ReadStatement();
}

StoreResult ClientStore::ReadStatement() {
  if (db_ == nullptr) {
    lastCode_ = SQLITE_MISUSE;
    lastError_ = kNoDatabase;
    return Failed();
  }
  Statement& st = Prepared(load_, kLoadQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return Failed();
  }
  return {};
}

StoreResult ClientStore::ReadClient(int recNum, ClientRecord& rec) {
  // Whatever makes the read fail, the record must not keep the client it held before: a save
  // of it would write that client's fields over row recNum.
  rec.Clear();
  if (StoreResult ready = ReadStatement(); !ready.ok()) return ready;
  Statement& st = *load_;
  st.Bind(1, static_cast<int64_t>(recNum));
  const int rc = st.Step();
  if (rc == SQLITE_ROW) {
    ReadRecord(st, RecordColumns(st), rec);
    st.Reset();
    return {};
  }
  if (rc == SQLITE_DONE) {
    // The row has gone: an empty record, and no pretending that it was read.
    st.Reset();
    lastCode_ = SQLITE_NOTFOUND;
    lastError_ = kNotFound;
    return Failed();
  }
  Remember(rc);
  st.Reset();
  return Failed();
}

ClientStore::ReadSnapshot::ReadSnapshot(ClientStore& store) {
  if (store.db_ != nullptr && sqlite3_get_autocommit(store.db_) != 0 &&
      sqlite3_exec(store.db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
    db_ = store.db_;
  }
}

ClientStore::ReadSnapshot::~ReadSnapshot() {
  if (db_ != nullptr && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK &&
      sqlite3_get_autocommit(db_) == 0)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

SaveOutcome ClientStore::SaveClient(const ClientRecord& rec, bool isExisting, int recNum) {
  SaveOutcome out;
  auto refuse = [&](SaveRefusal why) {
    out.refusal = why;
    out.result = Failed();
    return out;
  };
  if (db_ == nullptr) {
    lastCode_ = SQLITE_MISUSE;
    lastError_ = kNoDatabase;
    return refuse(SaveRefusal::Failed);
  }
  if (Trim(rec[Field::Client]).empty()) {
    // Every client has a name: the list shows nothing else, and a second nameless client
    // would clash with the first.
    lastCode_ = SQLITE_CONSTRAINT;
    lastError_ = kNoName;
    return refuse(SaveRefusal::NoName);
  }
  if (!isExisting) {
    int newRecNum = 0;
    const int rc = InsertQuietly(rec, &newRecNum);
    if (rc == SQLITE_OK) {
      out.saved = true;
      out.recNum = newRecNum;
      return out;
    }
    return refuse(rc == SQLITE_CONSTRAINT ? SaveRefusal::DuplicateName : SaveRefusal::Failed);
  }

  Statement& st = Prepared(update_, kUpdate);
  int rc = st.ok() ? SQLITE_OK : st.prepareCode();
  if (rc == SQLITE_OK) {
    BindRecord(st, rec);
    st.Bind(kFieldCount + 1, static_cast<int64_t>(recNum));
    rc = st.Step();
    if (rc != SQLITE_DONE) Remember(rc);
    st.Reset();
  } else {
    Remember(rc);
  }
  // Renamed to a name another client has: refused as when creating one.
  if (rc == SQLITE_CONSTRAINT) return refuse(SaveRefusal::DuplicateName);
  if (rc != SQLITE_DONE) return refuse(SaveRefusal::Failed);
  if (sqlite3_changes(db_) == 0) {
    // Nothing matched the number: reporting success would lose the user's changes.
    lastCode_ = SQLITE_NOTFOUND;
    lastError_ = kNotFound;
    return refuse(SaveRefusal::Failed);
  }
  Changed(Change::Updated, recNum);
  out.saved = true;
  out.recNum = recNum;
  return out;
}

int ClientStore::InsertQuietly(const ClientRecord& rec, int* newRecNum) {
  if (db_ == nullptr) {
    lastCode_ = SQLITE_MISUSE;
    lastError_ = kNoDatabase;
    return SQLITE_MISUSE;
  }
  Statement& st = Prepared(insert_, kInsert);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return lastCode_;
  }
  BindRecord(st, rec);
  const int rc = st.Step();
  if (rc != SQLITE_DONE) {
    Remember(rc);
    st.Reset();
    return rc;
  }
  st.Reset();
  const int inserted = static_cast<int>(sqlite3_last_insert_rowid(db_));
  if (newRecNum != nullptr) *newRecNum = inserted;
  Changed(Change::Inserted, inserted);
  return SQLITE_OK;
}

int ClientStore::RollbackBatch() {
  if (db_ == nullptr) return SQLITE_MISUSE;
  if (sqlite3_get_autocommit(db_) != 0) return SQLITE_OK;  // nothing open
  const int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  pending_ = ClientChanges();  // what was changed is undone
  if (rc != SQLITE_OK) Remember(rc);
  return rc;
}

void ClientStore::UndoSavepoint(const char* name) {
  if (db_ == nullptr) return;
  if (sqlite3_errcode(db_) != SQLITE_OK) Remember(sqlite3_errcode(db_));
  const int code = lastCode_;
  const std::string why = lastError_;
  if (sqlite3_get_autocommit(db_) == 0) {
    const std::string savepoint(name);
    sqlite3_exec(db_, ("ROLLBACK TO " + savepoint).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db_, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
  }
  lastCode_ = code;
  lastError_ = why;
}

int ClientStore::FillEmptyFieldsQuietly(int recNum, const ClientRecord& rec) {
  if (db_ == nullptr) {
    lastCode_ = SQLITE_MISUSE;
    lastError_ = kNoDatabase;
    return SQLITE_MISUSE;
  }
  Statement& st = Prepared(fill_, kFillEmpty);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return lastCode_;
  }
  st.Bind(1, static_cast<int64_t>(recNum));
  for (int i = 1; i < kFieldCount; ++i) st.Bind(i + 1, rec.values[static_cast<size_t>(i)]);
  const int rc = st.Step();
  st.Reset();
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return rc;
  }
  if (sqlite3_changes(db_) == 0) {
    lastCode_ = SQLITE_NOTFOUND;
    lastError_ = kNotFound;
    return SQLITE_NOTFOUND;
  }
  Changed(Change::Updated, recNum);
  return SQLITE_OK;
}

bool ClientStore::ForEachClientName(
    const std::function<void(int recNum, const std::string& name)>& row) {
  if (db_ == nullptr) return false;
  Statement st(db_, kNameQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return false;
  }
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW)
    row(sqlite3_column_int(st.get(), 0), ColumnText(st.get(), 1));
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return false;
  }
  return true;
}

int ClientStore::RunWithNumbers(const char* sql, int64_t first, int64_t second, int count) {
  if (db_ == nullptr) {
    lastCode_ = SQLITE_MISUSE;
    lastError_ = kNoDatabase;
    return SQLITE_MISUSE;
  }
  Statement st(db_, sql);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return lastCode_;
  }
  st.Bind(1, first);
  if (count > 1) st.Bind(2, second);
  const int rc = st.Step();
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return rc;
  }
  return SQLITE_OK;
}

int ClientStore::DeleteClient(int recNum, int64_t* batch, int64_t at) {
  if (!HistoryReady()) {
    const int rc = RunWithNumbers(kDelete, recNum, 0, 1);
    if (rc == SQLITE_OK) Changed(Change::Deleted, recNum);
    return rc;
  }
  // The client and its history go together or not at all, also inside a batch of deletes: a
  // savepoint undoes the history's delete when the client's fails, and the batch goes on.
  const bool own = !InBatch();
  if (own) {
    if (const int rc = BeginBatch(); rc != SQLITE_OK) return rc;
  }
  if (const int rc = sqlite3_exec(db_, "SAVEPOINT DeleteClient", nullptr, nullptr, nullptr);
      rc != SQLITE_OK) {
    Remember(rc);
    if (own) static_cast<void>(RollbackBatch());
    return rc;
  }
  int rc = SQLITE_OK;
  if (TrashReady()) {
    int64_t number = batch != nullptr ? *batch : 0;
    if (number <= 0) number = NextTrashBatch(db_);
    if (at == 0) at = UtcSeconds(SystemClock().Now());
    rc = number > 0 ? MoveClientToTrash(*this, recNum, number, at, CardsReady())
                    : (sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_ERROR);
    if (rc == SQLITE_OK && batch != nullptr) *batch = number;
    if (rc != SQLITE_OK) Remember(rc);
  } else {
    rc = RunWithNumbers(kDeleteHistory, recNum, 0, 1);
    if (rc == SQLITE_OK) rc = RunWithNumbers(kDelete, recNum, 0, 1);
  }
  if (rc != SQLITE_OK) {
    UndoSavepoint("DeleteClient");
    const int code = lastCode_;
    const std::string why = lastError_;
    if (own) static_cast<void>(RollbackBatch());
    lastCode_ = code;
    lastError_ = why;
    return rc;
  }
  sqlite3_exec(db_, "RELEASE DeleteClient", nullptr, nullptr, nullptr);
  Changed(Change::Deleted, recNum);
  return own ? CommitBatch() : SQLITE_OK;
}

int ClientStore::SetFollowDate(int recNum, int day) {
  const int rc = RunWithNumbers(kSetFollowDate, day, recNum, 2);
  if (rc == SQLITE_OK) Changed(Change::Updated, recNum);
  return rc;
}

// ------------------------------------------------------------------------ the change notice

struct ClientStore::Subscription::Table {
  std::map<int, ChangeListener> listeners;
  int nextId = 1;
};

ClientStore::ClientStore() : listeners_(std::make_shared<Subscription::Table>()) {}

ClientStore::Subscription::~Subscription() {
  if (auto table = table_.lock()) table->listeners.erase(id_);
}

ClientStore::Subscription::Subscription(Subscription&& other) noexcept
    : table_(std::move(other.table_)), id_(other.id_) {
  other.table_.reset();
}

ClientStore::Subscription& ClientStore::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    if (auto table = table_.lock()) table->listeners.erase(id_);
    table_ = std::move(other.table_);
    id_ = other.id_;
    other.table_.reset();
  }
  return *this;
}

ClientStore::Subscription ClientStore::Subscribe(ChangeListener listener) {
  const int id = listeners_->nextId++;
  listeners_->listeners.emplace(id, std::move(listener));
  return Subscription(listeners_, id);
}

ClientStore::NoticeHold::NoticeHold(ClientStore& store) : store_(store) { ++store_.holds_; }

ClientStore::NoticeHold::~NoticeHold() {
  if (--store_.holds_ == 0 && (store_.db_ == nullptr || !store_.InBatch())) store_.Publish();
}

void ClientStore::Changed(Change kind, int recNum) {
  switch (kind) {
    case Change::Inserted: pending_.inserted.push_back(recNum); break;
    case Change::Updated: pending_.updated.push_back(recNum); break;
    case Change::Deleted: pending_.deleted.push_back(recNum); break;
  }
  if (!InBatch()) Publish();
}

void ClientStore::Publish() {
  if (holds_ > 0 || pending_.empty()) return;
  ClientChanges changes = std::move(pending_);
  pending_ = ClientChanges();
  changes.Normalize();
  // A listener may subscribe, or end a subscription, while being told: those there were at the
  // start are told, unless their subscription ended meanwhile.
  std::vector<int> ids;
  ids.reserve(listeners_->listeners.size());
  for (const auto& entry : listeners_->listeners) ids.push_back(entry.first);
  const std::shared_ptr<Subscription::Table> table = listeners_;
  for (int id : ids) {
    const auto at = table->listeners.find(id);
    if (at == table->listeners.end()) continue;
    const ChangeListener listener = at->second;  // it may end its own subscription
    listener(changes);
  }
}

std::string ClientStore::EmailOf(int recNum) {
  if (db_ == nullptr) return std::string();
  Statement st(db_, kEmailQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return std::string();
  }
  st.Bind(1, static_cast<int64_t>(recNum));
  const int rc = st.Step();
  if (rc == SQLITE_ROW) return ColumnText(st.get(), 0);
  if (rc != SQLITE_DONE) Remember(rc);
  return std::string();
}

bool ClientStore::ForEachListRow(const std::function<void(const ListRow&)>& row) {
  if (db_ == nullptr) return false;
  Statement st(db_, kListQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return false;
  }
  const int cRecNum = st.ColumnIndex("RecNum");
  const int cFollowDate = st.ColumnIndex("FollowDate");
  const int cFollowFlag = st.ColumnIndex("FollowFlag");
  const std::pair<std::string ListRow::*, const char*> texts[] = {
      {&ListRow::client, "Client"},
      {&ListRow::contact, "Contact"},
      {&ListRow::phone, "Phone"},
      {&ListRow::ext, "Ext"},
      {&ListRow::gatekeeper, "Gatekeeper"},
      {&ListRow::mobile, "Mobile"},
      {&ListRow::fax, "Fax"},
      {&ListRow::email, "Email"},
      {&ListRow::address, "Address"},
      {&ListRow::city, "City"},
      {&ListRow::state, "State"},
      {&ListRow::zip, "Zip"},
      {&ListRow::action, "Action"},
      {&ListRow::notes, "Notes"}};
  std::vector<std::pair<std::string ListRow::*, int>> columns;
  for (const auto& [member, name] : texts) columns.emplace_back(member, st.ColumnIndex(name));
  sqlite3_stmt* s = st.get();
  ListRow r;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    r.recNum = cRecNum < 0 ? 0 : sqlite3_column_int64(s, cRecNum);
    r.followDate = FollowDay(ColumnText(s, cFollowDate));
    r.followFlag = ColumnText(s, cFollowFlag);
    for (const auto& [member, column] : columns) r.*member = ColumnText(s, column);
    row(r);
  }
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return false;
  }
  return true;
}

bool ClientStore::ForEachClient(const std::function<void(int recNum, const ClientRecord&)>& row) {
  if (db_ == nullptr) return false;
  Statement st(db_, kAllQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return false;
  }
  const RecordColumns cols(st);
  ClientRecord rec;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    ReadRecord(st, cols, rec);
    const int recNum = cols.recNum < 0 ? 0 : sqlite3_column_int(st.get(), cols.recNum);
    row(recNum, rec);
  }
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return false;
  }
  return true;
}

std::string ClientStore::ForEachClientInFile(
    const std::string& path, const std::function<void(int recNum, const ClientRecord&)>& row) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string error;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Statement st(db, kAllQuery);
    if (st.ok()) {
      const RecordColumns cols(st);
      ClientRecord rec;
      while ((rc = st.Step()) == SQLITE_ROW) {
        ReadRecord(st, cols, rec);
        row(cols.recNum < 0 ? 0 : sqlite3_column_int(st.get(), cols.recNum), rec);
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
      rc = st.prepareCode();
    }
  }
  if (rc != SQLITE_OK) error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  sqlite3_close_v2(db);
  return error;
}

bool ClientStore::ForEachFollowDate(const std::string& flag,
                                    const std::function<void(const std::string&)>& date) {
  if (db_ == nullptr) return false;
  Statement st(db_, kFollowDatesQuery);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return false;
  }
  st.Bind(1, flag);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) date(ColumnText(st.get(), 0));
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return false;
  }
  return true;
}

bool ClientStore::ForEachFollowUpIn(int first, int last,
                                    const std::function<void(const FollowUpEntry&)>& entry) {
  if (db_ == nullptr) return false;
  Statement st(db_, kFollowUpsInRange);
  if (!st.ok()) {
    Remember(st.prepareCode());
    return false;
  }
  st.Bind(1, static_cast<int64_t>(first));
  st.Bind(2, static_cast<int64_t>(last));
  std::vector<FollowUpEntry> found;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    FollowUpEntry e;
    e.recNum = sqlite3_column_int(st.get(), 0);
    e.day = FollowDay(ColumnText(st.get(), 1));
    if (e.day < first || e.day > last) continue;
    e.client = ColumnText(st.get(), 2);
    e.action = ColumnText(st.get(), 3);
    found.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) {
    Remember(rc);
    return false;
  }
  // By day, then by name as the list's index compares them (ASCII letters without case).
  auto lower = [](unsigned char ch) { return std::tolower(ch); };
  std::sort(found.begin(), found.end(), [&](const FollowUpEntry& a, const FollowUpEntry& b) {
    if (a.day != b.day) return a.day < b.day;
    return std::lexicographical_compare(
        a.client.begin(), a.client.end(), b.client.begin(), b.client.end(), [&](char x, char y) {
          return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
  });
  for (const FollowUpEntry& e : found) entry(e);
  return true;
}

bool ClientStore::InBatch() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

int ClientStore::BeginBatch() {
  if (db_ == nullptr) return SQLITE_MISUSE;
  const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Remember(rc);
  return rc;
}

int ClientStore::CommitBatch() {
  if (db_ == nullptr) return SQLITE_MISUSE;
  const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    Publish();
    return rc;
  }
  pending_ = ClientChanges();  // rolled back below, or by SQLite
  Remember(rc);
  // A commit that fails (another program holds the file past the busy wait, a full disk, an
  // I/O error) can leave the transaction open; every later save would then go into it and be
  // lost at exit. Roll it back, so that the file holds exactly what is stored.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

void ClientStore::Checkpoint() {
  if (db_ == nullptr) return;
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace vt
