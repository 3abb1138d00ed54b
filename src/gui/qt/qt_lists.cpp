// QtToolkit: list boxes, report lists and drop-down lists.
#include "gui/qt/qt_toolkit.h"

#include <QCollator>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include "gui/qt/qt_report_model.h"
#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

// ============================================================================ lists

namespace {

// Each cast yields null when the widget is of another kind, so the if/else chains below pick their
// branch by the control's actual widget type: table with model, list box or combo box.
QTableView* TableOf(QWidget* w) { return qobject_cast<QTableView*>(w); }
QListWidget* ListOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
QComboBox* ComboOf(QWidget* w) { return qobject_cast<QComboBox*>(w); }

// The role under which list-box items keep their int32 value. Combo boxes store theirs through
// addItem's user data, which Qt keeps under Qt::UserRole, so the two kinds use different roles.
constexpr int kValueRole = Qt::UserRole + 1;

}  // namespace

// Applies only to report lists, meaning controls with a model. Widths arrive in cells and are set
// in pixels through ToPixelsX. Every column is shown again, and the remembered hidden widths are
// dropped because they belonged to the old columns.
void QtToolkit::SetColumns(const std::string& form, int id, const std::vector<Column>& cols) {
  Control* c = Find(form, id);
  if (!c || !c->model) return;
  QStringList captions;
  for (const Column& col : cols) captions << Q(col.caption);
  c->model->SetColumns(captions);
  auto* view = TableOf(c->widget);
  c->hiddenWidths.clear();
  for (size_t i = 0; i < cols.size(); ++i) {
    view->setColumnHidden(static_cast<int>(i), false);
    view->setColumnWidth(static_cast<int>(i), ToPixelsX(cols[i].width));
  }
}

// Empty for an unknown control or one without a model, and for whatever column the model itself
// rejects.
std::string QtToolkit::ColumnCaption(const std::string& form, int id, int column) const {
  Control* c = Find(form, id);
  return c && c->model ? S(c->model->Caption(column)) : "";
}

void QtToolkit::ClearRows(const std::string& form, int id) {
  Control* c = Find(form, id);
  if (!c) return;
  // The guard over programmatic_ lasts until the function returns, covering the whole change; the
  // calls here that add, remove, select or reorder rows take one.
  ProgramChange guard(programmatic_);
  if (c->model)
    c->model->Clear();
  else if (auto* list = ListOf(c->widget))
    list->clear();
  else if (auto* combo = ComboOf(c->widget))
    combo->clear();
}

// Returns the new row's index, or -1 for an unknown control or a widget of none of the three
// kinds; a model reports its own index from Append.
int QtToolkit::AddRow(const std::string& form, int id, const std::string& text, int32_t value) {
  Control* c = Find(form, id);
  if (!c) return -1;
  ProgramChange guard(programmatic_);
  if (c->model) return c->model->Append(Q(text), value);
  if (auto* list = ListOf(c->widget)) {
    auto* item = new QListWidgetItem(Q(text));
    item->setData(kValueRole, value);
    list->addItem(item);
    return list->count() - 1;
  }
  if (auto* combo = ComboOf(c->widget)) {
    combo->addItem(Q(text), value);
    return combo->count() - 1;
  }
  return -1;
}

// For list and combo boxes the row is clamped into 0..count, so -1 inserts at the top and a row
// past the end appends: with 3 items, row 7 becomes index 3. A model handles its own range.
void QtToolkit::InsertRow(const std::string& form, int id, int row, const std::string& text,
                          int32_t value) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Insert(row, Q(text), value);
  } else if (auto* list = ListOf(c->widget)) {
    auto* item = new QListWidgetItem(Q(text));
    item->setData(kValueRole, value);
    list->insertItem(std::clamp(row, 0, list->count()), item);
  } else if (auto* combo = ComboOf(c->widget)) {
    combo->insertItem(std::clamp(row, 0, combo->count()), Q(text), value);
  }
}

// Out-of-range rows are ignored. takeItem returns ownership of the item, which is why it is
// deleted here.
void QtToolkit::RemoveRow(const std::string& form, int id, int row) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Remove(row);
  } else if (auto* list = ListOf(c->widget)) {
    if (row >= 0 && row < list->count()) delete list->takeItem(row);
  } else if (auto* combo = ComboOf(c->widget)) {
    if (row >= 0 && row < combo->count()) combo->removeItem(row);
  }
}

