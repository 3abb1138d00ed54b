// Client database files from outside: the check that a file is a usable client database, and
// the one-time conversion of the Windows version's texts when the store opens a database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "core/client_file.h"
#include "core/client_store.h"
#include "core/store_messages.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt::test {
namespace {

void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t FilesIn(const TempFolder& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                           std::filesystem::directory_iterator()));
}

// Each case builds a file in its own folder, then the file's bytes and the folder's file count are
// compared before and after CheckClientFile, so the check must read without writing or creating
// anything.
TEST(CheckClientFile, tellsAUsableClientDatabaseFromEverythingElse) {
  TempFolder tmp;
  // A real client list, large enough that half of it misses pages.
  const std::string good = tmp.File("good.db3");
  // All 300 rows go in one transaction, and each has over 400 bytes of notes, so the file is well
  // over a hundred kilobytes and spans many pages.
  std::string fill = std::string(kCreateClientsTable) + "BEGIN;";
  for (int i = 0; i < 300; ++i)
    fill += "INSERT INTO Clients (Client, Notes) VALUES ('Client " + std::to_string(i) + "', '" +
            std::string(400, 'n') + "');";
  RunSql(good, fill + "COMMIT;");
  const std::string whole = Bytes(good);

  struct Case {
    const char* what;
    // Builds the file at the given path before the check runs.
    std::function<void(const std::string& path)> make;
    ClientFileProblem expected;
    // Text that check.detail must contain; an empty one matches any detail, since find of ""
    // returns 0.
    const char* detail;
  };
  // An empty file counts as a database without the Clients table, not as junk; a missing file,
  // checked after the loop, is NotADatabase instead.
  const std::vector<Case> cases = {
      {"the program's own table", [&](const std::string& p) { Write(p, whole); },
       ClientFileProblem::None, ""},
      {"in write-ahead-log mode",
       [&](const std::string& p) {
         // The journal mode is kept in the file, so the check must read a database in this mode
         // without leaving a -wal or -shm file beside it, which the file count would catch.
         RunSql(p, std::string("PRAGMA journal_mode=WAL;") + kCreateClientsTable);
       },
       ClientFileProblem::None, ""},
      {"the columns in another case and order",
       [](const std::string& p) {
         // A lower-case table name and lower-case columns in reverse order still pass, so names
         // are matched without regard to case or position.
         RunSql(p,
                "CREATE TABLE clients (notes, ACTION, followdate, followflag, email, gatekeeper, "
                "mobile, fax, ext, phone, contact, zip, state, city, address, client, "
                "recnum INTEGER PRIMARY KEY);");
       },
       ClientFileProblem::None, ""},
      {"junk bytes", [](const std::string& p) { Write(p, std::string(5000, 'j')); },
       ClientFileProblem::NotADatabase, "file is not a database"},
      {"cut in half", [&](const std::string& p) { Write(p, whole.substr(0, whole.size() / 2)); },
       ClientFileProblem::Damaged, ""},
      {"a page overwritten",
       [&](const std::string& p) {
         std::string b = whole;
         // Overwrites bytes 12288 to 16383, the fourth 4096-byte block, with one repeated byte;
         // the size test keeps the loop inside the string.
         for (size_t i = 4096 * 3; i < 4096 * 4 && i < b.size(); ++i) b[i] = '\x5A';
         Write(p, b);
       },
       ClientFileProblem::Damaged, ""},
      {"an empty file", [](const std::string& p) { Write(p, ""); },
       ClientFileProblem::NoClientsTable, ""},
      {"no Clients table", [](const std::string& p) { RunSql(p, "CREATE TABLE Other (a);"); },
       ClientFileProblem::NoClientsTable, ""},
      {"Clients is a view",
       [](const std::string& p) {
         // Only a table counts: a view answering to the name Clients is reported as
         // NoClientsTable.
         RunSql(p, "CREATE TABLE t (a); CREATE VIEW Clients AS SELECT a AS RecNum FROM t;");
       },
       ClientFileProblem::NoClientsTable, ""},
      {"a column missing",
       [](const std::string& p) {
         // Every column but Notes is present, so the detail must name Notes.
         RunSql(p,
                "CREATE TABLE Clients (RecNum INTEGER PRIMARY KEY, Client, Address, City, State, "
                "Zip, Contact, Phone, Ext, Fax, Mobile, Gatekeeper, Email, FollowFlag, "
                "FollowDate, Action);");
       },
       ClientFileProblem::MissingColumns, "Notes"},
      {"no RecNum",
       [](const std::string& p) { RunSql(p, "CREATE TABLE Clients (Client, Address);"); },
       ClientFileProblem::MissingColumns, "RecNum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case keeps files left by an earlier case out of the count.
    TempFolder folder;
    const std::string path = folder.File("Clients.db3");
    c.make(path);
    // The bytes and the count are taken after make, so only what the check itself does is
    // compared.
    const std::string before = Bytes(path);
    const size_t files = FilesIn(folder);
    const ClientFileCheck check = CheckClientFile(path);
    EXPECT_EQ(check.problem, c.expected) << check.detail;
    EXPECT_NE(check.detail.find(c.detail), std::string::npos) << check.detail;
    // Read-only: the file is as it was and nothing was made beside it.
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(FilesIn(folder), files);
  }
  // A path that does not exist is NotADatabase, unlike an empty file that does exist.
  EXPECT_EQ(CheckClientFile(tmp.File("missing.db3")).problem, ClientFileProblem::NotADatabase);
  // A name with characters that mean something in a URI.
  const std::string odd = tmp.File("50% off?#1.db3");
  // The good database's bytes under a name that would stop at '?' or '#' if it were read as a URI.
  Write(odd, whole);
  EXPECT_TRUE(CheckClientFile(odd).ok());
}

TEST(IsValidUtf8, wellFormedOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"Caf\xC3\xA9", true},
      {"\xE2\x80\x9CQuoted\xE2\x80\x9D", true},
      {"\xF0\x9F\x98\x80", true},
      {"Caf\xE9", false},           // Windows-1252 é
      {"\x93Quoted\x94", false},    // Windows-1252 quotation marks
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE2\x28\xA1", false},      // a broken continuation
  };
  // The text is printed when a case fails, so the failing bytes can be seen.
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

