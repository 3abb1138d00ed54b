/*
 * Tests of the trash built on the client store. Deleting clients moves their rows and their
 * activity history into DeletedClients and DeletedActivities under a new batch number. Restoring a
 * batch puts them back with their numbers and history, or under a new name and number when those
 * were taken meanwhile. SQLite triggers and page limits inject failures to show that a failed
 * delete or restore leaves every table, and the file, as it was. Further tests cover the keep
 * period, permanent deletion, the schema upgrade of an older file, a file whose trash cannot be
 * added, and the keep-days setting.
 */
#include "core/trash_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activity_store.h"
#include "support/files.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::TempFolder;

// Returns SQLite's result code so tests can assert SQLITE_OK; the error text is not collected.
int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Every row of a table, each value as SQL writes it (quote() keeps the type: 5 and '5' differ).
std::vector<std::string> Rows(sqlite3* db, const std::string& table, const std::string& columns) {
  std::vector<std::string> rows;
  // ORDER BY 1 sorts on the first listed column, so snapshots taken before and after compare equal
  // whatever order the rows are stored in.
  Statement st(db, ("SELECT " + columns + " FROM " + table + " ORDER BY 1").c_str());
  while (st.Step() == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st.get()); ++i) {
      const unsigned char* text = sqlite3_column_text(st.get(), i);
      // Each value ends in "|" so that, for example, "ab" and "a","b" give different rows; a null
      // column reads as NULL, which matters for the "*" reads of the trash tables.
      row += (text != nullptr ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
    }
    rows.push_back(row);
  }
  return rows;
}

// Every client column goes through quote(), so a restored value must come back with its SQL type
// as well as its text.
constexpr const char* kClientColumns =
    "quote(RecNum), quote(Client), quote(Address), quote(City), quote(State), quote(Zip), "
    "quote(Contact), quote(Phone), quote(Ext), quote(Fax), quote(Mobile), quote(Gatekeeper), "
    "quote(Email), quote(FollowFlag), quote(FollowDate), quote(Action), quote(Notes)";
constexpr const char* kHistoryColumns =
    "quote(RecNum), quote(At), quote(Kind), quote(Text), quote(FollowDate), quote(FollowAction)";

class TrashStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test body from running on a store that failed to open.
    ASSERT_TRUE(store.Open(dbPath));
    // The raw handle lets tests read tables directly and add triggers behind the store's back.
    db = test::StoreHandle(store);
  }

  // Returns the number the store assigned. The notes hold CRLF and single quotes, so a round trip
  // through the trash must keep both.
  int Insert(const std::string& name, const std::string& followDate = "2460384") {
    ClientRecord rec;
    rec[Field::Client] = name;
    rec[Field::Contact] = name + " contact";
    rec[Field::FollowFlag] = "1";
    rec[Field::FollowDate] = followDate;
    rec[Field::Notes] = "Notes of " + name + "\r\nwith 'quotes'";
    const SaveOutcome out = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(out.saved);
    return out.recNum;
  }

  std::vector<std::string> Clients() { return Rows(db, "Clients", kClientColumns); }
  std::vector<std::string> History() { return Rows(db, "Activities", kHistoryColumns); }
  // Everything the trash holds, ids and batches included.
  std::vector<std::string> Trash() {
    // Both trash tables are read in full, ids and batch numbers included, so one snapshot catches
    // a change to either.
    std::vector<std::string> all = Rows(db, "DeletedClients", "*");
    for (const std::string& row : Rows(db, "DeletedActivities", "*")) all.push_back(row);
    return all;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    Statement st(db, "SELECT Client FROM Clients ORDER BY RecNum");
    while (st.Step() == SQLITE_ROW) names.push_back(st.Text("Client"));
    return names;
  }

  // Members are built in this order: dir before dbPath uses it, and the clock and store before the
  // history and trash objects constructed with them. The fixed clock lets deletedAt and expiry
  // times be checked exactly.
  TempFolder dir;
  std::string dbPath = dir.File("Clients.db3");
  FixedClock clock{{2026, 6, 15, 10, 0, 0}};
  ClientStore store;
  ActivityStore history{store, clock};
  TrashStore trash{store, clock};
  sqlite3* db = nullptr;
};

