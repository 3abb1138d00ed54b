/*
 * Runs two-way sync of the clients with one address book and one calendar. Each round pulls every
 * configured collection and then pushes the changed clients. Database work runs as tasks handed to
 * onStore; fetches, PUTs and DELETEs run on the caller's thread between those tasks. SyncStore
 * keeps the sync token, each linked resource's href, etag and base, and the dirty marks. The base
 * is the last text both sides agreed on, and it is the common ancestor of the three-way merges. A
 * write refused because the server changed starts another round, up to kMaxRounds.
 */
#include "sync/sync_engine.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calendar/followup_feed.h"
#include "calendar/ical_writer.h"
#include "contacts_io/vcard.h"
#include "core/activity_store.h"
#include "core/address_book.h"
#include "core/card_store.h"
#include "core/day_serial.h"
#include "core/sync_store.h"
#include "core/text_fold.h"
#include "core/trash_store.h"
#include "sync/card_merge.h"

namespace vt::sync {

namespace {

// An event's UID is this prefix plus its client's card UID. ApplyEvent strips the prefix to find
// the client again, and it ignores events whose UID lacks the prefix.
constexpr const char* kEventUidPrefix = "followup-";
constexpr std::string_view kCrLf = "\r\n";
// Handed to CardToContact as its byte limit, 1U << 20U = 1048576.
constexpr std::size_t kMaxFieldBytes = 1U << 20U;
// These history lines go through Log, so each one also counts in out.conflicts.
constexpr const char* kEventTurnedOff = "Sync: follow-up turned off (its event was deleted)";
constexpr const char* kPhoneHadDay = "Sync: phone had the follow-up on ";
constexpr const char* kHereHadDay = "Sync: this computer had the follow-up on ";

// A null pointer means the run cannot be cancelled.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The lines of a text without those that change at every writing (DTSTAMP, REV), to tell
// whether two writings say the same.
std::string Canon(std::string_view text) {
  // Lines are split at CRLF, and a last line without one is kept. Folded continuation lines stay
  // as separate lines, so two writings compare equal only when they are folded alike.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(kCrLf, at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (!line.starts_with("DTSTAMP:") && !line.starts_with("REV:")) {
      out.append(line);
      out += '\n';
    }
    // When no CRLF is left, end is the text's size, and at moves past it to end the loop.
    at = end + kCrLf.size();
  }
  return out;
}

// The cards of one writing of WriteVCard: the client's, then one per other person.
std::vector<std::string> SplitCards(const std::string& text) {
  // Each piece keeps its END:VCARD line and CRLF. Text after the last END:VCARD is dropped.
  std::vector<std::string> cards;
  constexpr std::string_view kEnd = "END:VCARD\r\n";
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(kEnd, at);
    if (end == std::string::npos) break;
    cards.push_back(text.substr(at, end + kEnd.size() - at));
    at = end + kEnd.size();
  }
  return cards;
}

// The value of the first line of a card or event named `name` (after unfolding), parameters
// left out; "" when there is none.
std::string FirstValue(std::string_view text, std::string_view name) {
  std::string unfolded;
  unfolded.reserve(text.size());
  // CRs are dropped, and a newline followed by a space or tab is removed with that whitespace
  // character. So "NOTE:ab\r\n cd" becomes "NOTE:abcd".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
      ++i;
      continue;
    }
    unfolded += text[i];
  }
  std::size_t at = 0;
  while (at < unfolded.size()) {
    std::size_t end = unfolded.find('\n', at);
    if (end == std::string::npos) end = unfolded.size();
    const std::string_view line = std::string_view(unfolded).substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view head = line.substr(0, colon);
      // Parameters are cut off, so "TEL;TYPE=CELL:123" compares as "TEL".
      head = head.substr(0, head.find(';'));
      // Only the text's letters are upper-cased, so `name` must be given in upper case: "UID"
      // matches "uid:x", but "uid" would match nothing.
      if (head.size() == name.size() &&
          std::equal(head.begin(), head.end(), name.begin(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
          }))
        return std::string(line.substr(colon + 1));
    }
    // The first matching line wins; later lines with the same name are not read.
    at = end + 1;
  }
  return {};
}

bool Digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "20261214" or "20261214T…" (or "2026-12-14") as a day; 0 when it is none.
int DayOf(std::string value) {
  // Dashes are removed first, so the dashed and plain forms read alike. A month outside 1…12, or a
  // day past DaysInMonth for that year, gives 0.
  std::erase(value, '-');
  if (value.size() < 8 || !Digits(std::string_view(value).substr(0, 8))) return 0;
  const int y = std::stoi(value.substr(0, 4));
  const int m = std::stoi(value.substr(4, 2));
  const int d = std::stoi(value.substr(6, 2));
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(m, y)) return 0;
  return DayToSerial(m, d, y);
}

// "20261214T101500Z" (or with dashes and colons) in seconds since 1970; 0 when unreadable.
int64_t MomentOf(std::string value) {
  // With dashes and colons removed, the time sits at offsets 9…14 after the 'T'. For "…T101500",
  // the seconds are 10·3600 + 15·60 + 0 = 36900. Without a readable time part, the moment is
  // midnight of the day.
  std::erase(value, '-');
  std::erase(value, ':');
  const int day = DayOf(value);
  if (day == 0) return 0;
  int64_t seconds = 0;
  if (value.size() >= 15 && value[8] == 'T' && Digits(std::string_view(value).substr(9, 6))) {
    seconds = std::stoll(value.substr(9, 2)) * 3600 + std::stoll(value.substr(11, 2)) * 60 +
              std::stoll(value.substr(13, 2));
  }
  constexpr int64_t kSecondsPerDay = 86400;
  return (day - DayToSerial(1, 1, 1970)) * kSecondsPerDay + seconds;
}

