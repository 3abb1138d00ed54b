#include "contacts_io/vcard.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "contacts_io/text_decode.h"
#include "core/client_file.h"
#include "core/content_line.h"
#include "core/cp1252.h"
#include "core/day_serial.h"
#include "core/text_fold.h"
#include "core/text_util.h"

namespace vt {
namespace {

// Our own properties, for the fields a card has no place for; other programs ignore them.
constexpr const char* kExtProperty = "X-VENTARO-EXT";
constexpr const char* kGatekeeperProperty = "X-VENTARO-GATEKEEPER";
constexpr const char* kFlagProperty = "X-VENTARO-FOLLOWFLAG";
constexpr const char* kDateProperty = "X-VENTARO-FOLLOWDATE";
constexpr const char* kActionProperty = "X-VENTARO-ACTION";
constexpr const char* kProductId = "-//Ventaro//Ventaro 3//EN";
constexpr const char* kLabelProperty = "X-ABLABEL";  // a grouped label ("item1.X-ABLabel")
// A read tells its progress after each this many bytes.
constexpr std::size_t kProgressStep = 256u << 10;
// What is kept of a line past the line limit to name what was left out: its name and
// parameters, when they lie within this many bytes.
constexpr std::size_t kHeadBytes = 256;

// The properties the reader decodes; the others (photos, sounds, keys, ...) are kept as they
// were written (VCard::unknown), and those the program writes itself anew are passed over.
constexpr std::array<std::string_view, 20> kKept = {"FN",
                                                    "N",
                                                    kLabelProperty,
                                                    "ORG",
                                                    "TEL",
                                                    "EMAIL",
                                                    "ADR",
                                                    "NOTE",
                                                    "TITLE",
                                                    "ROLE",
                                                    "BDAY",
                                                    "URL",
                                                    "CATEGORIES",
                                                    "UID",
                                                    "KIND",
                                                    kExtProperty,
                                                    kGatekeeperProperty,
                                                    kFlagProperty,
                                                    kDateProperty,
                                                    kActionProperty};
constexpr std::array<std::string_view, 4> kRewritten = {"REV", "PRODID", "X-ABSHOWAS",
                                                        kClientOfProperty};

// A type word worth keeping: printable ASCII only (parameters are not decoded, so anything
// else is noise that could not be shown).
bool PlainWord(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// Whether the text is made only of what the number or extension of a "tel:" URI may hold:
// digits, the visual separators "-" "." "(" ")", "*" and "#", and a leading "+".
bool TelUriNumber(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '(' || c == ')' || c == '*' ||
          c == '#' || (c == '+' && i == 0)))
      return false;
  }
  return !t.empty();
}

bool HasUpper(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
bool HasLower(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The kept property of that (upper case) name, as a constant; "" when it is not kept.
std::string_view KeptName(std::string_view name) {
  for (const std::string_view kept : kKept)
    if (!name.empty() && kept[0] == name[0] && kept == name) return kept;
  return {};
}

std::string Upper(std::string_view s) { return ToUpperAscii(s); }

// Texts kept for the current card: each stays where it was put until Reset, which keeps the
// room for the next card.
class CardTexts {
 public:
  std::string_view Keep(std::string_view text) {
    while (used_ < chunks_.size() &&
           chunks_[used_].capacity() - chunks_[used_].size() < text.size())
      ++used_;
    if (used_ == chunks_.size()) {
      chunks_.emplace_back().reserve(std::max<std::size_t>(text.size(), 4096));
    }
    std::string& chunk = chunks_[used_];
    const std::size_t at = chunk.size();
    chunk.append(text);  // within its capacity: what the chunk holds does not move
    return std::string_view(chunk).substr(at, text.size());
  }
  void Reset() {
    for (std::string& chunk : chunks_) chunk.clear();
    used_ = 0;
  }

 private:
  std::deque<std::string> chunks_;  // a new chunk never moves the others
  std::size_t used_ = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]);
      const int lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>((hi << 4) | lo);
        i += 2;
        continue;
      }
    }
    if (s[i] == '=' && i + 1 == s.size()) break;  // a soft break at the very end
    out += s[i];
  }
  return out;
}

std::optional<std::string> DecodeBase64(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+') {
      v = 62;
    } else if (c == '/') {
      v = 63;
    } else if (c == '=' || c == ' ' || c == '\t') {
      continue;
    } else {
      return std::nullopt;
    }
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Whether the bytes are ASCII without NUL: a value that needs no conversion.
bool PlainAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
}

// The value made UTF-8 in place whatever its character set said; a note when it had to be
// guessed. A value that names no set is UTF-8 when its bytes are, else in the file's legacy set.
// True when bytes of the value were left out (its note says so).
bool MakeUtf8(std::string& bytes, std::string_view charset, TextEncoding legacy,
              std::string_view name, int line, std::vector<std::string>& notes) {
  if (charset.empty() && PlainAscii(bytes)) return false;
  if (bytes.find('\0') != std::string::npos) std::erase(bytes, '\0');
  if (!charset.empty()) {
    for (const char* latin : {"ISO-8859-1", "WINDOWS-1252", "CP1252", "LATIN1", "US-ASCII"}) {
      if (EqualsNoCase(charset, latin)) {
        bytes = Cp1252ToUtf8(bytes);
        return false;
      }
    }
    if (!EqualsNoCase(charset, "UTF-8") && !EqualsNoCase(charset, "UTF8")) {
      std::string converted;
      bool lossy = false;
      if (ConvertToUtf8(bytes, charset, converted, &lossy)) {
        if (lossy)
          notes.push_back("The " + std::string(name) + " value at line " + std::to_string(line) +
                          " has bytes that are not " + std::string(charset) +
                          "; they were left out.");
        bytes = std::move(converted);
        return lossy;
      }
      const bool utf8 = IsValidUtf8(bytes);
      notes.push_back("The character set " + std::string(charset) + " of " + std::string(name) +
                      " (line " + std::to_string(line) + ") is not known; it was read as " +
                      (utf8 ? "UTF-8" : EncodingName(legacy)) + ".");
      if (!utf8) bytes = LegacyToUtf8(bytes, legacy);
      return false;
    }
  }
  if (IsValidUtf8(bytes)) return false;
  notes.push_back("The " + std::string(name) + " value at line " + std::to_string(line) +
                  " was not valid UTF-8 and was read as " + EncodingName(legacy) + ".");
  bytes = LegacyToUtf8(bytes, legacy);
  return false;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string_view UnquoteView(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// Position of the ":" that ends the name and parameters, skipping quoted parameter values.
std::size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// The name and parameters of "NAME;A=B;C:value" split at ";" outside quotes, in one pass
// with ValueColon, whose result it returns. Without a ":" the whole line is split.
std::size_t SplitHead(std::string_view line, std::vector<std::string_view>& parts) {
  parts.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == ':')) {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
      if (c == ':') return i;
    }
  }
  parts.push_back(line.substr(start));
  return std::string_view::npos;
}

