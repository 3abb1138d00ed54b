#pragma once
// Client database files that come from outside the running program (a restored backup, a file
// left by the Windows version): whether a file is a usable client database, and turning the
// Windows-1252 texts of the Windows version into UTF-8.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace vt {

enum class ClientFileProblem {
  None,            // an SQLite database with the Clients table the program reads
  NotADatabase,    // cannot be opened or read as an SQLite database
  Damaged,         // "PRAGMA quick_check" finds faults
  NoClientsTable,  // a database, but without a Clients table
  MissingColumns,  // the Clients table lacks RecNum or one of the 16 field columns
};

struct ClientFileCheck {
  ClientFileProblem problem = ClientFileProblem::None;
  std::string detail;  // the database's own words (or the missing column's name)
  bool ok() const { return problem == ClientFileProblem::None; }
};

// Opens path read-only (the file is never changed and nothing is created beside it) and checks
// that it is a usable client database.
ClientFileCheck CheckClientFile(const std::string& path);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Every text value of the Clients table's field columns that is not valid UTF-8 is taken as
// Windows-1252 and rewritten as UTF-8, all in one transaction. Returns the number of clients
// that had such a field (0 when there were none), or -1 when the change could not be made (the
// database is then as it was). A client whose converted name collides with another client's
// keeps its name as it was.
int ConvertWindowsTexts(sqlite3* db);

}  // namespace vt
