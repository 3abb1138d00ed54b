#pragma once
// A small reader for rich-text (RTF) documents such as the program history: it gives the
// text with its paragraphs, line breaks, tabs, bold, italic, underline and font sizes as
// HTML for a rich-text box. Font, colour and style tables, pictures, document information
// and every destination marked \* are left out. Bytes of the document are Windows-1252;
// \uN gives a Unicode character. Input that is not RTF is shown as plain text.
#include <string>
#include <string_view>

namespace vt {

std::string RtfToHtml(std::string_view rtf);

}  // namespace vt
