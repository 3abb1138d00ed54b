#pragma once
// Small text helpers shared by every subsystem.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

std::string Trim(std::string_view s);  // removes leading and trailing blanks (space, tab, CR, LF)
std::string_view TrimmedView(std::string_view s);  // the same part of s, without a copy
std::vector<std::string> Split(std::string_view s, char sep);
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
// The number with the words that go with it: Counted(1, "client", "clients") is "1 client",
// Counted(3, "client was", "clients were") "3 clients were".
template <std::integral N>
std::string Counted(N n, std::string_view one, std::string_view many) {
  std::string text = std::to_string(n);
  text += ' ';
  text += n == 1 ? one : many;
  return text;
}

// One UTF-8 character at text[i]: its code point and its length in bytes (1 to 4). The length
// is 0 when the bytes there are no well-formed sequence: a stray continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, or a sequence cut short.
struct Utf8Char {
  char32_t cp = 0;
  std::size_t length = 0;
};
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t n = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
  } else {
    return {};
  }
  if (n > text.size() - i) return {};
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {};
  return {cp, n};
}

// Appends the UTF-8 bytes of one code point (1 to 4 bytes). Anything that is no character (past
// U+10FFFF, or half of a surrogate pair) becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// The leading number of a text: leading blanks skipped, anything after the number ignored,
// no number at all gives 0. Accepts a sign, digits, a fraction and an exponent.
double LeadingNumber(std::string_view s);
// LeadingNumber rounded to the nearest whole number (halves away from zero), saturated to 32 bits.
int32_t RoundedNumber(std::string_view s);
uint8_t LowByte(std::string_view s);  // low 8 bits of RoundedNumber
bool LowBit(std::string_view s);      // lowest bit of RoundedNumber ("1" and "-1" on, "2" off)

}  // namespace vt
