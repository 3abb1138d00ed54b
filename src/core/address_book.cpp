/*
 * Moves a client's main contact between the row's columns and a Person marked main, and parses and
 * formats the texts the user edits for tags, numbers, e-mails and birthdays. MainContact builds
 * the whole person from the row plus the stored main person, and SplitMainContact takes it apart
 * again, writing the row and returning only what the row has no column for. MakeMainContact runs
 * both to change which person is main. TakeFirst removes what it returns, so a value taken into a
 * column no longer stays with the person. ParseLabeledLines relies on KindOf to find a leading
 * kind and on TakeExt to split off an extension.
 */
#include "core/address_book.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/text_fold.h"
#include "core/text_util.h"

namespace vt {

namespace {

// Joins non-empty words with one blank, so missing name parts leave no double or leading blanks:
// prefix "", given "Ann", family "Lee" give "Ann Lee".
void AppendWord(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty()) out += ' ';
  out += word;
}

// Kinds compare ignoring case, so a label "Work" matches kPhoneWork.
bool IsKind(const LabeledValue& v, std::string_view kind) { return EqualsNoCase(v.label, kind); }

// Takes the first value of the kind out of values; "" (and no extension) when there is none.
// A value with an extension is passed over when the field it goes to has none (noExt).
LabeledValue TakeFirst(std::vector<LabeledValue>& values, std::string_view kind,
                       bool noExt = false) {
  // Only the first match in list order is taken; with noExt a fax carrying an extension is passed
  // over for a later one without, because Mobile and Fax have no extension column.
  const auto at = std::find_if(values.begin(), values.end(), [&](const LabeledValue& v) {
    return IsKind(v, kind) && (!noExt || v.ext.empty());
  });
  // The empty LabeledValue returned here has empty value and ext, which SplitMainContact tests to
  // see that nothing was found.
  if (at == values.end()) return {};
  LabeledValue found = std::move(*at);
  values.erase(at);
  return found;
}

// Home, other and any label of the user's count as plain, so they can fill the row's Phone;
// mobile, fax and pager cannot.
bool IsPlainPhoneKind(const LabeledValue& v) {
  return !IsKind(v, kPhoneMobile) && !IsKind(v, kPhoneFax) && !IsKind(v, kPhonePager);
}

}  // namespace

bool PostalAddress::Empty() const {
  return street.empty() && city.empty() && region.empty() && zip.empty() && country.empty();
}

// phoneKind and emailKind are not checked, so a card holding only those counts as empty and
// CardStore::Write stores nothing for it.
bool ClientCard::Empty() const {
  return uid.empty() && country.empty() && websites.empty() && addresses.empty() && tags.empty() &&
         kept.empty() && people.empty();
}

std::string ComposedName(const Person& p) {
  std::string name;
  for (const std::string* part : {&p.prefix, &p.given, &p.additional, &p.family, &p.suffix})
    AppendWord(name, *part);
  return name;
}

// A fullName of only blanks counts as none, but a non-blank one is returned as is, untrimmed.
std::string DisplayName(const Person& p) {
  if (!Trim(p.fullName).empty()) return p.fullName;
  std::string composed = ComposedName(p);
  if (!composed.empty()) return composed;
  return p.emails.empty() ? std::string() : p.emails.front().value;
}

// Only the first person marked main counts; any later one with main set is not found here.
int MainIndex(const ClientCard& card) {
  for (size_t i = 0; i < card.people.size(); ++i)
    if (card.people[i].main) return static_cast<int>(i);
  return -1;
}

// Row values come first so that SplitMainContact, which takes the first of each kind, puts them
// back into the same columns: row Phone "555 1000" with Ext "12" and a stored work phone "555
// 3000" give phones [work 555 1000 x12, work 555 3000], and splitting returns 555 1000 to the row.
Person MainContact(const ClientRecord& rec, const ClientCard& card) {
  const int at = MainIndex(card);
  Person whole = at >= 0 ? card.people[static_cast<size_t>(at)] : Person();
  whole.main = true;
  whole.fullName = rec[Field::Contact];
  std::vector<LabeledValue> phones;
  // An extension without a number still makes a phone, so it survives a later split. An empty
  // phoneKind means work.
  if (!rec[Field::Phone].empty() || !rec[Field::Ext].empty())
    phones.push_back({card.phoneKind.empty() ? std::string(kPhoneWork) : card.phoneKind,
                      rec[Field::Phone], rec[Field::Ext]});
  if (!rec[Field::Mobile].empty())
    phones.push_back({std::string(kPhoneMobile), rec[Field::Mobile], {}});
  if (!rec[Field::Fax].empty()) phones.push_back({std::string(kPhoneFax), rec[Field::Fax], {}});
  phones.insert(phones.end(), whole.phones.begin(), whole.phones.end());
  whole.phones = std::move(phones);
  std::vector<LabeledValue> emails;
  if (!rec[Field::Email].empty())
    emails.push_back(
        {card.emailKind.empty() ? std::string(kPhoneWork) : card.emailKind, rec[Field::Email], {}});
  emails.insert(emails.end(), whole.emails.begin(), whole.emails.end());
  whole.emails = std::move(emails);
  return whole;
}

