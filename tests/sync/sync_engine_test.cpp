// Two computers and a phone keeping the same clients through a real server (Radicale on the
// loopback address): what each side changes reaches the others, and nothing is lost when both
// change the same client.
#include "sync/sync_engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/card_store.h"
#include "core/day_serial.h"
#include "core/sync_store.h"
#include "core/trash_store.h"
#include "support/radicale_server.h"
#include "support/temp_folder.h"
#include "sync/collection.h"

namespace vt::sync {
namespace {

// The one account on the suite's server; Sync uses this password unless a test passes another.
constexpr const char* kUser = "ann";
constexpr const char* kPassword = "ann-pw";

// One computer: its own Clients.db3.
struct Computer {
  // Members are built in declaration order, so the folder exists before the store, and the store
  // before the three stores that take it by reference.
  test::TempFolder dir;
  ClientStore store;
  // A fixed clock keeps the times the stores record the same on every run.
  FixedClock clock{LocalTime{2026, 12, 14, 9, 0, 0}};
  CardStore cards{store};
  ActivityStore history{store, clock};
  TrashStore trash{store, clock};

  // Opens a database file in the computer's own temporary folder, so each Computer is a separate
  // installation.
  Computer() { EXPECT_TRUE(store.Open(dir.File("Clients.db3")).ok()); }