TEST_F(TrashStoreTest, DeletedClientsComeBackExactlyWithTheirNumbersAndHistory) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta", "");
  const int cobalt = Insert("Cobalt");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Call, "first").ok());
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "second, same second").ok());
  ASSERT_TRUE(history.Add(cobalt, ActivityKind::Note, "cobalt's").ok());
  const std::vector<std::string> clientsBefore = Clients();
  const std::vector<std::string> historyBefore = History();

  // One, then two at once: each delete is its own batch.
  int64_t first = 0, second = 0;
  // Each call fills its out-parameter with that delete's batch number.
  ASSERT_TRUE(trash.DeleteClients({beta}, &first).ok());
  ASSERT_TRUE(trash.DeleteClients({acme, cobalt}, &second).ok());
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(Clients().empty());
  EXPECT_TRUE(History().empty());
  // CountBatch counts the clients in one batch: here Acme and Cobalt.
  EXPECT_EQ(trash.CountBatch(second), 2);
  std::vector<TrashEntry> entries;
  ASSERT_TRUE(trash.List(entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  // All three deletes share the fixed clock time, yet the second batch's clients are listed first.
  EXPECT_EQ(entries[0].client, "Cobalt");  // the newest delete first
  EXPECT_EQ(entries[0].contact, "Cobalt contact");
  EXPECT_EQ(entries[0].deletedAt, UtcSeconds(clock.Now()));
  EXPECT_EQ(entries[2].recNum, beta);

  // A number handed out meanwhile inherits nothing.
  const int newcomer = Insert("Newcomer");
  // With Clients emptied, the next number handed out is Acme's old one (1). Its history must stay
  // in the trash and not show up under Newcomer.
  EXPECT_EQ(newcomer, acme);  // the lowest free rowid after an emptied table
  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(newcomer, list).ok());
  EXPECT_TRUE(list.empty());
  int64_t third = 0;
  // Newcomer goes to the trash so that Acme's number is free again for the restore below. It stays
  // in the trash to the end.
  ASSERT_TRUE(trash.DeleteClients({newcomer}, &third).ok());

  std::vector<RestoredClient> restored;
  // Restoring the later batch first shows that batches come back independently of their order.
  ASSERT_TRUE(trash.RestoreBatch(second, &restored).ok());
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_FALSE(restored[0].renamed);
  ASSERT_TRUE(trash.RestoreBatch(first, &restored).ok());
  // Snapshots use quote(), so numbers, texts and types of every restored row equal those before
  // the delete.
  EXPECT_EQ(Clients(), clientsBefore);
  EXPECT_EQ(History(), historyBefore);
  ASSERT_TRUE(history.ForClient(acme, list).ok());
  ASSERT_EQ(list.size(), 2u);
  // Both Acme entries were added in the same second; the later one is listed first before the
  // delete, and that order survives the trip through the trash.
  EXPECT_EQ(list[0].text, "second, same second");  // the order of one second kept
  ASSERT_TRUE(trash.List(entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].client, "Newcomer");
  // A restored batch leaves the trash, so its count drops to 0 while Newcomer's batch remains.
  EXPECT_EQ(trash.CountBatch(second), 0);
  // No transaction or savepoint may be left open after the restores.
  EXPECT_FALSE(store.InBatch());
}

TEST_F(TrashStoreTest, ARestoredClientGivesWayToTheNameAndNumberTakenMeanwhile) {
  const int acme = Insert("Acme");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Call, "acme's call").ok());
  int64_t batch = 0;
  ASSERT_TRUE(trash.DeleteClients({acme}, &batch).ok());
  // Its number and (without regard to case) its name are taken, "(restored)" too.
  const int taker = Insert("ACME");
  // The emptied table hands Acme's number to the new client.
  ASSERT_EQ(taker, acme);
  // "Acme (restored)" is taken too, so the restore must go on to "Acme (restored 2)".
  Insert("Acme (restored)");
  std::vector<RestoredClient> restored;
  ASSERT_TRUE(trash.RestoreBatch(batch, &restored).ok());
  ASSERT_EQ(restored.size(), 1u);
  // Names clash without regard to case: "ACME" alone would have forced the rename.
  EXPECT_TRUE(restored[0].renamed);
  EXPECT_EQ(restored[0].name, "Acme (restored 2)");
  // The restored client cannot have its old number back, since the taker holds it.
  EXPECT_NE(restored[0].recNum, acme);
  ClientRecord rec;
  ASSERT_TRUE(store.ReadClient(restored[0].recNum, rec).ok());
  EXPECT_EQ(rec[Field::Client], "Acme (restored 2)");
  EXPECT_EQ(rec[Field::Contact], "Acme contact");
  // The history went with the client to its new number, not to the one who took the old.
  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(restored[0].recNum, list).ok());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].text, "acme's call");
  ASSERT_TRUE(history.ForClient(taker, list).ok());
  EXPECT_TRUE(list.empty());
  // The notice names each renamed client's old and new name after one explaining line.
  EXPECT_EQ(RenamedNotice(restored),
            "Another client has this name now, so the deleted client came back under a new "
            "name:\n\"Acme\" came back as \"Acme (restored 2)\"");
  // Nothing renamed gives empty text, so there is no notice to show.
  EXPECT_EQ(RenamedNotice({}), "");
}

