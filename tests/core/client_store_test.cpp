/*
 * Tests ClientStore against a real SQLite file in a temporary folder. Some calls go through its
 * own methods, which report refusals as values. Others go through the helpers SaveClient,
 * LoadClient and OpenClientStore, which also show boxes or plain messages on a RecordingMessages.
 * The fixture opens the store in SetUp and keeps one subscription whose change notices are merged
 * into told, so tests clear told and messages before the step they check. OtherConnection stands
 * for a second program: a raw connection to the same file that takes read or exclusive locks until
 * released.
 */
#include "core/client_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/store_messages.h"
#include "support/files.h"
#include "support/recording_messages.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

using test::ReadFile;

// Boxes nobody scripted are answered 1 here, and the form in front is the contact form.
struct RecordingMessages : test::RecordingMessages {
  RecordingMessages() {
    unscriptedAnswer = 1;
    currentForm = "CD";
  }
};
using test::TempFolder;
using test::WriteFile;

// A record with only the client name set; every other field stays as a default ClientRecord has
// it.
ClientRecord Named(const std::string& name) {
  ClientRecord r;
  r[Field::Client] = name;
  return r;
}

// A record whose every field holds the given text with the field number in front.
ClientRecord Filled(const std::string& text) {
  // Field numbers run from 1 to kFieldCount, and each value starts with its own number, so a value
  // stored in or read from the wrong column shows as a mismatch.
  ClientRecord r;
  for (int i = 1; i <= kFieldCount; ++i) r.at(i) = std::to_string(i) + text;
  return r;
}

class ClientStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts on a new, empty Clients.db3; told is cleared after opening, so whatever the
    // store told while opening is dropped.
    ASSERT_TRUE(store.Open(dbPath));
    told = ClientChanges();
  }

  int Insert(const ClientRecord& rec) {
    // A new client (existing false, number 0) saved with boxes allowed; it returns the new RecNum,
    // and a refused save fails the test here.
    const SaveOutcome out = SaveClient(store, messages, rec, false, 0, false);
    EXPECT_TRUE(out.saved) << rec[Field::Client];
    return out.recNum;
  }

  std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
    // Rows come in the list's order, which the case-insensitive list test below pins down.
    EXPECT_TRUE(store.ForEachListRow([&](const ListRow& r) { names.push_back(r.client); }));
    return names;
  }

  // Declared before dbPath, whose initializer calls dir.File; members are built in declaration
  // order.
  TempFolder dir;
  std::string dbPath = dir.File("Clients.db3");
  RecordingMessages messages;
  ClientStore store;
  // What the store's change notice told since the last clear.
  ClientChanges told;
  // Declared after store, so it is destroyed first and the subscription ends while the store still
  // exists.
  ClientStore::Subscription watch =
      store.Subscribe([this](const ClientChanges& c) { told.Merge(c); });
};

TEST_F(ClientStoreTest, NewStoreHasTheExactTableAndNoRows) {
  EXPECT_TRUE(messages.Quiet());
  // Reads the schema text SQLite kept for Clients through the store's raw handle.
  Statement st(test::StoreHandle(store), "SELECT sql FROM sqlite_master WHERE name = 'Clients'");
  ASSERT_EQ(st.Step(), SQLITE_ROW);
  std::string sql = st.Text("sql");
  // SQLite keeps the text without the closing ";".
  EXPECT_EQ(sql + ";", kCreateClientsTable);
  EXPECT_EQ(ListedNames().size(), 0u);
}

TEST_F(ClientStoreTest, ReopeningDoesNotCreateTheTableAgain) {
  Insert(Named("Acme"));
  // Mark the schema: a second CREATE TABLE would fail, and a recreated table would lose rows.
  ASSERT_EQ(
      sqlite3_exec(test::StoreHandle(store), "CREATE TABLE Marker (x)", nullptr, nullptr, nullptr),
      SQLITE_OK);
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_TRUE(messages.Quiet());
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"Acme"});
}

