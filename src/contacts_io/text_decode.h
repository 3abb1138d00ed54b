#pragma once
// The character set of an outside text file, found and turned into UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

enum class TextEncoding { Utf8, Utf8Bom, Utf16, Windows1252, ShiftJis };

struct DecodedText {
  std::string text;  // UTF-8 without a byte-order mark
  TextEncoding encoding = TextEncoding::Utf8;
};

// A byte-order mark says UTF-8 or UTF-16 (either byte order); without one, NUL bytes in every
// other place say UTF-16 of that byte order, bytes that are valid UTF-8 are taken as UTF-8,
// and any other bytes as the legacy character set they fit (GuessLegacyEncoding), so nothing
// is lost and the result is always valid UTF-8. NUL bytes of an 8-bit file are dropped.
DecodedText DecodeFileText(std::string_view bytes);

enum class Utf16Order { None, LittleEndian, BigEndian };
// UTF-16 without a byte-order mark, told by where its NUL bytes fall in the first 4 KB: text
// of mostly Latin characters has one in every other place.
Utf16Order GuessUtf16(std::string_view bytes);

// For bytes that are not UTF-8: Shift_JIS when they are valid Shift_JIS (Windows code page
// 932) with Japanese characters in it, else Windows-1252, which every byte decodes in.
TextEncoding GuessLegacyEncoding(std::string_view bytes);

// The bytes in the named character set as UTF-8. The name goes through the C library's
// converters (any name it knows: "ISO-8859-2", "KOI8-R", "Shift_JIS", "GB18030", ...); a
// byte sequence the set does not define becomes U+FFFD and sets lossy. False, with out
// untouched, when the name is not known.
bool ConvertToUtf8(std::string_view bytes, std::string_view charset, std::string& out,
                   bool* lossy = nullptr);

// Text of a legacy encoding (Windows1252 or ShiftJis) as UTF-8.
std::string LegacyToUtf8(std::string_view bytes, TextEncoding encoding);

// A size as a limit message gives it: "16 MB", "64 KB", "100 bytes".
std::string SizeText(std::size_t bytes);

// The name of an encoding as a person reads it ("UTF-8", "Windows-1252", ...).
const char* EncodingName(TextEncoding encoding);

}  // namespace vt
