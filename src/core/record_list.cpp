/*
 * Holds client records compactly. Each client's field texts are copied end to end into large
 * shared blocks, and a Row keeps a pointer to the first byte plus the cumulative end offset of
 * each field. Blocks are owned through unique_ptr and never resized, so Row pointers stay valid
 * when rows_ grows or the list is moved.
 */
#include "core/record_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vt {

namespace {

// Large enough that a block serves thousands of clients, small enough that the last block's
// unused end does not matter.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

RecordList::RecordList(const std::vector<ClientRecord>& records) {
  reserve(records.size());
  for (const ClientRecord& rec : records) push_back(rec);
}

// The moved-from list gets no block and no free room, so its next push_back allocates a new block.
RecordList::RecordList(RecordList&& other) noexcept
    : rows_(std::move(other.rows_)),
      blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      blockFree_(std::exchange(other.blockFree_, 0)) {
  other.rows_.clear();
}

RecordList& RecordList::operator=(RecordList&& other) noexcept {
  if (this != &other) {
    rows_ = std::move(other.rows_);
    blocks_ = std::move(other.blocks_);
    next_ = std::exchange(other.next_, nullptr);
    blockFree_ = std::exchange(other.blockFree_, 0);
    other.rows_.clear();
    other.blocks_.clear();
  }
  return *this;
}

void RecordList::push_back(const ClientRecord& rec) {
  std::size_t total = 0;
  for (const std::string& v : rec.values) total += v.size();
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a client's texts are too long");
  // The unused end of the current block is abandoned: with 100 bytes free, a 200-byte client
  // starts a new block.
  if (total > blockFree_) {
    // A client larger than a block gets a block of its own size.
    const std::size_t bytes = std::max(kBlockBytes, total);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    next_ = blocks_.back().get();
    blockFree_ = bytes;
  }
  char* const at = next_;
  Row row;
  row.texts = at;
  // ends are cumulative: values "Ann" and "Lee" give ends 3 and 6.
  std::uint32_t end = 0;
  for (std::size_t k = 0; k < rec.values.size(); ++k) {
    const std::string& v = rec.values[k];
    v.copy(at + end, v.size());
    end += static_cast<std::uint32_t>(v.size());
    row.ends[k] = end;
  }
  rows_.push_back(row);
  next_ += total;
  blockFree_ -= total;
}

std::string_view RecordList::field(std::size_t i, Field f) const {
  const Row& row = rows_[i];
  // Field numbering starts at 1: the second field with ends 3 and 6 spans bytes 3 to 6.
  const auto k = static_cast<std::size_t>(f) - 1;
  const std::uint32_t begin = k == 0 ? 0 : row.ends[k - 1];
  return std::string_view(row.texts + begin, row.ends[k] - begin);
}

void RecordList::CopyTo(std::size_t i, ClientRecord& rec) const {
  const Row& row = rows_[i];
  std::uint32_t begin = 0;
  // Fills as many values as rec already holds, each from the previous end to its own.
  for (std::size_t k = 0; k < rec.values.size(); ++k) {
    rec.values[k].assign(row.texts + begin, row.ends[k] - begin);
    begin = row.ends[k];
  }
}

ClientRecord RecordList::Record(std::size_t i) const {
  ClientRecord rec;
  CopyTo(i, rec);
  return rec;
}

}  // namespace vt