TEST_F(ClientStoreTest, EveryKindOfTextReadsBackUnchanged) {
  const std::string texts[] = {
      "O'Brien's",
      "She said \"hi\"",
      "line one\nline two\r\nline three",
      "Gr\xC3\xBC\xC3\x9F Gott \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC",
      "'; DROP TABLE Clients; --",
      "  leading and trailing blanks  ",
      std::string(100000, 'x'),
      std::string("nul\0inside", 10),
  };
  // Eight texts cover quotes, line ends, non-ASCII UTF-8, SQL text, blanks, 100000 characters and
  // an embedded NUL; the last is a 10-byte string, so all bytes after the NUL must come back too.
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    ClientRecord rec = Filled(t);
    // FollowDate gets a digits-only value, which is stored as an integer (see the next test),
    // while every other field holds the text.
    rec[Field::FollowDate] = "2454889";
    const int n = Insert(rec);
    ASSERT_GT(n, 0);
    ClientRecord back;
    ASSERT_TRUE(store.ReadClient(n, back));
    EXPECT_EQ(back, rec);
    // Saving the same client twice in a row changes nothing either.
    ASSERT_TRUE(SaveClient(store, messages, back, true, n, false).saved);
    ASSERT_TRUE(SaveClient(store, messages, back, true, n, false).saved);
    ClientRecord again;
    ASSERT_TRUE(store.ReadClient(n, again));
    EXPECT_EQ(again, rec);
  }
  Statement st(test::StoreHandle(store), "SELECT count(*) AS n FROM Clients");
  ASSERT_EQ(st.Step(), SQLITE_ROW);
  EXPECT_EQ(st.Int("n"), 8);
  EXPECT_TRUE(messages.Quiet());
}

TEST_F(ClientStoreTest, FollowDateKeepsItsTextAndStoresDigitsAsIntegers) {
  struct Case {
    const char* text;
    const char* type;
  };
  // Only all-digit text, "0" included, is stored as an integer; empty and mixed text such as "12a"
  // stays text, yet every value reads back as the text that went in.
  const Case cases[] = {
      {"", "text"}, {"2454889", "integer"}, {"0", "integer"}, {"soon", "text"}, {"12a", "text"}};
  for (const Case& c : cases) {
    ClientRecord rec = Named(std::string("Client ") + c.text);
    rec[Field::FollowDate] = c.text;
    const int n = Insert(rec);
    ClientRecord back;
    ASSERT_TRUE(store.ReadClient(n, back));
    EXPECT_EQ(back[Field::FollowDate], c.text);
    Statement st(test::StoreHandle(store),
                 "SELECT typeof(FollowDate) AS t FROM Clients WHERE RecNum = ?");
    st.Bind(1, int64_t{n});
    ASSERT_EQ(st.Step(), SQLITE_ROW);
    EXPECT_EQ(st.Text("t"), c.type) << c.text;
  }
}

TEST_F(ClientStoreTest, DuplicateNameOnInsertShowsTheDuplicateNameBox) {
  const int acme = Insert(Named("ACME"));
  told = ClientChanges();
  messages.currentForm = "CD";
  // Names are compared without regard to case: "Acme" collides with "ACME".
  ClientRecord dup = Named("Acme");
  dup[Field::City] = "Springfield";
  const SaveOutcome out = SaveClient(store, messages, dup, false, 0, false);
  EXPECT_FALSE(out.saved);
  EXPECT_EQ(store.LastErrorCode(), SQLITE_CONSTRAINT);
  ASSERT_EQ(messages.boxes.size(), 1u);
  EXPECT_TRUE(messages.plain.empty());
  const MarkupArgs& box = messages.boxes[0];
  EXPECT_EQ(box.parent, "CD");
  EXPECT_EQ(box.title, "Duplicate Name");
  // The box quotes the name from the refused record, "Acme", not the stored "ACME"; the bar and
  // the braced codes are box markup.
  EXPECT_EQ(box.message, "The name \"Acme\" is already |present in the database.{f10,t4}");
  EXPECT_EQ(box.detail, "Unfortunately, duplicate names are not allowed.{f7}");
  EXPECT_EQ(box.checkText, "");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  EXPECT_EQ(box.picture, "");
  EXPECT_EQ(box.preset, 1);
  EXPECT_EQ(box.style, "C");
  // A refused save sends no change notice.
  EXPECT_TRUE(told.empty());

  // Silent: refused without a word. The first client is untouched.
  messages.Clear();
  // The same insert with silent true fails without a box or message.
  EXPECT_FALSE(SaveClient(store, messages, dup, false, 0, true).saved);
  EXPECT_TRUE(messages.Quiet());
  ClientRecord back;
  ASSERT_TRUE(store.ReadClient(acme, back));
  // The stored client keeps its upper-case name and empty fields.
  EXPECT_EQ(back, Named("ACME"));
}

