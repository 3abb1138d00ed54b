/*
 * Checks and repairs client database files from outside the program. CheckClientFile opens the
 * file through a read-only immutable URI, runs quick_check, and then confirms that there is a
 * Clients table with RecNum and each column in kFieldColumns; it returns the first problem it
 * finds. ConvertWindowsTexts first reads every row and collects the field texts that are not valid
 * UTF-8. Only after that does it open a write transaction and rewrite them, converted from
 * Windows-1252, with one lazily prepared UPDATE per field.
 */
#include "core/client_file.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/client_record.h"
#include "core/cp1252.h"
#include "core/text_util.h"

namespace vt {
namespace {

// A file: URI for path that opens it read-only and tells SQLite nobody changes it, so no lock,
// journal or shared-memory file is made beside it (a WAL database is read from its main file).
std::string ReadOnlyUri(const std::string& path) {
  // Each %, ? or # byte would be read as URI syntax, and each control or non-ASCII byte would be
  // taken raw, so each becomes %XX: "/a b#c" gives "file:/a b%23c".
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?mode=ro&immutable=1";
}

// Closes the connection on every return path, including after a failed open, since
// sqlite3_close_v2 accepts a null handle.
struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close_v2(db); }
};

// The prepare result stays in rc for the caller to check; a failed prepare leaves st null, which
// sqlite3_finalize ignores.
struct Stmt {
  sqlite3_stmt* st = nullptr;
  int rc = SQLITE_OK;
  Stmt(sqlite3* db, const std::string& sql) {
    rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  }
  ~Stmt() { sqlite3_finalize(st); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

// NULL reads as an empty string; the length comes from sqlite3_column_bytes, so embedded zero
// bytes are kept.
std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t == nullptr ? std::string()
                      : std::string(reinterpret_cast<const char*>(t),
                                    static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

ClientFileCheck Problem(ClientFileProblem p, std::string detail) {
  return ClientFileCheck{p, std::move(detail)};
}

// A failed read: a file that is not a database at all, or one whose pages are damaged.
ClientFileCheck ReadFailure(sqlite3* db, int rc) {
  // The primary code is the low byte of an extended code, so a corruption subtype still maps to
  // Damaged; every other failure counts as NotADatabase.
  const int primary = rc & 0xFF;
  const ClientFileProblem p =
      primary == SQLITE_CORRUPT ? ClientFileProblem::Damaged : ClientFileProblem::NotADatabase;
  return Problem(p, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

bool EqualsNoCaseAscii(const std::string& a, const char* b) {
  return sqlite3_stricmp(a.c_str(), b) == 0;
}

}  // namespace

ClientFileCheck CheckClientFile(const std::string& path) {
  Db d;
  int rc = sqlite3_open_v2(ReadOnlyUri(path).c_str(), &d.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  if (rc != SQLITE_OK) return ReadFailure(d.db, rc);

  {
    Stmt check(d.db, "PRAGMA quick_check");
    if (check.rc != SQLITE_OK) return ReadFailure(d.db, check.rc);
    std::string first;
    int rows = 0;
    while ((rc = sqlite3_step(check.st)) == SQLITE_ROW) {
      if (rows++ == 0) first = Text(check.st, 0);
    }
    if (rc != SQLITE_DONE) return ReadFailure(d.db, rc);
    // A clean check yields exactly one row, "ok"; several rows or one other row mean Damaged, with
    // the first row as the detail.
    if (rows != 1 || first != "ok") return Problem(ClientFileProblem::Damaged, first);
  }
  {
    Stmt table(d.db, "SELECT type FROM sqlite_master WHERE name = 'Clients' COLLATE NOCASE");
    if (table.rc != SQLITE_OK) return ReadFailure(d.db, table.rc);
    rc = sqlite3_step(table.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ReadFailure(d.db, rc);
    // The name is matched without regard to case, and a view or index named Clients fails the type
    // test.
    if (rc == SQLITE_DONE || Text(table.st, 0) != "table")
      return Problem(ClientFileProblem::NoClientsTable, "no Clients table");
  }
  std::vector<std::string> columns;
  {
    Stmt info(d.db, "SELECT name FROM pragma_table_info('Clients')");
    if (info.rc != SQLITE_OK) return ReadFailure(d.db, info.rc);
    while ((rc = sqlite3_step(info.st)) == SQLITE_ROW) columns.push_back(Text(info.st, 0));
    if (rc != SQLITE_DONE) return ReadFailure(d.db, rc);
  }
  auto has = [&](const char* name) {
    for (const std::string& c : columns)
      if (EqualsNoCaseAscii(c, name)) return true;
    return false;
  };
  // Names are compared without regard to ASCII case, so "recnum" satisfies RecNum; the first
  // missing column becomes the detail.
  if (!has("RecNum")) return Problem(ClientFileProblem::MissingColumns, "RecNum");
  for (const char* name : kFieldColumns)
    if (!has(name)) return Problem(ClientFileProblem::MissingColumns, name);
  return {};
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // A decoded length of 0 marks a malformed sequence; otherwise the index moves past the whole
    // sequence, so an empty text is valid.
    const size_t length = DecodeUtf8(text, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

int ConvertWindowsTexts(sqlite3* db) {
  if (db == nullptr) return -1;
  struct Change {
    int64_t row;
    int field;  // index into kFieldColumns
    std::string text;
  };
  std::vector<Change> changes;
  {
    Stmt all(db, "SELECT rowid, * FROM Clients");
    if (all.rc != SQLITE_OK) return -1;
    // Which result column holds which field; -1 for a field the table does not have.
    int columnOf[kFieldCount];
    const int count = sqlite3_column_count(all.st);
    for (int f = 0; f < kFieldCount; ++f) {
      columnOf[f] = -1;
      // Column 0 is the rowid, so the search for field names starts at 1.
      for (int c = 1; c < count; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(all.st, c), kFieldColumns[f]) == 0) columnOf[f] = c;
    }
    int rc;
    while ((rc = sqlite3_step(all.st)) == SQLITE_ROW) {
      for (int f = 0; f < kFieldCount; ++f) {
        const int c = columnOf[f];
        // Only stored TEXT values are examined; numbers, NULLs and blobs are left as they are.
        if (c < 0 || sqlite3_column_type(all.st, c) != SQLITE_TEXT) continue;
        const std::string bytes = Text(all.st, c);
        // Converted text is valid UTF-8, so a second run over the same file finds nothing to
        // change.
        if (!IsValidUtf8(bytes))
          changes.push_back({sqlite3_column_int64(all.st, 0), f, Cp1252ToUtf8(bytes)});
      }
    }
    if (rc != SQLITE_DONE) return -1;
  }
  // Every read finishes before any write, and with nothing to convert no transaction is opened and
  // 0 is returned.
  if (changes.empty()) return 0;

  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
  // Undoes every update made so far, so a result of -1 leaves the database as it was.
  auto fail = [&] {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
  };
  // Indexed by field, so each column's UPDATE is prepared at most once; the column name is quoted
  // inside the SQL text.
  std::unique_ptr<Stmt> update[kFieldCount];  // one per field, prepared on first use
  int clients = 0;
  int64_t lastRow = 0;
  bool counted = false;
  for (const Change& ch : changes) {
    std::unique_ptr<Stmt>& st = update[ch.field];
    if (!st) {
      st = std::make_unique<Stmt>(db, std::string("UPDATE Clients SET \"") +
                                          kFieldColumns[ch.field] + "\" = ? WHERE rowid = ?");
      if (st->rc != SQLITE_OK) return fail();
    }
    // Reset before rebinding, since the statement may already have been stepped for an earlier
    // change.
    sqlite3_reset(st->st);
    sqlite3_bind_text64(st->st, 1, ch.text.data(), ch.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_int64(st->st, 2, ch.row);
    const int rc = sqlite3_step(st->st);
    // A converted name that another client already has: this field stays as it was.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) continue;
    if (rc != SQLITE_DONE) return fail();
    // A row's changes sit next to each other in scan order, so a client is counted whenever its
    // rowid differs from the last counted one: rows 5, 5, 7 give 2.
    if (!counted || ch.row != lastRow) ++clients;
    counted = true;
    lastRow = ch.row;
  }
  for (auto& st : update) st.reset();
  // A failed commit is rolled back as well, so the caller gets -1 and the file keeps its old
  // texts.
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  // Clients whose every change ran into the unique-name constraint are not counted.
  return clients;
}

}  // namespace vt
