/*
 * Decides whether a string is a usable plain e-mail address and, if not, says why in one sentence.
 * EmailProblem checks the whole address first (empty, too long, exactly one "@"), then the name
 * before the "@" with NameProblem, then the domain after it with DomainProblem. Each check returns
 * at its first problem, so only one reason is reported. ValidEmail turns an empty reason into 1
 * and any reason into 0.
 */
#include "mail/valid_email.h"

#include <cstring>

namespace vt {
namespace {

constexpr size_t kMaxAddress = 254;
constexpr size_t kMaxName = 64;
constexpr size_t kMaxDomainPart = 63;
constexpr size_t kMinEnding = 2;
// Besides letters and digits, the characters a name before the "@" may hold.
constexpr const char* kNameSymbols = "!#$%&'*+-/=?^_`{|}~.";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  // The '\0' test is needed because strchr also matches the string's terminator, so an embedded
  // NUL byte would otherwise pass as a name character.
  return IsLetter(c) || IsDigit(c) || (c != '\0' && std::strchr(kNameSymbols, c) != nullptr);
}
bool IsDomainChar(char c) { return IsLetter(c) || IsDigit(c) || c == '-' || c == '.'; }

std::string Shown(char c) {
  if (c == ' ' || c == '\t') return "a blank";
  // The casts to unsigned char matter where char is signed: bytes of 0x80 and above would be
  // negative and would land in the control-character branch.
  if (static_cast<unsigned char>(c) < 0x20) return "a control character";
  if (static_cast<unsigned char>(c) >= 0x80) return "a non-ASCII character";
  return std::string("\"") + c + "\"";
}

std::string NameProblem(const std::string& name) {
  if (name.empty()) return "Nothing comes before the \"@\"";
  if (name.size() > kMaxName) return "The part before the \"@\" is longer than 64 characters";
  for (char c : name) {
    if (!IsNameChar(c)) return "The part before the \"@\" holds " + Shown(c);
  }
  // This runs only after every character has passed, so "a..b#" reports the "#" rather than the
  // doubled dot.
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos)
    return "A dot cannot start or end the part before the \"@\", nor follow another dot";
  return "";
}

std::string DomainProblem(const std::string& domain) {
  if (domain.empty()) return "Nothing comes after the \"@\"";
  for (char c : domain) {
    if (!IsDomainChar(c)) return "The domain after the \"@\" holds " + Shown(c);
  }
  const size_t lastDot = domain.rfind('.');
  if (lastDot == std::string::npos)
    return "The domain after the \"@\" needs a dot, as in example.com";
  size_t start = 0;
  // Walks the parts between dots. A leading, trailing or doubled dot yields an empty part: for
  // "a.b." the parts are "a", "b" and "" (start equals size), and the empty one is reported. The
  // loop ends once start passes size.
  while (start <= domain.size()) {
    size_t end = domain.find('.', start);
    if (end == std::string::npos) end = domain.size();
    const std::string part = domain.substr(start, end - start);
    if (part.empty()) return "The domain after the \"@\" has an empty part between dots";
    if (part.size() > kMaxDomainPart) return "A part of the domain is longer than 63 characters";
    if (part.front() == '-' || part.back() == '-')
      return "A part of the domain cannot start or end with a hyphen";
    start = end + 1;
  }
  const std::string ending = domain.substr(lastDot + 1);
  // Every character of the last part must be a letter: "example.c" fails on length and
  // "example.c0m" fails on the digit.
  bool letters = ending.size() >= kMinEnding;
  for (char c : ending) letters = letters && IsLetter(c);
  if (!letters) return "The domain must end in two or more letters, as in .com or .info";
  return "";
}

}  // namespace

std::string EmailProblem(const std::string& address) {
  if (address.empty()) return "No e-mail address";
  if (address.size() > kMaxAddress) return "The address is longer than 254 characters";
  const size_t at = address.rfind('@');
  if (at == std::string::npos) return "The address has no \"@\"";
  // rfind and find agree only when there is a single "@", so differing positions mean two or more.
  if (address.find('@') != at) return "The address has more than one \"@\"";
  if (std::string problem = NameProblem(address.substr(0, at)); !problem.empty()) return problem;
  return DomainProblem(address.substr(at + 1));
}

int ValidEmail(const std::string& address) { return EmailProblem(address).empty() ? 1 : 0; }

}  // namespace vt
