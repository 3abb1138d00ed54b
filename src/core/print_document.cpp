/*
 * Builds print documents in memory and hands them to PrintOutput. dpStartDoc opens a numbered
 * handle, and the other dp calls add fonts, text, lines and pages to that handle's document,
 * measuring text through the Measurer. dpEndDoc moves the finished document to PrintOutput::Finish
 * and frees the handle. A call with an unknown handle does nothing, or returns 0.
 */
#include "core/print_document.h"

#include <algorithm>

namespace vt::print {
namespace {

// A tolerance added to each width limit, so that a sum landing a rounding error above the room
// still counts as fitting.
constexpr double kEpsilon = 1e-9;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One printable line: line breaks and tabs become blanks (CR LF as one).
std::string Flatten(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The CR of a CR LF pair is dropped, and the LF then becomes the single blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  }
  return out;
}

std::string_view TrimRightBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += IsContinuation(c) ? 0 : 1;
  return count;
}

double FixedPitchMeasurer::TextWidth(const Font& font, std::string_view text) {
  // Every character has the same width, points/72 times em_, scaled by bold_ for bold fonts.
  double perChar = font.points / 72.0 * em_ * (font.Bold() ? bold_ : 1.0);
  return static_cast<double>(CharCount(text)) * perChar;
}

struct PrintEngine::Open {
  Document document;
  int font = -1;  // index of the font in force
};

PrintEngine::PrintEngine(Measurer& measurer, PrintOutput& output)
    : measurer_(measurer), output_(output) {}

PrintEngine::~PrintEngine() = default;

int PrintEngine::dpStartDoc(const std::string& title, const PageSetup& page) {
  if (!output_.CanStart()) return 0;
  // Handles stay positive 16-bit numbers; skip any still in use after a wrap.
  for (int tries = 0; tries < 32767; ++tries) {
    int handle = next_;
    next_ = next_ >= 32767 ? 1 : next_ + 1;
    if (open_.count(handle) == 0) {
      auto d = std::make_unique<Open>();
      d->document.title = title;
      d->document.page = page;
      open_.emplace(handle, std::move(d));
      return handle;
    }
  }
  return 0;
}

PrintEngine::Open* PrintEngine::Find(int doc) {
  auto it = open_.find(doc);
  return it == open_.end() ? nullptr : it->second.get();
}

const Document* PrintEngine::Peek(int doc) const {
  auto it = open_.find(doc);
  return it == open_.end() ? nullptr : &it->second->document;
}

Page& PrintEngine::CurrentPage(Open& d) {
  if (d.document.pages.empty()) d.document.pages.emplace_back();
  return d.document.pages.back();
}

void PrintEngine::dpNewPage(int doc) {
  if (Open* d = Find(doc)) d->document.pages.emplace_back();
}

void PrintEngine::dpFont(int doc, int style, double points, const std::string& face) {
  Open* d = Find(doc);
  if (!d) return;
  Font font{face, points, style};
  auto& fonts = d->document.fonts;
  // Equal fonts share one entry, so repeated dpFont calls with the same face, size and style keep
  // the font list short.
  auto it = std::find(fonts.begin(), fonts.end(), font);
  if (it == fonts.end()) {
    fonts.push_back(font);
    it = fonts.end() - 1;
  }
  d->font = static_cast<int>(it - fonts.begin());
}

// Before any dpFont call, text uses a default-constructed Font, which is added to the list at most
// once.
static int EnsureFont(Document& document, int& current) {
  if (current < 0) {
    Font fallback;
    auto it = std::find(document.fonts.begin(), document.fonts.end(), fallback);
    if (it == document.fonts.end()) {
      document.fonts.push_back(fallback);
      it = document.fonts.end() - 1;
    }
    current = static_cast<int>(it - document.fonts.begin());
  }
  return current;
}

double PrintEngine::TextWidth(int doc, std::string_view text) {
  Open* d = Find(doc);
  if (!d) return 0;
  int font = EnsureFont(d->document, d->font);
  return measurer_.TextWidth(d->document.fonts[static_cast<size_t>(font)], text);
}

size_t PrintEngine::LongestFit(const Font& font, std::string_view text, double width) {
  const size_t n = text.size();
  if (n == 0) return 0;
  auto isStart = [&](size_t i) { return i >= n || !IsContinuation(text[i]); };
  auto fits = [&](size_t len) {
    return measurer_.TextWidth(font, text.substr(0, len)) <= width + kEpsilon;
  };

  size_t good = 1;  // the first character goes on the line whatever its width
  while (!isStart(good)) ++good;
  // One character is returned even when it is too wide, so wrapping always moves forward by at
  // least one character.
  if (good >= n || !fits(good)) return std::min(good, n);

  // Widen the window until it no longer fits, then halve it.
  size_t bad = 0;
  while (true) {
    // Galloping search: the window grows as good*2+16 bytes (1, 18, 52, 120), moved forward to a
    // character start, until a prefix fails to fit.
    size_t cand = std::min(n, good * 2 + 16);
    while (!isStart(cand)) ++cand;
    if (fits(cand)) {
      good = cand;
      if (good >= n) return n;
    } else {
      bad = cand;
      break;
    }
  }
  while (true) {
    // Bisection between the last length that fits and the first that fails, snapping mid to a
    // character start. It stops when no character start lies strictly between the two.
    size_t mid = good + (bad - good) / 2;
    while (mid > good && !isStart(mid)) --mid;
    if (mid == good) {
      mid = good + 1;
      while (mid < bad && !isStart(mid)) ++mid;
      if (mid >= bad) break;
    }
    if (fits(mid)) {
      good = mid;
    } else {
      bad = mid;
    }
  }
  return good;
}

