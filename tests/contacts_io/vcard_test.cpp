/*
 * Tests the vCard reader and writer against each other and against hand-written cards. ReadVCards
 * splits bytes into cards, keeping per-card notes and file-level problems or a single error, and
 * CardToContact turns one card into an ImportedContact: the client row, a ClientCard for values
 * with no column, notes, and a reason when the card is skipped. ReadVCardContacts runs both steps
 * and returns a ContactList. ContactLimits bounds file size, line length, value length, properties
 * per card and card count. The writing tests feed WriteVCard output back through the same reader,
 * so a change on either side shows up here.
 */
#include "contacts_io/vcard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/client_file.h"
#include "core/text_util.h"

namespace vt {
namespace {

// Reads every card with the default limits and converts each one using the default maxFieldBytes.
// When fileOut is given, it receives the whole VCardFile, so a test can show the file's error or
// problems when the contact count is not what it expects.
std::vector<ImportedContact> Contacts(std::string_view bytes, VCardFile* fileOut = nullptr) {
  const VCardFile file = ReadVCards(bytes);
  std::vector<ImportedContact> out;
  for (const VCard& card : file.cards)
    out.push_back(CardToContact(card, ContactLimits{}.maxFieldBytes));
  if (fileOut != nullptr) *fileOut = file;
  return out;
}

// One hand-written card and the client row it must produce.
struct CardCase {
  const char* name;
  const char* text;
  ClientRecord expected;  // only the fields set here are compared... all of them, in fact
};

// A field named twice takes the later value, because each pair assigns over the one before.
ClientRecord Rec(std::initializer_list<std::pair<Field, const char*>> fields) {
  ClientRecord r;
  for (const auto& [f, v] : fields) r[f] = v;
  return r;
}

// Cards in the styles of the common producers, each with the client it must give.
TEST(VCardRead, ProducerStyles) {
  // Each case must give exactly one contact. In the first, the preferred WORK number wins Phone
  // over HOME, the item1 group ties its number to the Mobile label, the street and extended parts
  // join as "1 Main St, Suite 5", and the photo stays out of the row. In the second, with no ORG,
  // FN names the client, the tel URI loses "tel:" and puts ext=42 into Ext, and escapes are
  // undone. In the fourth, FN equal to ORG leaves Contact empty. In the fifth, N "Doe;John" gives
  // "John Doe" and the WORK e-mail is chosen over HOME.
  const std::vector<CardCase> cases = {
      {"phone export 3.0 with grouped labels and a photo",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane;Q.;Dr.;\r\nFN:Dr. Jane Q. Smith\r\n"
       "ORG:Acme Supplies;Sales\r\nitem1.TEL:+1 555 0100\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n"
       "TEL;type=WORK;type=VOICE;type=pref:+1 555 0199\r\nTEL;type=HOME:+1 555 0111\r\n"
       "EMAIL;type=INTERNET;type=WORK;type=pref:jane@acme.example\r\n"
       "item2.ADR;type=WORK:;Suite 5;1 Main St;Springfield;IL;62701;USA\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDB\r\n"
       " QNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDA\r\nEND:VCARD\r\n",
       Rec({{Field::Client, "Acme Supplies"},
            {Field::Contact, "Dr. Jane Q. Smith"},
            {Field::Phone, "+1 555 0199"},
            {Field::Mobile, "+1 555 0100"},
            {Field::Email, "jane@acme.example"},
            {Field::Address, "1 Main St, Suite 5"},
            {Field::City, "Springfield"},
            {Field::State, "IL"},
            {Field::Zip, "62701"}})},
      {"mail program export 4.0 with tel URI and escapes",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Bob Jones\nN:Jones;Bob;;;\n"
       "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-555-555-0101;ext=42\n"
       "TEL;TYPE=work,fax:+1 555 0102\nEMAIL:bob@example.org\n"
       "NOTE:Met at the fair\\, 2024.\\nWants a quote\\; soon. C:\\\\temp\n"
       "ADR;TYPE=home:;;12 Elm Rd;Shelbyville;;;\nEND:VCARD\n",
       Rec({{Field::Client, "Bob Jones"},
            {Field::Contact, "Bob Jones"},
            {Field::Phone, "+1-555-555-0101"},
            {Field::Ext, "42"},
            {Field::Fax, "+1 555 0102"},
            {Field::Email, "bob@example.org"},
            {Field::Address, "12 Elm Rd"},
            {Field::City, "Shelbyville"},
            {Field::Notes, "Met at the fair, 2024.\nWants a quote; soon. C:\\temp"}})},
      {"2.1 with quoted-printable, soft line breaks, charset and bare types",
       "BEGIN:VCARD\r\nVERSION:2.1\r\n"
       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
       "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller\r\n"
       "ORG;CHARSET=WINDOWS-1252:Caf\xE9 \x80uro\r\n"
       "TEL;CELL;PREF:0170 1234567\r\nTEL;WORK;VOICE:030 123456\r\nTEL;FAX:030 123457\r\n"
       "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line that is lo=\r\n"
       "ng and soft-broken\r\nEND:VCARD\r\n",
       Rec({{Field::Client, "Caf\u00e9 \u20acuro"},
            {Field::Contact, "J\u00fcrgen M\u00fcller"},
            {Field::Phone, "030 123456"},
            {Field::Mobile, "0170 1234567"},
            {Field::Fax, "030 123457"},
            {Field::Notes, "First line\r\nSecond line that is long and soft-broken"}})},
      {"company card: FN repeats ORG, no contact person",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Widget Works\nORG:Widget Works\nN:;;;;\nEND:VCARD\n",
       Rec({{Field::Client, "Widget Works"}})},
      {"no FN or ORG: the name comes from N",
       "BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nEMAIL;INTERNET;HOME:a@x.example\n"
       "EMAIL;INTERNET;WORK:b@x.example\nEND:VCARD\n",
       Rec({{Field::Client, "John Doe"},
            {Field::Contact, "John Doe"},
            {Field::Email, "b@x.example"}})},
      {"base64 text value and 8-bit bytes that are not UTF-8",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Zo\xEB Ltd\nNOTE;ENCODING=b:SGVsbG8gd29ybGQ=\nEND:VCARD\n",
       Rec({{Field::Client, "Zo\u00eb Ltd"},
            {Field::Contact, "Zo\u00eb Ltd"},
            {Field::Notes, "Hello world"}})},
  };
  // In the third case, quoted-printable and each named charset are decoded, bare 2.1 types (CELL,
  // WORK, FAX) pick the columns, and a soft break joins "lo" and "ng". In the last case, a byte
  // that is not UTF-8 still comes out as valid text.
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    VCardFile file;
    const std::vector<ImportedContact> got = Contacts(c.text, &file);
    // On failure, shows the first per-card problem, or the file's error when there is no problem.
    ASSERT_EQ(got.size(), 1u) << (file.problems.empty() ? file.error : file.problems[0]);
    EXPECT_EQ(got[0].skipped, "");
    // Fields are numbered from 1, while kFieldColumns is indexed from 0, hence f - 1 for the
    // column name. Every field is compared, so any field a case leaves unset must come back equal
    // to the record's default.
    for (int f = 1; f <= kFieldCount; ++f)
      EXPECT_EQ(got[0].record.at(f), c.expected.at(f)) << kFieldColumns[f - 1];
    // Every value must be valid UTF-8, whatever character set or encoding the card used.
    for (const std::string& v : got[0].record.values) EXPECT_TRUE(IsValidUtf8(v));
  }
}

TEST(VCardRead, ManyCardsWithBrokenOnesReportedPerCard) {
  const std::string text =
      "junk before\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First\r\nEND:VCARD\r\n"
      " stray folded line\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nthis line has no colon\r\nFN:Second\r\n"
      "X-UNKNOWN;FOO=bar:whatever\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:555 0100\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Outer\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\n"
      "END:VCARD\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut off\r\n";
  // The text is read with the default limits, so any problem here comes from the damage itself and
  // not from a limit.
  VCardFile file;
  const std::vector<ImportedContact> got = Contacts(text, &file);
  // Four contacts: the card with only a TEL is returned with a skip reason rather than dropped,
  // and the card nested under AGENT adds none.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].record[Field::Client], "First");
  EXPECT_EQ(got[1].record[Field::Client], "Second");
  // The colon-less line gives the second card's only note, so X-UNKNOWN;FOO=bar adds none.
  ASSERT_EQ(got[1].notes.size(), 1u);
  EXPECT_EQ(got[1].notes[0], "Line 9 is not a property and was left out.");
  EXPECT_EQ(got[2].skipped, "has no name (no ORG, FN or N)");
  EXPECT_EQ(got[3].record[Field::Client], "Outer");  // the card inside is passed over
  // Only the card without END:VCARD becomes a file-level problem. The junk line, the stray folded
  // line and the nested card are not reported.
  ASSERT_EQ(file.problems.size(), 1u);
  EXPECT_EQ(file.problems[0], "Card 5 (line 25) has no END:VCARD line; it was not imported.");
}

// CSV text and a binary header both fail with the same error. LooksLikeVCard still accepts a
// byte-order mark, a blank first line and a lower-case begin:vcard.
TEST(VCardRead, FilesThatAreNotVCards) {
  EXPECT_EQ(ReadVCards("Name,Phone\nA,1\n").error,
            "The file holds no vCard: there is no BEGIN:VCARD line.");
  // The length 11 is given explicitly, so the embedded NUL bytes are kept in the string.
  EXPECT_EQ(ReadVCards(std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)).error,
            "The file holds no vCard: there is no BEGIN:VCARD line.");
  EXPECT_TRUE(LooksLikeVCard("\xEF\xBB\xBF\r\nbegin:vcard\r\n"));
  EXPECT_FALSE(LooksLikeVCard("Name,Phone\n"));
  ContactLimits small;
  // The 27-byte text exceeds maxFileBytes of 10, so the size error is set and no card is read.
  small.maxFileBytes = 10;
  EXPECT_EQ(ReadVCards("BEGIN:VCARD\nFN:x\nEND:VCARD\n", small).error,
            "The file is larger than 10 bytes.");
}

