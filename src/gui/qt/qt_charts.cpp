/*
 * Draws two custom widgets from plain data: a grid of day cells, one column per header, each cell
 * holding a heading and lines of items; and a bar chart with title, legend, value axis, bars and
 * labels. The grid derives every cell and item rectangle from the widget size, the header count
 * and the font height. Painting, hit testing and drag-and-drop all use CellRect and ItemRect, so
 * they stay consistent after a resize. A mouse press records the hit under the pointer. A release
 * on the same hit reports a click, while a move past the drag distance starts an internal drag
 * carrying "cell,item"; a drop reports the target cell, and each callback finds the relevant hit
 * in hit() beforehand. The chart widget only stores a ChartData and calls PaintChart, which shares
 * PlotArea with BarSlot so that clicks map onto the bars as drawn.
 */
#include "gui/qt/qt_charts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt::qtk {

namespace {

// Format that marks a drag as an item of this grid; dragEnterEvent refuses any drag without it.
constexpr const char* kItemMime = "application/x-ventaro-grid-item";
// Pixels of padding inside cells, around item text and between chart parts.
constexpr int kPad = 3;
constexpr int kChartMargin = 8;
constexpr int kLegendSwatch = 10;
// Intervals on the value axis; AxisTop also returns it as the smallest axis top, so each gridline
// of a small chart is at least one unit apart.
constexpr int kAxisSteps = 4;
constexpr int kTodayPen = 2;
constexpr double kBarShare = 0.7;  // of a bar's slot, the rest is the gap
// Alpha, out of 255, given to the text of dimmed cells.
constexpr int kDimAlpha = 110;

// Converts a std::string, read as UTF-8, to a QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The smallest round number of at least value, for the top of the value axis.
double AxisTop(double value) {
  // Values up to kAxisSteps, including 0 for an empty chart, give an axis top of kAxisSteps; this
  // also keeps log10 away from zero and negative input.
  if (value <= kAxisSteps) return kAxisSteps;
  // The power of ten at or below value: for 37, floor(log10 37) is 1, the magnitude is 10, and the
  // loop below returns 5 × 10 = 50.
  const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
  for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (step * magnitude >= value) return step * magnitude;
  return value;
}

}  // namespace

// ---------------------------------------------------------------- the day grid

