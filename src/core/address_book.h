#pragma once
// What an address book holds of a client beyond the sixteen fields of its row: the people who
// work there, the client's web sites, further addresses, the country of its address, its tags,
// and the card properties the program has no field for (kept so that they are written back).
//
// The main contact stays in the client's row (Contact, Phone, Ext, Mobile, Fax, Email), where
// the main list, reports, mail and every older file keep reading it. Its other details (name
// parts, title, birthday, further numbers) are a person marked `main` whose phones and e-mails
// hold only those the row has no column for; MainContact joins the two, SplitMainContact takes
// them apart again. So each value is stored once.
#include <string>
#include <string_view>
#include <vector>

#include "core/client_record.h"

namespace vt {

// A phone number's, an e-mail address's or a web site's kind, as vCard's TYPE names it.
inline constexpr std::string_view kPhoneWork = "work";
inline constexpr std::string_view kPhoneMobile = "mobile";
inline constexpr std::string_view kPhoneHome = "home";
inline constexpr std::string_view kPhoneFax = "fax";
inline constexpr std::string_view kPhonePager = "pager";
inline constexpr std::string_view kPhoneOther = "other";
inline constexpr std::string_view kPhoneKinds[] = {kPhoneWork, kPhoneMobile, kPhoneHome,
                                                   kPhoneFax,  kPhonePager,  kPhoneOther};

struct LabeledValue {
  std::string label;  // the kind ("work", "mobile", ...) or a label of the user's
  std::string value;
  std::string ext;  // a phone's extension
  bool operator==(const LabeledValue&) const = default;
};

struct PostalAddress {
  std::string label;  // "work", "home", "other"
  std::string street, city, region, zip, country;
  bool Empty() const;
  bool operator==(const PostalAddress&) const = default;
};

struct Person {
  std::string uid;
  bool main = false;     // the client's main contact (its name and numbers are in the row)
  std::string fullName;  // as shown; for the main contact the row's Contact
  std::string family, given, additional, prefix, suffix;
  std::string title, role, department;
  std::string birthday;  // "YYYY-MM-DD", or "--MM-DD" without a year
  std::string note;
  std::vector<LabeledValue> phones, emails;
  std::string kept;  // properties of its card the program has no field for, as written
  bool operator==(const Person&) const = default;
};

struct ClientCard {
  std::string uid;      // the client's card; "" until one is given (CardStore::EnsureUids)
  std::string country;  // of the address in the client's row
  std::vector<LabeledValue> websites;
  std::vector<PostalAddress> addresses;  // besides the one in the row
  std::vector<std::string> tags;
  std::string kept;  // properties of the client's card the program has no field for
  std::vector<Person> people;
  // The kinds of the row's Phone and Email as a card read gave them ("" is "work"); not stored.
  std::string phoneKind, emailKind;
  bool Empty() const;
  bool operator==(const ClientCard&) const = default;
};

// The name made of the parts: prefix, given, additional, family, suffix.
std::string ComposedName(const Person& p);
// The name shown for a person: fullName, else the composed name, else the first e-mail.
std::string DisplayName(const Person& p);
// Index of the main contact among the people, or -1.
int MainIndex(const ClientCard& card);

// The main contact whole: the row's Contact, Phone with Ext, Mobile, Fax and Email first, then
// the details of the person marked main (an empty person when there is none).
Person MainContact(const ClientRecord& rec, const ClientCard& card);
// Puts a person whole into the row (name, the first work phone with its extension, the first
// mobile, the first fax, the first e-mail) and returns what the row has no column for, marked
// main. A phone of another kind takes Phone when there is no work phone.
Person SplitMainContact(const Person& whole, ClientRecord& rec);
// Makes people[index] the main contact: the one before becomes one of the people, with its
// numbers from the row.
void MakeMainContact(ClientCard& card, ClientRecord& rec, int index);
// After the row's Contact was edited: name parts that no longer make up the name are dropped,
// so they are never written out as a name the user did not give.
void KeepNamePartsTrue(ClientCard& card, const ClientRecord& rec);

// Tags as the user types them ("a, b;c"): trimmed, empty ones and repeats (ignoring case)
// left out, in the order given.
std::vector<std::string> ParseTags(std::string_view text);
std::string JoinTags(const std::vector<std::string>& tags);

// Numbers or e-mail addresses as the user edits them, one per line with its kind first:
// "work: 555 1000 x12", "mobile: 555 2000", "home: ann@example.org". A line without a known
// kind is of `fallback`; a phone's extension follows " x", " ext" or " ext.".
std::string FormatLabeledLines(const std::vector<LabeledValue>& values);
std::vector<LabeledValue> ParseLabeledLines(std::string_view text, bool phones,
                                            std::string_view fallback);
// Between a number and its extension where one text holds both ("555 1000 ext. 12").
inline constexpr std::string_view kExtMark = " ext. ";
// Takes an extension off the end of a number and returns it: " ext. " and whatever follows
// it, or digits after " x", " ext" or " ext."; "" (the number unchanged) when it ends in none.
std::string TakeExt(std::string& number);
// Whether the text is a birthday the program keeps: "", "YYYY-MM-DD" or "--MM-DD".
bool ValidBirthday(std::string_view text);

// A new identifier for a card: a random UUID ("urn:uuid:" is not part of it).
std::string NewUid();

}  // namespace vt
