#pragma once
// Clients read from vCard and CSV files going into the store: which of them the store already
// holds (by name, ignoring case and accents), and the import itself in one transaction.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_book.h"
#include "core/card_store.h"
#include "core/client_record.h"
#include "core/record_list.h"

namespace vt {

class ClientStore;

// What happens to a client whose name the store (or an earlier client of the same file)
// already has.
enum class DuplicateChoice {
  Skip = 0,         // it is left out
  UpdateEmpty = 1,  // the fields the stored client has empty are filled from it
  Rename = 2        // it comes in as "Name (2)", or the next free number
};

// Names known so far, folded; each with the row it belongs to. They are found through an open
// table of the hashes of their folded texts: a look-up reads one slot, and adding a name of the
// file copies nothing, which matters when an import of 100,000 clients looks up and adds every
// one of them.
class NameIndex {
 public:
  struct Entry {
    int recNum = 0;         // 0 for a client of the file that is not stored yet
    std::string_view name;  // as the store (or the file) has it
    bool fromFile = false;
  };

  // The store's names; false when they cannot be read.
  [[nodiscard]] bool Load(ClientStore& store);
  // Adds a copy of the name unless a name that folds the same is known already.
  void Add(std::string_view name, int recNum, bool fromFile);
  std::optional<Entry> Find(std::string_view name) const;
  // The same for a name already folded (FoldName), so that a long import folds each name once.
  // The name itself is not copied: it must outlive the index (the records of the file do).
  void AddFolded(std::string_view folded, std::string_view name, int recNum, bool fromFile);
  std::optional<Entry> FindFolded(std::string_view folded) const;
  // Room for count names in all.
  void Reserve(std::size_t count);
  // "Name (2)", or the first of "Name (3)", "Name (4)", ... that no client has.
  std::string FreeName(std::string_view name) const;
  std::size_t size() const { return items_.size(); }

 private:
  struct Item {
    std::size_t hash = 0;  // of the folded name
    Entry entry;
  };
  void Insert(std::string_view folded, std::string_view name, int recNum, bool fromFile, bool copy);
  // The slot holding the folded name, or the empty slot where it would go.
  std::size_t Probe(std::string_view folded, std::size_t hash) const;
  void Rehash(std::size_t slotCount);

  std::deque<std::string> copies_;  // the names added by Add (a deque never moves them)
  std::vector<Item> items_;
  // Each slot: 0 when empty, else the item's number + 1 in the low half and the high half of
  // the item's hash in the high half, so that other names' slots are passed without reading
  // their items.
  std::vector<std::uint64_t> slots_;
};

// How each client of a file stands against the store and the clients before it in the file.
struct DuplicateMark {
  bool duplicate = false;
  bool ofFileClient = false;  // an earlier client of the same file has the name
  std::string existingName;   // the name as the store (or the file) has it
};
std::vector<DuplicateMark> MarkDuplicates(const NameIndex& stored, const RecordList& records);

// The import reports progress at most every reportInterval (and after the last client); a
// hook (or an event it lets run) may set cancel: the import then stops and takes back
// everything it did.
struct ContactImportHooks {
  std::function<void(int done, int total)> progress;
  std::chrono::milliseconds reportInterval{50};
  bool cancel = false;
};

struct ContactImportResult {
  int total = 0;
  int inserted = 0;
  int updated = 0;  // stored clients whose empty fields were filled
  int skipped = 0;  // duplicates left out
  int renamed = 0;  // inserted under a numbered name (counted in inserted too)
  int joined = 0;   // people of an organisation the file named before, added to its client
  int refused = 0;  // refused by the store
  bool cancelled = false;
  std::string error;                  // a store failure: then nothing was imported
  std::vector<std::string> problems;  // one sentence per refused client
  bool changed() const { return inserted + updated + joined > 0; }
};

// The import in slices, for a caller that keeps its event loop running between them: one
// transaction from Start to the end of the last Step, taken back by Cancel (or by the
// destructor when it was neither finished nor cancelled). The records must outlive it.
class ContactImporter {
 public:
  ContactImporter(ClientStore& store, const RecordList& records, DuplicateChoice choice,
                  const std::vector<ClientCard>& cards = {});
  ~ContactImporter();
  ContactImporter(const ContactImporter&) = delete;
  ContactImporter& operator=(const ContactImporter&) = delete;

  // Reads the stored names and opens the transaction; false, with result().error, when it
  // cannot.
  [[nodiscard]] bool Start();
  // Imports clients until budget has passed (at least one); true while some are left. After the
  // last one the transaction is committed; after a store failure it is taken back.
  bool Step(std::chrono::milliseconds budget);
  // Takes back everything imported so far.
  void Cancel();

  int done() const { return next_; }
  int total() const { return res_.total; }
  const ContactImportResult& result() const { return res_; }

 private:
  void TakeBack();

  ClientStore& store_;
  const RecordList& records_;
  DuplicateChoice choice_;
  const std::vector<ClientCard>& cards_;  // what each client brings besides its row, or none
  CardStore cardStore_;
  bool withCards_ = false;
  ContactImportResult res_;
  NameIndex names_;
  ClientRecord rec_;     // the client at hand; its texts keep their room from one to the next
  ClientRecord stored_;  // the stored client a duplicate would fill in
  int next_ = 0;
  bool open_ = false;  // the transaction is open
};

// Imports the clients in one transaction: all of them or, after a cancel or a store failure,
// none. A client the store refuses (a name of nothing but blanks) is left out and counted.
// cards, when given, holds what each client brings besides its row (people, tags, ...); a
// later client of the file with the name of an earlier one (the same organisation) then
// becomes one more person of that client, unless the choice is Rename.
ContactImportResult ImportContacts(ClientStore& store, const RecordList& records,
                                   DuplicateChoice choice, ContactImportHooks& hooks,
                                   const std::vector<ClientCard>& cards = {});

}  // namespace vt
