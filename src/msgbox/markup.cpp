/*
 * Turns the message box's markup strings into a finished dialog design. ParseCoded splits a text
 * from its code block, ParseButtons and ParseStyle read the button and style markup, and WrapText
 * and MeasureLines break texts into lines and size them. LayoutMsgBox ties these together: it
 * trims the arguments, sizes the picture, buttons and text blocks, derives the dialog's width and
 * height from them, and only then places everything. Every text measurement goes through the
 * MsgMeasure callbacks, so this file draws nothing itself.
 */
#include "msgbox/markup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/text_util.h"

namespace vt {

namespace {

// True when the letter occurs anywhere in s, in either case.
bool ContainsNoCase(std::string_view s, char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return std::any_of(s.begin(), s.end(), [lower](char ch) {
    return std::tolower(static_cast<unsigned char>(ch)) == lower;
  });
}

// Applies the codes of a button entry or a default entry to a button.
void ApplyButtonCodes(const CodedText& coded, MsgButton& b) {
  // Codes are applied in the order written, so a later letter overrides an earlier one: "{C,G}"
  // leaves a Standard button.
  for (const auto& [letter, value] : coded.codes) {
    switch (letter) {
      // Width and height keep fractional cells; font and colour numbers go through RoundedNumber
      // instead.
      case 'W': b.width = LeadingNumber(value); break;
      case 'H': b.height = LeadingNumber(value); break;
      case 'F': b.font = RoundedNumber(value); break;
      case 'B': b.back = RoundedNumber(value); break;
      case 'T': b.text = RoundedNumber(value); break;
      case 'G': b.kind = MsgButtonKind::Standard; break;
      case 'C': b.kind = MsgButtonKind::Flat; break;
      case '3': b.kind = MsgButtonKind::Raised; break;
      case 'R': b.kind = MsgButtonKind::Rounded; break;
      case 'E': b.kind = MsgButtonKind::Elliptic; break;
      default: break;  // unknown letters are ignored
    }
  }
}

constexpr std::string_view kBraceStandIn = kMarkupBraceStandIn;
constexpr std::string_view kBarStandIn = kMarkupBarStandIn;

struct Block {
  std::vector<std::string> lines;
  double width = 0, height = 0;
};

// The text is split at "|" before unescaping, so an escaped bar stays inside its line instead of
// splitting it. The block's width is that of its widest line and its height is the sum of the line
// heights.
Block MeasureLines(const std::string& text, int font, const MsgMeasure& m) {
  Block b;
  b.lines = Split(text, '|');
  if (b.lines.empty()) b.lines.push_back("");
  for (auto& line : b.lines) line = UnescapeMarkup(line);
  for (const auto& line : b.lines) {
    b.width = std::max(b.width, m.width(font, line));
    b.height += m.height(font, line);
  }
  return b;
}

}  // namespace

std::string UnescapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // At each position the brace sequence is tried before the bar sequence; anything else is copied
  // one character at a time.
  for (size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    if (StartsWith(rest, kBraceStandIn)) {
      out += '{';
      i += kBraceStandIn.size();
    } else if (StartsWith(rest, kBarStandIn)) {
      out += '|';
      i += kBarStandIn.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool CodedText::Has(char letter) const {
  return std::any_of(codes.begin(), codes.end(),
                     [letter](const auto& c) { return c.first == letter; });
}

double CodedText::Number(char letter, double otherwise) const {
  // Searching from the back makes the last occurrence of a letter win.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    if (it->first == letter) return LeadingNumber(it->second);
  return otherwise;
}

int CodedText::Integer(char letter, int otherwise) const {
  for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    if (it->first == letter) return RoundedNumber(it->second);
  return otherwise;
}

// For "&Yes{G,f7}" the text is "&Yes" and the pieces are "G" and "f7}". The closing brace stays in
// the last value, and reading only the leading number of that value ignores it (7).
CodedText ParseCoded(std::string_view s) {
  CodedText out;
  const auto brace = s.find('{');
  out.text = Trim(s.substr(0, brace));
  if (brace == std::string_view::npos) return out;
  for (const auto& raw : Split(s.substr(brace + 1), ',')) {
    const std::string piece = Trim(raw);
    // Empty pieces, as in "{,W10}", are skipped.
    if (piece.empty()) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
    out.codes.emplace_back(letter, piece.substr(1));
  }
  return out;
}

std::vector<MsgButton> ParseButtons(std::string_view markup) {
  std::vector<MsgButton> buttons;
  MsgButton defaults;
  const auto entries = Split(markup, '|');
  // Default and empty entries count towards the kMaxEntries positions as well.
  const size_t n = std::min<size_t>(entries.size(), msgbox::kMaxEntries);
  for (size_t i = 0; i < n; ++i) {
    const std::string entry = Trim(entries[i]);
    // A default entry changes the defaults only for the buttons after it, and a second one builds
    // on the first.
    if (StartsWith(entry, "*{")) {
      ApplyButtonCodes(ParseCoded(entry), defaults);
      continue;
    }
    if (entry.empty()) continue;
    const CodedText coded = ParseCoded(entry);
    // Each button starts as a copy of the current defaults, and its own codes override them.
    // "*{G,f7}|&Yes|&No" gives two Standard buttons with font 7.
    MsgButton b = defaults;
    b.caption = UnescapeMarkup(coded.text);
    ApplyButtonCodes(coded, b);
    buttons.push_back(std::move(b));
  }
  return buttons;
}

MsgStyle ParseStyle(std::string_view style) {
  MsgStyle s;
  // Each flag is set when its letter appears anywhere in the style, in any case. pictureFlags is
  // always built in the order F, R, S, whatever order the letters came in.
  s.centre = ContainsNoCase(style, 'c');
  s.right = ContainsNoCase(style, 'j');
  s.sameWidth = ContainsNoCase(style, 'w');
  s.large = ContainsNoCase(style, 'l');
  if (ContainsNoCase(style, 'f')) s.pictureFlags += 'F';
  if (ContainsNoCase(style, 'r')) s.pictureFlags += 'R';
  if (ContainsNoCase(style, 's')) s.pictureFlags += 'S';
  return s;
}

// Greedy word wrap. word collects a space and the word that follows it; at the next space, current
// plus word is tried against wrapWidth. With width as character count and wrapWidth 10, "aaa bbb
// ccc dddd" becomes "aaa bbb|ccc dddd|", because "aaa bbb ccc" measures 11.
std::string WrapText(std::string_view text, double wrapWidth,
                     const std::function<double(const std::string&)>& width) {
  std::string out;
  for (const auto& line : Split(text, '|')) {
    std::string current, word;
    for (char ch : line) {
      if (ch == ' ' && !Trim(word).empty()) {
        const std::string joined = Trim(current + word);
        if (wrapWidth < width(joined)) {
          out += Trim(current) + "|";
          current = word;
        } else {
          current = joined;
        }
        word.clear();
      }
      word += ch;
    }
    const std::string joined = Trim(current + word);
    // At the end of a line, a last word that does not fit goes on a line of its own.
    if (wrapWidth < width(joined))
      out += Trim(current) + "|" + Trim(word) + "|";
    else
      out += joined + "|";
  }
  return out;
}

std::string MsgText::Joined(const char* separator) const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

// The copy carries preset over unchanged; only the text fields are trimmed.
MarkupArgs TrimmedArgs(const MarkupArgs& a) {
  MarkupArgs t = a;
  t.parent = Trim(a.parent);
  t.title = Trim(a.title);
  t.message = Trim(a.message);
  t.detail = Trim(a.detail);
  t.checkText = Trim(a.checkText);
  t.buttons = Trim(a.buttons);
  t.picture = Trim(a.picture);
  t.style = Trim(a.style);
  return t;
}

MsgLayout LayoutMsgBox(const MarkupArgs& rawArgs, const MsgMeasure& m) {
  const MarkupArgs args = TrimmedArgs(rawArgs);
  const MsgStyle style = ParseStyle(args.style);
  const CodedText title = ParseCoded(args.title);
  MsgLayout L;
  L.caption = UnescapeMarkup(title.text);
  // The Has test keeps formBack at -1 when the title has no B code. face is the colour used behind
  // the texts: the title's B or kFaceColor.
  L.formBack = title.Has('B') ? title.Integer('B', -1) : -1;
  const int face = title.Integer('B', msgbox::kFaceColor);

  // 1. Margins.
  L.marginX = style.large ? 2.0 : 1.0;
  L.marginY = style.large ? 1.0 : 0.5;
  const double mx = L.marginX, my = L.marginY;

  // 2. Picture.
  double pw = 0, ph = 0;
  if (!args.picture.empty()) {
    // Without a picture callback the size is 0 x 0. pw adds 2 cells of gap to the picture's width,
    // so pw stays at 2 for an unreadable picture and the test further down places no picture.
    auto [w, h] = m.picture ? m.picture(args.picture) : std::pair<double, double>{0, 0};
    pw = 2 + w;
    ph = h;
  }

  // 3. Buttons.
  std::vector<MsgButton> buttons = ParseButtons(args.buttons);
  for (MsgButton& b : buttons) {
    // A negative font is measured as font 0. Widths only grow, to the caption plus one cell: a
    // caption measuring 9.5 makes a default 8-cell button 10.5 wide.
    const double textWidth = m.width(b.font < 0 ? 0 : b.font, b.caption);
    if (1 + textWidth > b.width) b.width = 1 + textWidth;
  }
  if (style.sameWidth && !buttons.empty()) {
    double widest = 0;
    for (const MsgButton& b : buttons) widest = std::max(widest, b.width);
    for (MsgButton& b : buttons) b.width = widest;
  }
  double rowWidth = -1, rowHeight = 0;
  if (!buttons.empty()) {
    // The count minus one gives the one-cell gaps: three 8-cell buttons make 2 + 24 = 26. With no
    // buttons rowWidth stays -1, which loses to 0.0 in the content width below.
    rowWidth = static_cast<double>(buttons.size()) - 1;
    for (const MsgButton& b : buttons) {
      rowWidth += b.width;
      rowHeight = std::max(rowHeight, b.height);
    }
  }

  // 4. Text blocks, top to bottom.
  double y = my;
  // Blocks stack downwards from y. A block with no text stays absent, leaves its rect at zero and
  // does not move y. Column and width are set once the content width is known.
  auto textBlock = [&](const std::string& arg, MsgText& out) {
    const CodedText coded = ParseCoded(arg);
    if (coded.text.empty()) return;
    out.present = true;
    out.font = coded.Integer('F', 0);
    out.textColor = coded.Integer('T', 0);
    out.backColor = face;
    out.centred = style.centre;
    std::string text = coded.text;
    const double wrap = coded.Number('W', 0);
    if (wrap > 0)
      text = WrapText(text, wrap, [&](const std::string& s) { return m.width(out.font, s); });
    const Block b = MeasureLines(text, out.font, m);
    out.lines = b.lines;
    out.rect = MsgRect{0, y, b.width, b.height};
    y += b.height;
  };
  textBlock(args.message, L.message);
  textBlock(args.detail, L.detail);
  if (const CodedText coded = ParseCoded(args.checkText); !coded.text.empty()) {
    MsgText& c = L.check;
    c.present = true;
    c.font = coded.Integer('F', 0);
    c.textColor = coded.Integer('T', 0);
    c.backColor = face;
    const Block b = MeasureLines(coded.text, c.font, m);
    c.lines = b.lines;
    // Three extra cells leave room for the box itself, and half a cell is added below it. Only a
    // negative preset starts the box ticked.
    c.rect = MsgRect{0, y, b.width + 3, b.height + 0.5};
    y += c.rect.height;
    L.checked = args.preset < 0;
  }

  // 5. to 7. Content width and the dialog's size.
  double content =
      std::max({L.message.rect.width, L.detail.rect.width, L.check.rect.width, rowWidth, 0.0});
  L.width = pw + mx + content + mx;
  // A W code in the title sets a minimum width, and the extra goes to the content. A 30-cell
  // dialog with W40 gets 10 more content cells.
  const double minWidth = title.Number('W', 0) > 0 ? title.Integer('W', 0) : 0;
  if (minWidth > L.width) {
    content += minWidth - L.width;
    L.width = minWidth;
  }
  // y already includes the top margin, so adding 2 * my leaves one margin between the texts and
  // the buttons and one below the buttons.
  L.height = std::max(ph + 2 * my, rowHeight + y + 2 * my);
  const double minHeight = title.Number('H', 0) > 0 ? title.Integer('H', 0) : 0;
  if (minHeight > L.height) {
    // Half of the added height goes above the texts, which centres them vertically. The buttons
    // stay at the bottom because top is computed from the final height.
    const double shift = (minHeight - L.height) / 2;
    for (MsgText* t : {&L.message, &L.detail, &L.check})
      if (t->present) t->rect.row += shift;
    L.height = minHeight;
  }
  L.contentWidth = content;

  // 8. to 11. Picture, texts and check box.
  const double x0 = pw + mx;
  // Only a picture of positive width makes pw larger than the 2-cell gap.
  if (pw > 2) {
    L.hasPicture = true;
    L.picture = args.picture;
    L.pictureFlags = style.pictureFlags;
    L.pictureRect = MsgRect{mx, my, pw, ph};
  }
  for (MsgText* t : {&L.message, &L.detail}) {
    if (!t->present) continue;
    t->rect.col = x0;
    // Message and detail span the full content width, so centred text centres within the content.
    t->rect.width = content;
  }
  if (L.check.present)
    L.check.rect.col = x0 + (style.centre ? (content - L.check.rect.width) / 2 : 0);

  // 12. The button row.
  double left = x0;
  // Right alignment (j) takes precedence over centring (c).
  if (style.right)
    left = L.width - mx - rowWidth;
  else if (style.centre)
    left = x0 + (content - rowWidth) / 2;
  const double top = L.height - rowHeight - my;
  for (size_t k = 0; k < buttons.size(); ++k) {
    const MsgButton& b = buttons[k];
    MsgPlacedButton placed;
    // Button ids start at kButtonBase + 1, giving 11, 12 and so on.
    placed.id = msgbox::kButtonBase + static_cast<int>(k) + 1;
    placed.button = b;
    // Buttons of different heights line up along the bottom edge of the row.
    placed.rect = MsgRect{left, top + rowHeight - b.height, b.width, b.height};
    L.buttons.push_back(placed);
    left += b.width + 1;
  }
  return L;
}

}  // namespace vt
