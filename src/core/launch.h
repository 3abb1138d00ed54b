#pragma once
// Starting other programs: always with an argument vector, never through a shell.
#include <string>
#include <vector>

namespace vt {

// Starts argv[0] (searched on PATH) with its arguments and does not wait for it.
// false (with the reason written to standard error) when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
// Runs argv and waits; returns the exit status, or -1 when it could not be started.
int SpawnAndWait(const std::vector<std::string>& argv);
// Opens a web address in the user's browser (xdg-open); only http and https addresses.
bool OpenWebAddress(const std::string& url);
bool IsWebAddress(const std::string& url);

}  // namespace vt
