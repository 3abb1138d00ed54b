#pragma once
// Opening web addresses in the user's browser.
#include <string>

#include "core/process_launcher.h"

namespace vt {

// true for an http or https address without blanks.
bool IsWebAddress(const std::string& url);
// Opens url with xdg-open; only web addresses are opened. false (with the reason on standard
// error) when it is not one or the browser could not be started.
bool OpenWebAddress(ProcessLauncher& launcher, const std::string& url);

}  // namespace vt
