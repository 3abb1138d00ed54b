#pragma once
// The SQLite client store: the Clients table in Data/Clients.db3.
// Every value reaches SQLite as a bound parameter of a prepared statement; the
// statements otherwise keep the shapes the program has always used.
//
// The store shows nothing: every operation returns what it came to (a StoreResult, or an
// outcome that holds one), and the caller decides what the user sees (core/store_messages.h
// has the boxes the forms show). No other module reaches the database itself: what a module
// needs from the Clients table is a named operation here.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/client_changes.h"
#include "core/client_record.h"

namespace vt {

// The exact statement that creates the table of a new store.
extern const char* const kCreateClientsTable;

// A prepared statement that finalizes itself (the store's own tool).
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  int prepareCode() const { return prepare_rc_; }
  void Bind(int index, const std::string& text);
  void Bind(int index, int64_t value);
  void BindNull(int index);
  int Step();  // SQLITE_ROW, SQLITE_DONE or an error code
  void Reset();
  // Column by name as text; NULL or absent reads as "".
  std::string Text(const char* column) const;
  int64_t Int(const char* column) const;
  int ColumnIndex(const char* column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepare_rc_ = SQLITE_OK;
};

// One row of the list query: what the main list shows, and the other texts quick find
// looks through.
struct ListRow {
  int64_t recNum = 0;
  int followDate = 0;  // the day FollowDay reads from the stored value; 0 for none
  std::string followFlag;
  std::string client, contact, phone, ext, gatekeeper;
  std::string mobile, fax, email, address, city, state, zip, action, notes;
};

// A client whose follow-up is on, as a calendar of follow-ups shows it.
struct FollowUpEntry {
  int recNum = 0;
  int day = 0;  // as FollowDay reads the stored FollowDate
  std::string client, action;
};

// What a store operation came to: SQLITE_OK, or the failing SQLite result code with the reason
// in words as FailureReason gives it (SQLITE_NOTFOUND for a row that is not there,
// SQLITE_MISUSE for a closed store, with the store's own text).
struct [[nodiscard]] StoreResult {
  int code = SQLITE_OK;
  std::string text;
  bool ok() const { return code == SQLITE_OK; }
  explicit operator bool() const { return ok(); }
};

// Why SaveClient wrote nothing.
enum class SaveRefusal {
  None,           // saved
  NoName,         // the name is empty or all blanks
  DuplicateName,  // another client has the name
  Failed,         // the database failed (result says why), or an update matched no row
};

struct SaveOutcome {
  bool saved = false;
  int recNum = 0;  // the row written; for an insert the number SQLite gave the new row
  SaveRefusal refusal = SaveRefusal::None;
  StoreResult result;  // SQLITE_OK when saved
};

// What a successful Open found that the user should be told.
struct OpenNotes {
  // "the client database <path>" or "the folder <folder>" when changes cannot be saved there;
  // "" otherwise. Given once in the life of a store (it is opened again after every backup and
  // restore, and the user need hear it once).
  std::string readOnly;
  int converted = 0;  // clients whose Windows-1252 texts were made UTF-8 at this open
  // Why an older file could not be brought up to date ("" when it was, or needed nothing; given
  // once in the life of a store); the clients are served all the same, without the history.
  std::string upgradeFailure;
};

class ClientStore {
 public:
  ClientStore();
  ~ClientStore();
  ClientStore(const ClientStore&) = delete;
  ClientStore& operator=(const ClientStore&) = delete;