DayGridWidget::DayGridWidget(QWidget* parent, SlotColors colors)
    : QWidget(parent), colors_(std::move(colors)) {
  // Strong focus lets the grid take keyboard focus; paintEvent draws its focus marks only while
  // hasFocus() is true.
  setFocusPolicy(Qt::StrongFocus);
  // Drops must be accepted for items dragged between this grid's own cells.
  setAcceptDrops(true);
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Replaces all headers and cells at once; the header count becomes the column count, so cells fill
// rows left to right, headers.size() per row.
void DayGridWidget::SetCells(const std::vector<std::string>& headers,
                             const std::vector<GridCell>& cells) {
  headers_ = headers;
  cells_ = cells;
  update();
}

// A target of 0 or more is a destination cell that takes over the highlight and the accessible
// name from focus; focus.item indexes items, and items.size() stands for the "more" line.
void DayGridWidget::SetFocusCell(GridHit focus, int target) {
  focus_ = focus;
  target_ = target;
  // The cell whose name is given to assistive tools: the target when there is one, else the
  // focused cell.
  const int cell = target >= 0 ? target : focus.cell;
  // An out-of-range cell leaves the accessible name as it was, though the grid is still repainted.
  if (cell >= 0 && cell < static_cast<int>(cells_.size())) {
    const GridCell& g = cells_[static_cast<size_t>(cell)];
    QString name = Q(g.accessibleName);
    // The focused line is appended only when no target is set: focus {2, 1} on a cell with three
    // items gives the cell's name, "; " and the second item's text.
    if (target < 0 && focus.item >= 0 && focus.item < static_cast<int>(g.items.size()))
      name += "; " + Q(g.items[static_cast<size_t>(focus.item)].text);
    else if (target < 0 && focus.item == static_cast<int>(g.items.size()) && !g.more.empty())
      name += "; " + Q(g.more);
    setAccessibleName(name);  // a screen reader is told the name changed
  }
  update();
}

// At least one column, so Rows and CellRect never divide by zero before headers are set.
int DayGridWidget::Columns() const { return std::max(1, static_cast<int>(headers_.size())); }

int DayGridWidget::Rows() const {
  // Rounds up: 35 cells in 7 columns make 5 rows, 36 make 6; an empty grid still has one row.
  return std::max(1, (static_cast<int>(cells_.size()) + Columns() - 1) / Columns());
}

// The header band holds one line of text with padding above and below.
int DayGridWidget::HeaderHeight() const { return fontMetrics().height() + 2 * kPad; }
// One pixel of space between item lines.
int DayGridWidget::LineHeight() const { return fontMetrics().height() + 1; }

// The width and the height under the header are split proportionally in integers, so neighbouring
// cells share edges and the last cell ends at the widget edge: width 700 in 3 columns gives x
// edges 0, 233, 466 and 700.
QRect DayGridWidget::CellRect(int cell) const {
  const int columns = Columns();
  const int top = HeaderHeight();
  const int row = cell / columns, column = cell % columns;
  const int w = width(), h = height() - top;
  const int x0 = column * w / columns, x1 = (column + 1) * w / columns;
  const int y0 = top + row * h / Rows(), y1 = top + (row + 1) * h / Rows();
  return {x0, y0, x1 - x0, y1 - y0};
}

QRect DayGridWidget::ItemRect(int cell, int item) const {
  const QRect r = CellRect(cell);
  const int line = LineHeight();
  return {r.x() + kPad, r.y() + kPad + line * (item + 1), r.width() - 2 * kPad, line};
}

// Returns the first cell containing pos, and within it the item line under pos, counting the
// "more" line when there is one. A point on the heading or below the last line gives item -1. A
// point in the header band or outside every cell gives the default GridHit.
GridHit DayGridWidget::HitAt(const QPoint& pos) const {
  for (int cell = 0; cell < static_cast<int>(cells_.size()); ++cell) {
    if (!CellRect(cell).contains(pos)) continue;
    const GridCell& g = cells_[static_cast<size_t>(cell)];
    const int lines = static_cast<int>(g.items.size()) + (g.more.empty() ? 0 : 1);
    for (int item = 0; item < lines; ++item)
      if (ItemRect(cell, item).contains(pos)) return {cell, item};
    return {cell, -1};
  }
  return {};
}

// Later drawing covers earlier drawing: base fill, header band, then per cell the background, drop
// highlight, border, heading, item lines, the marked frame and the focus frame.
void DayGridWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.base());
  const int columns = Columns();
  const int header = HeaderHeight();
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  for (int c = 0; c < static_cast<int>(headers_.size()); ++c) {
    // Header columns use the same proportional split as CellRect, so they line up with the cells.
    const int x0 = c * width() / columns, x1 = (c + 1) * width() / columns;
    const QRect r(x0, 0, x1 - x0, header);
    p.fillRect(r, pal.button());
    p.setPen(pal.buttonText().color());
    p.drawText(r, Qt::AlignCenter, Q(headers_[static_cast<size_t>(c)]));
  }
  const QColor grid = pal.mid().color();
  for (int cell = 0; cell < static_cast<int>(cells_.size()); ++cell) {
    const GridCell& g = cells_[static_cast<size_t>(cell)];
    const QRect r = CellRect(cell);
    // The slot colour from the callback wins. An invalid colour, from a missing callback or an
    // undefined slot, falls back to the window colour for dimmed cells and to the base colour
    // otherwise.
    QColor back = colors_ ? colors_(g.backColor) : QColor();
    if (!back.isValid()) back = g.dim ? pal.window().color() : pal.base().color();
    p.fillRect(r, back);
    // A cell under a drag, or the chosen target, gets a light wash of the highlight colour over
    // its background.
    if (cell == dropTarget_ || cell == target_) p.fillRect(r, pal.highlight().color().lighter(170));
    p.setPen(grid);
    // The outline is shrunk by one pixel so it stays inside the cell's rectangle.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QColor text = pal.text().color();
    if (g.dim) text.setAlpha(kDimAlpha);
    // The heading: the day, in bold for today.
    QFont headingFont = font();
    // A marked cell's heading is bold; the other headings use the plain widget font.
    headingFont.setBold(g.marked);
    p.setFont(headingFont);
    p.setPen(text);
    const QRect headingRect(r.x() + kPad, r.y() + kPad, r.width() - 2 * kPad, LineHeight());
    p.drawText(headingRect, Qt::AlignLeft | Qt::AlignVCenter, Q(g.heading));
    // Item lines go back to the widget font after the heading.
    p.setFont(font());
    const int lines = static_cast<int>(g.items.size()) + (g.more.empty() ? 0 : 1);
    for (int item = 0; item < lines; ++item) {
      const QRect ir = ItemRect(cell, item);
      // The first line that would cross the cell's bottom edge stops the loop, so a crowded cell
      // shows only the lines that fit whole.
      if (ir.bottom() > r.bottom()) break;
      // Index items.size() is the "more" line.
      const bool isMore = item == static_cast<int>(g.items.size());
      const QString shown = isMore ? Q(g.more) : Q(g.items[static_cast<size_t>(item)].text);
      // Only the focused line is highlighted, and only while the widget has keyboard focus.
      const bool focused = hasFocus() && focus_.cell == cell && focus_.item == item;
      if (focused) {
        p.fillRect(ir, pal.highlight());
        p.setPen(pal.highlightedText().color());
      } else {
        // The "more" line is drawn in the link colour; other lines use the cell's possibly dimmed
        // text colour.
        p.setPen(isMore ? pal.link().color() : text);
      }
      // Long text is cut with an ellipsis to the line width less the padding on both sides.
      p.drawText(ir.adjusted(kPad, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 fontMetrics().elidedText(shown, Qt::ElideRight, ir.width() - 2 * kPad));
    }
    // A marked cell gets a thicker frame in the highlight colour, one pixel inside the grid
    // border.
    if (g.marked) {
      p.setPen(QPen(pal.highlight().color(), kTodayPen));
      p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    // Item -1 means the whole cell has focus, shown by a dotted frame inset within the cell.
    if (hasFocus() && focus_.cell == cell && focus_.item < 0) {
      p.setPen(QPen(pal.text().color(), 1, Qt::DotLine));
      p.drawRect(r.adjusted(3, 3, -4, -4));
    }
  }
}

// A right press reports at once, and only over a cell; it plays no part in clicks or drags. A left
// press records its position and hit for the move and release handlers.
void DayGridWidget::mousePressEvent(QMouseEvent* event) {
  const GridHit at = HitAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    hit_ = at;
    if (rightPressed && at.cell >= 0) rightPressed();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    pressPos_ = event->position().toPoint();
    pressed_ = at;
  }
  QWidget::mousePressEvent(event);
}