int QtToolkit::RowCount(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) return c->model->Rows();
  if (auto* list = ListOf(c->widget)) return list->count();
  if (auto* combo = ComboOf(c->widget)) return combo->count();
  return 0;
}

// List and combo boxes have a single column, so text for any other column is dropped.
// QListWidget::item returns null for a row out of range, which skips the change.
void QtToolkit::SetCell(const std::string& form, int id, int row, int column,
                        const std::string& text) {
  Control* c = Find(form, id);
  if (!c) return;
  if (c->model) {
    c->model->SetCell(row, column, Q(text));
  } else if (column == 0) {
    if (auto* list = ListOf(c->widget)) {
      if (auto* item = list->item(row)) item->setText(Q(text));
    } else if (auto* combo = ComboOf(c->widget)) {
      if (row >= 0 && row < combo->count()) combo->setItemText(row, Q(text));
    }
  }
}

// The same single-column rule as SetCell; any column but 0 reads as empty for lists and combos.
std::string QtToolkit::Cell(const std::string& form, int id, int row, int column) const {
  Control* c = Find(form, id);
  if (!c) return "";
  if (c->model) return S(c->model->Cell(row, column));
  if (column != 0) return "";
  if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    return item ? S(item->text()) : "";
  }
  if (auto* combo = ComboOf(c->widget))
    return row >= 0 && row < combo->count() ? S(combo->itemText(row)) : "";
  return "";
}

void QtToolkit::SetRowValue(const std::string& form, int id, int row, int32_t value) {
  Control* c = Find(form, id);
  if (!c) return;
  if (c->model) {
    c->model->SetValue(row, value);
  } else if (auto* list = ListOf(c->widget)) {
    if (auto* item = list->item(row)) item->setData(kValueRole, value);
  } else if (auto* combo = ComboOf(c->widget)) {
    if (row >= 0 && row < combo->count()) combo->setItemData(row, value);
  }
}

// Reads 0 for an unknown control or a missing row, the same as a stored value of 0.
int32_t QtToolkit::RowValue(const std::string& form, int id, int row) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) return c->model->Value(row);
  if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    return item ? item->data(kValueRole).toInt() : 0;
  }
  if (auto* combo = ComboOf(c->widget))
    return row >= 0 && row < combo->count() ? combo->itemData(row).toInt() : 0;
  return 0;
}

// Sync runs first so the spans reflect the view. The spans are inclusive, so spans (2,4) and (7,7)
// count 3 + 1 = 4. A combo counts its current item as its one selected row.
int QtToolkit::SelectedCount(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return 0;
  if (c->model) {
    c->model->Sync();
    int n = 0;
    for (const auto& [top, bottom] : c->model->SelectedSpans()) n += bottom - top + 1;
    return n;
  }
  if (auto* list = ListOf(c->widget)) return static_cast<int>(list->selectedItems().size());
  if (auto* combo = ComboOf(c->widget)) return combo->currentIndex() >= 0 ? 1 : 0;
  return 0;
}

int QtToolkit::NextSelected(const std::string& form, int id, int after) const {
  Control* c = Find(form, id);
  if (!c) return -1;
  if (c->model) {
    c->model->Sync();
    // The intervals are kept between calls, so a loop over the selection is one pass.
    const auto& spans = c->model->SelectedSpans();
    // The spans must be sorted and disjoint. upper_bound finds the first span whose bottom lies
    // beyond after, and the result is that span's top or after+1, whichever is larger. With spans
    // (2,4),(7,9): after -1 gives 2, after 3 gives 4, after 4 gives 7, and after 9 gives -1.
    const auto next = std::upper_bound(spans.begin(), spans.end(), after,
                                       [](int row, const auto& span) { return row < span.second; });
    return next == spans.end() ? -1 : std::max(next->first, after + 1);
  }
  if (auto* list = ListOf(c->widget)) {
    // Scans list items from after+1, so repeated calls walk the selection upward in row order.
    for (int i = std::max(0, after + 1); i < list->count(); ++i)
      if (list->item(i)->isSelected()) return i;
    return -1;
  }
  if (auto* combo = ComboOf(c->widget))
    return combo->currentIndex() > after ? combo->currentIndex() : -1;
  return -1;
}

