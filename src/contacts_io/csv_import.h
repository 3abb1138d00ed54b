#pragma once
// CSV files of other address books: reading them whatever their delimiter and character set,
// guessing which column holds which client field, and turning rows into clients.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contacts_io/text_decode.h"
#include "contacts_io/vcard.h"

namespace vt {

struct CsvTable {
  char delimiter = ',';
  TextEncoding encoding = TextEncoding::Utf8;
  std::vector<std::vector<std::string>> rows;  // every row read, the header row included
  std::vector<int> rowLines;                   // the line each row starts on
  std::size_t columns = 0;                     // the most fields of any row
  std::vector<std::string> problems;           // rows left out, one sentence each
  std::string error;                           // the file cannot be read; "" when it can
};

// Comma, semicolon or tab: the one that splits the first rows into the same number (more
// than one) of fields most often; comma when none does.
char DetectDelimiter(std::string_view text);

// Reads the file: byte-order mark, UTF-8 or Windows-1252, the delimiter, quoted fields with
// doubled quotation marks and line breaks inside. Blank lines are passed over.
CsvTable ReadCsv(std::string_view bytes, const ContactLimits& limits = {},
                 const ReadProgress& progress = {});

// Field numbers of the mapping; 0 leaves a column out. 1 to kFieldCount are the client's
// fields; the numbers after them go to the client's card (core/address_book.h): the person of
// the row, the client's web sites, tags, country and home address.
constexpr int kNotImported = 0;
enum CardTarget : int {
  kJobTitle = kFieldCount + 1,
  kDepartment,
  kGivenName,
  kMiddleName,
  kFamilyName,
  kNamePrefix,
  kNameSuffix,
  kBirthday,
  kHomePhone,
  kPager,
  kOtherPhone,
  kOtherEmail,
  kWebSite,
  kTags,
  kClientCountry,
  kHomeStreet,
  kHomeCity,
  kHomeState,
  kHomeZip,
  kHomeCountry,
  kLastTarget = kHomeCountry
};
// The name of a mapping choice 1..kLastTarget as the wizard offers it ("Job Title").
std::string TargetName(int target);

// The field a column header names in the common address-book exports ("Company",
// "E-mail Address", "Mobile Phone", "Business Street", ...); kNotImported when none.
int GuessField(std::string_view header);
// The guesses for a whole header row. A field that takes one value goes to the first column
// that names it; a full-name column wins over first and last name columns.
std::vector<int> GuessMapping(const std::vector<std::string>& header);

// The numbered groups of columns of a common web mail export: "Phone 2 - Type" beside
// "Phone 2 - Value", "E-mail 1 - Type" beside "E-mail 1 - Value", and "Address 1 - Type"
// with "Address 1 - Street", "- City", "- Region", "- Postal Code", "- Country", "- PO Box",
// "- Extended Address". Each row's type words say where its values go.
struct CsvGroups {
  enum class Kind { None, Phone, Email, Address };
  enum class Part { Type, Value, Street, City, Region, PostalCode, Country, PoBox, Extended };
  struct Column {
    Kind kind = Kind::None;
    int number = 0;  // the group's number, 1 for "Phone 1 - ..."
    Part part = Part::Value;
    int guessed = 0;  // the field GuessField gives it: the group decides only while it is kept
  };
  std::vector<Column> columns;  // one for each column of the header
  bool any() const;
};
CsvGroups FindCsvGroups(const std::vector<std::string>& header);

// The settings-file text of a mapping choice ("Client", ..., "None") and back (-1: unknown).
std::string MappingText(int field);
int MappingField(std::string_view text);

// One row as a client. Columns mapped to the same field are joined (names with a blank,
// address lines with ", ", notes with a line break). Without a client name the contact's
// name is used (without that the name made of the name parts); without either the row is
// skipped. The card's targets fill the row's person (title, department, name parts, birthday,
// further numbers and e-mail addresses: one each per column) and the client's web sites, tags
// (a cell's are parted by "," ";" or ":::"), country and home address; a birthday that is no
// date goes to the notes.
// With groups, the columns of a numbered group still mapped as guessed go by their row's type:
// a mobile number to Mobile, a fax to Fax, a work number (else the first) to Phone; the
// preferred ("* ...") or work e-mail address and postal address to theirs; every other number
// and e-mail address to the row's person, every other address and the country to the card.
ImportedContact RowToContact(const std::vector<std::string>& row, const std::vector<int>& mapping,
                             std::size_t maxFieldBytes, const CsvGroups* groups = nullptr);

// Every row of the table as a client (the first one left out when it holds the column names),
// with the table's problems.
ContactList ContactsFromCsv(const CsvTable& table, const std::vector<int>& mapping,
                            bool firstRowIsHeader, std::size_t maxFieldBytes);

}  // namespace vt
