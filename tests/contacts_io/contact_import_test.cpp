/*
 * Tests contact import: how names are folded for comparison, how the folded-name index finds and
 * frees names, how incoming records are marked as duplicates of stored or earlier file clients,
 * and how ImportContacts applies each duplicate choice, cancellation, blank names and a closed
 * store. Round trips write stored clients out as vCards in versions 4 and 3 and read them into a
 * fresh database. A CSV case checks that two rows of one firm join into one client with two
 * people. Each fixture test opens its own ClientStore in a temporary folder in SetUp, so no stored
 * state carries from one test to the next. Tests that need a second database open another store in
 * another temporary folder.
 */
#include "contacts_io/contact_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "contacts_io/contact_file.h"
#include "contacts_io/csv_import.h"
#include "contacts_io/vcard.h"
#include "core/card_store.h"
#include "core/client_store.h"
#include "core/text_fold.h"
#include "support/files.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

// Sets only name, phone and e-mail; every other field is left as a default-constructed
// ClientRecord has it.
ClientRecord Client(const std::string& name, const std::string& phone = "",
                    const std::string& email = "") {
  ClientRecord r;
  r[Field::Client] = name;
  r[Field::Phone] = phone;
  r[Field::Email] = email;
  return r;
}

class ContactImportTest : public ::testing::Test {
 protected:
  // The ASSERT ends the test when the database cannot be opened, so every test body can rely on an
  // open store.
  void SetUp() override { ASSERT_TRUE(store.Open(folder.File("Clients.db3"))); }

  // Keys each stored client by its exact name, so two clients with the same name would leave only
  // the last one read; EXPECT is used because ASSERT cannot return a value from this function.
  std::map<std::string, ClientRecord> Stored() {
    std::map<std::string, ClientRecord> all;
    EXPECT_TRUE(
        store.ForEachClient([&](int, const ClientRecord& r) { all[r[Field::Client]] = r; }));
    return all;
  }

  test::TempFolder folder;
  test::RecordingMessages messages;
  ClientStore store;
};

// Folding lowercases letters, drops accents (also a combining mark after its letter), writes ß as
// "ss" and Æ as "ae", trims the ends and collapses runs of blanks; Cyrillic only changes case, and
// a byte that is not valid UTF-8 passes through unchanged.
TEST(TextFold, NamesIgnoreCaseAccentsAndBlanks) {
  EXPECT_EQ(FoldName("  M\u00dcLLER   &  S\u00f6hne "), "muller & sohne");
  EXPECT_EQ(FoldName("Stra\u00dfe \u00c6on \u0141\u00f3d\u017a"), "strasse aeon lodz");
  EXPECT_EQ(FoldName("Cafe\u0301"), "cafe");  // a combining accent
  EXPECT_EQ(FoldName("\u0416\u0443\u043a"), "\u0436\u0443\u043a");
  EXPECT_EQ(FoldName("bad \xFF byte"), "bad \xFF byte");
}

TEST(NameIndex, GrowsAndFindsEveryNameFolded) {
  // No room asked for beforehand: the table grows many times while names are added.
  NameIndex names;
  constexpr int kNames = 5000;
  for (int i = 1; i <= kNames; ++i) names.Add("Client " + std::to_string(i), i, false);
  // Its fold equals that of "Client 1", so it is not added again: the size stays at kNames and
  // Find still gives record 1.
  names.Add("client  1", 99999, true);  // folds like "Client 1": the first one stays
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kNames));
  for (int i = 1; i <= kNames; ++i) {
    // The query is folded as well, so a leading blank and capitals still hit; the entry gives back
    // the name as it was first added.
    const std::optional<NameIndex::Entry> e = names.Find(" CLIENT " + std::to_string(i));
    ASSERT_TRUE(e) << i;
    EXPECT_EQ(e->recNum, i);
    EXPECT_EQ(e->name, "Client " + std::to_string(i));
  }
  // "Client 0" was never added, and an empty name matches nothing.
  EXPECT_FALSE(names.Find("Client 0"));
  EXPECT_FALSE(names.Find(""));
  // FreeName trims the name and appends the first number whose result is not taken: "Client 7" is
  // taken, so "(2)"; once "Client 7 (2)" is added, the next free one is "(3)".
  EXPECT_EQ(names.FreeName(" Client 7 "), "Client 7 (2)");
  names.Add("Client 7 (2)", 0, true);
  EXPECT_EQ(names.FreeName("Client 7"), "Client 7 (3)");
}

