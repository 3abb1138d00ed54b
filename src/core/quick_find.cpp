#include "core/quick_find.h"

#include <string.h>

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "core/text_util.h"

namespace vt {

namespace {

// Separates the fields of a row in the index; typed words never contain it.
constexpr char kFieldEnd = '\x1f';
// The most code points one character folds into (U+FDFA, a ligature of 18).
constexpr size_t kMaxFoldedLength = 32;
// What a phone number is written with besides digits and blanks.
constexpr const char* kPhonePunctuation = "+()-./";

// Letters that Unicode folding keeps as letters of their own, where a reader sees a base
// letter with a stroke or a ligature: each is looked for as the letters it is read as.
struct LetterFold {
  char32_t cp;
  const char* folded;
};
constexpr LetterFold kReadAs[] = {
    {0x00E6, "ae"}, {0x00F0, "d"}, {0x00F8, "o"}, {0x00FE, "th"}, {0x0111, "d"},
    {0x0127, "h"},  {0x0131, "i"}, {0x0142, "l"}, {0x0153, "oe"}, {0x0167, "t"},
};

// Full case folding, compatibility decomposition and marks dropped (utf8proc), then the
// letters above read as their base letters.
void AppendFolded(std::string& out, char32_t cp) {
  std::array<utf8proc_int32_t, kMaxFoldedLength> parts{};
  int boundClass = UTF8PROC_BOUNDCLASS_START;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(cp), parts.data(), static_cast<utf8proc_ssize_t>(parts.size()),
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_COMPAT |
                                     UTF8PROC_STRIPMARK),
      &boundClass);
  if (n < 0 || static_cast<size_t>(n) > parts.size()) {
    AppendUtf8(out, cp);  // not a character utf8proc knows: kept as it is
    return;
  }
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    const auto part = static_cast<char32_t>(parts[static_cast<size_t>(i)]);
    const auto* readAs = std::find_if(std::begin(kReadAs), std::end(kReadAs),
                                      [part](const LetterFold& f) { return f.cp == part; });
    if (readAs != std::end(kReadAs)) {
      out += readAs->folded;
    } else {
      AppendUtf8(out, part);
    }
  }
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

void FindIndex::AppendRow(std::string& out, const std::vector<std::string_view>& fields,
                          const std::vector<std::string_view>& phones) {
  for (std::string_view f : fields) {
    FoldInto(out, f);
    out += kFieldEnd;
  }
  for (std::string_view phone : phones) {
    for (char c : phone)
      if (c >= '0' && c <= '9') out += c;
    out += kFieldEnd;
  }
}

void FindIndex::AddRow(const std::vector<std::string_view>& fields,
                       const std::vector<std::string_view>& phones) {
  starts_.push_back(static_cast<uint32_t>(text_.size()));
  AppendRow(text_, fields, phones);
}

void FindIndex::ReplaceRow(size_t row, const std::vector<std::string_view>& fields,
                           const std::vector<std::string_view>& phones) {
  if (row >= starts_.size()) return;
  std::string folded;
  AppendRow(folded, fields, phones);
  const size_t begin = starts_[row];
  const size_t length = (row + 1 < starts_.size() ? starts_[row + 1] : text_.size()) - begin;
  if (folded.size() <= length) {
    // In its own room; what is left over is filled with field ends, which no word matches.
    folded.resize(length, kFieldEnd);
    text_.replace(begin, length, folded);
    return;
  }
  // The rows after it move up in the block, which stays in row order for Match.
  text_.replace(begin, length, folded);
  const auto grown = static_cast<uint32_t>(folded.size() - length);
  for (size_t r = row + 1; r < starts_.size(); ++r) starts_[r] += grown;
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

bool FindIndex::RowMatches(size_t row, const std::vector<std::string>& words,
                           const std::string& phoneDigits) const {
  if (row >= starts_.size()) return false;
  if (words.empty()) return true;
  const std::string_view text = RowText(row);
  return ContainsAllWords(text, words) ||
         (!phoneDigits.empty() && text.find(phoneDigits) != std::string_view::npos);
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