  // Saves a new client (false and 0, where Change passes true and a record number) and returns its
  // record number; a followDay above zero also turns the follow-up on for that day.
  int Add(const std::string& name, const std::string& phone, int followDay = 0) {
    ClientRecord rec;
    rec[Field::Client] = name;
    rec[Field::Phone] = phone;
    if (followDay > 0) {
      rec[Field::FollowFlag] = "1";
      rec[Field::FollowDate] = FormatDay(followDay);
      rec[Field::Action] = "Call back";
    }
    const SaveOutcome saved = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(saved.saved);
    if (followDay > 0) {
      // The day serial is set after the save because it needs the record number the save returned.
      EXPECT_EQ(store.SetFollowDate(saved.recNum, followDay), SQLITE_OK);
    }
    return saved.recNum;
  }
  // Returns the record number of the client with this name, or 0 when there is none; a second
  // match fails the test, which is how doubles made by sync are caught.
  int Find(const std::string& name) {
    int found = 0;
    int count = 0;
    store.ForEachClientName([&](int recNum, const std::string& n) {
      if (n == name) {
        found = recNum;
        ++count;
      }
    });
    EXPECT_LE(count, 1) << name << " is there twice";
    return found;
  }
  int Count() {
    int n = 0;
    store.ForEachClientName([&](int, const std::string&) { ++n; });
    return n;
  }
  ClientRecord Read(int recNum) {
    ClientRecord rec;
    EXPECT_TRUE(store.ReadClient(recNum, rec).ok());
    return rec;
  }
  // Reads the whole record, changes one field and saves it over the same record number.
  void Change(int recNum, Field f, const std::string& value) {
    ClientRecord rec = Read(recNum);
    rec[f] = value;
    EXPECT_TRUE(store.SaveClient(rec, true, recNum).saved);
  }
  // Only the texts of the client's history entries, so tests can look up exact sync messages.
  std::vector<std::string> History(int recNum) {
    std::vector<Activity> entries;
    EXPECT_TRUE(history.ForClient(recNum, entries).ok());
    std::vector<std::string> texts;
    for (const Activity& a : entries) texts.push_back(a.text);
    return texts;
  }
};

// Shares one server across the suite. SetUp gives each test fresh collections, Computer objects
// play the desktops, and the phone member edits the server directly.
class SyncEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::RadicaleServer(test::RadicaleServer::Users{{kUser, kPassword}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // Each test its own address book and calendar.
    static int number = 0;
    const std::string name = "t" + std::to_string(++number);
    const std::string home = server_->url() + kUser + "/";
    dav::CreateResult book =
        dav::CreateCollection(phone, home, name + "-cards", dav::CollectionKind::AddressBook);
    dav::CreateResult calendar =
        dav::CreateCollection(phone, home, name + "-events", dav::CollectionKind::Calendar);
    ASSERT_EQ(book.error, "");
    ASSERT_EQ(calendar.error, "");
    // Both collections exist on the server before any Sync, which registers them on its first use.
    collections = {book.url, calendar.url};
  }

  // One run of the sync of a computer; the store's work runs at once (one thread).
  Outcome Sync(Computer& c, const std::string& password = kPassword,
               const std::function<void(int call)>& beforeStoreCall = {}) {
    // The first run on a computer registers both collections; later runs find the computer syncing
    // and leave the registration as it is.
    SyncStore state(c.store);
    if (!state.Syncing()) {
      EXPECT_TRUE(state.AddCollection(collections.cards, true).ok());
      EXPECT_TRUE(state.AddCollection(collections.events, false).ok());
    }
    dav::Client client({kUser, password}, dav::ConnectionPolicy());
    int calls = 0;
    // The callback receives each piece of store work. It counts calls from one, lets a test act
    // before a given call, then runs the task on this thread and reports it done.
    Engine engine(c.store, c.clock, client, collections, [&](const std::function<void()>& task) {
      if (beforeStoreCall) beforeStoreCall(++calls);
      task();
      return true;
    });
    return engine.Run();
  }

  // What the server holds in a collection (the phone's view).
  std::vector<dav::RemoteItem> OnServer(const std::string& url, dav::CollectionKind kind) {
    // An empty token and an empty held map give the full listing of the collection.
    dav::Changes all = dav::FetchChanges(phone, url, kind, "", {});
    EXPECT_EQ(all.error, "");
    return all.changed;
  }
  dav::RemoteItem CardOf(const std::string& name) {
    // The client name is found through its ORG line, accepted with either a CR or an LF after it.
    for (dav::RemoteItem& i : OnServer(collections.cards, dav::CollectionKind::AddressBook))
      for (const std::string& line : {"ORG:" + name + "\r", "ORG:" + name + "\n"})
        if (i.data.find(line) != std::string::npos) return i;
    std::string all;
    for (dav::RemoteItem& i : OnServer(collections.cards, dav::CollectionKind::AddressBook))
      all += i.data;
    // On a miss, the whole collection text is printed and an empty item returned, so the caller's
    // later checks fail instead of reading a real item.
    ADD_FAILURE() << "no card of " << name << " on the server:\n" << all;
    return {};
  }
  // The phone rewrites a resource as it likes (its own lines replaced or added).
  void PhoneEdits(const dav::RemoteItem& item, const std::string& from, const std::string& to,
                  dav::CollectionKind kind = dav::CollectionKind::AddressBook) {
    // Only the first occurrence of from is replaced.
    std::string text = item.data;
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
    // The PUT carries the item's ETag, so it fails if the server copy changed since it was listed.
    const dav::WriteResult w = dav::PutItem(phone, item.url, text, kind, item.etag);
    ASSERT_EQ(w.error, "");
  }

  static test::RadicaleServer* server_;
  dav::Client phone{{kUser, kPassword}, dav::ConnectionPolicy()};
  Collections collections;
};

test::RadicaleServer* SyncEngineTest::server_ = nullptr;

// A day serial used as the follow-up day in several tests.
const int kDay = DayToSerial(12, 20, 2026);

TEST_F(SyncEngineTest, FirstSyncUpThenDownGivesTheOtherComputerEveryClientWithItsCard) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000", kDay);
  ClientCard card;
  ASSERT_TRUE(a.cards.Load(acme, card).ok());
  card.tags = {"Key account"};
  Person bob;
  bob.fullName = "Bob Stone";
  bob.uid = "bob-uid";
  bob.title = "Buyer";
  bob.phones = {{"work", "555 2000", ""}};
  card.people.push_back(bob);
  ASSERT_TRUE(a.cards.Save(acme, card).ok());
  a.Add("Zenith", "555 3000");

  const Outcome up = Sync(a);
  EXPECT_EQ(up.error, "");
  // Two client cards, Bob's card and Acme's follow-up.
  EXPECT_EQ(up.sent, 4);
  // The added person is sent as a card of its own, so the address book holds three cards, and the
  // single follow-up is one event.
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 3U);
  EXPECT_EQ(OnServer(collections.events, dav::CollectionKind::Calendar).size(), 1U);

