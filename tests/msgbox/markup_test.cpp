// The message box markup: code blocks, button markup, wrapping and the layout.
#include "msgbox/markup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vt {
namespace {

// Fixed metrics per font slot: width per character and line height, in cells. A font that is
// not in the table measures absurdly wide so that measuring in the wrong font shows.
MsgMeasure TestMetrics() {
  static const std::map<int, std::pair<double, double>> kFonts = {
      {0, {0.5, 1.0}}, {6, {0.5, 1.0}}, {7, {0.625, 1.0}}, {8, {0.75, 1.5}}, {10, {0.625, 1.25}}};
  auto metric = [](int font) {
    auto it = kFonts.find(font);
    return it == kFonts.end() ? std::pair<double, double>{100.0, 1.0} : it->second;
  };
  MsgMeasure m;
  m.width = [metric](int font, const std::string& s) { return metric(font).first * s.size(); };
  m.height = [metric](int font, const std::string&) { return metric(font).second; };
  m.picture = [](const std::string&) { return std::pair<double, double>{4, 3}; };
  return m;
}

TEST(MsgMarkup, CodeBlocksGiveTheVisibleTextAndNumbers) {
  struct Case {
    const char* input;
    const char* text;
    char letter;
    double number;  // of the letter, or -1 when absent
  };
  const Case cases[] = {
      {"Unable to create subdirectory.{f8,t4}", "Unable to create subdirectory.", 'T', 4},
      {"{f10}", "", 'F', 10},
      {"  hello  { f 7 , w 12.5 }", "hello", 'W', 12.5},
      {"last wins{f6,F7}", "last wins", 'F', 7},
      {"not a number{fx}", "not a number", 'F', 0},
      {"nested{f7}{f8}", "nested", 'F', 7},
      {"plain text", "plain text", 'F', -1},
      {"braces { are never shown } really", "braces", 'A', 0},  // "are never shown }" reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const CodedText coded = ParseCoded(c.input);
    EXPECT_EQ(coded.text, c.text);
    EXPECT_DOUBLE_EQ(coded.Number(c.letter, -1), c.number);
  }
  EXPECT_EQ(ParseCoded("x{f7.6}").Integer('F', 0), 8);
}

TEST(MsgMarkup, ButtonMarkup) {
  using K = MsgButtonKind;
  struct Expect {
    std::string caption;
    K kind;
    int font;
  };
  struct Case {
    const char* markup;
    std::vector<Expect> buttons;
  };
  const std::vector<Case> cases = {
      {"*{G,f7}|&Yes|&No|", {{"&Yes", K::Standard, 7}, {"&No", K::Standard, 7}}},
      {"*{f7,G}|&Save|&Save As|&Don't Save",
       {{"&Save", K::Standard, 7}, {"&Save As", K::Standard, 7}, {"&Don't Save", K::Standard, 7}}},
      {"OK{f7}", {{"OK", K::Flat, 7}}},
      {"&OK{G,f7}", {{"&OK", K::Standard, 7}}},
      {"*{R}|A|B{G}|C{e}|D{3}|E{C}",
       {{"A", K::Rounded, 0},
        {"B", K::Standard, 0},
        {"C", K::Elliptic, 0},
        {"D", K::Raised, 0},
        {"E", K::Flat, 0}}},
      {"  |  | X  ||", {{"X", K::Flat, 0}}},
      {"A{Z9,f6,Q}", {{"A", K::Flat, 6}}},  // unknown letters are ignored
      {"", {}},
      // Only the first ten positions count, a default entry among them.
      {"*{G}|1|2|3|4|5|6|7|8|9|10|11",
       {{"1", K::Standard, 0},
        {"2", K::Standard, 0},
        {"3", K::Standard, 0},
        {"4", K::Standard, 0},
        {"5", K::Standard, 0},
        {"6", K::Standard, 0},
        {"7", K::Standard, 0},
        {"8", K::Standard, 0},
        {"9", K::Standard, 0}}},
      // A default entry after some buttons affects only the later ones.
      {"A|*{f7}|B", {{"A", K::Flat, 0}, {"B", K::Flat, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const auto buttons = ParseButtons(c.markup);
    ASSERT_EQ(buttons.size(), c.buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].caption, c.buttons[i].caption);
      EXPECT_EQ(buttons[i].kind, c.buttons[i].kind);
      EXPECT_EQ(buttons[i].font, c.buttons[i].font);
    }
  }
}

TEST(MsgMarkup, ButtonFieldsStartFromDefaultsAndCodesOverride) {
  const auto b = ParseButtons("*{W10,H2,B12,T3}|A|B{w12.5,h1,b0,t4}|C{Wx}");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], (MsgButton{"A", 10, 2, 0, 12, 3, MsgButtonKind::Flat}));
  EXPECT_EQ(b[1], (MsgButton{"B", 12.5, 1, 0, 0, 4, MsgButtonKind::Flat}));
  EXPECT_DOUBLE_EQ(b[2].width, 0);  // not a number
  EXPECT_EQ(ParseButtons("OK")[0], (MsgButton{"OK", 8, 1.5, 0, 750, 0, MsgButtonKind::Flat}));
}