TEST_F(ClientStoreTest, DuplicateNameOnUpdateShowsTheDuplicateNameBox) {
  Insert(Named("Acme {West} | East"));
  const int other = Insert(Named("Other"));
  messages.Clear();
  // Renames Other to a case variant of the first name; a duplicate on update shows the box even
  // with silent true, unlike the silent insert above.
  const SaveOutcome out =
      SaveClient(store, messages, Named("aCME {west} | east"), true, other, true);  // silent or not
  EXPECT_FALSE(out.saved);
  EXPECT_EQ(store.LastErrorCode(), SQLITE_CONSTRAINT);
  EXPECT_TRUE(messages.plain.empty());  // never the database's own text
  ASSERT_EQ(messages.boxes.size(), 1u);
  const MarkupArgs& box = messages.boxes[0];
  EXPECT_EQ(box.title, "Duplicate Name");
  // The name is quoted as typed; braces and the bar cannot turn into markup, and the box shows
  // them as they are.
  EXPECT_EQ(box.message, "The name \"" + MarkupLiteral("aCME {west} | east") +
                             "\" is already |present in the database.{f10,t4}");
  EXPECT_EQ(box.detail, "Unfortunately, duplicate names are not allowed.{f7}");
  EXPECT_EQ(box.buttons, "&OK{G,f7}");
  ClientRecord back;
  ASSERT_TRUE(store.ReadClient(other, back));
  // The refused rename left the row as it was.
  EXPECT_EQ(back[Field::Client], "Other");
}

TEST_F(ClientStoreTest, EmptyOrBlankNameIsRefused) {
  const int acme = Insert(Named("Acme"));
  // Names that are empty or hold only spaces, tabs and line ends are refused both as a new client
  // and as an update of acme, once with the box and once silently.
  for (const char* name : {"", "   ", "\t \r\n"}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string("name \"") + name + "\", existing " + (existing ? "1" : "0"));
      messages.Clear();
      told = ClientChanges();
      ClientRecord rec = Named(name);
      rec[Field::Phone] = "555-0100";
      EXPECT_FALSE(SaveClient(store, messages, rec, existing, acme, false).saved);
      ASSERT_EQ(messages.boxes.size(), 1u);
      EXPECT_TRUE(messages.plain.empty());
      EXPECT_EQ(messages.boxes[0].title, "No Client Name");
      EXPECT_EQ(messages.boxes[0].message, "A client must have a name.{f10,t4}");
      EXPECT_EQ(messages.boxes[0].parent, "CD");
      EXPECT_TRUE(told.empty());
      messages.Clear();
      EXPECT_FALSE(SaveClient(store, messages, rec, existing, acme, true).saved);  // silent: no box
      EXPECT_TRUE(messages.Quiet());
    }
  }
  // After all twelve refused saves (3 names, new or existing, loud or silent) only Acme is listed,
  // with its record unchanged.
  EXPECT_EQ(ListedNames(), std::vector<std::string>{"Acme"});
  ClientRecord back;
  ASSERT_TRUE(store.ReadClient(acme, back));
  EXPECT_EQ(back, Named("Acme"));
}