void QtToolkit::SelectRow(const std::string& form, int id, int row, bool selected) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    QModelIndex index = c->model->index(row, 0);
    if (!index.isValid()) return;
    // In single selection, ClearAndSelect drops the previous row. The Rows flag stretches the
    // selection across the whole row.
    const bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
    QItemSelectionModel::SelectionFlags flags =
        selected ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                 : QItemSelectionModel::Deselect;
    view->selectionModel()->select(index, flags | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection. It is set in single mode,
    // or when nothing is current yet.
    if (selected && (single || !view->selectionModel()->currentIndex().isValid()))
      view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  } else if (auto* list = ListOf(c->widget)) {
    auto* item = list->item(row);
    if (!item) return;
    // In single mode, making the item current also moves the selection to it; otherwise only this
    // item's flag changes.
    if (selected && list->selectionMode() == QAbstractItemView::SingleSelection)
      list->setCurrentItem(item);
    else
      item->setSelected(selected);
  } else if (auto* combo = ComboOf(c->widget)) {
    // Deselecting a combo clears it only when the given row is the current one.
    if (selected)
      combo->setCurrentIndex(row);
    else if (combo->currentIndex() == row)
      combo->setCurrentIndex(-1);
  }
}

void QtToolkit::SelectAll(const std::string& form, int id, bool selected) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    // Selecting all is ignored in single-selection views and for combos. Clearing always works.
    if (!selected) {
      view->selectionModel()->clearSelection();
    } else if (view->selectionMode() != QAbstractItemView::SingleSelection &&
               c->model->Rows() > 0) {
      // One range from the first cell to the last row's last column; max(0, …) keeps the column
      // index from going negative.
      QItemSelection all(
          c->model->index(0, 0),
          c->model->index(c->model->Rows() - 1, std::max(0, c->model->ColumnCount() - 1)));
      view->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  } else if (auto* list = ListOf(c->widget)) {
    if (!selected)
      list->clearSelection();
    else if (list->selectionMode() != QAbstractItemView::SingleSelection)
      list->selectAll();
  } else if (auto* combo = ComboOf(c->widget)) {
    if (!selected) combo->setCurrentIndex(-1);
  }
}

std::vector<int> QtToolkit::SelectedRows(const std::string& form, int id) const {
  std::vector<int> out;
  Control* c = Find(form, id);
  if (!c) return out;
  if (c->model) {
    c->model->Sync();
    for (const auto& [top, bottom] : c->model->SelectedSpans())
      for (int r = top; r <= bottom; ++r) out.push_back(r);
    return out;
  }
  // Non-model controls are walked with NextSelected from -1, so the rows come out in ascending
  // order, as they do from the model's spans.
  for (int r = NextSelected(form, id, -1); r >= 0; r = NextSelected(form, id, r)) out.push_back(r);
  return out;
}

void QtToolkit::SetSelectedRows(const std::string& form, int id, const std::vector<int>& rows) {
  Control* c = Find(form, id);
  if (!c) return;
  // Lists and combos are cleared, then each row is selected in turn. In single mode each SelectRow
  // replaces the last, so the final row given wins.
  if (!c->model) {
    SelectAll(form, id, false);
    for (int r : rows) SelectRow(form, id, r, true);
    return;
  }
  ProgramChange guard(programmatic_);
  c->model->Sync();
  auto* view = TableOf(c->widget);
  std::vector<int> sorted;
  sorted.reserve(rows.size());
  // Out-of-range rows are dropped and the rest sorted. In single mode only the lowest row remains.
  for (int r : rows)
    if (r >= 0 && r < c->model->Rows()) sorted.push_back(r);
  std::sort(sorted.begin(), sorted.end());
  if (sorted.size() > 1 && view->selectionMode() == QAbstractItemView::SingleSelection)
    sorted.resize(1);
  // Runs of neighbouring rows become one range each: one change of the selection in all.
  QItemSelection selection;
  const int lastColumn = std::max(0, c->model->ColumnCount() - 1);
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] <= sorted[j] + 1) ++j;
    selection.append(
        QItemSelectionRange(c->model->index(sorted[i], 0), c->model->index(sorted[j], lastColumn)));
    i = j + 1;
  }
  QItemSelectionModel* model = view->selectionModel();
  // ClearAndSelect replaces the whole previous selection, and an empty list clears it.
  model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!sorted.empty() && !model->currentIndex().isValid())
    model->setCurrentIndex(c->model->index(sorted.front(), 0), QItemSelectionModel::NoUpdate);
}

