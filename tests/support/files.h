#pragma once
// Whole-file reads and writes for tests, and whether permission bits bind the user running them.
#include <filesystem>
#include <string>
#include <string_view>

namespace vt::test {

// The bytes of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's content with data (its folder must exist).
void WriteFile(const std::filesystem::path& path, std::string_view data);
// Permission bits stop nothing for the superuser (tests may run as root): found out by trying
// to create a file in a folder without write permission. Tests of read-only files skip then.
bool PermissionsAreEnforced();

}  // namespace vt::test
