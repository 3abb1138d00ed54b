#pragma once
// Many clients kept compactly, as a file's clients are between reading and importing: the texts
// of their fields one after another in blocks that never move, and for each client where its
// texts lie. 100,000 clients take about a third of the memory of as many ClientRecords, and
// fresh memory is much of what reading a big file costs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/client_record.h"

namespace vt {

class RecordList {
 public:
  RecordList() = default;
  explicit RecordList(const std::vector<ClientRecord>& records);
  // Moving keeps every text where it is; a copy would have to point its clients anew.
  RecordList(RecordList&& other) noexcept;
  RecordList& operator=(RecordList&& other) noexcept;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void reserve(std::size_t count) { rows_.reserve(count); }
  // Adds a copy of the client's texts.
  void push_back(const ClientRecord& rec);

  // A field of client i; the text stays where it is as long as the list lives.
  std::string_view field(std::size_t i, Field f) const;
  // Client i written into rec, whose texts keep their room for the next one.
  void CopyTo(std::size_t i, ClientRecord& rec) const;
  ClientRecord Record(std::size_t i) const;

 private:
  struct Row {
    const char* texts = nullptr;
    std::array<std::uint32_t, kFieldCount> ends{};  // where each field ends, from texts
  };
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;       // where the next client's texts go in the last block
  std::size_t blockFree_ = 0;  // bytes left there
};

}  // namespace vt
