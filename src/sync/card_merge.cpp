/*
 * Merges three versions of a client's card (the one both sides last agreed on, this computer's and
 * the server's) into one, and writes a history line for each value a conflict drops. MergeCards
 * runs every row field except the event-owned ones through Pick. It then takes country, web sites,
 * further addresses and kept details as wholes, merges tags as a set through MergeTags, and merges
 * the main person through MainOf and Pick. MergePeople does the same for one other person, taken
 * as a whole. Pick only ever sets the changedHere and changedThere flags, so across all parts they
 * end up true if any part set them.
 */
#include "sync/card_merge.h"

#include <algorithm>
#include <array>
#include <set>

namespace vt::sync {

namespace {

// How the history names a field of the row.
constexpr std::array<const char*, kFieldCount> kFieldWords = {
    "Company",     "Address", "City",   "State",      "Zip",    "Contact",   "Phone",
    "Ext",         "Fax",     "Mobile", "Gatekeeper", "E-mail", "Follow-up", "Follow-up date",
    "Next action", "Notes"};

// History prefixes: kPhoneHad begins the line when the server's value lost a conflict, and
// kHereHad when this computer's value lost.
constexpr const char* kPhoneHad = "Sync: phone had ";
constexpr const char* kHereHad = "Sync: this computer had ";
constexpr std::size_t kShownValueChars = 200;  // a longer value is cut in the history line

// Turns line breaks into spaces and drops carriage returns. A value longer than 200 bytes is cut;
// when the byte at the cut is a UTF-8 continuation byte (10xxxxxx), the cut steps back to that
// character's lead byte, so no character is split. An empty value reads "(nothing)".
std::string Shown(std::string value) {
  std::replace(value.begin(), value.end(), '\n', ' ');
  std::erase(value, '\r');
  if (value.size() > kShownValueChars) {
    std::size_t cut = kShownValueChars;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0U) == 0x80U) --cut;
    value = value.substr(0, cut) + "…";
  }
  return value.empty() ? std::string("(nothing)") : value;
}

// One part of the card, merged as a whole. Returns the value taken.
template <typename T>
T Pick(const T& base, const T& local, const T& remote, bool remoteLater, const std::string& what,
       const std::string& localShown, const std::string& remoteShown, bool& changedHere,
       bool& changedThere, std::vector<std::string>& history) {
  // Sides that agree need nothing, even when both differ from base. If only the server changed
  // (local equals base), its value is taken and this computer is marked as changed. If only this
  // computer changed, the server is marked. If both changed differently, remoteLater decides and
  // the losing value goes to the history. Example: base "A", local "B", remote "C", remoteLater
  // true gives "C" and the line "Sync: this computer had Phone: B".
  if (local == remote) return local;
  if (local == base) {
    changedHere = true;
    return remote;
  }
  if (remote == base) {
    changedThere = true;
    return local;
  }
  if (remoteLater) {
    changedHere = true;
    history.push_back(kHereHad + what + ": " + Shown(localShown));
    return remote;
  }
  changedThere = true;
  history.push_back(kPhoneHad + what + ": " + Shown(remoteShown));
  return local;
}

// Joins values with ", "; an empty list gives "".
std::string Joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : ", ") + v;
  return out;
}

std::string Shown(const std::vector<LabeledValue>& values) {
  std::vector<std::string> parts;
  parts.reserve(values.size());
  for (const LabeledValue& v : values) parts.push_back(v.value);
  return Joined(parts);
}

// Each address is one space-joined string, so empty parts leave extra spaces; it is used only for
// the history text.
std::string Shown(const std::vector<PostalAddress>& values) {
  std::vector<std::string> parts;
  parts.reserve(values.size());
  for (const PostalAddress& a : values)
    parts.push_back(a.street + " " + a.city + " " + a.region + " " + a.zip + " " + a.country);
  return Joined(parts);
}

// The display name, then every phone, every e-mail and the title, comma-separated; it is used only
// as history text.
std::string Shown(const Person& p) {
  std::string out = DisplayName(p);
  for (const LabeledValue& v : p.phones) out += ", " + v.value;
  for (const LabeledValue& v : p.emails) out += ", " + v.value;
  if (!p.title.empty()) out += ", " + p.title;
  return out;
}

// A card without a main person yields a default Person. The uid is cleared and main is forced
// true, so the three sides compare by content alone, and a missing main person compares equal to
// an empty one.
Person MainOf(const ClientCard& card) {
  const int at = MainIndex(card);
  Person p = at >= 0 ? card.people[static_cast<std::size_t>(at)] : Person();
  p.uid.clear();  // the person's own number is this computer's, never compared
  p.main = true;
  return p;
}

