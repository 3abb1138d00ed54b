// The rich-text reader of the program history.
#include "fuzz_support.h"
#include "gui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html = vt::RtfToHtml(vt::fuzz::AsText(data, size));
  (void)html;
  return 0;
}
