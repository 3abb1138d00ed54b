#include "core/cp1252.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(Cp1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  const auto back = Utf8ToCp1252(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp1252, KnownCharacters) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\x92"), "\xE2\x80\x99");  // right single quotation mark
  EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");      // e acute
  EXPECT_EQ(Cp1252ToUtf8("\xD7\xB0"), "\xC3\x97\xC2\xB0");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");  // unassigned byte: the C1 control
  EXPECT_EQ(Utf8ToCp1252("O'Brien \xE2\x82\xAC"), std::optional<std::string>("O'Brien \x80"));
}

TEST(Cp1252, RefusesWhatItCannotHold) {
  const char* refused[] = {
      "\xE2\x98\x83",      // snowman: not in the code page
      "\xF0\x9F\x98\x80",  // emoji
      "\xC2\x80",          // U+0080 is not the byte 0x80 (that is the euro sign)
      "\xC3",              // cut short
      "\xFF",              // not UTF-8 at all
      "\xC1\x81",          // overlong "A"
      "\xE0\x80\xC1",      // broken sequence
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
  };
  for (const char* s : refused) EXPECT_FALSE(Utf8ToCp1252(s).has_value()) << s;
}

}  // namespace
}  // namespace vt
