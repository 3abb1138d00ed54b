/*
 * Turns rich text into simple HTML. RtfToHtml sends input that starts with '{\rtf' to Reader and
 * everything else to PlainToHtml. Reader reads the bytes once. It copies its State onto a stack at
 * each '{' and restores it at '}', so bold, size, alignment and skipping all end with their group.
 * Visible characters go through Text into the current paragraph; Format opens a new span only when
 * the character format differs from the open one, and EndParagraph moves each paragraph into the
 * output as a margin-less <p>.
 */
#include "gui/rich_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/cp1252.h"
#include "core/text_util.h"

namespace vt {

namespace {

// Destinations whose content is not part of the visible text.
const std::set<std::string, std::less<>>& SkippedDestinations() {
  // The transparent comparator lets count() take a control word's string_view without building a
  // string.
  static const std::set<std::string, std::less<>> kSkipped = {
      "fonttbl",      "colortbl",  "stylesheet", "info",      "pict",
      "header",       "headerl",   "headerr",    "headerf",   "footer",
      "footerl",      "footerr",   "footerf",    "listtable", "listoverridetable",
      "rsidtbl",      "generator", "xmlnstbl",   "themedata", "colorschememapping",
      "latentstyles", "datastore", "object",     "fldinst",   "filetbl",
      "revtbl",       "pgdsctbl",  "mmathPr",    "author",    "operator",
      "title",        "subject",   "keywords",   "comment",   "doccomm",
      "company",      "footnote",  "annotation", "bkmkstart", "bkmkend",
      "nonshppict",   "shppict",   "objdata",    "private",   "userprops",
  };
  return kSkipped;
}

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 0;  // 0: the box's own size
  // Format uses this equality to decide whether a new span is needed.
  bool operator==(const CharFormat&) const = default;
};

enum class Align { Left, Centre, Right, Justify };

struct State {
  CharFormat chr;
  Align align = Align::Left;
  bool skip = false;
  int uc = 1;  // characters that stand in for each \uN
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::string Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      switch (c) {
        case '{':
          stack_.push_back(state_);
          // The '{\*' marker hides the whole group, even when its control word would otherwise be
          // understood.
          if (in_.substr(pos_, 2) == "\\*") {
            state_.skip = true;
            pos_ += 2;
          }
          break;
        case '}':
          if (!stack_.empty()) {
            state_ = stack_.back();
            stack_.pop_back();
          }
          pendingSkip_ = 0;
          break;
        case '\\': ControlWord(); break;
        case '\r':
        // Raw line breaks only lay out the source file; paragraphs come from \par and the other
        // paragraph marks.
        case '\n': break;
        default:
          if (pendingSkip_ > 0) {
            --pendingSkip_;
            break;
          }
          TextByte(static_cast<unsigned char>(c));
          break;
      }
    }
    // The last paragraph is written only if it holds text, so a trailing \par leaves no extra
    // empty line.
    EndParagraph(true);
    return "<html><body>" + out_ + "</body></html>";
  }

 private:
  void ControlWord() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    size_t start = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool hasParam = false;
    long param = 0;
    size_t numStart = pos_;
    // The parameter is an optional '-' followed by digits: '\fs24 ' gives the word fs with 24, and
    // '\b0' gives b with 0. A '-' with no digits is consumed but gives no parameter.
    if (pos_ < in_.size() &&
        (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
      ++pos_;
      while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
      std::string digits(in_.substr(numStart, pos_ - numStart));
      if (digits != "-") {
        hasParam = true;
        param = std::strtol(digits.c_str(), nullptr, 10);
      }
    }
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

    if (word == "bin") {  // binary data: skipped whatever the state
      // \binN skips N raw bytes, stopping at the end of input, even inside a skipped group.
      pos_ = std::min(in_.size(), pos_ + static_cast<size_t>(std::max(0L, param)));
      return;
    }
    // The destination word hides the rest of the current group.
    if (SkippedDestinations().count(word)) {
      state_.skip = true;
      return;
    }
    if (word == "uc") {
      state_.uc = hasParam ? static_cast<int>(std::max(0L, param)) : 1;
      return;
    }
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (word == "u" && hasParam) {
      // A signed 16-bit number; anything outside that range is no character.
      const long cp = param < -32768 || param > 65535 ? 0xFFFD : param < 0 ? param + 65536 : param;
      Unicode(static_cast<uint32_t>(cp));
      pendingSkip_ = state_.uc;
      return;
    }
    // A word with no parameter, or with a non-zero one, switches the format on; \b0 switches bold
    // off.
    const int on = !hasParam || param != 0;
    // \par and \sect end the paragraph with the alignment in force at that moment. \pard resets
    // only the alignment and leaves the character format.
    if (word == "par" || word == "sect")
      EndParagraph(false);
    else if (word == "line")
      Html("<br>");
    else if (word == "tab")
      Html("&nbsp;&nbsp;&nbsp;&nbsp;");
    else if (word == "b")
      state_.chr.bold = on;
    else if (word == "i")
      state_.chr.italic = on;
    else if (word == "ul")
      state_.chr.underline = on;
    else if (word == "ulnone")
      state_.chr.underline = false;
    else if (word == "fs")
      state_.chr.halfPoints = hasParam ? static_cast<int>(std::max(0L, param)) : 0;
    else if (word == "plain")
      state_.chr = CharFormat{};
    else if (word == "pard")
      state_.align = Align::Left;
    else if (word == "ql")
      state_.align = Align::Left;
    else if (word == "qc")
      state_.align = Align::Centre;
    else if (word == "qr")
      state_.align = Align::Right;
    else if (word == "qj")
      state_.align = Align::Justify;
    else if (word == "emdash")
      Unicode(0x2014);
    else if (word == "endash")
      Unicode(0x2013);
    else if (word == "bullet")
      Unicode(0x2022);
    else if (word == "lquote")
      Unicode(0x2018);
    else if (word == "rquote")
      Unicode(0x2019);
    else if (word == "ldblquote")
      Unicode(0x201C);
    else if (word == "rdblquote")
      Unicode(0x201D);
    // Every other control word changes nothing that is shown here.
  }

  void ControlSymbol(char c) {
    // The up to two hex digits are consumed even when the byte is then skipped as a fallback, so
    // they never show as text. With no hex digits nothing is shown.
    if (c == '\'') {
      // \'hh: one byte of the code page, given in hex.
      int value = 0;
      int digits = 0;
      while (digits < 2 && pos_ < in_.size() &&
             std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
        char h = static_cast<char>(std::tolower(static_cast<unsigned char>(in_[pos_++])));
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
        ++digits;
      }
      if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
      }
      if (digits > 0) TextByte(static_cast<unsigned char>(value));
      return;
    }
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}': TextByte(static_cast<unsigned char>(c)); break;
      case '~': Unicode(0x00A0); break;
      case '_': Unicode(0x2011); break;
      case '\r':
      case '\n':
        EndParagraph(false);  // a backslash before a line break is a paragraph mark
        break;
      default:  // \- optional hyphen, \| and the like: nothing to show
        break;
    }
  }

  void TextByte(unsigned char byte) {
    // A tab shows as four no-break spaces and other control bytes are dropped. ASCII passes
    // through, and bytes 0x80 and above are read as Windows-1252.
    if (byte == '\t') {
      Html("&nbsp;&nbsp;&nbsp;&nbsp;");
      return;
    }
    if (byte < 0x20) return;
    if (byte < 0x80) {
      Text(std::string(1, static_cast<char>(byte)));
      return;
    }
    Text(Cp1252ToUtf8(std::string(1, static_cast<char>(byte))));
  }

  void Unicode(uint32_t cp) {
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      highSurrogate_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (highSurrogate_ == 0) return;
      cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
      highSurrogate_ = 0;
    }
    std::string s;
    AppendUtf8(s, cp);
    Text(s);
  }

  // Visible text in UTF-8.
  void Text(const std::string& utf8) {
    if (state_.skip) return;
    Format();
    for (char ch : utf8) {
      switch (ch) {
        case '&': para_ += "&amp;"; break;
        case '<': para_ += "&lt;"; break;
        case '>': para_ += "&gt;"; break;
        case '"': para_ += "&quot;"; break;
        // Three blanks in a row become ' &nbsp;&nbsp;', since HTML would otherwise collapse them
        // into one.
        case ' ':
          // Runs of blanks are kept.
          para_ += lastWasSpace_ ? "&nbsp;" : " ";
          break;
        default: para_ += ch; break;
      }
      lastWasSpace_ = ch == ' ';
    }
    hasText_ = true;
  }

  void Html(const char* html) {
    if (state_.skip) return;
    Format();
    para_ += html;
    // Counting the inserted markup as a blank turns a following blank into &nbsp;, so it is not
    // collapsed next to the break or tab.
    lastWasSpace_ = true;
    hasText_ = true;
  }

  // Opens the span for the current character format, closing the one before.
  void Format() {
    // Spans open only at the first visible character, so format changes with no text between them
    // emit nothing. The default format gets no span at all.
    if (spanOpen_ && spanFormat_ == state_.chr) return;
    if (!spanOpen_ && state_.chr == CharFormat{}) return;
    CloseSpan();
    if (state_.chr == CharFormat{}) return;
    std::string style;
    if (state_.chr.bold) style += "font-weight:bold;";
    if (state_.chr.italic) style += "font-style:italic;";
    if (state_.chr.underline) style += "text-decoration:underline;";
    // Half-points become points with an optional .5: 23 gives 11.5pt and 24 gives 12pt.
    if (state_.chr.halfPoints > 0) {
      style += "font-size:" + std::to_string(state_.chr.halfPoints / 2);
      if (state_.chr.halfPoints % 2) style += ".5";
      style += "pt;";
    }
    para_ += "<span style=\"" + style + "\">";
    spanOpen_ = true;
    spanFormat_ = state_.chr;
  }

  void CloseSpan() {
    if (!spanOpen_) return;
    para_ += "</span>";
    spanOpen_ = false;
  }

  void EndParagraph(bool atEnd) {
    // A \par inside a skipped group is ignored, but the final call always closes the open span and
    // writes any text.
    if (state_.skip && !atEnd) return;
    CloseSpan();
    if (atEnd && !hasText_) return;
    const char* align = state_.align == Align::Centre    ? " align=\"center\""
                        : state_.align == Align::Right   ? " align=\"right\""
                        : state_.align == Align::Justify ? " align=\"justify\""
                                                         : "";
    out_ += "<p style=\"margin:0\"";
    out_ += align;
    out_ += ">";
    // An empty paragraph gets &nbsp; so that a blank line keeps its height.
    out_ += hasText_ ? para_ : std::string("&nbsp;");
    out_ += "</p>\n";
    para_.clear();
    hasText_ = false;
    lastWasSpace_ = false;
  }

  std::string_view in_;
  size_t pos_ = 0;
  State state_;
  std::vector<State> stack_;
  int pendingSkip_ = 0;
  uint32_t highSurrogate_ = 0;
  std::string out_;
  std::string para_;
  bool hasText_ = false;
  bool lastWasSpace_ = false;
  bool spanOpen_ = false;
  CharFormat spanFormat_;
};