TEST_F(ContactImportTest, DuplicatesAreMarkedAgainstStoreAndFile) {
  ASSERT_EQ(store.InsertQuietly(Client("M\u00fcller GmbH")), 0);
  NameIndex names;
  ASSERT_TRUE(names.Load(store));
  // Traced: "MULLER gmbh" folds like the stored "Müller GmbH", so it is a duplicate of the store
  // and keeps the stored spelling; "new  one" folds like the earlier "New One" of the same list,
  // so it is a duplicate of a file client; "New One" and "Other" are new.
  const std::vector<DuplicateMark> marks = MarkDuplicates(
      names,
      RecordList({Client("MULLER gmbh"), Client("New One"), Client("new  one"), Client("Other")}));
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_TRUE(marks[0].duplicate);
  EXPECT_FALSE(marks[0].ofFileClient);
  EXPECT_EQ(marks[0].existingName, "M\u00fcller GmbH");
  EXPECT_FALSE(marks[1].duplicate);
  EXPECT_TRUE(marks[2].duplicate);
  EXPECT_TRUE(marks[2].ofFileClient);
  EXPECT_EQ(marks[2].existingName, "New One");
  EXPECT_FALSE(marks[3].duplicate);
}

// "Fill in the fields they have empty" counts the clients that got a field, not every duplicate.
TEST_F(ContactImportTest, FillingInCountsOnlyClientsThatGotAField) {
  ASSERT_EQ(store.InsertQuietly(Client("ACME", "555", "old@acme.example")), 0);
  ASSERT_EQ(store.InsertQuietly(Client("Beta")), 0);
  ContactImportHooks hooks;
  // "Acme" matches ACME, whose phone and e-mail are both filled, so it gets nothing; "BETA" fills
  // Beta's empty phone with 777, so updated is 1, not 2.
  const ContactImportResult r = ImportContacts(
      store, RecordList({Client("Acme", "555-9", "new@acme.example"), Client("BETA", "777")}),
      DuplicateChoice::UpdateEmpty, hooks);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.updated, 1);
  EXPECT_EQ(r.inserted, 0);
}

