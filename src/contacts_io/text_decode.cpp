#include "contacts_io/text_decode.h"

#include <cstdint>

#include "core/client_file.h"
#include "core/cp1252.h"
#include "core/text_util.h"

namespace vt {
namespace {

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

}  // namespace

DecodedText DecodeFileText(std::string_view bytes) {
  DecodedText out;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    out.encoding = TextEncoding::Utf8Bom;
    // A file that says UTF-8 but is not: its bytes are still Windows-1252 rather than lost.
    if (!IsValidUtf8(bytes)) out.encoding = TextEncoding::Windows1252;
  } else if (bytes.size() >= 2 &&
             (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
    out.encoding = TextEncoding::Utf16;
    out.text = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
    return out;
  } else if (!IsValidUtf8(bytes)) {
    out.encoding = TextEncoding::Windows1252;
  }
  if (out.encoding == TextEncoding::Windows1252) {
    out.text = Cp1252ToUtf8(bytes);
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
  }
  return "UTF-8";
}

}  // namespace vt
