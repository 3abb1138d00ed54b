#pragma once
// Windows-1252, the code page of the old version's files and of Exports.dat.
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Every byte decodes; the five bytes the code page leaves unassigned map to the C1
// control of the same number.
std::string Cp1252ToUtf8(std::string_view bytes);
// nullopt when the text holds a character the code page cannot hold (or is not UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace vt