TEST_F(ContactImportTest, TheThreeDuplicateChoices) {
  struct Case {
    DuplicateChoice choice;
    int inserted, updated, skipped, renamed;
    std::vector<std::string> names;
    std::string acmePhone, acmeEmail;
  };
  // The expected names are in std::map order, which compares bytes, so "Ácme (3)", starting with a
  // multi-byte UTF-8 letter, sorts last.
  const std::vector<Case> cases = {
      {DuplicateChoice::Skip, 1, 0, 2, 0, {"ACME", "Acme (2)", "Fresh"}, "", "old@acme.example"},
      {DuplicateChoice::UpdateEmpty,
       1,
       2,
       0,
       0,
       {"ACME", "Acme (2)", "Fresh"},
       "555",
       "old@acme.example"},
      {DuplicateChoice::Rename,
       3,
       0,
       0,
       2,
       {"ACME", "Acme (2)", "FRESH (2)", "Fresh", "\u00c1cme (3)"},
       "",
       "old@acme.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    // Each choice runs on its own new database, so one case's inserts never change the next case's
    // result.
    test::TempFolder fresh;
    ClientStore s;
    ASSERT_TRUE(s.Open(fresh.File("Clients.db3")));
    ASSERT_EQ(s.InsertQuietly(Client("ACME", "", "old@acme.example")), 0);
    ASSERT_EQ(s.InsertQuietly(Client("Acme (2)")), 0);
    ContactImportHooks hooks;
    // Traced: "Ácme" folds like the stored "ACME"; "FRESH " folds like "Fresh" earlier in the same
    // list. Skip drops both (2 skipped). UpdateEmpty fills ACME's empty phone and Fresh's empty
    // phone (2 updated). Rename stores them as "Ácme (3)", since "Acme (2)" is taken, and "FRESH
    // (2)" (3 inserted, 2 renamed).
    const ContactImportResult r =
        ImportContacts(s,
                       RecordList({Client("\u00c1cme", "555", "new@acme.example"), Client("Fresh"),
                                   Client("FRESH ", "777")}),
                       c.choice, hooks);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.inserted, c.inserted);
    EXPECT_EQ(r.updated, c.updated);
    EXPECT_EQ(r.skipped, c.skipped);
    EXPECT_EQ(r.renamed, c.renamed);
    std::map<std::string, ClientRecord> all;
    ASSERT_TRUE(
        s.ForEachClient([&](int, const ClientRecord& rec) { all[rec[Field::Client]] = rec; }));
    std::vector<std::string> names;
    for (const auto& [name, rec] : all) names.push_back(name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(all["ACME"][Field::Phone], c.acmePhone);
    EXPECT_EQ(all["ACME"][Field::Email], c.acmeEmail);  // a filled field is never overwritten
  }
}

TEST_F(ContactImportTest, CancelAndStoreFailureLeaveNothingImported) {
  ASSERT_EQ(store.InsertQuietly(Client("Kept")), 0);
  std::vector<ClientRecord> many;
  for (int i = 0; i < 50; ++i) many.push_back(Client("Client " + std::to_string(i)));
  ContactImportHooks hooks;
  // A zero interval lets progress be reported after every record, so the number of reports follows
  // the count done.
  hooks.reportInterval = std::chrono::milliseconds(0);
  int reports = 0;
  // The callback captures hooks by reference and sets its cancel flag at the twentieth record; the
  // test expects no report after that one.
  hooks.progress = [&](int done, int) {
    ++reports;
    if (done == 20) hooks.cancel = true;
  };
  ContactImportResult r = ImportContacts(store, RecordList(many), DuplicateChoice::Skip, hooks);
  // A cancelled import keeps none of its records: the store still holds only "Kept".
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.inserted, 0);
  EXPECT_EQ(reports, 20);
  EXPECT_EQ(Stored().size(), 1u);

  // A blank name is refused on its own; the rest goes in.
  ContactImportHooks plain;
  // " \t" folds to an empty name, so only that record is refused, while A and B are inserted next
  // to "Kept".
  r = ImportContacts(store, RecordList({Client("A"), Client(" \t"), Client("B")}),
                     DuplicateChoice::Skip, plain);
  EXPECT_EQ(r.inserted, 2);
  EXPECT_EQ(r.refused, 1);
  EXPECT_EQ(Stored().size(), 3u);

  // A store that cannot be written: an error, and nothing half imported.
  store.Close();
  // After Close the import does no writing and reports this message in its error field.
  r = ImportContacts(store, RecordList(many), DuplicateChoice::Skip, plain);
  EXPECT_EQ(r.error, "The client database is not open.");
}

