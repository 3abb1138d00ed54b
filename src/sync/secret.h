#pragma once
// The sync password in the desktop's Secret Service (through libsecret), under the server and
// the user name. Nothing is written to disk by the program itself; when no Secret Service
// answers, the caller keeps the password in memory for this run only.
#include <string>

namespace vt::sync {

struct SecretResult {
  bool ok = false;       // the Secret Service answered (a lookup may still find nothing)
  bool found = false;    // a lookup found a password
  std::string password;  // what a lookup found
  std::string error;     // why the Secret Service could not be used
};

SecretResult StorePassword(const std::string& server, const std::string& user,
                           const std::string& password);
SecretResult LookupPassword(const std::string& server, const std::string& user);
SecretResult ClearPassword(const std::string& server, const std::string& user);

}  // namespace vt::sync