std::string SafeName(const std::string& uid) {
  std::string out;
  // Each character outside letters, digits, '-', '_' and '.' becomes '-', so "a/b c" gives
  // "a-b-c". An empty UID gives "card".
  for (const char c : uid) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    out += keep ? c : '-';
  }
  return out.empty() ? std::string("card") : out;
}

// A card as read from the server. ok is false when the text is empty, holds no card, or had fields
// CardToContact skipped.
struct Parsed {
  bool ok = false;
  ImportedContact contact;
  std::string uid;
  int64_t changedAt = 0;  // REV, 0 when the card has none
};

Parsed ParseCard(const std::string& text) {
  Parsed p;
  if (text.empty()) return p;
  // Only the first card of the text is read.
  VCardFile file = ReadVCards(text);
  if (file.cards.empty()) return p;
  p.contact = CardToContact(file.cards.front(), kMaxFieldBytes);
  p.uid = p.contact.card.uid;
  p.changedAt = MomentOf(FirstValue(text, "REV"));
  // A card with any skipped field is not ok, so ApplyCard leaves it on the server untouched rather
  // than merging a partial copy.
  p.ok = p.contact.skipped.empty();
  return p;
}

// The client's own part of a card, ready for MergeCards. The UID, the phone and email kinds, and
// every non-main person are removed, so neither side's other people or UID count as differences. A
// card that is not ok gives an empty side.
CardSide SideOf(const Parsed& p) {
  if (!p.ok) return {};
  CardSide s{p.contact.record, p.contact.card};
  s.card.uid.clear();
  s.card.phoneKind.clear();
  s.card.emailKind.clear();
  std::erase_if(s.card.people, [](const Person& q) { return !q.main; });
  return s;
}

// A person as one card of its own gives them: the card's name and numbers.
Person PersonOf(const Parsed& p) {
  // A card that is not ok gives an empty Person.
  if (!p.ok) return {};
  Person whole = MainContact(p.contact.record, p.contact.card);
  whole.main = false;
  whole.uid = p.uid;
  // A card without a formatted name falls back to its Contact field.
  if (whole.fullName.empty()) whole.fullName = p.contact.record[Field::Contact];
  return whole;
}

// One server resource a client should have: its collection URL, its UID, the person's UID ("" for
// the client's own card and for the event), and its text.
struct Resource {
  std::string collection, uid, person, text;
};

// A PUT, or a DELETE when remove is set, for one client, together with the SyncItem to store once
// the server accepts it.
struct WriteOp {
  int recNum = 0;
  bool remove = false;
  SyncItem item;     // the item as it will be stored (href, uid, base = the text sent)
  std::string text;  // what is sent
};

}  // namespace

// Defined outside the anonymous namespace.
std::string EventUid(const std::string& cardUid) { return kEventUidPrefix + cardUid; }

struct Engine::Impl {
  Impl(ClientStore& s, const Clock& c, dav::Client& cl, Collections cols, StoreThread on,
       const std::atomic<bool>* stop)
      : store(s),
        clock(c),
        client(cl),
        collections(std::move(cols)),
        onStore(std::move(on)),
        cancel(stop) {}

  ClientStore& store;
  const Clock& clock;
  dav::Client& client;
  Collections collections;
  StoreThread onStore;
  const std::atomic<bool>* cancel;
  // These stores wrap the same ClientStore, so their writes share its batches.
  CardStore cards{store};
  ActivityStore history{store, clock};
  TrashStore trash{store, clock};
  SyncStore state{store};
  // Counts and the first error, summed over all rounds of one Engine::Run.
  Outcome out;
  ProgressText progress;
  // Set by Record when the server refused a write because the resource had changed, so Run tries
  // another round.
  bool conflict = false;
  // Filled on first use by ClientByName and reset at every round. NewClient, MergeClient and
  // ApplyRemoved keep it current.
  std::optional<std::unordered_map<std::string, int>> names;  // folded name → client

  void Fail(const std::string& why) {
    // Only the first reason is kept. A non-empty error also stops the apply loops and makes Store
    // return false.
    if (out.error.empty()) out.error = why;
  }
  // Runs task on the store thread through onStore. It returns false, with cancelled set, when
  // cancel is raised or onStore refuses the task. Otherwise it returns true only while no error
  // has been recorded, including one set by the task itself.
  bool Store(const std::function<void()>& task) {
    if (Cancelled(cancel)) {
      out.cancelled = true;
      return false;
    }
    if (!onStore(task)) {
      out.cancelled = true;
      return false;
    }
    return out.error.empty();
  }
  bool Check(const StoreResult& r) {
    // Records the failure through Fail but lets the caller go on; callers that must stop test the
    // returned ok().
    if (!r) Fail("The database could not be written: " + r.text);
    return r.ok();
  }
  int64_t Now() const { return UtcSeconds(clock.Now()); }

  // ---- what this computer has, as the server should have it (store thread)