  // Opens path, or creates it with the Clients table. Fails (LastError() has the database's
  // message) when a new file cannot be created or an existing file is not a database; such a
  // file is left untouched. A store that opens but cannot be written (read-only file or
  // folder) is usable for reading; openNotes() says so.
  [[nodiscard]] StoreResult Open(const std::string& path);
  // How long Open (and every operation after it) waits for another program to let go of the
  // file before it fails as busy.
  static constexpr int kDefaultBusyTimeoutMs = 5000;
  void SetBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
  // What the last successful Open found (read-only, texts converted).
  const OpenNotes& openNotes() const { return notes_; }
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // Whether the open file holds the history of contacts (schema version 1 or later). A file
  // that could not be upgraded is still used for the clients.
  bool HistoryReady() const { return db_ != nullptr && historyReady_; }
  // Whether the open file keeps deleted clients (core/trash_store.h). Without it a delete is
  // final, as in files that could not be brought up to date.
  bool TrashReady() const { return db_ != nullptr && trashReady_; }
  // Whether the open file keeps people, tags and the other card data (core/card_store.h).
  bool CardsReady() const { return db_ != nullptr && cardsReady_; }
  // The history keeps the outcome and length of a contact (schema version 5).
  bool OutcomesReady() const { return db_ != nullptr && outcomesReady_; }
  bool SyncReady() const { return db_ != nullptr && syncReady_; }
  // The open file as the file system knows it ("device:inode"): a value kept from before tells
  // whether another file has been put in its place since (a restore from a backup), as opposed
  // to the same file opened again (after a backup).
  const std::string& FileIdentity() const { return fileIdentity_; }
  const std::string& path() const { return path_; }
  // The one reader of a client by RecNum: fills rec from row recNum without any message.
  // A failed read always leaves rec empty; a missing row is SQLITE_NOTFOUND. Reads share one
  // prepared statement, so reading many clients one after another is quick.
  StoreResult ReadClient(int recNum, ClientRecord& rec);
  // Prepares the reader of ReadClient: its failure is what every read would report.
  StoreResult ReadyToRead();
  // Holds a read transaction open while it lives (nothing when one is already open or the
  // store is closed), so that many reads see one state of the database and SQLite takes its
  // file lock once.
  class ReadSnapshot {
   public:
    explicit ReadSnapshot(ClientStore& store);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

   private:
    sqlite3* db_ = nullptr;
  };
  // Inserts (isExisting false) or updates row recNum. An
  // update that matches no row is a failure (SQLITE_NOTFOUND), not a silent success. A name
  // that is empty or all blanks is refused (NoName), and so is a name another client has
  // (DuplicateName), on an insert as on an update.
  [[nodiscard]] SaveOutcome SaveClient(const ClientRecord& rec, bool isExisting, int recNum);
  // SQLite result code of the delete; 0 = deleted. The client and its history move to the
  // trash (when the file has one) in the same transaction that removes them, so a number handed
  // out again never inherits another client's history. With batch given, the trash entry gets
  // *batch, or a new batch number (written to *batch) when *batch is 0; it is stamped `at`
  // (seconds since 1970 in UTC), or with the system's time when at is 0.
  [[nodiscard]] int DeleteClient(int recNum, int64_t* batch = nullptr, int64_t at = 0);
  // "UPDATE Clients SET FollowDate = day WHERE RecNum = n"; SQLite result code, 0 = done.
  [[nodiscard]] int SetFollowDate(int recNum, int day);
  // "SELECT Email FROM Clients WHERE RecNum = n"; "" when absent.
  std::string EmailOf(int recNum);

  // The list query "SELECT * FROM Clients ORDER BY Client"; false when it fails.
  bool ForEachListRow(const std::function<void(const ListRow&)>& row);
  // "SELECT * FROM Clients" in table order; the callback gets RecNum and the record.
  bool ForEachClient(const std::function<void(int recNum, const ClientRecord&)>& row);
  // "SELECT * FROM Clients" of the file at path, through a read-only connection of its own and
  // in one read transaction: what a helper thread reads, as it never touches the store of the
  // GUI thread. Empty when done, else what failed.
  static std::string ForEachClientInFile(
      const std::string& path, const std::function<void(int recNum, const ClientRecord&)>& row);
  // The stored FollowDate of every client whose FollowFlag is flag, as stored; false when the
  // query fails.
  bool ForEachFollowDate(const std::string& flag,
                         const std::function<void(const std::string& followDate)>& date);

  // Every client whose FollowFlag is exactly "1" and whose follow-up day (as FollowDay reads it)
  // lies from first to last, both days included: one query over the range, not a read of every
  // client. By day and then by name. False when the query fails.
  bool ForEachFollowUpIn(int first, int last,
                         const std::function<void(const FollowUpEntry&)>& entry);

  // Bulk inserts (the import): one prepared insert inside transactions committed in batches.
  // A refused row fails only its own statement. Returns SQLITE_OK or the error code.
  // Whether a batch (a transaction) is open.
  bool InBatch() const;
  [[nodiscard]] int BeginBatch();
  // Commits the batch. On failure the whole batch is rolled back (no transaction is left
  // open) and the commit's error code is returned; LastError() gives its message.
  [[nodiscard]] int CommitBatch();
  // Inserts rec without any message; SQLite result code (SQLITE_DONE becomes 0).
  [[nodiscard]] int InsertQuietly(const ClientRecord& rec, int* newRecNum = nullptr);
  // Takes back everything since BeginBatch. Returns SQLITE_OK or the error code.
  [[nodiscard]] int RollbackBatch();
  // Takes back and ends the savepoint name after a failure, keeping that failure as the one
  // LastError() and Failed() report. When SQLite has already rolled the whole transaction back
  // (a full disk, an I/O error), the savepoint went with it and nothing is run.
  void UndoSavepoint(const char* name);
  // Fills the fields of row recNum that are empty with the values of rec (its Client is not
  // used), without any message. SQLite result code, 0 = done; SQLITE_NOTFOUND when the row
  // does not exist.
  [[nodiscard]] int FillEmptyFieldsQuietly(int recNum, const ClientRecord& rec);
  // "SELECT RecNum, Client FROM Clients"; false when it fails.
  bool ForEachClientName(const std::function<void(int recNum, const std::string& name)>& row);

