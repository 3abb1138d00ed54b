#include "core/text_fold.h"

#include "core/quick_find.h"

namespace vt {

std::string FoldName(std::string_view utf8) {
  // Quick find's folding (case, accents), then the blanks: none at the ends, one between words.
  const std::string folded = FoldForFind(utf8);
  std::string out;
  out.reserve(folded.size());
  bool pendingBlank = false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char c = folded[i];
    const bool nbsp = c == '\xC2' && i + 1 < folded.size() && folded[i + 1] == '\xA0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || nbsp) {
      pendingBlank = true;
      if (nbsp) ++i;
      continue;
    }
    if (pendingBlank && !out.empty()) out += ' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

}  // namespace vt