  std::string EventText(const ClientRecord& rec, const std::string& cardUid, int recNum) {
    // A follow-up that is off, or a date FollowDay cannot read as a positive day, gives "": no
    // event is wanted, so WritesFor deletes any existing one.
    const int day = FollowDay(rec[Field::FollowDate]);
    if (!rec.FollowUpOn() || day <= 0) return {};
    const CalendarEntry e = CalendarEntryOf(recNum, day, rec);
    CalendarHeader header = FollowUpCalendarHeader(clock.Now());
    header.name.clear();
    // The calendar file names the event by the client's number; a synced one by its card, the
    // same on every computer.
    std::string text = WriteIcalendar({e}, header);
    // WriteIcalendar folds long lines, so the search uses the folded form of the numbered UID
    // line. When it is not found, the text keeps the numbered UID.
    const std::string numbered = FoldIcalLine("UID:" + FollowUpUid(recNum));
    const std::size_t at = text.find(numbered);
    if (at != std::string::npos)
      text.replace(at, numbered.size(), FoldIcalLine("UID:" + EscapeIcalText(EventUid(cardUid))));
    return text;
  }

  std::vector<Resource> ResourcesOf(int recNum, const ClientRecord& rec, const ClientCard& card) {
    std::vector<Resource> res;
    // A card WriteVCard wrote without a UID gets no resource. The client's own card has an empty
    // person, and each other card names its own UID as the person.
    if (!collections.cards.empty()) {
      for (std::string& text : SplitCards(WriteVCard(rec, VCardVersion::V3, card))) {
        const std::string uid = FirstValue(text, "UID");
        if (uid.empty()) continue;
        res.push_back(
            {collections.cards, uid, uid == card.uid ? std::string() : uid, std::move(text)});
      }
    }
    if (!collections.events.empty()) {
      std::string text = EventText(rec, card.uid, recNum);
      if (!text.empty())
        res.push_back({collections.events, EventUid(card.uid), std::string(), std::move(text)});
    }
    return res;
  }

  std::string ClientCardText(const ClientRecord& rec, const ClientCard& card) {
    // The client's card comes first in WriteVCard's writing; "" when nothing was written.
    std::vector<std::string> all = SplitCards(WriteVCard(rec, VCardVersion::V3, card));
    return all.empty() ? std::string() : all.front();
  }

  std::string PersonCardText(const ClientRecord& rec, const ClientCard& card,
                             const std::string& uid) {
    // "" when no written card carries that UID.
    for (std::string& text : SplitCards(WriteVCard(rec, VCardVersion::V3, card)))
      if (FirstValue(text, "UID") == uid) return text;
    return {};
  }

  // ---- pull

  bool Pull(const std::string& url, dav::CollectionKind kind) {
    std::string token;
    std::map<std::string, std::string> known;
    // Token and known resources are read in one store task before the network fetch.
    if (!Store([&] {
          Check(state.Token(url, token));
          Check(state.Known(url, known));
        }))
      return false;
    if (progress) progress("Looking for changes on the server…");
    // Runs on the caller's thread, outside any store task.
    dav::Changes changes = dav::FetchChanges(client, url, kind, token, known);
    if (!changes.error.empty()) {
      Fail(changes.error);
      return false;
    }
    if (Cancelled(cancel)) {
      out.cancelled = true;
      return false;
    }
    // The cards of a client's other people after the clients' own, so that they find their
    // client when both are new here.
    std::stable_partition(
        changes.changed.begin(), changes.changed.end(),
        [](const dav::RemoteItem& i) { return FirstValue(i.data, kClientOfProperty).empty(); });
    // Progress counts only changed items; for example, 100 of 250 applied shows 40%. The removals
    // that follow report nothing.
    const std::size_t total = changes.changed.size() + changes.removed.size();
    std::size_t done = 0;
    // Each slice of kApplySlice items is one store task and one transaction, so a failure undoes
    // only that slice.
    for (std::size_t at = 0; at < changes.changed.size(); at += kApplySlice) {
      const std::size_t end = std::min(changes.changed.size(), at + kApplySlice);
      if (!Store([&] {
            Batch([&] {
              for (std::size_t i = at; i < end && out.error.empty(); ++i) {
                if (kind == dav::CollectionKind::AddressBook)
                  ApplyCard(url, changes.changed[i]);
                else
                  ApplyEvent(url, changes.changed[i]);
              }
            });
          }))
        return false;
      done = end;
      if (progress && total > 0)
        progress("Taking changes from the server: " + std::to_string(done * 100 / total) + "%");
    }
    for (std::size_t at = 0; at < changes.removed.size(); at += kApplySlice) {
      const std::size_t end = std::min(changes.removed.size(), at + kApplySlice);
      if (!Store([&] {
            Batch([&] {
              for (std::size_t i = at; i < end && out.error.empty(); ++i)
                ApplyRemoved(url, changes.removed[i]);
            });
          }))
        return false;
    }
    // The new token is saved only after every change and removal is applied. A run stopped midway
    // fetches the same changes next time, and ApplyCard's href and etag check skips the ones
    // already taken.
    return Store([&] { Check(state.SetToken(url, changes.newToken)); });
  }

  // Runs work in one transaction, told as one change; a failure takes it all back.
  void Batch(const std::function<void()>& work) {
    // When a batch is already open, the work joins it, and the outer owner commits or rolls back.
    const bool own = !store.InBatch();
    if (own && store.BeginBatch() != SQLITE_OK) {
      Fail("The database could not be written: " + store.FailureReason());
      return;
    }
    work();
    if (!own) return;
    // Any error recorded during work, even one from Check, rolls the whole transaction back.
    if (!out.error.empty()) {
      (void)store.RollbackBatch();
      return;
    }
    if (store.CommitBatch() != SQLITE_OK)
      Fail("The database could not be written: " + store.FailureReason());
  }

