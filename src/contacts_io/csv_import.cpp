/*
 * Reads CSV contact files into a table of rows and turns each row into a client record plus a card
 * of people, numbers and addresses. ReadCsv decodes the bytes, picks a delimiter with
 * DetectDelimiter and splits records with ParseRecords, which caps each field and reports
 * progress. GuessMapping maps each header to a target: numbers 1 to kFieldCount are record fields,
 * higher ones up to kLastTarget are card-only targets named by kTargetNames. ContactsFromCsv then
 * runs RowToContact on each row. That call fills record fields, gathers card targets in
 * CardValues, sends grouped "Phone 1 - Value" style columns where each row's types say through
 * PlaceGroups, and skips rows with no name or an overlong value.
 */
#include "contacts_io/csv_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>

#include "core/address_book.h"
#include "core/day_serial.h"
#include "core/text_fold.h"
#include "core/text_util.h"

namespace vt {
namespace {

// Tried in this order by DetectDelimiter; only a strictly higher score replaces the choice, so on
// a tie the earlier delimiter wins.
constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};
// DetectDelimiter stops its probe parse after this many records for each delimiter.
constexpr std::size_t kProbeRecords = 20;
// A row with more fields than this is reported in the table's problems and left out of its rows.
constexpr std::size_t kMaxColumns = 1000;
// MappingText gives this for a column that is not imported, and MappingField reads it back with
// case ignored.
constexpr const char* kNoneText = "None";
// A read tells its progress after each this many bytes.
constexpr std::size_t kProgressStep = 256u << 10;
// A group number has at most this many digits ("Phone 12 - Value").
constexpr std::size_t kMaxGroupDigits = 2;
// Between the values of one cell of a group ("+1 555 0100 ::: +1 555 0101").
constexpr std::string_view kMultiValueSeparator = ":::";
// A birthday "M/D/YYYY" is taken with a year of these; any three numbers fit the room.
constexpr int kFirstBirthYear = 1000, kLastBirthYear = 9999;
constexpr std::size_t kBirthdayChars = 48;

// Calls row(fields, line) for each record; stops when it returns false. Returns false when a
// quotation mark is never closed (then the record it opened is not passed on).
struct ParseState {
  // Set when the text ends inside a quoted field; unclosedLine is then the line where that
  // unfinished record began.
  bool unclosed = false;
  int unclosedLine = 0;
  bool stopped = false;  // the progress hook said to stop
};

// Appends text to the field, which keeps at most one byte more than maxField: enough to tell
// that the value is too long.
void AppendCapped(std::string& field, std::string_view text, std::size_t maxField) {
  // Once the field is past maxField nothing more is added. Otherwise at most maxField + 1 - size
  // bytes are taken: with maxField 10, a field of 8 and a text of 5, three bytes go in, the field
  // holds 11, and endField sees 11 > 10 and marks the record too long. Memory stays bounded even
  // for a huge cell.
  if (field.size() <= maxField) field.append(text.substr(0, maxField + 1 - field.size()));
}

// The text with each CR LF, CR CR LF and lone CR made one LF.
std::string WithoutStrayCrs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    // crs walks the run of CRs: "a\r\r\nb" drops both CRs and the LF is copied on the next pass,
    // giving "a\nb", while "a\r\rb" gives "a\n\nb".
    std::size_t crs = i;
    while (crs < text.size() && text[crs] == '\r') ++crs;
    // Before an LF the CRs go (the LF comes next); else each CR is a line break.
    if (crs == text.size() || text[crs] != '\n') out.append(crs - i, '\n');
    // The loop's ++i then lands on the first character after the CR run.
    i = crs - 1;
  }
  return out;
}

