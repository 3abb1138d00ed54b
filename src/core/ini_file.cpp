#include "core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/atomic_file.h"
#include "core/text_util.h"

namespace vt {
namespace {

constexpr size_t kNameLimit = 299;   // path, section, key and default
constexpr size_t kValueLimit = 999;  // a value read or written

// Cuts s to at most n characters, never inside a UTF-8 sequence.
std::string CutChars(std::string_view s, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) {
      if (chars == n) return std::string(s.substr(0, i));
      ++chars;
    }
  }
  return std::string(s);
}

// Line breaks inside a name or value would split the line; they become blanks.
std::string OneLine(std::string s) {
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

// One line of the file: its text and the line break it ended with ("" for a last line
// without one), so that a rewrite gives every untouched line back byte for byte.
struct Line {
  std::string text;
  std::string eol;
};

struct IniText {
  std::vector<Line> lines;
  std::string eol = "\n";  // for new lines: CR LF when the file already uses it
};

// The file as lines; false when it cannot be read (missing or unreadable).
bool ReadLines(const std::string& path, IniText& file) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return false;
  const std::string data = buf.str();
  if (data.find("\r\n") != std::string::npos) file.eol = "\r\n";
  size_t start = 0;
  while (start < data.size()) {
    size_t pos = data.find('\n', start);
    Line line;
    if (pos == std::string::npos) {
      line.text = data.substr(start);
      pos = data.size();
    } else {
      line.text = data.substr(start, pos - start);
      line.eol = "\n";
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.eol = "\r\n";
      }
    }
    file.lines.push_back(std::move(line));
    start = pos + 1;
  }
  return true;
}

// A UTF-8 byte-order mark at the start of the file does not belong to the first line's text.
std::string_view WithoutBom(std::string_view line, size_t index) {
  if (index == 0 && StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
  return line;
}

// "[name]" gives name (trimmed); anything else gives nothing.
bool SectionName(std::string_view line, std::string& name) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']', 1);
  if (close == std::string::npos) close = t.size();
  name = Trim(std::string_view(t).substr(1, close - 1));
  return true;
}

// "key = value" gives key and value (both trimmed); comments and other lines give nothing.
bool KeyValue(std::string_view line, std::string& key, std::string& value) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(std::string_view(t).substr(0, eq));
  value = Trim(std::string_view(t).substr(eq + 1));
  return true;
}

// Writes data to a new file beside path, flushes it to disk and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target = path;
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (ec) return false;
    target = resolved.string();
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    // A write-protected settings file stays as it is.
    if (::access(target.c_str(), W_OK) != 0) return false;
  }
  return WriteFileAtomically(target, data) == 0;
}

// The watches that are alive. Only the GUI thread writes settings (one Program at a time), so
// this is the one place that has to know every watcher; it holds no settings of its own.
std::vector<const IniWriteWatch*>& Watches() {
  static std::vector<const IniWriteWatch*> watches;
  return watches;
}

// A write to path was lost: tell whoever watches that file.
bool WriteLost(const std::string& path) {
  // A copy: a watcher may end (and leave the list) while it is being told.
  const std::vector<const IniWriteWatch*> watches = Watches();
  for (const IniWriteWatch* w : watches) {
    if (Trim(CutChars(w->path(), kNameLimit)) == path) w->Failed();
  }
  return false;
}

}  // namespace

IniWriteWatch::IniWriteWatch(std::string path, std::function<void(const std::string&)> failed)
    : path_(std::move(path)), failed_(std::move(failed)) {
  Watches().push_back(this);
}

IniWriteWatch::~IniWriteWatch() { std::erase(Watches(), this); }

std::string IniGet(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& def) {
  const std::string file = CutChars(path, kNameLimit);
  const std::string wantSection = Trim(CutChars(section, kNameLimit));
  const std::string wantKey = Trim(CutChars(key, kNameLimit));
  std::string fallback = Trim(CutChars(def, kNameLimit));
  IniText text;
  if (!ReadLines(file, text)) return fallback;
  bool inSection = false;
  std::string name, k, v;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    const std::string_view line = WithoutBom(text.lines[i].text, i);
    if (SectionName(line, name)) {
      inSection = EqualsNoCase(name, wantSection);
      continue;
    }
    if (inSection && KeyValue(line, k, v) && EqualsNoCase(k, wantKey)) {
      return Trim(CutChars(v, kValueLimit));
    }
  }
  return fallback;
}

namespace {

// Puts one entry into the lines; false when it is refused (and the lines stay as they were).
bool PutEntry(IniText& text, const IniEntry& e) {
  const std::string sec = OneLine(Trim(CutChars(Trim(e.section), kNameLimit)));
  const std::string k = OneLine(Trim(CutChars(Trim(e.key), kNameLimit)));
  const std::string val = OneLine(Trim(CutChars(Trim(e.value), kValueLimit)));
  if (sec.empty() || k.empty()) return false;
  // An "=" in a key or a "]" in a section name would not read back as written.
  if (k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';') return false;
  if (sec.find(']') != std::string::npos) return false;
  std::vector<Line>& lines = text.lines;
  const std::string entry = k + "=" + val;

  // Find the section and, inside it, the key; remember where the section's content ends.
  bool inSection = false;
  bool sectionFound = false;
  size_t insertAt = lines.size();
  std::string name, lk, lv;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = WithoutBom(lines[i].text, i);
    if (SectionName(line, name)) {
      if (inSection) break;  // the wanted section ended without the key
      inSection = EqualsNoCase(name, sec);
      if (inSection) {
        sectionFound = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (KeyValue(line, lk, lv) && EqualsNoCase(lk, k)) {
      const std::string bom = (i == 0 && line.size() != lines[i].text.size()) ? "\xEF\xBB\xBF" : "";
      lines[i].text = bom + entry;
      return true;
    }
    if (!Trim(line).empty()) insertAt = i + 1;
  }
  if (sectionFound) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{entry, ""});
  } else {
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
    lines.push_back(Line{"[" + sec + "]", ""});
    lines.push_back(Line{entry, ""});
  }
  return true;
}

}  // namespace

bool IniPut(const std::string& path, const std::string& section, const std::string& key,
            const std::string& value) {
  return IniPutAll(path, {IniEntry{section, key, value}});
}

bool IniPutAll(const std::string& path, const std::vector<IniEntry>& entries) {
  const std::string file = Trim(CutChars(path, kNameLimit));
  if (file.empty()) return false;
  IniText text;
  std::error_code ec;
  if (!ReadLines(file, text) && std::filesystem::exists(file, ec)) {
    return WriteLost(file);  // there but unreadable: leave it alone
  }
  bool all = true, any = false;
  for (const IniEntry& e : entries) {
    const bool put = PutEntry(text, e);
    all = all && put;
    any = any || put;
  }
  if (!any) return false;  // only texts the file cannot hold: nothing to write, nothing lost
  std::string data;
  for (const Line& line : text.lines) {
    data += line.text;
    data += line.eol.empty() ? text.eol : line.eol;
  }
  if (!ReplaceFile(file, data)) return WriteLost(file);
  return all;
}

std::string IniNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  std::string text(buf, r.ptr);
  if (text.find('e') != std::string::npos) {
    // Plain digits instead of an exponent: round to seven significant digits first.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = 6 - exponent;
    if (decimals <= 0) {
      const double scale = std::pow(10.0, -decimals);
      const double rounded = std::round(value / scale) * scale;
      r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
    } else {
      r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    }
    text.assign(buf, r.ptr);
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      if (!text.empty() && text.back() == '.') text.pop_back();
    }
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace vt
