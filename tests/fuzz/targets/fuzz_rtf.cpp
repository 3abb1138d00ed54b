// The rich-text reader of the program history.
#include "fuzz_support.h"
#include "gui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html = vt::RtfToHtml(vt::fuzz::AsText(data, size));
  // Rich text or not, what the box shows is well-formed text.
  vt::fuzz::Require(vt::fuzz::IsUtf8(html));
  return 0;
}