// A drag starts only from a left press on a real item line (not the heading or the "more" line),
// and only once the pointer has moved the platform's drag distance from the press.
void DayGridWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || pressed_.cell < 0) return;
  const GridCell& g = cells_[static_cast<size_t>(pressed_.cell)];
  if (pressed_.item < 0 || pressed_.item >= static_cast<int>(g.items.size())) return;
  if ((event->position().toPoint() - pressPos_).manhattanLength() <
      QApplication::startDragDistance())
    return;
  const GridHit dragged = pressed_;
  // Clearing the press means the release after the drag is not taken as a click, and later moves
  // start no second drag.
  pressed_ = {};
  auto* mime = new QMimeData;
  // The payload is "cell,item" in decimal, for example "9,2", and DropAt parses it back.
  mime->setData(kItemMime,
                QByteArray::number(dragged.cell) + "," + QByteArray::number(dragged.item));
  // The item's text also goes in as plain text.
  mime->setText(Q(g.items[static_cast<size_t>(dragged.item)].text));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QRect from = ItemRect(dragged.cell, dragged.item);
  // The drag image is the item line drawn in highlight colours at its on-screen size.
  QPixmap picture(from.size());
  picture.fill(palette().highlight().color());
  {
    QPainter pp(&picture);
    pp.setPen(palette().highlightedText().color());
    pp.drawText(picture.rect().adjusted(kPad, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                mime->text());
  }
  drag->setPixmap(picture);
  // Keeps the image where the item was under the pointer: a press at (120, 85) on an item whose
  // line starts at (100, 80) gives a hot spot of (20, 5).
  drag->setHotSpot(pressPos_ - from.topLeft());
  // Runs the drag to its end as a move; the drop itself is handled by dropEvent.
  drag->exec(Qt::MoveAction);
}

