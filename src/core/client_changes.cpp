/*
 * Merges change notices by appending each kind's RecNums, then sorting and deduplicating them
 * through Normalize; reopened stays set if either side had it.
 */
#include "core/client_changes.h"

#include <algorithm>

namespace vt {

namespace {

void SortUnique(std::vector<int>& v) {
  std::sort(v.begin(), v.end());
  // std::unique drops only adjacent repeats, so the sort must come first: {3,1,3} becomes {1,3}.
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

void Append(std::vector<int>& to, const std::vector<int>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void ClientChanges::Merge(const ClientChanges& other) {
  Append(inserted, other.inserted);
  Append(updated, other.updated);
  Append(deleted, other.deleted);
  reopened = reopened || other.reopened;
  Normalize();
}

void ClientChanges::Normalize() {
  SortUnique(inserted);
  SortUnique(updated);
  SortUnique(deleted);
}

}  // namespace vt