// The store itself says why as a value; the boxes above come from the callers' helpers.
TEST_F(ClientStoreTest, RefusedSavesSayWhyAsValues) {
  const int acme = Insert(Named("Acme"));
  const int beta = Insert(Named("Beta"));
  struct Case {
    const char* what;
    ClientRecord rec;
    bool existing;
    int recNum;
    SaveRefusal refusal;
    int code;
  };
  const Case cases[] = {
      {"blank name", Named(" "), false, 0, SaveRefusal::NoName, SQLITE_CONSTRAINT},
      {"duplicate insert", Named("ACME"), false, 0, SaveRefusal::DuplicateName, SQLITE_CONSTRAINT},
      {"duplicate rename", Named("acme"), true, beta, SaveRefusal::DuplicateName,
       SQLITE_CONSTRAINT},
      {"missing row", Named("Ghost"), true, 42, SaveRefusal::Failed, SQLITE_NOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The member SaveClient takes no messages; it reports only through refusal and result.
    const SaveOutcome out = store.SaveClient(c.rec, c.existing, c.recNum);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.refusal, c.refusal);
    // The mask keeps the primary result code in the low byte, so an extended constraint code still
    // compares equal to SQLITE_CONSTRAINT.
    EXPECT_EQ(out.result.code & 0xFF, c.code);
    EXPECT_FALSE(out.result.text.empty());
  }
  // Saving Acme's own name over its own row is not a duplicate.
  EXPECT_EQ(store.SaveClient(Named("Acme"), true, acme).refusal, SaveRefusal::None);
  store.Close();
  const SaveOutcome closed = store.SaveClient(Named("New"), false, 0);
  EXPECT_EQ(closed.refusal, SaveRefusal::Failed);
  // On a closed store the code is exactly SQLITE_MISUSE, with no mask.
  EXPECT_EQ(closed.result.code, SQLITE_MISUSE);
  EXPECT_TRUE(messages.Quiet());
}

TEST_F(ClientStoreTest, SaveReportsTheNewNumberAndTellsOfTheChange) {
  EXPECT_TRUE(told.empty());
  const SaveOutcome first = SaveClient(store, messages, Named("A"), false, 0, false);
  EXPECT_TRUE(first.saved);
  // The first row of an empty table gets number 1, and the notice lists it as inserted.
  EXPECT_EQ(first.recNum, 1);
  EXPECT_EQ(told.inserted, std::vector<int>{1});
  told = ClientChanges();

  // Edited as that row from now on: a second save updates instead of failing as a duplicate.
  ClientRecord edited = Named("A");
  edited[Field::Notes] = "more";
  const SaveOutcome second = SaveClient(store, messages, edited, true, first.recNum, false);
  EXPECT_TRUE(second.saved);
  EXPECT_EQ(second.recNum, first.recNum);
  EXPECT_EQ(told.updated, std::vector<int>{1});
  // An update is told as updated only.
  EXPECT_TRUE(told.inserted.empty());
  EXPECT_TRUE(messages.Quiet());
}

// A listener may end its own or another's subscription while being told; one whose
// subscription ended is not told, and none is told twice.
TEST_F(ClientStoreTest, ListenersMayEndSubscriptionsWhileBeingTold) {
  int first = 0, second = 0;
  std::optional<ClientStore::Subscription> a, b;
  // On the first notice, a's listener ends b's subscription and then its own.
  a = store.Subscribe([&](const ClientChanges&) {
    ++first;
    b.reset();
    a.reset();
  });
  // Subscribed after a; in the first notice b's turn comes after a has ended it.
  b = store.Subscribe([&](const ClientChanges&) { ++second; });
  Insert(Named("A"));
  Insert(Named("B"));
  // a is told of the first insert only, b of none.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(told.inserted.size(), 2u);  // the fixture's own subscription goes on
}

TEST_F(ClientStoreTest, NumbersFollowTheLargestAndMayComeBackAfterADelete) {
  // A new number is one past the largest in use: after 3 is deleted D gets 3 again, and after 1 is
  // deleted E gets 4, since 3 is the largest left.
  EXPECT_EQ(Insert(Named("A")), 1);
  EXPECT_EQ(Insert(Named("B")), 2);
  const int c = Insert(Named("C"));
  EXPECT_EQ(c, 3);
  // DeleteClient returns 0 on success.
  EXPECT_EQ(store.DeleteClient(c), 0);
  EXPECT_EQ(Insert(Named("D")), 3);
  EXPECT_EQ(store.DeleteClient(1), 0);
  EXPECT_EQ(Insert(Named("E")), 4);
  // Deleting a number that is not there is no error.
  EXPECT_EQ(store.DeleteClient(999), 0);
}