  bool WasDirty(int recNum, DirtyClient& dirty) {
    bool found = false;
    // found is false when the client has no dirty mark.
    Check(state.DirtyOf(recNum, dirty, found));
    return found;
  }

  // After this computer's client took what the server had: sent again only if it still holds
  // something the server lacks (or was changed here before).
  void Settle(int recNum, bool wasDirty, bool pushNeeded) {
    // A client changed here before, or holding something the server lacks, is marked with the
    // current time for the push. Otherwise its dirty mark is cleared using the changed count read
    // now.
    if (wasDirty || pushNeeded) {
      Check(state.Mark(recNum, Now()));
    } else {
      Check(state.Clear({recNum, ChangedCount(recNum), 0}));
    }
  }

  int64_t ChangedCount(int recNum) {
    DirtyClient d;
    bool found = false;
    Check(state.DirtyOf(recNum, d, found));
    // 0 when the client has no dirty mark.
    return found ? d.changed : 0;
  }

  void Log(int recNum, const std::vector<std::string>& lines) {
    // Each line is one history entry and one counted conflict.
    for (const std::string& line : lines) {
      Check(history.Add(recNum, ActivityKind::Synced, line));
      ++out.conflicts;
    }
  }

  int ClientByName(const std::string& name) {
    if (!names) {
      names.emplace();
      // The first recNum stored for a folded name is kept, so names that fold alike map to the
      // earliest client listed.
      store.ForEachClientName(
          [&](int recNum, const std::string& n) { names->emplace(FoldName(n), recNum); });
    }
    const auto it = names->find(FoldName(name));
    // 0 when no client has that folded name.
    return it == names->end() ? 0 : it->second;
  }

  bool LinkedCard(const std::string& url, int recNum) {
    std::vector<SyncItem> items;
    Check(state.ItemsOf(recNum, items));
    // True when the client already has its own card, not a person's, in this collection. A name
    // match only takes the UID of a client that has none yet.
    return std::any_of(items.begin(), items.end(),
                       [&](const SyncItem& i) { return i.collection == url && i.person.empty(); });
  }

  std::string FreeName(const std::string& name) {
    // This fills names when it is empty, which NewClient relies on. Example: when "Shop" and "Shop
    // (2)" are taken, the result is "Shop (3)".
    if (ClientByName(name) == 0) return name;
    for (int n = 2;; ++n) {
      std::string candidate = name + " (" + std::to_string(n) + ")";
      if (ClientByName(candidate) == 0) return candidate;
    }
  }

  void ApplyCard(const std::string& url, const dav::RemoteItem& remote) {
    // An item is matched by href, then by UID. An unmatched item is tied in this order: to the
    // client or person holding its UID, to the client named by its client-of property, to a client
    // of the same name not yet linked, as another person of an already linked client of that name,
    // or else to a new client.
    const Parsed parsed = ParseCard(remote.data);
    if (!parsed.ok) return;  // not a card this program can hold; left as it is on the server
    SyncItem item;
    bool found = false;
    Check(state.ByHref(url, remote.url, item, found));
    // The UID lookup covers a resource whose href is not yet known here, such as one moved on the
    // server.
    if (!found && !parsed.uid.empty()) Check(state.ByUid(url, parsed.uid, item, found));
    if (!found) {
      item = {};
      item.collection = url;
      item.uid = parsed.uid.empty() ? NewUid() : parsed.uid;
      int recNum = 0;
      int owner = 0;
      const std::string clientOf = FirstValue(remote.data, kClientOfProperty);
      // The UID may be the client's own card or one of its people's; a person's UID makes the item
      // that person's.
      if (!parsed.uid.empty() && cards.FindUid(parsed.uid, recNum).ok() && recNum > 0) {
        ClientCard card;
        Check(cards.Load(recNum, card));
        item.recNum = recNum;
        if (card.uid != parsed.uid) item.person = parsed.uid;
      } else if (!clientOf.empty() && cards.FindUid(clientOf, owner).ok() && owner > 0) {
        JoinPerson(owner, parsed, item);  // one of the other people of a client
        item.href = remote.url;
        item.etag = remote.etag;
        Check(state.Put(item));
        ++out.received;
        return;
      } else if (const int named = ClientByName(parsed.contact.record[Field::Client]);
                 named > 0 && !LinkedCard(url, named)) {
        // The same client on both sides before their first sync: it takes the server's UID,
        // so that both computers name it alike from now on.
        item.recNum = named;
        ClientCard card;
        Check(cards.Load(named, card));
        if (!parsed.uid.empty() && card.uid != parsed.uid) {
          card.uid = parsed.uid;
          Check(cards.Save(named, card));
        }
      } else if (named > 0 && !parsed.contact.record[Field::Contact].empty()) {
        JoinPerson(named, parsed, item);
        item.href = remote.url;
        item.etag = remote.etag;
        Check(state.Put(item));
        ++out.received;
        return;
      } else {
        NewClient(parsed, item);
        item.href = remote.url;
        item.etag = remote.etag;
        Check(state.Put(item));
        ++out.received;
        return;
      }
    }
    // The same href and etag mean the server still holds what was last taken or sent.
    if (found && item.href == remote.url && item.etag == remote.etag) return;  // ours already
    item.href = remote.url;
    item.etag = remote.etag;
    if (item.person.empty())
      MergeClient(item, parsed);
    else
      MergePerson(item, parsed);
    Check(state.Put(item));
    ++out.received;
  }

