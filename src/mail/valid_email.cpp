#include "mail/valid_email.h"

namespace vt {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The characters allowed on either side of the "@": letters, digits, ".", "_" and "-".
bool IsAddressChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

}  // namespace

// The whole text must read: name "@" domain "." ending, where name and domain are one or more
// address characters and the ending is two or three letters (letters in either case).
// A match of that shape that only covers the end of the text (after a blank, a "+", ...)
// does not count.
int ValidEmail(const std::string& address) {
  const size_t at = address.find('@');
  if (at == std::string::npos || at == 0) return 0;
  if (address.find('@', at + 1) != std::string::npos) return 0;
  for (size_t i = 0; i < address.size(); ++i) {
    if (i != at && !IsAddressChar(address[i])) return 0;
  }
  // The ending holds letters only, so it follows the last ".".
  const size_t dot = address.rfind('.');
  if (dot == std::string::npos || dot <= at + 1) return 0;
  const size_t endingLength = address.size() - dot - 1;
  if (endingLength < 2 || endingLength > 3) return 0;
  for (size_t i = dot + 1; i < address.size(); ++i) {
    if (!IsLetter(address[i])) return 0;
  }
  return 1;
}

}  // namespace vt
