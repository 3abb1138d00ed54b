/*
 * Tests RecordList, a list of client records whose texts CopyTo, field and Record give back
 * unchanged, for an empty record, embedded NUL bytes, a field larger than a block and enough
 * records to fill many blocks. Moving a list keeps its texts where they are and leaves the old
 * list empty and still usable.
 */
#include "core/record_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vt {
namespace {

// Fills fields 1 to kFieldCount but leaves empty each field where i + k is a multiple of 3, so the
// empty fields shift from one record to the next.
ClientRecord Numbered(int i) {
  ClientRecord r;
  for (int k = 1; k <= kFieldCount; ++k)
    if ((i + k) % 3 != 0) r.at(k) = std::to_string(i) + "/" + std::to_string(k);
  return r;
}

TEST(RecordList, KeepsEveryFieldOfEveryClient) {
  std::vector<ClientRecord> records;
  records.push_back(ClientRecord{});  // nothing at all
  ClientRecord odd;
  // The length 10 keeps the NUL and the text after it, which a plain C string would cut off.
  odd[Field::Client] = std::string("nul\0inside", 10);
  odd[Field::Notes] = std::string(3u << 20, 'x');  // more than a block
  records.push_back(odd);
  for (int i = 0; i < 20000; ++i) records.push_back(Numbered(i));  // many blocks
  records.push_back(odd);

  RecordList list(records);
  ASSERT_EQ(list.size(), records.size());
  ClientRecord room;
  for (std::size_t i = 0; i < records.size(); ++i) {
    list.CopyTo(i, room);  // room is used again for each client
    ASSERT_EQ(room, records[i]) << i;
    EXPECT_EQ(list.field(i, Field::Client), records[i][Field::Client]);
    EXPECT_EQ(list.field(i, Field::Notes), records[i][Field::Notes]);
  }
}

TEST(RecordList, MovedListKeepsItsTextsAndTheOldOneStartsEmpty) {
  RecordList first;
  first.push_back(Numbered(1));
  const std::string_view text = first.field(0, Field::Address);
  RecordList second(std::move(first));
  // The same data pointer shows that the move took the text storage over instead of copying the
  // texts.
  EXPECT_EQ(second.field(0, Field::Address).data(), text.data());
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): a moved list is usable
  first.push_back(Numbered(2));
  second.push_back(Numbered(3));
  EXPECT_EQ(first.Record(0), Numbered(2));
  EXPECT_EQ(second.Record(0), Numbered(1));
  EXPECT_EQ(second.Record(1), Numbered(3));
  first = std::move(second);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first.Record(1), Numbered(3));
}

}  // namespace
}  // namespace vt
