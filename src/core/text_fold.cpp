#include "core/text_fold.h"

#include <cstdint>

namespace vt {
namespace {

// Base letters of U+00C0..U+017F, two characters per code point ("  " keeps the character,
// a second blank is dropped).
constexpr std::string_view kLatin =
    "a a a a a a aec e e e e i i i i d n o o o o o   o u u u u y thss"   // U+00C0..U+00DF
    "a a a a a a aec e e e e i i i i d n o o o o o   o u u u u y thy "   // U+00E0..U+00FF
    "a a a a a a c c c c c c c c d d d d e e e e e e e e e e g g g g "   // U+0100..U+011F
    "g g g g h h h h i i i i i i i i i i ijijj j k k k l l l l l l l "   // U+0120..U+013F
    "l l l n n n n n n n n n o o o o o o oeoer r r r r r s s s s s s "   // U+0140..U+015F
    "s s t t t t t t u u u u u u u u u u u u w w y y y z z z z z z s ";  // U+0160..U+017F

void AppendUtf8(std::string& out, uint32_t cp) {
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

// The code point at s[i] and its length; length 0 when s[i] starts no well-formed sequence.
uint32_t Decode(std::string_view s, size_t i, size_t& length) {
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, cp = lead & 0x07u;
  }
  length = 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  length = n;
  return cp;
}

bool IsBlank(uint32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' ||
         cp == 0xA0;
}

}  // namespace

std::string FoldName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  bool pendingBlank = false;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t length = 1;
    if (c >= 0x80) {
      cp = Decode(utf8, i, length);
      if (length == 0) {  // a stray byte stays as it is
        if (pendingBlank && !out.empty()) out += ' ';
        pendingBlank = false;
        out += static_cast<char>(c);
        ++i;
        continue;
      }
    }
    i += length;
    if (IsBlank(cp)) {
      pendingBlank = true;
      continue;
    }
    if (cp >= 0x300 && cp < 0x370) continue;  // a combining accent
    if (pendingBlank && !out.empty()) out += ' ';
    pendingBlank = false;
    if (cp >= 'A' && cp <= 'Z') {
      out += static_cast<char>(cp + ('a' - 'A'));
    } else if (cp >= 0xC0 && cp < 0x180 && kLatin[(cp - 0xC0) * 2] != ' ') {
      const size_t at = (cp - 0xC0) * 2;
      out += kLatin[at];
      if (kLatin[at + 1] != ' ') out += kLatin[at + 1];
    } else if ((cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) || (cp >= 0x410 && cp <= 0x42F)) {
      AppendUtf8(out, cp + 0x20);  // Greek and Cyrillic capitals
    } else if (cp >= 0x400 && cp <= 0x40F) {
      AppendUtf8(out, cp + 0x50);
    } else {
      AppendUtf8(out, cp);
    }
  }
  return out;
}

}  // namespace vt
