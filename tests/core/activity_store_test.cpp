/*
 * Tests for the client history kept beside a SQLite client store: schema creation and upgrade,
 * adding, listing, correcting and removing entries, logging follow-ups, and what happens to the
 * history when a client is deleted. The fixture opens a ClientStore in a temporary folder and
 * wraps it in an ActivityStore driven by a FixedClock, so every stamped moment is known in
 * advance. Tests reach the raw handle through test::StoreHandle to count rows, read the schema,
 * plant triggers or hold locks. The schema tests build older files by hand, either with
 * WriteOldDatabase or by dropping columns and lowering user_version, then reopen them and check
 * the version, the data and the file's bytes.
 */
#include "core/activity_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/day_serial.h"
#include "core/store_messages.h"
#include "support/files.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::ReadFile;
using test::TempFolder;

// Returns the sqlite3_exec result code and discards any error text, so callers can only compare
// the code with SQLITE_OK.
int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// A database as the program wrote it before there was a history: the Clients table alone,
// user_version 0, with two clients.
void WriteOldDatabase(const std::string& path, const std::string& extra = "") {
  // A failing ASSERT in this void helper only returns from the helper, and the calling test then
  // goes on with whatever file was left behind.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(Exec(db, kCreateClientsTable), SQLITE_OK);
  ASSERT_EQ(Exec(db,
                 "INSERT INTO Clients (Client, FollowFlag, FollowDate) VALUES "
                 "('Acme', '1', '2454889'), ('Beta', '0', '')"),
            SQLITE_OK);
  // The extra SQL runs after both clients exist, so a test can add a conflicting object to the old
  // file, such as an Activities table that lacks the indexed columns.
  if (!extra.empty()) {
    ASSERT_EQ(Exec(db, extra), SQLITE_OK);
  }
  sqlite3_close(db);
}