std::string PrintEngine::FitWithEllipsis(const Font& font, std::string_view text, double maxWidth) {
  if (measurer_.TextWidth(font, text) <= maxWidth + kEpsilon) return std::string(text);
  // room is the width the text may use beside the ellipsis. If even the first character overflows
  // it, only the ellipsis is printed.
  double room = maxWidth - measurer_.TextWidth(font, kEllipsis);
  size_t keep = 0;
  if (room > 0) {
    keep = LongestFit(font, text, room);
    if (measurer_.TextWidth(font, text.substr(0, keep)) > room + kEpsilon) keep = 0;
  }
  // Blanks before the cut are trimmed, so the ellipsis sits against the last word.
  std::string out(TrimRightBlanks(text.substr(0, keep)));
  out += kEllipsis;
  return out;
}

void PrintEngine::dpText(int doc, double x, double y, Align align, std::string_view text,
                         double maxWidth) {
  Open* d = Find(doc);
  if (!d || text.empty()) return;
  int font = EnsureFont(d->document, d->font);
  std::string line = Flatten(text);
  if (maxWidth > 0)
    line = FitWithEllipsis(d->document.fonts[static_cast<size_t>(font)], line, maxWidth);
  Item item;
  item.kind = Item::Kind::Text;
  item.x = x;
  item.y = y;
  item.align = align;
  item.font = font;
  item.text = std::move(line);
  CurrentPage(*d).items.push_back(std::move(item));
}

size_t PrintEngine::dpWrapText(int doc, double left, double top, double right, double bottom,
                               double step, std::string_view text) {
  Open* d = Find(doc);
  // A return of 0 means nothing was placed. Past this check, the first line is never dropped for
  // its y, and later lines are placed only while y stays within bottom.
  if (!d || text.empty() || top > bottom + kEpsilon) return 0;
  int fontIndex = EnsureFont(d->document, d->font);
  const Font font = d->document.fonts[static_cast<size_t>(fontIndex)];
  const double width = right - left;
  const size_t n = text.size();

  // Index after the line break at i (CR LF counts as one), or i when there is none.
  auto skipBreak = [&](size_t i) {
    if (i < n && text[i] == '\r') return (i + 1 < n && text[i + 1] == '\n') ? i + 2 : i + 1;
    if (i < n && text[i] == '\n') return i + 1;
    return i;
  };

  size_t pos = 0;
  for (int lineNo = 0; pos < n; ++lineNo) {
    double y = top + lineNo * step;
    if (lineNo > 0 && y > bottom + kEpsilon) break;
    size_t eol = text.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = n;
    std::string_view seg = text.substr(pos, eol - pos);

    size_t take = seg.size();
    size_t next = skipBreak(eol);
    // Example: if the first words fit and a blank follows the part that fits, the line breaks at
    // that blank. With no usable blank, it breaks hard after fit bytes.
    if (measurer_.TextWidth(font, seg) > width + kEpsilon) {
      size_t fit = LongestFit(font, seg, width);
      // Break at a blank just after the part that fits, or at the last blank inside it.
      size_t brk = std::string_view::npos;
      if (fit < seg.size() && IsBlank(seg[fit])) {
        brk = fit;
      } else {
        for (size_t i = fit; i-- > 0;) {
          if (IsBlank(seg[i])) {
            brk = i;
            break;
          }
        }
      }
      // end is 0 when no blank was found, or when only blanks come before it. The word is then
      // split at fit.
      size_t end = brk == std::string_view::npos ? 0 : TrimRightBlanks(seg.substr(0, brk)).size();
      if (end > 0) {
        take = end;
        next = pos + brk;
        while (next < eol && IsBlank(text[next])) ++next;
        // The blanks at a break are consumed, together with a line break right after them, so the
        // next line does not start empty.
        if (next == eol) next = skipBreak(eol);
      } else {
        take = fit;
        next = pos + fit;
      }
    }
    std::string line = Flatten(TrimRightBlanks(seg.substr(0, take)));
    // An empty or all-blank line prints nothing but still uses one step of height.
    if (!line.empty()) {
      Item item;
      item.kind = Item::Kind::Text;
      item.x = left;
      item.y = y;
      item.align = Align::Left;
      item.font = fontIndex;
      item.text = std::move(line);
      CurrentPage(*d).items.push_back(std::move(item));
    }
    pos = next;
  }
  // If only blanks and line breaks are left after the last placed line, the text counts as fully
  // printed and n is returned.
  if (pos < n && text.find_first_not_of(" \t\r\n", pos) == std::string_view::npos) pos = n;
  return pos;
}

void PrintEngine::dpLine(int doc, double x1, double y1, double x2, double y2, double width) {
  Open* d = Find(doc);
  if (!d) return;
  Item item;
  item.kind = Item::Kind::Line;
  item.x = x1;
  item.y = y1;
  item.x2 = x2;
  item.y2 = y2;
  item.width = width;
  CurrentPage(*d).items.push_back(std::move(item));
}

void PrintEngine::dpEndDoc(int doc, EndAction action) {
  auto it = open_.find(doc);
  if (it == open_.end()) return;
  // The document is moved out before the entry is erased, so a later dpStartDoc can reuse its
  // handle.
  Document document = std::move(it->second->document);
  open_.erase(it);
  output_.Finish(std::move(document), action);
}

}  // namespace vt::print