int QtToolkit::CurrentRow(const std::string& form, int id) const {
  Control* c = Find(form, id);
  if (!c) return -1;
  // Combos are checked before the model, so a combo always reports its current index.
  if (auto* combo = ComboOf(c->widget)) return combo->currentIndex();
  if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    // In single selection the selected row is reported rather than the focus index, since the two
    // can differ; it is the first interval's top.
    if (view->selectionMode() == QAbstractItemView::SingleSelection) {
      auto spans = SelectedIntervals(view->selectionModel());
      return spans.empty() ? -1 : spans.front().first;
    }
    QModelIndex current = view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
  }
  if (auto* list = ListOf(c->widget)) {
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) return i;
      return -1;
    }
    return list->currentRow();
  }
  return -1;
}

void QtToolkit::SetCurrentRow(const std::string& form, int id, int row) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (auto* combo = ComboOf(c->widget)) {
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : -1);
  } else if (c->model) {
    c->model->Sync();
    auto* view = TableOf(c->widget);
    QModelIndex index = c->model->index(row, 0);
    // A row out of range clears both the selection and the current index.
    if (!index.isValid()) {
      view->selectionModel()->clear();
      return;
    }
    // Makes the row current, selects only that row, and scrolls it into view.
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
  } else if (auto* list = ListOf(c->widget)) {
    if (row < 0 || row >= list->count()) {
      list->clearSelection();
      list->setCurrentRow(-1);
    } else {
      list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      list->scrollToItem(list->item(row));
    }
  }
}

void QtToolkit::SortRows(const std::string& form, int id, int column, bool descending) {
  Control* c = Find(form, id);
  if (!c) return;
  ProgramChange guard(programmatic_);
  if (c->model) {
    c->model->Sort(column, descending);
    if (auto* view = TableOf(c->widget)) {
      QHeaderView* header = view->horizontalHeader();
      // A negative column hides the sort indicator; any other column shows it with the chosen
      // direction.
      header->setSortIndicatorShown(column >= 0);
      header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    return;
  }
  // Lists and combos sort only by their single column.
  if (column != 0) return;
  const QCollator collator = qtk::ListCollator();
  auto sortItems = [&collator, descending](std::vector<std::pair<QString, QVariant>>& items) {
    // Items holding only whitespace sort after all others in either direction. A stable sort keeps
    // equal items in their old order: descending, "b","","a" becomes "b","a","".
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
      // Blank items go last either way.
      if (const bool blank = a.first.trimmed().isEmpty(); blank != b.first.trimmed().isEmpty())
        return !blank;
      int r = collator.compare(a.first, b.first);
      return descending ? r > 0 : r < 0;
    });
  };
  if (auto* list = ListOf(c->widget)) {
    std::vector<std::pair<QString, QVariant>> items;
    items.reserve(static_cast<size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
      items.emplace_back(list->item(i)->text(), list->item(i)->data(kValueRole));
    sortItems(items);
    // Text and value are written back by position while the item objects stay in place, so any
    // other per-position state is untouched.
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setText(items[static_cast<size_t>(i)].first);
      list->item(i)->setData(kValueRole, items[static_cast<size_t>(i)].second);
    }
  } else if (auto* combo = ComboOf(c->widget)) {
    std::vector<std::pair<QString, QVariant>> items;
    items.reserve(static_cast<size_t>(combo->count()));
    for (int i = 0; i < combo->count(); ++i)
      items.emplace_back(combo->itemText(i), combo->itemData(i));
    sortItems(items);
    for (int i = 0; i < combo->count(); ++i) {
      combo->setItemText(i, items[static_cast<size_t>(i)].first);
      combo->setItemData(i, items[static_cast<size_t>(i)].second);
    }
  }
}

