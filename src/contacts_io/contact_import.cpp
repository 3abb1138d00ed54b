/*
 * Tells which file clients the store, or an earlier record of the same file, already holds, and
 * brings the clients in within one batch. NameIndex keeps its entries in items_ and finds them
 * through slots_, an open table with linear probing. MarkDuplicates labels each record against a
 * stored index plus an index of the file's own names. ContactImporter loads the stored names and
 * opens the batch in Start. Step then takes the records in order, choosing for each one whether to
 * join, skip, fill or insert, and commits after the last. A non-constraint failure, or Cancel,
 * rolls back and zeroes the counts. ImportContacts drives Step with the caller's hooks.
 */
#include "contacts_io/contact_import.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include "core/card_store.h"
#include "core/client_store.h"
#include "core/text_fold.h"
#include "core/text_util.h"

namespace vt {

namespace {

// The low 32 bits of a slot hold the item number + 1, and the high 32 bits hold the hash tag.
constexpr std::uint64_t kItemMask = 0xFFFFFFFFu;

// The tag has no low bits, so OR-ing it with an item number loses neither.
std::uint64_t HashTag(std::size_t hash) { return static_cast<std::uint64_t>(hash) & ~kItemMask; }

}  // namespace

// All three containers are cleared, so a second Load starts over. Add copies each name, so the
// index does not depend on the callback's string.
bool NameIndex::Load(ClientStore& store) {
  copies_.clear();
  items_.clear();
  slots_.clear();
  return store.ForEachClientName(
      [this](int recNum, const std::string& name) { Add(name, recNum, false); });
}

void NameIndex::Add(std::string_view name, int recNum, bool fromFile) {
  Insert(FoldName(name), name, recNum, fromFile, true);
}

void NameIndex::AddFolded(std::string_view folded, std::string_view name, int recNum,
                          bool fromFile) {
  Insert(folded, name, recNum, fromFile, false);
}

std::optional<NameIndex::Entry> NameIndex::Find(std::string_view name) const {
  return FindFolded(FoldName(name));
}

// Probing starts at hash & mask and steps by one, wrapping around. For example, with 16 slots and
// hash & 15 = 14, it tries 14, 15, 0, and so on. The loop ends only because slots_ is a power of
// two in size and Insert keeps it at most half full. FindFolded guards the empty table.
std::size_t NameIndex::Probe(std::string_view folded, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) return i;
    // The folded text is not kept: the rare name whose hash shares the slot's half is folded
    // again to compare.
    if ((slot & ~kItemMask) == HashTag(hash) &&
        FoldName(items_[static_cast<std::size_t>(slot & kItemMask) - 1].entry.name) == folded)
      return i;
  }
}

// slotCount must be a power of two. Items are placed again in order with no name comparison,
// because items_ never holds two names that fold the same.
void NameIndex::Rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const std::size_t mask = slotCount - 1;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    std::size_t i = items_[k].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    // Adding 1 to k keeps 0 meaning an empty slot.
    slots_[i] = HashTag(items_[k].hash) | (k + 1);
  }
}

void NameIndex::Reserve(std::size_t count) {
  items_.reserve(count);
  // At most half the slots in use keeps the runs of taken slots short.
  std::size_t slotCount = 16;
  while (slotCount < 2 * count) slotCount *= 2;
  // The table never shrinks.
  if (slotCount > slots_.size()) Rehash(slotCount);
}

void NameIndex::Insert(std::string_view folded, std::string_view name, int recNum, bool fromFile,
                       bool copy) {
  // The table grows before a new item would fill more than half of it. With 16 slots and 8 items,
  // 2 × 9 = 18 > 16, so it grows to 32. An empty table gets 16.
  if (2 * (items_.size() + 1) > slots_.size()) Rehash(std::max<std::size_t>(16, 2 * slots_.size()));
  const std::size_t hash = std::hash<std::string_view>{}(folded);
  const std::size_t i = Probe(folded, hash);
  // For a folded name already known, the first entry stays, along with its recNum.
  if (slots_[i] != 0) return;
  // The view points into the deque element, which stays in place as more names are added.
  if (copy) name = copies_.emplace_back(name);
  items_.push_back(Item{hash, Entry{recNum, name, fromFile}});
  // After the push, size() is the new item's index + 1.
  slots_[i] = HashTag(hash) | items_.size();
}

