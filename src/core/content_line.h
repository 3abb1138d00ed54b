#pragma once
// Content lines of the text formats made of "NAME;PARAMS:value" lines (cards, calendars):
// text values escaped and long lines folded.
#include <string>
#include <string_view>

namespace vt {

// A text value escaped: backslash, semicolon and comma get a backslash, and every line break
// (CRLF, CR or LF) is written as "\n". With clean, other control characters (tab excepted) are
// dropped and bytes that are not UTF-8 replaced by U+FFFD; without, every other byte is kept.
std::string EscapeContentText(std::string_view text, bool clean);

// One content line folded: no physical line longer than 75 octets (CRLF not counted), each
// continuation starting with one blank, never a UTF-8 sequence cut in two and, with
// keepEscapes, never a backslash parted from the character it escapes. Ends with CRLF.
std::string FoldContentLine(std::string_view line, bool keepEscapes);

}  // namespace vt
