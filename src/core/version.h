#pragma once
// Program version and build date as the main window, the update check and the Updater know
// them. The Updater in the program folder comes with the program, so its version is the one
// installed.
namespace vt {

inline constexpr const char* kVersion = "3.0.038";
inline constexpr const char* kBuildDate = "02-26-2009";

}  // namespace vt