  Computer b;
  const Outcome down = Sync(b);
  EXPECT_EQ(down.error, "");
  // The person on Acme's card comes down inside that card, not as a third client.
  EXPECT_EQ(b.Count(), 2);
  const int there = b.Find("Acme");
  ASSERT_GT(there, 0);
  const ClientRecord rec = b.Read(there);
  EXPECT_EQ(rec[Field::Phone], "555 1000");
  // The follow-up event restores both the flag and the day.
  EXPECT_TRUE(rec.FollowUpOn());
  EXPECT_EQ(FollowDay(rec[Field::FollowDate]), kDay);
  ClientCard got;
  ASSERT_TRUE(b.cards.Load(there, got).ok());
  EXPECT_EQ(got.tags, std::vector<std::string>{"Key account"});
  const auto person = std::find_if(got.people.begin(), got.people.end(),
                                   [](const Person& p) { return p.fullName == "Bob Stone"; });
  ASSERT_NE(person, got.people.end());
  EXPECT_EQ(person->title, "Buyer");

  // Nothing changed: the next runs send and take nothing, and nothing doubles.
  for (Computer* c : {&a, &b}) {
    // An idle run on either computer must count nothing sent, received or removed on either side.
    const Outcome idle = Sync(*c);
    EXPECT_EQ(idle.error, "");
    EXPECT_EQ(idle.sent + idle.received + idle.removedThere + idle.removedHere, 0);
  }
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 3U);
  EXPECT_EQ(b.Count(), 2);
}

TEST_F(SyncEngineTest, BothSidesFilledBeforeTheFirstSyncMatchByNameWithoutDoubles) {
  Computer a, b;
  a.Add("Acme", "555 1000");
  a.Add("Only Here", "1");
  b.Add("Acme", "555 1000");
  b.Add("Only There", "2");
  // Three runs are needed: b's run sends Only There after a's first run, so a's second run picks
  // it up.
  ASSERT_EQ(Sync(a).error, "");
  ASSERT_EQ(Sync(b).error, "");
  ASSERT_EQ(Sync(a).error, "");
  for (Computer* c : {&a, &b}) {
    EXPECT_EQ(c->Count(), 3);
    EXPECT_GT(c->Find("Acme"), 0);
    EXPECT_GT(c->Find("Only Here"), 0);
    EXPECT_GT(c->Find("Only There"), 0);
  }
  // Acme was added on both sides yet ends as one card, so the two were matched by name.
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 3U);
}

TEST_F(SyncEngineTest, EditsOnBothSidesMergeAndTheSameFieldKeepsTheLaterWithTheOtherInHistory) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000");
  a.Change(acme, Field::City, "Springfield");
  ASSERT_EQ(Sync(a).error, "");

  // Different fields: the phone changes the phone number, this computer the city.
  PhoneEdits(CardOf("Acme"), ":555 1000", ":555 9999");
  // Each side changed a different field, so both changes survive without a conflict.
  a.Change(acme, Field::Zip, "12345");
  ASSERT_EQ(Sync(a).error, "");
  EXPECT_EQ(a.Read(acme)[Field::Phone], "555 9999");
  EXPECT_EQ(a.Read(acme)[Field::Zip], "12345");
  // This computer's zip was sent up in the same run that took the phone's number.
  EXPECT_NE(CardOf("Acme").data.find("12345"), std::string::npos);

  // The same field: the phone's change is the later one (its REV says so) and wins; this
  // computer's value goes to the history.
  a.Change(acme, Field::Notes, "from the desk");
  // The REV far in the future makes the phone's copy the later one.
  PhoneEdits(CardOf("Acme"), "END:VCARD",
             "NOTE:from the phone\r\nREV:20991231T000000Z\r\nEND:VCARD");
  const Outcome later = Sync(a);
  EXPECT_EQ(later.error, "");
  // Exactly one field clashed; the losing local value goes to the history in the form asserted
  // below.
  EXPECT_EQ(later.conflicts, 1);
  EXPECT_EQ(a.Read(acme)[Field::Notes], "from the phone");
  std::vector<std::string> history = a.History(acme);
  EXPECT_NE(
      std::find(history.begin(), history.end(), "Sync: this computer had Notes: from the desk"),
      history.end());

  // An older change on the phone loses: this computer's value is sent, the phone's is kept in
  // the history.
  a.Change(acme, Field::Notes, "desk again");
  // CardOf fetches afresh before each edit, so the second edit uses the ETag the first one
  // produced.
  PhoneEdits(CardOf("Acme"), "NOTE:from the phone", "NOTE:old phone note");
  // An early REV makes the phone's change the older one, so this computer's note wins.
  PhoneEdits(CardOf("Acme"), "REV:20991231T000000Z", "REV:20000101T000000Z");
  ASSERT_EQ(Sync(a).error, "");
  EXPECT_EQ(a.Read(acme)[Field::Notes], "desk again");
  EXPECT_NE(CardOf("Acme").data.find("NOTE:desk again"), std::string::npos);
  history = a.History(acme);
  EXPECT_NE(std::find(history.begin(), history.end(), "Sync: phone had Notes: old phone note"),
            history.end());
}

