#include "core/content_line.h"

#include "core/text_util.h"

namespace vt {
namespace {

constexpr std::size_t kMaxOctets = 75;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string EscapeContentText(std::string_view text, bool clean) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      out += "\\n";
      // CRLF is one line break.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (!clean) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      ++i;
      continue;
    }
    const std::size_t n = DecodeUtf8(text, i).length;
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string FoldContentLine(std::string_view line, bool keepEscapes) {
  std::string out;
  out.reserve(line.size() + line.size() / 70 * 3 + 2);
  std::size_t pos = 0;
  std::size_t room = kMaxOctets;  // the first line has 75 octets, each continuation 74 + blank
  while (line.size() - pos > room) {
    std::size_t cut = pos + room;
    // Back up to the start of the UTF-8 sequence the cut would fall into.
    while (cut > pos && IsContinuation(line[cut])) --cut;
    if (cut == pos) cut = pos + room;  // not UTF-8 at all: nothing better to do
    if (keepEscapes) {
      std::size_t slashes = 0;
      while (cut - slashes > pos && line[cut - slashes - 1] == '\\') ++slashes;
      if (slashes % 2 == 1 && cut - 1 > pos) --cut;
    }
    out.append(line.substr(pos, cut - pos));
    out.append(kCrLf);
    out += ' ';
    pos = cut;
    room = kMaxOctets - 1;
  }
  out.append(line.substr(pos));
  out.append(kCrLf);
  return out;
}

}  // namespace vt
