// The day grid and the bar chart of the Qt toolkit (offscreen): what the user does with the
// mouse and the keys reaches the form as the toolkit's events, what the grid shows is drawn,
// and the charts are written for print.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "gui/qt/qt_charts.h"
#include "gui/qt/qt_toolkit.h"
#include "support/files.h"
#include "support/qt_application.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

// kPastDue is a colour number that the form defines with DefineColor and then uses both as a
// cell's back colour and as the chart's alert colour.
constexpr int kGrid = 100, kChart = 105;
constexpr int kPastDue = 45;
constexpr Rgb kPastDueRgb{255, 200, 200};

// One logged event together with the grid cell and item the toolkit reported at that moment; the
// defaulted == lets the whole log be checked with one EXPECT_EQ.
struct Seen {
  int id;
  Event code;
  int value;
  GridHit hit;
  bool operator==(const Seen&) const = default;
};

// Logs grid clicks, drops, keys and raw messages, and chart clicks, before passing every event on
// to the test's function. tk must be set before the form runs, because grid events call GridHitOf
// on it; design has no empty check, so it must be set too.
class Recorder : public Handler {
 public:
  std::function<void(const std::string&)> design;
  std::function<void(const std::string&, int, Event, int&)> events;
  std::vector<Seen> log;
  Toolkit* tk = nullptr;
  void Design(const std::string& form) override { design(form); }
  void Events(const std::string& form, int id, Event code, int& value, int&) override {
    if (id == kGrid && (code == Event::Click || code == Event::Drop || code == Event::Key ||
                        code == Event::RawMessage))
      log.push_back({id, code, value, tk->GridHitOf(form, kGrid)});
    if (id == kChart && code == Event::Click) log.push_back({id, code, value, {}});
    if (events) events(form, id, code, value);
  }
};

// Fourteen days, two rows of seven under the weekday headings. Index 1 (day 2) holds two items, a
// "+3 more" line and the past-due back colour; index 2 is marked.
std::vector<GridCell> Cells() {
  std::vector<GridCell> cells(14);
  for (size_t i = 0; i < cells.size(); ++i) {
    cells[i].heading = std::to_string(i + 1);
    cells[i].accessibleName = "Day " + std::to_string(i + 1);
  }
  cells[1].items = {{"Acme: call back", 11}, {"Beta", 12}};
  cells[1].more = "+3 more";
  cells[1].backColor = kPastDue;
  cells[2].marked = true;
  return cells;
}

// Sends the event at once rather than queueing it. A release carries no held buttons, which is how
// Qt reports the state after a button goes up.
void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