TEST_F(SyncEngineTest, WhatThePhoneAddsIsKeptThroughChangesHere) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000");
  ASSERT_EQ(Sync(a).error, "");
  // NICKNAME and the X- line are properties the client record has no field for.
  PhoneEdits(CardOf("Acme"), "END:VCARD",
             "NICKNAME:The Factory\r\nX-PHONE-RINGTONE:bells\r\nEND:VCARD");
  ASSERT_EQ(Sync(a).error, "");
  a.Change(acme, Field::Fax, "555 7777");
  ASSERT_EQ(Sync(a).error, "");
  const std::string card = CardOf("Acme").data;
  // The later local change rewrote the card without dropping the phone's extra lines.
  EXPECT_NE(card.find("555 7777"), std::string::npos);
  EXPECT_NE(card.find("NICKNAME:The Factory"), std::string::npos);
  EXPECT_NE(card.find("X-PHONE-RINGTONE:bells"), std::string::npos);
}

TEST_F(SyncEngineTest, DeletesTravelBothWaysAndAnEditBeatsADelete) {
  Computer a;
  const int acme = a.Add("Acme", "1", kDay);
  const int zenith = a.Add("Zenith", "2");
  const int kept = a.Add("Kept", "3");
  ASSERT_EQ(Sync(a).error, "");

  // Deleted on the phone: to the trash here, where Undo brings it back.
  ASSERT_EQ(dav::DeleteItem(phone, CardOf("Zenith").url, CardOf("Zenith").etag).error, "");
  // Deleted there while changed here: the change wins and the card comes back.
  ASSERT_EQ(dav::DeleteItem(phone, CardOf("Kept").url, CardOf("Kept").etag).error, "");
  // Kept was deleted on the server but edited here since the last sync; the edit wins.
  a.Change(kept, Field::Notes, "still a client");
  // Deleted here: deleted there, its follow-up event too.
  int64_t batch = 0;
  // Moving Acme to the trash is the local delete that the sync must carry out on the server.
  ASSERT_TRUE(a.trash.DeleteClients({acme}, &batch).ok());

  const Outcome out = Sync(a);
  EXPECT_EQ(out.error, "");
  // Zenith, deleted on the phone, is gone from the client list but is found in the trash by its
  // record number.
  EXPECT_EQ(a.Find("Zenith"), 0);
  std::vector<TrashEntry> trashed;
  ASSERT_TRUE(a.trash.List(trashed).ok());
  EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(),
                          [&](const TrashEntry& e) { return e.recNum == zenith; }));
  EXPECT_EQ(a.Read(kept)[Field::Notes], "still a client");
  const auto cards = OnServer(collections.cards, dav::CollectionKind::AddressBook);
  // Only Kept remains: Zenith and Acme were deleted, and Kept was sent again.
  EXPECT_EQ(cards.size(), 1U);
  EXPECT_NE(CardOf("Kept").data.find("still a client"), std::string::npos);
  // Acme's follow-up event went with its card.
  EXPECT_TRUE(OnServer(collections.events, dav::CollectionKind::Calendar).empty());
}