// The line limit is applied by ReadVCards to the unfolded line, and the field limit by
// CardToContact. The first NOTE is 5 + 90 + 90 = 185 bytes once joined, over 100, so it is dropped
// with a note. The second NOTE, of 60 bytes, fits the line but not the 50-byte field, so the whole
// contact is skipped.
TEST(VCardRead, LimitsGiveMessagesPerCard) {
  ContactLimits limits;
  limits.maxLineBytes = 100;
  limits.maxFieldBytes = 50;
  limits.maxPropertiesPerCard = 5;
  limits.maxRecords = 3;
  std::string text;
  // A photo past the line limit is passed over like any photo; a note is reported.
  text += "BEGIN:VCARD\nFN:Huge\nNOTE:" + std::string(90, 'n') + "\n " + std::string(90, 'n') +
          "\nPHOTO;ENCODING=b:" + std::string(90, 'A') + "\n " + std::string(90, 'A') +
          "\nEND:VCARD\n";
  text += "BEGIN:VCARD\nFN:Long note\nNOTE:" + std::string(60, 'x') + "\nEND:VCARD\n";
  // FN plus five TEL lines make six properties, one over the limit of five, so the card is
  // rejected.
  text += "BEGIN:VCARD\nFN:Many\nTEL:1\nTEL:2\nTEL:3\nTEL:4\nTEL:5\nEND:VCARD\n";
  // This is the fourth card, past maxRecords of 3.
  text += "BEGIN:VCARD\nFN:One too many\nEND:VCARD\n";
  const VCardFile file = ReadVCards(text, limits);
  // Two cards survive. The rejected card 3 still counts toward maxRecords, so the fourth is never
  // read.
  ASSERT_EQ(file.cards.size(), 2u);
  ASSERT_EQ(file.cards[0].notes.size(), 1u);
  EXPECT_EQ(file.cards[0].notes[0],
            "The NOTE value at line 3 is longer than 100 bytes and was left out.");
  EXPECT_EQ(CardToContact(file.cards[1], limits.maxFieldBytes).skipped,
            "has a NOTE value longer than 50 bytes");
  ASSERT_EQ(file.problems.size(), 2u);
  EXPECT_EQ(file.problems[0], "Card 3 (line 12) has more than 5 properties; it was not imported.");
  EXPECT_EQ(file.problems[1], "Only the first 3 cards were read; the rest of the file was not.");
}