  void NewClient(const Parsed& parsed, SyncItem& item) {
    ClientRecord rec = parsed.contact.record;
    rec[Field::Client] = FreeName(rec[Field::Client]);
    const SaveOutcome saved = store.SaveClient(rec, false, 0);
    if (!saved.saved) {
      Check(saved.result.ok() ? StoreResult{SQLITE_CONSTRAINT, "the client could not be added"}
                              : saved.result);
      return;
    }
    names->emplace(FoldName(rec[Field::Client]), saved.recNum);
    ClientCard card = parsed.contact.card;
    card.uid = item.uid;
    Check(cards.Save(saved.recNum, card));
    item.recNum = saved.recNum;
    item.base = ClientCardText(rec, card);
    // Cleared so that the card just taken is not sent back unchanged.
    Check(state.Clear({saved.recNum, ChangedCount(saved.recNum), 0}));
    // Its follow-up, if the card carries one, reaches the calendar from here.
    if (rec.FollowUpOn() && !collections.events.empty()) Check(state.Mark(saved.recNum, Now()));
  }

  void JoinPerson(int recNum, const Parsed& parsed, SyncItem& item) {
    DirtyClient dirty;
    // Read before the card is saved, because Settle decides from the state before this change.
    const bool wasDirty = WasDirty(recNum, dirty);
    ClientRecord rec;
    ClientCard card;
    Check(store.ReadClient(recNum, rec));
    Check(cards.Load(recNum, card));
    Person p = PersonOf(parsed);
    p.uid = item.uid;
    card.people.push_back(p);
    Check(cards.Save(recNum, card));
    item.recNum = recNum;
    item.person = item.uid;
    item.base = PersonCardText(rec, card, item.uid);
    // Adding the server's person alone does not mark the client for sending.
    Settle(recNum, wasDirty, false);
  }

  void MergeClient(SyncItem& item, const Parsed& parsed) {
    ClientRecord rec;
    ClientCard card;
    // The item is still stored afterwards with the new href and etag.
    if (!store.ReadClient(item.recNum, rec).ok()) return;  // gone here: the push deletes it
    Check(cards.Load(item.recNum, card));
    DirtyClient dirty;
    const bool wasDirty = WasDirty(item.recNum, dirty);
    const CardSide base = SideOf(ParseCard(item.base));
    const CardSide local = SideOf(ParseCard(ClientCardText(rec, card)));
    const CardSide remote = SideOf(parsed);
    // The server's side wins conflicting fields unless the client was changed here after the
    // card's REV. For example, dirty at 1000 with REV 900 lets this computer win. A card without
    // REV lets the server win.
    const bool remoteLater = !wasDirty || parsed.changedAt == 0 || parsed.changedAt >= dirty.at;
    MergedCard m = MergeCards(base, local, remote, remoteLater);
    if (m.changedHere) {
      ClientRecord next = rec;
      // Fields owned by the follow-up event stay as they are here; the calendar alone moves them.
      for (int n = 1; n <= kFieldCount; ++n)
        if (!OwnedByEvent(static_cast<Field>(n))) next.at(n) = m.result.rec.at(n);
      // A merged name already used by another client is made free, so two clients do not share a
      // name.
      if (next[Field::Client] != rec[Field::Client] && ClientByName(next[Field::Client]) > 0 &&
          ClientByName(next[Field::Client]) != item.recNum) {
        next[Field::Client] = FreeName(next[Field::Client]);
      }
      if (next != rec) {
        const SaveOutcome saved = store.SaveClient(next, true, item.recNum);
        if (!saved.saved) {
          Check(saved.result.ok() ? StoreResult{SQLITE_CONSTRAINT, "a client could not be saved"}
                                  : saved.result);
          return;
        }
        // emplace does not replace an existing entry, so an old name that folds alike keeps its
        // first client.
        if (names) names->emplace(FoldName(next[Field::Client]), item.recNum);
      }
      // Only these card parts and the main person come from the merge; other people stay as they
      // were here. The main person keeps its local UID, or is put first when the card had none.
      ClientCard merged = card;
      merged.country = m.result.card.country;
      merged.websites = m.result.card.websites;
      merged.addresses = m.result.card.addresses;
      merged.kept = m.result.card.kept;
      merged.tags = m.result.card.tags;
      const int at = MainIndex(merged);
      const int mergedAt = MainIndex(m.result.card);
      if (mergedAt >= 0) {
        Person main = m.result.card.people[static_cast<std::size_t>(mergedAt)];
        if (at >= 0) {
          main.uid = merged.people[static_cast<std::size_t>(at)].uid;
          merged.people[static_cast<std::size_t>(at)] = main;
        } else {
          merged.people.insert(merged.people.begin(), main);
        }
      }
      if (!(merged == card)) Check(cards.Save(item.recNum, merged));
      rec = next;
      card = merged;
    }
    Log(item.recNum, m.history);
    // The base is what the server now holds, in this program's writing.
    item.base = m.changedThere ? RemoteBase(parsed, rec, card) : ClientCardText(rec, card);
    Settle(item.recNum, wasDirty, m.changedThere);
  }

  // The server's card in this program's writing, with this computer's UID and follow-up (which
  // the card never sets).
  std::string RemoteBase(const Parsed& parsed, const ClientRecord& localRec,
                         const ClientCard& localCard) {
    // Follow-up fields come from here, so a follow-up alone never makes the base differ from this
    // computer's writing.
    ClientRecord rec = parsed.contact.record;
    for (const Field f : {Field::FollowFlag, Field::FollowDate, Field::Action})
      rec[f] = localRec[f];
    ClientCard card = parsed.contact.card;
    card.uid = localCard.uid;
    // Only the main person stays, matching what ClientCardText writes for the client's own card.
    std::erase_if(card.people, [](const Person& p) { return !p.main; });
    return ClientCardText(rec, card);
  }

