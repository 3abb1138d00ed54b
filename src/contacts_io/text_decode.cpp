#include "contacts_io/text_decode.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "core/client_file.h"
#include "core/cp1252.h"
#include "core/text_util.h"

namespace vt {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// How much of a file the UTF-16 guess looks at.
constexpr std::size_t kUtf16Probe = 4096;
// The least number of byte pairs that can show the NUL pattern of UTF-16.
constexpr std::size_t kUtf16MinPairs = 2;
// UTF-16 has fewer than one NUL in this many pairs on the side of its high bytes.
constexpr std::size_t kUtf16OtherSide = 20;
// A character set name longer than this, or with other characters than these, is no name.
constexpr std::size_t kMaxCharsetName = 40;
// Windows-1252 and Shift_JIS as the C library names them; code page 932 keeps "\" and "~"
// where ASCII has them.
constexpr const char* kShiftJisName = "CP932";
constexpr std::size_t kConvertChunk = 4096;

// UTF-16 after its byte-order mark; a lone surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<uint32_t>((a << 8) | b) : static_cast<uint32_t>((b << 8) | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp != 0) AppendUtf8(out, cp);
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

bool CharsetNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == ':';
}

// The names of Shift_JIS: read as code page 932, which every Shift_JIS file of Windows is and
// which keeps ASCII's "\" (plain Shift_JIS makes it a yen sign, breaking the escapes).
bool IsShiftJisName(std::string_view name) {
  for (const char* alias : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "X-SJIS",
                            "WINDOWS-31J", "MS932", "CP932"})
    if (EqualsNoCase(name, alias)) return true;
  return false;
}

// Shift_JIS lead bytes of the kana and the common kanji; the others (0xE0 to 0xFC) are also
// the accented letters of Windows-1252, so bytes led only by them are more likely those.
bool CommonJapaneseLead(unsigned char b) { return b >= 0x81 && b <= 0x9F; }
bool ShiftJisLead(unsigned char b) { return CommonJapaneseLead(b) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

Utf16Order GuessUtf16(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kUtf16Probe & ~std::size_t{1});
  const std::size_t pairs = head.size() / 2;
  if (pairs < kUtf16MinPairs) return Utf16Order::None;
  std::size_t evenNul = 0, oddNul = 0;
  for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
    if (head[i] == '\0') ++evenNul;
    if (head[i + 1] == '\0') ++oddNul;
  }
  // At least half the characters in the Latin range, and hardly a NUL on the other side (a
  // character such as U+4E00 has one there).
  const auto few = [&](std::size_t n) { return n * kUtf16OtherSide < pairs; };
  if (oddNul * 2 >= pairs && few(evenNul)) return Utf16Order::LittleEndian;
  if (evenNul * 2 >= pairs && few(oddNul)) return Utf16Order::BigEndian;
  return Utf16Order::None;
}

bool ConvertToUtf8(std::string_view bytes, std::string_view charset, std::string& out,
                   bool* lossy) {
  if (charset.empty() || charset.size() > kMaxCharsetName ||
      !std::all_of(charset.begin(), charset.end(), CharsetNameChar))
    return false;
  const std::string name =
      IsShiftJisName(charset) ? std::string(kShiftJisName) : std::string(charset);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open says it failed with (iconv_t)-1.
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return false;
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 2);
  std::array<char, kConvertChunk> buffer{};
  // iconv takes a pointer to non-const input; it never writes through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  bool bad = false;
  while (true) {
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t rc = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
    result.append(buffer.data(), buffer.size() - outLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    // A byte the set does not define, or a sequence cut off at the end: one U+FFFD for it.
    bad = true;
    result.append(kReplacement);
    ++in;
    --inLeft;
    if (inLeft == 0) break;
  }
  // The shift state back to its start (stateful sets end with it).
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  (void)iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  result.append(buffer.data(), buffer.size() - outLeft);
  iconv_close(cd);
  std::erase(result, '\0');
  if (lossy != nullptr) *lossy = bad;
  out = std::move(result);
  return true;
}

TextEncoding GuessLegacyEncoding(std::string_view bytes) {
  // Valid Shift_JIS: each lead byte followed by a trail byte, single bytes otherwise. Japanese
  // text has its kana and common kanji led by 0x81 to 0x9F; Western text read this way would
  // only ever be led by its accented letters.
  std::size_t common = 0, other = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;  // ASCII, half-width katakana
    if (!ShiftJisLead(b) || i + 1 == bytes.size()) return TextEncoding::Windows1252;
    const auto t = static_cast<unsigned char>(bytes[i + 1]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return TextEncoding::Windows1252;
    (CommonJapaneseLead(b) ? common : other) += 1;
    ++i;
  }
  if (common == 0 || common < other) return TextEncoding::Windows1252;
  // The code page leaves some pairs undefined: only bytes it reads whole are taken as it.
  std::string probe;
  bool lossy = false;
  if (!ConvertToUtf8(bytes, kShiftJisName, probe, &lossy) || lossy)
    return TextEncoding::Windows1252;
  return TextEncoding::ShiftJis;
}

std::string LegacyToUtf8(std::string_view bytes, TextEncoding encoding) {
  std::string out;
  if (encoding == TextEncoding::ShiftJis && ConvertToUtf8(bytes, kShiftJisName, out)) return out;
  return Cp1252ToUtf8(bytes);
}

DecodedText DecodeFileText(std::string_view bytes) {
  DecodedText out;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    out.encoding = TextEncoding::Utf8Bom;
    // A file that says UTF-8 but is not: its bytes are still read in a legacy set, not lost.
    if (!IsValidUtf8(bytes)) out.encoding = GuessLegacyEncoding(bytes);
  } else if (bytes.size() >= 2 &&
             (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    out.encoding = TextEncoding::Utf16;
    out.text = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    return out;
  } else if (const Utf16Order order = GuessUtf16(bytes); order != Utf16Order::None) {
    out.encoding = TextEncoding::Utf16;
    out.text = Utf16ToUtf8(bytes, order == Utf16Order::BigEndian);
    return out;
  } else if (!IsValidUtf8(bytes)) {
    out.encoding = GuessLegacyEncoding(bytes);
  }
  if (out.encoding == TextEncoding::Windows1252 || out.encoding == TextEncoding::ShiftJis) {
    out.text = LegacyToUtf8(bytes, out.encoding);
  } else {
    out.text.assign(bytes);
  }
  std::erase(out.text, '\0');
  return out;
}

std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf8Bom: return "UTF-8 with byte-order mark";
    case TextEncoding::Utf16: return "UTF-16";
    case TextEncoding::Windows1252: return "Windows-1252";
    case TextEncoding::ShiftJis: return "Shift_JIS";
  }
  return "UTF-8";
}

}  // namespace vt
