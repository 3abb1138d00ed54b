#pragma once
// The day grid and the bar chart of the Qt toolkit: drawn with QPainter, fed plain data.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "gui/toolkit.h"

class QMimeData;
class QPainter;

namespace vt::qtk {

// Colour slots as colours (invalid for -1 or an undefined slot).
using SlotColors = std::function<QColor(int slot)>;

// Days in rows of a week under a header of weekday names. An item is dragged to another cell
// with the mouse; a click, a right press and a drop are told through the callbacks with the
// cell and item under the mouse in hit().
class DayGridWidget : public QWidget {
  Q_OBJECT

 public:
  DayGridWidget(QWidget* parent, SlotColors colors);
  void SetCells(const std::vector<std::string>& headers, const std::vector<GridCell>& cells);
  void SetFocusCell(GridHit focus, int target);
  GridHit hit() const { return hit_; }
  // The cell and item at a point of the widget ({-1, -1} outside the cells).
  GridHit HitAt(const QPoint& pos) const;
  QRect CellRect(int cell) const;
  // The rectangle of an item (items.size(): the "more" text) of a cell.
  QRect ItemRect(int cell, int item) const;

  // An item dropped at pos (the drag's data from this grid); false when it is none of ours or
  // falls outside the cells.
  bool DropAt(const QMimeData* mime, const QPoint& pos);

  std::function<void(int cell)> clicked;
  std::function<void(int toCell)> dropped;
  std::function<void()> rightPressed;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int Columns() const;
  int Rows() const;
  int HeaderHeight() const;
  int LineHeight() const;

  SlotColors colors_;
  std::vector<std::string> headers_;
  std::vector<GridCell> cells_;
  GridHit hit_;
  GridHit focus_;
  int target_ = -1;
  int dropTarget_ = -1;  // the cell under a drag
  QPoint pressPos_;
  GridHit pressed_;
};

// Bars of one or more series with their labels, a value axis and a legend.
class BarChartWidget : public QWidget {
  Q_OBJECT

 public:
  BarChartWidget(QWidget* parent, SlotColors colors);
  void SetChart(const ChartData& chart);
  const ChartData& chart() const { return chart_; }
  // The bar at a point, -1 for none.
  int BarAt(const QPoint& pos) const;

  std::function<void(int bar)> clicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SlotColors colors_;
  ChartData chart_;
};

// Draws a chart into area (for the screen, a PDF page or a picture).
void PaintChart(QPainter& painter, const QRect& area, const ChartData& chart,
                const SlotColors& colors, const QPalette& palette);
// The rectangle of bar i in a chart drawn into area.
QRect BarSlot(const QRect& area, const ChartData& chart, const QFontMetrics& metrics, int bar);

}  // namespace vt::qtk