  void MergePerson(SyncItem& item, const Parsed& parsed) {
    ClientRecord rec;
    ClientCard card;
    if (!store.ReadClient(item.recNum, rec).ok()) return;
    Check(cards.Load(item.recNum, card));
    DirtyClient dirty;
    const bool wasDirty = WasDirty(item.recNum, dirty);
    Person remote = PersonOf(parsed);
    remote.uid = item.person;
    const auto it = std::find_if(card.people.begin(), card.people.end(),
                                 [&](const Person& p) { return p.uid == item.person; });
    // The person removed here but changed on the server comes back with the server's version, and
    // the client is not marked for sending.
    if (it == card.people.end()) {
      card.people.push_back(remote);  // removed here, changed there: the change is kept
      Check(cards.Save(item.recNum, card));
      item.base = PersonCardText(rec, card, item.person);
      Settle(item.recNum, wasDirty, false);
      return;
    }
    Person base = PersonOf(ParseCard(item.base));
    Person local = PersonOf(ParseCard(PersonCardText(rec, card, item.person)));
    base.uid = local.uid = item.person;
    const bool remoteLater = !wasDirty || parsed.changedAt == 0 || parsed.changedAt >= dirty.at;
    MergedPerson m = MergePeople(base, local, remote, remoteLater);
    if (m.changedHere) {
      Person merged = m.result;
      // The merged person keeps this computer's UID and main flag.
      merged.uid = it->uid;
      merged.main = it->main;
      *it = merged;
      Check(cards.Save(item.recNum, card));
    }
    Log(item.recNum, m.history);
    ClientCard remoteCard;
    // A card holding only the server's person, so PersonCardText writes the server's version as
    // the base.
    remoteCard.people = {remote};
    item.base = m.changedThere ? PersonCardText(rec, remoteCard, item.person)
                               : PersonCardText(rec, card, item.person);
    Settle(item.recNum, wasDirty, m.changedThere);
  }

  void ApplyEvent(const std::string& url, const dav::RemoteItem& remote) {
    const std::string uid = FirstValue(remote.data, "UID");
    const int remoteDay = DayOf(FirstValue(remote.data, "DTSTART"));
    // An event without a UID or a readable DTSTART day is skipped.
    if (uid.empty() || remoteDay == 0) return;
    SyncItem item;
    bool found = false;
    Check(state.ByHref(url, remote.url, item, found));
    if (!found) Check(state.ByUid(url, uid, item, found));
    if (found && item.href == remote.url && item.etag == remote.etag) return;  // ours already
    if (!found) {
      if (!uid.starts_with(kEventUidPrefix)) return;  // not one of ours: left alone
      int recNum = 0;
      // The client is found by the card UID after the prefix; an event whose card is not here is
      // skipped.
      if (!cards.FindUid(uid.substr(std::string_view(kEventUidPrefix).size()), recNum).ok() ||
          recNum <= 0)
        return;
      item = {};
      item.collection = url;
      item.uid = uid;
      item.recNum = recNum;
    }
    item.href = remote.url;
    item.etag = remote.etag;
    ClientRecord rec;
    if (!store.ReadClient(item.recNum, rec).ok()) return;
    ClientCard card;
    Check(cards.Load(item.recNum, card));
    DirtyClient dirty;
    const bool wasDirty = WasDirty(item.recNum, dirty);
    // 0 when the follow-up is off, so it compares unequal to any readable remote day.
    const int localDay = rec.FollowUpOn() ? FollowDay(rec[Field::FollowDate]) : 0;
    const int baseDay = DayOf(FirstValue(item.base, "DTSTART"));
    int64_t remoteAt = MomentOf(FirstValue(remote.data, "LAST-MODIFIED"));
    // When neither LAST-MODIFIED nor DTSTAMP is readable, remoteAt stays 0. A client whose day
    // changed here then keeps its own day.
    if (remoteAt == 0) remoteAt = MomentOf(FirstValue(remote.data, "DTSTAMP"));
    bool pushNeeded = false;
    // With base B, local L and remote R: if L == B or the client is not dirty, R is taken. If both
    // moved, R is taken only when remoteAt ≥ dirty.at, and this computer's day is logged. If only
    // L moved, nothing is logged and L is sent.
    if (remoteDay != localDay) {
      const bool localChanged = wasDirty && localDay != baseDay;
      const bool remoteChanged = remoteDay != baseDay;
      const bool remoteWins = !localChanged || (remoteChanged && remoteAt >= dirty.at);
      if (remoteWins) {
        if (localChanged)
          Log(item.recNum,
              {kHereHadDay + (localDay > 0 ? FormatDay(localDay) : std::string("(none)"))});
        SetFollowUp(item.recNum, rec, remoteDay);
        ++out.received;
      } else {
        if (remoteChanged) Log(item.recNum, {kPhoneHadDay + FormatDay(remoteDay)});
        pushNeeded = true;
      }
    }
    ClientRecord now;
    Check(store.ReadClient(item.recNum, now));
    // When this computer's day must be sent, the base is the server's text, so WritesFor sees a
    // difference and PUTs the event.
    item.base = pushNeeded ? remote.data : EventText(now, card.uid, item.recNum);
    Check(state.Put(item));
    // A moved follow-up changes the client's card too.
    Settle(item.recNum, wasDirty, pushNeeded || now != rec);
  }