// A click needs a left press and release on the same cell and item. Pressing on item 1 and
// releasing on item 2 of the same cell reports nothing.
void DayGridWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const GridHit at = HitAt(event->position().toPoint());
  const bool same = pressed_ == at;
  pressed_ = {};
  // The pressed hit is cleared first, so even a failed click leaves no stale press behind.
  if (!same || at.cell < 0) return;
  hit_ = at;
  if (clicked) clicked(at.cell);
}

void DayGridWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags started by this widget and carrying the item format are accepted; drags from other
  // widgets or programs are ignored.
  if (event->source() == this && event->mimeData()->hasFormat(kItemMime))
    event->acceptProposedAction();
}

// Repaints only when the cell under the pointer changes. Over the header band or outside the cells
// the drag is refused, so no drop can land there.
void DayGridWidget::dragMoveEvent(QDragMoveEvent* event) {
  const int cell = HitAt(event->position().toPoint()).cell;
  if (cell != dropTarget_) {
    dropTarget_ = cell;
    update();
  }
  if (cell >= 0)
    event->acceptProposedAction();
  else
    event->ignore();
}

// Removes the drop highlight once the drag leaves the widget.
void DayGridWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
  dropTarget_ = -1;
  update();
}

// The highlight is cleared before DropAt because the drag is over whether or not the drop is
// taken.
void DayGridWidget::dropEvent(QDropEvent* event) {
  dropTarget_ = -1;
  update();
  if (DropAt(event->mimeData(), event->position().toPoint())) event->acceptProposedAction();
}

// Returns false for foreign or malformed data and for a point outside the cells; the source cell
// is range-checked before use.
bool DayGridWidget::DropAt(const QMimeData* mime, const QPoint& pos) {
  if (mime == nullptr || !mime->hasFormat(kItemMime)) return false;
  const QList<QByteArray> parts = mime->data(kItemMime).split(',');
  const int to = HitAt(pos).cell;
  if (parts.size() != 2 || to < 0) return false;
  const GridHit from{parts[0].toInt(), parts[1].toInt()};
  if (from.cell < 0 || from.cell >= static_cast<int>(cells_.size())) return false;
  // Dropping on the source cell is accepted but sends no callback.
  if (from.cell == to) return true;  // put back where it was
  // hit_ carries the source item for the dropped callback, which itself only receives the
  // destination cell.
  hit_ = from;
  if (dropped) dropped(to);
  return true;
}

// ---------------------------------------------------------------- the bar chart

BarChartWidget::BarChartWidget(QWidget* parent, SlotColors colors)
    : QWidget(parent), colors_(std::move(colors)) {
  // Strong focus lets the chart be reached with Tab as well as by clicking.
  setFocusPolicy(Qt::StrongFocus);
}

// The summary becomes the accessible name only when non-empty; an empty summary keeps the previous
// name.
void BarChartWidget::SetChart(const ChartData& chart) {
  chart_ = chart;
  if (!chart.summary.empty()) setAccessibleName(Q(chart.summary));
  update();
}

// Tests each bar's whole slot, so a click in the gap beside a bar or above a short one still
// counts as that bar.
int BarChartWidget::BarAt(const QPoint& pos) const {
  for (int bar = 0; bar < static_cast<int>(chart_.labels.size()); ++bar)
    if (BarSlot(rect(), chart_, fontMetrics(), bar).contains(pos)) return bar;
  return -1;
}

void BarChartWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  // The base colour is filled first because PaintChart draws no background of its own.
  p.fillRect(rect(), palette().base());
  PaintChart(p, rect(), chart_, colors_, palette());
}

// Acts on the release alone, with no press tracking; the bar under the release point is reported.
void BarChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int bar = BarAt(event->position().toPoint());
  if (bar >= 0 && clicked) clicked(bar);
}

