// Restore's reading of a backup archive: the data files extracted into temporaries and the
// database among them checked. Whatever the archive holds, nothing but those temporaries may
// appear, and only inside the data folder.
#include <filesystem>

#include "backup/extract.h"
#include "core/client_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  namespace fs = std::filesystem;
  const std::string zip = fuzz::WriteScratch("backup.zip", fuzz::AsText(data, size));
  const std::string dataFolder = fuzz::Scratch() + "Data/";
  fs::create_directories(dataFolder);
  ExtractOptions options;
  options.maxFileBytes = 1u << 20;
  options.freeSpace = [](const std::string&) -> uint64_t { return 1ull << 40; };
  ExtractResult x = ExtractArchive(zip, dataFolder, options);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dataFolder)) {
    (void)entry;
    ++files;
  }
  fuzz::Require(files == static_cast<size_t>(x.written));
  if (x.refused > 0 || x.sameNames) fuzz::Require(files == 0);
  if (!x.clientsTemp.empty()) (void)CheckClientFile(x.clientsTemp);
  DiscardExtracted(x);
  fuzz::Require(fs::is_empty(dataFolder));
  size_t scratch = 0;
  for (const auto& entry : fs::directory_iterator(fuzz::Scratch())) {
    (void)entry;
    ++scratch;
  }
  fuzz::Require(scratch == 2);  // the archive and the data folder
  return 0;
}
