// The old version's client file: read, then every record converted as the import does
// (dates, texts, the notes file named by the record).
#include "fuzz_support.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string path = fuzz::WriteScratch("Clients.dat", fuzz::AsText(data, size));
  LegacyReader reader;
  const int n = reader.ReadLegacyClients(path);
  fuzz::Require(n == reader.ClientCount());
  fuzz::Require(reader.TrailingBytes() < LegacyClientRecord::kSize);
  std::vector<std::string> problems;
  for (int i = 1; i <= n; ++i) {
    const ClientRecord rec =
        ConvertLegacyRecord(reader, reader.LegacyClients()[i], fuzz::Scratch(), &problems);
    (void)rec;
  }
  return 0;
}
