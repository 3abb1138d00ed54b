/*
 * Holds the rows of a report list and serves them to a Qt view, and keeps viewRows_, the number of
 * rows the view has been told about, apart from the real vector. Outside Suspend, each change
 * first calls Sync and then sends the matching insert, remove, move, layout or dataChanged
 * signals. While suspended, changes touch only the vector, and anything but an append sets
 * needsReset_. At Resume, Sync sends either one reset or one insert for the new tail. Sort records
 * a column and direction that Place reuses, and both order texts with ListCollator. The selected
 * row intervals are cached until the selection or the rows change.
 */
#include "gui/qt/qt_report_model.h"

#include <QBrush>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace vt::qtk {

QCollator ListCollator() {
  // The user's locale; without one (the C locale compares code points) the common order of
  // the Latin script.
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Numeric mode compares runs of digits by value, so "item2" sorts before "item10".
  collator.setNumericMode(true);
  collator.setIgnorePunctuation(false);
  return collator;
}

std::vector<std::pair<int, int>> SelectedIntervals(const QItemSelectionModel* model) {
  std::vector<std::pair<int, int>> spans;
  if (!model) return spans;
  // Example: the ranges 5–7, 2–3 and 8–9 sort to (2,3), (5,7), (8,9). Then 5 > 3+1 starts a new
  // interval, while 8 <= 7+1 joins (5,7) into (5,9). The result is (2,3), (5,9).
  for (const QItemSelectionRange& range : model->selection())
    if (range.isValid()) spans.emplace_back(range.top(), range.bottom());
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

ReportModel::ReportModel(QObject* parent) : QAbstractTableModel(parent) {
  // Anything that moves, adds or takes rows may move the selection with them.
  const auto forget = [this] { spansKnown_ = false; };
  connect(this, &QAbstractItemModel::modelReset, this, forget);
  connect(this, &QAbstractItemModel::rowsInserted, this, forget);
  connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(this, &QAbstractItemModel::layoutChanged, this, forget);
}

void ReportModel::WatchSelection(QItemSelectionModel* selection) {
  selection_ = selection;
  spansKnown_ = false;
  connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { spansKnown_ = false; });
}

const std::vector<std::pair<int, int>>& ReportModel::SelectedSpans() {
  if (!spansKnown_) {
    // The merge runs only after an invalidation; until then repeated questions return the cached
    // vector.
    spans_ = SelectedIntervals(selection_);
    spansKnown_ = true;
  }
  return spans_;
}

void ReportModel::SetColumns(const QStringList& captions) {
  beginResetModel();
  captions_ = captions;
  // The reset lets the view take every row at once, including rows added while suspended, so any
  // pending reset is no longer needed.
  viewRows_ = static_cast<int>(rows_.size());
  needsReset_ = false;
  endResetModel();
}

QString ReportModel::Caption(int column) const {
  if (column < 0 || column >= captions_.size()) return {};
  return captions_[column];
}

void ReportModel::Clear() {
  beginResetModel();
  rows_.clear();
  viewRows_ = 0;
  needsReset_ = false;
  endResetModel();
}

int ReportModel::Append(const QString& text, int32_t value) {
  int row = static_cast<int>(rows_.size());
  if (suspended_) {
    // A suspended append only grows the vector; viewRows_ stays behind, and Sync later announces
    // the tail as one insert.
    rows_.push_back(Row{{text}, value});
    return row;
  }
  // Sync first, so the view already counts every earlier row before it is told that the new one
  // sits at index row.
  Sync();
  beginInsertRows(QModelIndex(), row, row);
  rows_.push_back(Row{{text}, value});
  viewRows_ = row + 1;
  endInsertRows();
  return row;
}

void ReportModel::Insert(int row, const QString& text, int32_t value) {
  // Example: a row of -5 becomes 0, and any row past the end becomes Rows(), an append.
  row = std::clamp(row, 0, Rows());
  if (suspended_) {
    rows_.insert(rows_.begin() + row, Row{{text}, value});
    // An insert in the middle shifts rows the view already shows, which only a reset can express
    // later.
    needsReset_ = true;
    return;
  }
  Sync();
  beginInsertRows(QModelIndex(), row, row);
  rows_.insert(rows_.begin() + row, Row{{text}, value});
  viewRows_ = Rows();
  endInsertRows();
}

