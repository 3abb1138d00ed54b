#pragma once
// The settings file: INI sections and keys matched without regard to case, a default for
// anything missing, created on first write, every other line kept, replaced atomically.
#include <string>

namespace vt {

// Value under section/key, trimmed; def when the file, section or key is missing.
// path, section, key and default are cut to 299 characters, the value to 999.
std::string IniGet(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& def);
// Stores value (all four arguments trimmed, the value cut to 999 characters). Errors are ignored;
// returns false when the file could not be written.
bool IniPut(const std::string& path, const std::string& section, const std::string& key,
            const std::string& value);

// Numbers as the settings file writes them: at most seven significant digits, no blanks.
std::string IniNumber(double value);

}  // namespace vt