// Whether the head of a logical line (its name and parameters, before the value colon) names
// quoted-printable. The reader asks at every soft line break joined to the line, so each byte
// of the line is looked at once, however many pieces it gets; a line whose colon has not come
// is no quoted-printable value (its soft breaks are those of a value).
class QuotedPrintableHead {
 public:
  void Reset() { *this = QuotedPrintableHead(); }
  // The line lost its last bytes (a soft break's "=").
  void Shrunk(std::size_t size) { scanned_ = std::min(scanned_, size); }
  bool Holds(std::string_view line) {
    if (colon_ == std::string_view::npos) {
      for (; scanned_ < line.size() && colon_ == std::string_view::npos; ++scanned_) {
        if (line[scanned_] == '"') quoted_ = !quoted_;
        if (line[scanned_] == ':' && !quoted_) colon_ = scanned_;
      }
      if (colon_ == std::string_view::npos) return false;
      qp_ = Upper(line.substr(0, colon_)).find("QUOTED-PRINTABLE") != std::string::npos;
    }
    return qp_;
  }

 private:
  std::size_t colon_ = std::string_view::npos;
  std::size_t scanned_ = 0;
  bool quoted_ = false;
  bool qp_ = false;
};

bool IsBase64Head(std::string_view line) {
  std::vector<std::string_view> params;
  SplitHead(line, params);
  for (std::string_view p : params) {
    const std::string u = Upper(Trim(p));
    if (u == "BASE64" || u == "ENCODING=BASE64" || u == "ENCODING=B") return true;
  }
  return false;
}

std::string CardPlace(int number, int line) {
  return "Card " + std::to_string(number) + " (line " + std::to_string(line) + ")";
}

// Reads cards from logical lines.
class CardReader {
 public:
  CardReader(VCardFile& file, const ContactLimits& limits, TextEncoding legacy,
             const std::function<void(const VCard&)>& onCard)
      : file_(file), limits_(limits), legacy_(legacy), onCard_(onCard) {
    card_.properties.reserve(32);
  }

  // One unfolded line; tooLong when it was cut at the line limit. inFile when the line is a
  // view into the file, which outlives the card; otherwise what the card keeps of it is copied.
  void Line(std::string_view line, int number, bool tooLong, bool inFile) {
    if (stopped_) return;
    const std::size_t colon = SplitHead(line, params_);
    if (colon == std::string_view::npos) {
      if (inCard_ && depth_ == 0 && !Trim(line).empty() && !skipCard_)
        Lost("Line " + std::to_string(number) + " is not a property and was left out.");
      return;
    }
    const std::string_view head = TrimView(params_[0]);
    std::string_view groupView;
    std::string_view name = head;
    if (const std::size_t dot = head.rfind('.'); dot != std::string_view::npos) {
      groupView = head.substr(0, dot);
      name = head.substr(dot + 1);
    }
    if (HasLower(name)) {
      name_.assign(name);
      for (char& c : name_)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      name = name_;
    }
    const std::string_view rawValue = line.substr(colon + 1);
    if (name == "BEGIN" && EqualsNoCase(TrimView(rawValue), "VCARD")) {
      Begin(number);
      return;
    }
    if (name == "END" && EqualsNoCase(TrimView(rawValue), "VCARD")) {
      End(number);
      return;
    }
    if (!inCard_) {
      if (strayLine_ == 0) strayLine_ = number;  // a card whose BEGIN:VCARD cannot be read?
      return;
    }
    if (depth_ > 0 || skipCard_) return;
    if (++propertyCount_ > limits_.maxPropertiesPerCard) {
      Skip("has more than " + std::to_string(limits_.maxPropertiesPerCard) + " properties");
      return;
    }
    if (name == "VERSION") {
      card_.version = std::string(TrimView(rawValue));
      return;
    }
    const std::string_view kept = KeptName(name);
    if (kept.empty()) {
      if (!tooLong && std::find(kRewritten.begin(), kRewritten.end(), name) == kRewritten.end())
        card_.unknown.push_back(inFile ? line : texts_.Keep(line));
      return;
    }
    if (tooLong) {
      Lost("The " + std::string(kept) + " value at line " + std::to_string(number) +
           " is longer than " + SizeText(limits_.maxLineBytes) + " and was left out.");
      return;
    }
    const auto stable = [&](std::string_view text) { return inFile ? text : texts_.Keep(text); };
    // The card's property objects are used again for the next card, keeping their room.
    if (used_ == card_.properties.size()) card_.properties.emplace_back();
    VCardProperty& prop = card_.properties[used_];
    prop.group = groupView.empty() ? std::string_view() : stable(groupView);
    prop.name = kept;
    prop.line = number;
    prop.types.clear();
    // Adds the type word in lower case.
    const auto addType = [&](std::string_view word) {
      if (!HasUpper(word)) {
        prop.types.push_back(stable(word));
        return;
      }
      lowered_.assign(word);
      for (char& c : lowered_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      prop.types.push_back(texts_.Keep(lowered_));
    };
    std::string_view encoding, charset;
    for (std::size_t k = 1; k < params_.size(); ++k) {
      const std::string_view p = TrimView(params_[k]);
      if (p.empty()) continue;
      const std::size_t eq = p.find('=');
      if (eq == std::string_view::npos) {
        if (EqualsNoCase(p, "QUOTED-PRINTABLE") || EqualsNoCase(p, "BASE64") ||
            EqualsNoCase(p, "8BIT") || EqualsNoCase(p, "7BIT")) {
          encoding = p;
        } else if (PlainWord(p)) {
          addType(p);
        }
        continue;
      }
      const std::string_view key = TrimView(p.substr(0, eq));
      const std::string_view value = UnquoteView(TrimView(p.substr(eq + 1)));
      if (EqualsNoCase(key, "TYPE")) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= value.size(); ++i) {
          if (i < value.size() && value[i] != ',') continue;
          const std::string_view word = UnquoteView(TrimView(value.substr(start, i - start)));
          if (PlainWord(word)) addType(word);
          start = i + 1;
        }
      } else if (EqualsNoCase(key, "ENCODING")) {
        encoding = value;
      } else if (EqualsNoCase(key, "CHARSET")) {
        charset = value;
      } else if (EqualsNoCase(key, "PREF")) {
        prop.types.emplace_back("pref");
      }
    }
    // The value as it stands when it needs no decoding, which is the usual case.
    bool decoded = false;
    if (encoding.empty()) {
      // as written
    } else if (EqualsNoCase(encoding, "QUOTED-PRINTABLE")) {
      value_ = DecodeQuotedPrintable(rawValue);
      decoded = true;
    } else if (EqualsNoCase(encoding, "BASE64") || EqualsNoCase(encoding, "B")) {
      std::optional<std::string> bytes = DecodeBase64(rawValue);
      if (!bytes) {
        Lost("The " + std::string(kept) + " value at line " + std::to_string(number) +
             " is not valid base64 and was left out.");
        return;
      }
      value_ = std::move(*bytes);
      decoded = true;
    }
    if (!charset.empty() || !PlainAscii(decoded ? std::string_view(value_) : rawValue)) {
      if (!decoded) value_.assign(rawValue);
      if (MakeUtf8(value_, charset, legacy_, kept, number, card_.notes)) Lost();
      decoded = true;
    }
    prop.value = decoded ? texts_.Keep(value_) : stable(rawValue);
    ++used_;
  }

  void Finish() {
    if (inCard_ && !stopped_) Unended();
    if (!sawCard_ && file_.error.empty()) {
      file_.error = "The file holds no vCard: there is no BEGIN:VCARD line.";
    }
  }

  bool stopped() const { return stopped_; }

 private:
  std::string Where() const { return CardPlace(cardNumber_, card_.line); }

  void Begin(int number) {
    if (inCard_ && card_.version != "2.1" && !card_.version.empty()) {
      // Only 2.1 puts a card inside a card: the one before has lost its END:VCARD line.
      Unended();
      inCard_ = false;
    }
    if (inCard_) {  // a card inside a card (2.1's AGENT): passed over with the one holding it
      ++depth_;
      inner_.push_back(number);
      return;
    }
    if (static_cast<std::size_t>(cardNumber_) >= limits_.maxRecords) {
      file_.problems.push_back("Only the first " + std::to_string(limits_.maxRecords) +
                               " cards were read; the rest of the file was not.");
      stopped_ = true;
      return;
    }
    sawCard_ = true;
    inCard_ = true;
    skipCard_ = false;
    depth_ = 0;
    propertyCount_ = 0;
    ++cardNumber_;
    card_.version.clear();
    used_ = 0;  // the property objects stay, to be used again
    card_.unknown.clear();
    texts_.Reset();
    card_.notes.clear();
    card_.lost.clear();
    inner_.clear();
    strayLine_ = 0;
    card_.line = number;
    card_.number = cardNumber_;
  }

  void End(int number) {
    if (!inCard_) {
      if (strayLine_ != 0)
        file_.problems.push_back("Lines " + std::to_string(strayLine_) + " to " +
                                 std::to_string(number) +
                                 " hold a card without a BEGIN:VCARD line; it was not imported.");
      strayLine_ = 0;
      return;
    }
    if (depth_ > 0) {
      --depth_;
      return;
    }
    inCard_ = false;
    if (!skipCard_) {
      card_.properties.resize(used_);
      onCard_(card_);
    }
  }

  // A value of the card left out, as the sentence says.
  void Lost(std::string sentence) {
    card_.lost.push_back(card_.notes.size());
    card_.notes.push_back(std::move(sentence));
  }
  // The note MakeUtf8 has just added tells of a value left out.
  void Lost() {
    if (!card_.notes.empty()) card_.lost.push_back(card_.notes.size() - 1);
  }

  // The card at hand never ended: neither it nor a card read as lying inside it comes in.
  void Unended() {
    if (!skipCard_)
      file_.problems.push_back(Where() + " has no END:VCARD line; it was not imported.");
    for (const int line : inner_)
      file_.problems.push_back("The card at line " + std::to_string(line) + " lies inside " +
                               Where() + "; it was not imported.");
    inner_.clear();
  }

  void Skip(const std::string& why) {
    skipCard_ = true;
    file_.problems.push_back(Where() + " " + why + "; it was not imported.");
    used_ = 0;
  }

  VCardFile& file_;
  const ContactLimits& limits_;
  TextEncoding legacy_;  // of the values that are not UTF-8 and name no character set
  const std::function<void(const VCard&)>& onCard_;
  std::size_t used_ = 0;  // properties of card_ in use
  std::vector<std::string_view> params_;
  std::string name_;     // a name written in lower case, made upper case
  std::string lowered_;  // a type word written in upper case, made lower case
  std::string value_;    // a value being decoded
  CardTexts texts_;      // what the card looks at that does not lie in the file as it stands
  VCard card_;
  bool inCard_ = false, skipCard_ = false, sawCard_ = false, stopped_ = false;
  int depth_ = 0;
  std::vector<int> inner_;  // lines of the cards begun inside the card at hand
  int strayLine_ = 0;       // the first property line since the last card ended; 0 for none
  int cardNumber_ = 0;
  std::size_t propertyCount_ = 0;
};