std::optional<NameIndex::Entry> NameIndex::FindFolded(std::string_view folded) const {
  if (slots_.empty()) return std::nullopt;
  // The returned Entry's name still views copies_ or the caller's text.
  const std::uint64_t slot = slots_[Probe(folded, std::hash<std::string_view>{}(folded))];
  if (slot == 0) return std::nullopt;
  return items_[static_cast<std::size_t>(slot & kItemMask) - 1].entry;
}

std::string NameIndex::FreeName(std::string_view name) const {
  const std::string base = Trim(name);
  // The name is trimmed first, and the count starts at 2. Since Find folds, "acme (2)" makes "Acme
  // (2)" taken, so "Acme (3)" is tried next.
  for (int k = 2;; ++k) {
    std::string candidate = base + " (" + std::to_string(k) + ")";
    if (!Find(candidate)) return candidate;
  }
}

// The store is asked first, so a name held by both the store and an earlier record is marked
// ofFileClient false. Only a name's first record enters the file index, without a copy, so records
// must outlive this call.
std::vector<DuplicateMark> MarkDuplicates(const NameIndex& stored, const RecordList& records) {
  std::vector<DuplicateMark> marks(records.size());
  NameIndex file;
  file.Reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view name = records.field(i, Field::Client);
    const std::string folded = FoldName(name);
    if (const std::optional<NameIndex::Entry> e = stored.FindFolded(folded)) {
      marks[i] = {true, false, std::string(e->name)};
    } else if (const std::optional<NameIndex::Entry> earlier = file.FindFolded(folded)) {
      marks[i] = {true, true, std::string(earlier->name)};
    } else {
      file.AddFolded(folded, name, 0, true);
    }
  }
  return marks;
}

namespace {

// Whether filling the empty fields of `stored` from `incoming`, as FillEmptyFieldsQuietly does,
// changes any of them: a text where the stored one is empty, a follow-up where none is set.
bool FillsAnEmptyField(const ClientRecord& stored, const ClientRecord& incoming) {
  // A follow-up field counts as unset when it is empty or "0".
  auto unset = [](const std::string& v) { return v.empty() || v == "0"; };
  // This covers every field from Address to Notes in the order the Field enum gives.
  for (int n = static_cast<int>(Field::Address); n <= static_cast<int>(Field::Notes); ++n) {
    const auto f = static_cast<Field>(n);
    const bool followUp = f == Field::FollowFlag || f == Field::FollowDate;
    if (followUp ? unset(stored[f]) && !unset(incoming[f])
                 : stored[f].empty() && !incoming[f].empty())
      return true;
  }
  return false;
}

}  // namespace