TEST_F(ClientStoreTest, ListQueryIsCaseInsensitiveAndCarriesTheListColumns) {
  ClientRecord beta = Named("Beta");
  beta[Field::Contact] = "Bob";
  beta[Field::Phone] = "555-1234";
  beta[Field::Ext] = "12";
  beta[Field::Gatekeeper] = "Gail";
  beta[Field::FollowDate] = "2454889";
  const int betaNum = Insert(beta);
  Insert(Named("acme"));
  Insert(Named("beta two"));
  Insert(Named("Zeta"));
  std::vector<ListRow> rows;
  ASSERT_TRUE(store.ForEachListRow([&](const ListRow& r) { rows.push_back(r); }));
  ASSERT_EQ(rows.size(), 4u);
  // Case-insensitive order; a byte order would put "Beta" and "Zeta" before "acme".
  EXPECT_EQ(rows[0].client, "acme");
  EXPECT_EQ(rows[1].client, "Beta");
  EXPECT_EQ(rows[2].client, "beta two");
  EXPECT_EQ(rows[3].client, "Zeta");
  EXPECT_EQ(rows[1].recNum, betaNum);
  // In list rows FollowDate is a number, not text.
  EXPECT_EQ(rows[1].followDate, 2454889);
  EXPECT_EQ(rows[1].contact, "Bob");
  EXPECT_EQ(rows[1].phone, "555-1234");
  EXPECT_EQ(rows[1].ext, "12");
  EXPECT_EQ(rows[1].gatekeeper, "Gail");
  // A client with no follow date lists 0.
  EXPECT_EQ(rows[0].followDate, 0);  // empty
}

TEST_F(ClientStoreTest, FollowDateEmailAndWholeTableWalk) {
  ClientRecord a = Named("A");
  a[Field::Email] = "a@example.com";
  const int an = Insert(a);
  const int bn = Insert(Named("B"));
  // Sets the date as an integer; the walk below gives it back as the text "2454889".
  EXPECT_EQ(store.SetFollowDate(an, 2454889), 0);
  EXPECT_EQ(store.EmailOf(an), "a@example.com");
  EXPECT_EQ(store.EmailOf(bn), "");
  // No email and no such client both give an empty string.
  EXPECT_EQ(store.EmailOf(12345), "");

  std::vector<std::pair<int, ClientRecord>> all;
  ASSERT_TRUE(store.ForEachClient([&](int n, const ClientRecord& r) { all.emplace_back(n, r); }));
  ASSERT_EQ(all.size(), 2u);
  // The walk goes in RecNum order here; an was inserted first.
  EXPECT_EQ(all[0].first, an);
  EXPECT_EQ(all[0].second[Field::FollowDate], "2454889");
  EXPECT_EQ(all[0].second[Field::Email], "a@example.com");
  EXPECT_EQ(all[1].first, bn);
}

TEST_F(ClientStoreTest, MissingRowIsAFailureNotAnEmptySuccess) {
  // The record starts full, so the check below shows a failed load empties it instead of keeping
  // the old fields.
  ClientRecord rec = Filled("x");
  EXPECT_FALSE(LoadClient(store, messages, 42, rec));
  EXPECT_EQ(rec, ClientRecord());
  // LoadClient tells of the missing row in one plain message.
  ASSERT_EQ(messages.plain.size(), 1u);
  messages.Clear();
  // An update that matches no row must not claim to have saved.
  EXPECT_FALSE(SaveClient(store, messages, Named("Ghost"), true, 42, false).saved);
  EXPECT_EQ(messages.plain.size(), 1u);
  EXPECT_TRUE(told.empty());
}

TEST_F(ClientStoreTest, BatchInsertKeepsEarlierRowsWhenOneIsRefused) {
  // Inside a batch a refused row does not end the batch: rows before and after it are kept on
  // commit.
  ASSERT_EQ(store.BeginBatch(), SQLITE_OK);
  int n = 0;
  EXPECT_EQ(store.InsertQuietly(Named("One"), &n), 0);
  EXPECT_EQ(n, 1);
  // "ONE" is refused as a case-insensitive duplicate and takes no number, so Two gets 2.
  EXPECT_EQ(store.InsertQuietly(Named("ONE")), SQLITE_CONSTRAINT);
  EXPECT_NE(store.LastError().find("UNIQUE"), std::string::npos);
  EXPECT_EQ(store.InsertQuietly(Named("Two"), &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(store.CommitBatch(), SQLITE_OK);
  EXPECT_TRUE(messages.Quiet());
  // The batch is committed and checkpointed, then the store is reopened, so the names below are
  // read back from the file.
  store.Checkpoint();
  store.Close();
  ASSERT_TRUE(store.Open(dbPath));
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"One", "Two"}));
}

