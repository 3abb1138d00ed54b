/*
 * Helpers for checking recorded print documents in tests: picking a page's items by kind, finding
 * a text, measuring a text's horizontal span from its alignment, and checking that texts stay on
 * the page and do not run into one another on a shared baseline. The pointers returned point into
 * `page.items`, so they are valid only while that document lives unchanged.
 */
#pragma once
// Reading recorded documents in tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/print_document.h"

namespace vt::test {

// Text items of the page in the order they were drawn, as pointers into `page.items`.
inline std::vector<const print::Item*> TextsOf(const print::Page& page) {
  std::vector<const print::Item*> out;
  for (const auto& item : page.items)
    if (item.kind == print::Item::Kind::Text) out.push_back(&item);
  return out;
}

// Line items only, in drawn order.
inline std::vector<const print::Item*> LinesOf(const print::Page& page) {
  std::vector<const print::Item*> out;
  for (const auto& item : page.items)
    if (item.kind == print::Item::Kind::Line) out.push_back(&item);
  return out;
}

// The text item with exactly this text, nullptr when there is none.
inline const print::Item* FindText(const print::Page& page, std::string_view text) {
  // Returns the first match when the same text is drawn more than once.
  for (const auto& item : page.items)
    if (item.kind == print::Item::Kind::Text && item.text == text) return &item;
  return nullptr;
}

inline bool HasText(const print::Document& doc, std::string_view text) {
  for (const auto& page : doc.pages)
    if (FindText(page, text)) return true;
  return false;
}

// Left and right ends of a text item in inches, measured with m.
inline std::pair<double, double> Extent(const print::Document& doc, const print::Item& item,
                                        print::Measurer& m) {
  // `x` is the anchor: the middle for Center, the right end for Right, otherwise the left end.
  // E.g. x 8 with width 1 and Right alignment gives {7, 8}.
  double w = m.TextWidth(doc.FontOf(item), item.text);
  switch (item.align) {
    case print::Align::Center: return {item.x - w / 2, item.x + w / 2};
    case print::Align::Right: return {item.x - w, item.x};
    default: return {item.x, item.x + w};
  }
}

// Every text lies inside the page, and texts that share a baseline do not run into each other.
inline void ExpectNoOverlap(const print::Document& doc, print::Measurer& m, double minX = 0.25,
                            double maxX = 8.25) {
  // Each text must lie between minX and maxX and have its baseline between 0.3 and 0.5 inch above
  // the page's bottom edge. The 1e-9 tolerance absorbs rounding in the measured widths.
  for (size_t p = 0; p < doc.pages.size(); ++p) {
    auto texts = TextsOf(doc.pages[p]);
    for (const auto* t : texts) {
      auto [l, r] = Extent(doc, *t, m);
      EXPECT_GE(l, minX) << "page " << p + 1 << ": " << t->text;
      EXPECT_LE(r, maxX + 1e-9) << "page " << p + 1 << ": " << t->text;
      EXPECT_GT(t->y, 0.3) << t->text;
      EXPECT_LT(t->y, doc.page.height - 0.5) << t->text;
    }
    // Sorts by baseline, counting baselines within 1e-6 as equal, then by left end. This puts each
    // text next to its right-hand neighbour on the same line.
    std::sort(texts.begin(), texts.end(), [&](const print::Item* a, const print::Item* b) {
      if (std::abs(a->y - b->y) > 1e-6) return a->y < b->y;
      return Extent(doc, *a, m).first < Extent(doc, *b, m).first;
    });
    for (size_t i = 1; i < texts.size(); ++i) {
      // Only neighbours on one baseline are compared: the left text's right end may touch the next
      // text's left end but not pass it.
      if (std::abs(texts[i]->y - texts[i - 1]->y) > 1e-6) continue;
      EXPECT_LE(Extent(doc, *texts[i - 1], m).second, Extent(doc, *texts[i], m).first + 1e-9)
          << "page " << p + 1 << ": \"" << texts[i - 1]->text << "\" runs into \"" << texts[i]->text
          << "\"";
    }
  }
}

}  // namespace vt::test