// Text that is not RTF: Windows-1252 bytes like those of a rich-text document, so never invalid
// UTF-8; control bytes other than line breaks and tabs are left out.
std::string PlainToHtml(std::string_view bytes) {
  const std::string text = Cp1252ToUtf8(bytes);
  std::string out = "<html><body><p style=\"margin:0\">";
  bool lastWasSpace = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r':
        // CR LF gives a single <br>: the CR is skipped when an LF follows, and a lone CR counts as
        // a break.
        if (i + 1 < text.size() && text[i + 1] == '\n') break;
        [[fallthrough]];
      case '\n': out += "<br>"; break;
      case ' ': out += lastWasSpace ? "&nbsp;" : " "; break;
      case '\t': out += c; break;
      default:
        // The unsigned test keeps the bytes of multi-byte UTF-8 characters, which are all 0x80 or
        // above, while dropping control bytes and DEL.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        break;
    }
    lastWasSpace = c == ' ';
  }
  return out + "</p></body></html>";
}

}  // namespace

std::string RtfToHtml(std::string_view rtf) {
  size_t start = 0;
  while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start]))) ++start;
  // Leading whitespace is skipped only to find the RTF header; plain input keeps it.
  if (rtf.substr(start, 5) != "{\\rtf") return PlainToHtml(rtf);
  return Reader(rtf.substr(start)).Run();
}

}  // namespace vt