TEST_F(SyncEngineTest, AFollowUpMovedOrDeletedOnThePhoneIsMovedOrTurnedOffHere) {
  Computer a;
  const int acme = a.Add("Acme", "1", kDay);
  const int zenith = a.Add("Zenith", "2", kDay);
  ASSERT_EQ(Sync(a).error, "");
  auto events = OnServer(collections.events, dav::CollectionKind::Calendar);
  // There is one event per client with a follow-up; the loop tells them apart by the client name
  // in the event text.
  ASSERT_EQ(events.size(), 2U);
  for (const dav::RemoteItem& e : events) {
    if (e.data.find("Acme") != std::string::npos)
      PhoneEdits(e, "DTSTART;VALUE=DATE:20261220", "DTSTART;VALUE=DATE:20261223",
                 dav::CollectionKind::Calendar);
    else
      ASSERT_EQ(dav::DeleteItem(phone, e.url, e.etag).error, "");
  }
  ASSERT_EQ(Sync(a).error, "");
  // A moved DTSTART moves the follow-up day here, and the change leaves a history entry.
  EXPECT_EQ(FollowDay(a.Read(acme)[Field::FollowDate]), DayToSerial(12, 23, 2026));
  EXPECT_FALSE(a.History(acme).empty());
  EXPECT_FALSE(a.Read(zenith).FollowUpOn());
  const std::vector<std::string> history = a.History(zenith);
  EXPECT_NE(std::find(history.begin(), history.end(),
                      "Sync: follow-up turned off (its event was deleted)"),
            history.end());
  // The follow-up moved here reaches the phone.
  a.Change(acme, Field::FollowDate, FormatDay(DayToSerial(1, 5, 2027)));
  ASSERT_EQ(a.store.SetFollowDate(acme, DayToSerial(1, 5, 2027)), SQLITE_OK);
  ASSERT_EQ(Sync(a).error, "");
  events = OnServer(collections.events, dav::CollectionKind::Calendar);
  // Zenith's follow-up was turned off, so only Acme's event remains, now on the new day.
  ASSERT_EQ(events.size(), 1U);
  EXPECT_NE(events[0].data.find("DTSTART;VALUE=DATE:20270105"), std::string::npos);
}

TEST_F(SyncEngineTest, AWriteRefusedBecauseTheServerChangedMeanwhileIsMergedAndSentAgain) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000");
  ASSERT_EQ(Sync(a).error, "");
  a.Change(acme, Field::City, "Springfield");
  // The phone writes between this computer's look at the server and its write.
  bool edited = false;
  // The fourth call to the store runner triggers the phone's edit; edited limits it to one edit
  // however often the engine calls.
  const Outcome out = Sync(a, kPassword, [&](int call) {
    if (call == 4 && !edited) {
      edited = true;
      PhoneEdits(CardOf("Acme"), ":555 1000", ":555 4242");
    }
  });
  EXPECT_TRUE(edited);
  EXPECT_EQ(out.error, "");
  // The engine's PUT met a changed ETag, and the result shows it took the phone's version, merged
  // both field changes and wrote again.
  EXPECT_EQ(a.Read(acme)[Field::Phone], "555 4242");
  const std::string card = CardOf("Acme").data;
  EXPECT_NE(card.find("Springfield"), std::string::npos);
  EXPECT_NE(card.find("555 4242"), std::string::npos);
}

TEST_F(SyncEngineTest, AnotherAddressBookChosenLeavesTheFormerOneAsItWas) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000");
  ASSERT_EQ(Sync(a).error, "");
  const Collections former = collections;
  // Calling SetUp again makes new collections under new names and points collections at them.
  SetUp();  // the user chooses new collections
  SyncStore state(a.store);
  // KeepOnly switches the computer's registration to the new pair before the next run.
  ASSERT_TRUE(state.KeepOnly(collections.cards, collections.events).ok());
  a.Change(acme, Field::Notes, "new book");
  ASSERT_EQ(Sync(a).error, "");
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 1U);
  // The former book still holds its one card, untouched by the switch.
  EXPECT_EQ(OnServer(former.cards, dav::CollectionKind::AddressBook).size(), 1U);
}

