/*
 * Table-driven checks of the text helpers. Trimming, splitting, ASCII-only case changes and prefix
 * tests come first. Then the four number readers run on one table, each expected to agree with the
 * same leading-number parse: the rounded reader rounds halves away from zero and saturates to 32
 * bits, and the byte and bit readers keep the low byte and lowest bit of that rounded value. A
 * last test moves the numeric locale to one with a decimal comma and expects "." to still be the
 * decimal point.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vt {
namespace {

TEST(TextUtil, TrimSplitCase) {
  EXPECT_EQ(Trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(Trim(" \t\r\n"), "");
  EXPECT_EQ(Split("a-b--c", '-'), (std::vector<std::string>{"a", "b", "", "c"}));
  // Fields always number one more than the separators: empty text gives one empty field, and a
  // lone separator gives two.
  EXPECT_EQ(Split("", '-'), (std::vector<std::string>{""}));
  EXPECT_EQ(Split("-", '-'), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(ToUpperAscii("aZ\xC3\xA9-1"), "AZ\xC3\xA9-1");  // non-ASCII bytes untouched
  EXPECT_EQ(ToLowerAscii("AbC"), "abc");
  EXPECT_TRUE(EqualsNoCase("Options", "OPTIONS"));
  EXPECT_FALSE(EqualsNoCase("Option", "Options"));
  EXPECT_TRUE(StartsWith("Options", "Opt"));
  EXPECT_FALSE(StartsWith("Op", "Opt"));
}

TEST(TextUtil, NumberRules) {
  struct Case {
    const char* text;
    double leading;
    int32_t rounded;
    uint8_t byte;
    bool bit;
  };
  // The byte column is the rounded value modulo 256, e.g. "-1" gives 255, "256" gives 0 and "1e3x"
  // rounds to 1000, whose low byte is 1000 - 3*256 = 232. The bit column is that value's lowest
  // bit, so "12.5" rounds to 13 and gives true.
  const Case cases[] = {
      {"1", 1, 1, 1, true},
      {"-1", -1, -1, 255, true},
      {"2", 2, 2, 2, false},
      {"0", 0, 0, 0, false},
      {"", 0, 0, 0, false},
      {"abc", 0, 0, 0, false},
      {"  12.5", 12.5, 13, 13, true},  // halves away from zero
      {"-12.5", -12.5, -13, 243, true},
      {"2.49", 2.49, 2, 2, false},
      {"255", 255, 255, 255, true},
      {"256", 256, 256, 0, false},
      {"7abc", 7, 7, 7, true},
      {"1e3x", 1000, 1000, 232, false},
      {"1e", 1, 1, 1, true},  // an exponent without digits is not part of the number
      {"+4", 4, 4, 4, false},
      {".5", 0.5, 1, 1, true},
      {"-", 0, 0, 0, false},
      {".", 0, 0, 0, false},
      {"0x1F", 0, 0, 0, false},  // no hexadecimal
      {"inf", 0, 0, 0, false},   // no words
      {"nan", 0, 0, 0, false},
      {"1 2", 1, 1, 1, true},
      {"99999999999", 99999999999.0, 2147483647, 255, true},  // saturates to 32 bits
      {"-99999999999", -99999999999.0, -2147483647 - 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.leading);
    EXPECT_EQ(RoundedNumber(c.text), c.rounded);
    EXPECT_EQ(LowByte(c.text), c.byte);
    EXPECT_EQ(LowBit(c.text), c.bit);
  }
  // A value too large for a double still saturates to the 32-bit limits, and one too small for a
  // double reads as 0.
  EXPECT_EQ(RoundedNumber("1e400"), 2147483647);
  EXPECT_EQ(RoundedNumber("-1e400"), -2147483647 - 1);
  EXPECT_EQ(RoundedNumber("1e-400"), 0);
}

TEST(TextUtil, DecimalPointIgnoresTheUserLocale) {
  // A GUI program runs under the user's locale, where the decimal mark may be a comma.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale may return null, so "C" is what gets restored then; the string is copied because a
  // later setlocale call can overwrite the returned text.
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    // The test means nothing under a locale whose decimal mark is already ".", so it skips only
    // when neither comma locale is installed.
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_DOUBLE_EQ(LeadingNumber("12.5"), 12.5);
  // EXPECT does not return on failure, so this restore runs even when the check above fails and
  // later tests see the old locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace vt
