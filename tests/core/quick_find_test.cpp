/*
 * Tests quick find: FoldForFind lowers text and drops accents, and FindWords splits typed text
 * into folded words. A FindIndex built with AddRow returns the rows in which each typed word lies
 * inside one folded field. PhoneDigits reduces typed text to the digits of a number, and
 * MatchWordsOrPhone also takes rows whose phone fields end in those digits. NarrowsSearch tells
 * whether newer words can only shrink the older result.
 */
#include "core/quick_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// Full Unicode case folding with marks dropped; letters with a stroke and ligatures read as
// their base letters.
TEST(QuickFind, FoldingLowersAndDropsAccents) {
  struct Case {
    const char* text;
    const char* folded;
  };
  const Case cases[] = {
      {"Müller & Söhne", "muller & sohne"},
      {"ZÜRICH", "zurich"},
      {"Straße", "strasse"},
      {"Œuvre Ærø", "oeuvre aero"},
      {"Łódź", "lodz"},
      {"Cafe\xCC\x81", "cafe"},  // e + combining acute
      {"МОСКВА Αθήνα", "москва αθηνα"},
      {"Timișoara ȘTEFAN Țară", "timisoara stefan tara"},  // comma below
      {"Hồ Chí Minh Đà Nẵng", "ho chi minh da nang"},
      {"Øresund Þór Ħal ıi", "oresund thor hal ii"},
      {"ﬁnn ＡＢＣ", "finn abc"},  // a ligature, full-width letters
      {"ΣΊΣΥΦΟΣ", "σισυφοσ"},
      {"555-0100 x12", "555-0100 x12"},
      {"bad \xFF byte \xC3", "bad \xFF byte \xC3"},  // kept as they are
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldForFind(c.text), c.folded) << c.text;
}

TEST(QuickFind, WordsSplitAtBlanksAndFold) {
  EXPECT_EQ(FindWords("  Söhne \t ZURICH  "), (std::vector<std::string>{"sohne", "zurich"}));
  EXPECT_TRUE(FindWords(" \t ").empty());
  // The text is split into two literals so the hex escape stops at \x1f instead of swallowing the
  // b; that control character separates words as a blank does.
  EXPECT_EQ(FindWords("a\x1f"
                      "b"),
            (std::vector<std::string>{"a", "b"}));
}

TEST(QuickFind, EveryWordMustBeInSomeFieldOfTheRow) {
  FindIndex index;
  // Rows are numbered 0 to 3 in the order they are added, and results come back in ascending
  // order.
  index.AddRow({"Müller & Söhne", "Anna Berg", "Zürich"});  // 0
  index.AddRow({"Acme", "Bob", "Zurich Street"});           // 1
  index.AddRow({"Brenner", "", "", "note: call müller"});   // 2
  index.AddRow({"Ab", "Cd"});                               // 3
  struct Case {
    const char* typed;
    std::vector<int> rows;
  };
  // "bcd": "b" ends one field and "cd" starts the next, and words never match across fields.
  const Case cases[] = {
      {"sohne", {0}},      {"zurich", {0, 1}},     {"ZÜRICH anna", {0}},
      {"muller", {0, 2}},  {"muller zurich", {0}}, {"bcd", {}},
      {"b", {0, 1, 2, 3}}, {"", {0, 1, 2, 3}},     {"nobody", {}},
  };
  // A word matches anywhere inside a field, so "b" finds "Ab" and "Anna Berg", and "muller" finds
  // row 2 only through its fourth field; no words at all match every row.
  for (const Case& c : cases) {
    const std::vector<std::string> words = FindWords(c.typed);
    EXPECT_EQ(index.Match(words), c.rows) << c.typed;
    // MatchAmong limited to all four rows must agree with Match.
    EXPECT_EQ(index.MatchAmong(words, {0, 1, 2, 3}), c.rows) << c.typed;
  }
}

// Caller-ID lookup: the digits of a number find it however it was written, a leading
// trunk or international prefix aside.
TEST(QuickFind, PhoneNumbersByTheirDigits) {
  // Non-digits are dropped, and so is a leading 0 or 00: "0049 89/1234567" gives 49891234567 and
  // "089 1234567" gives 891234567; five digits, or the word ext in front, give no number.
  const std::pair<const char*, const char*> digits[] = {
      {"+1 (217) 555-0142", "12175550142"},
      {"089 1234567", "891234567"},
      {"0049 89/1234567", "49891234567"},
      {"2175550142", "2175550142"},
      {"555.0142", "5550142"},
      {"12345", ""},  // too few digits for a number
      {"ext 555-0142", ""},
      {"2026-12-10", "20261210"},
  };
  for (const auto& [typed, expected] : digits) EXPECT_EQ(PhoneDigits(typed), expected) << typed;

  FindIndex index;
  // The second list holds the row's phone fields, which the digit search looks in; the words are
  // found in the first list.
  index.AddRow({"Lincoln Supply", "+1 (217) 555-0142"}, {"+1 (217) 555-0142"});  // 0
  index.AddRow({"Bayern Print", "089 1234567", "", "met 2026-12-10"},            // 1
               {"089 1234567", "", ""});
  index.AddRow({"Fax Only", "", "0171 555 0142"}, {"", "0171 555 0142"});  // 2
  struct Case {
    const char* typed;
    std::vector<int> rows;
  };
  // Typed digits match when a stored number ends in them: 5550142 ends both 12175550142 and
  // 1715550142. "+49 89 1234567" gives 49891234567, longer than row 1's 891234567, and its word
  // "+49" is in no field, so nothing matches; "2026-12-10" finds row 1 through the words of its
  // note, not as a phone.
  const Case cases[] = {
      {"2175550142", {0}}, {"(217) 555-0142", {0}}, {"+12175550142", {0}},
      {"891234567", {1}},  {"0891234567", {1}},     {"+49 89 1234567", {}},
      {"5550142", {0, 2}}, {"2026-12-10", {1}},     {"555-0142", {0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.MatchWordsOrPhone(FindWords(c.typed), PhoneDigits(c.typed)), c.rows) << c.typed;
  }
}

TEST(QuickFind, TypingOnNarrowsTheSearchAndAnythingElseStartsAgain) {
  struct Case {
    const char* older;
    const char* newer;
    bool narrows;
  };
  // A search narrows when each older word lies inside some newer word: "ab cd" to "abcd" narrows,
  // while "ab" to "a b" does not, since neither a nor b holds ab.
  const Case cases[] = {
      {"mu", "mul", true}, {"mul", "mu", false}, {"mu", "mu zu", true},   {"mu zu", "mu", false},
      {"", "a", true},     {"ab", "xaby", true}, {"ab cd", "abcd", true}, {"ab", "a b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NarrowsSearch(FindWords(c.older), FindWords(c.newer)), c.narrows)
        << c.older << " -> " << c.newer;
}

}  // namespace
}  // namespace vt
