#pragma once
// The character set of an outside text file, found and turned into UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

enum class TextEncoding { Utf8, Utf8Bom, Utf16, Windows1252 };

struct DecodedText {
  std::string text;  // UTF-8 without a byte-order mark
  TextEncoding encoding = TextEncoding::Utf8;
};

// A byte-order mark says UTF-8 or UTF-16 (either byte order); without one, bytes that are
// valid UTF-8 are taken as UTF-8 and any other bytes as Windows-1252, so nothing is lost and
// the result is always valid UTF-8. NUL bytes of an 8-bit file are dropped.
DecodedText DecodeFileText(std::string_view bytes);

// A size as a limit message gives it: "16 MB", "64 KB", "100 bytes".
std::string SizeText(std::size_t bytes);

// The name of an encoding as a person reads it ("UTF-8", "Windows-1252", ...).
const char* EncodingName(TextEncoding encoding);

}  // namespace vt
