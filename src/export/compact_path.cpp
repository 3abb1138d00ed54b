#include "export/compact_path.h"

namespace vt {
namespace {

constexpr const char* kSeparators = "/\\";
constexpr const char* kEllipsis = "..";

}  // namespace

std::string CompactPath(const std::string& path, double boxWidth, const TextWidthFn& width) {
  const double w = boxWidth - 1;
  if (width(path) <= w) return path;
  const size_t n = path.size();
  const size_t m = n / 2;
  const double half = w / 2;

  // Head: the separator at or before position n - f (1-based), for f = m, m + 1, ...
  std::string head;
  size_t lastFound = std::string::npos;
  for (size_t f = m; f + 1 <= n; ++f) {
    const size_t found = path.find_last_of(kSeparators, n - f - 1);
    if (found == std::string::npos) {
      head.clear();
      break;
    }
    if (found == lastFound) continue;  // the same head as before: already measured
    lastFound = found;
    head = path.substr(0, found + 1);
    if (width(head) < half) break;
  }
  if (head.empty()) return path;

  // Tail: from a separator after position m to the end, searching on until it is narrow.
  std::string tail;
  size_t from = m;
  for (;;) {
    const size_t found = path.find_first_of(kSeparators, from);
    if (found == std::string::npos) {
      tail.clear();
      break;
    }
    tail = path.substr(found);
    if (width(tail) < half) break;
    from = found + 1;
  }
  if (tail.empty()) return path;
  return head + kEllipsis + tail;
}

}  // namespace vt