namespace {

// The plot: the chart's area without its title, legend, axis and labels.
QRect PlotArea(const QRect& area, const ChartData& chart, const QFontMetrics& m) {
  // The top edge stacks the margin, the title line, padding, a legend line when there are two or
  // more series, and one line for the totals printed over the bars.
  const int line = m.height();
  // Below the title (and the legend), with a line of room for the values over the bars.
  const int top =
      area.top() + kChartMargin + line + kPad + (chart.series.size() > 1 ? line + kPad : 0) + line;
  // The left edge leaves room for axis numbers as wide as "00000".
  const int left = area.left() + kChartMargin + m.horizontalAdvance("00000") + kPad;
  // The bottom edge leaves one line for the bar labels.
  const int bottom = area.bottom() - kChartMargin - line - kPad;
  const int right = area.right() - kChartMargin;
  // The plot's height is kept at least one pixel, even in a tiny area.
  return {QPoint(left, top), QPoint(right, std::max(top + 1, bottom))};
}

// For each label, sums the series values when stacked, or takes the largest when side by side;
// series shorter than the labels count as 0. Stacked values {3, 4} and {5, 1} give 8 and 5, so the
// top is AxisTop(8) = 10.
double TopValue(const ChartData& chart) {
  double top = 0;
  for (size_t i = 0; i < chart.labels.size(); ++i) {
    double sum = 0;
    for (const BarSeries& s : chart.series) {
      const double v = i < s.values.size() ? s.values[i] : 0;
      sum = chart.stacked ? sum + v : std::max(sum, v);
    }
    top = std::max(top, sum);
  }
  return AxisTop(top);
}

}  // namespace

// Splits the plot's width evenly among the labels, in integers; with no labels there is one slot.
// For width 600 and 7 labels, bar 2 spans from 171 to 257 past the plot's left edge.
QRect BarSlot(const QRect& area, const ChartData& chart, const QFontMetrics& metrics, int bar) {
  const QRect plot = PlotArea(area, chart, metrics);
  const int bars = std::max(1, static_cast<int>(chart.labels.size()));
  const int x0 = plot.left() + bar * plot.width() / bars;
  const int x1 = plot.left() + (bar + 1) * plot.width() / bars;
  return {x0, plot.top(), x1 - x0, plot.height()};
}