// Lists every table, index and trigger name except SQLite's own, sorted by name, so a whole schema
// can be compared with one vector.
std::vector<std::string> SchemaNames(sqlite3* db) {
  std::vector<std::string> names;
  Statement st(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
  while (st.Step() == SQLITE_ROW) names.push_back(st.Text("name"));
  return names;
}

// Members are built in declaration order, so dir comes before dbPath and both store and clock come
// before history, which is built from them; moving history above either of them would hand it an
// unconstructed member.
class ActivityStoreTest : public ::testing::Test {
 protected:
  // Opening in SetUp gives each test a fresh database file, created at the current schema, in its
  // own temporary folder.
  void SetUp() override { ASSERT_TRUE(store.Open(dbPath)); }

  // Saves a record holding only the client name and returns its recNum, the number that Activities
  // rows carry as RecNum.
  int Insert(const std::string& name) {
    ClientRecord rec;
    rec[Field::Client] = name;
    const SaveOutcome out = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(out.saved);
    return out.recNum;
  }

  // The condition is pasted straight into the SQL, so callers pass only literal conditions; the
  // default "1" counts every row.
  int64_t Count(const std::string& where = "1") {
    Statement st(test::StoreHandle(store),
                 ("SELECT count(*) AS n FROM Activities WHERE " + where).c_str());
    EXPECT_EQ(st.Step(), SQLITE_ROW);
    return st.Int("n");
  }

  TempFolder dir;
  std::string dbPath = dir.File("Clients.db3");
  test::RecordingMessages messages;
  ClientStore store;
  // Fixed at 2024-03-05 14:30:00; entries added without a moment are stamped with this value until
  // clock.Set moves it.
  FixedClock clock{{2024, 3, 5, 14, 30, 0}};
  ActivityStore history{store, clock};
};

TEST_F(ActivityStoreTest, NewDatabaseHasTheTableItsIndexAndTheVersion) {
  EXPECT_TRUE(store.HistoryReady());
  EXPECT_EQ(SchemaVersion(test::StoreHandle(store)), kSchemaVersion);
  EXPECT_EQ(SchemaNames(test::StoreHandle(store)),
            (std::vector<std::string>{"Activities",
                                      "ActivitiesByClient",
                                      "CardValues",
                                      "CardValuesByClient",
                                      "CardValuesByKind",
                                      "Cards",
                                      "Clients",
                                      "DeletedActivities",
                                      "DeletedActivitiesByEntry",
                                      "DeletedCardValues",
                                      "DeletedCards",
                                      "DeletedClients",
                                      "DeletedClientsByBatch",
                                      "DeletedPeople",
                                      "People",
                                      "PeopleByClient",
                                      "SyncCardAdded",
                                      "SyncCardChanged",
                                      "SyncCardRemoved",
                                      "SyncClientAdded",
                                      "SyncClientChanged",
                                      "SyncClientRemoved",
                                      "SyncCollections",
                                      "SyncDirty",
                                      "SyncItems",
                                      "SyncItemsByClient",
                                      "SyncItemsByHref",
                                      "SyncPersonAdded",
                                      "SyncPersonRemoved",
                                      "SyncValueAdded",
                                      "SyncValueRemoved"}));
  // The index serves the history of one client in time order.
  Statement plan(test::StoreHandle(store),
                 "EXPLAIN QUERY PLAN SELECT * FROM Activities WHERE RecNum = 1 ORDER BY At DESC");
  // The detail column of the EXPLAIN QUERY PLAN row names the index SQLite picked, so finding
  // ActivitiesByClient shows that one client's history is read through the index rather than by a
  // scan.
  ASSERT_EQ(plan.Step(), SQLITE_ROW);
  EXPECT_NE(plan.Text("detail").find("ActivitiesByClient"), std::string::npos);
  // Quiet confirms that creating the schema raised no message.
  EXPECT_TRUE(messages.Quiet());
}

TEST_F(ActivityStoreTest, EntriesComeBackNewestFirstAndCanBeCorrectedAndRemoved) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  // The fields run id, client, moment, kind, text, follow-up day, follow-up action, outcome and
  // minutes; a moment of 0 is filled in from the clock, as the next check shows. The text holds a
  // semicolon and quotes, and it comes back unchanged at the end of the list.
  Activity first{0, acme, 0, ActivityKind::Call, "Spoke to Ann; O'Brien's quote", 0, "", {}, 0};
  ASSERT_TRUE(history.Add(first).ok());
  // Add writes the stamped moment, and the id that SetText and Remove use later, back into the
  // Activity it was given.
  EXPECT_EQ(first.at, UtcSeconds({2024, 3, 5, 14, 30, 0}));
  // Moving the clock on a day makes every later entry newer than first.
  clock.Set({2024, 3, 6, 9, 0, 0});
  ASSERT_TRUE(history.Add(beta, ActivityKind::Note, "other client").ok());
  Activity second{0, acme, 0, ActivityKind::Meeting, "Demo", 0, "", {}, 0};
  ASSERT_TRUE(history.Add(second).ok());
  // Two entries of the same second keep the order they were written in.
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "same second").ok());

  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(acme, list).ok());
  ASSERT_EQ(list.size(), 3u);
  // Entries are listed newest first; the two written in the same second come back with the
  // later-written one ahead.
  EXPECT_EQ(list[0].text, "same second");
  EXPECT_EQ(list[1].kind, ActivityKind::Meeting);
  EXPECT_EQ(list[2].text, "Spoke to Ann; O'Brien's quote");
  EXPECT_EQ(FormatMoment(list[2].at), "2024-03-05 14:30");

  ASSERT_TRUE(history.SetText(second.id, "Demo of the new range").ok());
  ASSERT_TRUE(history.Remove(first.id).ok());
  ASSERT_TRUE(history.ForClient(acme, list).ok());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].text, "Demo of the new range");
  // Removing or correcting an id that is already gone reports SQLITE_NOTFOUND rather than success.
  EXPECT_EQ(history.Remove(first.id).code, SQLITE_NOTFOUND);
  EXPECT_EQ(history.SetText(first.id, "x").code, SQLITE_NOTFOUND);

  // The newest contact: what the program noted of itself (a print, a follow-up) is passed over.
  Activity newest;
  ASSERT_TRUE(history.Add(acme, ActivityKind::Printed, "Report printed: Follow-up").ok());
  ASSERT_TRUE(history.Add(acme, ActivityKind::FollowUp, "Follow-up set").ok());
  // The Printed and FollowUp entries are newer but are skipped, so the newest real contact is
  // still the same-second note.
  ASSERT_TRUE(history.NewestContact(acme, newest).ok());
  EXPECT_EQ(newest.text, "same second");
  const int gamma = Insert("Gamma");
  ASSERT_TRUE(history.Add(gamma, ActivityKind::Printed, "Report printed: Follow-up").ok());
  // A client whose only entry is a Printed one has no contact, and the call reports
  // SQLITE_NOTFOUND.
  EXPECT_EQ(history.NewestContact(gamma, newest).code, SQLITE_NOTFOUND);

  // One text per client with entries: acme, beta and gamma make three. Acme's text is checked with
  // find because it combines several entries, while Beta's single entry stands alone.
  std::unordered_map<int, std::string> texts;
  ASSERT_TRUE(history.TextsByClient(texts).ok());
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[acme].find("Demo of the new range"), std::string::npos);
  EXPECT_EQ(texts[beta], "other client");
}