// Where each line of the text ends: its CR or LF, or the end of the text. The next LF is
// remembered, so that text with CR line ends is not searched to its end for every line.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text) : text_(text), nextLf_(FindLf(0)) {}

  // The end of the line starting at pos; pos only grows from one call to the next.
  std::size_t From(std::size_t pos) {
    if (nextLf_ < pos) nextLf_ = FindLf(pos);
    return std::min(text_.substr(0, nextLf_).find('\r', pos), nextLf_);
  }

 private:
  std::size_t FindLf(std::size_t pos) const {
    return std::min(text_.find('\n', pos), text_.size());
  }

  std::string_view text_;
  std::size_t nextLf_;
};

// A logical line: its first physical line looked at where it lies in the file, copied only
// when a folded piece is joined to it.
class LogicalLine {
 public:
  std::string_view text() const { return text_; }

  void Clear() {
    text_ = {};
    joined_ = false;
  }
  void Append(std::string_view piece) {
    if (text_.empty() && !joined_) {
      text_ = piece;
      return;
    }
    if (!joined_) {
      buffer_.assign(text_);
      joined_ = true;
    }
    buffer_.append(piece);
    text_ = buffer_;
  }
  // Keeps the first size bytes.
  void Cut(std::size_t size) {
    text_ = text_.substr(0, size);
    if (joined_) buffer_.resize(text_.size());
  }
  void PopBack() { Cut(text_.size() - 1); }
  bool EndsWith(char c) const { return !text_.empty() && text_.back() == c; }
  // Whether the text is a copy rather than a view into the file.
  bool joined() const { return joined_; }

 private:
  std::string_view text_;
  std::string buffer_;
  bool joined_ = false;
};

bool IsBlank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Both look at the line in place: the reader asks about the line it is joining at every folded
// piece, so a copy of it would make a file of many folds take time with their square.
bool IsEndLine(std::string_view line) { return EqualsNoCase(TrimmedView(line), "END:VCARD"); }
bool IsCardMarker(std::string_view line) {
  return IsEndLine(line) || EqualsNoCase(TrimmedView(line), "BEGIN:VCARD");
}

}  // namespace

bool LooksLikeVCard(std::string_view bytes) {
  const DecodedText probe = DecodeFileText(bytes.substr(0, 4096));
  std::string_view s = probe.text;
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  return Upper(s.substr(0, 11)) == "BEGIN:VCARD";
}

namespace {

// A copy of the card that holds the texts its properties look at.
VCard OwnCopy(const VCard& card) {
  VCard out = card;
  std::size_t size = 0;
  for (const VCardProperty& prop : card.properties) {
    size += prop.group.size() + prop.name.size() + prop.value.size();
    for (const std::string_view type : prop.types) size += type.size();
  }
  for (const std::string_view line : card.unknown) size += line.size();
  auto storage = std::make_shared<std::string>();
  storage->reserve(size);  // nothing moves while the texts are appended
  const auto keep = [&](std::string_view& text) {
    const std::size_t at = storage->size();
    storage->append(text);
    text = std::string_view(*storage).substr(at);
  };
  for (VCardProperty& prop : out.properties) {
    keep(prop.group);
    keep(prop.name);
    keep(prop.value);
    for (std::string_view& type : prop.types) keep(type);
  }
  for (std::string_view& line : out.unknown) keep(line);
  out.storage = std::move(storage);
  return out;
}

}  // namespace

VCardFile ReadVCards(std::string_view bytes, const ContactLimits& limits) {
  VCardFile file;
  VCardFile read =
      ReadVCards(bytes, limits, [&](const VCard& card) { file.cards.push_back(OwnCopy(card)); });
  file.problems = std::move(read.problems);
  file.error = std::move(read.error);
  return file;
}