TEST_F(SyncEngineTest, AWrongPasswordOrAServerDownKeepsEverythingHereAndSaysWhy) {
  Computer a;
  const int acme = a.Add("Acme", "555 1000");
  const Outcome refused = Sync(a, "wrong");
  // A refused login sets the error and changes nothing here.
  EXPECT_NE(refused.error, "");
  EXPECT_EQ(a.Read(acme)[Field::Phone], "555 1000");
  std::vector<DirtyClient> dirty;
  SyncStore state(a.store);
  ASSERT_TRUE(state.Dirty(dirty).ok());
  // The unsent client is still listed as dirty, so the next good run sends it.
  EXPECT_EQ(dirty.size(), 1U);  // still to be sent
  // Then the right password sends it.
  EXPECT_EQ(Sync(a).error, "");
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 1U);
}

TEST_F(SyncEngineTest, AReopenedFileSyncsAgainFromTheWholeListingWithoutDoubles) {
  Computer a;
  a.Add("Acme", "1");
  ASSERT_EQ(Sync(a).error, "");
  Computer b;
  ASSERT_EQ(Sync(b).error, "");
  b.Add("Zenith", "2");
  ASSERT_EQ(Sync(b).error, "");
  // As after a restore: the tokens go, the items and the clients stay.
  SyncStore state(a.store);
  // Dropping only the tokens forces a full listing, which must match the existing items instead of
  // adding new ones.
  ASSERT_TRUE(state.ResetTokens().ok());
  ASSERT_EQ(Sync(a).error, "");
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 2U);
  // As after restoring a backup from before the sync was set up: nothing of it in the file.
  ASSERT_TRUE(state.Forget().ok());
  a.Change(a.Find("Acme"), Field::City, "Springfield");
  dav::Client client({kUser, kPassword}, dav::ConnectionPolicy());
  // The Engine is built directly rather than through Sync, so the collections are not registered
  // again after Forget.
  Engine engine(a.store, a.clock, client, collections, [](const std::function<void()>& task) {
    task();
    return true;
  });
  ASSERT_EQ(engine.Run().error, "");
  EXPECT_EQ(a.Count(), 2);
  // Still two cards: the server's existing cards were matched, and the local change to Acme was
  // written over its card.
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(), 2U);
  EXPECT_NE(CardOf("Acme").data.find("Springfield"), std::string::npos);
}

TEST_F(SyncEngineTest, ASyncKilledAfterItsWritesStartsAgainWithoutDoublesOrLosses) {
  // More than one slice of writes, so the kill can fall between slices.
  constexpr int kClients = 150;  // more than one slice of writes
  Computer a;
  for (int i = 0; i < kClients; ++i)
    a.Add("Client " + std::to_string(i), "555 " + std::to_string(i));
  {
    // Registered ahead of time so the child needs no setup; the store is then closed so the child
    // opens the file itself.
    SyncStore state(a.store);
    ASSERT_TRUE(state.AddCollection(collections.cards, true).ok());
    ASSERT_TRUE(state.AddCollection(collections.events, false).ok());
  }
  const std::string path = a.store.path();
  a.store.Close();
  // Killed (SIGKILL) when it comes back to the store to keep what the server answered to its
  // first writes: the server has them, this computer does not know.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child works on its own copy of the fixture, and its exit code tells the parent what
  // happened: 1 if the file did not open, 2 if the run ended without being killed.
  if (child == 0) {
    ClientStore store;
    if (!store.Open(path).ok()) std::_Exit(1);
    FixedClock clock;
    dav::Client client({kUser, kPassword}, dav::ConnectionPolicy());
    // Before each store task the child lists the server, and the first time any card is there it
    // kills itself, so the server holds writes whose answers were never stored here.
    Engine engine(store, clock, client, collections, [&](const std::function<void()>& task) {
      // The first hand-over once the server holds some of the writes: keeping what it answered.
      if (!dav::FetchChanges(phone, collections.cards, dav::CollectionKind::AddressBook, "", {})
               .changed.empty())
        raise(SIGKILL);
      task();
      return true;
    });
    (void)engine.Run();
    std::_Exit(2);  // not killed: the steps of a run changed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Only a death by SIGKILL shows the child stopped where the test meant it to.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_FALSE(OnServer(collections.cards, dav::CollectionKind::AddressBook).empty());

  ASSERT_TRUE(a.store.Open(path).ok());
  // The rerun must recognise the cards already on the server instead of sending them twice.
  const Outcome again = Sync(a);
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(a.Count(), kClients);
  EXPECT_EQ(OnServer(collections.cards, dav::CollectionKind::AddressBook).size(),
            static_cast<std::size_t>(kClients));
  // A final idle run shows nothing was left half done.
  const Outcome idle = Sync(a);
  EXPECT_EQ(idle.sent + idle.received + idle.removedHere + idle.removedThere, 0);
}

}  // namespace
}  // namespace vt::sync

