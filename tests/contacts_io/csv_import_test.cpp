/*
 * Tests the CSV side of contact import. ReadCsv has to find the delimiter and the text encoding,
 * read quoted values and mixed line ends, and report refused rows while keeping the rest of the
 * file. GuessMapping turns the headers of common exports into field numbers, or into extra targets
 * such as name parts and a home phone, and MappingText and MappingField convert between a target
 * and its name. RowToContact and ContactsFromCsv then put each row's values into a client record,
 * its notes, or the card's people, tags, web sites and addresses. Most tests are tables of cases,
 * each run under SCOPED_TRACE with its name.
 */
#include "contacts_io/csv_import.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/day_serial.h"

namespace vt {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvRead, DelimitersEncodingsAndQuoting) {
  struct Case {
    const char* name;
    std::string bytes;
    char delimiter;
    TextEncoding encoding;
    Rows rows;
  };
  // Each case gives raw file bytes and the delimiter, encoding and rows that ReadCsv is expected
  // to find in them.
  const std::vector<Case> cases = {
      {"comma, CR LF, quoted comma and doubled quote",
       "Name,Note\r\n\"Smith, Jane\",\"She said \"\"hi\"\"\"\r\n",
       ',',
       TextEncoding::Utf8,
       {{"Name", "Note"}, {"Smith, Jane", "She said \"hi\""}}},
      {"semicolon with a BOM and a line break inside quotes",
       "\xEF\xBB\xBFName;Notes;City\n\"M\xC3\xBCller\";\"line 1\nline 2\";K\xC3\xB6ln\n",
       ';',
       TextEncoding::Utf8Bom,
       {{"Name", "Notes", "City"}, {"M\u00fcller", "line 1\nline 2", "K\u00f6ln"}}},
      {"tab, Windows-1252, commas inside values, blank lines passed over",
       "Company\tCity\r\n\r\nCaf\xE9, Inc.\tZ\xFCrich\r\n\r\n",
       '\t',
       TextEncoding::Windows1252,
       {{"Company", "City"}, {"Caf\u00e9, Inc.", "Z\u00fcrich"}}},
      {"UTF-16 with its byte-order mark",
       std::string("\xFF\xFEN\0a\0;\0b\0\n\0x\0;\0y\0", 18),  // BOM and 8 units
       ';',
       TextEncoding::Utf16,
       {{"Na", "b"}, {"x", "y"}}},
      {"one column, no delimiter anywhere",
       "Name\nAcme\n",
       ',',
       TextEncoding::Utf8,
       {{"Name"}, {"Acme"}}},
      {"UTF-16 little-endian without a byte-order mark",
       std::string("N\0a\0;\0b\0\n\0x\0;\0\xE9\0", 16),
       ';',
       TextEncoding::Utf16,
       {{"Na", "b"}, {"x", "\u00e9"}}},
      {"UTF-16 big-endian without a byte-order mark",
       std::string("\0N\0a\0;\0b\0\n\0x\0;\x30\xA2", 16),
       ';',
       TextEncoding::Utf16,
       {{"Na", "b"}, {"x", "\u30a2"}}},
      {"Shift_JIS (its second byte a backslash in the last name)",
       "Company,Contact\r\n\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0\x95\x5C,\x8E\x52\x93\x63\r\n",
       ',',
       TextEncoding::ShiftJis,
       {{"Company", "Contact"}, {"\u682a\u5f0f\u4f1a\u793e\u8868", "\u5c71\u7530"}}},
      {"Windows-1252 accents that Shift_JIS could also read are still Windows-1252",
       "Firma\nG\xE4rtnerei\n",
       ',',
       TextEncoding::Windows1252,
       {{"Firma"}, {"G\u00e4rtnerei"}}},
      {"quotation marks escaped with a backslash; a value ending in one",
       "Name,Notes,Path\n\"Acme\",\"He said \\\"hi\\\"\",\"C:\\temp\\\"\n",
       ',',
       TextEncoding::Utf8,
       {{"Name", "Notes", "Path"}, {"Acme", "He said \"hi\"", "C:\\temp\\"}}},
      {"stray CRs in a note and CR CR LF line ends",
       "Name,Notes\r\r\nAcme,\"one\r\r\ntwo\rthree\r\nfour\"\r\r\nBeta,x\r\r\n",
       ',',
       TextEncoding::Utf8,
       {{"Name", "Notes"}, {"Acme", "one\ntwo\nthree\nfour"}, {"Beta", "x"}}},
      {"last line without a line break, short row",
       "a,b,c\n1,2",
       ',',
       TextEncoding::Utf8,
       {{"a", "b", "c"}, {"1", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvTable t = ReadCsv(c.bytes);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.delimiter, c.delimiter);
    EXPECT_EQ(t.encoding, c.encoding);
    // Rows are compared whole, so any missing or extra value fails the case.
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_TRUE(t.problems.empty());
  }
  // Each row starts on its own line, whatever ended the lines before it.
  EXPECT_EQ(ReadCsv("a\r\r\nb\r\r\n\"c\r\r\nd\rx\"\r\ne\n").rowLines,
            (std::vector<int>{1, 2, 3, 6}));
}

TEST(CsvRead, BadInputGivesMessagesAndKeepsTheRest) {
  // An empty file and a file of only line breaks both give the same error.
  EXPECT_EQ(ReadCsv("").error, "The file holds no rows.");
  EXPECT_EQ(ReadCsv("\r\n\r\n").error, "The file holds no rows.");
  // A file whose rows are all refused says why, not that it has none.
  std::string wide = "a";
  // The row has 1,000,001 columns, well beyond the limit of 1000.
  for (int i = 0; i < 1000000; ++i) wide += ",a";
  EXPECT_EQ(ReadCsv(wide + "\r\n").error,
            "Row 1 (line 1) has more than 1000 columns; it was not imported.");

  ContactLimits limits;
  limits.maxFieldBytes = 10;
  const CsvTable t = ReadCsv(
      "Name,Notes\nA,short\nB," + std::string(20, 'x') + "\nC,fine\nD,\"never closed\nE,x\n",
      limits);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[2][0], "C");
  EXPECT_EQ(t.rowLines[2], 4);
  ASSERT_EQ(t.problems.size(), 2u);
  EXPECT_EQ(t.problems[0], "Row 3 (line 3) has a value longer than 10 bytes; it was not imported.");
  EXPECT_EQ(t.problems[1],
            "A quotation mark opened at line 5 is never closed; the rest of the file from that "
            "row on was not imported.");
}

TEST(CsvMapping, HeadersOfCommonExports) {
  struct Case {
    const char* name;
    std::vector<std::string> header;
    std::vector<int> expected;
  };
  // Short names keep the tables of expected field numbers readable; _ marks a column that is not
  // imported.
  const int C = static_cast<int>(Field::Client), P = static_cast<int>(Field::Contact),
            Ph = static_cast<int>(Field::Phone), M = static_cast<int>(Field::Mobile),
            F = static_cast<int>(Field::Fax), E = static_cast<int>(Field::Email),
            A = static_cast<int>(Field::Address), Ci = static_cast<int>(Field::City),
            S = static_cast<int>(Field::State), Z = static_cast<int>(Field::Zip),
            N = static_cast<int>(Field::Notes), X = static_cast<int>(Field::Ext),
            G = static_cast<int>(Field::Gatekeeper), FF = static_cast<int>(Field::FollowFlag),
            FD = static_cast<int>(Field::FollowDate), Ac = static_cast<int>(Field::Action),
            _ = kNotImported;
  const std::vector<Case> cases = {
      {"desktop mail program",
       {"Title", "First Name", "Middle Name", "Last Name", "Company", "Business Street",
        "Business Street 2", "Business City", "Business State", "Business Postal Code",
        "Business Fax", "Business Phone", "Business Phone 2", "Mobile Phone", "E-mail Address",
        "E-mail 2 Address", "Notes", "Assistant's Name", "Home Street"},
       {kNamePrefix, kGivenName, kMiddleName, kFamilyName, C, A, A, Ci, S, Z, F, Ph, kOtherPhone, M,
        E, kOtherEmail, N, G, kHomeStreet}},
      {"web mail with a full name column",
       {"Name", "Given Name", "Family Name", "E-mail 1 - Value", "Phone 1 - Value",
        "Organization 1 - Name", "Address 1 - Street", "Address 1 - City"},
       {P, kGivenName, kFamilyName, E, Ph, C, A, Ci}},
      {"another CRM, odd spacing and case",
       {"  COMPANY NAME ", "contact", "Telephone", "Cell", "email", "ZIP", "Country", "Ext."},
       {C, P, Ph, M, E, Z, kClientCountry, X}},
      {"this program's own CSV export",
       {"Client", "Address", "City", "State", "Zip Code", "Contact", "Phone", "Extension", "Fax",
        "Mobile", "Gatekeeper", "Email", "Followup Flag", "Followup Date", "Action", "Notes"},
       {C, A, Ci, S, Z, P, Ph, X, F, M, G, E, FF, FD, Ac, N}},
      {"accented German headers", {"Firma", "Stra\u00dfe", "PLZ", "Ort"}, {C, A, Z, Ci}},
      {"unknown headers", {"Company", "Shoe Size"}, {C, _}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GuessMapping(c.header), c.expected);
  }
  EXPECT_EQ(MappingText(static_cast<int>(Field::Zip)), "Zip");
  EXPECT_EQ(MappingText(kNotImported), "None");
  // Lookup by name ignores case; an unknown name gives -1, which differs from kNotImported.
  EXPECT_EQ(MappingField("zip"), static_cast<int>(Field::Zip));
  EXPECT_EQ(MappingField("None"), kNotImported);
  EXPECT_EQ(MappingField("Nonsense"), -1);
  EXPECT_EQ(MappingText(kJobTitle), "Job Title");
  EXPECT_EQ(MappingField("home phone"), kHomePhone);
}

TEST(CsvMapping, RowsBecomeClients) {
  // Two columns map to Contact and two to Address, so their values must be joined.
  const std::vector<int> mapping = {
      static_cast<int>(Field::Contact),    static_cast<int>(Field::Contact),
      static_cast<int>(Field::Client),     static_cast<int>(Field::Address),
      static_cast<int>(Field::Address),    static_cast<int>(Field::FollowDate),
      static_cast<int>(Field::FollowFlag), kNotImported};
  // The values of the Contact columns are joined with a space and those of the Address columns
  // with ", "; the date becomes a day serial and "Yes" becomes "1".
  ImportedContact c = RowToContact(
      {"Jane", "Smith", " Acme ", "1 Main St", "Suite 5", "2026-06-15", "Yes", "z"}, mapping, 1000);
  EXPECT_EQ(c.skipped, "");
  EXPECT_EQ(c.record[Field::Client], "Acme");
  EXPECT_EQ(c.record[Field::Contact], "Jane Smith");
  EXPECT_EQ(c.record[Field::Address], "1 Main St, Suite 5");
  EXPECT_EQ(c.record[Field::FollowDate], std::to_string(DayToSerial(6, 15, 2026)));
  EXPECT_EQ(c.record[Field::FollowFlag], "1");

  // No company: the person's name names the client; a date that is no date goes to the notes.
  c = RowToContact({"Bob", "", "", "", "", "next week"}, mapping, 1000);
  EXPECT_EQ(c.record[Field::Client], "Bob");
  EXPECT_EQ(c.record[Field::FollowDate], "");
  EXPECT_EQ(c.record[Field::Notes], "Follow-up date: next week");
  ASSERT_EQ(c.notes.size(), 1u);

  // Only blanks in both name columns, so the row is skipped with this reason.
  EXPECT_EQ(RowToContact({"", " ", ""}, mapping, 1000).skipped, "has no client or contact name");
  // "0123456789012" is 13 bytes, more than the limit of 10 given as the last argument.
  EXPECT_EQ(RowToContact({"", "", "Acme", "0123456789012"}, mapping, 10).skipped,
            "has a value longer than 10 bytes");
}

// The numbered phone, e-mail and address columns of a web mail export go by each row's types;
// what no field of the row takes is kept on the card.
// Columns the client's row has no field for go to the row's person and the client's card.
TEST(CsvMapping, ColumnsWithoutARowFieldGoToTheCard) {
  struct Case {
    const char* header;
    const char* value;
    std::function<bool(const ImportedContact&)> landed;
  };
  auto person = [](const ImportedContact& c) {
    return c.card.people.empty() ? Person() : c.card.people.front();
  };
  // Each case pairs a header and a value with a check of where the value has to end up.
  const std::vector<Case> cases = {
      {"Job Title", "Buyer", [&](auto& c) { return person(c).title == "Buyer"; }},
      {"Department", "Sales", [&](auto& c) { return person(c).department == "Sales"; }},
      {"Organization 1 - Title", "Buyer", [&](auto& c) { return person(c).title == "Buyer"; }},
      {"Title", "Dr.", [&](auto& c) { return person(c).prefix == "Dr."; }},
      {"Suffix", "Jr.", [&](auto& c) { return person(c).suffix == "Jr."; }},
      {"Birthday", "4/1/1970", [&](auto& c) { return person(c).birthday == "1970-04-01"; }},
      {"Birthday", "--04-01", [&](auto& c) { return person(c).birthday == "--04-01"; }},
      {"Birthday", "0/0/00", [&](auto& c) { return c.card.people.empty(); }},
      {"Birthday", "spring",
       [&](auto& c) {
         // A value that is no date goes to the notes with its header as a label, and one note is
         // recorded.
         return c.record[Field::Notes] == "Birthday: spring" && c.notes.size() == 1;
       }},
      {"Home Phone", "555 1",
       [&](auto& c) {
         return person(c).phones == std::vector<LabeledValue>{{"home", "555 1", ""}};
       }},
      {"Pager", "555 2",
       [&](auto& c) {
         return person(c).phones == std::vector<LabeledValue>{{"pager", "555 2", ""}};
       }},
      {"Business Phone 2", "555 3",
       [&](auto& c) {
         return person(c).phones == std::vector<LabeledValue>{{"other", "555 3", ""}};
       }},
      {"E-mail 2 Address", "a@b.test",
       [&](auto& c) {
         return person(c).emails == std::vector<LabeledValue>{{"other", "a@b.test", ""}};
       }},
      {"Web Page", "https://acme.test",
       [&](auto& c) { return c.card.websites.at(0).value == "https://acme.test"; }},
      {"Country/Region", "France", [&](auto& c) { return c.card.country == "France"; }},
      {"Categories", "Gold;Trade show, Gold",
       [&](auto& c) {
         return c.card.tags == std::vector<std::string>{"Gold", "Trade show"};
       }},
      {"Group Membership", "* myContacts ::: Gold",
       [&](auto& c) {
         return c.card.tags == std::vector<std::string>{"myContacts", "Gold"};
       }},
      {"Home City", "Paris",
       [&](auto& c) {
         return c.card.addresses.at(0).city == "Paris" && c.card.addresses.at(0).label == "home";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + ": " + c.value);
    // Each case is a two-column row with Company first, so the client is always "Acme".
    const std::vector<std::string> header = {"Company", c.header};
    const ImportedContact got = RowToContact({"Acme", c.value}, GuessMapping(header), 1000);
    EXPECT_EQ(got.record[Field::Client], "Acme");
    EXPECT_TRUE(c.landed(got));
  }

  // First and last name make the contact's name when no column gives it whole, and are kept
  // as its parts.
  const std::vector<std::string> header = {"First Name", "Last Name", "Company"};
  // The name is made from the given and family parts, which are also kept on a main-contact
  // person.
  const ImportedContact ann = RowToContact({"Ann", "Lee", "Acme"}, GuessMapping(header), 1000);
  EXPECT_EQ(ann.record[Field::Contact], "Ann Lee");
  ASSERT_EQ(ann.card.people.size(), 1u);
  EXPECT_TRUE(ann.card.people[0].main);
  EXPECT_EQ(ann.card.people[0].given, "Ann");
  EXPECT_EQ(ann.card.people[0].family, "Lee");
}

TEST(CsvMapping, WebMailGroupsGoByTheirTypes) {
  // Jane's types decide the fields. Her Work number fills Phone and her Work Fax fills Fax. The
  // Mobile value holds two numbers: the first fills Mobile and the second goes to her person. Her
  // Home number and Home e-mail also go to her person. Address 1 (Work) fills the row's address
  // and gives the card's country, and Address 2 (Home) is added to the card's addresses.
  const std::string file =
      "Name,Organization 1 - Name,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,"
      "E-mail 2 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,"
      "Phone 3 - Type,Phone 3 - Value,Phone 4 - Type,Phone 4 - Value,Address 1 - Type,"
      "Address 1 - Formatted,Address 1 - Street,Address 1 - City,Address 1 - Region,"
      "Address 1 - Postal Code,Address 1 - Country,Address 2 - Type,Address 2 - Street,"
      "Address 2 - City\r\n"
      "Jane Doe,Acme,* Home,jane@home.example,Work,jane@acme.example,Home,555 0101,Mobile,"
      "555 0102 ::: 555 0103,Work Fax,555 0104,Work,555 0105,Work,\"1 Main St\nSpringfield\","
      "1 Main St,Springfield,IL,62701,USA,Home,2 Elm Rd,Shelbyville\r\n"
      "Bob Roe,,,,,,Other,555 0200,,,,,,,,,,,,,,,,\r\n";
  const CsvTable table = ReadCsv(file);
  // The header plus two rows: the quoted line break in Address 1 - Formatted does not start a new
  // row.
  ASSERT_EQ(table.rows.size(), 3u);
  std::vector<int> mapping = GuessMapping(table.rows[0]);
  const ContactList list = ContactsFromCsv(table, mapping, true, 1000);
  ASSERT_EQ(list.records.size(), 2u);
  ClientRecord jane, bob;
  list.records.CopyTo(0, jane);
  list.records.CopyTo(1, bob);
  EXPECT_EQ(jane[Field::Client], "Acme");
  EXPECT_EQ(jane[Field::Contact], "Jane Doe");
  EXPECT_EQ(jane[Field::Phone], "555 0105");
  EXPECT_EQ(jane[Field::Mobile], "555 0102");
  EXPECT_EQ(jane[Field::Fax], "555 0104");
  EXPECT_EQ(jane[Field::Email], "jane@acme.example");
  EXPECT_EQ(jane[Field::Address], "1 Main St");
  EXPECT_EQ(jane[Field::City], "Springfield");
  EXPECT_EQ(jane[Field::State], "IL");
  EXPECT_EQ(jane[Field::Zip], "62701");
  // What the row has no field for goes to Jane's card: her further numbers and address, and
  // the country of the address in the row.
  EXPECT_EQ(jane[Field::Notes], "");
  const ClientCard& card = list.cards.at(0);
  EXPECT_EQ(card.country, "USA");
  EXPECT_EQ(card.addresses,
            (std::vector<PostalAddress>{{"home", "2 Elm Rd", "Shelbyville", "", "", ""}}));
  ASSERT_EQ(card.people.size(), 1u);
  EXPECT_EQ(card.people[0].phones,
            (std::vector<LabeledValue>{{"home", "555 0101", ""}, {"mobile", "555 0103", ""}}));
  EXPECT_EQ(card.people[0].emails, (std::vector<LabeledValue>{{"home", "jane@home.example", ""}}));
  EXPECT_EQ(bob[Field::Phone], "555 0200");  // a type of no field of its own: still the phone
  EXPECT_EQ(bob[Field::Notes], "");

  // A group column the user maps elsewhere is that field's, as any column.
  mapping[7] = static_cast<int>(Field::Notes);  // Phone 1 - Value
  const ContactList remapped = ContactsFromCsv(table, mapping, true, 1000);
  // Once remapped, the column fills Notes, and Bob's row no longer gets that phone.
  EXPECT_EQ(remapped.records.field(1, Field::Notes), "555 0200");
  EXPECT_EQ(remapped.records.field(1, Field::Phone), "");
}

}  // namespace
}  // namespace vt
