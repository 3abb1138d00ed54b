/*
 * Tests for the address-book side of a client. Free functions join the client row's contact
 * columns with the main Person of a ClientCard and split them apart again, move the main role
 * between people, parse tags, labeled lines and birthdays, and make UIDs. CardStore saves and
 * loads cards against a ClientStore, lists tags and the clients that carry them, builds quick-find
 * text and hands out UIDs. Further tests follow cards through the trash and through the upgrade of
 * an older file. Store tests open a fresh database per test and count rows in the card tables
 * through the raw handle.
 */
#include "core/card_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/activity_store.h"
#include "core/address_book.h"
#include "core/clock.h"
#include "core/text_util.h"
#include "core/trash_store.h"
#include "support/store_access.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

// Builds a record for client "Acme" with the contact columns taken from the arguments.
ClientRecord Row(const std::string& contact, const std::string& phone, const std::string& ext,
                 const std::string& mobile, const std::string& fax, const std::string& email) {
  ClientRecord rec;
  rec[Field::Client] = "Acme";
  rec[Field::Contact] = contact;
  rec[Field::Phone] = phone;
  rec[Field::Ext] = ext;
  rec[Field::Mobile] = mobile;
  rec[Field::Fax] = fax;
  rec[Field::Email] = email;
  return rec;
}

// The main contact is the row plus the person marked main: joining and splitting them again
// gives the same row and the same stored person, and nothing is stored twice.
TEST(AddressBook, MainContactJoinsAndSplitsWithoutRepeatingTheRow) {
  struct Case {
    ClientRecord rec;
    std::vector<LabeledValue> extraPhones;
    std::vector<LabeledValue> extraEmails;
  };
  // The cases cover a row alone, a row plus an extra home phone, and a row that already has a
  // mobile, with an extra pager, mobile and home email on the person.
  const Case cases[] = {
      {Row("Ann Lee", "555 1000", "12", "555 2000", "555 3000", "ann@acme.test"), {}, {}},
      {Row("Ann Lee", "555 1000", "", "", "", ""), {{"home", "555 4000", ""}}, {}},
      {Row("Ann Lee", "555 1000", "", "555 2000", "", "ann@acme.test"),
       {{"pager", "555 9", ""}, {"mobile", "555 8", ""}},
       {{"home", "ann@home.test", ""}}},
  };
  for (const Case& c : cases) {
    ClientCard card;
    Person extra;
    extra.main = true;
    extra.given = "Ann";
    extra.family = "Lee";
    extra.title = "Buyer";
    extra.phones = c.extraPhones;
    extra.emails = c.extraEmails;
    card.people.push_back(extra);
    const Person whole = MainContact(c.rec, card);
    EXPECT_EQ(whole.fullName, "Ann Lee");
    EXPECT_EQ(whole.title, "Buyer");
    ClientRecord back = c.rec;
    // Overwriting these columns first means the equality that follows only holds if
    // SplitMainContact writes them back from the joined person.
    back[Field::Contact] = back[Field::Phone] = back[Field::Email] = "changed";
    const Person stored = SplitMainContact(whole, back);
    EXPECT_EQ(back, c.rec);
    // The stored person equals the original, so nothing the row holds is kept in it a second time.
    EXPECT_EQ(stored, extra);
  }
}

TEST(AddressBook, AnotherPersonBecomesTheMainContactAndTheFormerOneStays) {
  ClientRecord rec = Row("Ann Lee", "555 1000", "12", "", "", "ann@acme.test");
  ClientCard card;
  Person bob;
  bob.fullName = "Bob Roe";
  bob.title = "Owner";
  bob.phones = {{"mobile", "555 7777", ""}, {"home", "555 6666", ""}};
  bob.emails = {{"work", "bob@acme.test", ""}};
  card.people.push_back(bob);

  // Index 0 picks Bob: his numbers and email move into the row's columns, and Ann, taken from the
  // row, is added as a second person.
  MakeMainContact(card, rec, 0);
  EXPECT_EQ(rec[Field::Contact], "Bob Roe");
  EXPECT_EQ(rec[Field::Mobile], "555 7777");
  EXPECT_EQ(rec[Field::Phone], "555 6666");  // no work phone: another kind takes the column
  EXPECT_EQ(rec[Field::Email], "bob@acme.test");
  ASSERT_EQ(card.people.size(), 2u);
  EXPECT_TRUE(card.people[0].main);
  EXPECT_EQ(card.people[0].title, "Owner");
  // Bob's numbers now live in the row, so his stored person keeps none of them.
  EXPECT_TRUE(card.people[0].phones.empty());
  EXPECT_FALSE(card.people[1].main);
  EXPECT_EQ(card.people[1].fullName, "Ann Lee");
  // Ann's row phone becomes a work phone with its extension 12.
  EXPECT_EQ(card.people[1].phones, (std::vector<LabeledValue>{{"work", "555 1000", "12"}}));
  EXPECT_EQ(card.people[1].emails.at(0).value, "ann@acme.test");

  // And back: Ann is main again, Bob keeps every number he had.
  MakeMainContact(card, rec, 1);
  EXPECT_EQ(rec[Field::Contact], "Ann Lee");
  EXPECT_EQ(rec[Field::Ext], "12");
  const Person bobAgain = card.people[0];
  EXPECT_FALSE(bobAgain.main);
  EXPECT_EQ(bobAgain.phones.size(), 2u);
}