TEST_F(TrashStoreTest, ARestoreOfSeveralKeepsEveryFreeNumberAndBatchesAreNeverReused) {
  // Numbers run Low 1, Acme 2, Beta 3. After Acme and Beta are deleted, Newcomer takes 2.
  Insert("Low");
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  int64_t first = 0;
  ASSERT_TRUE(trash.DeleteClients({acme, beta}, &first).ok());
  ASSERT_EQ(Insert("Newcomer"), acme);  // takes Acme's number; Beta's stays free
  std::vector<RestoredClient> restored;
  ASSERT_TRUE(trash.RestoreBatch(first, &restored).ok());
  ASSERT_EQ(restored.size(), 2u);
  // Beta gets its free number 3 back. Acme needs a new number and must not land on 3, so it ends
  // above Beta's.
  for (const RestoredClient& r : restored) {
    if (r.name == "Beta") {
      EXPECT_EQ(r.recNum, beta);
    } else {
      EXPECT_GT(r.recNum, beta) << r.name;
    }
  }

  // After an undo has emptied the trash, the next delete still gets a number of its own.
  int64_t second = 0, third = 0;
  ASSERT_TRUE(trash.DeleteClients({beta}, &second).ok());
  ASSERT_TRUE(trash.RestoreBatch(second, &restored).ok());
  ASSERT_TRUE(trash.DeleteClients({beta}, &third).ok());
  // Batch numbers keep rising even when an undo has emptied the trash, so an old batch number
  // never names a newer delete.
  EXPECT_GT(second, first);
  EXPECT_GT(third, second);
}