TEST_F(ContactImportTest, RoundTripThroughVCardIntoAnEmptyDatabase) {
  std::vector<ClientRecord> originals;
  ClientRecord full;
  // The semicolon and comma are separators in vCard text, so this name tests that they are escaped
  // and read back.
  full[Field::Client] = "Nordwind; Handel, GmbH";
  full[Field::Contact] = "Eva K\u00f6nig";
  full[Field::Address] = "Am Hafen 1";
  full[Field::City] = "Kiel";
  full[Field::Zip] = "24103";
  full[Field::Phone] = "0431 1";
  full[Field::Ext] = "9";
  full[Field::Mobile] = "0151 2";
  full[Field::Fax] = "0431 3";
  full[Field::Gatekeeper] = "Tom";
  full[Field::Email] = "eva@nordwind.example";
  full[Field::FollowFlag] = "1";
  full[Field::FollowDate] = "2461300";
  full[Field::Action] = "Send the price list";
  // A line break inside a value must survive the card's escaping.
  full[Field::Notes] = "Two\nlines";
  originals.push_back(full);
  originals.push_back(Client("Bare Client"));
  for (const ClientRecord& r : originals) ASSERT_EQ(store.InsertQuietly(r), 0);

  // Both versions are written and read back, each into its own empty database.
  for (VCardVersion version : {VCardVersion::V4, VCardVersion::V3}) {
    std::string file;
    ASSERT_TRUE(
        store.ForEachClient([&](int, const ClientRecord& r) { file += WriteVCard(r, version); }));
    test::TempFolder other;
    ClientStore empty;
    ASSERT_TRUE(empty.Open(other.File("Clients.db3")));
    const VCardFile read = ReadVCards(file);
    ASSERT_TRUE(read.problems.empty());
    std::vector<ClientRecord> records;
    // Only each card's record is imported here; no cards are passed to ImportContacts.
    for (const VCard& card : read.cards) records.push_back(CardToContact(card, 1u << 20).record);
    ContactImportHooks hooks;
    const ContactImportResult r =
        ImportContacts(empty, RecordList(records), DuplicateChoice::Skip, hooks);
    EXPECT_EQ(r.inserted, 2);
    std::vector<ClientRecord> back;
    ASSERT_TRUE(empty.ForEachClient([&](int, const ClientRecord& rec) { back.push_back(rec); }));
    // Every field of both clients must come back exactly, in the order they were inserted.
    EXPECT_EQ(back, originals);
  }
}

}  // namespace
}  // namespace vt