int QtToolkit::PlaceRow(const std::string& form, int id, int row) {
  Control* c = Find(form, id);
  // Without a model the row comes back unchanged.
  if (!c || !c->model) return row;
  ProgramChange guard(programmatic_);
  return c->model->Place(row);
}

std::vector<int> QtToolkit::RowsOfValues(const std::string& form, int id,
                                         const std::vector<int32_t>& values) const {
  Control* c = Find(form, id);
  if (c && c->model) return c->model->RowsOf(values);
  // The result runs parallel to values, with -1 for a value no row holds.
  std::vector<int> rows(values.size(), -1);
  const int count = RowCount(form, id);
  // Rows holding values 5,7,5 and a request for {5,9} give {0,-1}. Each value is compared against
  // every row, and each RowValue finds the control again.
  for (int r = count - 1; r >= 0; --r) {  // from the end, so the first row holding it wins
    const int32_t value = RowValue(form, id, r);
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == value) rows[i] = r;
  }
  return rows;
}

void QtToolkit::SetRedraw(const std::string& form, int id, bool redraw) {
  Control* c = Find(form, id);
  if (!c || !c->widget) return;
  ProgramChange guard(programmatic_);
  // A model is suspended or resumed along with the widget's painting. Re-enabling also asks for a
  // repaint through update().
  if (c->model) {
    if (redraw)
      c->model->Resume();
    else
      c->model->Suspend();
  }
  c->widget->setUpdatesEnabled(redraw);
  if (redraw) c->widget->update();
}

CellRect QtToolkit::CellBounds(const std::string& formName, int id, int row, int column) const {
  Form* form = FindForm(formName);
  Control* c = Find(formName, id);
  if (!form || !c || !c->model) return {};
  c->model->Sync();
  auto* view = TableOf(c->widget);
  QModelIndex index = c->model->index(row, column);
  if (!index.isValid()) return {};
  // The cell rectangle in viewport coordinates is mapped onto the form's client area, then
  // converted to cells. An invalid row or column gives an empty CellRect.
  QRect r = view->visualRect(index);
  QPoint topLeft = view->viewport()->mapTo(form->client, r.topLeft());
  return ToCells(QRect(topLeft, r.size()));
}

// ---- columns the user arranges

namespace {

QHeaderView* HeaderOf(QWidget* w) {
  auto* view = TableOf(w);
  // Null for any widget that is not a table view.
  return view ? view->horizontalHeader() : nullptr;
}

template <class Control>
bool HasColumn(const Control* c, int column) {
  // True only for a control with a model and a column within 0..ColumnCount-1.
  return c && c->model && column >= 0 && column < c->model->ColumnCount();
}

}  // namespace

void QtToolkit::SetColumnShown(const std::string& form, int id, int column, bool shown) {
  Control* c = Find(form, id);
  if (!HasColumn(c, column)) return;
  auto* view = TableOf(c->widget);
  // Already in the requested state: nothing changes.
  if (view->isColumnHidden(column) == !shown) return;
  // A hidden column keeps the width it comes back with.
  c->hiddenWidths.resize(static_cast<size_t>(c->model->ColumnCount()), 0);
  if (!shown) c->hiddenWidths[static_cast<size_t>(column)] = view->columnWidth(column);
  view->setColumnHidden(column, !shown);
  if (shown && c->hiddenWidths[static_cast<size_t>(column)] > 0)
    view->setColumnWidth(column, c->hiddenWidths[static_cast<size_t>(column)]);
}

bool QtToolkit::ColumnShown(const std::string& form, int id, int column) const {
  Control* c = Find(form, id);
  return HasColumn(c, column) && !TableOf(c->widget)->isColumnHidden(column);
}

void QtToolkit::SetColumnOrder(const std::string& form, int id, const std::vector<int>& order) {
  Control* c = Find(form, id);
  if (!c || !c->model) return;
  QHeaderView* header = HeaderOf(c->widget);
  int place = 0;
  for (int column : order) {
    // Each listed column moves to the next place from the left. One already placed, say named
    // twice, is skipped, so it never moves back. With 3 columns, order {2,0} gives visual order
    // 2,0,1; unlisted columns keep their relative order after the listed ones.
    if (!HasColumn(c, column) || header->visualIndex(column) < place) continue;  // named twice
    header->moveSection(header->visualIndex(column), place++);
  }
}

