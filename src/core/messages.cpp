/*
 * Prepares outside text for quoting in markup boxes, and asks the overwrite question.
 * MarkupLiteral walks the text once: it replaces control bytes, "{" and "|", and copies everything
 * else. A right-to-left letter or direction mark anywhere wraps the whole result in one isolate.
 */
#include "core/messages.h"

#include "core/text_util.h"

namespace vt {
namespace {

// Letters written right to left (Hebrew, Arabic and the scripts near them) and the marks that
// set a direction.
bool IsRightToLeftOrMark(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
         (cp >= 0xFE70 && cp <= 0xFEFF) || (cp >= 0x10800 && cp <= 0x10FFF) ||
         (cp >= 0x1E800 && cp <= 0x1EFFF) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Embeddings, overrides and isolates: they change the order in which what follows shows.
bool IsDirectionalFormatting(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string MarkupLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool isolate = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // Skipping the CR leaves c as '\r', so the control branch below writes a single space for the
    // pair.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF: one space
    if (u < 0x20 || u == 0x7F) {
      out += ' ';
      ++i;
    } else if (c == '{') {
      out += kMarkupBraceStandIn;
      ++i;
    } else if (c == '|') {
      out += kMarkupBarStandIn;
      ++i;
    } else if (u < 0x80) {
      out += c;
      ++i;
    } else {
      // A length of 0 means the bytes did not decode. The single byte is then copied unchanged and
      // the walk moves on by one byte.
      const Utf8Char ch = DecodeUtf8(text, i);
      const std::size_t n = ch.length == 0 ? 1 : ch.length;
      if (ch.length != 0 && IsRightToLeftOrMark(ch.cp)) isolate = true;
      // Direction controls set isolate through the check above, but are themselves left out of the
      // output.
      if (ch.length == 0 || !IsDirectionalFormatting(ch.cp)) out.append(text.substr(i, n));
      i += n;
    }
  }
  if (!isolate) return out;
  return std::string(kFirstStrongIsolate) + out + std::string(kPopDirectionalIsolate);
}

bool ConfirmOverwrite(Messages& messages, const std::string& path) {
  MarkupArgs box;
  box.parent = messages.CurrentForm();
  box.title = "Warning!";
  box.message = "You are about to overwrite the file|\"" + path + "\".{f10,t4}";
  box.detail = "Are you SURE you want to proceed?{f7}";
  box.buttons = "*{G,f7}|&Yes|&No|";
  box.preset = 2;
  box.style = "C";
  // Only button 1 counts. Escape's 99, a negated answer and any other button all return false.
  return messages.MarkupMsgBox(box) == 1;
}

}  // namespace vt