Person SplitMainContact(const Person& whole, ClientRecord& rec) {
  Person rest = whole;
  rest.main = true;
  // With no fullName, the composed name, or else the first e-mail, becomes the Contact.
  rec[Field::Contact] = DisplayName(whole);
  rest.fullName.clear();
  LabeledValue phone = TakeFirst(rest.phones, kPhoneWork);
  // With no work phone, the first plain-kind phone takes the column with its extension: a lone
  // home phone "555 4000 x7" gives Phone "555 4000" and Ext "7". A pager is never taken and stays
  // with the person.
  if (phone.value.empty() && phone.ext.empty()) {
    const auto other = std::find_if(rest.phones.begin(), rest.phones.end(), IsPlainPhoneKind);
    if (other != rest.phones.end()) {
      phone = std::move(*other);
      rest.phones.erase(other);
    }
  }
  rec[Field::Phone] = phone.value;
  rec[Field::Ext] = phone.ext;
  // Only entries without an extension qualify; a mobile with one stays among the person's phones
  // so the extension is not lost.
  rec[Field::Mobile] = TakeFirst(rest.phones, kPhoneMobile, true).value;
  rec[Field::Fax] = TakeFirst(rest.phones, kPhoneFax, true).value;
  // Email takes the first e-mail of any kind, and an empty list clears the column so the previous
  // address does not remain.
  if (rest.emails.empty()) {
    rec[Field::Email].clear();
  } else {
    rec[Field::Email] = rest.emails.front().value;
    rest.emails.erase(rest.emails.begin());
  }
  return rest;
}

// An index out of range, or a person already main, changes nothing.
void MakeMainContact(ClientCard& card, ClientRecord& rec, int index) {
  if (index < 0 || static_cast<size_t>(index) >= card.people.size()) return;
  Person& chosen = card.people[static_cast<size_t>(index)];
  if (chosen.main) return;
  const int before = MainIndex(card);
  // Built before the split, while rec still holds the former contact's columns; SplitMainContact
  // overwrites Contact, Phone, Ext, Mobile, Fax and Email.
  Person former = MainContact(rec, card);
  former.main = false;
  Person incoming = chosen;
  incoming.main = true;
  chosen = SplitMainContact(incoming, rec);
  // The former main person's slot is reused, so the others keep their places. With no stored main
  // person, the row's contact is appended only when it has a name, phone or e-mail, so an empty
  // row adds no blank person.
  if (before >= 0) {
    card.people[static_cast<size_t>(before)] = std::move(former);
  } else if (!DisplayName(former).empty() || !former.phones.empty() || !former.emails.empty()) {
    card.people.push_back(std::move(former));
  }
}

void KeepNamePartsTrue(ClientCard& card, const ClientRecord& rec) {
  const int at = MainIndex(card);
  if (at < 0) return;
  Person& main = card.people[static_cast<size_t>(at)];
  const std::string composed = ComposedName(main);
  // Both sides go through FoldName, so differences it ignores keep the parts. Otherwise all five
  // parts are cleared together, never only some.
  if (composed.empty() || FoldName(composed) == FoldName(rec[Field::Contact])) return;
  main.family.clear();
  main.given.clear();
  main.additional.clear();
  main.prefix.clear();
  main.suffix.clear();
}

// Comma, semicolon and newline all split: "a, b;A" gives ["a", "b"], the repeat found through
// FoldName and the first spelling kept.
std::vector<std::string> ParseTags(std::string_view text) {
  std::vector<std::string> tags;
  std::string piece;
  auto flush = [&] {
    std::string tag = Trim(piece);
    piece.clear();
    if (tag.empty()) return;
    const std::string folded = FoldName(tag);
    for (const std::string& t : tags)
      if (FoldName(t) == folded) return;
    tags.push_back(std::move(tag));
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == '\n')
      flush();
    else
      piece += c;
  }
  // The last piece has no separator after it, so it is flushed here.
  flush();
  return tags;
}