// Damage that used to make cards vanish unseen: every card of the file comes in, or is
// named as not imported; a value left out names its client.
TEST(VCardRead, DamagedCardsAreReadOrNamedNeverLostUnseen) {
  const auto card = [](const std::string& name, const std::string& begin = "BEGIN:VCARD",
                       const std::string& end = "END:VCARD", const std::string& version = "3.0") {
    return begin + "\r\nVERSION:" + version + "\r\nFN:" + name + "\r\n" + end + "\r\n";
  };
  // A single NUL byte.
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> clients, problems, shortened;
  };
  // NUL bytes are removed, so all three cards in the first case are read and "B\0ob" becomes
  // "Bob". A 3.0 card missing END is closed by the next BEGIN, so the card after it is still read.
  // A 2.1 card missing END takes the next card as nested, as AGENT does, so that card is lost too
  // and is named. A value over the line limit is listed in shortened with its card number, line
  // and client name.
  const std::vector<Case> cases = {
      {"NULs in the BEGIN line, a value and the END line",
       card("Ann", "BEGIN:VCARD" + nul) + card("B" + nul + "ob", "BEGIN:VC" + nul + "ARD") +
           card("Cy", "BEGIN:VCARD", "END:VC" + nul + "ARD"),
       {"Ann", "Bob", "Cy"},
       {},
       {}},
      {"a BEGIN line that is no BEGIN:VCARD",
       card("Ann") + card("Bob", "BEGIN:VCRD") + card("Cy"),
       {"Ann", "Cy"},
       {"Lines 5 to 8 hold a card without a BEGIN:VCARD line; it was not imported."},
       {}},
      {"a 3.0 card without its END line",
       card("Ann") + card("Bob", "BEGIN:VCARD", "") + card("Cy"),
       {"Ann", "Cy"},
       {"Card 2 (line 5) has no END:VCARD line; it was not imported."},
       {}},
      {"a 2.1 card without its END line holds the next",
       card("Ann", "BEGIN:VCARD", "END:VCARD", "2.1") + card("Bob", "BEGIN:VCARD", "", "2.1") +
           card("Cy"),
       {"Ann"},
       {"Card 2 (line 5) has no END:VCARD line; it was not imported.",
        "The card at line 9 lies inside Card 2 (line 5); it was not imported."},
       {}},
      {"a note on one line past the line limit",
       "BEGIN:VCARD\r\nFN:Ann\r\nNOTE:" + std::string(500, 'x') + "\r\nEND:VCARD\r\n",
       {"Ann"},
       {},
       {"Card 1 (line 1) \"Ann\": The NOTE value at line 3 is longer than 100 bytes and was left "
        "out."}},
  };
  // Only the line limit is lowered; every other limit keeps its default.
  ContactLimits limits;
  limits.maxLineBytes = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContactList list = ReadVCardContacts(c.text, limits);
    std::vector<std::string> clients;
    // Collects the client names in row order, so a card that was lost or reordered fails the
    // comparison.
    for (std::size_t i = 0; i < list.records.size(); ++i)
      clients.emplace_back(list.records.field(i, Field::Client));
    EXPECT_EQ(clients, c.clients);
    EXPECT_EQ(list.problems, c.problems);
    EXPECT_EQ(list.shortened, c.shortened);
  }
}

