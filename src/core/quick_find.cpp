#include "core/quick_find.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "core/text_util.h"

namespace vt {

namespace {

// Separates the fields of a row in the index; typed words never contain it.
constexpr char kFieldEnd = '\x1f';
// What a phone number is written with besides digits and blanks.
constexpr const char* kPhonePunctuation = "+()-./";

// Folded forms of U+00C0 to U+017F; "" keeps the character as it is.
constexpr const char* kLatinFolds[] = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c",   // U+00C0
    "e", "e", "e",  "e",  "i", "i", "i",  "i",   // U+00C8
    "d", "n", "o",  "o",  "o", "o", "o",  "",    // U+00D0
    "o", "u", "u",  "u",  "u", "y", "th", "ss",  // U+00D8
    "a", "a", "a",  "a",  "a", "a", "ae", "c",   // U+00E0
    "e", "e", "e",  "e",  "i", "i", "i",  "i",   // U+00E8
    "d", "n", "o",  "o",  "o", "o", "o",  "",    // U+00F0
    "o", "u", "u",  "u",  "u", "y", "th", "y",   // U+00F8
    "a", "a", "a",  "a",  "a", "a", "c",  "c",   // U+0100
    "c", "c", "c",  "c",  "c", "c", "d",  "d",   // U+0108
    "d", "d", "e",  "e",  "e", "e", "e",  "e",   // U+0110
    "e", "e", "e",  "e",  "g", "g", "g",  "g",   // U+0118
    "g", "g", "g",  "g",  "h", "h", "h",  "h",   // U+0120
    "i", "i", "i",  "i",  "i", "i", "i",  "i",   // U+0128
    "i", "i", "ij", "ij", "j", "j", "k",  "k",   // U+0130
    "k", "l", "l",  "l",  "l", "l", "l",  "l",   // U+0138
    "l", "l", "l",  "n",  "n", "n", "n",  "n",   // U+0140
    "n", "n", "",   "",   "o", "o", "o",  "o",   // U+0148
    "o", "o", "oe", "oe", "r", "r", "r",  "r",   // U+0150
    "r", "r", "s",  "s",  "s", "s", "s",  "s",   // U+0158
    "s", "s", "t",  "t",  "t", "t", "t",  "t",   // U+0160
    "u", "u", "u",  "u",  "u", "u", "u",  "u",   // U+0168
    "u", "u", "u",  "u",  "w", "w", "y",  "y",   // U+0170
    "y", "z", "z",  "z",  "z", "z", "z",  "s",   // U+0178
};

void AppendFolded(std::string& out, char32_t cp) {
  if (cp >= 0xC0 && cp < 0x180) {
    const char* fold = kLatinFolds[cp - 0xC0];
    if (*fold) {
      out += fold;
      return;
    }
  } else if (cp >= 0x300 && cp < 0x370) {
    return;  // a combining accent
  } else if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) {
    cp += 0x20;  // Greek capitals
  } else if (cp >= 0x410 && cp <= 0x42F) {
    cp += 0x20;  // Cyrillic capitals
  } else if (cp >= 0x400 && cp <= 0x40F) {
    cp += 0x50;
  }
  AppendUtf8(out, cp);
}

void FoldInto(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++i;
      continue;
    }
    const Utf8Char ch = DecodeUtf8(text, i);
    if (ch.length == 0) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    AppendFolded(out, ch.cp);
    i += ch.length;
  }
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string FoldForFind(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  FoldInto(out, utf8);
  return out;
}

std::string PhoneDigits(std::string_view text) {
  std::string digits;
  int count = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++count;
      if (c != '0' || !digits.empty()) digits += c;  // leading zeros: a prefix
    } else if (!Blank(c) && std::string_view(kPhonePunctuation).find(c) == std::string_view::npos) {
      return "";
    }
  }
  return count >= kMinPhoneDigits ? digits : std::string();
}

