/*
 * Reads and writes the sync Account as six keys of the Sync section through IniGet and IniPutAll;
 * the password is not among them.
 */
#include "sync/sync_account.h"

#include <algorithm>
#include <charconv>

#include "core/ini_file.h"

namespace vt::sync {

namespace {
constexpr const char* kServerKey = "Server";
constexpr const char* kUserKey = "User";
constexpr const char* kAddressBookKey = "AddressBook";
constexpr const char* kCalendarKey = "Calendar";
constexpr const char* kEveryKey = "EveryMinutes";
constexpr const char* kPlainKey = "PlainHttpAccepted";
}  // namespace

Account LoadAccount(const std::string& iniPath) {
  Account a;
  a.server = IniGet(iniPath, kSyncSection, kServerKey, "");
  a.user = IniGet(iniPath, kSyncSection, kUserKey, "");
  a.addressBook = IniGet(iniPath, kSyncSection, kAddressBookKey, "");
  a.calendar = IniGet(iniPath, kSyncSection, kCalendarKey, "");
  const std::string every = IniGet(iniPath, kSyncSection, kEveryKey, "");
  int minutes = kDefaultEveryMinutes;
  // An empty or non-numeric value keeps the default of 15. from_chars reads a leading number, so
  // "30x" gives 30. A parsed value is clamped to 0…1440: "2000" gives 1440 and "-5" gives 0.
  if (std::from_chars(every.data(), every.data() + every.size(), minutes).ec == std::errc())
    a.everyMinutes = std::clamp(minutes, 0, kMaxEveryMinutes);
  // Only the exact text "1" turns the flag on; a missing key, "true" or "yes" leaves it off.
  a.plainHttpAccepted = IniGet(iniPath, kSyncSection, kPlainKey, "0") == "1";
  return a;
}

bool SaveAccount(const std::string& iniPath, const Account& a) {
  // All six keys go in one IniPutAll call, whose result is returned as is.
  return IniPutAll(iniPath, {{kSyncSection, kServerKey, a.server},
                             {kSyncSection, kUserKey, a.user},
                             {kSyncSection, kAddressBookKey, a.addressBook},
                             {kSyncSection, kCalendarKey, a.calendar},
                             {kSyncSection, kEveryKey, std::to_string(a.everyMinutes)},
                             {kSyncSection, kPlainKey, a.plainHttpAccepted ? "1" : "0"}});
}

}  // namespace vt::sync
