#pragma once
// The SQLite client store: the Clients table in Data/Clients.db3.
// Every value reaches SQLite as a bound parameter of a prepared statement; the
// statements otherwise keep the shapes the program has always used.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/client_record.h"
#include "core/messages.h"

namespace vt {

// The exact statement that creates the table of a new store.
extern const char* const kCreateClientsTable;

// A prepared statement that finalizes itself.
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

// What a store operation came to: SQLITE_OK, or the failing SQLite result code with the reason
// in words as FailureReason gives it (SQLITE_NOTFOUND for a row that is not there,
// SQLITE_MISUSE for a closed store, with the store's own text).
struct [[nodiscard]] StoreResult {
  int code = SQLITE_OK;
  std::string text;
  bool ok() const { return code == SQLITE_OK; }
};

struct SaveOutcome {
  bool saved = false;
  int recNum = 0;  // the row written; for an insert the number SQLite gave the new row
};

class ClientStore {
 public:
  explicit ClientStore(Messages& messages);
  ~ClientStore();
  ClientStore(const ClientStore&) = delete;
  ClientStore& operator=(const ClientStore&) = delete;

  // Opens path, or creates it with the Clients table. false (after a "DB Error" box with
  // "Error: " and the database's message) when a new file cannot be created or an existing
  // file is not a database; such a file is left untouched. A store that opens but cannot be
  // written (read-only file or folder) is usable for reading after a "DB Error" notice.
  [[nodiscard]] bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Fills rec from row recNum; false (after a plain box with the error) when the query fails
  // or the row does not exist. A failed load always leaves rec empty.
  [[nodiscard]] bool LoadClient(int recNum, ClientRecord& rec);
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
  // Inserts (isExisting false) or updates row recNum. silent suppresses the insert
  // failure messages. Sets ClientsChanged on success. An update that matches no row is a
  // failure (plain box), not a silent success. A name that is empty or all blanks is refused
  // ("No Client Name" box unless silent); a name another client has gives the "Duplicate
  // Name" box, on an insert (unless silent) as on an update.
  [[nodiscard]] SaveOutcome SaveClient(const ClientRecord& rec, bool isExisting, int recNum,
                                       bool silent);
  // SQLite result code of the delete; 0 = deleted.
  [[nodiscard]] int DeleteClient(int recNum);
  // "UPDATE Clients SET FollowDate = day WHERE RecNum = n"; SQLite result code, 0 = done.
  [[nodiscard]] int SetFollowDate(int recNum, int day);
  // "SELECT Email FROM Clients WHERE RecNum = n"; "" when absent.
  std::string EmailOf(int recNum);

  // The list query "SELECT * FROM Clients ORDER BY Client"; false when it fails.
  bool ForEachListRow(const std::function<void(const ListRow&)>& row);
  // "SELECT * FROM Clients" in table order; the callback gets RecNum and the record.
  bool ForEachClient(const std::function<void(int recNum, const ClientRecord&)>& row);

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
  // Fills the fields of row recNum that are empty with the values of rec (its Client is not
  // used), without any message. SQLite result code, 0 = done; SQLITE_NOTFOUND when the row
  // does not exist.
  [[nodiscard]] int FillEmptyFieldsQuietly(int recNum, const ClientRecord& rec);
  // "SELECT RecNum, Client FROM Clients"; false when it fails.
  bool ForEachClientName(const std::function<void(int recNum, const std::string& name)>& row);

  // Copies a write-ahead log into the main file so the file alone is complete.
  void Checkpoint();

  std::string LastError() const;
  int LastErrorCode() const;
  // Why the last operation failed, as a user reads it ("the disk is full").
  std::string FailureReason() const;
  // The box of a failed client operation: "Could not <doing>: <reason>.", titled "Database
  // Error" (doing: "save Acme Supplies", "delete Acme Supplies", ...).
  void ShowFailure(const std::string& doing);
  // The failure just met as a value: its code and FailureReason.
  StoreResult Failed() const;

  bool clientsChanged = false;  // set by every successful SaveClient

  // Called after every change that reached the file (a save, an insert, a delete, a follow-up
  // date; inside a batch once the batch is committed) and after a file is opened (a restore
  // puts a new one in place). Never called for a change that was rolled back.
  std::function<void()> onChanged;

  // SqlQuote: every apostrophe doubled (kept for texts shown in SQL-shaped messages).
  static std::string SqlQuote(const std::string& text);

 private:
  Statement& Prepared(std::unique_ptr<Statement>& slot, const char* sql);
  StoreResult ReadStatement();  // prepares load_ unless it is ready
  void Remember(int code);      // keeps the code and the database's message for LastError
  void ShowDuplicateName(const std::string& name);
  bool FailOpen(sqlite3* db, int code);
  int RunWithNumbers(const char* sql, int64_t first, int64_t second, int count);
  void Changed();  // onChanged now, or at the commit of the batch that is open

  bool changeInBatch_ = false;

  Messages& messages_;
  sqlite3* db_ = nullptr;
  std::string path_;
  std::unique_ptr<Statement> insert_, update_, load_, fill_;
  std::string lastError_;
  int lastCode_ = SQLITE_OK;
  bool readOnlyNoticed_ = false;  // the read-only notice has been shown in this run
};

}  // namespace vt