void PaintChart(QPainter& p, const QRect& area, const ChartData& chart, const SlotColors& colors,
                const QPalette& palette) {
  // All layout uses the metrics of the painter's font at entry, for the bold title too.
  const QFontMetrics m = p.fontMetrics();
  const QColor text = palette.text().color();
  QFont bold = p.font();
  bold.setBold(true);
  const QFont plain = p.font();
  p.setFont(bold);
  p.setPen(text);
  p.drawText(QRect(area.left() + kChartMargin, area.top() + kChartMargin,
                   area.width() - 2 * kChartMargin, m.height()),
             Qt::AlignLeft | Qt::AlignVCenter, Q(chart.title));
  p.setFont(plain);
  // Returns the slot's colour, or the palette's highlight colour when the slot gives none.
  auto color = [&](int slot) {
    QColor c = colors ? colors(slot) : QColor();
    return c.isValid() ? c : palette.highlight().color();
  };
  // The legend, under the title, when there is more than one series.
  if (chart.series.size() > 1) {
    int x = area.left() + kChartMargin;
    // The legend row sits just under the title, in the extra line that PlotArea leaves when there
    // are two or more series.
    const int y = area.top() + kChartMargin + m.height() + kPad;
    for (const BarSeries& s : chart.series) {
      p.fillRect(QRect(x, y + (m.height() - kLegendSwatch) / 2, kLegendSwatch, kLegendSwatch),
                 color(s.color));
      x += kLegendSwatch + kPad;
      p.setPen(text);
      p.drawText(QPoint(x, y + m.ascent()), Q(s.name));
      // The next entry starts after this name plus three paddings.
      x += m.horizontalAdvance(Q(s.name)) + 3 * kPad;
    }
  }
  const QRect plot = PlotArea(area, chart, m);
  // At least kAxisSteps and never zero, so the divisions by top below are defined.
  const double top = TopValue(chart);
  // The value axis: lines and numbers.
  const QColor gridColor = palette.mid().color();
  for (int step = 0; step <= kAxisSteps; ++step) {
    // Step 0 is the solid baseline; the other steps are dotted.
    const int y = plot.bottom() - step * plot.height() / kAxisSteps;
    p.setPen(QPen(gridColor, 1, step == 0 ? Qt::SolidLine : Qt::DotLine));
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(text);
    // A top of 50 labels the steps 0, 12.5, 25, 37.5 and 50, with at most four significant digits.
    const double value = top * step / kAxisSteps;
    // The numbers are right-aligned into the strip left of the plot.
    p.drawText(QRect(area.left(), y - m.height() / 2, plot.left() - area.left() - kPad, m.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(value, 'g', 4));
  }
  const int bars = static_cast<int>(chart.labels.size());
  // With no labels, only the title, the legend and the axis are drawn.
  if (bars == 0) return;
  // Labels: as many as fit, evenly spread.
  int widest = 0;
  for (const std::string& label : chart.labels)
    widest = std::max(widest, m.horizontalAdvance(Q(label)) + kPad);
  const int slot = std::max(1, plot.width() / bars);
  // Labels are thinned so that none overlap: for a widest label of 70 and slots of 30, every is 3,
  // so bars 0, 3 and 6 are labelled.
  const int every = std::max(1, (widest + slot - 1) / slot);
  // Side-by-side series share one bar's width; stacked series share one column.
  const int groups = chart.stacked ? 1 : std::max(1, static_cast<int>(chart.series.size()));
  for (int bar = 0; bar < bars; ++bar) {
    const QRect s = BarSlot(area, chart, m, bar);
    // The bar takes 70% of its slot and is centred in it.
    const int barWidth = std::max(1, static_cast<int>(s.width() * kBarShare));
    const int x = s.left() + (s.width() - barWidth) / 2;
    double base = 0;
    double total = 0;
    for (size_t k = 0; k < chart.series.size(); ++k) {
      const BarSeries& series = chart.series[k];
      const double v = static_cast<size_t>(bar) < series.values.size()
                           ? series.values[static_cast<size_t>(bar)]
                           : 0;
      // The total follows TopValue's rule, so the number over a bar is the stack's height or the
      // tallest series.
      total = chart.stacked ? total + v : std::max(total, v);
      // Values of zero or less draw nothing.
      if (v <= 0) continue;
      // Heights scale from base to base + v: for a plot 200 high, top 10, base 3 and v 4, the
      // segment runs from 60 to 140 pixels above the baseline.
      const int y0 = plot.bottom() - static_cast<int>(std::lround(base * plot.height() / top));
      const int y1 =
          plot.bottom() - static_cast<int>(std::lround((base + v) * plot.height() / top));
      // Side by side, each series gets an equal share: a bar 42 wide with 3 series gives 14 pixels
      // each, series k starting at x + 14k.
      const int w = barWidth / groups;
      const int left = chart.stacked ? x : x + static_cast<int>(k) * w;
      // Every series of the alert bar is drawn in the alert colour.
      const QColor fill = bar == chart.alertBar ? color(chart.alertColor) : color(series.color);
      p.fillRect(QRect(QPoint(left, y1), QPoint(left + w - 1, y0)), fill);
      // Each segment is outlined in a darker shade of its fill.
      p.setPen(fill.darker(140));
      p.drawRect(QRect(QPoint(left, y1), QPoint(left + w - 1, y0)));
      if (chart.stacked) base += v;
    }
    // The total is printed over the bar only when its text fits the slot's width.
    if (total > 0 && m.horizontalAdvance(QString::number(total)) <= s.width()) {
      const int y = plot.bottom() - static_cast<int>(std::lround(total * plot.height() / top));
      p.setPen(text);
      p.drawText(QRect(s.left(), y - m.height() - 1, s.width(), m.height()), Qt::AlignCenter,
                 QString::number(total, 'g', 6));
    }
    // The label's box reaches one slot beyond each side, so a label wider than its slot can use
    // the neighbouring slots that thinning leaves empty.
    if (bar % every == 0) {
      p.setPen(text);
      p.drawText(QRect(s.left() - slot, plot.bottom() + kPad, s.width() + 2 * slot, m.height()),
                 Qt::AlignHCenter | Qt::AlignTop, Q(chart.labels[static_cast<size_t>(bar)]));
    }
  }
}

}  // namespace vt::qtk