// The store converts Windows-1252 texts when it opens a database, once, in one transaction.
TEST(ConvertWindowsTexts, convertsOnOpenOnceAndSaysHowMany) {
  TempFolder tmp;
  const std::string path = tmp.File("Clients.db3");
  // Rows 1, 3 and 4 hold texts that are not valid UTF-8, put in through CAST of blob literals; row
  // 2 is already UTF-8 and must be left alone.
  RunSql(path, std::string(kCreateClientsTable) +
                   "INSERT INTO Clients (RecNum, Client, City, Notes, FollowDate) VALUES "
                   "(1, CAST(X'436166E9' AS TEXT), 'Paris', CAST(X'93486993' AS TEXT), 40000),"
                   "(2, 'M\xC3\xBCller', 'M\xC3\xBCnchen', '', ''),"
                   "(3, CAST(X'4DFC6C6C6572' AS TEXT), 'Bonn', '', ''),"
                   "(4, 'Stra' || CAST(X'DF' AS TEXT) || 'e', CAST(X'5A9F' AS TEXT), '', '');");
  RecordingMessages messages;
  ClientStore store;
  // The conversion runs inside OpenClientStore, so the reads below already see converted texts.
  ASSERT_TRUE(OpenClientStore(store, messages, path));
  std::vector<std::string> clients, cities, notes;
  store.ForEachClient([&](int, const ClientRecord& rec) {
    clients.push_back(rec[Field::Client]);
    cities.push_back(rec[Field::City]);
    notes.push_back(rec[Field::Notes]);
  });
  // Client 3 would become "Müller", which client 2 already is: its name stays as it was.
  EXPECT_EQ(clients, (std::vector<std::string>{"Caf\xC3\xA9", "M\xC3\xBCller", "M\xFCller",
                                               "Stra\xC3\x9F"
                                               "e"}));
  // Row 4's city is converted along with its name, and row 4 still counts as one client.
  EXPECT_EQ(cities, (std::vector<std::string>{"Paris", "M\xC3\xBCnchen", "Bonn", "Z\xC5\xB8"}));
  EXPECT_EQ(notes[0], "\xE2\x80\x9CHi\xE2\x80\x9C");
  // Rows 1 and 4 are converted and row 3 is skipped, which gives the 2 in the message below.
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_EQ(messages.plain[0].title, "Clients Converted");
  EXPECT_EQ(messages.plain[0].text,
            "The texts of 2 clients were stored in the Windows character set (Windows-1252) and "
            "have been converted to UTF-8.");

  // Once: what is left cannot be converted, and nothing more is said.
  store.Close();
  // On reopening only row 3's name is still invalid, and it cannot be converted, so no second
  // message comes.
  ASSERT_TRUE(OpenClientStore(store, messages, path));
  EXPECT_EQ(messages.plain.size(), 1u);
  // Called directly on the store's handle, it returns the number of clients converted: 0 here.
  EXPECT_EQ(ConvertWindowsTexts(test::StoreHandle(store)), 0);
}

TEST(ConvertWindowsTexts, allOrNothing) {
  TempFolder tmp;
  const std::string path = tmp.File("Clients.db3");
  RunSql(path, std::string(kCreateClientsTable) +
                   "INSERT INTO Clients (Client, City) VALUES (CAST(X'436166E9' AS TEXT), 'x');");
  const std::string before = Bytes(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Another connection holds a write lock: the conversion changes nothing.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The other connection holds the write lock and this one has no busy time set, so the conversion
  // fails at once and returns -1.
  EXPECT_EQ(ConvertWindowsTexts(db), -1);
  // Autocommit 1 shows the conversion's own transaction was rolled back, not left open.
  EXPECT_EQ(sqlite3_get_autocommit(db), 1) << "no transaction is left open";
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(Bytes(path), before);
  // With the lock gone the same connection converts the one row and returns 1.
  EXPECT_EQ(ConvertWindowsTexts(db), 1);
  sqlite3_close(db);
}

}  // namespace
}  // namespace vt::test