void ReportModel::Remove(int row) {
  if (!Valid(row)) return;
  if (suspended_) {
    rows_.erase(rows_.begin() + row);
    needsReset_ = true;
    return;
  }
  Sync();
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  viewRows_ = Rows();
  endRemoveRows();
}

void ReportModel::SetCell(int row, int column, const QString& text) {
  if (!Valid(row) || column < 0) return;
  auto& cells = rows_[static_cast<size_t>(row)].cells;
  // Cells grow to reach the column, so columns beyond the captions are stored too.
  if (static_cast<int>(cells.size()) <= column) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = text;
  // Rows that the view has not been told about yet get no signal; the later insert or reset shows
  // their text.
  if (!suspended_ && row < viewRows_ &&
      column < ColumnCount()) {  // beyond the columns: kept, not shown
    QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
  }
}

QString ReportModel::Cell(int row, int column) const {
  if (!Valid(row) || column < 0) return {};
  const auto& cells = rows_[static_cast<size_t>(row)].cells;
  return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : QString();
}

void ReportModel::SetValue(int row, int32_t value) {
  if (!Valid(row)) return;
  rows_[static_cast<size_t>(row)].value = value;
  // The value may change how the program colours the row.
  if (!suspended_ && row < viewRows_ && !captions_.isEmpty())
    emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

int32_t ReportModel::Value(int row) const {
  return Valid(row) ? rows_[static_cast<size_t>(row)].value : 0;
}

const QString& ReportModel::SortText(const Row& row) const {
  // Rows without the sort column, and every row when nothing is sorted, yield this empty string
  // and so count as blank.
  static const QString none;
  const auto column = static_cast<size_t>(sortColumn_);
  return sortColumn_ >= 0 && column < row.cells.size() ? row.cells[column] : none;
}

void ReportModel::Sort(int column, bool descending) {
  sortColumn_ = column;
  sortDescending_ = descending;
  const size_t n = rows_.size();
  // The column and direction are recorded even when no rows move, so a later Place still follows
  // them.
  if (n < 2 || column < 0) return;
  // One sort key per row, so 100,000 rows are collated once each, not once per comparison.
  const QCollator collator = ListCollator();
  std::vector<QCollatorSortKey> keys;
  std::vector<bool> blank;  // blank cells go last either way
  keys.reserve(n);
  blank.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const QString& cell = SortText(rows_[i]);
    keys.push_back(collator.sortKey(cell));
    blank.push_back(cell.trimmed().isEmpty());
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  if (descending) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const auto x = static_cast<size_t>(a), y = static_cast<size_t>(b);
      if (blank[x] != blank[y]) return !blank[x];
      // The descending case swaps the arguments; because the sort is stable, rows with equal keys
      // keep their old order in both directions.
      return keys[y].compare(keys[x]) < 0;
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const auto x = static_cast<size_t>(a), y = static_cast<size_t>(b);
      if (blank[x] != blank[y]) return !blank[x];
      return keys[x].compare(keys[y]) < 0;
    });
  }
  std::vector<Row> sorted;
  sorted.reserve(n);
  // Example: ascending over "b", "", "a" gives the order [2, 0, 1], that is "a", "b", then the
  // blank row.
  for (int from : order) sorted.push_back(std::move(rows_[static_cast<size_t>(from)]));

  // Suspended, no persistent indexes are remapped; the reset at Resume replaces them.
  if (suspended_) {
    rows_ = std::move(sorted);
    needsReset_ = true;
    return;
  }
  Sync();
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  rows_ = std::move(sorted);
  std::vector<int> newRowOf(n);
  // newRowOf inverts order: with order [2, 0, 1], old row 2 is now 0, old row 0 is 1, and old row
  // 1 is 2.
  for (size_t i = 0; i < n; ++i) newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from)
    to.append(index(newRowOf[static_cast<size_t>(i.row())], i.column()));
  // Persistent indexes, such as the view's selection and current cell, move to the new rows of
  // their old rows.
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ReportModel::Place(int row) {
  if (!Valid(row) || sortColumn_ < 0) return row;
  // The others are in order: the row goes after the last of them that it does not come
  // before, found by halving (a few dozen comparisons among a million rows).
  const QCollator collator = ListCollator();
  const QString& text = SortText(rows_[static_cast<size_t>(row)]);
  const bool blank = text.trimmed().isEmpty();  // blank cells go last either way, as in Sort
  const auto comesBefore = [&](int other) {     // other's index among the rows without `row`
    const QString& theirs = SortText(rows_[static_cast<size_t>(other < row ? other : other + 1)]);
    if (const bool theirsBlank = theirs.trimmed().isEmpty(); blank != theirsBlank) return !blank;
    const int c = collator.compare(text, theirs);
    return sortDescending_ ? c > 0 : c < 0;
  };
  int low = 0;
  // The search covers Rows()-1 other rows, so the result ranges over 0..Rows()-1. It finds the
  // first other row that this row comes before, or the end when there is none. Equal texts
  // therefore place the row after them.
  int high = Rows() - 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    // Example: ascending rows "a", "c", "b" with row 2. mid 1 compares "b" with "c": it comes
    // before, so high becomes 1. mid 0 compares with "a": it does not, so low becomes 1. The row
    // moves to 1.
    if (comesBefore(mid))
      high = mid;
    else
      low = mid + 1;
  }
  const int to = low;
  if (to == row) return row;
  const auto rotate = [&] {
    const auto first = rows_.begin() + std::min(row, to);
    const auto last = rows_.begin() + std::max(row, to) + 1;
    // Moving up brings the last element of [to, row] to its front; moving down sends the first
    // element of [row, to] to its back.
    if (to < row)
      std::rotate(first, last - 1, last);
    else
      std::rotate(first, first + 1, last);
  };
  if (suspended_) {
    rotate();
    needsReset_ = true;
    return to;
  }
  Sync();
  // Qt names the row it goes before, counted among the rows as they are now.
  beginMoveRows(QModelIndex(), row, row, QModelIndex(), to > row ? to + 1 : to);
  rotate();
  endMoveRows();
  spansKnown_ = false;
  return to;
}