// The row callback gets the fields (it may move them out), the line where the record began and
// whether a field passed maxField. It returns whether to go on. Plain and quoted runs are appended
// as whole chunks rather than byte by byte, so the text is walked once.
template <class RowFn>
ParseState ParseRecords(std::string_view text, char delim, std::size_t maxField, RowFn&& row,
                        const ReadProgress& progress = {}) {
  ParseState state;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the field began with a quotation mark
  bool tooLong = false;
  // line counts physical lines for messages; recordLine holds the line a record began on, so a
  // quoted value spanning lines is reported at its first line.
  int line = 1;
  int recordLine = 1;
  // field is cleared after the move so it can be used again, and wasQuoted is reset so the next
  // field may open a quote.
  auto endField = [&] {
    if (field.size() > maxField) tooLong = true;
    fields.push_back(std::move(field));
    field.clear();
    wasQuoted = false;
  };
  // A record whose only field is empty is a blank line and is never passed to row, so blank lines
  // neither count as rows nor shift row numbers. A line of just "," gives two empty fields and is
  // passed on.
  auto endRecord = [&]() -> bool {
    endField();
    const bool blank = fields.size() == 1 && fields[0].empty();
    bool go = true;
    const std::size_t count = fields.size();
    if (!blank) go = row(fields, recordLine, tooLong);
    // The row may have taken the fields: the next record has room for as many.
    fields.clear();
    fields.reserve(count);
    tooLong = false;
    return go;
  };
  const std::size_t n = text.size();
  std::size_t nextReport = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Reports at byte 0 and then each kProgressStep bytes; nextReport is set past i, so a chunk
    // that jumps over several steps still reports once.
    if (progress && i >= nextReport) {
      nextReport = i + kProgressStep;
      if (!progress(i, n)) {
        state.stopped = true;
        return state;
      }
    }
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // A quotation mark followed by the end, the delimiter or a line break is where a field can
        // close.
        const bool last =
            i + 1 == n || text[i + 1] == delim || text[i + 1] == '\r' || text[i + 1] == '\n';
        // Backslash case: the backslash already appended is replaced by the mark, so "say \"hi\"
        // now" reads as say "hi" now. A \" in closing position closes, so a value ending in a
        // backslash keeps it.
        if (i > 0 && text[i - 1] == '\\' && !last) {
          // A quotation mark escaped with a backslash, as some web mail exports write it: one
          // that ends the field (a value ending in "\") is the closing one.
          if (!field.empty() && field.back() == '\\') field.back() = '"';
        } else if (i + 1 < n && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          // After the closing mark, anything up to the delimiter is appended as plain text;
          // wasQuoted stops a later mark from opening a new quote.
          quoted = false;
        }
      } else {
        // Everything up to the next quotation mark, line breaks included; each line break
        // (CR LF, CR CR LF or a stray CR) is kept as one LF.
        std::size_t end = i;
        // Each LF counts a line; a run of CRs not followed by LF counts one line per CR, and a run
        // before an LF counts none, because the LF counts it.
        for (; end < n && text[end] != '"'; ++end) {
          if (text[end] == '\n') ++line;
          if (text[end] != '\r') continue;
          std::size_t crs = end;
          while (crs < n && text[crs] == '\r') ++crs;
          if (crs == n || text[crs] != '\n') line += static_cast<int>(crs - end);
          end = crs - 1;  // an LF after the CRs counts the line
        }
        // The chunk stops before the quotation mark at end; only a chunk holding a CR pays for the
        // copy WithoutStrayCrs makes.
        const std::string_view chunk = text.substr(i, end - i);
        if (chunk.find('\r') == std::string_view::npos) {
          AppendCapped(field, chunk, maxField);
        } else {
          AppendCapped(field, WithoutStrayCrs(chunk), maxField);
        }
        // The loop's ++i lands on the quotation mark (or the end), which is handled on the next
        // pass.
        i = end - 1;
      }
      continue;
    }
    // A quotation mark opens quoting only as a field's first character, so ab"c stays the literal
    // text ab"c.
    if (c == '"' && field.empty() && !wasQuoted) {
      quoted = true;
      wasQuoted = true;
      continue;
    }
    if (c == delim) {
      endField();
      continue;
    }
    // A CR run before an LF is swallowed with i on the LF. A lone CR run ends one record and adds
    // a line for each further CR; the empty records those extra CRs would make are blank and would
    // be skipped anyway.
    if (c == '\r' || c == '\n') {
      if (c == '\r') {
        // CR LF and CR CR LF are one line end, a lone CR is one too.
        std::size_t crs = i;
        while (crs < n && text[crs] == '\r') ++crs;
        if (crs < n && text[crs] == '\n') {
          i = crs;
        } else {
          line += static_cast<int>(crs - i - 1);  // CRs alone: blank lines after this one
          i = crs - 1;
        }
      }
      // The callback asked to stop: the returned state has neither unclosed nor stopped set.
      if (!endRecord()) return state;
      ++line;
      // The next record begins on the line after this line end.
      recordLine = line;
      continue;
    }
    // This character and the ones after it up to the next delimiter or line break.
    std::size_t end = i + 1;
    while (end < n && text[end] != delim && text[end] != '\r' && text[end] != '\n') ++end;
    // An unquoted run goes in whole up to the next delimiter or line break; any quotation marks
    // inside it are literal.
    AppendCapped(field, text.substr(i, end - i), maxField);
    i = end - 1;
  }
  // Records before the open quote were already passed on; the one it opened is dropped.
  if (quoted) {
    state.unclosed = true;
    state.unclosedLine = recordLine;
    return state;
  }
  // A last record with no line end after it. Text ending in "a," still gives ["a", ""], while text
  // ending in a line break leaves nothing pending.
  if (!field.empty() || !fields.empty()) endRecord();
  return state;
}

// Only lowercase ASCII letters and digits of the folded header survive, so spaces and punctuation
// drop out and "Phone 2 - Value" and "phone2value" share one key.
std::string HeaderKey(std::string_view header) {
  std::string key;
  for (char c : FoldName(header))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  return key;
}

