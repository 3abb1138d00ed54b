// CSV files of other address books: read, the header guessed (web mail groups too), every row
// turned into a client.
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
  // The web mail groups of the header, through the list the wizard builds.
  const CsvGroups groups = FindCsvGroups(table.rows[0]);
  fuzz::Require(groups.columns.size() == table.rows[0].size());
  const ContactList list = ContactsFromCsv(table, mapping, true, limits.maxFieldBytes);
  for (std::size_t i = 0; i < list.records.size(); ++i)
    fuzz::Require(!list.records.field(i, Field::Client).empty());
  // A read stopped by its progress hook says so and keeps nothing.
  const CsvTable stopped = ReadCsv(bytes, limits, [](std::size_t, std::size_t) { return false; });
  fuzz::Require(stopped.error == kReadStopped && stopped.rows.empty());
  // Every column mapped to every field in turn.
  std::vector<int> all(table.columns, 0);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i % 17);
  for (const auto& row : table.rows) (void)RowToContact(row, all, limits.maxFieldBytes);
  return 0;
}