std::vector<std::string> FindWords(std::string_view typed) {
  std::vector<std::string> words;

  std::string folded = FoldForFind(typed);
  std::replace(folded.begin(), folded.end(), kFieldEnd, ' ');
  size_t i = 0;
  while (i < folded.size()) {
    while (i < folded.size() && Blank(folded[i])) ++i;
    size_t end = i;
    while (end < folded.size() && !Blank(folded[end])) ++end;
    if (end > i) words.push_back(folded.substr(i, end - i));
    i = end;
  }
  return words;
}

bool ContainsAllWords(std::string_view folded, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    if (folded.find(w) == std::string_view::npos) return false;
  return true;
}

void FindIndex::Clear() {
  text_.clear();
  starts_.clear();
}

void FindIndex::Reserve(size_t rows, size_t bytes) {
  starts_.reserve(rows);
  text_.reserve(bytes);
}

void FindIndex::AddRow(const std::vector<std::string_view>& fields,
                       const std::vector<std::string_view>& phones) {
  starts_.push_back(static_cast<uint32_t>(text_.size()));
  for (std::string_view f : fields) {
    FoldInto(text_, f);
    text_ += kFieldEnd;
  }
  for (std::string_view phone : phones) {
    for (char c : phone)
      if (c >= '0' && c <= '9') text_ += c;
    text_ += kFieldEnd;
  }
}

std::string_view FindIndex::RowText(size_t row) const {
  const size_t begin = starts_[row];
  const size_t end = row + 1 < starts_.size() ? starts_[row + 1] : text_.size();
  return std::string_view(text_).substr(begin, end - begin);
}

std::vector<int> FindIndex::Match(const std::vector<std::string>& words) const {
  std::vector<int> rows;
  if (words.empty()) {
    rows.resize(starts_.size());
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<int>(r);
    return rows;
  }
  // The longest word is the rarest as a rule: it is looked for in the whole block at once,
  // and only the rows it hits are checked for the other words.
  const std::string& lead = *std::max_element(
      words.begin(), words.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  const char* base = text_.data();
  const char* end = base + text_.size();
  const char* at = base;
  while (at < end) {
    const void* hit = memmem(at, static_cast<size_t>(end - at), lead.data(), lead.size());
    if (!hit) break;
    const size_t offset = static_cast<size_t>(static_cast<const char*>(hit) - base);
    const size_t row = static_cast<size_t>(
        std::upper_bound(starts_.begin(), starts_.end(), static_cast<uint32_t>(offset)) -
        starts_.begin() - 1);
    if (ContainsAllWords(RowText(row), words)) rows.push_back(static_cast<int>(row));
    at = row + 1 < starts_.size() ? base + starts_[row + 1] : end;
  }
  return rows;
}

std::vector<int> FindIndex::MatchWordsOrPhone(const std::vector<std::string>& words,
                                              const std::string& phoneDigits) const {
  std::vector<int> rows = Match(words);
  if (phoneDigits.empty() || words.empty()) return rows;
  const std::vector<int> phones = Match({phoneDigits});
  std::vector<int> both;
  both.reserve(rows.size() + phones.size());
  std::set_union(rows.begin(), rows.end(), phones.begin(), phones.end(), std::back_inserter(both));
  return both;
}

std::vector<int> FindIndex::MatchAmong(const std::vector<std::string>& words,
                                       const std::vector<int>& among) const {
  std::vector<int> rows;
  rows.reserve(among.size());
  for (int r : among)
    if (r >= 0 && static_cast<size_t>(r) < starts_.size() &&
        ContainsAllWords(RowText(static_cast<size_t>(r)), words))
      rows.push_back(r);
  return rows;
}

bool NarrowsSearch(const std::vector<std::string>& older, const std::vector<std::string>& newer) {
  for (const std::string& o : older) {
    bool inside = false;
    for (const std::string& n : newer) inside = inside || n.find(o) != std::string::npos;
    if (!inside) return false;
  }
  return true;
}

}  // namespace vt