// A stray control byte inside an address part stays in that part: no field takes the next
// part's text and the country is not lost. Lines may end with a bare CR.
TEST(VCardRead, AddressPartsKeepTheirFields) {
  // Lines end with a bare CR, and 0x1F sits inside each street. The work address fills the row,
  // its country goes to card.country, and the home address is kept whole in card.addresses.
  const std::vector<ImportedContact> got = Contacts(
      "BEGIN:VCARD\rFN:Kim\rADR;TYPE=work:;;1 Main\x1fSt;Town;ST;111;Land\r"
      "ADR;TYPE=home:;;2 Side\x1fRd;Village;;222;Other Land\rEND:VCARD\r");
  ASSERT_EQ(got.size(), 1u);
  const ClientRecord& r = got[0].record;
  EXPECT_EQ(r[Field::Address], "1 Main\x1fSt");
  EXPECT_EQ(r[Field::City], "Town");
  EXPECT_EQ(r[Field::State], "ST");
  EXPECT_EQ(r[Field::Zip], "111");
  // Notes stays empty, so nothing from an address part spills there.
  EXPECT_EQ(r[Field::Notes], "");
  EXPECT_EQ(got[0].card.country, "Land");
  EXPECT_EQ(
      got[0].card.addresses,
      (std::vector<PostalAddress>{{"home", "2 Side\x1fRd", "Village", "", "222", "Other Land"}}));
}

// What has no column of the row lands in the card: the person's name parts, title, further
// numbers and e-mails, the web sites, tags, the UID and every property the program does not
// read, kept as written.
TEST(VCardRead, EveryValueOfACardHasAPlace) {
  // The work TEL and the work EMAIL take row columns, so the person keeps only the home and pager
  // numbers and the home address. The unknown properties are kept as written, but REV does not
  // appear in kept.
  const std::vector<ImportedContact> got = Contacts(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:abc-1\r\nN:Smith;Jane;Q.;Dr.;\r\nFN:Dr. Jane Q. Smith\r\n"
      "ORG:Acme Supplies;Sales\r\nTITLE:Buyer\r\nROLE:Decides\r\nBDAY:19700401\r\n"
      "TEL;TYPE=WORK:1\r\nTEL;TYPE=HOME:2\r\nTEL;TYPE=PAGER:3\r\nEMAIL;TYPE=WORK:a@x.test\r\n"
      "EMAIL;TYPE=HOME:b@x.test\r\nURL:https://acme.test\r\nCATEGORIES:Gold,Trade\\, show\r\n"
      "NICKNAME:Jay\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nREV:20200101T000000Z\r\n"
      "END:VCARD\r\n");
  ASSERT_EQ(got.size(), 1u);
  const ClientCard& card = got[0].card;
  EXPECT_EQ(card.uid, "abc-1");
  // The escaped comma stays inside its tag, so "Trade\\, show" is one tag rather than two.
  EXPECT_EQ(card.tags, (std::vector<std::string>{"Gold", "Trade, show"}));
  EXPECT_EQ(card.websites.at(0).value, "https://acme.test");
  // The folded photo is joined back onto one line in kept.
  EXPECT_EQ(card.kept, "NICKNAME:Jay\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAABBBB\r\n");
  ASSERT_EQ(card.people.size(), 1u);
  const Person& p = card.people[0];
  EXPECT_TRUE(p.main);
  EXPECT_EQ(p.family + "|" + p.given + "|" + p.additional + "|" + p.prefix, "Smith|Jane|Q.|Dr.");
  // Sales, the second ORG component, becomes the department, and BDAY 19700401 is rewritten as
  // 1970-04-01.
  EXPECT_EQ(p.title + "|" + p.role + "|" + p.department + "|" + p.birthday,
            "Buyer|Decides|Sales|1970-04-01");
  EXPECT_EQ(p.phones, (std::vector<LabeledValue>{{"home", "2", ""}, {"pager", "3", ""}}));
  EXPECT_EQ(p.emails, (std::vector<LabeledValue>{{"home", "b@x.test", ""}}));
  EXPECT_EQ(got[0].record[Field::Notes], "");
}

