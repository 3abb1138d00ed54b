#pragma once
// What changed in the Clients table, as the client store tells whoever listens (the main list,
// the calendar file): once after each commit, or once for a held run of commits (an import).
#include <cstddef>
#include <vector>

namespace vt {

struct ClientChanges {
  std::vector<int> inserted;  // RecNums of clients that are new in the table (restored ones too)
  std::vector<int> updated;   // clients whose fields or history changed
  std::vector<int> deleted;   // clients that left the table (to the trash or for good)
  bool reopened = false;      // a file was opened (a start, a restore): anything may differ

  bool empty() const { return !reopened && inserted.empty() && updated.empty() && deleted.empty(); }
  // The clients named, whatever the kind.
  std::size_t Count() const { return inserted.size() + updated.size() + deleted.size(); }
  // Whether only fields or histories of existing clients changed.
  bool OnlyUpdates() const { return !reopened && inserted.empty() && deleted.empty(); }
  // Adds what other says; each RecNum is named once per kind (Normalize).
  void Merge(const ClientChanges& other);
  // Sorts each list and drops repeats.
  void Normalize();
};

}  // namespace vt
