// The print engine: pages, fonts, texts cut to a width, and the wrap into a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/print_document.h"
#include "print/print_support.h"

namespace vt::print {
namespace {

using test::FindText;
using test::TextsOf;

// 0.72 of an em at 10 points: every character is 0.1 inch wide.
class EngineTest : public ::testing::Test {
 protected:
  // Opens a document titled "Ventaro" and selects the plain 10-point font that all the widths
  // below assume.
  int Start() {
    int doc = engine.dpStartDoc("Ventaro");
    engine.dpFont(doc, kFontPlain, 10, "Arial");
    return doc;
  }
  FixedPitchMeasurer measurer{0.72, 1.0};
  // Keeps each finished document together with its end action instead of printing it.
  KeepingOutput output;
  PrintEngine engine{measurer, output};
};

TEST_F(EngineTest, Pages_OpenWithFirstDrawingAndNewPage) {
  int doc = Start();
  ASSERT_GE(doc, 1);
  EXPECT_TRUE(engine.Peek(doc)->pages.empty());  // nothing drawn yet
  engine.dpText(doc, 1, 1, Align::Left, "one");
  // The second page opens only when the line is drawn, which gives two pages.
  engine.dpNewPage(doc);
  engine.dpLine(doc, 0.5, 2, 8, 2, 0.5);
  engine.dpEndDoc(doc, EndAction::Preview);

  ASSERT_EQ(output.finished.size(), 1u);
  const auto& d = output.finished[0].document;
  EXPECT_EQ(output.finished[0].action, EndAction::Preview);
  EXPECT_EQ(d.title, "Ventaro");
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_NE(FindText(d.pages[0], "one"), nullptr);
  ASSERT_EQ(d.pages[1].items.size(), 1u);
  EXPECT_EQ(d.pages[1].items[0].kind, Item::Kind::Line);
  EXPECT_DOUBLE_EQ(d.pages[1].items[0].width, 0.5);
  // The handle is gone after the end: later calls do nothing.
  engine.dpText(doc, 1, 1, Align::Left, "late");
  engine.dpEndDoc(doc, EndAction::Print);
  EXPECT_EQ(output.finished.size(), 1u);
  EXPECT_EQ(engine.Peek(doc), nullptr);
}

// Pages are opened by the first drawing, so a dpNewPage before any drawing adds no empty page.
TEST_F(EngineTest, NewPageBeforeDrawing_IsTheFirstPage) {
  int doc = Start();
  engine.dpNewPage(doc);
  engine.dpText(doc, 1, 1, Align::Left, "x");
  EXPECT_EQ(engine.Peek(doc)->pages.size(), 1u);
}

TEST_F(EngineTest, Fonts_AreKeptOnceAndFollowTheTexts) {
  int doc = Start();
  engine.dpText(doc, 1, 1, Align::Left, "a");
  engine.dpFont(doc, kFontBoldCaption, 8, "Arial");
  engine.dpText(doc, 1, 2, Align::Right, "b");
  engine.dpFont(doc, kFontPlain, 10, "Arial");
  engine.dpText(doc, 1, 3, Align::Center, "c");
  const Document& d = *engine.Peek(doc);
  // Each distinct font is kept once: the third text reuses the first text's entry, so there are
  // two in all.
  ASSERT_EQ(d.fonts.size(), 2u);
  const auto texts = TextsOf(d.pages[0]);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(d.FontOf(*texts[0]), (Font{"Arial", 10, kFontPlain}));
  EXPECT_EQ(d.FontOf(*texts[1]), (Font{"Arial", 8, kFontBoldCaption}));
  EXPECT_TRUE(d.FontOf(*texts[1]).Bold());
  EXPECT_FALSE(d.FontOf(*texts[0]).Bold());
  EXPECT_EQ(texts[2]->font, texts[0]->font);
  EXPECT_EQ(texts[1]->align, Align::Right);
}

TEST_F(EngineTest, Text_IsOneLineAndKeptWithinItsWidth) {
  struct Case {
    std::string text;
    double maxWidth;
    std::string shown;
  };
  // At 0.1 inch per character, a width of 0.5 holds five characters, so four letters plus the
  // ellipsis. A width of 0.4 holds "ab " plus the ellipsis, and the trailing blank is then
  // dropped. A width of 0.3 keeps two é and never half of one.
  const std::vector<Case> cases = {
      {"abcdefghij", 0, "abcdefghij"},          // no limit
      {"abcdefghij", 1.0, "abcdefghij"},        // fits exactly
      {"abcdefghij", 0.5, "abcd\xE2\x80\xA6"},  // four letters and the ellipsis
      {"ab cdefgh", 0.4, "ab\xE2\x80\xA6"},     // blanks before the ellipsis go
      {"abcdef", 0.05, "\xE2\x80\xA6"},         // no room for a letter
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0.3,
       "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},  // whole characters
      {"a\r\nb\tc\nd", 0, "a b c d"},    // line breaks and tabs print as blanks
  };
  for (const auto& c : cases) {
    int doc = Start();
    engine.dpText(doc, 1, 1, Align::Left, c.text, c.maxWidth);
    const auto texts = TextsOf(engine.Peek(doc)->pages.at(0));
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0]->text, c.shown) << c.text;
    // Ends the document so each case starts with a fresh handle.
    engine.dpEndDoc(doc, EndAction::Discard);
  }
}

TEST_F(EngineTest, StartRefusedByOutput_GivesNoHandle) {
  struct Refusing : KeepingOutput {
    // An output that refuses to start makes dpStartDoc return 0, while a valid handle is at least
    // 1.
    bool CanStart() override { return false; }
  } refusing;
  PrintEngine e(measurer, refusing);
  EXPECT_EQ(e.dpStartDoc("Ventaro"), 0);
}