TEST(QtAgendaTest, TheGridAndChartTellWhatTheUserDoesAndDrawWhatTheyAreGiven) {
  test::EnsureQtApplication();
  test::TempFolder dir;
  auto tk = std::make_unique<QtToolkit>();
  Recorder handler;
  handler.tk = tk.get();
  tk->SetHandler(&handler);
  handler.design = [&](const std::string& form) {
    ControlSpec grid;
    grid.kind = Ctl::DayGrid;
    grid.id = kGrid;
    grid.rect = {1, 1, 70, 20};
    tk->AddControl(form, grid);
    ControlSpec chart;
    chart.kind = Ctl::BarChart;
    chart.id = kChart;
    chart.rect = {1, 22, 70, 12};
    tk->AddControl(form, chart);
  };
  std::string focusName, chartName;
  QRgb pastDuePixel = 0, plainPixel = 0;
  bool pdf = false, png = false;
  handler.events = [&](const std::string& form, int id, Event code, int& value) {
    // The Recorder logs the key before this runs, so the log keeps the original value; setting
    // kNone tells the toolkit that the form has handled the key.
    if (id == kGrid && code == Event::Key) value = key::kNone;  // the form answers the keys
    if (id != 0 || code != Event::Shown) return;
    // The colours are defined before the grid and chart are given data that refers to them.
    tk->DefineColor(kPastDue, kPastDueRgb);
    tk->DefineColor(760, {0, 0, 200});
    tk->SetGridCells(form, kGrid, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}, Cells());
    ChartData chart;
    chart.title = "Follow-ups due";
    chart.labels = {"Past due", "Mon 15", "Tue 16"};
    chart.series = {{"Follow-ups", 760, {2, 5, 1}}};
    chart.alertBar = 0;
    chart.alertColor = kPastDue;
    chart.summary = "Follow-ups due: 2 past due";
    tk->SetChart(form, kChart, chart);
    auto* grid = qobject_cast<qtk::DayGridWidget*>(tk->ControlWidget(form, kGrid));
    auto* bars = qobject_cast<qtk::BarChartWidget*>(tk->ControlWidget(form, kChart));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(bars, nullptr);
    grid->setFocus();

    // A click on Beta, a click on "+3 more", a right press on Acme.
    const QPoint beta = grid->ItemRect(1, 1).center();
    Mouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, beta);
    Mouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, beta);
    // Item index 2 is one past the cell's two items, which is the "+3 more" line; its click is
    // logged with hit {1, 2}.
    const QPoint more = grid->ItemRect(1, 2).center();
    Mouse(grid, QEvent::MouseButtonPress, Qt::LeftButton, more);
    Mouse(grid, QEvent::MouseButtonRelease, Qt::LeftButton, more);
    // Only a press is sent. It is logged as a RawMessage with kRightButtonDown and the item under
    // the mouse, {1, 0}.
    Mouse(grid, QEvent::MouseButtonPress, Qt::RightButton, grid->ItemRect(1, 0).center());
    // Acme dropped on the cell of the second row's first day.
    QMimeData mime;
    mime.setData("application/x-ventaro-grid-item", "1,0");
    // (A drag's own loop cannot run offscreen: its drop is handed to the grid as Qt would.)
    EXPECT_TRUE(grid->DropAt(&mime, grid->CellRect(7).center()));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(grid, &right);

    // Putting focus on item 0 of cell 1 makes the grid's accessible name join the cell's name and
    // the item's text: "Day 2; Acme: call back".
    tk->SetGridFocus(form, kGrid, {1, 0}, -1);
    focusName = tk->AccessibleName(form, kGrid);
    chartName = tk->AccessibleName(form, kChart);
    // BarSlot gives the area of bar 1. A release alone, just above that area's bottom edge, is
    // logged as a chart Click with value 1.
    const QRect bar = qtk::BarSlot(bars->rect(), bars->chart(), bars->fontMetrics(), 1);
    Mouse(bars, QEvent::MouseButtonRelease, Qt::LeftButton,
          QPoint(bar.center().x(), bar.bottom() - 2));

    QImage shot(grid->size(), QImage::Format_RGB32);
    grid->render(&shot);
    const QRect pastDueCell = grid->CellRect(1);
    // Sampling 4 pixels in from a cell's bottom-right corner avoids the heading and the items.
    // Cell 1 should have the past-due colour; cell 4 gives a plain colour to compare against.
    pastDuePixel = shot.pixel(pastDueCell.right() - 4, pastDueCell.bottom() - 4);
    const QRect plainCell = grid->CellRect(4);
    plainPixel = shot.pixel(plainCell.right() - 4, plainCell.bottom() - 4);

    // The same chart is saved twice with only the file name changed; the checks below expect a PDF
    // and a loadable image, so the format follows the name.
    pdf = tk->SaveCharts(form, {kChart}, dir.File("charts.pdf"));
    png = tk->SaveCharts(form, {kChart}, dir.File("charts.png"));
    tk->CloseForm(form);
  };
  FormSpec desc;
  desc.name = "AG";
  desc.title = "Agenda";
  desc.rect = {0, 0, 72, 35};
  // RunForm returns after CloseForm in the Shown handler; everything checked below was captured by
  // the lambdas while the form ran.
  tk->RunForm(desc);

  // The entries are in the order the actions were done. Key value 39 is what the toolkit reported
  // for Key_Right before the form set it to kNone.
  const std::vector<Seen> expected = {
      {kGrid, Event::Click, 1, {1, 1}},
      {kGrid, Event::Click, 1, {1, 2}},
      {kGrid, Event::RawMessage, kRightButtonDown, {1, 0}},
      {kGrid, Event::Drop, 7, {1, 0}},
      {kGrid, Event::Key, 39, {1, 0}},
      {kChart, Event::Click, 1, {}},
  };
  EXPECT_EQ(handler.log, expected);
  EXPECT_EQ(focusName, "Day 2; Acme: call back");
  EXPECT_EQ(chartName, "Follow-ups due: 2 past due");
  EXPECT_EQ(QColor(pastDuePixel), QColor(kPastDueRgb.r, kPastDueRgb.g, kPastDueRgb.b));
  EXPECT_NE(QColor(plainPixel), QColor(pastDuePixel));
  ASSERT_TRUE(pdf);
  ASSERT_TRUE(png);
  EXPECT_EQ(test::ReadFile(dir.File("charts.pdf")).substr(0, 4), "%PDF");
  QImage saved(QString::fromStdString(dir.File("charts.png")));
  EXPECT_FALSE(saved.isNull());
}

}  // namespace
}  // namespace vt