TEST_F(TrashStoreTest, FailuresInTheMiddleLeaveEveryTableAsItWas) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  const int cobalt = Insert("Cobalt");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "a").ok());
  ASSERT_TRUE(history.Add(beta, ActivityKind::Note, "b").ok());
  int64_t earlier = 0;
  ASSERT_TRUE(trash.DeleteClients({cobalt}, &earlier).ok());

  // The second client's move fails after its row reached the trash.
  ASSERT_EQ(Exec(db,
                 "CREATE TRIGGER KeepBeta BEFORE DELETE ON Clients WHEN old.Client = 'Beta' "
                 "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
            SQLITE_OK);
  const auto clients = Clients();
  const auto historyRows = History();
  const auto trashRows = Trash();
  // The raw file bytes are compared too, so the rollback must leave nothing written to disk.
  const std::string file = test::ReadFile(dbPath);
  // 99 is preset to show that a failed delete resets the batch number to 0.
  int64_t batch = 99;
  const StoreResult failed = trash.DeleteClients({acme, beta}, &batch);
  EXPECT_FALSE(failed.ok());
  // The reported failure is the trigger's own message.
  EXPECT_EQ(failed.text, "kept");
  EXPECT_EQ(batch, 0);
  EXPECT_FALSE(store.InBatch());
  EXPECT_EQ(Clients(), clients);
  EXPECT_EQ(History(), historyRows);
  EXPECT_EQ(Trash(), trashRows);
  EXPECT_EQ(test::ReadFile(dbPath), file);

  // A restore whose second client cannot go back brings back none.
  ASSERT_EQ(Exec(db, "DROP TRIGGER KeepBeta"), SQLITE_OK);
  ASSERT_TRUE(trash.DeleteClients({acme, beta}, &batch).ok());
  // This time the delete of both succeeds, and the restore is refused when Beta's row is inserted
  // back, after Acme's.
  ASSERT_EQ(Exec(db,
                 "CREATE TRIGGER RefuseBeta BEFORE INSERT ON Clients WHEN new.Client = 'Beta' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            SQLITE_OK);
  const auto trashBefore = Trash();
  std::vector<RestoredClient> restored;
  EXPECT_FALSE(trash.RestoreBatch(batch, &restored).ok());
  // Acme, which went back first, is not reported or left in Clients: the whole restore is undone.
  EXPECT_TRUE(restored.empty());
  EXPECT_TRUE(Clients().empty());
  EXPECT_EQ(Trash(), trashBefore);
  EXPECT_FALSE(store.InBatch());
}

// When SQLite rolls the whole transaction back itself (a full disk does), the savepoints go
// with it: the failure reported is the one that happened, not the cleanup's.
TEST_F(TrashStoreTest, AFailureThatEndsTheTransactionIsReportedAsItself) {
  // Each case makes the move into the trash fail in a way that ends the whole transaction, not
  // just a savepoint.
  struct Case {
    const char* what;
    std::string setup;  // makes the move to the trash fail
    bool big;           // the client whose notes need new pages is moved
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"the disk fills", "PRAGMA max_page_count = 1", true, "the disk is full"},
      {"a rollback",
       "CREATE TRIGGER Stop BEFORE INSERT ON DeletedClients BEGIN "
       "SELECT RAISE(ROLLBACK, 'stopped here'); END",
       false, "stopped here"},
  };
  const int acme = Insert("Acme");
  ClientRecord big;
  big[Field::Client] = "Big";
  // 200000 bytes of notes need new pages when copied into the trash, so a one-page limit makes the
  // copy fail as a full disk would.
  big[Field::Notes] = std::string(200000, 'n');
  const int bigOne = store.SaveClient(big, false, 0).recNum;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Exec(db, c.setup), SQLITE_OK);
    const auto clients = Clients();
    // A null batch out-parameter is accepted.
    const StoreResult failed = trash.DeleteClients({c.big ? bigOne : acme}, nullptr);
    EXPECT_EQ(failed.text, c.reason);
    EXPECT_FALSE(store.InBatch());
    EXPECT_EQ(Clients(), clients);
    EXPECT_TRUE(Trash().empty());
    // Raises the page limit again and drops the trigger if present, so each case starts from a
    // working file.
    ASSERT_EQ(Exec(db, "PRAGMA max_page_count = 1073741823; DROP TRIGGER IF EXISTS Stop"),
              SQLITE_OK);
  }
}

TEST_F(TrashStoreTest, PermanentDeleteEmptyingAndTheKeepPeriod) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  const int cobalt = Insert("Cobalt");
  const int delta = Insert("Delta");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "a").ok());
  int64_t batch = 0;
  ASSERT_TRUE(trash.DeleteClients({acme, beta}, &batch).ok());  // 15 June
  // The first batch was deleted on 15 June at 10:00, Cobalt's on 1 July.
  clock.Set({2026, 7, 1, 10, 0, 0});
  ASSERT_TRUE(trash.DeleteClients({cobalt}, &batch).ok());  // 1 July

  // 30 days after 15 June 10:00 they are still there; a second later they go.
  int removed = -1;
  clock.Set({2026, 7, 15, 10, 0, 0});
  // 15 June 10:00 plus 30 days is 15 July 10:00; at exactly that time nothing has expired.
  ASSERT_TRUE(trash.RemoveExpired(30, &removed).ok());
  EXPECT_EQ(removed, 0);
  clock.Set({2026, 7, 15, 10, 0, 1});
  // One second later the two 15 June clients expire; Cobalt, deleted on 1 July, stays.
  ASSERT_TRUE(trash.RemoveExpired(30, &removed).ok());
  EXPECT_EQ(removed, 2);
  std::vector<TrashEntry> entries;
  ASSERT_TRUE(trash.List(entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].client, "Cobalt");
  // Expiry removes the trashed history rows of the removed clients too.
  EXPECT_TRUE(Rows(db, "DeletedActivities", "*").empty()) << "Acme's history went with it";

  ASSERT_TRUE(trash.DeleteClients({delta}, &batch).ok());
  ASSERT_TRUE(trash.List(entries).ok());
  // The list is newest first: Delta at index 0, Cobalt at 1.
  ASSERT_TRUE(trash.DeletePermanently({entries[1].id}).ok());  // Cobalt
  ASSERT_TRUE(trash.List(entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].client, "Delta");
  std::vector<RestoredClient> restored;
  // An id not in the trash gives SQLITE_NOTFOUND.
  EXPECT_EQ(trash.Restore({entries[0].id + 100}, &restored).code, SQLITE_NOTFOUND);
  ASSERT_TRUE(trash.Empty().ok());
  EXPECT_TRUE(Trash().empty());
  // Emptying the trash deletes for good: nothing returns to Clients.
  EXPECT_TRUE(Clients().empty());
}

