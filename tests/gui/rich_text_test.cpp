// The rich-text reader: what a history file's RTF becomes as HTML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/rich_text.h"

namespace vt {
namespace {

// The HTML between <body> and </body>.
std::string Body(const std::string& rtf) {
  // Finds the first "<body>" and the last "</body>", so only the document body is compared and the
  // head is left out.
  const std::string html = RtfToHtml(rtf);
  const size_t start = html.find("<body>");
  const size_t end = html.rfind("</body>");
  // If either tag is missing, the whole output comes back between "<<" and ">>", so a failed
  // comparison shows what was produced.
  if (start == std::string::npos || end == std::string::npos) return "<<" + html + ">>";
  // The start skips the six characters of "<body>". For "<html><body>X</body>", start is 6 and end
  // is 13, so substr(12, 1) gives "X".
  return html.substr(start + 6, end - start - 6);
}

// Each expected paragraph opens with this tag. The centred case shows that an alignment attribute
// follows the style rather than replacing it.
const std::string P = "<p style=\"margin:0\">";

TEST(RtfToHtml, ReadsTextAndFormatting) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string html;
  };
  // Font size is given in half points, so \fs21 becomes 10.5pt. Input that does not start as RTF
  // becomes a single paragraph: its line feeds turn into <br>, Windows-1252 bytes are decoded,
  // control bytes such as \x01 are dropped, and no newline follows its closing </p>.
  const std::vector<Case> cases = {
      {"plain paragraphs", R"({\rtf1\ansi Hello\par World\par})",
       P + "Hello</p>\n" + P + "World</p>\n"},
      {"empty paragraph keeps its line", R"({\rtf1 A\par\par B})",
       P + "A</p>\n" + P + "&nbsp;</p>\n" + P + "B</p>\n"},
      {"line break and tab", R"({\rtf1 a\line b\tab c})",
       P + "a<br>b&nbsp;&nbsp;&nbsp;&nbsp;c</p>\n"},
      {"bold on and off", R"({\rtf1 x \b bold\b0  y})",
       P + "x <span style=\"font-weight:bold;\">bold</span> y</p>\n"},
      {"group ends the format", R"({\rtf1 {\i\ul it}after})",
       P + "<span style=\"font-style:italic;text-decoration:underline;\">it</span>after</p>\n"},
      {"font size in half points", R"({\rtf1 \fs21 s\plain t})",
       P + "<span style=\"font-size:10.5pt;\">s</span>t</p>\n"},
      {"tables and destinations left out",
       R"({\rtf1{\fonttbl{\f0 Tahoma;}}{\colortbl;\red0\green0\blue0;}{\*\generator Writer;}{\info{\title T}}Text})",
       P + "Text</p>\n"},
      {"code page escapes", R"({\rtf1 caf\'e9 \'97 \'80})", P + "caf\u00e9 \u2014 \u20ac</p>\n"},
      {"unicode with stand-in skipped", R"({\rtf1 \u8364?x \uc2\u233 ab!})",
       P + "\u20acx \u00e9!</p>\n"},
      {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", P + "\U0001F600</p>\n"},
      {"escaped braces and HTML characters", R"({\rtf1 \{a\} <b> & \\})",
       P + "{a} &lt;b&gt; &amp; \\</p>\n"},
      {"runs of blanks kept", R"({\rtf1 a   b})", P + "a &nbsp;&nbsp;b</p>\n"},
      {"centred paragraph", R"({\rtf1\pard\qc Title\par\pard Body})",
       "<p style=\"margin:0\" align=\"center\">Title</p>\n" + P + "Body</p>\n"},
      {"named punctuation", R"({\rtf1 \ldblquote q\rdblquote\emdash\bullet})",
       P + "\u201cq\u201d\u2014\u2022</p>\n"},
      {"binary data skipped", std::string("{\\rtf1 a\\bin3 {}\\c}"), P + "ac</p>\n"},
      {"source line breaks ignored", "{\\rtf1 one\r\ntwo}", P + "onetwo</p>\n"},
      {"unbalanced closing brace", R"({\rtf1 a}} b)", P + "a b</p>\n"},
      {"not RTF at all", "Line 1\nA < B", P + "Line 1<br>A &lt; B</p>"},
      {"numbers that are no character", R"({\rtf1 a\u8369369?b\u-40000?c\u55296?d})",
       P + "a\uFFFDb\uFFFDcd</p>\n"},
      {"not RTF: Windows-1252 bytes", "Caf\xE9 \x80 \x93q\x94\x01\tx",
       P + "Caf\u00e9 \u20ac \u201cq\u201d\tx</p>"},
  };
  // The case name is printed on failure, so a broken row can be found among the shared
  // expectations.
  for (const Case& c : cases) EXPECT_EQ(Body(c.rtf), c.html) << c.name;
}

TEST(RtfToHtml, TruncatedInputEndsCleanly) {
  for (const std::string rtf : {"{\\rtf1 a\\", "{\\rtf1 a\\'", "{\\rtf1 a\\'4", "{\\rtf1 {\\b x",
                                "{\\rtf1 \\u", "{\\rtf1 \\bin99 ab"}) {
    const std::string html = RtfToHtml(rtf);
    // "</body></html>" is 14 characters long, so this holds only when the output still ends with
    // the full closing tags after the truncated input.
    EXPECT_EQ(html.rfind("</body></html>"), html.size() - 14) << rtf;
  }
}

}  // namespace
}  // namespace vt