// Tags merge as a set: a tag added on either side is kept, one removed on either side goes.
std::vector<std::string> MergeTags(const std::vector<std::string>& base,
                                   const std::vector<std::string>& local,
                                   const std::vector<std::string>& remote, bool& changedHere,
                                   bool& changedThere) {
  // Keeps each local tag unless the server removed it (it is in base but not in remote), then adds
  // each server tag that is new (in neither local nor base). Example: base {a,b}, local {a,c},
  // remote {b,d} gives [c,d]. The flags compare sets, so a change of order alone marks nothing.
  const std::set<std::string> b(base.begin(), base.end());
  const std::set<std::string> r(remote.begin(), remote.end());
  const std::set<std::string> l(local.begin(), local.end());
  std::vector<std::string> out;
  for (const std::string& t : local)
    if (!(b.contains(t) && !r.contains(t))) out.push_back(t);
  for (const std::string& t : remote)
    if (!l.contains(t) && !b.contains(t)) out.push_back(t);
  const std::set<std::string> o(out.begin(), out.end());
  changedHere = changedHere || o != l;
  changedThere = changedThere || o != r;
  return out;
}

}  // namespace

// These three fields are skipped by MergeCards, so the result keeps this computer's values for
// them.
bool OwnedByEvent(Field f) {
  return f == Field::FollowFlag || f == Field::FollowDate || f == Field::Action;
}

MergedCard MergeCards(const CardSide& base, const CardSide& local, const CardSide& remote,
                      bool remoteLater) {
  // Starting from the local side means anything not merged below, such as the event-owned fields,
  // keeps this computer's value.
  MergedCard m;
  m.result = local;
  // Row fields are numbered from 1 to kFieldCount, and kFieldWords is indexed from 0, hence n - 1.
  for (int n = 1; n <= kFieldCount; ++n) {
    const auto f = static_cast<Field>(n);
    if (OwnedByEvent(f)) continue;
    const std::string what = kFieldWords[static_cast<std::size_t>(n - 1)];
    m.result.rec.at(n) =
        Pick(base.rec.at(n), local.rec.at(n), remote.rec.at(n), remoteLater, what, local.rec.at(n),
             remote.rec.at(n), m.changedHere, m.changedThere, m.history);
  }
  ClientCard& out = m.result.card;
  const ClientCard& b = base.card;
  const ClientCard& l = local.card;
  const ClientCard& r = remote.card;
  out.country = Pick(b.country, l.country, r.country, remoteLater, "Country", l.country, r.country,
                     m.changedHere, m.changedThere, m.history);
  out.websites = Pick(b.websites, l.websites, r.websites, remoteLater, "Web", Shown(l.websites),
                      Shown(r.websites), m.changedHere, m.changedThere, m.history);
  out.addresses =
      Pick(b.addresses, l.addresses, r.addresses, remoteLater, "Other addresses",
           Shown(l.addresses), Shown(r.addresses), m.changedHere, m.changedThere, m.history);
  out.kept = Pick(b.kept, l.kept, r.kept, remoteLater, "Other card details", l.kept, r.kept,
                  m.changedHere, m.changedThere, m.history);
  out.tags = MergeTags(b.tags, l.tags, r.tags, m.changedHere, m.changedThere);
  const Person mainBase = MainOf(b);
  const Person mainLocal = MainOf(l);
  const Person mainRemote = MainOf(r);
  Person main = Pick(mainBase, mainLocal, mainRemote, remoteLater, "Contact details",
                     Shown(mainLocal), Shown(mainRemote), m.changedHere, m.changedThere, m.history);
  // The merged main person goes back into the local card's main slot with the local uid, which
  // MainOf cleared. With no local main person, it is inserted first, but only when it holds
  // something beyond an empty main Person.
  const int at = MainIndex(out);
  if (at >= 0) {
    main.uid = out.people[static_cast<std::size_t>(at)].uid;
    out.people[static_cast<std::size_t>(at)] = main;
  } else {
    Person none;
    none.main = true;
    if (!(main == none)) out.people.insert(out.people.begin(), main);
  }
  return m;
}

// Base and remote take the local uid and main flag, so Pick compares only the person's content and
// the result keeps this computer's identity. The history labels it by the local display name.
MergedPerson MergePeople(const Person& base, const Person& local, const Person& remote,
                         bool remoteLater) {
  MergedPerson m;
  Person b = base;
  Person r = remote;
  b.uid = r.uid = local.uid;
  b.main = r.main = local.main;
  m.result = Pick(b, local, r, remoteLater, DisplayName(local), Shown(local), Shown(r),
                  m.changedHere, m.changedThere, m.history);
  return m;
}

}  // namespace vt::sync
