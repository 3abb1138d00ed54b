#pragma once
// Helpers shared by the fuzz targets: a scratch folder of the fuzzing process, files written
// there from the input, and a message sink that answers every box with its first button.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/messages.h"

namespace vt::fuzz {

// A folder of this process under the temporary folder, made once and removed at exit (kept
// for the life of the process, so the exit handler can still read its name).
inline const std::string& Scratch() {
  static const std::string* const folder = [] {
    const char* base = std::getenv("TMPDIR");
    auto* f = new std::string(std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/vt-fuzz-" + std::to_string(static_cast<long>(getpid())) + "/");
    std::filesystem::create_directories(*f);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return f;
  }();
  return *folder;
}

// Writes the bytes as the whole content of Scratch() + name and returns the path.
inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  const std::string path = Scratch() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the fuzzer with a crash the way a failed sanitizer check would.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
inline bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n;
  }
  return true;
}

class QuietMessages : public Messages {
 public:
  int MarkupMsgBox(const MarkupArgs&) override {
    ++shown;
    return 1;
  }
  void PlainBox(const std::string&, const std::string&) override { ++shown; }
  int shown = 0;
};

}  // namespace vt::fuzz