  void SetFollowUp(int recNum, const ClientRecord& rec, int day) {
    // A follow-up that is already on is moved through the history store.
    if (rec.FollowUpOn()) {
      Check(history.MoveFollowUp(recNum, day));
      return;
    }
    ClientRecord next = rec;
    next[Field::FollowFlag] = std::string(kFollowUpOn);
    next[Field::FollowDate] = FormatDay(day);
    const SaveOutcome saved = store.SaveClient(next, true, recNum);
    if (!saved.saved) {
      Check(saved.result.ok() ? StoreResult{SQLITE_NOTFOUND, "the client was not found"}
                              : saved.result);
      return;
    }
    // The record save is followed by SetFollowDate; if it fails, the error is recorded and the
    // history entry is skipped.
    if (store.SetFollowDate(recNum, day) != SQLITE_OK) {
      Fail("The database could not be written: " + store.FailureReason());
      return;
    }
    Check(history.Add(recNum, ActivityKind::FollowUp, FollowUpChangeText(rec, next)));
  }

  void ApplyRemoved(const std::string& url, const std::string& removedUrl) {
    SyncItem item;
    bool found = false;
    // A removal whose href is not linked here is ignored.
    Check(state.ByHref(url, removedUrl, item, found));
    if (!found) return;
    DirtyClient dirty;
    const bool wasDirty = WasDirty(item.recNum, dirty);
    ClientRecord rec;
    const bool here = store.ReadClient(item.recNum, rec).ok();
    // The link is dropped on every path, so a client changed here has no item left and the push
    // creates it anew.
    Check(state.Remove(item.id));
    if (!here) return;
    const bool isEvent = url == collections.events;
    if (wasDirty) {
      // Changed here, removed there: the change is kept and sent again as new.
      return;
    }
    if (isEvent) {
      if (rec.FollowUpOn()) {
        ClientRecord next = rec;
        next[Field::FollowFlag] = std::string(kFollowUpOff);
        const SaveOutcome saved = store.SaveClient(next, true, item.recNum);
        // The removal still counts when the save did not happen; only the history entry depends on
        // it.
        if (saved.saved) Check(history.Add(item.recNum, ActivityKind::Synced, kEventTurnedOff));
        ++out.removedHere;
      }
    } else if (!item.person.empty()) {
      ClientCard card;
      Check(cards.Load(item.recNum, card));
      std::erase_if(card.people, [&](const Person& p) { return p.uid == item.person; });
      Check(cards.Save(item.recNum, card));
      ++out.removedHere;
    } else {
      int64_t batch = 0;
      // The client goes to the trash rather than being deleted outright, and it leaves the name
      // map.
      Check(trash.DeleteClients({item.recNum}, &batch));
      if (names) std::erase_if(*names, [&](const auto& kv) { return kv.second == item.recNum; });
      ++out.removedHere;
    }
    // The server's other resources of the client follow at the push (its follow-up event, the
    // card's follow-up).
    Check(state.Mark(item.recNum, Now()));
  }

  // ---- push