// The cards of a VCardFile keep what they read (folded, decoded and lower-cased texts too) after
// the bytes they were read from are gone, and copies of them share it.
TEST(VCardRead, CardsOutliveTheBytesTheyWereReadFrom) {
  std::string bytes =
      "BEGIN:VCARD\r\nFN:Ann Lee\r\nORG:North\r\n  Wind Ltd\r\n"
      "item2.TEL:111\r\nITEM2.X-ABLabel:Mobile\r\nTEL;TYPE=WORK:222\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Caf=E9 at=\r\n  noon\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:Bo\r\nNOTE:second card\r\nEND:VCARD\r\n";
  std::vector<VCard> cards;
  {
    const VCardFile file = ReadVCards(bytes);
    ASSERT_EQ(file.cards.size(), 2u);
    // The cards are copied out before the file goes out of scope.
    cards = file.cards;
  }
  // The source bytes are overwritten and freed, so any card that still pointed into them would
  // read garbage below.
  std::fill(bytes.begin(), bytes.end(), 'x');
  bytes.clear();
  bytes.shrink_to_fit();
  const ImportedContact first = CardToContact(cards[0], ContactLimits{}.maxFieldBytes);
  EXPECT_EQ(first.record[Field::Client], "North Wind Ltd");
  EXPECT_EQ(first.record[Field::Contact], "Ann Lee");
  EXPECT_EQ(first.record[Field::Mobile], "111");
  EXPECT_EQ(first.record[Field::Phone], "222");
  EXPECT_EQ(first.record[Field::Notes], "Caf\u00e9 at noon");
  // Six properties: FN, ORG, TEL, X-ABLabel, TEL and NOTE. Index 4 is TEL;TYPE=WORK, whose type is
  // lower-cased.
  ASSERT_EQ(cards[0].properties.size(), 6u);
  EXPECT_EQ(cards[0].properties[2].group, "item2");
  // types holds string_views, so the lower-cased "work" must live in storage that the copied card
  // owns.
  EXPECT_EQ(cards[0].properties[4].types, std::vector<std::string_view>{"work"});
  EXPECT_EQ(CardToContact(cards[1], ContactLimits{}.maxFieldBytes).record[Field::Notes],
            "second card");
}

