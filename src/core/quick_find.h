#pragma once
// Quick find over the client list: texts folded for matching (lower case, accents dropped),
// the words of what the user typed, and an index of the clients' texts that answers which
// clients contain every word.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The text as quick find compares it, and the one fold the list's sort keys and the
// duplicate rule share: UTF-8 with full Unicode case folding, compatibility forms taken apart
// and marks dropped ("Müller & Söhne" -> "muller & sohne", "Timișoara" -> "timisoara",
// "Hồ Chí Minh" -> "ho chi minh", "ß" -> "ss", "ﬁ" -> "fi"); letters with a stroke and the
// ligatures Æ and Œ read as their base letters ("Łódź" -> "lodz", "Æ" -> "ae"). Every other
// character is kept as it is, as are bytes that are not valid UTF-8.
std::string FoldForFind(std::string_view utf8);

// The folded words of a typed text, split at white space; empty when nothing but blanks.
std::vector<std::string> FindWords(std::string_view typed);

constexpr int kMinPhoneDigits = 6;

// A typed text read as a phone number: its digits without the leading zeros of a trunk or
// international prefix ("+1 (217) 555-0142" -> "12175550142", "089 1234567" -> "891234567");
// "" when the text holds anything but digits, blanks and "+()-./", or fewer than
// kMinPhoneDigits digits.
std::string PhoneDigits(std::string_view typed);

// Whether every word occurs somewhere in the folded text.
bool ContainsAllWords(std::string_view folded, const std::vector<std::string>& words);

// The searchable texts of many clients, each row folded once, kept in one block so that a
// keystroke scans memory in one pass. A word never matches across two fields of a row.
class FindIndex {
 public:
  void Clear();
  void Reserve(size_t rows, size_t bytes);
  // Appends a row (its number is the count of rows before it) made of these fields. The
  // digits of each of `phones` are kept too, so that a number is found by its digits whatever
  // blanks and punctuation it was written with.
  void AddRow(const std::vector<std::string_view>& fields,
              const std::vector<std::string_view>& phones = {});
  // Puts these fields and phones in place of those of an existing row (a client that changed).
  void ReplaceRow(size_t row, const std::vector<std::string_view>& fields,
                  const std::vector<std::string_view>& phones = {});
  size_t Rows() const { return starts_.size(); }
  // Rows, in ascending order, whose fields hold every word; every row when words is empty.
  std::vector<int> Match(const std::vector<std::string>& words) const;
  // Rows that Match(words) finds, and besides them the rows with a phone number whose digits
  // hold `phoneDigits` (PhoneDigits of the typed text; nothing more when it is "").
  std::vector<int> MatchWordsOrPhone(const std::vector<std::string>& words,
                                     const std::string& phoneDigits) const;
  // The same, looking only at the rows of `among` (ascending), such as the rows of a shorter
  // query that the new one extends.
  std::vector<int> MatchAmong(const std::vector<std::string>& words,
                              const std::vector<int>& among) const;
  // Whether MatchWordsOrPhone(words, phoneDigits) would find this row.
  bool RowMatches(size_t row, const std::vector<std::string>& words,
                  const std::string& phoneDigits) const;

 private:
  std::string_view RowText(size_t row) const;
  // Appends a row's folded fields and its phones' digits to out.
  static void AppendRow(std::string& out, const std::vector<std::string_view>& fields,
                        const std::vector<std::string_view>& phones);

  std::string text_;              // every row's folded fields, each field closed by kFieldEnd
  std::vector<uint32_t> starts_;  // where each row begins in text_
};

// Whether the rows found for `newer` can be looked for among those found for `older`: each
// older word is part of a newer word (as when the user types on).
bool NarrowsSearch(const std::vector<std::string>& older, const std::vector<std::string>& newer);

}  // namespace vt
