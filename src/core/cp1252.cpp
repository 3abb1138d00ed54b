/*
 * Converts between Windows-1252 bytes and UTF-8. Decoding looks up only the bytes 0x80..0x9F in
 * kHigh and treats every other byte as its own code point. Encoding decodes each UTF-8 sequence by
 * hand and rejects malformed input. It writes ASCII and 0xA0..0xFF as single bytes and finds any
 * other character by searching kHigh, failing when the character is absent.
 */
#include "core/cp1252.h"

#include <array>
#include <cstdint>

#include "core/text_util.h"

namespace vt {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    char32_t cp = b;
    if (b >= 0x80 && b <= 0x9F) cp = kHigh[b - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    // The lead byte fixes how many continuation bytes follow and which of its bits start the code
    // point; a continuation byte or a byte from 0xF8 up cannot lead.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
      // A sequence cut off by the end of the text fails.
      if (i + k >= utf8.size()) return std::nullopt;
      unsigned char n = static_cast<unsigned char>(utf8[i + k]);
      if ((n & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (n & 0x3F);
    }
    i += 1 + extra;
    // Overlong forms and surrogates are not UTF-8; code points past 0x10FFFF do not exist.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0 with one extra byte, which is below 0x80, so it is rejected
    // as overlong.
    if (cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return std::nullopt;
    }
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    for (size_t k = 0; k < kHigh.size(); ++k) {
      if (kHigh[k] == cp) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

}  // namespace vt