// Built once on first use as a function-local static. Keys are HeaderKey forms and values are
// target numbers, either Field values or card-only targets. emplace keeps the first entry if a key
// were repeated, and the transparent comparator allows lookup without building a new key.
const std::map<std::string, int, std::less<>>& Aliases() {
  static const std::map<std::string, int, std::less<>> table = [] {
    std::map<std::string, int, std::less<>> t;
    auto add = [&](auto f, std::initializer_list<const char*> names) {
      for (const char* name : names) t.emplace(name, static_cast<int>(f));
    };
    add(Field::Client, {"client", "clientname", "company", "companyname", "organization",
                        "organisation", "organizationname", "organisationname", "organization1name",
                        "org", "business", "businessname", "account", "accountname", "firm",
                        "employer", "firma", "societe", "entreprise"});
    add(Field::Contact,
        {"contact", "contactname", "contactperson", "name", "fullname", "displayname"});
    add(kGivenName, {"firstname", "givenname", "vorname", "prenom"});
    add(kMiddleName, {"middlename", "additionalname"});
    add(kFamilyName, {"lastname", "surname", "familyname", "nachname", "nom"});
    // A mail program's "Title" is the name's prefix ("Dr."); the job is "Job Title".
    add(kNamePrefix, {"title", "nameprefix", "prefix", "salutation"});
    add(kNameSuffix, {"suffix", "namesuffix"});
    add(kJobTitle, {"jobtitle", "position", "organization1title", "organisation1title"});
    add(kDepartment,
        {"department", "dept", "organization1department", "organisation1department", "abteilung"});
    add(kBirthday, {"birthday", "birthdate", "dateofbirth", "geburtstag"});
    add(kHomePhone, {"homephone", "homephone2", "privatephone", "personalphone"});
    add(kPager, {"pager", "pagernumber"});
    add(kOtherPhone, {"businessphone2", "otherphone", "carphone", "callback", "assistantsphone",
                      "radiophone", "isdn", "telex", "ttytddphone", "primaryphone2"});
    add(kOtherEmail,
        {"email2address", "email3address", "email2", "email3", "secondaryemail", "otheremail",
         "homeemail", "personalemail", "emailaddress2", "emailaddress3"});
    add(kWebSite, {"webpage", "website", "web", "url", "homepage", "personalwebpage",
                   "businesswebpage", "website1value", "website2value", "website3value"});
    add(kTags, {"categories", "category", "tags", "tag", "labels", "groupmembership", "groups"});
    add(kClientCountry, {"country", "countryregion", "businesscountryregion", "businesscountry",
                         "workcountry", "address1country", "land", "pays"});
    add(kHomeStreet, {"homestreet", "homestreet2", "homestreet3", "homeaddress"});
    add(kHomeCity, {"homecity"});
    add(kHomeState, {"homestate", "homeregion"});
    add(kHomeZip, {"homepostalcode", "homezip", "homezipcode"});
    add(kHomeCountry, {"homecountryregion", "homecountry"});
    // Keys such as "phone1value" or "address1street" also parse as group columns; GuessField takes
    // the alias, and a column is handled with its group only while its mapping equals the field
    // the group guessed.
    add(Field::Phone, {"phone", "phonenumber", "telephone", "telephonenumber", "tel",
                       "businessphone", "workphone", "officephone", "primaryphone",
                       "companymainphone", "phone1value", "telefon", "telephone1"});
    add(Field::Mobile, {"mobile", "mobilephone", "mobilenumber", "cell", "cellphone", "cellular",
                        "cellularphone", "handy", "mobil", "portable"});
    add(Field::Fax, {"fax", "faxnumber", "businessfax", "workfax", "telefax"});
    add(Field::Ext, {"ext", "extension", "phoneext", "phoneextension", "durchwahl"});
    add(Field::Email,
        {"email", "emailaddress", "email1", "emailaddress1", "email1address", "email1value",
         "primaryemail", "workemail", "businessemail", "mail", "emailadresse", "courriel"});
    add(Field::Address,
        {"address", "streetaddress", "street", "businessstreet", "businessstreet2",
         "businessstreet3", "businessaddress", "workaddress", "address1", "address2",
         "addressline1", "addressline2", "street2", "address1street", "strasse", "adresse"});
    add(Field::City, {"city", "town", "locality", "businesscity", "workcity", "address1city", "ort",
                      "stadt", "ville"});
    add(Field::State, {"state", "province", "region", "county", "stateprovince", "businessstate",
                       "workstate", "address1region", "bundesland"});
    add(Field::Zip,
        {"zip", "zipcode", "postalcode", "postcode", "zippostalcode", "businesspostalcode",
         "workpostalcode", "address1postalcode", "plz", "codepostal"});
    add(Field::Gatekeeper, {"gatekeeper", "assistant", "assistantname", "assistantsname"});
    add(Field::Notes, {"notes", "note", "comments", "comment", "remarks", "description", "notizen",
                       "bemerkungen"});
    add(Field::Action, {"action", "nextaction", "followupaction"});
    add(Field::FollowFlag, {"followupflag", "followflag"});
    add(Field::FollowDate, {"followupdate", "followdate"});
    return t;
  }();
  return table;
}

// Every Contact alias is one of these keys, so GuessMapping maps only the first such column: with
// "Name" and "Display Name", Name gets Contact and Display Name none.
bool FullNameKey(const std::string& key) {
  return key == "name" || key == "fullname" || key == "displayname" || key == "contact" ||
         key == "contactname" || key == "contactperson";
}

// Whether several columns may go to the field: their values are joined, or each is a value
// of its own (numbers, e-mail addresses, web sites, tags).
bool Joins(int field) {
  // For these fields a second column is mapped too: "Business Street" and "Business Street 2" both
  // go to Address and are joined with ", " by Separator.
  return field == static_cast<int>(Field::Contact) || field == static_cast<int>(Field::Address) ||
         field == static_cast<int>(Field::Notes) || field == kHomePhone || field == kPager ||
         field == kOtherPhone || field == kOtherEmail || field == kWebSite || field == kTags ||
         field == kHomeStreet;
}

// Names of the card-only targets kFieldCount + 1 to kLastTarget, indexed by target - kFieldCount -
// 1; their order must follow the numbering of those targets.
constexpr std::array<const char*, kLastTarget - kFieldCount> kTargetNames = {
    "Job Title",   "Department",   "First Name", "Middle Name", "Last Name",
    "Name Prefix", "Name Suffix",  "Birthday",   "Home Phone",  "Pager",
    "Other Phone", "Other E-mail", "Web Site",   "Tags",        "Country",
    "Home Street", "Home City",    "Home State", "Home Zip",    "Home Country"};

// Used when a record field gets a second value: Contact parts with a space ("Ann" and "Lee" give
// "Ann Lee"), notes with a line break, the rest with ", ".
std::string_view Separator(int field) {
  if (field == static_cast<int>(Field::Contact)) return " ";
  if (field == static_cast<int>(Field::Notes)) return "\n";
  return ", ";
}

std::string FlagText(std::string_view text) {
  // Trimmed and lowercased first, so " YES " gives "1"; empty or unknown text gives "0", and "-1"
  // is the value spreadsheets write for true.
  const std::string t = ToLowerAscii(Trim(text));
  return (t == "1" || t == "-1" || t == "yes" || t == "y" || t == "true" || t == "x") ? "1" : "0";
}

using GroupKind = CsvGroups::Kind;
using GroupPart = CsvGroups::Part;

