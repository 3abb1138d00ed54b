#pragma once
// The sync account, kept in the "Sync" section of VT3.ini. The password is never written
// there: it lives in the desktop's Secret Service (sync/secret.h).
#include <string>

namespace vt::sync {

inline constexpr const char* kSyncSection = "Sync";
inline constexpr int kDefaultEveryMinutes = 15;
inline constexpr int kMaxEveryMinutes = 24 * 60;
// A change here is sent this long after it was made, so a burst of edits is one run.
inline constexpr int kAfterChangeSeconds = 20;
// After a failed run (no network, a server down), the next try waits this long.
inline constexpr int kRetrySeconds = 120;
// The names of the address book and calendar the program creates for itself.
inline constexpr const char* kAddressBookName = "Ventaro Clients";
inline constexpr const char* kCalendarName = "Ventaro Follow-ups";

struct Account {
  std::string server;                       // "Server": as the user typed it
  std::string user;                         // "User"
  std::string addressBook;                  // "AddressBook": URL of the address book; "" for none
  std::string calendar;                     // "Calendar": URL of the calendar; "" for none
  int everyMinutes = kDefaultEveryMinutes;  // "EveryMinutes": 0 for only on changes and at start
  bool plainHttpAccepted = false;           // "PlainHttpAccepted": the user accepted the warning
  bool Configured() const {
    return !server.empty() && !user.empty() && (!addressBook.empty() || !calendar.empty());
  }
  bool operator==(const Account&) const = default;
};

Account LoadAccount(const std::string& iniPath);
bool SaveAccount(const std::string& iniPath, const Account& account);  // false when not written

}  // namespace vt::sync
