// The day grids and bar charts of QtToolkit.
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "gui/qt/qt_charts.h"
#include "gui/qt/qt_toolkit.h"
#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

namespace {

// Charts are painted at 1200 pixels wide and 360 high each, stacked top to bottom.
constexpr int kPictureWidth = 1200;
constexpr int kChartHeight = 360;
constexpr int kPdfResolution = 96;  // the charts are laid out as on the screen, then scaled

}  // namespace

void QtToolkit::SetGridCells(const std::string& form, int id,
                             const std::vector<std::string>& headers,
                             const std::vector<GridCell>& cells) {
  Control* c = Find(form, id);
  // Each setter does nothing when the id is not on the form or its widget is not of that kind.
  if (auto* grid = c ? qobject_cast<qtk::DayGridWidget*>(c->widget) : nullptr)
    grid->SetCells(headers, cells);
}

GridHit QtToolkit::GridHitOf(const std::string& form, int id) const {
  Control* c = Find(form, id);
  auto* grid = c ? qobject_cast<qtk::DayGridWidget*>(c->widget) : nullptr;
  // A missing grid gives a default GridHit.
  return grid ? grid->hit() : GridHit();
}

void QtToolkit::SetGridFocus(const std::string& form, int id, GridHit focus, int target) {
  Control* c = Find(form, id);
  if (auto* grid = c ? qobject_cast<qtk::DayGridWidget*>(c->widget) : nullptr)
    grid->SetFocusCell(focus, target);
}

void QtToolkit::SetChart(const std::string& form, int id, const ChartData& chart) {
  Control* c = Find(form, id);
  if (auto* bars = c ? qobject_cast<qtk::BarChartWidget*>(c->widget) : nullptr)
    bars->SetChart(chart);
}

bool QtToolkit::SaveCharts(const std::string& form, const std::vector<int>& ids,
                           const std::string& path) {
  std::vector<const qtk::BarChartWidget*> charts;
  // Ids that do not name bar charts are skipped; the save fails only when none of them do.
  for (int id : ids) {
    Control* c = Find(form, id);
    if (auto* bars = c ? qobject_cast<qtk::BarChartWidget*>(c->widget) : nullptr)
      charts.push_back(bars);
  }
  if (charts.empty()) return false;
  // For example, three charts give a picture 1080 pixels high.
  const int height = kChartHeight * static_cast<int>(charts.size());
  // Saved charts get black text and gray Mid lines, whatever the application palette is.
  QPalette print = QApplication::palette();
  print.setColor(QPalette::Text, Qt::black);
  print.setColor(QPalette::Mid, Qt::gray);
  auto colors = [this](int slot) { return SlotColor(slot); };
  auto draw = [&](QPainter& p) {
    p.setFont(FontFor(0));
    for (size_t i = 0; i < charts.size(); ++i)
      qtk::PaintChart(p, QRect(0, static_cast<int>(i) * kChartHeight, kPictureWidth, kChartHeight),
                      charts[i]->chart(), colors, print);
  };
  const QString file = Q(path);
  // Only a ".pdf" suffix, in any case, gives a PDF; every other name is written as PNG.
  if (QFileInfo(file).suffix().compare("pdf", Qt::CaseInsensitive) == 0) {
    QPdfWriter pdf(file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    pdf.setResolution(kPdfResolution);
    QPainter p;
    if (!p.begin(&pdf)) return false;
    const QRect page = pdf.pageLayout().paintRectPixels(kPdfResolution);
    // One factor fits the whole stack inside the page's paint rectangle: a single chart is limited
    // by the width, and a tall stack by the height.
    const double scale = std::min(static_cast<double>(page.width()) / kPictureWidth,
                                  static_cast<double>(page.height()) / height);
    p.scale(scale, scale);
    draw(p);
    return p.end();
  }
  QImage picture(kPictureWidth, height, QImage::Format_RGB32);
  // RGB32 pixels start undefined, so the picture is filled white before painting.
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    draw(p);
  }
  // The format is forced to PNG, whatever the suffix of the file name.
  return picture.save(file, "PNG");
}

}  // namespace vt