TEST_F(ActivityStoreTest, FollowUpLoggedWithAnEntryIsSetOnTheClientInTheSameStep) {
  const int acme = Insert("Acme");
  // The follow-up day is a day serial, the form that FormatDay turns into a date below.
  Activity a{0, acme, 0, ActivityKind::Call, "Call back next week", 2460384, "Send prices", {}, 0};
  // Writes the entry and sets FollowFlag, FollowDate and Action on the client record.
  ASSERT_TRUE(history.AddWithFollowUp(a).ok());
  ClientRecord rec;
  ASSERT_TRUE(store.ReadClient(acme, rec).ok());
  EXPECT_EQ(rec[Field::FollowFlag], "1");
  EXPECT_EQ(rec[Field::FollowDate], "2460384");
  EXPECT_EQ(rec[Field::Action], "Send prices");
  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(acme, list).ok());
  // The call and the logged FollowUp entry share the clock's second; the call comes back as
  // list[1], so the FollowUp entry was written after it.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].followDate, 2460384);
  EXPECT_EQ(list[1].followAction, "Send prices");

  // Each change of follow-up is logged beside its entry, as any other follow-up change is;
  // the same follow-up set again logs nothing more.
  for (const char* text : {"moved", "same again"}) {
    Activity next{0, acme, 0, ActivityKind::Note, text, 2460390, "Call", {}, 0};
    ASSERT_TRUE(history.AddWithFollowUp(next).ok());
  }
  ASSERT_TRUE(history.ForClient(acme, list).ok());
  // Walking the newest-first list backwards gives the changes oldest first.
  std::vector<std::string> changes;  // oldest first
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->kind == ActivityKind::FollowUp) changes.push_back(it->text);
  // Building the expected texts from FormatDay keeps the check independent of the date format.
  const std::string first = FormatDay(2460384), later = FormatDay(2460390);
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "Follow-up set for " + first + ": Send prices",
                         "Follow-up moved from " + first + " to " + later + ": Call"}));

  // A client that is gone: neither the entry nor anything else is written.
  Activity orphan{0, 999, 0, ActivityKind::Call, "nobody", 2460384, "x", {}, 0};
  EXPECT_EQ(history.AddWithFollowUp(orphan).code, SQLITE_NOTFOUND);
  // The id stays 0 because no entry row was written.
  EXPECT_EQ(orphan.id, 0);
  EXPECT_EQ(Count("RecNum = 999"), 0);
  // No batch is left open after the failed step.
  EXPECT_FALSE(store.InBatch());
}

TEST_F(ActivityStoreTest, DeletingAClientTakesItsHistoryAlong) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  // Beta gets three entries and Acme one, so a correct delete leaves exactly one row.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(history.Add(beta, ActivityKind::Note, "b").ok());
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "a").ok());
  ASSERT_EQ(store.DeleteClient(beta), SQLITE_OK);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Count("RecNum = " + std::to_string(acme)), 1);
  // The number comes back for the next client, with an empty history.
  EXPECT_EQ(Insert("Delta"), beta);
  std::vector<Activity> list;
  ASSERT_TRUE(history.ForClient(beta, list).ok());
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(store.InBatch());
}