// Another program's connection to the same file that holds a lock until it is released.
class OtherConnection {
 public:
  // A second connection to the same file, separate from the store's.
  explicit OtherConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  ~OtherConnection() {
    Release();
    sqlite3_close(db_);
  }
  // A reader in the middle of a transaction: the store can still write, but not commit.
  void HoldReadLock() {
    // BEGIN alone takes no lock; the SELECT takes the shared lock, which is then held until
    // Release.
    Exec("BEGIN");
    Exec("SELECT count(*) FROM Clients");
  }
  // A writer's exclusive lock: the store can neither read nor write.
  void HoldExclusiveLock() { Exec("BEGIN EXCLUSIVE"); }
  void Release() {
    // Rolls back only while a transaction is open, so a second call, such as the destructor's
    // after an explicit Release, does nothing.
    if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    // Reads through this connection, so it sees only what the store has committed.
    sqlite3_prepare_v2(db_, "SELECT Client FROM Clients ORDER BY Client", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
  }

 private:
  // Every statement here must succeed; 0 is SQLITE_OK.
  void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), 0); }
  sqlite3* db_ = nullptr;
};

TEST_F(ClientStoreTest, FailedCommitRollsBackAndLeavesNoTransactionOpen) {
  const int a = Insert(Named("Acme"));
  const int b = Insert(Named("Beta"));
  sqlite3_busy_timeout(test::StoreHandle(store), 20);  // the test need not wait the full busy time
  OtherConnection other(dbPath);
  // While other holds its shared lock, the deletes below can run but the commit cannot finish.
  other.HoldReadLock();

  ASSERT_EQ(store.BeginBatch(), SQLITE_OK);
  EXPECT_EQ(store.DeleteClient(a), SQLITE_OK);
  EXPECT_EQ(store.DeleteClient(b), SQLITE_OK);
  // After the 20 ms busy time the commit gives up with SQLITE_BUSY.
  EXPECT_EQ(store.CommitBatch(), SQLITE_BUSY);
  EXPECT_EQ(store.LastError(), "database is locked");
  // A nonzero autocommit shows the store rolled the batch back instead of leaving it open.
  EXPECT_NE(sqlite3_get_autocommit(test::StoreHandle(store)), 0) << "a transaction was left open";
  other.Release();

  // Both clients are still there, and the next save reaches the file at once.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Acme", "Beta"}));
  // Other reads Cobalt right after the failure, so this save committed on its own, not into a
  // left-over batch.
  Insert(Named("Cobalt"));
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
}