VCardFile ReadVCards(std::string_view bytes, const ContactLimits& limits,
                     const std::function<void(const VCard&)>& onCard,
                     const ReadProgress& progress) {
  VCardFile file;
  if (bytes.size() > limits.maxFileBytes) {
    file.error = "The file is larger than " + SizeText(limits.maxFileBytes) + ".";
    return file;
  }
  std::string converted;
  if ((bytes.size() >= 2 &&
       (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) ||
      GuessUtf16(bytes) != Utf16Order::None) {
    converted = DecodeFileText(bytes).text;
    bytes = converted;
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }
  // A NUL has no place in a vCard. A damaged file may hold them anywhere, even inside a
  // BEGIN:VCARD or END:VCARD line, where they would make whole cards vanish: they are left out.
  if (bytes.find('\0') != std::string_view::npos) {
    if (converted.data() != bytes.data()) converted.assign(bytes);
    std::erase(converted, '\0');
    bytes = converted;
  }
  // The set of the values that name none and are not UTF-8, guessed once for the whole file.
  const TextEncoding legacy =
      IsValidUtf8(bytes) ? TextEncoding::Windows1252 : GuessLegacyEncoding(bytes);

  CardReader reader(file, limits, legacy, onCard);
  LogicalLine logical;
  QuotedPrintableHead qpHead;
  int logicalLine = 0;
  bool tooLong = false;
  bool have = false;
  auto flush = [&] {
    if (have) reader.Line(logical.text(), logicalLine, tooLong, !logical.joined());
    logical.Clear();
    qpHead.Reset();
    have = false;
    tooLong = false;
  };
  auto append = [&](std::string_view piece) {
    if (tooLong) return;
    if (logical.text().size() + piece.size() > limits.maxLineBytes) {
      // Only the name and parameters are kept, to say what was left out.
      tooLong = true;
      if (logical.text().empty()) logical.Append(piece.substr(0, kHeadBytes));
      const std::size_t colon = ValueColon(logical.text());
      logical.Cut(colon == std::string::npos ? std::min(logical.text().size(), kHeadBytes)
                                             : colon + 1);
    } else {
      logical.Append(piece);
    }
  };

  LineEnds lineEnds(bytes);
  std::size_t crRunEnd = 0;  // the end of the last run of CRs looked at
  int number = 0;
  std::size_t pos = 0;
  std::size_t nextReport = 0;
  while (pos < bytes.size() && !reader.stopped()) {
    if (progress && pos >= nextReport) {
      nextReport = pos + kProgressStep;
      if (!progress(pos, bytes.size())) {
        file.error = kReadStopped;
        return file;
      }
    }
    const std::size_t end = lineEnds.From(pos);
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') {
      // CR LF, a lone CR, or CR CR LF (a CR LF file whose line ends were converted again):
      // CRs before an LF belong to one line end. A run of CRs is looked at once, however
      // many blank lines it makes.
      if (pos >= crRunEnd) {
        crRunEnd = pos;
        while (crRunEnd < bytes.size() && bytes[crRunEnd] == '\r') ++crRunEnd;
      }
      pos = crRunEnd < bytes.size() && bytes[crRunEnd] == '\n' ? crRunEnd + 1 : pos + 1;
    } else if (pos < bytes.size()) {
      ++pos;  // "\n"
    }
    ++number;

    // A card's BEGIN and END lines are never folded: an indented line after one stands alone.
    if (have && !line.empty() && (line[0] == ' ' || line[0] == '\t') &&
        !IsCardMarker(logical.text())) {
      // A folded line. In a quoted-printable value a soft break may come before it too.
      if (!tooLong && logical.EndsWith('=') && qpHead.Holds(logical.text())) {
        logical.PopBack();
        qpHead.Shrunk(logical.text().size());
      }
      append(line.substr(1));
      continue;
    }
    if (have && !tooLong && logical.EndsWith('=') && !IsEndLine(line) &&
        qpHead.Holds(logical.text())) {
      logical.PopBack();  // a quoted-printable soft line break
      qpHead.Shrunk(logical.text().size());
      append(line);
      continue;
    }
    if (have && !line.empty() && line.find(':') == std::string_view::npos &&
        IsBase64Head(logical.text())) {
      append(line);  // 2.1 base64 data runs on unindented until a blank line
      continue;
    }
    flush();
    if (IsBlank(line)) continue;
    have = true;
    logicalLine = number;
    append(line);
  }
  flush();
  reader.Finish();
  return file;
}

namespace {

// The text value unescaped into out (its room is used again): "\n" and "\N" become a line
// break, "\," "\;" "\\" "\:" their character.
void UnescapeInto(std::string_view value, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t slash = std::min(value.find('\\', i), value.size());
    out.append(value.substr(i, slash - i));  // the run up to the next escape as it stands
    if (slash + 1 >= value.size()) {
      out.append(value.substr(slash));  // a "\" at the very end stays
      break;
    }
    const char c = value[slash + 1];
    if (c == 'n' || c == 'N') {
      out += '\n';
    } else if (c == ',' || c == ';' || c == '\\' || c == ':') {
      out += c;
    } else {
      out += '\\';  // not an escape: the "\" stays and the next character is read as usual
      i = slash + 1;
      continue;
    }
    i = slash + 2;
  }
}

// The value unescaped: the value itself when it holds no "\", else its unescaped text in
// scratch.
std::string_view Unescaped(std::string_view value, std::string& scratch) {
  if (value.find('\\') == std::string_view::npos) return value;
  UnescapeInto(value, scratch);
  return scratch;
}

// Calls onPart(index, part) for each part of a structured value (split at its unescaped ";"),
// the part still escaped.
template <typename OnPart>
void ForEachEscapedPart(std::string_view value, OnPart&& onPart) {
  std::size_t index = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\') {
      ++i;
      continue;
    }
    if (i == value.size() || value[i] == ';') {
      onPart(index++, value.substr(start, i - start));
      start = i + 1;
    }
  }
}

// The same with each part unescaped; the part lives only for the call.
template <typename OnPart>
void ForEachPart(std::string_view value, OnPart&& onPart) {
  std::string scratch;
  ForEachEscapedPart(value, [&](std::size_t index, std::string_view part) {
    onPart(index, Unescaped(part, scratch));
  });
}

}  // namespace

std::vector<std::string> SplitStructured(std::string_view value) {
  std::vector<std::string> parts;
  parts.reserve(static_cast<std::size_t>(std::count(value.begin(), value.end(), ';')) + 1);
  ForEachPart(value, [&](std::size_t, std::string_view part) { parts.emplace_back(part); });
  return parts;
}

std::string UnescapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  UnescapeInto(value, out);
  return out;
}

