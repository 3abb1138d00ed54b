#pragma once
// Clients read from vCard and CSV files going into the store: which of them the store already
// holds (by name, ignoring case and accents), and the import itself in one transaction.
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/client_record.h"

namespace vt {

class ClientStore;

// What happens to a client whose name the store (or an earlier client of the same file)
// already has.
enum class DuplicateChoice {
  Skip = 0,         // it is left out
  UpdateEmpty = 1,  // the fields the stored client has empty are filled from it
  Rename = 2        // it comes in as "Name (2)", or the next free number
};

// Names known so far, folded; each with the row it belongs to.
class NameIndex {
 public:
  struct Entry {
    int recNum = 0;  // 0 for a client of the file that is not stored yet
    std::string name;
    bool fromFile = false;
  };

  // The store's names; false when they cannot be read.
  [[nodiscard]] bool Load(ClientStore& store);
  void Add(const std::string& name, int recNum, bool fromFile);
  const Entry* Find(const std::string& name) const;
  // The same for a name already folded (FoldName), so that a long import folds each name once.
  void AddFolded(std::string folded, const std::string& name, int recNum, bool fromFile);
  const Entry* FindFolded(const std::string& folded) const;
  void Reserve(std::size_t count) { names_.reserve(count); }
  // "Name (2)", or the first of "Name (3)", "Name (4)", ... that no client has.
  std::string FreeName(const std::string& name) const;
  std::size_t size() const { return names_.size(); }

 private:
  std::unordered_map<std::string, Entry> names_;
};

// How each client of a file stands against the store and the clients before it in the file.
struct DuplicateMark {
  bool duplicate = false;
  bool ofFileClient = false;  // an earlier client of the same file has the name
  std::string existingName;   // the name as the store (or the file) has it
};
std::vector<DuplicateMark> MarkDuplicates(const NameIndex& stored,
                                          const std::vector<ClientRecord>& records);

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
  int refused = 0;  // refused by the store
  bool cancelled = false;
  std::string error;                  // a store failure: then nothing was imported
  std::vector<std::string> problems;  // one sentence per refused client
  bool changed() const { return inserted + updated > 0; }
};

// Imports the clients in one transaction: all of them or, after a cancel or a store failure,
// none. A client the store refuses (a name of nothing but blanks) is left out and counted.
ContactImportResult ImportContacts(ClientStore& store, const std::vector<ClientRecord>& records,
                                   DuplicateChoice choice, ContactImportHooks& hooks);

}  // namespace vt