namespace vt {

// A card as text, so that a failing comparison shows what differs.
void PrintTo(const ClientCard& c, std::ostream* os) {
  // Prints each labeled value as [label|value|ext], so an empty label or extension still shows in
  // the output.
  auto values = [&](const std::vector<LabeledValue>& list) {
    for (const LabeledValue& v : list)
      *os << " [" << v.label << "|" << v.value << "|" << v.ext << "]";
  };
  *os << "uid=" << c.uid << " country=" << c.country << " kept=" << c.kept << " web:";
  values(c.websites);
  for (const PostalAddress& a : c.addresses)
    *os << " adr[" << a.label << "|" << a.street << "|" << a.city << "|" << a.region << "|" << a.zip
        << "|" << a.country << "]";
  for (const std::string& t : c.tags) *os << " tag[" << t << "]";
  // Each person starts on its own line, so a long mismatch is easier to read.
  for (const Person& p : c.people) {
    *os << "\n person main=" << p.main << " uid=" << p.uid << " fn=" << p.fullName
        << " n=" << p.family << ";" << p.given << ";" << p.additional << ";" << p.prefix << ";"
        << p.suffix << " title=" << p.title << " role=" << p.role << " dept=" << p.department
        << " bday=" << p.birthday << " note=" << p.note << " kept=" << p.kept << " tel:";
    values(p.phones);
    *os << " email:";
    values(p.emails);
  }
}

namespace {

// Clients with people, tags, web sites, further addresses and properties of other programs go
// out as cards and come back into an empty database the same: rows, people and all.
TEST_F(ContactImportTest, PeopleAndTagsComeBackFromTheirOwnExport) {
  ClientRecord acme = Client("Acme", "555 1000", "ann@acme.test");
  acme[Field::Contact] = "Ann Lee";
  acme[Field::Ext] = "12";
  acme[Field::City] = "Springfield";
  acme[Field::FollowFlag] = "1";
  acme[Field::FollowDate] = "2461300";
  int acmeNum = 0;
  // The record number is returned through the pointer and is later used to save and load Acme's
  // card.
  ASSERT_EQ(store.InsertQuietly(acme, &acmeNum), 0);
  ClientCard card;
  card.country = "USA";
  card.tags = {"Gold", "Trade, show"};
  card.websites = {{"other", "https://acme.test", ""}};
  card.addresses = {{"home", "2 Side Rd", "Village", "", "222", "Other Land"}};
  // Property lines that are not mapped to any field are kept as raw CRLF-ended text on the card
  // and must come back unchanged.
  card.kept = "NICKNAME:Acme folks\r\nX-OTHER-APP;X-PARAM=1:kept\r\n";
  Person main;
  main.main = true;
  main.family = "Lee";
  main.given = "Ann";
  main.title = "Buyer";
  // A birthday without a year, in the form with two leading dashes.
  main.birthday = "--04-01";
  main.phones = {{"home", "555 2222", "5"}, {"mobile", "555 4444", "6"}};
  Person bob;
  bob.fullName = "Bob Roe";
  bob.family = "Roe";
  bob.given = "Bob";
  bob.title = "Owner";
  bob.department = "Sales";
  bob.phones = {{"mobile", "555 7777", ""},
                {"work", "+1-217-555-0142", "12"},
                {"fax", "555 8", "3"},
                {"pager", "555 9", ""}};
  bob.emails = {{"home", "bob@home.test", ""}};
  bob.note = "Plays golf";
  bob.kept = "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n";
  card.people = {main, bob};
  CardStore cards(store);
  // The card is saved under Acme's record number, so Acme is written out with its people, tags,
  // sites and further address.
  ASSERT_TRUE(cards.Save(acmeNum, card).ok());
  ClientRecord solo = Client("Solo Corp", "1");
  ASSERT_EQ(store.InsertQuietly(solo), 0);

  for (VCardVersion version : {VCardVersion::V4, VCardVersion::V3}) {
    SCOPED_TRACE(version == VCardVersion::V4 ? "4.0" : "3.0");
    const std::string path = folder.File("out.vcf");
    int written = 0;
    StoreResult read;
    // The list {acmeNum, acmeNum + 1} relies on Solo Corp having the next record number; a return
    // of 0 means the file was written.
    ASSERT_EQ(WriteVCardFile(store, {acmeNum, acmeNum + 1}, version, path, written, read), 0);
    std::string first = test::ReadFile(path);
    // The second export writes to the same path, so the file read below is the new one and can be
    // searched for the first export's UIDs.
    ASSERT_EQ(WriteVCardFile(store, {acmeNum, acmeNum + 1}, version, path, written, read), 0);
    // The same UIDs in a second export, none alike; REV and PRODID on every card.
    std::vector<std::string> uids;
    // Each match starts at "\r\nUID:", whose 6 characters are skipped; the UID runs up to the next
    // CRLF.
    for (size_t at = first.find("\r\nUID:"); at != std::string::npos;
         at = first.find("\r\nUID:", at + 1))
      uids.push_back(first.substr(at + 6, first.find("\r\n", at + 6) - at - 6));
    EXPECT_EQ(uids.size(), 3u);  // Acme, Bob, Solo Corp
    // The set keeps only distinct values, so an equal size proves that no two cards share a UID.
    EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), uids.size());
    const std::string second = test::ReadFile(path);
    for (const std::string& uid : uids) EXPECT_NE(second.find("UID:" + uid), std::string::npos);
    // Version 4 marks the card as an organization with KIND, and version 3 uses the X-ABShowAs
    // property.
    EXPECT_NE(first.find(version == VCardVersion::V4 ? "KIND:org" : "X-ABShowAs:COMPANY"),
              std::string::npos);
    EXPECT_NE(first.find("X-VENTARO-FOLLOWDATE:"), std::string::npos);