  // The writes that bring the server to what this computer has for these clients (store
  // thread).
  std::vector<WriteOp> WritesFor(const std::vector<DirtyClient>& dirty) {
    // A client that can no longer be read wants nothing, so each of its linked resources becomes a
    // DELETE.
    std::vector<WriteOp> ops;
    for (const DirtyClient& d : dirty) {
      std::vector<SyncItem> items;
      Check(state.ItemsOf(d.recNum, items));
      // Only the collections of this account: a card in an address book no longer synced is
      // left alone there, never deleted.
      std::erase_if(items, [&](const SyncItem& i) {
        return i.collection != collections.cards && i.collection != collections.events;
      });
      ClientRecord rec;
      std::vector<Resource> wanted;
      if (store.ReadClient(d.recNum, rec).ok()) {
        ClientCard card;
        Check(cards.Load(d.recNum, card));
        wanted = ResourcesOf(d.recNum, rec, card);
      }
      for (Resource& r : wanted) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const SyncItem& i) {
          return i.collection == r.collection && i.uid == r.uid;
        });
        // A resource is skipped only when it has an etag and its base reads the same as the new
        // text, ignoring DTSTAMP and REV. A resource without an etag is sent again.
        if (it != items.end() && !it->etag.empty() && Canon(it->base) == Canon(r.text)) continue;
        WriteOp op;
        op.recNum = d.recNum;
        if (it != items.end()) op.item = *it;
        op.item.collection = r.collection;
        op.item.uid = r.uid;
        op.item.recNum = d.recNum;
        op.item.person = r.person;
        // A resource with no href or no etag gets its href from the collection URL, the safe form
        // of its UID, and ".ics" or ".vcf". A linked resource keeps the href it has.
        if (op.item.href.empty() || op.item.etag.empty())
          op.item.href = r.collection + SafeName(r.uid) +
                         (r.collection == collections.events ? ".ics" : ".vcf");
        op.text = r.text;
        op.item.base = r.text;
        ops.push_back(std::move(op));
      }
      for (const SyncItem& i : items) {
        // Any linked item this computer no longer wants, such as a removed person or a follow-up
        // turned off, is deleted on the server.
        const bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const Resource& r) {
          return r.collection == i.collection && r.uid == i.uid;
        });
        if (kept) continue;
        WriteOp op;
        op.recNum = d.recNum;
        op.remove = true;
        op.item = i;
        ops.push_back(std::move(op));
      }
    }
    return ops;
  }

  void Push() {
    std::vector<DirtyClient> dirty;
    if (!Store([&] {
          // UIDs are given before the writes are built, because every resource is named by its
          // client's card UID.
          std::vector<DirtyClient> all;
          Check(state.Dirty(all));
          std::vector<int> recNums;
          recNums.reserve(all.size());
          for (const DirtyClient& d : all) recNums.push_back(d.recNum);
          std::vector<std::string> uids;
          if (!collections.cards.empty() || !collections.events.empty())
            Check(cards.EnsureUids(recNums, uids));
          Check(state.Dirty(dirty));  // giving UIDs counted as changes
        }))
      return;
    // Each slice has its own store task to build writes, network writes on this thread, and one
    // transaction to record them.
    for (std::size_t at = 0; at < dirty.size(); at += kApplySlice) {
      const std::vector<DirtyClient> slice(
          dirty.begin() + static_cast<std::ptrdiff_t>(at),
          dirty.begin() + static_cast<std::ptrdiff_t>(std::min(dirty.size(), at + kApplySlice)));
      std::vector<WriteOp> ops;
      if (!Store([&] { ops = WritesFor(slice); })) return;
      std::vector<dav::WriteResult> results;
      results.reserve(ops.size());
      for (const WriteOp& op : ops) {
        if (Cancelled(cancel)) {
          out.cancelled = true;
          break;
        }
        const dav::CollectionKind kind = op.item.collection == collections.events
                                             ? dav::CollectionKind::Calendar
                                             : dav::CollectionKind::AddressBook;
        // The stored etag goes with each request, and the result flags conflict when the server's
        // copy changed.
        results.push_back(op.remove
                              ? dav::DeleteItem(client, op.item.href, op.item.etag)
                              : dav::PutItem(client, op.item.href, op.text, kind, op.item.etag));
        // An error other than a conflict stops the slice. The remaining ops get no result, and
        // Record leaves their clients dirty.
        if (!results.back().error.empty() && !results.back().conflict) break;
      }
      bool failed = false;
      if (!Store([&] { Batch([&] { failed = !Record(slice, ops, results); }); })) return;
      // A failed write or a cancel ends the push before later slices; the error is already in out.
      if (failed || out.cancelled) return;
      if (progress)
        progress("Sending changes: " +
                 std::to_string(std::min(dirty.size(), at + kApplySlice) * 100 / dirty.size()) +
                 "%");
    }
  }

  // Keeps what the server answered (store thread). False when a write failed for another
  // reason than a change on the server.
  bool Record(const std::vector<DirtyClient>& slice, const std::vector<WriteOp>& ops,
              const std::vector<dav::WriteResult>& results) {
    // A client is cleared only when every op of it was sent. For example, with five ops where the
    // third fails, the clients of ops three to five stay dirty.
    std::unordered_map<int, bool> allDone;
    for (const DirtyClient& d : slice) allDone[d.recNum] = true;
    bool ok = true;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const WriteOp& op = ops[i];
      if (i >= results.size()) {
        allDone[op.recNum] = false;
        continue;
      }
      const dav::WriteResult& r = results[i];
      if (r.conflict) {
        conflict = true;
        allDone[op.recNum] = false;
        continue;
      }
      if (!r.error.empty()) {
        Fail(r.error);
        allDone[op.recNum] = false;
        ok = false;
        continue;
      }
      if (op.remove) {
        // A resource removed before it was ever stored has id 0 and no row to drop.
        if (op.item.id != 0) Check(state.Remove(op.item.id));
        ++out.removedThere;
      } else {
        SyncItem item = op.item;
        item.etag = r.etag;
        Check(state.Put(item));
        ++out.sent;
      }
    }
    for (const DirtyClient& d : slice)
      if (allDone[d.recNum]) Check(state.Clear(d));
    return ok;
  }

  Outcome Run() {
    // A file that has never synced with these collections (a restored older backup, another
    // data folder): every client counts as changed, and the first run matches them with the
    // server's by UID, then by name.
    if (!Store([&] {
          // Collections are added only when the store is not yet syncing; the true argument makes
          // every client count as changed.
          if (state.Syncing()) return;
          for (const std::string& url : {collections.cards, collections.events})
            if (!url.empty()) Check(state.AddCollection(url, true));
        }))
      return out;
    for (int round = 0; round < kMaxRounds; ++round) {
      conflict = false;
      // Rebuilt from the store each round, since the previous round may have renamed, added or
      // trashed clients.
      names.reset();
      if (!collections.cards.empty() && !Pull(collections.cards, dav::CollectionKind::AddressBook))
        break;
      if (!collections.events.empty() && !Pull(collections.events, dav::CollectionKind::Calendar))
        break;
      Push();
      // Another round runs only after a conflict with no error or cancel, so the next pull takes
      // the server's newer copy before sending again.
      if (!out.error.empty() || out.cancelled || !conflict) break;
    }
    return out;
  }
};

Engine::Engine(ClientStore& store, const Clock& clock, dav::Client& client, Collections collections,
               StoreThread onStore, const std::atomic<bool>* cancel)
    : impl_(new Impl(store, clock, client, std::move(collections), std::move(onStore), cancel)) {}

Engine::~Engine() { delete impl_; }

Outcome Engine::Run(const ProgressText& progress) {
  // Counts and errors start over at each call, while the Impl and its stores live on.
  impl_->out = {};
  impl_->progress = progress;
  return impl_->Run();
}

}  // namespace vt::sync
