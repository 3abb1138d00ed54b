/*
 * Implements the shared text helpers: ASCII-only case mapping and comparison, trimming, splitting,
 * encoding one code point as UTF-8, and number parsing. LeadingNumber checks the number prefix by
 * hand and passes only that prefix to strtod_l in the C locale. RoundedNumber, LowByte and LowBit
 * all build on LeadingNumber, so they all read the same prefix.
 */
#include "core/text_util.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vt {
namespace {

// Only these four count as blanks, so Trim keeps a vertical tab or a form feed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters change, so UTF-8 bytes (0x80 and above) pass through untouched.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The "C" locale, so that a decimal point is always "." whatever the user's locale says.
locale_t CLocale() {
  // Made on the first call and kept for the life of the process; newlocale gives null when it
  // fails, and LeadingNumber checks for that.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Bad values are replaced before a length is chosen, so the four-byte branch sees at most
  // U+10FFFF. Example: U+00E9 gives 0xC3 0xA9.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string_view TrimmedView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  // A text of blanks only brings b up to e, which gives an empty view.
  return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }

// Each separator closes a piece, so empty pieces are kept: "a,,b" gives "a", "" and "b", "a,"
// gives "a" and "", and "" gives one empty piece.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
  return parts;
}

std::string ToUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

double LeadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // start is past the blanks but before the sign, so strtod gets the sign along with the digits.
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count, so ".5" and "5." are numbers, but ".", "-", "inf" or
  // "nan" give 0.
  if (digits == 0) return 0.0;
  // An exponent counts only when at least one digit follows it.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // For "2e" or "2e+x", i stays before the e, so only "2" is parsed.
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  // Only the checked prefix is copied, so "0x10" gives 0: the scan stops at the x.
  const std::string number(s.substr(start, i - start));
  const locale_t c = CLocale();
  if (c == static_cast<locale_t>(nullptr)) return std::strtod(number.c_str(), nullptr);
  return strtod_l(number.c_str(), nullptr, c);
}

int32_t RoundedNumber(std::string_view s) {
  const double v = std::round(LeadingNumber(s));  // halves away from zero
  if (std::isnan(v)) return 0;
  // A huge input such as "1e999" comes back from strtod as infinity and is clamped here, so the
  // cast below always gets a value in range.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(v);
}

uint8_t LowByte(std::string_view s) {
  // Converting to uint32_t keeps the two's-complement bits, so "-1" gives 255 and "256" gives 0.
  return static_cast<uint8_t>(static_cast<uint32_t>(RoundedNumber(s)) & 0xFFu);
}

bool LowBit(std::string_view s) { return (static_cast<uint32_t>(RoundedNumber(s)) & 1u) != 0; }

}  // namespace vt