namespace {

// Types a grouped label adds ("item1.X-ABLabel:_$!<Mobile>!$_" gives "cell").
std::vector<std::string_view> TypesOf(const VCardProperty& prop, const VCard& card) {
  std::vector<std::string_view> types = prop.types;
  if (prop.group.empty()) return types;
  for (const VCardProperty& other : card.properties) {
    if (other.name != kLabelProperty || !EqualsNoCase(other.group, prop.group)) continue;
    const std::string label = ToLowerAscii(other.value);
    for (const char* word : {"mobile", "cell"})
      if (label.find(word) != std::string::npos) types.emplace_back("cell");
    for (const char* word : {"fax", "work", "home", "pref"})
      if (label.find(word) != std::string::npos) types.emplace_back(word);
    if (label.find("main") != std::string::npos) types.emplace_back("pref");
  }
  return types;
}

// The type words that choose a field for a value, as a set.
enum TypeFlag : unsigned { kPref = 1u, kWork = 2u, kCell = 4u, kFax = 8u, kPager = 16u };

unsigned TypeFlags(const std::vector<std::string_view>& types) {
  unsigned flags = 0;
  for (const std::string_view t : types) {
    if (t == "pref") {
      flags |= kPref;
    } else if (t == "work") {
      flags |= kWork;
    } else if (t == "cell" || t == "mobile") {
      flags |= kCell;
    } else if (t == "fax") {
      flags |= kFax;
    } else if (t == "pager") {
      flags |= kPager;
    }
  }
  return flags;
}

// The property's type set with what a grouped label adds; the label is looked at only when the
// property has a group.
unsigned TypeFlagsOf(const VCardProperty& prop, const VCard& card) {
  if (prop.group.empty()) return TypeFlags(prop.types);
  return TypeFlags(TypesOf(prop, card));
}

// The type words that describe a value in the notes ("home", "work, voice").
std::string TypeWords(const std::vector<std::string_view>& types) {
  std::string out;
  for (const std::string_view t : types) {
    if (t == "pref" || t == "internet" || t == "voice" || t.empty() || StartsWith(t, "ext="))
      continue;
    if (out.find(t) != std::string::npos) continue;
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

// Appends the part without blanks at its ends, after sep when out has something already.
void AppendNonEmpty(std::string& out, std::string_view part, std::string_view sep) {
  const std::string_view t = TrimmedView(part);
  if (t.empty()) return;
  if (!out.empty()) out += sep;
  out += t;
}

// The lines of the text joined with ", " (blank ones left out).
std::string OneLine(std::string_view text) {
  if (text.find('\n') == std::string_view::npos) return std::string(TrimmedView(text));
  std::string out;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    AppendNonEmpty(out, text.substr(start, end - start), ", ");
    start = end + 1;
  }
  return out;
}

// A text value as one line: unescaped, line breaks made ", ", blanks at the ends removed.
std::string LineText(std::string_view escaped) {
  if (std::none_of(escaped.begin(), escaped.end(),
                   [](char c) { return c == '\\' || c == '\r' || c == '\n'; })) {
    // Nothing to unescape and no line breaks: only the blanks at the ends go.
    const std::size_t first = escaped.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(escaped.substr(first, escaped.find_last_not_of(" \t") - first + 1));
  }
  std::string out;
  out.reserve(escaped.size());
  bool pendingBreak = false;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '\\' && i + 1 < escaped.size()) {
      const char e = escaped[i + 1];
      if (e == 'n' || e == 'N') {
        c = '\n';
        ++i;
      } else if (e == ',' || e == ';' || e == '\\' || e == ':') {
        c = e;
        ++i;
      }
    } else if (c == '\r') {
      c = '\n';
    }
    if (c == '\n') {
      pendingBreak = true;
      continue;
    }
    if (pendingBreak && !out.empty()) {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      out += ", ";
      if (c == ' ' || c == '\t') continue;
    }
    pendingBreak = false;
    if ((c == ' ' || c == '\t') && out.empty()) continue;
    out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// The parts named by order, in that order, joined with sep; blank ones left out.
template <std::size_t N>
std::string JoinParts(const std::array<std::string, N>& parts,
                      std::initializer_list<std::size_t> order, std::string_view sep) {
  std::string out;
  for (const std::size_t i : order) AppendNonEmpty(out, parts[i], sep);
  return out;
}

// N: family; given; additional; prefix; suffix -> "prefix given additional family suffix".
std::string PersonName(std::string_view value) {
  std::array<std::string_view, 5> parts;  // still escaped
  ForEachEscapedPart(value, [&](std::size_t i, std::string_view part) {
    if (i < parts.size()) parts[i] = part;
  });
  std::string name, scratch;
  for (const std::size_t i : {3, 1, 2, 0, 4})
    AppendNonEmpty(name, Unescaped(parts[i], scratch), " ");
  if (name.find('\n') == std::string::npos) return name;  // its ends are trimmed already
  return OneLine(name);
}

// ORG: the organisation's name (its first part), else every unit named.
std::string OrganisationName(std::string_view value) {
  std::string name;
  ForEachPart(value, [&](std::size_t i, std::string_view part) {
    if (i == 0) name = OneLine(part);
  });
  if (name.empty()) {
    ForEachPart(value,
                [&](std::size_t, std::string_view part) { AppendNonEmpty(name, part, ", "); });
  }
  return name;
}

// ADR: pobox; extended; street; locality; region; code; country, each part made one line.
using AddressParts = std::array<std::string, 7>;
enum AddressPart : std::size_t { kPoBox, kExtended, kStreet, kLocality, kRegion, kCode, kCountry };

// The address's parts; false when every part is blank.
bool ReadAddress(std::string_view value, AddressParts& parts) {
  bool any = false;
  ForEachPart(value, [&](std::size_t i, std::string_view part) {
    if (!TrimmedView(part).empty()) any = true;
    if (i < parts.size()) parts[i] = OneLine(part);
  });
  return any;
}

// The fields a value of the card may go to.
enum class Slot { Phone, Mobile, Fax, Email, Address };

struct Candidate {
  Slot slot = Slot::Phone;
  int rank = 0;
  const VCardProperty* prop = nullptr;  // for its type words in the notes
  std::string value;                    // one line; empty for an address
  std::string ext;                      // a phone's extension ("tel:" URI or text value)
  std::size_t address = 0;              // an address's place in the card's list of addresses
};

// The best-ranked candidate for the slot (the first of equals), or nullptr when it has none.
Candidate* Best(std::vector<Candidate>& list, Slot slot) {
  Candidate* best = nullptr;
  for (Candidate& c : list)
    if (c.slot == slot && (best == nullptr || c.rank > best->rank)) best = &c;
  return best;
}

// The follow-up date as stored (a day number) from the card's ISO date; a day number, as
// earlier exports wrote it, or anything else as written.
std::string FollowDateValue(const std::string& text) {
  const int day = text.size() == 10 ? ParseDay(text, "YMD") : 0;
  return day > 0 && FormatDay(day) == text ? std::to_string(day) : text;
}

// The kind a further number, address or e-mail is kept under: "mobile", "fax", "pager",
// "home", "work", or the words of its types (a label of the user's), else "other".
std::string LabelOf(const VCardProperty& prop, const VCard& card) {
  const std::vector<std::string_view> types = TypesOf(prop, card);
  const unsigned flags = TypeFlags(types);
  if ((flags & kCell) != 0) return std::string(kPhoneMobile);
  if ((flags & kFax) != 0) return std::string(kPhoneFax);
  if ((flags & kPager) != 0) return std::string(kPhonePager);
  for (const std::string_view t : types)
    if (t == "home") return std::string(kPhoneHome);
  if ((flags & kWork) != 0) return std::string(kPhoneWork);
  std::string words = TypeWords(types);
  return words.empty() ? std::string(kPhoneOther) : words;
}

// The best candidate's value goes to the field; the others of the slot to the person's list.
// Mobile and fax fields have no extension: a number with one stays in the list.
void Choose(std::vector<Candidate>& list, Slot slot, const VCard& card, std::string& field,
            std::vector<LabeledValue>& others) {
  Candidate* best = nullptr;
  for (Candidate& c : list)
    if (c.slot == slot && (best == nullptr || c.rank > best->rank) &&
        (slot == Slot::Phone || c.ext.empty()))
      best = &c;
  for (Candidate& c : list)
    if (c.slot == slot && &c != best)
      others.push_back({LabelOf(*c.prop, card), std::move(c.value), std::move(c.ext)});
  if (best != nullptr) field = std::move(best->value);
}

// CATEGORIES: the tags, split at unescaped commas.
void AddTags(std::string_view value, std::vector<std::string>& tags) {
  std::string tag;
  auto flush = [&] {
    std::string t = OneLine(tag);
    tag.clear();
    if (t.empty()) return;
    const std::string folded = FoldName(t);
    for (const std::string& have : tags)
      if (FoldName(have) == folded) return;
    tags.push_back(std::move(t));
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      tag += value[++i];
    } else if (value[i] == ',') {
      flush();
    } else {
      tag += value[i];
    }
  }
  flush();
}

// BDAY as "YYYY-MM-DD" or "--MM-DD" where the card gives a date in the basic form ("19700401",
// "--0401"); anything else (a time, a text) as written.
std::string Birthday(std::string_view value) {
  std::string v = Trim(value);
  auto digits = [&](std::size_t from, std::size_t count) {
    return v.size() >= from + count &&
           std::all_of(v.begin() + static_cast<std::ptrdiff_t>(from),
                       v.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (v.size() == 8 && digits(0, 8))
    return v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
  if (v.size() == 6 && StartsWith(v, "--") && digits(2, 4))
    return "--" + v.substr(2, 2) + "-" + v.substr(4, 2);
  return v;
}

// The extension of the phone chosen, unless the card gave one: a TYPE word "ext=..." (a label
// adds none) or else the "tel:" URI's, from the first phone with the same number.
void TakeExtension(const std::vector<Candidate>& list, const Candidate& chosen, std::string& ext) {
  if (!ext.empty()) return;
  for (const Candidate& c : list) {
    if (c.slot != Slot::Phone || c.value != chosen.value) continue;
    for (const std::string_view t : c.prop->types) {
      if (StartsWith(t, "ext=")) {
        ext.assign(t.substr(4));
        return;
      }
    }
    ext = c.ext;
    return;
  }
}

}  // namespace

std::string NameFromEmail(std::string_view address) {
  std::string_view local = TrimmedView(address);
  local = local.substr(0, local.rfind('@'));
  local = local.substr(0, local.find('+'));  // "jane+news": the tag is no part of the name
  std::string name;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= local.size(); ++i) {
    if (i < local.size() && local[i] != '.' && local[i] != '_' && local[i] != '-') continue;
    std::string word(local.substr(start, i - start));
    start = i + 1;
    if (word.empty()) continue;
    // "jane" becomes "Jane"; a word written with capitals already stays as it is.
    if (!HasUpper(word) && word[0] >= 'a' && word[0] <= 'z')
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
    AppendNonEmpty(name, word, " ");
  }
  return name;
}

namespace {

// Working room for turning cards into clients, used again from one card to the next.
struct CardRoom {
  std::vector<Candidate> candidates;
  std::vector<AddressParts> addresses;
  std::string text;
};

ImportedContact ConvertCard(const VCard& card, std::size_t maxFieldBytes, CardRoom& room) {
  ImportedContact out;
  out.line = card.line;
  out.notes = card.notes;
  out.lost = card.lost;
  ClientRecord& rec = out.record;
  ClientCard& extra = out.card;
  Person main;  // what the row has no column for, of the card's person
  main.main = true;
  bool company = false;  // KIND:org, or the mark a 3.0 card uses for it
  std::string fn, org, nName, notes;
  std::string& text = room.text;
  std::vector<Candidate>& candidates = room.candidates;
  candidates.clear();
  std::vector<AddressParts>& addresses = room.addresses;
  addresses.clear();

  for (const VCardProperty& prop : card.properties) {
    if (prop.value.size() > maxFieldBytes) {
      out.skipped =
          "has a " + std::string(prop.name) + " value longer than " + SizeText(maxFieldBytes);
      return out;
    }
    const std::string_view n = prop.name;
    if (n == "FN") {
      if (fn.empty()) fn = LineText(prop.value);
    } else if (n == "ORG") {
      if (org.empty()) org = OrganisationName(prop.value);
      if (main.department.empty()) {
        ForEachEscapedPart(prop.value, [&](std::size_t i, std::string_view part) {
          if (i == 1) main.department = OneLine(UnescapeText(part));
        });
      }
    } else if (n == "N") {
      if (nName.empty()) {
        nName = PersonName(prop.value);
        std::string* parts[] = {&main.family, &main.given, &main.additional, &main.prefix,
                                &main.suffix};
        ForEachEscapedPart(prop.value, [&](std::size_t i, std::string_view part) {
          if (i < std::size(parts)) *parts[i] = OneLine(UnescapeText(part));
        });
      }
    } else if (n == "TITLE") {
      if (main.title.empty()) main.title = OneLine(UnescapeText(prop.value));
    } else if (n == "ROLE") {
      if (main.role.empty()) main.role = OneLine(UnescapeText(prop.value));
    } else if (n == "BDAY") {
      if (main.birthday.empty()) main.birthday = Birthday(prop.value);
    } else if (n == "URL") {
      std::string url = LineText(prop.value);
      if (!url.empty()) extra.websites.push_back({LabelOf(prop, card), std::move(url), {}});
    } else if (n == "CATEGORIES") {
      AddTags(prop.value, extra.tags);
    } else if (n == "UID") {
      if (extra.uid.empty()) extra.uid = LineText(prop.value);
    } else if (n == "KIND") {
      company = EqualsNoCase(TrimmedView(prop.value), "org");
    } else if (n == "TEL") {
      std::string value = LineText(prop.value);
      std::string ext;
      if (value.size() >= 4 && EqualsNoCase(std::string_view(value).substr(0, 4), "tel:")) {
        value.erase(0, 4);
        const std::size_t semi = value.find(';');
        if (semi != std::string::npos) {
          for (const std::string& p : Split(std::string_view(value).substr(semi + 1), ';'))
            if (StartsWith(ToLowerAscii(p), "ext=")) ext = p.substr(4);
          value.erase(semi);
        }
      } else {
        ext = TakeExt(value);  // a text value "555 1000 ext. 12"
      }
      if (value.empty()) continue;
      const unsigned types = TypeFlagsOf(prop, card);
      const int pref = (types & kPref) != 0 ? 1 : 0;
      const int work = (types & kWork) != 0 ? 2 : 0;
      Candidate& c = candidates.emplace_back();
      c.prop = &prop;
      c.value = std::move(value);
      c.ext = std::move(ext);
      if ((types & kCell) != 0) {
        c.slot = Slot::Mobile;
        c.rank = pref;
      } else if ((types & kFax) != 0) {
        c.slot = Slot::Fax;
        c.rank = work + pref;
      } else {
        c.slot = Slot::Phone;
        c.rank = work + pref - ((types & kPager) != 0 ? 4 : 0);
      }
    } else if (n == "EMAIL") {
      std::string value = LineText(prop.value);
      if (value.size() >= 7 && EqualsNoCase(std::string_view(value).substr(0, 7), "mailto:"))
        value.erase(0, 7);
      if (value.empty()) continue;
      const unsigned types = TypeFlagsOf(prop, card);
      Candidate& c = candidates.emplace_back();
      c.slot = Slot::Email;
      c.prop = &prop;
      c.value = std::move(value);
      c.rank = ((types & kWork) != 0 ? 2 : 0) + ((types & kPref) != 0 ? 1 : 0);
    } else if (n == "ADR") {
      if (!ReadAddress(prop.value, addresses.emplace_back())) {
        addresses.pop_back();
        continue;
      }
      const unsigned types = TypeFlagsOf(prop, card);
      Candidate& c = candidates.emplace_back();
      c.slot = Slot::Address;
      c.prop = &prop;
      c.address = addresses.size() - 1;
      c.rank = ((types & kWork) != 0 ? 2 : 0) + ((types & kPref) != 0 ? 1 : 0);
    } else if (n == "NOTE") {
      UnescapeInto(prop.value, text);
      if (TrimmedView(text).empty()) continue;
      if (!notes.empty()) notes += "\n\n";
      notes += text;
    } else if (n == kExtProperty) {
      rec[Field::Ext] = UnescapeText(prop.value);
    } else if (n == kGatekeeperProperty) {
      rec[Field::Gatekeeper] = UnescapeText(prop.value);
    } else if (n == kFlagProperty) {
      rec[Field::FollowFlag] = UnescapeText(prop.value);
    } else if (n == kDateProperty) {
      rec[Field::FollowDate] = FollowDateValue(UnescapeText(prop.value));
    } else if (n == kActionProperty) {
      rec[Field::Action] = UnescapeText(prop.value);
    }
  }

  if (org.empty() && fn.empty() && nName.empty()) {
    // A card of an address alone (as phones save a mail sender) is named after the address.
    if (const Candidate* email = Best(candidates, Slot::Email)) nName = NameFromEmail(email->value);
    if (nName.empty()) {
      out.skipped = "has no name (no ORG, FN or N)";
      return out;
    }
    out.notes.push_back("It has no name; \"" + nName + "\" was taken from its e-mail address.");
  }
  // A company's own card repeats its name as FN: it has no contact person then.
  const bool fnIsContact = !company && !fn.empty() && (fn != org || !nName.empty());
  if (fn.empty()) rec[Field::Contact] = nName;
  rec[Field::Client] = !org.empty() ? std::move(org) : !fn.empty() ? fn : nName;
  if (fnIsContact) rec[Field::Contact] = std::move(fn);

  if (const Candidate* phone = Best(candidates, Slot::Phone))
    TakeExtension(candidates, *phone, rec[Field::Ext]);
  if (const Candidate* phone = Best(candidates, Slot::Phone))
    extra.phoneKind = LabelOf(*phone->prop, card);
  if (const Candidate* email = Best(candidates, Slot::Email))
    extra.emailKind = LabelOf(*email->prop, card);
  Choose(candidates, Slot::Phone, card, rec[Field::Phone], main.phones);
  Choose(candidates, Slot::Mobile, card, rec[Field::Mobile], main.phones);
  Choose(candidates, Slot::Fax, card, rec[Field::Fax], main.phones);
  Choose(candidates, Slot::Email, card, rec[Field::Email], main.emails);
  if (const Candidate* address = Best(candidates, Slot::Address)) {
    const AddressParts& p = addresses[address->address];
    rec[Field::Address] = JoinParts(p, {kStreet, kExtended, kPoBox}, ", ");
    rec[Field::City] = p[kLocality];
    rec[Field::State] = p[kRegion];
    rec[Field::Zip] = p[kCode];
    extra.country = p[kCountry];
    for (const Candidate& c : candidates) {
      if (c.slot != Slot::Address || &c == address) continue;
      const AddressParts& o = addresses[c.address];
      extra.addresses.push_back({LabelOf(*c.prop, card),
                                 JoinParts(o, {kStreet, kExtended, kPoBox}, ", "), o[kLocality],
                                 o[kRegion], o[kCode], o[kCountry]});
    }
  }
  for (const std::string_view line : card.unknown) {
    extra.kept.append(line);
    extra.kept += "\r\n";
  }
  // The person of the card is kept whole when it brings more than the row holds.
  if (!main.family.empty() || !main.given.empty() || !main.additional.empty() ||
      !main.prefix.empty() || !main.suffix.empty() || !main.title.empty() || !main.role.empty() ||
      !main.department.empty() || !main.birthday.empty() || !main.phones.empty() ||
      !main.emails.empty())
    extra.people.push_back(std::move(main));
  rec[Field::Notes] = std::move(notes);
  for (const std::string& v : rec.values) {
    if (v.size() > maxFieldBytes) {
      out.skipped = "has a value longer than " + SizeText(maxFieldBytes);
      return out;
    }
  }
  return out;
}

}  // namespace

ImportedContact CardToContact(const VCard& card, std::size_t maxFieldBytes) {
  CardRoom room;
  return ConvertCard(card, maxFieldBytes, room);
}

namespace {

void AddContact(ContactList& list, ImportedContact&& c, const VCard& card) {
  if (!c.notes.empty() || !c.skipped.empty()) {
    const std::string place = CardPlace(card.number, card.line);
    for (const std::string& note : c.notes) list.notes.push_back(place + ": " + note);
    if (!c.skipped.empty()) {
      list.problems.push_back(place + " " + c.skipped + "; it was not imported.");
      return;
    }
    if (!c.lost.empty()) {
      std::string& told = list.shortened.emplace_back(place);
      told.append(" \"").append(c.record[Field::Client]).append("\":");
      for (const std::size_t k : c.lost) told.append(" ").append(c.notes[k]);
    }
  }
  list.records.push_back(c.record);
  list.lines.push_back(c.line);
  list.cards.push_back(std::move(c.card));
}

}  // namespace

ContactList ReadVCardContacts(std::string_view bytes, const ContactLimits& limits,
                              const ReadProgress& progress) {
  ContactList list;
  // Room for every card at once: growing a list of 100,000 clients step by step costs more
  // than reading them.
  std::size_t expected = 0;
  for (std::size_t at = bytes.find("BEGIN:VCARD"); at != std::string_view::npos;
       at = bytes.find("BEGIN:VCARD", at + 11))
    ++expected;
  list.records.reserve(std::min(expected, limits.maxRecords));
  list.lines.reserve(std::min(expected, limits.maxRecords));
  list.cards.reserve(std::min(expected, limits.maxRecords));
  CardRoom room;
  VCardFile file = ReadVCards(
      bytes, limits,
      [&](const VCard& card) {
        AddContact(list, ConvertCard(card, limits.maxFieldBytes, room), card);
      },
      progress);
  // The cards that could not be read come first: they are the file's own problems.
  file.problems.insert(file.problems.end(), list.problems.begin(), list.problems.end());
  list.problems = std::move(file.problems);
  list.error = std::move(file.error);
  return list;
}

std::string EscapeText(std::string_view text) { return EscapeContentText(text, true); }

std::string FoldLine(std::string_view line) { return FoldContentLine(line, false); }

namespace {

// Writes the lines of one card.
class CardWriter {
 public:
  explicit CardWriter(VCardVersion version) : v4_(version == VCardVersion::V4) {}
  bool v4() const { return v4_; }
  void Begin(const std::string& uid, std::string_view rev) {
    out_ += "BEGIN:VCARD\r\n";
    out_ += v4_ ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
    Line("PRODID", EscapeText(kProductId));
    if (!uid.empty()) Line("UID", EscapeText(uid));
    if (!rev.empty()) Line("REV", std::string(rev));
  }
  void End() { out_ += "END:VCARD\r\n"; }
  void Line(std::string_view head, std::string_view escaped) {
    std::string l(head);
    l += ':';
    l.append(escaped);
    out_ += FoldLine(l);
  }
  void Text(std::string_view head, const std::string& value) {
    if (!value.empty()) Line(head, EscapeText(value));
  }
  // N from the parts as stored; a name without parts is the given name whole, never split.
  void Name(const Person& p, const std::string& shown) {
    if (!p.family.empty() || !p.given.empty() || !p.additional.empty() || !p.prefix.empty() ||
        !p.suffix.empty()) {
      Line("N", EscapeText(p.family) + ";" + EscapeText(p.given) + ";" + EscapeText(p.additional) +
                    ";" + EscapeText(p.prefix) + ";" + EscapeText(p.suffix));
    } else if (!shown.empty()) {
      Line("N", ";" + EscapeText(shown) + ";;;");
    } else if (!v4_) {
      Line("N", ";;;;");  // required in 3.0
    }
  }
  void Organisation(const std::string& client, const std::string& department) {
    Line("ORG", EscapeText(client) + (department.empty() ? "" : ";" + EscapeText(department)));
  }
  void Details(const Person& p) {
    Text("TITLE", p.title);
    Text("ROLE", p.role);
    Text("BDAY", p.birthday);
  }
  // A number with its extension: in 4.0 a "tel:" URI with ";ext=" where the number is one a
  // URI can hold, else (and in 3.0) a text value ending in " ext. " and the extension.
  void Phone(const LabeledValue& v, bool workFax = false) {
    if (v.value.empty()) return;
    const std::string& l = v.label;
    std::string types = l == kPhoneMobile  ? "cell"
                        : l == kPhoneFax   ? (workFax ? "work,fax" : "fax")
                        : l == kPhoneHome  ? "home,voice"
                        : l == kPhoneWork  ? "work,voice"
                        : l == kPhonePager ? "pager"
                        : l == kPhoneOther || !PlainWord(l) || l.find(',') != std::string::npos
                            ? "voice"
                            : l;
    if (v.ext.empty()) {
      Text("TEL;TYPE=" + Cased(types), v.value);
    } else if (v4_ && TelUriNumber(v.value) && TelUriNumber(v.ext)) {
      Line("TEL;VALUE=uri;TYPE=" + types, "tel:" + v.value + ";ext=" + v.ext);
    } else {
      Text("TEL;TYPE=" + Cased(types), v.value + std::string(kExtMark) + v.ext);
    }
  }
  void Email(const LabeledValue& v) {
    if (v.value.empty()) return;
    const bool known = v.label == kPhoneWork || v.label == kPhoneHome;
    if (v4_)
      Text(known ? "EMAIL;TYPE=" + v.label : std::string("EMAIL"), v.value);
    else
      Text("EMAIL;TYPE=INTERNET" + (known ? "," + Cased(v.label) : std::string()), v.value);
  }
  void Address(const PostalAddress& a, std::string_view label) {
    if (a.Empty()) return;
    const std::string type =
        label == kPhoneHome || label == kPhoneWork ? std::string(label) : std::string();
    Line(type.empty() ? std::string("ADR") : "ADR;TYPE=" + Cased(type),
         ";;" + EscapeText(a.street) + ";" + EscapeText(a.city) + ";" + EscapeText(a.region) + ";" +
             EscapeText(a.zip) + ";" + EscapeText(a.country));
  }
  // Properties kept as they came, each line folded again.
  void Kept(const std::string& lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
      std::size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      std::string_view line(lines.data() + at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty()) out_ += FoldLine(line);
      at = end + 1;
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string Cased(const std::string& types) const { return v4_ ? types : Upper(types); }
  bool v4_;
  std::string out_;
};

}  // namespace

std::string WriteVCard(const ClientRecord& rec, VCardVersion version, const ClientCard& card,
                       std::string_view rev) {
  CardWriter w(version);
  const int mainAt = MainIndex(card);
  const Person main = mainAt >= 0 ? card.people[static_cast<std::size_t>(mainAt)] : Person();
  const std::string& contact = rec[Field::Contact];
  const std::string& client = rec[Field::Client];
  w.Begin(card.uid, rev);
  // A client without a contact person is an organisation's card.
  if (contact.empty()) w.Line(w.v4() ? "KIND" : "X-ABShowAs", w.v4() ? "org" : "COMPANY");
  w.Line("FN", EscapeText(contact.empty() ? client : contact));
  if (contact.empty())
    w.Name(Person(), std::string());
  else
    w.Name(main, contact);
  w.Organisation(client, main.department);
  w.Details(main);
  w.Phone({std::string(kPhoneWork), rec[Field::Phone], rec[Field::Ext]});
  w.Phone({std::string(kPhoneMobile), rec[Field::Mobile], {}});
  w.Phone({std::string(kPhoneFax), rec[Field::Fax], {}}, true);
  for (const LabeledValue& v : main.phones) w.Phone(v);
  w.Email({std::string(kPhoneWork), rec[Field::Email], {}});
  for (const LabeledValue& v : main.emails) w.Email(v);
  w.Address(
      {{}, rec[Field::Address], rec[Field::City], rec[Field::State], rec[Field::Zip], card.country},
      kPhoneWork);
  for (const PostalAddress& a : card.addresses) w.Address(a, a.label);
  for (const LabeledValue& v : card.websites) w.Text("URL", v.value);
  if (!card.tags.empty()) {
    std::string tags;
    for (const std::string& t : card.tags) {
      if (!tags.empty()) tags += ',';
      tags += EscapeText(t);
    }
    w.Line("CATEGORIES", tags);
  }
  w.Text("NOTE", rec[Field::Notes]);
  if (rec[Field::Phone].empty()) w.Text(kExtProperty, rec[Field::Ext]);  // no TEL to hold it
  w.Text(kGatekeeperProperty, rec[Field::Gatekeeper]);
  w.Text(kFlagProperty, rec[Field::FollowFlag]);
  const int followDay = FollowDay(rec[Field::FollowDate]);
  w.Text(kDateProperty, followDay > 0 ? FormatDay(followDay) : rec[Field::FollowDate]);
  w.Text(kActionProperty, rec[Field::Action]);
  w.Kept(main.kept);
  w.Kept(card.kept);
  w.End();
  // The other people, each a card of its own at the same organisation.
  for (const Person& p : card.people) {
    if (p.main) continue;
    const std::string shown = DisplayName(p);
    if (shown.empty()) continue;
    w.Begin(p.uid, rev);
    w.Line("FN", EscapeText(shown));
    w.Name(p, shown);
    w.Organisation(client, p.department);
    w.Details(p);
    for (const LabeledValue& v : p.phones) w.Phone(v);
    for (const LabeledValue& v : p.emails) w.Email(v);
    w.Text("NOTE", p.note);
    w.Text(kClientOfProperty, card.uid);
    w.Kept(p.kept);
    w.End();
  }
  return w.Take();
}

}  // namespace vt
