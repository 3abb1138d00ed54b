// CSV files of other address books: read, the header guessed, every row turned into a client.
#include "contacts_io/csv_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view bytes = fuzz::AsText(data, size);
  ContactLimits limits;
  limits.maxFieldBytes = 2048;
  limits.maxRecords = 256;
  const CsvTable table = ReadCsv(bytes, limits);
  fuzz::Require(table.rows.size() <= limits.maxRecords + 1);
  fuzz::Require(table.rows.size() == table.rowLines.size());
  if (table.rows.empty()) return 0;
  const std::vector<int> mapping = GuessMapping(table.rows[0]);
  fuzz::Require(mapping.size() == table.rows[0].size());
  for (const auto& row : table.rows) {
    for (const std::string& cell : row) fuzz::Require(fuzz::IsUtf8(cell));
    const ImportedContact c = RowToContact(row, mapping, limits.maxFieldBytes);
    if (c.skipped.empty()) fuzz::Require(!c.record[Field::Client].empty());
  }
  // Every column mapped to every field in turn.
  std::vector<int> all(table.columns, 0);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i % 17);
  for (const auto& row : table.rows) (void)RowToContact(row, all, limits.maxFieldBytes);
  return 0;
}