TEST(MsgMarkup, StyleLettersAnywhereInAnyCase) {
  const MsgStyle s = ParseStyle("sJxC");
  EXPECT_TRUE(s.centre);
  EXPECT_TRUE(s.right);
  EXPECT_FALSE(s.sameWidth);
  EXPECT_FALSE(s.large);
  EXPECT_EQ(s.pictureFlags, "S");
  EXPECT_EQ(ParseStyle("srfWL").pictureFlags, "FRS");
  EXPECT_TRUE(ParseStyle("srfWL").sameWidth);
  EXPECT_TRUE(ParseStyle("srfWL").large);
}

TEST(MsgMarkup, Wrapping) {
  struct Case {
    const char* text;
    double width;
    const char* wrapped;
  };
  const Case cases[] = {
      {"the quick brown fox", 9, "the quick|brown fox|"},  // exactly as wide as allowed fits
      {"the quick brown fox", 8.9, "the|quick|brown|fox|"},
      {"abcdefghijkl xy", 5, "|abcdefghijkl|xy|"},  // a first word too wide: empty first line
      {"one two|three", 20, "one two|three|"},
      {"", 5, "|"},
      {"a  b", 4, "a  b|"},  // inner blanks stay
      {"a  b", 3, "a|b|"},
      {"  lead", 10, "lead|"},
  };
  auto chars = [](const std::string& s) { return static_cast<double>(s.size()); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width, chars), c.wrapped);
  }
}

MarkupArgs Args(std::string title, std::string message, std::string detail, std::string buttons,
                int preset, std::string style = "C") {
  MarkupArgs a;
  a.title = std::move(title);
  a.message = std::move(message);
  a.detail = std::move(detail);
  a.buttons = std::move(buttons);
  a.preset = preset;
  a.style = std::move(style);
  return a;
}

void ExpectRect(const MsgRect& r, double col, double row, double width, double height) {
  EXPECT_DOUBLE_EQ(r.col, col);
  EXPECT_DOUBLE_EQ(r.row, row);
  EXPECT_DOUBLE_EQ(r.width, width);
  EXPECT_DOUBLE_EQ(r.height, height);
}

