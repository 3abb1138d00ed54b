// How the lists draw outside text: one line, and right-to-left text and direction controls
// isolated so that a name never turns the text after it around.
#include <gtest/gtest.h>

#include <QFont>
#include <QListWidget>
#include <QTableView>
#include <QTextLayout>

#include <memory>
#include <string>
#include <vector>

#include "gui/qt/qt_toolkit.h"
#include "gui/qt/qt_widgets.h"
#include "support/qt_application.h"

namespace vt::qtk {
namespace {

// Bidirectional control characters that the cases below are built from; kHebrew is UTF-8 bytes
// turned into a QString.
const QString kFsi(QChar(0x2068)), kPdi(QChar(0x2069)), kRlo(QChar(0x202E));
const QString kRli(QChar(0x2067)), kHebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");

// This test calls the static Shown directly and does not set up the application that the layout
// tests ask for.
TEST(ListTextTest, OutsideTextShowsOnOneLineAndIsolated) {
  struct Case {
    const char* name;
    QString text, shown;
  };
  // Controls become one blank each, except that a CR LF pair becomes a single blank:
  // "Acme\r\nSupplies\tLtd\a" gives "Acme Supplies Ltd ". A lone isolate end is dropped, so the
  // "x" case loses its own closing character before being wrapped. An isolate left open gets its
  // own close before the outer one, so that case ends with two closing characters.
  const std::vector<Case> cases = {
      {"plain text is left alone", "Acme Supplies", "Acme Supplies"},
      {"line breaks and other controls are blanks", "Acme\r\nSupplies\tLtd\a",
       "Acme Supplies Ltd "},
      {"an override is isolated", "Evil" + kRlo + "gpj.exe",
       kFsi + "Evil" + kRlo + "gpj.exe" + kPdi},
      {"right-to-left letters are isolated", kHebrew + " 2", kFsi + kHebrew + " 2" + kPdi},
      {"an isolate end of its own is left out", "x" + kPdi + kRlo + "y",
       kFsi + "x" + kRlo + "y" + kPdi},
      {"an isolate left open is closed first", kRli + "abc", kFsi + kRli + "abc" + kPdi + kPdi},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the case name on any failure inside the loop; comparing as std::string
    // keeps the message readable.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListTextDelegate::Shown(c.text).toStdString(), c.shown.toStdString());
  }
}

// The text engine keeps what follows an isolated override in its own order; the same text
// without the isolate would be drawn turned around.
TEST(ListTextTest, AnIsolatedOverrideLeavesTheTextAfterItInOrder) {
  test::EnsureQtApplication();
  // Lays the text out as a single left-to-right line in the default font and returns the x of the
  // cursor placed before the character at position.
  const auto xOf = [](const QString& text, int position) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.cursorToX(position);
  };
  const QString name = "ab" + kRlo + "cd";
  const QString after = " xyz";
  const QString raw = name + after;
  const QString isolated = ListTextDelegate::Shown(name) + after;
  // Indexes are looked up separately in each text, because the isolated text has an extra
  // character in front and so its positions differ by one.
  const int x = static_cast<int>(raw.indexOf('x')), z = static_cast<int>(raw.indexOf('z'));
  // In the raw text the override is never closed, so 'x' is placed to the right of 'z' and " xyz"
  // reads backwards.
  EXPECT_GT(xOf(raw, x), xOf(raw, z)) << "the override turns the text after it around";
  const int ix = static_cast<int>(isolated.indexOf('x')),
            iz = static_cast<int>(isolated.indexOf('z'));
  EXPECT_LT(xOf(isolated, ix), xOf(isolated, iz));
}

// Report lists and list boxes draw through it; what the program reads back is its own text.
TEST(ListTextTest, ListsDrawTheirTextsIsolated) {
  test::EnsureQtApplication();
  // Once shown, this form fills both lists with the same name, reads the cell back and asks each
  // view's delegate how it would display the first row, then closes so that RunForm returns.
  class ListsForm : public Handler {
   public:
    explicit ListsForm(QtToolkit& tk) : tk_(tk) {}
    void Design(const std::string& form) override {
      ControlSpec report;
      report.kind = Ctl::ReportList;
      report.id = 10;
      report.rect = {1, 1, 30, 8};
      tk_.AddControl(form, report);
      tk_.SetColumns(form, 10, {{"Client", 20}});
      ControlSpec box;
      box.kind = Ctl::ListBox;
      box.id = 11;
      box.rect = {1, 10, 30, 8};
      tk_.AddControl(form, box);
    }
    void Events(const std::string& form, int id, Event code, int&, int&) override {
      // Only the form's own Shown event (id 0) does any work; every other event is ignored.
      if (id != 0 || code != Event::Shown) return;
      const std::string evil = "Evil\xE2\x80\xAEgpj.exe";
      tk_.AddRow(form, 10, evil, 1);
      tk_.AddRow(form, 11, evil);
      read = tk_.Cell(form, 10, 0, 0);
      for (int list : {10, 11}) {
        auto* view = static_cast<QAbstractItemView*>(tk_.ControlWidget(form, list));
        const QModelIndex first = view->model()->index(0, 0);
        // qobject_cast gives null if the view's delegate is not a QStyledItemDelegate; an empty
        // string is then recorded, so the comparison below fails instead of crashing.
        auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
        shown.push_back(delegate ? delegate->displayText(first.data(), QLocale()).toStdString()
                                 : std::string());
      }
      tk_.CloseForm(form);
    }
    std::string read;
    std::vector<std::string> shown;

   private:
    QtToolkit& tk_;
  };
  QtToolkit tk;
  ListsForm handler(tk);
  tk.SetHandler(&handler);
  FormSpec desc;
  desc.name = "LT";
  desc.title = "Lists";
  desc.rect = {0, 0, 34, 20};
  tk.RunForm(desc);
  // The handler is destroyed before tk at the end of the test, so the toolkit is left holding no
  // pointer to it.
  tk.SetHandler(nullptr);
  const std::string expected = (kFsi + "Evil" + kRlo + "gpj.exe" + kPdi).toStdString();
  EXPECT_EQ(handler.shown, (std::vector<std::string>{expected, expected}));
  // The cell reads back exactly as it was added; the isolates exist only in the displayed text.
  EXPECT_EQ(handler.read, "Evil\xE2\x80\xAEgpj.exe");
}

}  // namespace
}  // namespace vt::qtk