namespace vt::sync {
namespace {

// Two users whose accounts share one address book (the rights file of the help) see each
// other's clients.
TEST(SyncTeamTest, TwoUsersSharingACollectionSeeEachOthersClients) {
  // The team section gives both accounts rights on the team collection and everything under it;
  // the other two sections cover each account's own principal and collections.
  const std::string rights =
      "[team]\nuser: ann|bob\ncollection: team(/.*)?\npermissions: rRwW\n\n"
      "[principal]\nuser: .+\ncollection: {user}\npermissions: RW\n\n"
      "[owner]\nuser: .+\ncollection: {user}/.*\npermissions: rw\n";
  test::RadicaleServer server(test::RadicaleServer::Users{{"ann", "ann-pw"}, {"bob", "bob-pw"}},
                              rights);
  dav::Client ann({"ann", "ann-pw"}, dav::ConnectionPolicy());
  dav::Client bob({"bob", "bob-pw"}, dav::ConnectionPolicy());
  // The team folder is made as a plain collection first, so the address book can be created inside
  // it.
  ASSERT_TRUE(ann.Send({"MKCOL", server.url() + "team/", {}, ""}).Ok());
  const dav::CreateResult book =
      dav::CreateCollection(ann, server.url() + "team/", "Team", dav::CollectionKind::AddressBook);
  ASSERT_EQ(book.error, "");
  // No calendar URL is given: this test syncs only the shared address book.
  const Collections shared{book.url, ""};
  // Bob finds it when he gives the team's folder as the server address.
  const dav::Discovery found = dav::Discover(bob, server.url() + "team/");
  // Discovery from the team folder lists the shared book for the second account.
  ASSERT_EQ(found.error, "");
  EXPECT_TRUE(std::any_of(found.addressBooks.begin(), found.addressBooks.end(),
                          [&](const dav::CollectionInfo& c) { return c.url == book.url; }));

  // Works like Sync above, but with the shared collection and the given account's client.
  auto sync = [&](Computer& c, dav::Client& client) {
    SyncStore state(c.store);
    if (!state.Syncing()) {
      EXPECT_TRUE(state.AddCollection(shared.cards, true).ok());
    }
    Engine engine(c.store, c.clock, client, shared, [](const std::function<void()>& task) {
      task();
      return true;
    });
    return engine.Run();
  };
  Computer annDesk, bobLaptop;
  const int acme = annDesk.Add("Acme", "555 1000");
  ASSERT_EQ(sync(annDesk, ann).error, "");
  // The second computer starts empty and takes Acme down from the shared book.
  ASSERT_EQ(sync(bobLaptop, bob).error, "");
  const int there = bobLaptop.Find("Acme");
  ASSERT_GT(there, 0);
  bobLaptop.Change(there, Field::Notes, "Bob called them");
  ASSERT_EQ(sync(bobLaptop, bob).error, "");
  ASSERT_EQ(sync(annDesk, ann).error, "");
  // The second account's note reached the first computer through the shared collection.
  EXPECT_EQ(annDesk.Read(acme)[Field::Notes], "Bob called them");
}

}  // namespace
}  // namespace vt::sync
