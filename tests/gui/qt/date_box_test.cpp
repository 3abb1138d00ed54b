// The date box under the offscreen platform: text typed as a user types it, then Enter.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "gui/qt/qt_widgets.h"
#include "support/qt_application.h"

namespace vt {
namespace {

// Each case builds a new box from the same starting date, so no refusal from an earlier case
// carries over, and a refused text shows up as the date left unchanged.
TEST(DateBox, ReadsTheIsoFormTheLocaleFormAndTheDigitsOrSaysWhy) {
  vt::test::EnsureQtApplication();
  const QDate before(2026, 6, 1);
  struct Case {
    const char* typed;
    QDate expected;
  };
  const Case cases[] = {
      {"2027-01-15", QDate(2027, 1, 15)}, {"2026-12-10", QDate(2026, 12, 10)},
      {"20261210", QDate(2026, 12, 10)},  {"15/01/2027", QDate(2027, 1, 15)},
      {"2027/3/4", QDate(2027, 3, 4)},    {"31/02/2027", before},
      {"next tuesday", before},
  };
  for (const Case& c : cases) {
    qtk::DateBox box(nullptr);
    // With the UK English locale, "15/01/2027" is read day first, and that form is also the
    // example a refusal quotes.
    box.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));  // dd/MM/yyyy
    box.setDate(before);
    box.show();
    // Selecting all first makes the typed keys replace the shown date instead of adding to it.
    box.findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(&box, c.typed);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.date(), c.expected) << c.typed;
    // Whether the text is accepted or refused, the box then shows its date in ISO form. For
    // example, "20261210" comes back as "2026-12-10".
    EXPECT_EQ(box.text(), c.expected.toString("yyyy-MM-dd")) << c.typed;
    if (c.expected == before) {
      EXPECT_TRUE(box.refusal().contains("is not a date this box can read")) << c.typed;
      EXPECT_TRUE(box.refusal().contains("15/01/2027")) << c.typed;
    } else {
      EXPECT_EQ(box.refusal(), "") << c.typed;
    }
  }
}

}  // namespace
}  // namespace vt
