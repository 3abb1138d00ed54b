/*
 * Implements the list order. Both texts are folded with FoldForFind and then walked in step: runs
 * of digits are compared by value, and every other byte by its unsigned value. A text that is a
 * prefix of the other sorts first.
 */
#include "core/list_sort.h"

#include <string>

#include "core/quick_find.h"

namespace vt {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Compares the digit runs starting at a[i] and b[j] by value and moves past them.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  const size_t startA = i, startB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  // Leading zeros have already been skipped, so a longer run is the larger number. Runs of equal
  // length compare digit by digit: 2 against 12 gives -1, and 007 against 7 gives 0.
  const size_t lenA = i - startA, lenB = j - startB;
  if (lenA != lenB) return lenA < lenB ? -1 : 1;
  const int r = a.substr(startA, lenA).compare(b.substr(startB, lenB));
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

bool BlankForList(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

int CompareForList(std::string_view rawA, std::string_view rawB) {
  const std::string a = FoldForFind(rawA), b = FoldForFind(rawB);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (int r = CompareNumbers(a, i, b, j); r != 0) return r;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace vt
