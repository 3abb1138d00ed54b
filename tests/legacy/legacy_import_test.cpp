/*
 * Tests ImportLegacyClients, which copies the clients that a LegacyReader has read from an old
 * Clients.dat into a ClientStore. Each test writes the file with the legacy_fixture helpers, reads
 * it with the reader, and only then runs the import; the reader has to hold the rows before the
 * import starts. The fixture opens a fresh SQLite store in its own temporary folder and passes an
 * ActivityStore as the history hook. The tests check the counts in the result, the stored rows,
 * history entries, change notices, the order and pace of the hooks, when rows are committed,
 * cancelling, odd notes files, a full disk, a closed store and an empty file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "core/messages.h"
#include "legacy/legacy_import.h"

#include "core/activity_store.h"
#include "legacy/legacy_reader.h"
#include "legacy_fixture.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace vt {
namespace {

using legacy_test::ClientsFile;
using legacy_test::LegacyRow;
using legacy_test::Named;
using legacy_test::WriteFile;
using test::RecordingMessages;
using test::TempFolder;

// Sets only the listed fields, so an expected row leaves every other field at the ClientRecord
// default, just as a stored row does when the old record had nothing in it.
ClientRecord Record(std::initializer_list<std::pair<Field, std::string>> fields) {
  ClientRecord rec;
  for (const auto& [f, v] : fields) rec[f] = v;
  return rec;
}

// Every test gets its own TempFolder, a store opened at Clients.db3 inside it, and oldFolder
// (old/Data) for Clients.dat and the C####.dat notes files. WriteFile creates that folder when it
// first writes a file there.
class LegacyImport : public ::testing::Test {
 protected:
  void SetUp() override {
    oldFolder = tmp.Path() / "old" / "Data";
    ASSERT_TRUE(store.Open((tmp.Path() / "Clients.db3").string()));
  }

  // Writes Clients.dat with the given clients and reads it.
  void WriteClients(const std::vector<LegacyRow>& rows) {
    // ClientsFile puts the header record before the rows, and the reader does not count it. Three
    // rows give four 348-byte records, 1392 bytes in all, and the reader returns 3.
    WriteFile(oldFolder / "Clients.dat", ClientsFile(rows));
    ASSERT_EQ(reader.ReadLegacyClients((oldFolder / "Clients.dat").string()),
              static_cast<int>(rows.size()));
  }

  LegacyImportResult Import() {
    LegacyImportHooks hooks;
    // With an interval of zero the record hook fires for every record, not just the last one.
    hooks.reportInterval = std::chrono::milliseconds(0);
    // The history hook lets the import write an Imported entry for each client it inserts. Kinds
    // reads these entries back.
    hooks.history = &history;
    return ImportLegacyClients(reader, store, hooks);
  }

  // The kinds of a client's history entries, newest first.
  std::vector<ActivityKind> Kinds(int recNum) {
    std::vector<Activity> entries;
    EXPECT_TRUE(history.ForClient(recNum, entries).ok());
    std::vector<ActivityKind> kinds;
    for (const Activity& a : entries) kinds.push_back(a.kind);
    return kinds;
  }

  std::vector<ClientRecord> StoredClients() {
    std::vector<ClientRecord> rows;
    // The tests check rows by position, so they depend on the visiting order, which here is the
    // order of insertion.
    EXPECT_TRUE(store.ForEachClient([&](int, const ClientRecord& r) { rows.push_back(r); }));
    return rows;
  }

  // InsertQuietly puts a client in the store before the import runs, so it holds the first record
  // number (Kinds(1)).
  void PutExisting(const std::string& name, const std::string& address) {
    ClientRecord rec;
    rec[Field::Client] = name;
    rec[Field::Address] = address;
    ASSERT_EQ(store.InsertQuietly(rec), SQLITE_OK);
  }

  TempFolder tmp;
  fs::path oldFolder;
  RecordingMessages messages;
  ClientStore store;
  FixedClock clock;
  // The ActivityStore needs the store and the clock, so both members must be declared before it.
  ActivityStore history{store, clock};
  LegacyReader reader;
  ClientChanges told;  // what the store's change notice told
  // The subscription is made once the store exists. Each notice is merged into told, so told sums
  // up every change made during the test.
  ClientStore::Subscription watch =
      store.Subscribe([this](const ClientChanges& c) { told.Merge(c); });
};

// The Latin-1 byte 0xE9 in the name and in the notes must come out as the UTF-8 pair C3 A9. The
// follow date 730485 is expected as 2451545, so the date is converted rather than copied.
TEST_F(LegacyImport, ConvertsEveryFieldAndReadsNotesWhole) {
  LegacyRow full;
  full.client = "Caf\xE9 Royal";
  full.address = "1 Main St";
  full.city = "Springfield";
  full.state = "IL";
  full.zip = "62701";
  full.contact = "Ann Lee";
  full.phone = "555-1234";
  full.ext = "12";
  full.fax = "555-4321";
  full.mobile = "555-0000";
  full.gatekeeper = "Bob";
  full.email = "ann@example.com";
  full.followFlag = 1;
  full.followDate = 730485;
  full.action = "Call back";
  full.hasNotesFile = 1;
  full.notesFileNo = 42;
  // The notes file is named from notesFileNo 42 as C0042.dat. It must be read whole, with its
  // CRLFs and trailing blanks kept.
  WriteFile(oldFolder / "C0042.dat", "Line 1\r\nLine 2\r\n\xE9t\xE9  \r\n");

  // The blanks around the name and the NUL padding are trimmed, which leaves "Smith". Its flag and
  // date of zero are stored as "0".
  LegacyRow padded = Named("  Smith  " + std::string(41, '\0'));
  padded.notesFileNo = 7;  // its notes file exists but HasNotesFile is 0
  WriteFile(oldFolder / "C0007.dat", "not this client's notes");

  LegacyRow noDate = Named("No Date");
  // A negative follow flag is kept as "-3", but a negative date is stored as "0".
  noDate.followFlag = -3;
  noDate.followDate = -5;
  noDate.hasNotesFile = -1;  // any non-zero value
  noDate.notesFileNo = 9;    // C0009.dat is missing: empty notes, not a problem

  WriteClients({full, padded, noDate});
  const auto result = Import();

  EXPECT_EQ(result.found, 3);
  EXPECT_EQ(result.processed, 3);
  EXPECT_EQ(result.inserted, 3);
  EXPECT_EQ(result.refused, 0);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.notesProblems.empty());

  const std::vector<ClientRecord> expected = {
      Record({{Field::Client, "Caf\xC3\xA9 Royal"},
              {Field::Address, "1 Main St"},
              {Field::City, "Springfield"},
              {Field::State, "IL"},
              {Field::Zip, "62701"},
              {Field::Contact, "Ann Lee"},
              {Field::Phone, "555-1234"},
              {Field::Ext, "12"},
              {Field::Fax, "555-4321"},
              {Field::Mobile, "555-0000"},
              {Field::Gatekeeper, "Bob"},
              {Field::Email, "ann@example.com"},
              {Field::FollowFlag, "1"},
              {Field::FollowDate, "2451545"},
              {Field::Action, "Call back"},
              {Field::Notes, "Line 1\r\nLine 2\r\n\xC3\xA9t\xC3\xA9  \r\n"}}),
      Record({{Field::Client, "Smith"}, {Field::FollowFlag, "0"}, {Field::FollowDate, "0"}}),
      Record({{Field::Client, "No Date"}, {Field::FollowFlag, "-3"}, {Field::FollowDate, "0"}}),
  };
  EXPECT_EQ(StoredClients(), expected);
  // One inserted entry in the change notice for each of the three new clients.
  EXPECT_EQ(told.inserted.size(), 3u);
  // The import reports only through its result and hooks, never through message boxes or plain
  // messages.
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_TRUE(messages.plain.empty());
}

// Names are matched ignoring letter case. "SMITH MOTORS" is refused after "Smith Motors", and
// "ACME" is refused against the stored "Acme", whose address stays "Old Road 1".
TEST_F(LegacyImport, DuplicatesAreRefusedSilentlyAndStoredClientsStay) {
  PutExisting("Acme", "Old Road 1");
  LegacyRow acme = Named("ACME");
  acme.address = "New Road 2";
  WriteClients({Named("Smith Motors"), Named("SMITH MOTORS"), acme, Named("Beta")});

  const auto result = Import();

  EXPECT_EQ(result.inserted, 2);
  EXPECT_EQ(result.refused, 2);
  EXPECT_EQ(result.found - result.inserted, 2);  // what the wizard reports as failed
  const auto rows = StoredClients();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][Field::Client], "Acme");
  EXPECT_EQ(rows[0][Field::Address], "Old Road 1");
  EXPECT_EQ(rows[1][Field::Client], "Smith Motors");
  EXPECT_EQ(rows[2][Field::Client], "Beta");
  EXPECT_TRUE(messages.boxes.empty());
  EXPECT_TRUE(messages.plain.empty());
  // Each client taken in says so in its history; the client already there and the refused
  // ones leave nothing.
  EXPECT_TRUE(Kinds(1).empty());
  // Refused rows take no record number, so Smith Motors gets 2 and Beta gets 3.
  EXPECT_EQ(Kinds(2), std::vector<ActivityKind>{ActivityKind::Imported});
  EXPECT_EQ(Kinds(3), std::vector<ActivityKind>{ActivityKind::Imported});
  // Counting the whole Activities table shows that the refused rows and the existing client left
  // no entries under any other number.
  Statement count(test::StoreHandle(store), "SELECT count(*) AS n FROM Activities");
  ASSERT_EQ(count.Step(), SQLITE_ROW);
  EXPECT_EQ(count.Int("n"), 2);
}

TEST_F(LegacyImport, NamesOfOnlyControlBytesOrBlanksAreRefused) {
  // (A name of only blanks and NUL bytes ends the old list; these are read as clients.)
  WriteClients({Named("First"), Named("\x01\x02\t\r\n"), Named(" \t \x7F"), Named("\xA0\xA0 "),
                Named(std::string("\x1B\0\0", 3)), Named("Last")});
  // Six names are read. The tab, CR, LF, DEL, 0xA0 and ESC bytes count as blank here, so only
  // First and Last go in.
  const auto result = Import();
  EXPECT_EQ(result.inserted, 2);
  EXPECT_EQ(result.refused, 4);
  const auto rows = StoredClients();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][Field::Client], "First");
  EXPECT_EQ(rows[1][Field::Client], "Last");
}

// Alpha is inserted ("inserted 1", then "record 1/4"). "alpha" is refused, so "record 2/4" has no
// insert before it. Beta and Gamma follow. When throttled, only the last record is reported, and
// the insert count reported just before it is the total.
TEST_F(LegacyImport, HooksReportInOrderAtTheChosenPace) {
  struct Case {
    const char* what;
    std::chrono::milliseconds reportInterval, commitInterval;
    std::vector<std::string> calls;
  };
  // An hour never passes during a test, so kNever stops that interval from ever firing, while
  // kAlways fires on every record.
  constexpr std::chrono::milliseconds kNever = std::chrono::hours(1);
  constexpr std::chrono::milliseconds kAlways{0};
  const Case cases[] = {
      {"every record, one transaction",
       kAlways,
       kNever,
       {"start", "inserted 1", "record 1/4", "record 2/4", "inserted 2", "record 3/4", "inserted 3",
        "record 4/4", "finish"}},
      {"every record, committed at each report",
       kAlways,
       kAlways,
       {"start", "inserted 1", "record 1/4", "record 2/4", "inserted 2", "record 3/4", "inserted 3",
        "record 4/4", "finish"}},
      // Throttled: a slow pace still reports the last record, and the final count.
      {"throttled", kNever, kAlways, {"start", "inserted 3", "record 4/4", "finish"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new store because the same names repeat across cases. WriteClients rewrites
    // the shared Clients.dat and re-reads it into the reader.
    TempFolder dbFolder;
    ClientStore fresh;
    ASSERT_TRUE(fresh.Open((dbFolder.Path() / "Clients.db3").string()));
    WriteClients({Named("Alpha"), Named("alpha"), Named("Beta"), Named("Gamma")});

    std::vector<std::string> calls;
    std::vector<int> committedAtReport;  // rows another connection sees at each record report
    // A separate read-only connection sees only committed rows, so this counts what a stop at that
    // moment would keep. It returns -1 if the count fails.
    auto committedRows = [&] {
      sqlite3* other = nullptr;
      EXPECT_EQ(sqlite3_open_v2(fresh.path().c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
                SQLITE_OK);
      int rows = -1;
      {
        Statement count(other, "SELECT count(*) FROM Clients");
        if (count.Step() == SQLITE_ROW) rows = sqlite3_column_int(count.get(), 0);
      }
      sqlite3_close_v2(other);
      return rows;
    };
    LegacyImportHooks hooks;
    hooks.reportInterval = c.reportInterval;
    hooks.commitInterval = c.commitInterval;
    hooks.start = [&] { calls.push_back("start"); };
    hooks.inserted = [&](int k) { calls.push_back("inserted " + std::to_string(k)); };
    hooks.record = [&](int i, int n) {
      calls.push_back("record " + std::to_string(i) + "/" + std::to_string(n));
      committedAtReport.push_back(committedRows());
    };
    int committedAtFinish = -1;
    hooks.finish = [&] {
      calls.push_back("finish");
      committedAtFinish = committedRows();
    };
    const auto result = ImportLegacyClients(reader, fresh, hooks);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(result.inserted, 3);
    EXPECT_EQ(committedAtFinish, 3);
    ASSERT_FALSE(committedAtReport.empty());
    EXPECT_EQ(committedAtReport.back(), 3);  // the last report comes after the last commit
    // Committing at every report gives {1,1,2,3}: Alpha makes 1, the refused "alpha" leaves 1,
    // then Beta 2 and Gamma 3. When throttled there is one report, which already sees all 3.
    if (c.commitInterval == kAlways) {
      // Committed before each report: a stop now would keep every client counted so far.
      const std::vector<int> expected =
          c.reportInterval == kAlways ? std::vector<int>{1, 1, 2, 3} : std::vector<int>{3};
      EXPECT_EQ(committedAtReport, expected);
    }
  }
}

// Cancelling set in the record hook for record i is seen before record i+1, so processed equals i.
// Setting it at the last record is not reported as cancelled, because nothing was left to do.
// Finish runs once in every case.
TEST_F(LegacyImport, CancelStopsAfterTheRecordInHand) {
  struct Case {
    const char* what;
    int cancelAt;  // 0: in the start hook
    int processed;
    bool cancelled;
  };
  const Case cases[] = {
      {"in the start hook", 0, 0, true},
      {"after record 2 of 5", 2, 2, true},
      {"after the last record", 5, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dbFolder;
    ClientStore fresh;
    ASSERT_TRUE(fresh.Open((dbFolder.Path() / "Clients.db3").string()));
    WriteClients({Named("A"), Named("B"), Named("C"), Named("D"), Named("E")});

    LegacyImportHooks hooks;
    hooks.reportInterval = std::chrono::milliseconds(0);
    int finished = 0;
    // The start hook sets cancel in every case, true only for cancelAt 0. The expectations need
    // the import to read cancel from this same hooks object after each hook returns.
    hooks.start = [&] { hooks.cancel = c.cancelAt == 0; };
    hooks.record = [&](int i, int) {
      if (i == c.cancelAt) hooks.cancel = true;
    };
    hooks.finish = [&] { ++finished; };
    const auto result = ImportLegacyClients(reader, fresh, hooks);
    EXPECT_EQ(result.processed, c.processed);
    EXPECT_EQ(result.inserted, c.processed);
    EXPECT_EQ(result.cancelled, c.cancelled);
    EXPECT_EQ(finished, 1);
    int stored = 0;
    fresh.ForEachClient([&](int, const ClientRecord&) { ++stored; });
    EXPECT_EQ(stored, c.processed);
  }
}

// Only a folder or an oversized file counts as a problem. A missing or empty file gives empty
// notes with no problem. NUL bytes are dropped, a negative number gives a name like C-0007.dat,
// and the file is found in any letter case.
TEST_F(LegacyImport, NotesFilesThatAreOddGiveEmptyNotes) {
  struct Case {
    const char* what;
    int32_t notesFileNo;
    std::function<void(const fs::path& folder)> make;
    std::string notes;
    // A problem sentence must also name the client in quotes, "Client".
    std::string problem;  // part of the sentence, "" for none
  };
  const Case cases[] = {
      {"missing", 42, [](const fs::path&) {}, "", ""},
      {"empty", 42, [](const fs::path& d) { WriteFile(d / "C0042.dat", ""); }, "", ""},
      {"a folder", 42, [](const fs::path& d) { fs::create_directories(d / "C0042.dat"); }, "",
       "C0042.dat is not a file"},
      {"too large", 42,
       [](const fs::path& d) {
         WriteFile(d / "C0042.dat", "");
         // The file is grown to one byte over kMaxNotesFileBytes without writing any content.
         // Notes of exactly the limit are still read in full.
         fs::resize_file(d / "C0042.dat", kMaxNotesFileBytes + 1);
       },
       "", "C0042.dat is larger than 1024 KB"},
      {"at the size limit", 42,
       [](const fs::path& d) { WriteFile(d / "C0042.dat", std::string(kMaxNotesFileBytes, 'n')); },
       std::string(kMaxNotesFileBytes, 'n'), ""},
      {"NUL bytes inside", 42, [](const fs::path& d) { WriteFile(d / "C0042.dat", "ab\0\0cd"s); },
       "abcd", ""},
      {"negative number", -7, [](const fs::path& d) { WriteFile(d / "C-0007.dat", "minus"); },
       "minus", ""},
      {"name in other letter case", 42,
       [](const fs::path& d) { WriteFile(d / "c0042.DAT", "lower"); }, "lower", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // Notes files are looked for in the folder that holds Clients.dat.
    const fs::path data = folder.Path() / "Data";
    fs::create_directories(data);
    c.make(data);
    LegacyRow row = Named("Client");
    row.hasNotesFile = 1;
    row.notesFileNo = c.notesFileNo;
    WriteFile(data / "Clients.dat", ClientsFile({row}));
    ASSERT_EQ(reader.ReadLegacyClients((data / "Clients.dat").string()), 1);

    TempFolder dbFolder;
    ClientStore fresh;
    ASSERT_TRUE(fresh.Open((dbFolder.Path() / "Clients.db3").string()));
    LegacyImportHooks hooks;
    // Default hooks, with no intervals or callbacks set.
    const auto result = ImportLegacyClients(reader, fresh, hooks);
    EXPECT_EQ(result.inserted, 1);  // the client itself always goes in
    std::string notes = "unset";
    fresh.ForEachClient([&](int, const ClientRecord& r) { notes = r[Field::Notes]; });
    EXPECT_EQ(notes, c.notes);
    if (c.problem.empty()) {
      EXPECT_TRUE(result.notesProblems.empty());
    } else {
      ASSERT_EQ(result.notesProblems.size(), 1u);
      EXPECT_NE(result.notesProblems[0].find("\"Client\""), std::string::npos);
      EXPECT_NE(result.notesProblems[0].find(c.problem), std::string::npos)
          << result.notesProblems[0];
    }
  }
}

// The store gets only 8 more pages, and the 40 clients bring 3000 bytes of notes each (120000
// bytes), so an insert fails part way through. The import must then set an error and stop. Finish
// still runs once, the client already stored stays, inserted matches the new rows actually kept,
// and no transaction is left open.
TEST_F(LegacyImport, AFullDiskStopsTheImportAndKeepsWhatWasSaved) {
  // Committing at every record, and everything in one transaction.
  for (const auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(3600000)}) {
    SCOPED_TRACE(interval.count());
    TempFolder folder;
    ClientStore fresh;
    ASSERT_TRUE(fresh.Open((folder.Path() / "Clients.db3").string()));
    ClientRecord existing;
    existing[Field::Client] = "Existing";
    ASSERT_EQ(fresh.InsertQuietly(existing), SQLITE_OK);

    std::vector<LegacyRow> rows;
    for (int i = 0; i < 40; ++i) {
      LegacyRow r = Named("Client " + std::to_string(i));
      r.hasNotesFile = 1;
      r.notesFileNo = i;
      // NotesFileName gives the name the import looks for, C#### for number i.
      WriteFile(folder.Path() / "Data" / NotesFileName(i), std::string(3000, 'x'));
      rows.push_back(r);
    }
    WriteFile(folder.Path() / "Data" / "Clients.dat", ClientsFile(rows));
    ASSERT_EQ(reader.ReadLegacyClients((folder.Path() / "Data" / "Clients.dat").string()), 40);

    // Room for a few more pages only: the store fills up part way through.
    Statement pages(test::StoreHandle(fresh), "PRAGMA page_count");
    ASSERT_EQ(pages.Step(), SQLITE_ROW);
    const std::string limit =
        "PRAGMA max_page_count = " + std::to_string(sqlite3_column_int(pages.get(), 0) + 8);
    // Ends the page_count statement before the next command runs on the same connection.
    pages = Statement();
    ASSERT_EQ(sqlite3_exec(test::StoreHandle(fresh), limit.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);

    LegacyImportHooks hooks;
    hooks.reportInterval = std::chrono::milliseconds(0);
    hooks.commitInterval = interval;
    int finished = 0;
    hooks.finish = [&] { ++finished; };
    const auto result = ImportLegacyClients(reader, fresh, hooks);

    EXPECT_NE(result.error, "");
    EXPECT_LT(result.processed, 40);
    EXPECT_EQ(finished, 1);
    std::vector<std::string> names;
    fresh.ForEachClient([&](int, const ClientRecord& r) { names.push_back(r[Field::Client]); });
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Existing");
    // The count reported is the count in the store.
    EXPECT_EQ(static_cast<int>(names.size()) - 1, result.inserted);
    EXPECT_EQ(sqlite3_get_autocommit(test::StoreHandle(fresh)), 1);  // no transaction left open
  }
}

// Start and finish are each still called once. Nothing is counted as inserted or refused, and the
// result must carry an error.
TEST_F(LegacyImport, ClosedStoreIsAnErrorNotASilentSkip) {
  WriteClients({Named("Alpha"), Named("Beta")});
  store.Close();
  LegacyImportHooks hooks;
  int started = 0, finished = 0;
  hooks.start = [&] { ++started; };
  hooks.finish = [&] { ++finished; };
  const auto result = ImportLegacyClients(reader, store, hooks);
  EXPECT_EQ(result.inserted, 0);
  EXPECT_EQ(result.refused, 0);
  EXPECT_NE(result.error, "");
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
}

// An empty file gives found 0, no error, no record reports, and an empty store.
TEST_F(LegacyImport, NoClientRecordsImportsNothing) {
  WriteClients({});
  bool recordCalled = false;
  LegacyImportHooks hooks;
  hooks.record = [&](int, int) { recordCalled = true; };
  const auto result = ImportLegacyClients(reader, store, hooks);
  EXPECT_EQ(result.found, 0);
  EXPECT_EQ(result.inserted, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(recordCalled);
  EXPECT_TRUE(StoredClients().empty());
}

}  // namespace
}  // namespace vt