TEST_F(ClientStoreTest, EveryFailedLoadLeavesTheRecordEmpty) {
  // Filled records make every field of a differ from an empty record.
  const int a = Insert(Filled("a"));
  const int b = Insert(Filled("b"));
  sqlite3_busy_timeout(test::StoreHandle(store), 20);
  struct Case {
    const char* what;
    std::function<void(OtherConnection&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"row locked by another program", [](OtherConnection& o) { o.HoldExclusiveLock(); }},
      {"store closed", [&](OtherConnection&) { store.Close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store-closed case closes the store, so any case after it reopens; a reopened store is a
    // new connection and needs the short busy time set again.
    if (!store.IsOpen()) {
      ASSERT_TRUE(store.Open(dbPath));
    }
    sqlite3_busy_timeout(test::StoreHandle(store), 20);
    ClientRecord rec;
    // rec now holds client a's fields, as a form showing a would.
    ASSERT_TRUE(store.ReadClient(a, rec));  // the client shown before
    messages.Clear();
    OtherConnection other(dbPath);
    // The load of b then fails, under another program's exclusive lock or on a closed store; other
    // is destroyed at the end of each pass, which releases its lock.
    c.breakIt(other);
    EXPECT_FALSE(LoadClient(store, messages, b, rec));
    // Whatever failed, rec must be empty, with none of a's fields.
    EXPECT_EQ(rec.values, ClientRecord().values) << "fields of client " << a << " kept";
    // Each failure is told in one plain message.
    EXPECT_EQ(messages.plain.size(), 1u);
  }
}

TEST_F(ClientStoreTest, CheckpointLeavesTheMainFileComplete) {
  Insert(Named("Kept"));
  store.Checkpoint();
  // A copy of the main file alone (what the backup archives) holds the client.
  const std::string copy = dir.File("copy.db3");
  std::filesystem::copy_file(dbPath, copy);
  ClientStore other;
  ASSERT_TRUE(other.Open(copy));
  std::vector<std::string> names;
  other.ForEachListRow([&](const ListRow& r) { names.push_back(r.client); });
  EXPECT_EQ(names, std::vector<std::string>{"Kept"});
}

TEST_F(ClientStoreTest, SqlQuoteDoublesApostrophesOnly) {
  // Each apostrophe doubles; double quotes and line ends pass unchanged, and an empty text stays
  // empty.
  EXPECT_EQ(ClientStore::SqlQuote("O'Brien's"), "O''Brien''s");
  EXPECT_EQ(ClientStore::SqlQuote("''"), "''''");
  EXPECT_EQ(ClientStore::SqlQuote("\"a\"\n"), "\"a\"\n");
  EXPECT_EQ(ClientStore::SqlQuote(""), "");
}

TEST(ClientStoreOpen, FileThatIsNotADatabaseIsReportedAndLeftAlone) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  std::string junk = "This is not a database, just a text file that happens to be here.\n";
  // A few kilobytes of plain text, which SQLite rejects as not a database.
  for (int i = 0; i < 200; ++i) junk += "more text " + std::to_string(i) + "\n";
  WriteFile(path, junk);
  RecordingMessages messages;
  ClientStore store;
  EXPECT_FALSE(OpenClientStore(store, messages, path));
  EXPECT_FALSE(store.IsOpen());
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_EQ(messages.plain[0].title, "DB Error");
  EXPECT_EQ(messages.plain[0].text, "Error: file is not a database");
  // The junk is left as it was, and no -journal file appears beside it.
  EXPECT_EQ(ReadFile(path), junk);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));

  // Whatever is asked of the closed store fails without touching the file.
  messages.Clear();
  // After the failed open, store methods fail and write nothing to the file.
  EXPECT_FALSE(store.SaveClient(Named("X"), false, 0).saved);
  EXPECT_NE(store.DeleteClient(1), 0);
  EXPECT_FALSE(store.ForEachListRow([](const ListRow&) {}));
  EXPECT_EQ(ReadFile(path), junk);
}

TEST(ClientStoreOpen, EmptyFileBecomesAnEmptyStore) {
  TempFolder dir;
  const std::string path = dir.File("Clients.db3");
  WriteFile(path, "");
  RecordingMessages messages;
  ClientStore store;
  // An empty file opens without a message and takes new clients, like a new file.
  ASSERT_TRUE(OpenClientStore(store, messages, path));
  EXPECT_TRUE(messages.Quiet());
  EXPECT_TRUE(SaveClient(store, messages, Named("A"), false, 0, false).saved);
}

// A journal left by a kill early in a transaction, with nothing in it to undo, is removed at
// the next opening; not while another program has the file open.
TEST(ClientStoreOpen, AJournalSQLiteDidNotNeedIsRemovedUnlessTheFileIsInUse) {
  struct Case {
    const char* what;
    std::string journal;
    bool otherReader;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"empty", "", false, true},
      {"a header of zeros", std::string(512, '\0'), false, true},
      {"another program reads the file", "", true, false},
  };
  // A journal that is empty or starts with 512 zero bytes holds nothing to roll back; it must be
  // gone after the next open, unless another connection holds a read transaction on the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.File("Clients.db3");
    {
      // This store is destroyed at the end of the block, before the journal is written beside the
      // file.
      ClientStore store;
      ASSERT_TRUE(store.Open(path).ok());
      ASSERT_TRUE(store.SaveClient(Named("Acme"), false, 0).saved);
    }
    WriteFile(path + "-journal", c.journal);
    sqlite3* other = nullptr;
    if (c.otherReader) {
      ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
      // BEGIN plus a SELECT leaves a shared lock held until other is closed at the end of the
      // pass.
      ASSERT_EQ(
          sqlite3_exec(other, "BEGIN; SELECT count(*) FROM Clients;", nullptr, nullptr, nullptr),
          SQLITE_OK);
    }
    ClientStore store;
    ASSERT_TRUE(store.Open(path).ok());
    EXPECT_EQ(std::filesystem::exists(path + "-journal"), !c.removed);
    ClientRecord rec;
    // In every case the client saved before still reads back.
    EXPECT_TRUE(store.ReadClient(1, rec).ok());
    EXPECT_EQ(rec[Field::Client], "Acme");
    if (other != nullptr) sqlite3_close(other);
  }
}