TEST(MsgLayout, ChangesNotSaved) {
  const MsgLayout L = LayoutMsgBox(
      Args("Changes Not Saved", "Do you want to save this client before continuing?{f10}",
           "(Unsaved changes will be permanently lost.){f6}",
           "*{G,f7}|&Yes, Save It|&No, Don't Save|&Continue Editing", 1),
      TestMetrics());
  EXPECT_EQ(L.caption, "Changes Not Saved");
  EXPECT_EQ(L.formBack, -1);
  EXPECT_DOUBLE_EQ(L.width, 35.125);
  EXPECT_DOUBLE_EQ(L.height, 5.25);
  ASSERT_TRUE(L.message.present);
  ExpectRect(L.message.rect, 1, 0.5, 33.125, 1.25);
  EXPECT_EQ(L.message.font, 10);
  EXPECT_TRUE(L.message.centred);
  EXPECT_EQ(L.message.backColor, 750);
  ExpectRect(L.detail.rect, 1, 1.75, 33.125, 1);
  EXPECT_EQ(L.detail.font, 6);
  EXPECT_FALSE(L.check.present);
  ASSERT_EQ(L.buttons.size(), 3u);
  const double xs[] = {1, 11.125, 22.5}, ws[] = {9.125, 10.375, 11.625};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(L.buttons[k].id, 11 + k);
    EXPECT_EQ(L.buttons[k].button.kind, MsgButtonKind::Standard);
    EXPECT_EQ(L.buttons[k].button.font, 7);
    ExpectRect(L.buttons[k].rect, xs[k], 3.25, ws[k], 1.5);
  }
}

TEST(MsgLayout, DirectoryErrorDetailKeepsItsEmptyFirstAndLastLines) {
  const MsgLayout L =
      LayoutMsgBox(Args("Directory Error 13", "Unable to create subdirectory.{f8,t4}",
                        "|An error 13, (Permission denied) has occurred|attempting to create "
                        "\"/opt/vt/Data\".|{f7}",
                        "&OK{G,f7}", 1),
                   TestMetrics());
  EXPECT_EQ(L.caption, "Directory Error 13");
  ExpectRect(L.message.rect, 1, 0.5, 28.125, 1.5);
  EXPECT_EQ(L.message.textColor, 4);
  EXPECT_EQ(L.detail.lines,
            (std::vector<std::string>{"", "An error 13, (Permission denied) has occurred",
                                      "attempting to create \"/opt/vt/Data\".", ""}));
  ExpectRect(L.detail.rect, 1, 2, 28.125, 4);
  EXPECT_DOUBLE_EQ(L.width, 30.125);
  EXPECT_DOUBLE_EQ(L.height, 8.5);
  ASSERT_EQ(L.buttons.size(), 1u);
  ExpectRect(L.buttons[0].rect, 11.0625, 6.5, 8, 1.5);
}

TEST(MsgLayout, OverwriteWarningHasTwoHeadingLines) {
  const MsgLayout L =
      LayoutMsgBox(Args("Warning!", "You are about to overwrite the file|\"clients.csv\".{f10,t4}",
                        "Are you SURE you want to proceed?{f7}", "*{G,f7}|&Yes|&No|", 2),
                   TestMetrics());
  EXPECT_EQ(L.message.lines,
            (std::vector<std::string>{"You are about to overwrite the file", "\"clients.csv\"."}));
  ExpectRect(L.message.rect, 1, 0.5, 21.875, 2.5);
  ExpectRect(L.detail.rect, 1, 3, 21.875, 1);
  EXPECT_DOUBLE_EQ(L.width, 23.875);
  EXPECT_DOUBLE_EQ(L.height, 6.5);
  ASSERT_EQ(L.buttons.size(), 2u);
  ExpectRect(L.buttons[0].rect, 3.4375, 4.5, 8, 1.5);
  ExpectRect(L.buttons[1].rect, 12.4375, 4.5, 8, 1.5);
}

