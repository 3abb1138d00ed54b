#pragma once
// The rows of a report-view list: a vector of rows, each with its cell texts and a hidden
// 32-bit value. While the program has switched repainting off (Suspend), rows are only
// appended to the vector and the view learns about them once, at Resume.
#include <QAbstractTableModel>
#include <QCollator>
#include <QColor>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vt::qtk {

// The rows of a selection, merged into ascending, disjoint intervals.
std::vector<std::pair<int, int>> SelectedIntervals(const QItemSelectionModel* model);

// How lists sort texts: in the user's language, without regard to case, numbers by value.
QCollator ListCollator();

class ReportModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Asked for the colours of a cell each time the view draws it; a colour left invalid
  // means the view's own.
  using ColorQuery = std::function<void(int row, int column, QColor& text, QColor& back)>;

  explicit ReportModel(QObject* parent = nullptr);

  void SetColorQuery(ColorQuery query) { colorQuery_ = std::move(query); }

  // ---- columns
  void SetColumns(const QStringList& captions);
  int ColumnCount() const { return static_cast<int>(captions_.size()); }
  QString Caption(int column) const;

  // ---- rows (program side; always the full, current data)
  int Rows() const { return static_cast<int>(rows_.size()); }
  void Clear();
  int Append(const QString& text, int32_t value);
  void Insert(int row, const QString& text, int32_t value);
  void Remove(int row);
  void SetCell(int row, int column, const QString& text);
  QString Cell(int row, int column) const;
  void SetValue(int row, int32_t value);
  int32_t Value(int row) const;
  // Stable sort by a column's text in ListCollator order; the view's selection follows its rows.
  void Sort(int column, bool descending);
  // Moves one row to where the last Sort puts it among the others, which keep their order;
  // returns its index (the same when nothing was sorted yet).
  int Place(int row);
  // The first row holding each value, -1 for none.
  std::vector<int> RowsOf(const std::vector<int32_t>& values) const;

  // ---- repainting
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }
  // Brings the view up to date with the rows while suspended (for selection operations).
  void Sync();

  // ---- the view's selection
  // The selection model of the view that shows these rows; its selected intervals are kept
  // from one question to the next until the selection or the rows change.
  void WatchSelection(QItemSelectionModel* selection);
  // SelectedIntervals of the watched selection (call Sync first).
  const std::vector<std::pair<int, int>>& SelectedSpans();

  // ---- QAbstractTableModel
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Row {
    std::vector<QString> cells;
    int32_t value = 0;
  };

  bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
  const QString& SortText(const Row& row) const;

  std::vector<Row> rows_;
  QStringList captions_;
  ColorQuery colorQuery_;
  // What the view knows: the number of rows it has been told about; while suspended, rows
  // beyond it are new and anything else that changed asks for a reset at Resume.
  int viewRows_ = 0;
  bool suspended_ = false;
  bool needsReset_ = false;
  int sortColumn_ = -1;  // the last Sort's column and direction
  bool sortDescending_ = false;
  QItemSelectionModel* selection_ = nullptr;
  std::vector<std::pair<int, int>> spans_;
  bool spansKnown_ = false;
};

}  // namespace vt::qtk
