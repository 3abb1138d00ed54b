#pragma once
// The settings file: INI sections and keys matched without regard to case, a default for
// anything missing, created on first write, every other line kept, replaced atomically.
#include <functional>
#include <string>
#include <vector>

namespace vt {

// Value under section/key, trimmed; def when the file, section or key is missing.
// path, section, key and default are cut to 299 characters, the value to 999.
std::string IniGet(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& def);
// Stores value (all four arguments trimmed, the value cut to 999 characters). Errors are ignored;
// returns false when the file could not be written. Line breaks inside the texts become blanks;
// an empty section or key, a key with "=" or a section with "]" (which would not read back as
// written) is refused. A write-protected file is left as it is; any other file is rewritten
// through a temporary file in the same folder, flushed to disk and renamed over the old one.
bool IniPut(const std::string& path, const std::string& section, const std::string& key,
            const std::string& value);

// Several values stored as IniPut stores each, in one rewrite of the file: a crash leaves all
// of them or none. Entries that IniPut would refuse are left out; false when one was, or when
// the file could not be written (then none is stored).
struct IniEntry {
  std::string section, key, value;
};
bool IniPutAll(const std::string& path, const std::vector<IniEntry>& entries);

// Hears of the writes to one settings file that are lost: while a watch lives, every IniPut to
// its path that fails because the file or its folder cannot be written (a folder or a
// write-protected file in its place, a missing or read-only folder, a full disk) calls
// failed(path). A write refused for its own texts (an empty key, ...) is not such a failure.
// The program keeps one for VT3.ini, so that a lost setting is never silent. GUI thread only.
class IniWriteWatch {
 public:
  IniWriteWatch(std::string path, std::function<void(const std::string& path)> failed);
  ~IniWriteWatch();
  IniWriteWatch(const IniWriteWatch&) = delete;
  IniWriteWatch& operator=(const IniWriteWatch&) = delete;

  const std::string& path() const { return path_; }
  void Failed() const { failed_(path_); }

 private:
  std::string path_;
  std::function<void(const std::string&)> failed_;
};

// Numbers as the settings file writes them: at most seven significant digits, no blanks.
std::string IniNumber(double value);

}  // namespace vt