// dpWrapText in a box 1 inch (ten characters) wide, first baseline at 0, one line per inch.
struct WrapCase {
  const char* name;
  std::string text;
  double bottom;  // last baseline allowed
  double width;
  std::vector<std::pair<double, std::string>> lines;  // baseline and text
  // The number of bytes of the text consumed, including blanks and line breaks, so a caller can
  // pass the rest on to the next page.
  size_t used;
};

class WrapTest : public EngineTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, PlacesLinesAndCountsTheTextUsed) {
  const WrapCase& c = GetParam();
  int doc = Start();
  // The arguments are left edge 0.5, top 0, right edge 0.5 + width, last baseline bottom, and 1.0
  // between baselines.
  size_t used = engine.dpWrapText(doc, 0.5, 0, 0.5 + c.width, c.bottom, 1.0, c.text);
  EXPECT_EQ(used, c.used);
  std::vector<std::pair<double, std::string>> lines;
  const Document& d = *engine.Peek(doc);
  // NoRoomAtAll places nothing and opens no page, so the page list may be empty here.
  if (!d.pages.empty()) {
    for (const auto* t : TextsOf(d.pages[0])) {
      EXPECT_DOUBLE_EQ(t->x, 0.5);
      EXPECT_EQ(t->align, Align::Left);
      lines.emplace_back(t->y, t->text);
    }
  }
  EXPECT_EQ(lines, c.lines);
}

const std::string kE = "\xC3\xA9";  // é, two bytes
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// In StopsAtBoxBottom only baselines 0 and 1 fit, and used is 16: "aaa bbb ccc ddd " including the
// blank after ddd, so the rest starts at "eee". In BlankRestIsUsedUp all 9 bytes count as used,
// because only blanks and breaks follow "abc".
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"BreaksAtBlank", "hello world", 9, 1.0, {{0, "hello"}, {1, "world"}}, 11},
        WrapCase{"CutsLongWord", "abcdefghijklmno", 9, 1.0, {{0, "abcdefghij"}, {1, "klmno"}}, 15},
        WrapCase{"LineBreaks",
                 "one\r\ntwo\nthree\rfour",
                 9,
                 1.0,
                 {{0, "one"}, {1, "two"}, {2, "three"}, {3, "four"}},
                 19},
        WrapCase{"EmptyLineKeepsItsPlace", "a\n\nb", 9, 1.0, {{0, "a"}, {2, "b"}}, 4},
        WrapCase{
            "ExactFitThenBlank", "exactly10c next", 9, 1.0, {{0, "exactly10c"}, {1, "next"}}, 15},
        WrapCase{"BlanksBeforeBreakLeaveNoEmptyLine",
                 "word       \nnext",
                 9,
                 1.0,
                 {{0, "word"}, {1, "next"}},
                 16},
        WrapCase{"WholeCharacters", Repeat(kE, 11), 9, 1.0, {{0, Repeat(kE, 10)}, {1, kE}}, 22},
        WrapCase{"StopsAtBoxBottom",
                 "aaa bbb ccc ddd eee fff",
                 1,
                 1.0,
                 {{0, "aaa bbb"}, {1, "ccc ddd"}},
                 16},
        WrapCase{"StopsAtBoxBottomAfterLineBreak",
                 "one\ntwo\nthree",
                 1,
                 1.0,
                 {{0, "one"}, {1, "two"}},
                 8},
        WrapCase{"BlankRestIsUsedUp", "abc\n\n  \r\n", 0, 1.0, {{0, "abc"}}, 9},
        WrapCase{"NarrowBoxStillPlacesOneCharacter", "abc", 0, 0.05, {{0, "a"}}, 1},
        WrapCase{"NoRoomAtAll", "abc", -1, 1.0, {}, 0},
        WrapCase{"TabsPrintAsBlanks", "a\tb", 9, 1.0, {{0, "a b"}}, 3}),
    [](const auto& test) { return std::string(test.param.name); });

// Feeding the rest back page after page always ends, and every character is placed once.
TEST_F(EngineTest, Wrap_FlowsAnyTextToTheEnd) {
  std::string text;
  // Every 17th word is followed by an empty line, and the 40-x word needs four full lines of ten.
  for (int i = 0; i < 300; ++i) text += "w" + std::to_string(i) + (i % 17 == 0 ? "\n\n" : " ");
  text += std::string(40, 'x');  // a word wider than the box
  int doc = Start();
  std::string_view rest = text;
  std::string placed;
  int pages = 0;
  while (!rest.empty()) {
    // Guards against a wrap that never finishes, and n > 0 below proves that each page makes
    // progress.
    ASSERT_LT(++pages, 1000);
    engine.dpNewPage(doc);
    // The box is one inch wide with baselines 0 to 4, so it holds five lines a page.
    size_t n = engine.dpWrapText(doc, 0, 0, 1.0, 4, 1.0, rest);
    ASSERT_GT(n, 0u);
    rest.remove_prefix(n);
  }
  for (const auto& page : engine.Peek(doc)->pages)
    for (const auto* t : TextsOf(page))
      for (char ch : t->text)
        if (ch != ' ') placed += ch;
  // Blanks may be dropped at breaks and line breaks never print, so both sides are compared
  // without them.
  std::string expected;
  for (char ch : text)
    if (ch != ' ' && ch != '\n') expected += ch;
  EXPECT_EQ(placed, expected);
}

}  // namespace
}  // namespace vt::print