TEST_F(ActivityStoreTest, AFailedDeleteKeepsBothTheClientAndItsHistory) {
  const int acme = Insert("Acme");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "a").ok());
  // Another connection holds the write lock past the busy wait.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &other), SQLITE_OK);
  // A second connection takes the write lock and keeps it until it rolls back.
  ASSERT_EQ(Exec(other, "BEGIN EXCLUSIVE"), SQLITE_OK);
  // Shortens the store's busy wait to 50 ms, so the delete gives up quickly instead of waiting for
  // the lock.
  sqlite3_busy_timeout(test::StoreHandle(store), 50);
  EXPECT_NE(store.DeleteClient(acme), SQLITE_OK);
  // The lock is released before the checks below read the file.
  Exec(other, "ROLLBACK");
  sqlite3_close(other);
  EXPECT_FALSE(store.InBatch());
  // The history row and the client both remain, so the history delete did not stay applied on its
  // own.
  EXPECT_EQ(Count(), 1);
  ClientRecord rec;
  EXPECT_TRUE(store.ReadClient(acme, rec).ok());
}

// Deleting a selection runs inside one batch: a client whose delete fails keeps its history
// while the others go, and the batch still commits what was done.
TEST_F(ActivityStoreTest, AClientThatCannotBeDeletedInABatchKeepsItsHistory) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  ASSERT_TRUE(history.Add(acme, ActivityKind::Note, "a").ok());
  ASSERT_TRUE(history.Add(beta, ActivityKind::Note, "b").ok());
  // The client's own delete fails after its history's went through.
  ASSERT_EQ(Exec(test::StoreHandle(store),
                 "CREATE TRIGGER KeepBeta BEFORE DELETE ON Clients WHEN old.Client = 'Beta' "
                 "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
            SQLITE_OK);
  // Both deletes run inside one batch that is committed only at the end.
  ASSERT_EQ(store.BeginBatch(), SQLITE_OK);
  EXPECT_EQ(store.DeleteClient(acme), SQLITE_OK);
  // The trigger aborts only Beta's delete, after Beta's history delete has already gone through.
  EXPECT_NE(store.DeleteClient(beta), SQLITE_OK);
  // A failed delete leaves the batch open, so the work done for Acme can still be committed.
  EXPECT_TRUE(store.InBatch());
  ASSERT_EQ(store.CommitBatch(), SQLITE_OK);
  ClientRecord rec;
  EXPECT_EQ(store.ReadClient(acme, rec).code, SQLITE_NOTFOUND);
  EXPECT_TRUE(store.ReadClient(beta, rec).ok());
  EXPECT_EQ(Count("RecNum = " + std::to_string(acme)), 0);
  // Beta's history is back in place, so the failed delete's history removal was undone inside the
  // batch.
  EXPECT_EQ(Count("RecNum = " + std::to_string(beta)), 1);
}

TEST(ActivitySchema, OlderDatabaseIsUpgradedAtOpenWithItsClientsUntouched) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  WriteOldDatabase(path);
  test::RecordingMessages messages;
  ClientStore store;
  // Open finds user_version 0 and upgrades the file to the current schema.
  ASSERT_TRUE(store.Open(path));
  EXPECT_TRUE(messages.Quiet());
  EXPECT_TRUE(store.HistoryReady());
  EXPECT_EQ(SchemaVersion(test::StoreHandle(store)), kSchemaVersion);
  Statement st(test::StoreHandle(store), "SELECT sql FROM sqlite_master WHERE name = 'Clients'");
  ASSERT_EQ(st.Step(), SQLITE_ROW);
  // The stored CREATE statement plus a semicolon equals kCreateClientsTable, showing that the
  // upgrade neither rebuilt nor altered Clients.
  EXPECT_EQ(st.Text("sql") + ";", kCreateClientsTable);
  ClientRecord rec;
  // Client 1 comes from the old file and keeps its FollowDate.
  ASSERT_TRUE(store.ReadClient(1, rec).ok());
  EXPECT_EQ(rec[Field::FollowDate], "2454889");
  // Opening it again finds it current and changes nothing.
  store.Close();
  // Comparing the file's bytes before and after a second open shows that opening a current file
  // writes nothing.
  const std::string before = ReadFile(path);
  ASSERT_TRUE(store.Open(path));
  store.Close();
  EXPECT_EQ(ReadFile(path), before);
}