// "phone2value" (a header's key) as its group's kind, number and part; false when it is none.
bool ParseGroupKey(std::string_view key, CsvGroups::Column& column) {
  static constexpr std::pair<std::string_view, GroupKind> kKinds[] = {
      {"phone", GroupKind::Phone}, {"email", GroupKind::Email}, {"address", GroupKind::Address}};
  static constexpr std::pair<std::string_view, GroupPart> kParts[] = {
      {"type", GroupPart::Type},
      {"value", GroupPart::Value},
      {"street", GroupPart::Street},
      {"city", GroupPart::City},
      {"region", GroupPart::Region},
      {"postalcode", GroupPart::PostalCode},
      {"country", GroupPart::Country},
      {"pobox", GroupPart::PoBox},
      {"extendedaddress", GroupPart::Extended}};
  // A key must start with a kind, then carry one or two digits that are not all zero, then match a
  // part exactly. "email2value" gives Email, 2, Value; "phone123value" reads 12 and fails on
  // "3value"; "phone0type" fails on the zero; "phonenumber" has no digits.
  for (const auto& [prefix, kind] : kKinds) {
    if (!StartsWith(key, prefix)) continue;
    std::string_view rest = key.substr(prefix.size());
    int number = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < kMaxGroupDigits && rest[digits] >= '0' &&
           rest[digits] <= '9')
      number = number * 10 + (rest[digits++] - '0');
    if (digits == 0 || number == 0) return false;
    rest.remove_prefix(digits);
    for (const auto& [name, part] : kParts) {
      if (rest != name) continue;
      const bool address = kind == GroupKind::Address;
      if (address && part == GroupPart::Value) return false;  // "Address 1 - Value"
      if (!address && part != GroupPart::Type && part != GroupPart::Value)
        return false;  // "Phone 1 - City"
      column.kind = kind;
      column.number = number;
      column.part = part;
      return true;
    }
    // Once a prefix has matched, no other kind is tried.
    return false;
  }
  return false;
}

// The field a part of a group goes to when its type does not send it elsewhere.
int GroupField(const CsvGroups::Column& c) {
  // Type parts and an address's Country, PoBox and Extended parts give kNotImported: they are read
  // only through their group. A phone's Value gives Phone, though the row's type words may move it
  // to Mobile or Fax.
  switch (c.part) {
    case GroupPart::Value:
      return static_cast<int>(c.kind == GroupKind::Email ? Field::Email : Field::Phone);
    case GroupPart::Street: return static_cast<int>(Field::Address);
    case GroupPart::City: return static_cast<int>(Field::City);
    case GroupPart::Region: return static_cast<int>(Field::State);
    case GroupPart::PostalCode: return static_cast<int>(Field::Zip);
    default: return kNotImported;
  }
}

// One group of a row: its type words and values.
struct GroupEntry {
  // None until a column of the entry is read; PlaceGroups sets it from the column.
  GroupKind kind = GroupKind::None;
  std::string type;
  std::string value;
  std::array<std::string, 7> address;  // by AddressSlot
};
// Indexes GroupEntry::address; the order of parts in the output comes from the list each
// JoinAddress call passes, not from these numbers.
enum AddressSlot : std::size_t { kStreet, kExtended, kPoBox, kCity, kRegion, kCode, kCountry };

// Type and Value never reach here from PlaceGroups, so the default is met only by Country.
std::size_t AddressSlotOf(GroupPart part) {
  switch (part) {
    case GroupPart::Street: return kStreet;
    case GroupPart::Extended: return kExtended;
    case GroupPart::PoBox: return kPoBox;
    case GroupPart::City: return kCity;
    case GroupPart::Region: return kRegion;
    case GroupPart::PostalCode: return kCode;
    default: return kCountry;
  }
}

// A value of a group that may go to a field.
struct GroupCandidate {
  Field field = Field::Phone;
  // Decides which candidate fills the record's field: +2 when the type words hold "work" and +1
  // for a starred type.
  int rank = 0;
  std::string label;  // its kind as the card keeps it ("home")
  std::string value;  // "" for an address
  // Points into PlaceGroups' map of entries, so it is valid only during that call.
  const GroupEntry* entry = nullptr;
};