namespace {

bool SameName(const std::string& a, const std::string& b) {
  // An empty name never matches, so a person with no name is never known.
  return !a.empty() && FoldName(a) == FoldName(b);
}

// Another card of an organisation the file named before: its person joins the client made of
// the first one, with everything the card brings. When the client has no contact yet, the
// person becomes its main contact.
int AddPersonToClient(ClientStore& store, CardStore& cards, int recNum, ClientRecord& rec,
                      const ClientCard& card) {
  ClientRecord stored;
  ClientCard into;
  if (!store.ReadClient(recNum, stored).ok() || !cards.Load(recNum, into).ok())
    return store.LastErrorCode() != SQLITE_OK ? store.LastErrorCode() : SQLITE_ERROR;
  Person person = MainContact(rec, card);
  person.main = false;
  person.uid = card.uid;
  for (const Person& p : card.people) {
    if (!p.main) into.people.push_back(p);  // people the card itself named
  }
  const std::string name = DisplayName(person);
  // The person is known when it matches the stored contact, or a non-main person already on the
  // card.
  const bool known = SameName(name, stored[Field::Contact]) ||
                     std::any_of(into.people.begin(), into.people.end(), [&](const Person& p) {
                       return !p.main && SameName(name, DisplayName(p));
                     });
  const bool hasPerson = !name.empty() || !person.phones.empty() || !person.emails.empty();
  // fill starts as the record. Its contact fields are then set from the new main person or
  // cleared, so the fill cannot replace the client's contact with this person.
  ClientRecord fill = rec;
  // With no stored contact and no main person yet, this person is split into a main contact and
  // the fields of the client's row.
  if (stored[Field::Contact].empty() && MainIndex(into) < 0 && hasPerson) {
    // The organisation's own card came first: this person is its contact.
    Person main = person;
    main.main = true;
    ClientRecord row;
    into.people.push_back(SplitMainContact(main, row));
    for (Field f :
         {Field::Contact, Field::Phone, Field::Ext, Field::Mobile, Field::Fax, Field::Email})
      fill[f] = row[f];
  } else {
    for (Field f :
         {Field::Contact, Field::Phone, Field::Ext, Field::Mobile, Field::Fax, Field::Email})
      fill[f].clear();
    // A new extra person takes the record's notes, and those notes are kept out of the client row.
    if (hasPerson && !known) {
      person.note = rec[Field::Notes];
      fill[Field::Notes].clear();
      person.kept += card.kept;
      into.people.push_back(std::move(person));
    }
  }
  // Tags merge ignoring case and accents, while websites and addresses merge only when exactly
  // equal.
  for (const std::string& t : card.tags)
    if (std::none_of(into.tags.begin(), into.tags.end(),
                     [&](const std::string& have) { return SameName(have, t); }))
      into.tags.push_back(t);
  for (const LabeledValue& w : card.websites)
    if (std::find(into.websites.begin(), into.websites.end(), w) == into.websites.end())
      into.websites.push_back(w);
  for (const PostalAddress& a : card.addresses)
    if (std::find(into.addresses.begin(), into.addresses.end(), a) == into.addresses.end())
      into.addresses.push_back(a);
  if (into.country.empty()) into.country = card.country;
  // The card is saved only after the row is filled without error.
  if (const int rc = store.FillEmptyFieldsQuietly(recNum, fill); rc != SQLITE_OK) return rc;
  const StoreResult saved = cards.Save(recNum, into);
  return saved.code;
}

}  // namespace

ContactImporter::ContactImporter(ClientStore& store, const RecordList& records,
                                 DuplicateChoice choice, const std::vector<ClientCard>& cards)
    : store_(store), records_(records), choice_(choice), cards_(cards), cardStore_(store) {
  // cardStore_ works on the same store, and so on the same batch.
  res_.total = static_cast<int>(records.size());
}

ContactImporter::~ContactImporter() {
  // An import that was left open is rolled back.
  if (open_) Cancel();
}

bool ContactImporter::Start() {
  if (!store_.IsOpen()) {
    res_.error = "The client database is not open.";
    return false;
  }
  if (!names_.Load(store_)) {
    res_.error = "The clients already stored could not be read: " + store_.LastError();
    return false;
  }
  // Room is made for the stored names and every record of the file together.
  names_.Reserve(names_.size() + records_.size());
  if (store_.BeginBatch() != SQLITE_OK) {
    res_.error = "The import could not start a transaction: " + store_.LastError();
    return false;
  }
  // Cards count only when there is one per record. Otherwise every record uses an empty card.
  withCards_ = cardStore_.Ready() && cards_.size() == records_.size();
  open_ = true;
  return true;
}