// A value folded 400,000 times, or as many quoted-printable soft line breaks, comes back whole.
// (Joining a piece once looked at the whole line again: 400,000 folds took minutes; the reader
// is linear in them now.)
TEST(VCardRead, AValueOfManyFoldsIsJoinedWhole) {
  // Each piece adds one 'x' to the note. A join that rescanned the line on each piece would take
  // quadratic time at this count.
  constexpr int kFolds = 400000;
  struct Case {
    const char* what;
    std::string head, piece, tail;
  };
  // In the second case, each "=" at a line end is a quoted-printable soft break. The tail ends the
  // last one on an empty line, then ends the value.
  const std::vector<Case> cases = {
      {"folded lines", "VERSION:3.0\r\nFN:Folded\r\nNOTE:start", "\r\n x", "\r\n"},
      {"soft line breaks",
       "VERSION:2.1\r\nFN:Folded\r\nNOTE;ENCODING=QUOTED-PRINTABLE:start=", "\r\nx=", "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "BEGIN:VCARD\r\n" + c.head;
    for (int i = 0; i < kFolds; ++i) file += c.piece;
    file += c.tail + "END:VCARD\r\n";
    const VCardFile read = ReadVCards(file);
    ASSERT_EQ(read.cards.size(), 1u);
    EXPECT_EQ(CardToContact(read.cards[0], ContactLimits{}.maxFieldBytes).record[Field::Notes],
              "start" + std::string(kFolds, 'x'));
  }
}

// Every kind of line end, CR CR LF too (a CR LF file whose ends were converted once more):
// folded lines stay joined and no line is reported.
TEST(VCardRead, LineEndsOfEveryKindKeepFoldedLines) {
  // "\r\r\n" must count as one line end, not two. Otherwise the fold after it would follow a blank
  // line and stay split.
  for (const char* eol : {"\r\n", "\n", "\r", "\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eol)));
    std::string text;
    // The ADR fold splits "Springfield" mid-word, and the NOTE fold joins without a space, giving
    // "firstsecond".
    for (const char* line :
         {"BEGIN:VCARD", "VERSION:3.0", "FN:Kim Lee", "ADR;TYPE=work:;;1 Main St;Spri",
          " ngfield;IL;62701;", "NOTE:first", " second", "END:VCARD"})
      text += std::string(line) + eol;
    const ContactList list = ReadVCardContacts(text);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records.field(0, Field::City), "Springfield");
    EXPECT_EQ(list.records.field(0, Field::Notes), "firstsecond");
    // The message is built only on failure, when notes is not empty, so notes[0] exists whenever
    // it is read.
    EXPECT_TRUE(list.notes.empty()) << list.notes[0];
    EXPECT_TRUE(list.problems.empty());
  }
  // A long run of bare CRs is blank lines, read once.
  const ContactList crs =
      ReadVCardContacts("BEGIN:VCARD\rFN:A\r" + std::string(200000, '\r') + "END:VCARD\r");
  ASSERT_EQ(crs.records.size(), 1u);
}

// Character sets named by CHARSET (any the C library knows), and guessed for a file that names
// none: UTF-8 when a value's bytes are, else the file's legacy set (Shift_JIS or Windows-1252).
TEST(VCardRead, CharacterSetsNamedAndGuessed) {
  // "山田太郎" and "株式会社表" (the last with a "\" as its second byte) in Shift_JIS.
  const std::string yamada = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
  // The second byte of this value is a backslash, so it must not be taken as a vCard escape once
  // the value is decoded.
  const std::string company = "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\x95\x5C";
  struct Case {
    const char* what;
    std::string text;
    std::string client, contact, notes;
    std::vector<std::string> cardNotes;
  };
  // With no CHARSET named, values that are not UTF-8 are read as Shift_JIS, with one note per
  // value. Quoted-printable bytes that form valid UTF-8 are accepted without a note, while a raw
  // byte that is not UTF-8 is read as Windows-1252. An unknown set falls back as each message
  // states. A name shaped like a path is not handed to the converter.
  const std::vector<Case> cases = {
      {"Shift_JIS named",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=SHIFT_JIS:" + yamada +
           ";\r\nORG;CHARSET=Shift_JIS:" + company + "\r\nEND:VCARD\r\n",
       "\u682a\u5f0f\u4f1a\u793e\u8868",
       "\u5c71\u7530\u592a\u90ce",
       "",
       {}},
      {"Shift_JIS guessed for a file that names no set",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + yamada + "\r\nORG:" + company +
           "\r\nNOTE:\x83\x81\x83\x82\r\nEND:VCARD\r\n",
       "\u682a\u5f0f\u4f1a\u793e\u8868",
       "\u5c71\u7530\u592a\u90ce",
       "\u30e1\u30e2",
       {"The FN value at line 3 was not valid UTF-8 and was read as Shift_JIS.",
        "The ORG value at line 4 was not valid UTF-8 and was read as Shift_JIS.",
        "The NOTE value at line 5 was not valid UTF-8 and was read as Shift_JIS."}},
      {"ISO-8859-2 in quoted-printable",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:Iksi=F1ski;"
       "Jan\r\nEND:VCARD\r\n",
       "Jan Iksi\u0144ski",
       "Jan Iksi\u0144ski",
       "",
       {}},
      {"KOI8-R",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE\r\nEND:VCARD\r\n",
       "\u0418\u0432\u0430\u043d",
       "\u0418\u0432\u0430\u043d",
       "",
       {}},
      {"quoted-printable UTF-8 without a set, in a Windows-1252 file",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Iksi=C5=84ski;Jan\r\n"
       "NOTE:Caf\xE9\r\nEND:VCARD\r\n",
       "Jan Iksi\u0144ski",
       "Jan Iksi\u0144ski",
       "Caf\u00e9",
       {"The NOTE value at line 4 was not valid UTF-8 and was read as Windows-1252."}},
      {"a set nobody knows",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-NONSUCH:Ann\xE9\r\nEND:VCARD\r\n",
       "Ann\u00e9",
       "Ann\u00e9",
       "",
       {"The character set X-NONSUCH of FN (line 3) is not known; it was read as "
        "Windows-1252."}},
      {"a set name that is no name is not handed on",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=\"../../x\":Bo\r\nEND:VCARD\r\n",
       "Bo",
       "Bo",
       "",
       {"The character set ../../x of FN (line 3) is not known; it was read as UTF-8."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VCardFile file;
    const std::vector<ImportedContact> got = Contacts(c.text, &file);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record[Field::Client], c.client);
    EXPECT_EQ(got[0].record[Field::Contact], c.contact);
    EXPECT_EQ(got[0].record[Field::Notes], c.notes);
    // The card notes are compared as a whole, in order, so a missing or extra note also fails.
    EXPECT_EQ(got[0].notes, c.cardNotes);
  }
}

// UTF-16 in either byte order, with or without its byte-order mark.
TEST(VCardRead, Utf16WithOrWithoutByteOrderMark) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\u00eb \u5c71\u7530\r\nEND:VCARD\r\n";
  // Turns the UTF-8 card into code points, advancing by each character's byte length.
  std::u32string cps;
  for (std::size_t i = 0; i < card.size();) {
    const Utf8Char ch = DecodeUtf8(card, i);
    cps += ch.cp;
    i += ch.length;
  }
  for (const bool big : {false, true}) {
    for (const bool bom : {false, true}) {
      SCOPED_TRACE(std::string(big ? "BE" : "LE") + (bom ? " with BOM" : ""));
      std::string bytes;
      // Every code point here is below 0x10000, so two bytes hold each one. The optional FEFF mark
      // is written in the same byte order as the rest.
      for (const char32_t cp : std::u32string(bom ? U"\uFEFF" : U"") + cps) {
        const auto hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        bytes += big ? std::string{hi, lo} : std::string{lo, hi};
      }
      EXPECT_TRUE(LooksLikeVCard(bytes));
      const std::vector<ImportedContact> got = Contacts(bytes);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].record[Field::Client], "Zo\u00eb \u5c71\u7530");
    }
  }
}

