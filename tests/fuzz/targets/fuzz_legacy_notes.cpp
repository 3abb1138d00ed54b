// A notes file of the old version, read and decoded from Windows-1252.
#include "core/text_util.h"
#include "fuzz_support.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view bytes = fuzz::AsText(data, size);
  const std::string path = fuzz::WriteScratch("C0001.dat", bytes);
  std::string problem;
  const std::string notes = ReadLegacyNotes(path, &problem);
  fuzz::Require(problem.empty() == (size <= kMaxNotesFileBytes));
  fuzz::Require(notes.find('\0') == std::string::npos);
  // A single-line field of the record goes through the same decoding.
  const std::string field = LegacyTextToUtf8(bytes.substr(0, 60));
  fuzz::Require(field.find('\0') == std::string::npos);
  fuzz::Require(fuzz::IsUtf8(notes) && fuzz::IsUtf8(field));
  return 0;
}
