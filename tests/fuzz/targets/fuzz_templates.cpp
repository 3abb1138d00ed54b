// The export templates file: loaded, every template opened and its fields listed.
#include "export/templates.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string path = fuzz::WriteScratch("Exports.dat", fuzz::AsText(data, size));
  fuzz::QuietMessages messages;
  // The sink answers every box with 1 and only counts it, so a malformed file's messages never
  // wait for input.
  ExportTemplates templates(path, messages);
  const auto listing = templates.LoadTemplates();
  for (const ListedTemplate& entry : listing) {
    // Each listed template is opened through the line at its listed position before its fields are
    // read.
    templates.OpenTemplate(templates.Line(entry.position));
    const std::vector<int> numbers = templates.FieldNumbers();
    // Every field number must lie in 1 through kExportFieldCount, with exactly one header name for
    // each number.
    for (int n : numbers) fuzz::Require(n >= 1 && n <= kExportFieldCount);
    fuzz::Require(templates.HeaderNames().size() == numbers.size());
    // The selected names are fed back in to build field entries again.
    templates.FieldEntriesFromSelection(templates.SelectedFieldNames());
  }
  return 0;
}