// A card with only an e-mail address is named after it.
TEST(VCardRead, ACardWithOnlyAnAddressIsNamedAfterIt) {
  // Dots, underscores and hyphens split the local part into capitalized words, and a "+" tag is
  // dropped. A mixed-case part such as "JDoe" stays as it is, and surrounding blanks are trimmed.
  // An empty local part gives "". Text without an at sign is used whole.
  const std::vector<std::pair<const char*, const char*>> names = {
      {"jane.doe@example.com", "Jane Doe"},
      {"mary_ann-smith@x.example", "Mary Ann Smith"},
      {"info@acme.example", "Info"},
      {"JDoe@example.com", "JDoe"},
      {"bob+newsletter@example.com", "Bob"},
      {"  k.o@x.example ", "K O"},
      {"@example.com", ""},
      {"no-at-sign", "No At Sign"},
  };
  for (const auto& [address, name] : names) EXPECT_EQ(NameFromEmail(address), name) << address;

  // The first card has only e-mails, and the work one is preferred for the name. The second card's
  // local part "..." yields no name, so that card is skipped.
  const std::vector<ImportedContact> got = Contacts(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=home:a@x.example\r\n"
      "EMAIL;TYPE=work:jane.doe@example.com\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:...@x.example\r\nEND:VCARD\r\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].skipped, "");
  EXPECT_EQ(got[0].record[Field::Client], "Jane Doe");  // the address the card prefers
  EXPECT_EQ(got[0].record[Field::Contact], "Jane Doe");
  EXPECT_EQ(got[0].record[Field::Email], "jane.doe@example.com");
  EXPECT_EQ(got[0].notes, std::vector<std::string>{
                              "It has no name; \"Jane Doe\" was taken from its e-mail address."});
  EXPECT_EQ(got[1].skipped, "has no name (no ORG, FN or N)");
}

// Commas, semicolons and backslashes are escaped, and CR LF and a bare LF both become \n.
// UnescapeText undoes the escapes exactly.
TEST(VCardWrite, EscapesAndFoldsWithoutSplittingCharacters) {
  EXPECT_EQ(EscapeText("a,b;c\\d\r\ne\nf"), "a\\,b\\;c\\\\d\\ne\\nf");
  EXPECT_EQ(UnescapeText(EscapeText("a,b;c\\d\ne")), "a,b;c\\d\ne");
  // Other control characters (a bell, an escape sequence, a backspace, a NUL) are left out.
  EXPECT_EQ(EscapeText(std::string("Evil\a\x1b[2J\b\0Corp\tLtd\x7f", 20)), "Evil[2JCorp\tLtd");

  // Exactly 75 octets fit on one line, so no fold is added.
  const std::string shortLine(75, 'x');
  EXPECT_EQ(FoldLine(shortLine), shortLine + "\r\n");
  // 74 ASCII bytes then a two-byte character: it may not be split at octet 75.
  const std::string line = std::string(74, 'x') + "\u00e9" + std::string(100, 'y');
  const std::string folded = FoldLine(line);
  std::size_t start = 0;
  std::string unfolded;
  // Splits the folded text at each CR LF. Each piece must be at most 75 octets and valid UTF-8.
  // Continuation pieces lose their leading space, and the output's final CR LF ends the loop.
  while (start < folded.size()) {
    const std::size_t end = folded.find("\r\n", start);
    const std::string piece = folded.substr(start, end - start);
    EXPECT_LE(piece.size(), 75u);
    EXPECT_TRUE(IsValidUtf8(piece)) << piece;
    unfolded += start == 0 ? piece : piece.substr(1);
    start = end + 2;
  }
  EXPECT_EQ(unfolded, line);
}

// A client with every field set, using characters that need escaping (";", ",", a backslash, a
// newline), non-ASCII text and a note long enough to fold.
ClientRecord FullClient() {
  ClientRecord r;
  r[Field::Client] = "M\u00fcller & S\u00f6hne; Gro\u00dfhandel, Nord";
  r[Field::Address] = "Hauptstra\u00dfe 5, Hof 2";
  r[Field::City] = "K\u00f6ln";
  r[Field::State] = "NRW";
  r[Field::Zip] = "50667";
  r[Field::Contact] = "Anna Maria Schmidt";
  r[Field::Phone] = "0221 12345";
  r[Field::Ext] = "17";
  r[Field::Fax] = "0221 12346";
  r[Field::Mobile] = "0170 555";
  r[Field::Gatekeeper] = "Frau Weber";
  r[Field::Email] = "anna@mueller.example";
  r[Field::FollowFlag] = "1";
  r[Field::FollowDate] = "2461207";
  r[Field::Action] = "Call about the offer; bring samples";
  r[Field::Notes] = "Line one\nLine two with \\ backslash and a long text " + std::string(120, 'z');
  return r;
}

TEST(VCardWrite, RoundTripKeepsEveryField) {
  ClientRecord noContact;
  noContact[Field::Client] = "Solo Corp";
  noContact[Field::Phone] = "1";
  ClientRecord sameName;
  sameName[Field::Client] = "Jane Doe";
  sameName[Field::Contact] = "Jane Doe";
  for (VCardVersion version : {VCardVersion::V4, VCardVersion::V3}) {
    // Each record is written in both versions and read back: one with every field, one with no
    // contact, and one whose contact repeats the client name.
    for (const ClientRecord& rec : {FullClient(), noContact, sameName}) {
      const std::string card = WriteVCard(rec, version);
      const std::vector<ImportedContact> got = Contacts(card);
      ASSERT_EQ(got.size(), 1u);
      // The whole record must come back equal, field for field.
      EXPECT_EQ(got[0].record, rec) << card;
    }
  }
  const std::string v3 = WriteVCard(FullClient(), VCardVersion::V3);
  EXPECT_NE(v3.find("VERSION:3.0\r\n"), std::string::npos);
  // No name parts stored: the name is not split by guessing.
  EXPECT_NE(v3.find("N:;Anna Maria Schmidt;;;\r\n"), std::string::npos);
  EXPECT_NE(v3.find("TEL;TYPE=CELL:0170 555\r\n"), std::string::npos);
  EXPECT_NE(WriteVCard(noContact, VCardVersion::V3).find("N:;;;;\r\n"), std::string::npos);
  // A 3.0 card without a contact still gets an empty N, while a 4.0 card gets no N line at all.
  // The leading CR LF makes the search match N only at a line start, not inside "FN:".
  EXPECT_EQ(WriteVCard(noContact, VCardVersion::V4).find("\r\nN:"), std::string::npos);
}

// A phone's extension goes out in the form each version has for it and comes back to the same
// number and extension, for the client's own phone and for every number of its people.
TEST(VCardWrite, PhoneExtensionsInTheFormOfEachVersion) {
  // Version 4.0 uses a tel URI with ";ext=" when the number fits a URI as written, and a text
  // value with " ext. " otherwise. Version 3.0 always uses text. Work and home numbers also get
  // "voice"; cell and pager numbers do not.
  struct Case {
    VCardVersion version;
    LabeledValue phone;
    const char* line;  // the TEL line written for it
  };
  const Case cases[] = {
      {VCardVersion::V4,
       {"work", "+1-217-555-0142", "12"},
       "TEL;VALUE=uri;TYPE=work,voice:tel:+1-217-555-0142;ext=12"},
      {VCardVersion::V4,
       {"mobile", "(217)555.0199", "3"},
       "TEL;VALUE=uri;TYPE=cell:tel:(217)555.0199;ext=3"},
      // A number a URI cannot hold as written, an extension of words: a text value.
      {VCardVersion::V4, {"home", "0221 12345", "17"}, "TEL;TYPE=home,voice:0221 12345 ext. 17"},
      {VCardVersion::V4, {"work", "555", "Front desk"}, "TEL;TYPE=work,voice:555 ext. Front desk"},
      {VCardVersion::V3,
       {"work", "+1-217-555-0142", "12"},
       "TEL;TYPE=WORK,VOICE:+1-217-555-0142 ext. 12"},
      {VCardVersion::V3, {"pager", "555 9", "4"}, "TEL;TYPE=PAGER:555 9 ext. 4"},
      {VCardVersion::V3, {"home", "555 2", ""}, "TEL;TYPE=HOME,VOICE:555 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ClientRecord rec;
    rec[Field::Client] = "Acme";
    rec[Field::Contact] = "Ann Lee";
    Person bob;
    bob.fullName = "Bob Roe";
    // Bob carries the case's number plus a second work number.
    bob.phones = {c.phone, {"work", "555 1000", ""}};
    ClientCard card;
    card.people = {bob};
    // With people in the card, the writer emits a second card for Bob, so two contacts come back.
    const std::string text = WriteVCard(rec, c.version, card);
    EXPECT_NE(text.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << text;
    const std::vector<ImportedContact> got = Contacts(text);
    ASSERT_EQ(got.size(), 2u);
    // Bob's number and extension are looked for among the phones of the main contact rebuilt from
    // the second card.
    const Person back = MainContact(got[1].record, got[1].card);
    EXPECT_NE(std::find(back.phones.begin(), back.phones.end(), c.phone), back.phones.end())
        << text;

    // The client's own phone and extension travel the same way.
    ClientRecord own = rec;
    own[Field::Phone] = c.phone.value;
    own[Field::Ext] = c.phone.ext;
    // The client's own Phone and Ext go through the same version form and must come back
    // unchanged.
    const std::vector<ImportedContact> mine = Contacts(WriteVCard(own, c.version));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].record[Field::Phone], c.phone.value);
    EXPECT_EQ(mine[0].record[Field::Ext], c.phone.ext);
  }
  // An extension without a number keeps the program's own property.
  ClientRecord extOnly;
  extOnly[Field::Client] = "Acme";
  extOnly[Field::Ext] = "5";
  EXPECT_EQ(Contacts(WriteVCard(extOnly, VCardVersion::V3)).at(0).record, extOnly);
}

}  // namespace
}  // namespace vt