std::vector<int> QtToolkit::ColumnOrder(const std::string& form, int id) const {
  Control* c = Find(form, id);
  std::vector<int> out;
  if (!c || !c->model) return out;
  QHeaderView* header = HeaderOf(c->widget);
  // The logical column at each visual position from left to right, hidden columns included.
  for (int v = 0; v < c->model->ColumnCount(); ++v) out.push_back(header->logicalIndex(v));
  return out;
}

void QtToolkit::SetColumnWidth(const std::string& form, int id, int column, double cells) {
  Control* c = Find(form, id);
  if (!HasColumn(c, column)) return;
  // Negative widths are clamped to 0.
  const int pixels = ToPixelsX(std::max(0.0, cells));
  auto* view = TableOf(c->widget);
  c->givenWidths.resize(static_cast<size_t>(c->model->ColumnCount()), 0);
  // givenWidths keeps the requested pixels for ColumnWidth's stretched-last-column case.
  c->givenWidths[static_cast<size_t>(column)] = pixels;
  // A hidden column only stores the width, to be applied when SetColumnShown shows it again.
  if (view->isColumnHidden(column)) {
    c->hiddenWidths.resize(static_cast<size_t>(c->model->ColumnCount()), 0);
    c->hiddenWidths[static_cast<size_t>(column)] = pixels;
  } else {
    view->setColumnWidth(column, pixels);
  }
}

namespace {

// The logical index of the rightmost column shown, -1 for none.
int LastShownColumn(const QHeaderView* header) {
  // Walks visual positions from the right and returns the first section not hidden, by its logical
  // index.
  for (int v = header->count() - 1; v >= 0; --v)
    if (const int column = header->logicalIndex(v); !header->isSectionHidden(column)) return column;
  return -1;
}

}  // namespace

double QtToolkit::ColumnWidth(const std::string& form, int id, int column) const {
  Control* c = Find(form, id);
  if (!HasColumn(c, column)) return 0;
  auto* view = TableOf(c->widget);
  const size_t at = static_cast<size_t>(column);
  // A hidden column reports its remembered width rather than the view's. A hidden column with none
  // remembered reports the view's width.
  int pixels = view->isColumnHidden(column) && at < c->hiddenWidths.size()
                   ? c->hiddenWidths[at]
                   : view->columnWidth(column);
  // The stretched last column: the width it was given, as long as it is not narrower.
  const QHeaderView* header = view->horizontalHeader();
  // Stretching widens the last shown column to fill the view, so the smaller of the actual and the
  // given width is reported. Given 120 px and stretched to 300, it reports 120; shrunk to 90, it
  // reports 90.
  if (header->stretchLastSection() && !view->isColumnHidden(column) && at < c->givenWidths.size() &&
      c->givenWidths[at] > 0 && LastShownColumn(header) == column)
    pixels = std::min(pixels, c->givenWidths[at]);
  // Pixels are turned back into cells by dividing by kCellWidth.
  return static_cast<double>(pixels) / kCellWidth;
}

std::string QtToolkit::CellTooltip(const std::string& form, int id, int row, int column) const {
  Control* c = Find(form, id);
  if (!HasColumn(c, column) || row < 0 || row >= c->model->Rows()) return "";
  const QString text = c->model->Cell(row, column);
  auto* view = TableOf(c->widget);
  // The room the view's item drawing leaves for the text: the cell less its margins.
  const int margins =
      2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  const int room = view->columnWidth(column) - margins;
  return QFontMetrics(view->font()).horizontalAdvance(text) > room ? S(text) : "";
}

int QtToolkit::ClickedColumn(const std::string& form, int id) const {
  Control* c = Find(form, id);
  // Returns the column recorded on the control, or -1 for an unknown control.
  return c ? c->clickedColumn : -1;
}

int QtToolkit::PressedRow(const std::string& form, int id) const {
  Control* c = Find(form, id);
  // Returns the row recorded on the control, or -1 for an unknown control.
  return c ? c->pressedRow : -1;
}

}  // namespace vt