std::string JoinTags(const std::vector<std::string>& tags) {
  std::string out;
  for (const std::string& t : tags) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

std::string FormatLabeledLines(const std::vector<LabeledValue>& values) {
  std::string out;
  for (const LabeledValue& v : values) {
    if (!out.empty()) out += '\n';
    // An empty label is written as "other"; an extension follows as " x12", which TakeExt reads
    // back when the text is parsed again.
    out += (v.label.empty() ? std::string(kPhoneOther) : v.label) + ": " + v.value;
    if (!v.ext.empty()) out += " x" + v.ext;
  }
  return out;
}

namespace {

// The kind a line starts with ("work:"), or "" when it starts with none.
std::string_view KindOf(std::string_view line, std::size_t& rest) {
  const std::size_t colon = line.find(':');
  // rest is zeroed first, so every return without a kind leaves the whole line as the value.
  rest = 0;
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view word = TrimmedView(line.substr(0, colon));
  // "https://..." and "tel:..." are values, not kinds.
  if (word.empty() || word.find(' ') != std::string_view::npos ||
      word.find('/') != std::string_view::npos ||
      (colon + 1 < line.size() && line[colon + 1] == '/'))
    return {};
  // Only ASCII letters, '-' and '_' may make a kind, so "12:30" stays a value.
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) return {};
  // A word of the user's is a kind when a blank follows its colon ("tel:+1 555" is a value).
  const bool known = EqualsNoCase(word, "cell") ||
                     std::any_of(std::begin(kPhoneKinds), std::end(kPhoneKinds),
                                 [&](std::string_view k) { return EqualsNoCase(word, k); });
  // A known kind or "cell" needs no blank after its colon, so "work:555" is read as work. Any
  // other word needs one: "tel:+1 555" stays whole, while "assistant: 555" gets the label
  // "assistant".
  if (!known && (colon + 1 >= line.size() || line[colon + 1] != ' ')) return {};
  rest = colon + 1;
  return word;
}

}  // namespace

std::string TakeExt(std::string& number) {
  const std::string lower = ToLowerAscii(number);
  // Marks are tried in this order, each at its last place in the lowered copy; that position is
  // then cut from number itself. "555 1000 x12" returns "12" and leaves "555 1000"; "555 1000
  // xray" keeps everything, as "ray" is not digits.
  for (std::string_view mark :
       {kExtMark, std::string_view(" ext."), std::string_view(" ext "), std::string_view(" x")}) {
    const std::size_t at = lower.rfind(mark);
    if (at == std::string::npos) continue;
    std::string ext = Trim(std::string_view(number).substr(at + mark.size()));
    // After the full mark any extension stands; after a shorter one only digits do.
    const bool digits =
        std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; });
    // An empty extension also moves on to the next mark.
    if (ext.empty() || (mark != kExtMark && !digits)) continue;
    number = Trim(std::string_view(number).substr(0, at));
    return ext;
  }
  return std::string();
}

std::vector<LabeledValue> ParseLabeledLines(std::string_view text, bool phones,
                                            std::string_view fallback) {
  std::vector<LabeledValue> out;
  // Each line gives at most one value; blank lines and lines holding only a kind are dropped
  // because their value is empty.
  for (const std::string& raw : Split(text, '\n')) {
    std::size_t rest = 0;
    const std::string_view kind = KindOf(raw, rest);
    LabeledValue v;
    v.label = kind.empty() ? std::string(fallback) : ToLowerAscii(kind);
    // Kinds are lowered first, so "Cell: 555" also becomes mobile.
    if (v.label == "cell") v.label = std::string(kPhoneMobile);
    v.value = Trim(std::string_view(raw).substr(rest));
    if (phones) v.ext = TakeExt(v.value);
    if (!v.value.empty()) out.push_back(std::move(v));
  }
  return out;
}

bool ValidBirthday(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return true;
  // Positions past the end count as non-digits, so a text too short fails instead of reading
  // beyond it.
  auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  int month = 0, day = 0;
  if (t.size() == 10 && digits(0, 4) && t[4] == '-' && digits(5, 2) && t[7] == '-' &&
      digits(8, 2)) {
    month = std::stoi(t.substr(5, 2));
    day = std::stoi(t.substr(8, 2));
  } else if (t.size() == 7 && StartsWith(t, "--") && digits(2, 2) && t[4] == '-' && digits(5, 2)) {
    month = std::stoi(t.substr(2, 2));
    day = std::stoi(t.substr(5, 2));
  } else {
    return false;
  }
  // Only the shape and the ranges are checked: "--07-04" and "2024-07-04" pass, "2024-13-01"
  // fails.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string NewUid() {
  // Sixteen bytes are printed as 36 lowercase hex characters in groups of 8-4-4-4-12; text has
  // room for one more, the terminating zero.
  unsigned char b[16] = {};
  if (RAND_bytes(b, sizeof b) != 1) {
    // The generator does not fail on Linux once seeded; should it, the system's random device
    // still gives a card a unique identifier (it is never used as a secret).
    std::random_device rd;
    for (unsigned char& c : b) c = static_cast<unsigned char>(rd());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace vt