// A file of version 4 (before contacts had an outcome and a length) keeps its entries when it
// is upgraded; they read as having none, and what is logged or corrected from then on keeps
// them. A correction changes the kind and the moment too.
TEST(ActivitySchema, EntriesOfAVersionFourFileKeepAndGainOutcomeAndLength) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  FixedClock clock;
  int acme = 0;
  {
    ClientStore store;
    ASSERT_TRUE(store.Open(path));
    ClientRecord rec;
    rec[Field::Client] = "Acme";
    acme = store.SaveClient(rec, false, 0).recNum;
    sqlite3* db = test::StoreHandle(store);
    // Dropping Minutes and Outcome and setting user_version to 4 turns the file back into a
    // version-4 one, and the inserted row is an entry written in that older form.
    ASSERT_EQ(Exec(db,
                   "ALTER TABLE Activities DROP COLUMN Minutes; ALTER TABLE Activities DROP "
                   "COLUMN Outcome; PRAGMA user_version = 4; INSERT INTO Activities (RecNum, At, "
                   "Kind, Text) VALUES (" +
                       std::to_string(acme) + ", 1000, 'call', 'Old call')"),
              SQLITE_OK);
  }
  ClientStore store;
  ASSERT_TRUE(store.Open(path));
  // The upgraded file reports kOutcomeSchemaVersion.
  EXPECT_EQ(SchemaVersion(test::StoreHandle(store)), kOutcomeSchemaVersion);
  ASSERT_TRUE(store.OutcomesReady());
  ActivityStore history(store, clock);
  std::vector<Activity> entries;
  ASSERT_TRUE(history.ForClient(acme, entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].text, "Old call");
  // An entry from before the upgrade reads with an empty outcome and 0 minutes.
  EXPECT_EQ(entries[0].outcome, "");
  EXPECT_EQ(entries[0].minutes, 0);

  // The explicit moment of 5000 puts this meeting after the corrected entry's 2000, so it lists
  // first.
  Activity met{0, acme, 5000, ActivityKind::Meeting, "Demo", 0, {}, "wants a quote", 45};
  ASSERT_TRUE(history.Add(met).ok());
  Activity old = entries[0];
  old.kind = ActivityKind::Meeting;
  old.at = 2000;
  old.outcome = "no answer";
  old.minutes = 0;
  // Correct rewrites the kind and the moment as well as the outcome and minutes.
  ASSERT_TRUE(history.Correct(old).ok());
  ASSERT_TRUE(history.ForClient(acme, entries).ok());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(EntryLine(entries[0]), "Demo (outcome: wants a quote; 45 min)");
  EXPECT_EQ(entries[1].kind, ActivityKind::Meeting);
  EXPECT_EQ(entries[1].at, 2000);
  // Minutes of 0 are left out of the line, while 45 shows as "45 min".
  EXPECT_EQ(EntryLine(entries[1]), "Old call (outcome: no answer)");
  Activity newest;
  ASSERT_TRUE(history.NewestContact(acme, newest).ok());
  // The meeting at 5000 is newer than the corrected one at 2000, so it is the newest contact.
  EXPECT_EQ(newest.text, "Demo");
}

TEST(ActivitySchema, FailedUpgradeLeavesTheFileAsItWasAndTheClientsUsable) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  // A table of that name from elsewhere, without the columns the index needs.
  WriteOldDatabase(path, "CREATE TABLE Activities (Something TEXT)");
  const std::string before = ReadFile(path);
  test::RecordingMessages messages;
  ClientStore store;
  // Opening still succeeds after the upgrade fails, so the clients stay usable.
  ASSERT_TRUE(OpenClientStore(store, messages, path));
  EXPECT_FALSE(store.HistoryReady());
  EXPECT_NE(store.openNotes().upgradeFailure, "");
  // A single plain message reports the failed upgrade.
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_NE(messages.plain[0].text.find("could not be brought up to date"), std::string::npos);
  // The version stays 0, the value the old file was written with.
  EXPECT_EQ(SchemaVersion(test::StoreHandle(store)), 0);
  EXPECT_FALSE(store.InBatch());

  FixedClock clock;
  ActivityStore history(store, clock);
  // Adding to the history fails because the history tables were never readied.
  EXPECT_FALSE(history.Add(1, ActivityKind::Note, "x").ok());
  // Clients are read and deleted as before.
  ClientRecord rec;
  EXPECT_TRUE(store.ReadClient(1, rec).ok());
  store.Close();
  // After closing, the file's bytes match the old file, so the failed upgrade left nothing behind.
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace vt
