#pragma once
#include <string>

namespace vt {

// Why an address cannot be used for sending, as one sentence without a final full stop, or ""
// when it can. The address is taken as it is (no trimming). What is accepted is the plain
// form addresses take in practice: a name of letters, digits, dots and the other characters
// such a name may hold (so "ann+sales" is fine), "@", and a domain of at least two parts
// separated by dots, each of letters, digits and inner hyphens, the last of two or more
// letters. Quoted names, address literals and non-ASCII characters are refused.
std::string EmailProblem(const std::string& address);

// 1 when address looks like a usable e-mail address, else 0.
int ValidEmail(const std::string& address);

}  // namespace vt
