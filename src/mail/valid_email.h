#pragma once
#include <string>

namespace vt {

// 1 when address looks like a usable e-mail address, else 0.
int ValidEmail(const std::string& address);

}  // namespace vt