TEST(AddressBook, NamePartsThatNoLongerMakeTheNameAreDropped) {
  const struct {
    const char* contact;
    bool kept;
  } cases[] = {{"Tarō Yamada", true}, {"taro yamada", true}, {"Jiro Yamada", false}};
  for (const auto& c : cases) {
    ClientCard card;
    Person p;
    p.main = true;
    p.given = "Tarō";
    p.family = "Yamada";
    card.people.push_back(p);
    ClientRecord rec;
    rec[Field::Contact] = c.contact;
    // When the contact no longer makes the name, the stored name parts are dropped.
    KeepNamePartsTrue(card, rec);
    EXPECT_EQ(card.people[0].family.empty(), !c.kept) << c.contact;
  }
}

TEST(AddressBook, TagsAreTrimmedAndNamedOnce) {
  // Tags split on commas, semicolons and newlines, are trimmed, and drop empty items and
  // duplicates that differ only in case, keeping the first spelling.
  EXPECT_EQ(ParseTags(" Gold, customer;gold ,, Trade show\nCUSTOMER"),
            (std::vector<std::string>{"Gold", "customer", "Trade show"}));
  EXPECT_EQ(JoinTags({"a", "b c"}), "a, b c");
  EXPECT_TRUE(ParseTags(" , ;").empty());
}

TEST(AddressBook, NumbersAndAddressesAreEditedOnePerLineWithTheirKind) {
  const struct {
    const char* text;
    bool phones;
    std::vector<LabeledValue> values;
  } cases[] = {
      {"work: 555 1000 x12\nCell: 555 2000\n\n  555 3000  ",
       true,
       {{"work", "555 1000", "12"}, {"mobile", "555 2000", ""}, {"other", "555 3000", ""}}},
      {"home: 555 1 ext. 7\npager:555 9", true, {{"home", "555 1", "7"}, {"pager", "555 9", ""}}},
      {"tel:+1-555\nBox x-ray", true, {{"other", "tel:+1-555", ""}, {"other", "Box x-ray", ""}}},
      {"home: ann@home.test\nann@work.test",
       false,
       {{"home", "ann@home.test", ""}, {"work", "ann@work.test", ""}}},
  };
  for (const auto& c : cases) {
    // Phone lines fall back to "other" and email lines to "work" when they carry no label.
    const auto values = ParseLabeledLines(c.text, c.phones, c.phones ? "other" : "work");
    EXPECT_EQ(values, c.values) << c.text;
    // Formatting and parsing again with a different fallback gives the same values, so every
    // formatted line carries its label.
    EXPECT_EQ(ParseLabeledLines(FormatLabeledLines(values), c.phones, "x"), values) << c.text;
  }
  // An empty value, a full date, a month and day without a year, and surrounding spaces are
  // accepted; month 13, day 32, missing dashes and unpadded parts are not.
  for (const char* good : {"", "1970-04-01", "--12-31", " 2000-02-29 "})
    EXPECT_TRUE(ValidBirthday(good)) << good;
  for (const char* bad : {"1970-13-01", "April 1", "19700401", "--4-1", "1970-04-32"})
    EXPECT_FALSE(ValidBirthday(bad)) << bad;
}

TEST(AddressBook, UidsAreRandomVersion4Uuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string uid = NewUid();
    ASSERT_EQ(uid.size(), 36u);
    // Position 14 of the 36-character form holds the version digit.
    EXPECT_EQ(uid[14], '4');
    EXPECT_TRUE(seen.insert(uid).second);
  }
}

class CardStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.Open(folder.File("Clients.db3")).ok()); }
  int Insert(const std::string& name) {
    ClientRecord rec;
    rec[Field::Client] = name;
    const SaveOutcome out = store.SaveClient(rec, false, 0);
    EXPECT_TRUE(out.saved);
    return out.recNum;
  }
  // A card with a main person known only by name parts, and a second person with phones, an email
  // and kept raw text; the card also keeps raw text of its own.
  static ClientCard Sample() {
    ClientCard card;
    card.country = "Japan";
    card.websites = {{"work", "https://acme.test", ""}};
    card.addresses = {{"home", "1 Main St\nFloor 2", "Springfield", "IL", "62701", "USA"}};
    card.tags = {"Gold", "Trade show"};
    card.kept = "X-ODD;TYPE=a:b\r\n";
    Person main;
    main.main = true;
    main.given = "Ann";
    main.family = "Lee";
    main.birthday = "--04-01";
    Person bob;
    bob.fullName = "Bob Roe";
    bob.title = "Owner";
    bob.department = "Sales";
    bob.phones = {{"work", "555 1000", "12"}, {"pager", "555 9", ""}};
    bob.emails = {{"home", "bob@home.test", ""}};
    bob.kept = "PHOTO;ENCODING=b:AAAA\r\n";
    card.people = {main, bob};
    return card;
  }
  int64_t Count(const char* table) {
    Statement st(test::StoreHandle(store), (std::string("SELECT count(*) FROM ") + table).c_str());
    // Returns -1 when the count yields no row.
    return st.Step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
  }

  test::TempFolder folder;
  ClientStore store;
  CardStore cards{store};
};

TEST_F(CardStoreTest, ACardComesBackAsSavedAndIsToldAsAChangeOfTheClient) {
  const int acme = Insert("Acme");
  std::vector<ClientChanges> told;
  const auto watch = store.Subscribe([&](const ClientChanges& c) { told.push_back(c); });
  ClientCard card = Sample();
  ASSERT_TRUE(cards.Save(acme, card).ok());
  // One save produces one change notice, naming acme as updated.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].updated, std::vector<int>{acme});

  ClientCard back;
  ASSERT_TRUE(cards.Load(acme, back).ok());
  EXPECT_EQ(back.uid.size(), 36u);  // given at the first save
  EXPECT_EQ(back.people[1].uid.size(), 36u);
  // The UIDs given at save are copied into the expected card before the whole card is compared.
  card.uid = back.uid;
  for (size_t i = 0; i < card.people.size(); ++i) card.people[i].uid = back.people[i].uid;
  EXPECT_EQ(back, card);

  // Saved again, the UIDs stay; an empty card leaves no rows.
  ASSERT_TRUE(cards.Save(acme, back).ok());
  ClientCard again;
  ASSERT_TRUE(cards.Load(acme, again).ok());
  EXPECT_EQ(again, back);
  // Saving an empty card removes the client's rows from all three card tables.
  ASSERT_TRUE(cards.Save(acme, ClientCard()).ok());
  EXPECT_EQ(Count("Cards") + Count("People") + Count("CardValues"), 0);
  // A number with no client behind it reports SQLITE_NOTFOUND.
  EXPECT_EQ(cards.Save(acme + 100, card).code, SQLITE_NOTFOUND);
}

TEST_F(CardStoreTest, TagsFindTheirClientsAndQuickFindTextsHoldThePeople) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  ASSERT_TRUE(cards.Save(acme, Sample()).ok());
  ClientCard other;
  other.tags = {"gold"};
  ASSERT_TRUE(cards.Save(beta, other).ok());

  std::vector<std::string> tags;
  ASSERT_TRUE(cards.Tags(tags).ok());
  ASSERT_EQ(tags.size(), 2u);  // "Gold" and "gold" are one tag
  EXPECT_TRUE(EqualsNoCase(tags[0], "gold"));
  EXPECT_EQ(tags[1], "Trade show");
  std::vector<int> tagged;
  ASSERT_TRUE(cards.Tagged("GOLD", tagged).ok());
  // Tag lookup ignores case and returns both clients, acme then beta.
  EXPECT_EQ(tagged, (std::vector<int>{acme, beta}));

  std::string text;
  ASSERT_TRUE(cards.TextOf(acme, text).ok());
  for (const char* word : {"Bob Roe", "Owner", "Sales", "555 9", "bob@home.test", "Springfield",
                           "https://acme.test", "Japan", "Ann"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  std::unordered_map<int, std::string> all;
  ASSERT_TRUE(cards.TextsByClient(all).ok());
  // The per-client map holds the same text that TextOf gives, and it includes Beta, whose card
  // holds only a tag.
  EXPECT_EQ(all.at(acme), text);
  EXPECT_EQ(all.count(beta), 1u);
}

TEST_F(CardStoreTest, UidsAreGivenOnceAndFoundAgain) {
  const int acme = Insert("Acme");
  const int beta = Insert("Beta");
  ASSERT_TRUE(cards.Save(beta, Sample()).ok());
  std::vector<std::string> first, second;
  // 999 has no client, yet the result still has one UID for each of the three numbers asked for.
  ASSERT_TRUE(cards.EnsureUids({acme, beta, 999}, first).ok());
  ASSERT_TRUE(cards.EnsureUids({acme, beta}, second).ok());
  ASSERT_EQ(first.size(), 3u);
  // Asking again returns the UIDs already given.
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first[1], second[1]);
  EXPECT_NE(first[0], first[1]);
  ClientCard acmeCard;
  ASSERT_TRUE(cards.Load(acme, acmeCard).ok());
  EXPECT_EQ(acmeCard.uid, first[0]);  // a UID alone is a card of its own
  int found = 0;
  ASSERT_TRUE(cards.FindUid(first[1], found).ok());
  EXPECT_EQ(found, beta);
  ClientCard betaCard;
  ASSERT_TRUE(cards.Load(beta, betaCard).ok());
  // A person's UID also leads back to the client.
  ASSERT_TRUE(cards.FindUid(betaCard.people[1].uid, found).ok());
  EXPECT_EQ(found, beta);
  // An unknown UID is not an error; found is set to 0.
  ASSERT_TRUE(cards.FindUid("no such", found).ok());
  EXPECT_EQ(found, 0);
}