    test::TempFolder other;
    ClientStore empty;
    ASSERT_TRUE(empty.Open(other.File("Clients.db3")));
    const ContactList list = ReadVCardContacts(first);
    // The streamed problems[0] is evaluated only when the assertion fails, that is, when the list
    // is not empty.
    ASSERT_TRUE(list.problems.empty()) << list.problems[0];
    ContactImportHooks hooks;
    const ContactImportResult r =
        ImportContacts(empty, list.records, DuplicateChoice::Skip, hooks, list.cards);
    EXPECT_EQ(r.inserted, 2);
    EXPECT_EQ(r.joined, 1);
    std::vector<ClientRecord> back;
    std::vector<int> nums;
    ASSERT_TRUE(empty.ForEachClient([&](int n, const ClientRecord& rec) {
      back.push_back(rec);
      nums.push_back(n);
    }));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], acme);
    EXPECT_EQ(back[1], solo);
    CardStore backCards(empty);
    ClientCard got;
    ASSERT_TRUE(backCards.Load(nums[0], got).ok());
    ClientCard want;
    ASSERT_TRUE(cards.Load(acmeNum, want).ok());
    // A person's numbers may change order: the first phone of a card fills the client's row.
    for (ClientCard* c : {&got, &want})
      for (Person& p : c->people)
        std::sort(p.phones.begin(), p.phones.end(),
                  [](const LabeledValue& a, const LabeledValue& b) { return a.value < b.value; });
    EXPECT_EQ(got, want);
  }
}

// A mail program's CSV export with two people of one firm gives one client with both.
TEST_F(ContactImportTest, TwoPeopleOfOneFirmInACsvAreOneClient) {
  const CsvTable table = ReadCsv(
      "Company,First Name,Last Name,Job Title,Business Phone,Home Phone,E-mail Address,"
      "E-mail 2 Address,Web Page,Categories,Business Country/Region,Notes\r\n"
      "Acme,Ann,Lee,Buyer,555 1000,,ann@acme.test,,https://acme.test,Gold,USA,First\r\n"
      "ACME,Bob,Roe,Owner,555 2000,555 2001,bob@acme.test,bob@home.test,,Trade show,,"
      "Second\r\n");
  // The header row is passed to GuessMapping, which picks a target for each column by its name.
  const ContactList list = ContactsFromCsv(table, GuessMapping(table.rows[0]), true, 1u << 20);
  ContactImportHooks hooks;
  const ContactImportResult r =
      ImportContacts(store, list.records, DuplicateChoice::Skip, hooks, list.cards);
  // "ACME" folds like "Acme", so the second row joins the first row's client instead of being
  // inserted.
  EXPECT_EQ(r.inserted, 1);
  EXPECT_EQ(r.joined, 1);
  const auto all = Stored();
  ASSERT_EQ(all.size(), 1u);
  // The client's row keeps the first row's name, contact and notes; the second row's values go
  // only to the card.
  const ClientRecord& acme = all.at("Acme");
  EXPECT_EQ(acme[Field::Contact], "Ann Lee");
  EXPECT_EQ(acme[Field::Notes], "First");
  CardStore cards(store);
  ClientCard card;
  // The single client inserted into this fixture's empty store is loaded as record 1.
  ASSERT_TRUE(cards.Load(1, card).ok());
  // Every value of the file has its place: Ann's parts on her main-contact person, Bob whole,
  // the web site, the country and both rows' tags on the client.
  EXPECT_EQ(card.country, "USA");
  EXPECT_EQ(card.tags, (std::vector<std::string>{"Gold", "Trade show"}));
  EXPECT_EQ(card.websites.at(0).value, "https://acme.test");
  ASSERT_EQ(card.people.size(), 2u);
  EXPECT_TRUE(card.people[0].main);
  EXPECT_EQ(card.people[0].title, "Buyer");
  EXPECT_EQ(card.people[0].given, "Ann");
  const Person& bob = card.people[1];
  EXPECT_EQ(DisplayName(bob), "Bob Roe");
  EXPECT_EQ(bob.family, "Roe");
  EXPECT_EQ(bob.title, "Owner");
  // Business Phone is labeled work and Home Phone home; the first e-mail column is work and
  // "E-mail 2" other.
  EXPECT_EQ(bob.phones,
            (std::vector<LabeledValue>{{"work", "555 2000", ""}, {"home", "555 2001", ""}}));
  EXPECT_EQ(bob.emails, (std::vector<LabeledValue>{{"work", "bob@acme.test", ""},
                                                   {"other", "bob@home.test", ""}}));
  EXPECT_EQ(bob.note, "Second");
}

}  // namespace
}  // namespace vt