// Trims each part and skips empty ones: street "1 Main St", an empty extended part and PO box "Box
// 4" give "1 Main St, Box 4".
std::string JoinAddress(const GroupEntry& e, std::initializer_list<std::size_t> slots) {
  std::string out;
  for (const std::size_t k : slots) {
    const std::string_view part = TrimmedView(e.address[k]);
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// The values of a row's columns mapped to the card, gathered and then put in place.
struct CardValues {
  Person person;
  ClientCard card;
  PostalAddress home;
  std::string birthday;

  // The value is trimmed and an empty one ignored. Single-valued targets keep the first nonempty
  // value, list targets append each value, and Home Street joins its parts with ", ". Record
  // fields fall to the default and are ignored, since RowToContact sends only card targets here.
  void Add(int target, std::string_view raw) {
    const std::string value(TrimmedView(raw));
    if (value.empty()) return;
    auto first = [&](std::string& to) {
      if (to.empty()) to = value;
    };
    switch (target) {
      case kJobTitle: first(person.title); break;
      case kDepartment: first(person.department); break;
      case kGivenName: first(person.given); break;
      case kMiddleName: first(person.additional); break;
      case kFamilyName: first(person.family); break;
      case kNamePrefix: first(person.prefix); break;
      case kNameSuffix: first(person.suffix); break;
      case kBirthday: first(birthday); break;
      case kHomePhone: person.phones.push_back({std::string(kPhoneHome), value, {}}); break;
      case kPager: person.phones.push_back({std::string(kPhonePager), value, {}}); break;
      case kOtherPhone: person.phones.push_back({std::string(kPhoneOther), value, {}}); break;
      // Other e-mail addresses and web sites are labelled with the same other label as numbers.
      case kOtherEmail: person.emails.push_back({std::string(kPhoneOther), value, {}}); break;
      case kWebSite: card.websites.push_back({std::string(kPhoneOther), value, {}}); break;
      case kTags: AddTags(value); break;
      case kClientCountry: first(card.country); break;
      case kHomeStreet:
        if (!home.street.empty()) home.street += ", ";
        home.street += value;
        break;
      case kHomeCity: first(home.city); break;
      case kHomeState: first(home.region); break;
      case kHomeZip: first(home.zip); break;
      case kHomeCountry: first(home.country); break;
      default: break;
    }
  }

  // A cell of tags: "Gold, Trade show", "Gold;Trade show", or a web mail's "* starred ::: Gold".
  void AddTags(std::string_view value) {
    // Each ":::" becomes ';' so that ParseTags splits there; a "* " mark is stripped from a tag. A
    // tag equal to one already kept once both are folded is dropped, so "gold" after "Gold" adds
    // nothing and the first spelling stays.
    std::string text(value);
    for (std::size_t at = text.find(kMultiValueSeparator); at != std::string::npos;
         at = text.find(kMultiValueSeparator, at))
      text.replace(at, kMultiValueSeparator.size(), ";");
    for (std::string& t : ParseTags(text)) {
      if (StartsWith(t, "* ")) t = Trim(std::string_view(t).substr(2));
      if (t.empty()) continue;
      const std::string folded = FoldName(t);
      if (std::none_of(card.tags.begin(), card.tags.end(),
                       [&](const std::string& have) { return FoldName(have) == folded; }))
        card.tags.push_back(std::move(t));
    }
  }

  // Moves person, home and card out, so it is called once, after every Add and after PlaceGroups.
  // Order: birthday, composed contact name, home address, then the person is added.
  void Place(ImportedContact& out) {
    ClientRecord& rec = out.record;
    if (!birthday.empty()) {
      // "1970-04-01", "--04-01" and the mail programs' "4/1/1970"; "0/0/00" is their none.
      int month = 0, day = 0, year = 0;
      char end = 0;
      // Text ValidBirthday accepts is kept as written. Otherwise M/D/Y is rebuilt as YYYY-MM-DD
      // and checked again, so "4/1/1970" gives "1970-04-01". The trailing %c makes "4/1/1970x"
      // match four items and be refused, and the year range refuses two-digit years such as those
      // of "0/0/00".
      if (ValidBirthday(birthday)) {
        person.birthday = birthday;
      } else if (std::sscanf(birthday.c_str(), "%d/%d/%d%c", &month, &day, &year, &end) == 3 &&
                 year >= kFirstBirthYear && year <= kLastBirthYear) {
        char text[kBirthdayChars];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        if (ValidBirthday(text)) person.birthday = text;
      }
      // A birthday made only of 0, /, . and - is the mail programs' none and is dropped without a
      // note; any other unusable text goes to the notes with a note for the row.
      if (person.birthday.empty() && birthday.find_first_not_of("0/.-") != std::string::npos) {
        out.notes.push_back("The birthday \"" + birthday +
                            "\" is not a date; it was kept in the notes.");
        std::string& notes = rec[Field::Notes];
        notes += (notes.empty() ? "" : "\n") + std::string("Birthday: ") + birthday;
      }
    }
    // Only when no column gave a contact name does one get composed from the person's parts.
    if (rec[Field::Contact].empty()) rec[Field::Contact] = ComposedName(person);
    if (!home.Empty()) {
      home.label = std::string(kPhoneHome);
      card.addresses.push_back(std::move(home));
    }
    // A person is added only when one of its fields has a value, and then as the main person; each
    // row yields at most one person.
    const bool hasPerson = !person.family.empty() || !person.given.empty() ||
                           !person.additional.empty() || !person.prefix.empty() ||
                           !person.suffix.empty() || !person.title.empty() ||
                           !person.department.empty() || !person.birthday.empty() ||
                           !person.phones.empty() || !person.emails.empty();
    if (hasPerson) {
      person.main = true;
      card.people.push_back(std::move(person));
    }
    out.card = std::move(card);
  }
};

// The kind a value of a group is kept under: its type words as the card names them.
std::string KindLabel(const std::string& words) {
  // The first word in this list found as a substring wins, so "home fax" gives fax, "work mobile"
  // gives mobile and "cellular" matches cell. Words that match none are kept as the label, and an
  // empty type gives the other label.
  for (const auto& [word, kind] :
       {std::pair<std::string_view, std::string_view>{"mobile", kPhoneMobile},
        {"cell", kPhoneMobile},
        {"fax", kPhoneFax},
        {"pager", kPhonePager},
        {"home", kPhoneHome},
        {"work", kPhoneWork}})
    if (words.find(word) != std::string::npos) return std::string(kind);
  return words.empty() ? std::string(kPhoneOther) : words;
}

// The values of the row's groups put where their types say; what no field of the row takes
// goes to the row's person (numbers, e-mail addresses) or the client's card (addresses).
void PlaceGroups(const std::vector<std::string>& row, const std::vector<int>& mapping,
                 const CsvGroups& groups, ClientRecord& rec, CardValues& card) {
  // Ordered by kind and then number, so candidates of equal rank keep their column order and the
  // strict > below keeps the first of them.
  std::map<std::pair<GroupKind, int>, GroupEntry> entries;  // by kind and number, in order
  for (std::size_t i = 0; i < row.size() && i < groups.columns.size(); ++i) {
    const CsvGroups::Column& c = groups.columns[i];
    // A column counts as part of its group only while its mapping is still the guessed field; a
    // remapped column was handled as an ordinary field by RowToContact.
    if (c.kind == GroupKind::None || i >= mapping.size() || mapping[i] != c.guessed) continue;
    GroupEntry& e = entries[{c.kind, c.number}];
    e.kind = c.kind;
    const std::string value(TrimmedView(row[i]));
    if (c.part == GroupPart::Type) {
      e.type = ToLowerAscii(value);
    } else if (c.part == GroupPart::Value) {
      e.value = value;
    } else {
      e.address[AddressSlotOf(c.part)] = value;
    }
  }
  std::vector<GroupCandidate> candidates;
  for (const auto& [key, e] : entries) {
    // "* Work": the star marks the one the user prefers.
    const bool pref = StartsWith(e.type, "*");
    const std::string words(TrimmedView(pref ? std::string_view(e.type).substr(1) : e.type));
    const bool work = words.find("work") != std::string::npos;
    // "* Work" ranks 3, "Work" 2, "* Home" 1 and "Home" 0.
    const int rank = (work ? 2 : 0) + (pref ? 1 : 0);
    const std::string label = KindLabel(words);
    if (e.kind == GroupKind::Address) {
      // An address group with every part empty yields no candidate.
      if (JoinAddress(e, {kStreet, kExtended, kPoBox, kCity, kRegion, kCode, kCountry}).empty())
        continue;
      candidates.push_back({Field::Address, rank, label, "", &e});
      continue;
    }
    Field field = e.kind == GroupKind::Email ? Field::Email : Field::Phone;
    // Only a phone's type words can move it to Mobile or Fax; an e-mail stays Email whatever its
    // type.
    if (e.kind == GroupKind::Phone &&
        (words.find("mobile") != std::string::npos || words.find("cell") != std::string::npos)) {
      field = Field::Mobile;
    } else if (e.kind == GroupKind::Phone && words.find("fax") != std::string::npos) {
      field = Field::Fax;
    }
    // Several values of one type come in one cell, parted by " ::: ".
    std::string_view rest = e.value;
    // "+1 555 0100 ::: +1 555 0101" gives two candidates of the same rank, and on a tie the first
    // of them can fill the field.
    while (!rest.empty()) {
      const std::size_t sep = rest.find(kMultiValueSeparator);
      const std::string_view one = TrimmedView(rest.substr(0, sep));
      if (!one.empty()) candidates.push_back({field, rank, label, std::string(one), &e});
      rest = sep == std::string_view::npos ? std::string_view()
                                           : rest.substr(sep + kMultiValueSeparator.size());
    }
  }
  for (const Field field :
       {Field::Phone, Field::Mobile, Field::Fax, Field::Email, Field::Address}) {
    const GroupCandidate* best = nullptr;
    // A group may fill only a field no ordinary column filled. For the address all four address
    // fields must be empty, so a row never mixes a column's city with a group's street.
    const bool free = field == Field::Address
                          ? rec[Field::Address].empty() && rec[Field::City].empty() &&
                                rec[Field::State].empty() && rec[Field::Zip].empty()
                          : rec[field].empty();
    // When the field is taken, best stays null and every candidate goes to the card.
    if (free) {
      for (const GroupCandidate& c : candidates)
        if (c.field == field && (best == nullptr || c.rank > best->rank)) best = &c;
    }
    for (const GroupCandidate& c : candidates) {
      if (c.field != field) continue;
      // Candidates that do not fill the field keep their label on the person's numbers or e-mail
      // addresses, or on the card's addresses.
      if (&c != best) {
        if (field == Field::Email) {
          card.person.emails.push_back({c.label, c.value, {}});
        } else if (field != Field::Address) {
          card.person.phones.push_back({c.label, c.value, {}});
        } else {
          const GroupEntry& e = *c.entry;
          card.card.addresses.push_back({c.label, JoinAddress(e, {kStreet, kExtended, kPoBox}),
                                         e.address[kCity], e.address[kRegion], e.address[kCode],
                                         e.address[kCountry]});
        }
        continue;
      }
      if (field != Field::Address) {
        rec[field] = c.value;
        continue;
      }
      const GroupEntry& e = *c.entry;
      rec[Field::Address] = JoinAddress(e, {kStreet, kExtended, kPoBox});
      rec[Field::City] = e.address[kCity];
      rec[Field::State] = e.address[kRegion];
      rec[Field::Zip] = e.address[kCode];
      // The group's country goes to the card only when no Country column already set it through
      // CardValues::Add, which runs before this.
      if (card.card.country.empty()) card.card.country = e.address[kCountry];
    }
  }
}

}  // namespace

bool CsvGroups::any() const {
  return std::any_of(columns.begin(), columns.end(),
                     [](const Column& c) { return c.kind != Kind::None; });
}

// One Column per header cell, None where the header is no group key. guessed is the field the
// column maps to by itself, which RowToContact and PlaceGroups compare with the live mapping to
// tell whether the user kept it.
CsvGroups FindCsvGroups(const std::vector<std::string>& header) {
  CsvGroups groups;
  groups.columns.resize(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    CsvGroups::Column& c = groups.columns[i];
    if (!ParseGroupKey(HeaderKey(header[i]), c)) continue;
    c.guessed = GroupField(c);
  }
  return groups;
}

// Each delimiter is tried on the same text. Its score is the number of probe records sharing its
// most common field count, times 10000, plus that count as a tie-breaker: 20 records of 5 fields
// by ',' score 200005, while ';' giving 1 field each scores 0. When nothing scores, ',' is kept,
// as for a one-column file.
char DetectDelimiter(std::string_view text) {
  char best = ',';
  std::size_t bestScore = 0;
  for (char d : kDelimiters) {
    std::vector<std::size_t> counts;
    // The 4096-byte field cap only bounds memory during the probe; the callback stops it after
    // kProbeRecords records.
    ParseRecords(text, d, 4096, [&](const std::vector<std::string>& f, int, bool) {
      counts.push_back(f.size());
      return counts.size() < kProbeRecords;
    });
    std::map<std::size_t, std::size_t> freq;
    for (std::size_t c : counts) ++freq[c];
    std::size_t score = 0;
    for (const auto& [fields, times] : freq)
      if (fields > 1) score = std::max(score, times * 10000 + fields);
    if (score > bestScore) {
      bestScore = score;
      best = d;
    }
  }
  return best;
}

CsvTable ReadCsv(std::string_view bytes, const ContactLimits& limits,
                 const ReadProgress& progress) {
  CsvTable table;
  // The size limit is checked before decoding, so an oversized file is never decoded.
  if (bytes.size() > limits.maxFileBytes) {
    table.error = "The file is larger than " + SizeText(limits.maxFileBytes) + ".";
    return table;
  }
  const DecodedText decoded = DecodeFileText(bytes);
  table.encoding = decoded.encoding;
  const std::string_view text = decoded.text;
  // Only the first 64 KiB of the decoded text are probed for the delimiter.
  table.delimiter = DetectDelimiter(text.substr(0, 1u << 16));
  std::size_t rowNumber = 0;
  const ParseState state = ParseRecords(
      text, table.delimiter, limits.maxFieldBytes,
      [&](std::vector<std::string>& fields, int line, bool tooLong) {
        // Counts rows the limits drop as well, so messages number rows as they stand in the file.
        ++rowNumber;
        auto where = [&] {
          return "Row " + std::to_string(rowNumber) + " (line " + std::to_string(line) + ")";
        };
        // A row that is too long or too wide is reported and skipped, and the parse goes on.
        if (tooLong) {
          table.problems.push_back(where() + " has a value longer than " +
                                   SizeText(limits.maxFieldBytes) + "; it was not imported.");
          return true;
        }
        if (fields.size() > kMaxColumns) {
          table.problems.push_back(where() + " has more than " + std::to_string(kMaxColumns) +
                                   " columns; it was not imported.");
          return true;
        }
        // maxRecords + 1 rows are kept because the first may be a header: with maxRecords 1000,
        // rows up to the 1001st are kept and the next one adds the notice and ends the parse.
        if (table.rows.size() >= limits.maxRecords + 1) {
          table.problems.push_back("Only the first " + std::to_string(limits.maxRecords) +
                                   " rows were read; the rest of the file was not.");
          return false;
        }
        // columns holds the widest kept row's field count.
        table.columns = std::max(table.columns, fields.size());
        table.rows.push_back(std::move(fields));
        table.rowLines.push_back(line);
        return true;
      },
      progress);
  // A stopped read keeps no rows or problems; the error kReadStopped lets the caller tell a stop
  // from a failure.
  if (state.stopped) {
    table = CsvTable();
    table.error = kReadStopped;
    return table;
  }
  if (state.unclosed) {
    table.problems.push_back("A quotation mark opened at line " +
                             std::to_string(state.unclosedLine) +
                             " is never closed; the rest of the file from that row on was "
                             "not imported.");
  }
  // Rows that were there but could not be read: the first one's reason is the file's.
  if (table.rows.empty() && table.error.empty())
    table.error = table.problems.empty() ? "The file holds no rows." : table.problems.front();
  return table;
}

// The alias table is tried first, then the group form: "Phone 3 - Value" gives Phone, and "Phone 3
// - Type" gives kNotImported.
int GuessField(std::string_view header) {
  const std::string key = HeaderKey(header);
  const auto& table = Aliases();
  const auto it = table.find(key);
  if (it != table.end()) return it->second;
  CsvGroups::Column group;
  return ParseGroupKey(key, group) ? GroupField(group) : kNotImported;
}

std::vector<int> GuessMapping(const std::vector<std::string>& header) {
  std::vector<int> mapping(header.size(), kNotImported);
  bool hasFullName = false;
  for (const std::string& h : header)
    if (GuessField(h) == static_cast<int>(Field::Contact) && FullNameKey(HeaderKey(h)))
      hasFullName = true;
  // Indexed by target number, 0 to kLastTarget: whether an earlier column already took that
  // target.
  std::vector<bool> taken(kLastTarget + 1, false);
  for (std::size_t i = 0; i < header.size(); ++i) {
    const int field = GuessField(header[i]);
    if (field == kNotImported) continue;
    CsvGroups::Column group;
    // Group columns are mapped even when their field is taken, and they mark it taken for the
    // plain columns after them.
    if (ParseGroupKey(HeaderKey(header[i]), group)) {
      // Every group's columns: each row's types decide among them.
      taken[static_cast<std::size_t>(field)] = true;
      mapping[i] = field;
      continue;
    }
    if (field == static_cast<int>(Field::Contact) && hasFullName &&
        !FullNameKey(HeaderKey(header[i])))
      continue;
    // A later column for a taken field is mapped only when the field joins, and Contact does not
    // join when a full-name column exists: "Home Phone" and "Home Phone 2" both map, while
    // "Business Fax" after "Fax" maps to none.
    if (taken[static_cast<std::size_t>(field)] &&
        (!Joins(field) || (field == static_cast<int>(Field::Contact) && hasFullName)))
      continue;
    taken[static_cast<std::size_t>(field)] = true;
    mapping[i] = field;
  }
  return mapping;
}

// Targets 1 to kFieldCount take the record's column names and higher ones take kTargetNames;
// anything outside 1 to kLastTarget gives an empty name.
std::string TargetName(int target) {
  if (target < 1 || target > kLastTarget) return {};
  if (target <= kFieldCount) return kFieldColumns[static_cast<std::size_t>(target - 1)];
  return kTargetNames[static_cast<std::size_t>(target - kFieldCount - 1)];
}

std::string MappingText(int field) {
  // Anything outside 1 to kLastTarget, not imported included, shows as "None".
  if (field < 1 || field > kLastTarget) return kNoneText;
  return TargetName(field);
}

// Reads back a mapping kept as text, with case ignored; text that is neither "None" nor a target
// name gives -1.
int MappingField(std::string_view text) {
  if (EqualsNoCase(text, kNoneText)) return kNotImported;
  for (int f = 1; f <= kLastTarget; ++f)
    if (EqualsNoCase(text, TargetName(f))) return f;
  return -1;
}

ImportedContact RowToContact(const std::vector<std::string>& row, const std::vector<int>& mapping,
                             std::size_t maxFieldBytes, const CsvGroups* groups) {
  ImportedContact out;
  ClientRecord& rec = out.record;
  std::string dateText;
  CardValues card;
  // Cells past the end of the mapping, and mapping entries past the end of the row, are ignored.
  for (std::size_t i = 0; i < row.size() && i < mapping.size(); ++i) {
    const int field = mapping[i];
    if (field > kFieldCount && field <= kLastTarget) {
      card.Add(field, row[i]);
      continue;
    }
    // Anything outside 1 to kFieldCount at this point is not imported.
    if (field < 1 || field > kFieldCount) continue;
    // Group columns still at their guessed field are left for PlaceGroups.
    if (groups != nullptr && i < groups->columns.size() &&
        groups->columns[i].kind != CsvGroups::Kind::None && groups->columns[i].guessed == field)
      continue;  // placed with its group below
    // Notes keep their blanks and line breaks; the other fields lose blanks at their ends.
    std::string_view value = row[i];
    const std::size_t first = value.find_first_not_of(" \t\r\n");
    // A cell that is only whitespace is skipped entirely, even for Notes.
    if (first == std::string_view::npos) continue;
    if (field != static_cast<int>(Field::Notes))
      value = value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
    std::string& target = rec.at(field);
    // Only the first nonblank follow-up date is kept; it is parsed once every column is read.
    if (field == static_cast<int>(Field::FollowDate)) {
      if (dateText.empty()) dateText = value;
      continue;
    }
    // A later flag column overwrites an earlier one.
    if (field == static_cast<int>(Field::FollowFlag)) {
      target = FlagText(value);
      continue;
    }
    // A second value for a field is joined with Separator, and that holds for any field the user
    // maps two columns to, not only those Joins allows.
    if (!target.empty()) target.append(Separator(field));
    target += value;
  }
  if (!dateText.empty()) {
    const bool digits =
        std::all_of(dateText.begin(), dateText.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Year-month-day is tried before month-day-year; if neither parses, a digit string of up to
    // seven characters is taken as the day number itself.
    int day = ParseDay(dateText, "YMD");
    if (day == 0) day = ParseDay(dateText, "MDY");
    if (day == 0 && digits && dateText.size() <= 7) day = RoundedNumber(dateText);
    // Stored as the decimal day number; a date that parses in no way goes to the notes with a note
    // for the row.
    if (day > 0) {
      rec[Field::FollowDate] = std::to_string(day);
    } else {
      out.notes.push_back("The follow-up date \"" + dateText +
                          "\" is not a date; it was kept in the notes.");
      std::string& notes = rec[Field::Notes];
      notes += (notes.empty() ? "" : "\n") + std::string("Follow-up date: ") + dateText;
    }
  }
  // Groups come after ordinary columns so their free test sees what columns filled, and Place
  // comes after them so group numbers join the person and count toward hasPerson.
  if (groups != nullptr) PlaceGroups(row, mapping, *groups, rec, card);
  card.Place(out);
  // The client falls back to the contact name, which Place may have composed; a row with neither
  // is skipped.
  if (rec[Field::Client].empty()) rec[Field::Client] = rec[Field::Contact];
  if (rec[Field::Client].empty()) {
    out.skipped = "has no client or contact name";
    return out;
  }
  // Checked after joining, so two Address cells of 60 bytes each make 122 bytes and fail a
  // 100-byte limit even though each cell fit.
  for (const std::string& v : rec.values) {
    if (v.size() > maxFieldBytes) {
      out.skipped = "has a value longer than " + SizeText(maxFieldBytes);
      return out;
    }
  }
  return out;
}

ContactList ContactsFromCsv(const CsvTable& table, const std::vector<int>& mapping,
                            bool firstRowIsHeader, std::size_t maxFieldBytes) {
  ContactList list;
  list.problems = table.problems;
  list.error = table.error;
  // With a header, row 0 is skipped as data, and only the header row can define groups.
  const std::size_t first = firstRowIsHeader ? 1 : 0;
  if (table.rows.size() > first) {
    list.records.reserve(table.rows.size() - first);
    list.lines.reserve(table.rows.size() - first);
    list.cards.reserve(table.rows.size() - first);
  }
  CsvGroups groups;
  if (firstRowIsHeader && !table.rows.empty()) groups = FindCsvGroups(table.rows[0]);
  // A null pointer tells RowToContact there are no group columns, so no row pays for PlaceGroups.
  const CsvGroups* grouped = groups.any() ? &groups : nullptr;
  for (std::size_t i = first; i < table.rows.size(); ++i) {
    ImportedContact c = RowToContact(table.rows[i], mapping, maxFieldBytes, grouped);
    if (!c.notes.empty() || !c.skipped.empty()) {
      // i + 1 is the row's place in table.rows counted from 1, the header included.
      const std::string place =
          "Row " + std::to_string(i + 1) + " (line " + std::to_string(table.rowLines[i]) + ")";
      for (const std::string& note : c.notes) list.notes.push_back(place + ": " + note);
      if (!c.skipped.empty())
        list.problems.push_back(place + " " + c.skipped + "; it was not imported.");
    }
    // Skipped rows add to none of the three lists, so records, lines and cards stay the same
    // length and index k of each belongs to the same row.
    if (!c.skipped.empty()) {
      continue;
    }
    list.records.push_back(c.record);
    list.lines.push_back(table.rowLines[i]);
    list.cards.push_back(std::move(c.card));
  }
  return list;
}

}  // namespace vt