  // The statement of sql prepared once and kept until the store closes, reset and without
  // bindings: for the operations that run the same few statements for each of many clients
  // (the moves into the trash and back). sql is a constant of the program; a statement that
  // could not be prepared is tried again at the next call.
  Statement& Cached(const char* sql);

  // Copies a write-ahead log into the main file so the file alone is complete.
  void Checkpoint();

  std::string LastError() const;
  int LastErrorCode() const;
  // Why the last operation failed, as a user reads it ("the disk is full").
  std::string FailureReason() const;
  // The failure just met as a value: its code and FailureReason.
  StoreResult Failed() const;

  // ---- the change notice
  // Told what changed after every change that reached the file (a save, an insert, a delete, a
  // follow-up date, a history entry; inside a batch once the batch is committed) and after a
  // file is opened (a start, a restore puts a new one in place). Never told of a change that
  // was rolled back. Listeners are told in the order they subscribed.
  using ChangeListener = std::function<void(const ClientChanges&)>;
  // Listening lasts while the subscription lives; it may outlive the store.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

   private:
    friend class ClientStore;
    struct Table;
    Subscription(std::weak_ptr<Table> table, int id) : table_(std::move(table)), id_(id) {}
    std::weak_ptr<Table> table_;
    int id_ = 0;
  };
  [[nodiscard]] Subscription Subscribe(ChangeListener listener);
  // While a hold lives, the changes of every commit are kept and told once when the last hold
  // ends (an import that commits in several batches is one change to its listeners).
  class NoticeHold {
   public:
    explicit NoticeHold(ClientStore& store);
    ~NoticeHold();
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;

   private:
    ClientStore& store_;
  };

  // SqlQuote: every apostrophe doubled (kept for texts shown in SQL-shaped messages).
  static std::string SqlQuote(const std::string& text);

 private:
  Statement& Prepared(std::unique_ptr<Statement>& slot, const char* sql);
  std::unordered_map<const char*, std::unique_ptr<Statement>> cached_;
  StoreResult ReadStatement();  // prepares load_ unless it is ready
  void Remember(int code);      // keeps the code and the database's message for LastError
  StoreResult FailOpen(sqlite3* db, int code);
  int RunWithNumbers(const char* sql, int64_t first, int64_t second, int count);
  enum class Change { Inserted, Updated, Deleted };
  // Notes a change of one client: told at once, or at the commit of the batch that is open.
  void Changed(Change kind, int recNum);
  // Tells the listeners what is pending, unless a hold keeps it.
  void Publish();

  ClientChanges pending_;  // changes of the open batch, or of a hold
  int holds_ = 0;
  std::shared_ptr<Subscription::Table> listeners_;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::unique_ptr<Statement> insert_, update_, load_, fill_;
  std::string lastError_;
  int lastCode_ = SQLITE_OK;
  int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
  bool readOnlyNoticed_ = false;  // openNotes() has said read-only once
  bool upgradeNoticed_ = false;   // openNotes() has told of a failed upgrade once
  bool historyReady_ = false;     // the open file holds the history of contacts
  bool outcomesReady_ = false;    // ... with the outcome and length of each contact
  bool trashReady_ = false;       // the open file has the trash
  bool syncReady_ = false;        // the open file has the sync tables
  bool cardsReady_ = false;       // the open file has the card tables (its schema is current)
  std::string fileIdentity_;
  OpenNotes notes_;

  // The history of contacts (activity_store.h), the trash (trash_store.h), the cards and the
  // sync state are the other
  // parts of the store layer that work on the same database, inside the same transactions.
  sqlite3* handle() const { return db_; }
  friend class ActivityStore;
  friend class TrashStore;
  friend class CardStore;
  friend class SyncStore;
  friend int MoveClientToTrash(ClientStore& store, int recNum, int64_t batch, int64_t at,
                               bool cards);
  // Tests reach the database itself only through this (tests/support/store_access.h), to
  // damage or lock a file on purpose.
  friend struct StoreTestAccess;
};

}  // namespace vt
