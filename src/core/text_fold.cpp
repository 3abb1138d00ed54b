#include "core/text_fold.h"

#include "core/quick_find.h"

namespace vt {

std::string FoldName(std::string_view utf8) {
  // Quick find's folding (case, accents), then the blanks squeezed in place: none at the ends,
  // one between words. The text never grows, so what is kept is written over what was read.
  std::string text = FoldForFind(utf8);
  std::size_t kept = 0;
  bool pendingBlank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool nbsp = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || nbsp) {
      pendingBlank = true;
      if (nbsp) ++i;
      continue;
    }
    if (pendingBlank && kept > 0) text[kept++] = ' ';
    pendingBlank = false;
    text[kept++] = c;
  }
  text.resize(kept);
  return text;
}

}  // namespace vt
