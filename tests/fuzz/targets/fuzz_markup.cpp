// The message box markup: the input, split at NUL bytes into title, message, detail, check
// text, buttons and style, laid out with a fixed-width measure.
#include <vector>

#include "fuzz_support.h"
#include "msgbox/markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string_view text = fuzz::AsText(data, size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() < 6) {
    const size_t nul = text.find('\0', start);
    parts.emplace_back(text.substr(start, nul == std::string_view::npos ? text.npos : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  parts.resize(6);
  MarkupArgs args;
  args.title = parts[0];
  args.message = parts[1];
  args.detail = parts[2];
  args.checkText = parts[3];
  args.buttons = parts[4];
  args.style = parts[5];
  MsgMeasure measure;
  measure.width = [](int, const std::string& s) { return static_cast<double>(s.size()); };
  measure.height = [](int, const std::string&) { return 1.0; };
  const MsgLayout layout = LayoutMsgBox(TrimmedArgs(args), measure);
  fuzz::Require(layout.buttons.size() <= 10);
  (void)ParseButtons(args.buttons);
  (void)ParseStyle(args.style);
  (void)ParseCoded(args.message);
  return 0;
}