TEST(ClientStoreOpen, MissingFolderIsReportedAsDbError) {
  TempFolder dir;
  RecordingMessages messages;
  ClientStore store;
  // A path under folders that do not exist; the message carries SQLite's own error text.
  EXPECT_FALSE(OpenClientStore(store, messages, dir.File("no/such/folder/Clients.db3")));
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_EQ(messages.plain[0].title, "DB Error");
  EXPECT_EQ(messages.plain[0].text, "Error: unable to open database file");
}

TEST(ClientStoreOpen, ReadOnlyDataFolderAndFileLoseNothing) {
  if (!test::PermissionsAreEnforced()) GTEST_SKIP() << "permission bits do not bind this user";
  TempFolder dir;
  const std::string data = dir.File("Data");
  std::filesystem::create_directory(data);
  const std::string path = data + "/Clients.db3";
  {
    RecordingMessages m;
    ClientStore s;
    // Makes the store with one client while the folder is writable; its bytes are kept in before.
    ASSERT_TRUE(OpenClientStore(s, m, path));
    ASSERT_TRUE(SaveClient(s, m, Named("Existing"), false, 0, false).saved);
  }
  namespace fs = std::filesystem;
  const std::string before = ReadFile(path);

  // New store in a read-only folder: creating it fails with a clear box.
  const std::string locked = dir.File("Locked");
  fs::create_directory(locked);
  // Only read and search for the owner, so no file can be made inside.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  {
    RecordingMessages m;
    ClientStore s;
    EXPECT_FALSE(OpenClientStore(s, m, locked + "/Clients.db3"));
    ASSERT_EQ(m.plain.size(), 1u);
    EXPECT_EQ(m.plain[0].title, "DB Error");
    // Only the "Error: " prefix is checked.
    EXPECT_EQ(m.plain[0].text.rfind("Error: ", 0), 0u) << m.plain[0].text;
  }

  // Existing store, folder read-only: it opens for reading, says so, and refuses writes.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
  {
    RecordingMessages m;
    ClientStore s;
    // The store opens despite the read-only folder and says so in one DB Error message.
    ASSERT_TRUE(OpenClientStore(s, m, path));
    ASSERT_EQ(m.plain.size(), 1u);
    EXPECT_EQ(m.plain[0].title, "DB Error");
    EXPECT_NE(m.plain[0].text.find("read-only"), std::string::npos);
    std::vector<std::string> names;
    s.ForEachListRow([&](const ListRow& r) { names.push_back(r.client); });
    EXPECT_EQ(names, std::vector<std::string>{"Existing"});
    m.Clear();
    // A save on this store fails with one message.
    EXPECT_FALSE(SaveClient(s, m, Named("New"), false, 0, false).saved);
    EXPECT_EQ(m.plain.size(), 1u);
  }
  // The folder is writable again before the next case, which makes only the file read-only.
  fs::permissions(data, fs::perms::owner_all);

  // Existing store, file read-only.
  fs::permissions(path, fs::perms::owner_read);
  {
    RecordingMessages m;
    ClientStore s;
    ASSERT_TRUE(OpenClientStore(s, m, path));
    ASSERT_EQ(m.plain.size(), 1u);
    EXPECT_NE(m.plain[0].text.find("read-only"), std::string::npos);
    m.Clear();
    EXPECT_FALSE(SaveClient(s, m, Named("New"), false, 0, false).saved);
    ASSERT_EQ(m.plain.size(), 1u);
    // Here the save message names the client and the read-only cause.
    EXPECT_EQ(m.plain[0].title, "Database Error");
    EXPECT_EQ(m.plain[0].text, "Could not save New: the database is read-only.");
    // Opened again (as after a backup): the read-only notice came once in this run.
    m.Clear();
    s.Close();
    ASSERT_TRUE(OpenClientStore(s, m, path));
    EXPECT_TRUE(m.plain.empty());
  }
  // None of the refused saves changed the file's bytes.
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
}  // namespace vt