TEST(MsgLayout, StylesAlignTheRowAndSetTheMargins) {
  // A 20-cell message over two 8-cell buttons (row 17 wide).
  const std::string message(40, 'x');
  struct Case {
    const char* style;
    double rowLeft, width, height, buttonTop, labelCol, labelRow;
  };
  const Case cases[] = {
      {"", 1, 22, 4, 2, 1, 0.5},   {"c", 2.5, 22, 4, 2, 1, 0.5}, {"j", 4, 22, 4, 2, 1, 0.5},
      {"CJ", 4, 22, 4, 2, 1, 0.5}, {"l", 2, 24, 5.5, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const MsgLayout L = LayoutMsgBox(Args("T", message, "", "A|B", 1, c.style), TestMetrics());
    EXPECT_DOUBLE_EQ(L.buttons[0].rect.col, c.rowLeft);
    EXPECT_DOUBLE_EQ(L.buttons[1].rect.col, c.rowLeft + 9);
    EXPECT_DOUBLE_EQ(L.width, c.width);
    EXPECT_DOUBLE_EQ(L.height, c.height);
    EXPECT_DOUBLE_EQ(L.buttons[0].rect.row, c.buttonTop);
    EXPECT_DOUBLE_EQ(L.message.rect.col, c.labelCol);
    EXPECT_DOUBLE_EQ(L.message.rect.row, c.labelRow);
  }
}

TEST(MsgLayout, ButtonWidths) {
  // A caption wider than 7 cells widens its own button only; w gives all the widest width.
  MsgLayout L = LayoutMsgBox(Args("T", "m", "", "A|abcdefghijklmnop|C{f-3}", 1), TestMetrics());
  EXPECT_DOUBLE_EQ(L.buttons[0].rect.width, 8);
  EXPECT_DOUBLE_EQ(L.buttons[1].rect.width, 9);
  EXPECT_DOUBLE_EQ(L.buttons[2].rect.width, 8);  // a negative font measures as font 0
  L = LayoutMsgBox(Args("T", "m", "", "A|abcdefghijklmnop", 1, "w"), TestMetrics());
  EXPECT_DOUBLE_EQ(L.buttons[0].rect.width, 9);
  EXPECT_DOUBLE_EQ(L.buttons[1].rect.col, 11);
  // Buttons of different heights share the row's bottom edge.
  L = LayoutMsgBox(Args("T", "m", "", "A{h2.5}|B", 1), TestMetrics());
  EXPECT_DOUBLE_EQ(L.buttons[0].rect.row + 2.5, L.buttons[1].rect.row + 1.5);
  EXPECT_DOUBLE_EQ(L.height, 0.5 + 1 + 0.5 + 2.5 + 0.5);
}

TEST(MsgLayout, TitleCodesSetTheBackgroundAndMinimumSize) {
  const MsgLayout L =
      LayoutMsgBox(Args("Sized{W40,H10,B12}", "abcd", "", "A|B", 1, ""), TestMetrics());
  EXPECT_EQ(L.caption, "Sized");
  EXPECT_EQ(L.formBack, 12);
  EXPECT_EQ(L.message.backColor, 12);
  EXPECT_DOUBLE_EQ(L.width, 40);
  EXPECT_DOUBLE_EQ(L.contentWidth, 38);
  EXPECT_DOUBLE_EQ(L.message.rect.width, 38);
  EXPECT_DOUBLE_EQ(L.height, 10);
  EXPECT_DOUBLE_EQ(L.message.rect.row, 0.5 + 3);  // down by half of the extra height
  EXPECT_DOUBLE_EQ(L.buttons[0].rect.row, 8);
  // Smaller minimums change nothing.
  const MsgLayout S = LayoutMsgBox(Args("S{W2,H1}", "abcd", "", "A|B", 1, ""), TestMetrics());
  EXPECT_DOUBLE_EQ(S.width, 19);
  EXPECT_DOUBLE_EQ(S.height, 4);
}

TEST(MsgLayout, CheckBoxPictureAndMissingParts) {
  MarkupArgs a = Args("T", "abcd", "", "A", -1);
  a.checkText = "Don't ask again{f6,t2}";
  a.picture = "warn.png";
  a.style = "cf";
  const MsgLayout L = LayoutMsgBox(a, TestMetrics());
  ASSERT_TRUE(L.check.present);
  EXPECT_TRUE(L.checked);
  EXPECT_EQ(L.check.textColor, 2);
  // The picture (4 x 3 cells) pushes the content 2 + 4 cells to the right.
  ASSERT_TRUE(L.hasPicture);
  EXPECT_EQ(L.pictureFlags, "F");
  ExpectRect(L.pictureRect, 1, 0.5, 6, 3);
  ExpectRect(L.check.rect, 7 + (10.5 - 10.5) / 2, 1.5, 10.5, 1.5);
  EXPECT_DOUBLE_EQ(L.contentWidth, 10.5);
  EXPECT_DOUBLE_EQ(L.width, 6 + 1 + 10.5 + 1);

  // A message of codes alone makes no block; no buttons leave an empty row.
  const MsgLayout E = LayoutMsgBox(Args("T", "{f10}", "", "", 1), TestMetrics());
  EXPECT_FALSE(E.message.present);
  EXPECT_FALSE(E.detail.present);
  EXPECT_TRUE(E.buttons.empty());
  EXPECT_DOUBLE_EQ(E.width, 2);
  EXPECT_DOUBLE_EQ(E.height, 1.5);
}

TEST(MsgLayout, WrapCodeWrapsInTheBlocksFont) {
  const MsgLayout L =
      LayoutMsgBox(Args("T", "one two three four{f7,w5}", "", "", 1), TestMetrics());
  // 0.625 cells a character: "one two" is 4.375 wide and fits, "one two three" does not.
  EXPECT_EQ(L.message.lines, (std::vector<std::string>{"one two", "three", "four", ""}));
  EXPECT_DOUBLE_EQ(L.message.rect.height, 4);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// User text keeps its braces and bars: a folder called "exports {2009}" is shown whole, on one
// line, in the title, the texts and a button alike, and the codes after it still apply.
TEST(MarkupEscape, UserTextIsShownWholeAndExactly) {
  const std::vector<std::string> texts = {"exports {2009}", "a|b", "{f10}", "}{|", "plain"};
  for (const std::string& user : texts) {
    SCOPED_TRACE(user);
    MarkupArgs a;
    a.title = "Save " + MarkupLiteral(user) + "{B12}";
    a.message = "Replace the file|" + MarkupLiteral(user) + "?{f10}";
    a.buttons = "&Yes|" + MarkupLiteral(user) + "x";
    const MsgLayout L = LayoutMsgBox(a, TestMetrics());
    EXPECT_EQ(L.caption, "Save " + user);
    EXPECT_EQ(L.formBack, 12);
    EXPECT_EQ(L.message.lines, (std::vector<std::string>{"Replace the file", user + "?"}));
    EXPECT_EQ(L.message.font, 10);
    ASSERT_EQ(L.buttons.size(), 2u);
    EXPECT_EQ(L.buttons[1].button.caption, user + "x");
    EXPECT_EQ(UnescapeMarkup(MarkupLiteral(user)), user);
  }
}

// Outside text stays on one line and cannot reorder the words around it: the delete question
// for a name with CR LF shows the whole name and its "?"; a name with right-to-left letters or
// an override is isolated, its overrides left out.
TEST(MarkupEscape, UserTextShowsOnOneLineAndIsolatedWhenItIsRightToLeft) {
  const std::string fsi = "\u2068", pdi = "\u2069";
  struct Case {
    std::string user, shown;
  };
  const std::vector<Case> cases = {
      {"Evil1\r\nEvil2", "Evil1 Evil2"},
      {"a\rb\nc\td\a\x1b[0m", "a b c d  [0m"},
      {"\u05e9\u05dc\u05d5\u05dd Ltd", fsi + "\u05e9\u05dc\u05d5\u05dd Ltd" + pdi},
      {"Invoice \u202etxt.exe", fsi + "Invoice txt.exe" + pdi},
      {"a\u2069b\u2066c", fsi + "abc" + pdi},
      {"Caf\u00e9", "Caf\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    MarkupArgs a;
    a.message = "Delete " + MarkupLiteral(c.user) + "?{f10}";
    const MsgLayout L = LayoutMsgBox(a, TestMetrics());
    EXPECT_EQ(L.message.lines, (std::vector<std::string>{"Delete " + c.shown + "?"}));
  }
}

}  // namespace
}  // namespace vt