bool ContactImporter::Step(std::chrono::milliseconds budget) {
  using SteadyClock = std::chrono::steady_clock;
  if (!open_) return false;
  const SteadyClock::time_point until = SteadyClock::now() + budget;
  const int n = res_.total;
  const ClientCard none;
  // The time is checked after each record, so each call handles at least one.
  while (next_ < n) {
    const int i = next_++;
    const std::string_view name = records_.field(static_cast<std::size_t>(i), Field::Client);
    const std::string folded = FoldName(name);
    const std::optional<NameIndex::Entry> existing = names_.FindFolded(folded);
    int rc = SQLITE_OK;
    const ClientCard& card = withCards_ ? cards_[static_cast<std::size_t>(i)] : none;
    // A file entry with a recNum was inserted earlier in this import, so this record joins that
    // client as one more person.
    if (existing && existing->fromFile && existing->recNum != 0 && withCards_ &&
        choice_ != DuplicateChoice::Rename) {
      records_.CopyTo(static_cast<std::size_t>(i), rec_);
      rc = AddPersonToClient(store_, cardStore_, existing->recNum, rec_, card);
      if (rc == SQLITE_OK) ++res_.joined;
    } else if (existing && choice_ == DuplicateChoice::Skip) {
      ++res_.skipped;
    } else if (existing && choice_ == DuplicateChoice::UpdateEmpty) {
      records_.CopyTo(static_cast<std::size_t>(i), rec_);
      // Only a client that gets a field counts as filled in; one that has every field the
      // file brings is left as it is.
      if (!store_.ReadClient(existing->recNum, stored_).ok() || FillsAnEmptyField(stored_, rec_)) {
        rc = store_.FillEmptyFieldsQuietly(existing->recNum, rec_);
        if (rc == SQLITE_OK) ++res_.updated;
      }
    } else {
      records_.CopyTo(static_cast<std::size_t>(i), rec_);
      // FreeName gets the untrimmed name, and it trims that name itself.
      if (existing) rec_[Field::Client] = names_.FreeName(name);
      int recNum = 0;
      // A blank name is refused as a constraint without asking the store, so it is counted and the
      // import goes on.
      rc = TrimmedView(rec_[Field::Client]).empty() ? SQLITE_CONSTRAINT
                                                    : store_.InsertQuietly(rec_, &recNum);
      if (rc == SQLITE_OK && !card.Empty()) rc = cardStore_.Save(recNum, card).code;
      if (rc == SQLITE_OK) {
        ++res_.inserted;
        if (existing) {
          ++res_.renamed;
          // A renamed name is copied because rec_ is reused. A plain name is viewed in records_,
          // which is folded once.
          names_.Add(rec_[Field::Client], recNum, true);
        } else {
          names_.AddFolded(folded, name, recNum, true);
        }
      }
    }
    if (rc != SQLITE_OK) {
      // The primary SQLite code is the low byte, so an extended constraint code also counts as a
      // refusal.
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        ++res_.refused;
        std::string& problem = res_.problems.emplace_back(1, '"');
        problem.append(name).append("\" was refused by the database.");
      } else {
        // The client is numbered from 1 for the message.
        res_.error = "The import stopped at client " + std::to_string(i + 1) + " of " +
                     std::to_string(n) + ": " + store_.FailureReason() + ".";
        TakeBack();
        return false;
      }
    }
    if (SteadyClock::now() >= until) break;
  }
  if (next_ < n) return true;
  open_ = false;
  if (store_.CommitBatch() != SQLITE_OK) {
    res_.error = "The clients could not be saved: " + store_.FailureReason() + ".";
    // open_ is already false here. The counts are zeroed, but skipped and refused are kept.
    res_.inserted = res_.updated = res_.renamed = res_.joined = 0;
  }
  return false;
}

void ContactImporter::Cancel() {
  // A cancel after the import finished changes nothing.
  if (!open_) return;
  res_.cancelled = true;
  TakeBack();
}

void ContactImporter::TakeBack() {
  open_ = false;
  (void)store_.RollbackBatch();
  res_.inserted = res_.updated = res_.renamed = res_.joined = 0;
}

ContactImportResult ImportContacts(ClientStore& store, const RecordList& records,
                                   DuplicateChoice choice, ContactImportHooks& hooks,
                                   const std::vector<ClientCard>& cards) {
  ContactImporter importer(store, records, choice, cards);
  if (!importer.Start()) return importer.result();
  const int n = importer.total();
  // Cancel is checked before each slice. Progress is reported after each slice that leaves work.
  while (true) {
    if (hooks.cancel) {
      importer.Cancel();
      break;
    }
    if (!importer.Step(hooks.reportInterval)) break;
    if (hooks.progress) hooks.progress(importer.done(), n);
  }
  const ContactImportResult& res = importer.result();
  // The final full report comes only on success and with records. With none, the first Step
  // commits at once.
  if (!res.cancelled && res.error.empty() && hooks.progress && n > 0) hooks.progress(n, n);
  return res;
}

}  // namespace vt