TEST(TrashSchema, AFileOfTheHistoryVersionGetsTheTrashAndKeepsItsHistory) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(Exec(db, kCreateClientsTable), SQLITE_OK);
    ASSERT_EQ(Exec(db,
                   "CREATE TABLE Activities (Id INTEGER PRIMARY KEY, RecNum INTEGER NOT NULL, "
                   "At INTEGER NOT NULL, Kind TEXT NOT NULL, Text TEXT NOT NULL DEFAULT '', "
                   "FollowDate INTEGER, FollowAction TEXT);"
                   "CREATE INDEX ActivitiesByClient ON Activities (RecNum, At);"
                   "INSERT INTO Clients (Client) VALUES ('Acme');"
                   "INSERT INTO Activities (RecNum, At, Kind, Text) VALUES (1, 5, 'note', 'x');"
                   "PRAGMA user_version = 1"),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ClientStore store;
  ASSERT_TRUE(store.Open(path));
  EXPECT_TRUE(store.HistoryReady());
  EXPECT_TRUE(store.TrashReady());
  // Opening upgrades the file to the current schema version, adding the trash while keeping the
  // history rows.
  EXPECT_EQ(SchemaVersion(test::StoreHandle(store)), kSchemaVersion);
  FixedClock clock;
  TrashStore trash(store, clock);
  int64_t batch = 0;
  ASSERT_TRUE(trash.DeleteClients({1}, &batch).ok());
  // The restore accepts a null list of restored clients.
  ASSERT_TRUE(trash.RestoreBatch(batch, nullptr).ok());
  ActivityStore history(store, clock);
  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(1, list).ok());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].text, "x");
}

// A file that cannot take the trash still deletes, for good, as before there was one.
TEST(TrashSchema, WithoutTheTrashADeleteIsFinalAndNothingIsOfferedBack) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // A DeletedClients table of the wrong shape keeps the trash upgrade from completing.
    ASSERT_EQ(Exec(db, std::string(kCreateClientsTable) +
                           "CREATE TABLE DeletedClients (Something TEXT);"
                           "INSERT INTO Clients (Client) VALUES ('Acme'), ('Beta');"),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ClientStore store;
  ASSERT_TRUE(store.Open(path));
  EXPECT_FALSE(store.TrashReady());
  // Upgrades run one version at a time, so the history step that came before the trash step still
  // holds.
  EXPECT_TRUE(store.HistoryReady());  // one version at a time: the history came in before
  EXPECT_NE(store.openNotes().upgradeFailure, "");
  FixedClock clock;
  TrashStore trash(store, clock);
  int64_t batch = 7;
  // Without a trash the delete still succeeds but is final, and the batch preset of 7 becomes 0:
  // nothing can be restored.
  ASSERT_TRUE(trash.DeleteClients({1}, &batch).ok());
  EXPECT_EQ(batch, 0);
  ClientRecord rec;
  EXPECT_EQ(store.ReadClient(1, rec).code, SQLITE_NOTFOUND);
  std::vector<TrashEntry> entries;
  // Listing fails, so nothing is offered back.
  EXPECT_FALSE(trash.List(entries).ok());
}

TEST(TrashSettings, KeepDaysReadsAPositiveNumberCapsItAndFallsBackToThirty) {
  const struct {
    const char* text;
    int days;
  } cases[] = {{"30", 30},       {"7", 7},    {" 90 ", 90},     {"1", 1},
               {"36500", 36500}, {"0", 30},   {"", 30},         {"-5", 30},
               {"ten", 30},      {"12x", 30}, {"36501", 36500}, {"99999999999", 36500}};
  // Blanks around the number are allowed. Zero, negative, empty or non-numeric text, or trailing
  // characters as in "12x", fall back to 30. Values above 36500 are capped to 36500, even ones
  // beyond 32 bits.
  for (const auto& c : cases) EXPECT_EQ(ParseKeepDays(c.text), c.days) << c.text;
}

}  // namespace
}  // namespace vt