std::vector<int> ReportModel::RowsOf(const std::vector<int32_t>& values) const {
  std::vector<int> rows(values.size(), -1);
  std::unordered_map<int32_t, size_t> wanted;
  wanted.reserve(values.size());
  // emplace keeps the first position of a value that appears twice in values.
  for (size_t i = 0; i < values.size(); ++i) wanted.emplace(values[i], i);
  size_t left = wanted.size();
  // The scan stops as soon as every distinct value has its row.
  for (size_t r = 0; r < rows_.size() && left > 0; ++r) {
    const auto it = wanted.find(rows_[r].value);
    if (it == wanted.end() || rows[it->second] >= 0) continue;
    rows[it->second] = static_cast<int>(r);
    --left;
  }
  // A value asked for twice has the row of its first place in values; the others get it too.
  for (size_t i = 0; i < values.size(); ++i)
    if (rows[i] < 0) rows[i] = rows[wanted.at(values[i])];
  return rows;
}

void ReportModel::Suspend() { suspended_ = true; }

void ReportModel::Resume() {
  suspended_ = false;
  Sync();
}

void ReportModel::Sync() {
  // A pending reset also covers any appended tail, so it is chosen over the insert.
  if (needsReset_) {
    beginResetModel();
    viewRows_ = Rows();
    needsReset_ = false;
    endResetModel();
  } else if (viewRows_ < Rows()) {
    beginInsertRows(QModelIndex(), viewRows_, Rows() - 1);
    viewRows_ = Rows();
    endInsertRows();
  }
}

int ReportModel::rowCount(const QModelIndex& parent) const {
  // The view sees viewRows_, not rows_.size(), so rows appended while suspended stay hidden until
  // Sync.
  return parent.isValid() ? 0 : viewRows_;
}

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  // Validity is checked against the real vector, which may be shorter than viewRows_ after a
  // suspended Remove; such rows show nothing.
  if (!index.isValid() || !Valid(index.row())) return {};
  switch (role) {
    case Qt::DisplayRole: return Cell(index.row(), index.column());
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
      if (!colorQuery_) return {};
      QColor text, back;
      // The query runs once for each of the two roles, so twice for every cell that is drawn.
      colorQuery_(index.row(), index.column(), text, back);
      const QColor& c = role == Qt::BackgroundRole ? back : text;
      return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default: return {};
  }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Caption(section);
  return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells are never editable through the view.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace vt::qtk
