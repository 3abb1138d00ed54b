#pragma once
// Small text helpers shared by every subsystem.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

std::string Trim(std::string_view s);  // removes leading and trailing blanks (space, tab, CR, LF)
std::vector<std::string> Split(std::string_view s, char sep);
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);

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
