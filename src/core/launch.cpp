/*
 * Checks that a text is an http or https address, then starts xdg-open on it through the
 * ProcessLauncher. A refusal or a failed launch is reported on standard error.
 */
#include "core/launch.h"

#include <iostream>

#include "core/text_util.h"

namespace vt {

bool IsWebAddress(const std::string& url) {
  const std::string address = Trim(url);
  const std::string lower = ToLowerAscii(address);
  if (!StartsWith(lower, "http://") && !StartsWith(lower, "https://")) return false;
  return address.find_first_of(" \t\r\n") == std::string::npos;
}

bool OpenWebAddress(ProcessLauncher& launcher, const std::string& url) {
  const std::string address = Trim(url);
  if (!IsWebAddress(address)) {
    std::cerr << "Ventaro: not a web address, not opened: " << url << std::endl;
    return false;
  }
  const LaunchResult r = launcher.Launch({"xdg-open", address}, 0);
  if (!r.started) std::cerr << "Ventaro: " << r.error << std::endl;
  return r.started;
}

}  // namespace vt