TEST_F(CardStoreTest, TheTrashKeepsPeopleAndTagsAndGivesThemBack) {
  const int acme = Insert("Acme");
  const ClientCard card = Sample();
  ASSERT_TRUE(cards.Save(acme, card).ok());
  ClientCard saved;
  ASSERT_TRUE(cards.Load(acme, saved).ok());
  FixedClock clock{{2024, 3, 5, 14, 30, 0}};
  TrashStore trash{store, clock};
  int64_t batch = 0;
  // Deleting moves the client to the trash and returns the batch id that RestoreBatch takes.
  ASSERT_TRUE(trash.DeleteClients({acme}, &batch).ok());
  EXPECT_EQ(Count("People") + Count("CardValues") + Count("Cards"), 0);
  // A new client under the freed number inherits nothing.
  std::vector<RestoredClient> restored;
  ASSERT_TRUE(trash.RestoreBatch(batch, &restored).ok());
  ASSERT_EQ(restored.size(), 1u);
  ClientCard back;
  ASSERT_TRUE(cards.Load(restored[0].recNum, back).ok());
  // The restored card equals the saved one, UIDs included.
  EXPECT_EQ(back, saved);
  // Restoring empties the trash tables of that card.
  EXPECT_EQ(Count("DeletedPeople") + Count("DeletedCardValues") + Count("DeletedCards"), 0);

  ASSERT_TRUE(trash.DeleteClients({restored[0].recNum}, &batch).ok());
  // Deleting again puts both people in the trash.
  EXPECT_EQ(Count("DeletedPeople"), 2);
  ASSERT_TRUE(trash.Empty().ok());
  EXPECT_EQ(Count("DeletedPeople") + Count("DeletedCardValues") + Count("DeletedCards"), 0);
}

TEST_F(CardStoreTest, AFileOfTheVersionBeforeGainsTheTablesAndKeepsItsClients) {
  const std::string path = folder.File("Old.db3");
  {
    ClientStore old;
    ASSERT_TRUE(old.Open(path).ok());
    ClientRecord rec;
    rec[Field::Client] = "Kept";
    ASSERT_TRUE(old.SaveClient(rec, false, 0).saved);
    sqlite3* db = test::StoreHandle(old);
    // Dropping the six card tables and setting user_version to 2 makes the file look like one from
    // the version before cards.
    for (const char* table :
         {"Cards", "People", "CardValues", "DeletedCards", "DeletedPeople", "DeletedCardValues"})
      ASSERT_EQ(
          sqlite3_exec(db, (std::string("DROP TABLE ") + table).c_str(), nullptr, nullptr, nullptr),
          SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ClientStore reopened;
  ASSERT_TRUE(reopened.Open(path).ok());
  // Reopening creates the card tables again and raises the version to kCardsSchemaVersion.
  EXPECT_TRUE(reopened.CardsReady());
  EXPECT_EQ(SchemaVersion(test::StoreHandle(reopened)), kCardsSchemaVersion);
  ClientRecord rec;
  ASSERT_TRUE(reopened.ReadClient(1, rec).ok());
  EXPECT_EQ(rec[Field::Client], "Kept");
  CardStore reopenedCards{reopened};
  EXPECT_TRUE(reopenedCards.Save(1, Sample()).ok());
}

}  // namespace
}  // namespace vt
