/*
 * Small file helpers for tests, and a one-time probe of whether file permissions actually stop
 * writes here.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace vt::test {

// Reads the whole file in binary, with no newline translation; a file that cannot be opened yields
// an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates any earlier content and writes the bytes as given.
void WriteFile(const std::filesystem::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool PermissionsAreEnforced() {
  // Computed once per process: the probe file cannot be created in a read-and-exec-only folder
  // unless permissions are not enforced, as when running as root.
  static const bool enforced = [] {
    TempFolder t;
    const std::filesystem::path locked = t.Path() / "locked";
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::ofstream probe(locked / "probe");
    return !probe.is_open();
  }();
  return enforced;
}

}  // namespace vt::test
