// HeadlessToolkit: list boxes, report lists, drop-down lists and their drawing.
#include "gui/headless/headless_toolkit.h"

#include <algorithm>
#include <unordered_map>

#include "core/list_sort.h"
#include "gui/headless/headless_parts.h"

namespace vt {

// ---------------------------------------------------------------- lists

void HeadlessToolkit::SetColumns(const std::string& form, int id, const std::vector<Column>& cols) {
  // New columns are all shown, in their given order. Each row is cut or padded to one cell per
  // column, but never below one, so cells[0] always exists.
  if (Control* c = Target(form, id, "SetColumns")) {
    c->columns = cols;
    c->columnShown.assign(cols.size(), true);
    c->columnOrder.resize(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) c->columnOrder[i] = static_cast<int>(i);
    // For example, going from 3 columns to 2 drops each row's third cell, and going to 0 columns
    // leaves one cell.
    for (Row& r : c->rows) r.cells.resize(std::max<size_t>(1, cols.size()));
  }
}

namespace {

// A column index is valid from 0 up to, but not including, the column count.
bool HasColumn(const std::vector<Column>& cols, int column) {
  return column >= 0 && column < static_cast<int>(cols.size());
}

}  // namespace

void HeadlessToolkit::SetColumnShown(const std::string& form, int id, int column, bool shown) {
  Control* c = Target(form, id, "SetColumnShown");
  // A column out of range is ignored without a warning.
  if (c && HasColumn(c->columns, column)) c->columnShown[static_cast<size_t>(column)] = shown;
}

bool HeadlessToolkit::ColumnShown(const std::string& form, int id, int column) const {
  const Control* c = Source(form, id, "ColumnShown");
  return c && HasColumn(c->columns, column) && c->columnShown[static_cast<size_t>(column)];
}

void HeadlessToolkit::SetColumnOrder(const std::string& form, int id,
                                     const std::vector<int>& order) {
  Control* c = Target(form, id, "SetColumnOrder");
  if (!c) return;
  // The columns asked for come first, kept only if valid and not yet placed. The rest follow in
  // their earlier order. For example, from [0,1,2,3] the order [2,2,9,0] gives [2,0,1,3].
  std::vector<int> placed;
  for (int column : order)
    if (HasColumn(c->columns, column) &&
        std::find(placed.begin(), placed.end(), column) == placed.end())
      placed.push_back(column);
  for (int column : c->columnOrder)
    if (std::find(placed.begin(), placed.end(), column) == placed.end()) placed.push_back(column);
  c->columnOrder = std::move(placed);
}

std::vector<int> HeadlessToolkit::ColumnOrder(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ColumnOrder");
  return c ? c->columnOrder : std::vector<int>{};
}

void HeadlessToolkit::SetColumnWidth(const std::string& form, int id, int column, double cells) {
  Control* c = Target(form, id, "SetColumnWidth");
  // A negative width is stored as 0.
  if (c && HasColumn(c->columns, column))
    c->columns[static_cast<size_t>(column)].width = std::max(0.0, cells);
}

double HeadlessToolkit::ColumnWidth(const std::string& form, int id, int column) const {
  const Control* c = Source(form, id, "ColumnWidth");
  return c && HasColumn(c->columns, column) ? c->columns[static_cast<size_t>(column)].width : 0;
}

std::string HeadlessToolkit::CellTooltip(const std::string& form, int id, int row,
                                         int column) const {
  const Control* c = Source(form, id, "CellTooltip");
  // There is no tooltip for an out-of-range cell, or for text that fits its column.
  if (!c || !HasColumn(c->columns, column) || row < 0 || row >= static_cast<int>(c->rows.size()))
    return "";
  const auto& cells = c->rows[static_cast<size_t>(row)].cells;
  if (column >= static_cast<int>(cells.size())) return "";
  const std::string& text = cells[static_cast<size_t>(column)];
  // Half a cell of margin on each side, as a drawn cell has.
  const bool fits =
      TextWidth(c->desc.font, text) + 1 <= c->columns[static_cast<size_t>(column)].width;
  return fits ? "" : text;
}

int HeadlessToolkit::SortIndicator(const std::string& form, int id, bool& descending) const {
  const Control* c = Source(form, id, "SortIndicator");
  // With no control, descending is false and the column is -1. Only SortRows on a report list sets
  // these fields.
  descending = c && c->sortDescending;
  return c ? c->sortColumn : -1;
}

std::string HeadlessToolkit::ColumnCaption(const std::string& form, int id, int column) const {
  const Control* c = Source(form, id, "ColumnCaption");
  if (!c || column < 0 || column >= static_cast<int>(c->columns.size())) return "";
  return c->columns[column].caption;
}

std::vector<Column> HeadlessToolkit::Columns(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Columns");
  return c ? c->columns : std::vector<Column>{};
}

void HeadlessToolkit::ClearRows(const std::string& form, int id) {
  if (Control* c = Target(form, id, "ClearRows")) {
    c->rows.clear();
    // A current row of -1 means no row is current.
    c->current = -1;
  }
}

int HeadlessToolkit::AddRow(const std::string& form, int id, const std::string& text,
                            int32_t value) {
  Control* c = Target(form, id, "AddRow");
  if (!c) return -1;
  Row r;
  // A new row has one empty cell per column, at least one, with the text in the first.
  r.cells.assign(std::max<size_t>(1, c->columns.size()), "");
  r.cells[0] = text;
  r.value = value;
  c->rows.push_back(std::move(r));
  return static_cast<int>(c->rows.size()) - 1;
}

void HeadlessToolkit::InsertRow(const std::string& form, int id, int row, const std::string& text,
                                int32_t value) {
  Control* c = Target(form, id, "InsertRow");
  if (!c) return;
  // The position is clamped, so -5 inserts at the front and anything past the end appends. A
  // current row at or after that place moves down one.
  row = std::clamp(row, 0, static_cast<int>(c->rows.size()));
  Row r;
  r.cells.assign(std::max<size_t>(1, c->columns.size()), "");
  r.cells[0] = text;
  r.value = value;
  c->rows.insert(c->rows.begin() + row, std::move(r));
  if (c->current >= row) ++c->current;
}

void HeadlessToolkit::RemoveRow(const std::string& form, int id, int row) {
  Control* c = Target(form, id, "RemoveRow");
  if (!c) return;
  if (row < 0 || row >= static_cast<int>(c->rows.size())) {
    Warn("RemoveRow: " + Where(form, id) + " has no row " + std::to_string(row));
    return;
  }
  c->rows.erase(c->rows.begin() + row);
  // Removing the current row leaves no current row. A current row after it shifts up one.
  if (c->current == row)
    c->current = -1;
  else if (c->current > row)
    --c->current;
}

int HeadlessToolkit::RowCount(const std::string& form, int id) const {
  const Control* c = Source(form, id, "RowCount");
  return c ? static_cast<int>(c->rows.size()) : 0;
}

void HeadlessToolkit::SetCell(const std::string& form, int id, int row, int column,
                              const std::string& text) {
  Control* c = Target(form, id, "SetCell");
  if (!c) return;
  if (row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) {
    Warn("SetCell: " + Where(form, id) + " has no cell " + std::to_string(row) + "," +
         std::to_string(column));
    return;
  }
  auto& cells = c->rows[row].cells;
  // A cell past the row's end grows the row to fit. Cell() returns empty for cells past the end.
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column] = text;
}

std::string HeadlessToolkit::Cell(const std::string& form, int id, int row, int column) const {
  const Control* c = Source(form, id, "Cell");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0 ||
      column >= static_cast<int>(c->rows[row].cells.size()))
    return "";
  return c->rows[row].cells[column];
}

void HeadlessToolkit::SetRowValue(const std::string& form, int id, int row, int32_t value) {
  Control* c = Target(form, id, "SetRowValue");
  // A row out of range is ignored without a warning.
  if (c && row >= 0 && row < static_cast<int>(c->rows.size())) c->rows[row].value = value;
}

int32_t HeadlessToolkit::RowValue(const std::string& form, int id, int row) const {
  const Control* c = Source(form, id, "RowValue");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return 0;
  return c->rows[row].value;
}

int HeadlessToolkit::SelectedCount(const std::string& form, int id) const {
  const Control* c = Source(form, id, "SelectedCount");
  if (!c) return 0;
  return static_cast<int>(
      std::count_if(c->rows.begin(), c->rows.end(), [](const Row& r) { return r.selected; }));
}

int HeadlessToolkit::NextSelected(const std::string& form, int id, int after) const {
  const Control* c = Source(form, id, "NextSelected");
  if (!c) return -1;
  // After -1 the search starts at row 0. With rows 2 and 5 selected, after -1 gives 2, after 2
  // gives 5, and after 5 gives -1.
  for (int i = std::max(0, after + 1); i < static_cast<int>(c->rows.size()); ++i)
    if (c->rows[i].selected) return i;
  return -1;
}

void HeadlessToolkit::SelectOnly(Control& c, int row) {
  for (size_t i = 0; i < c.rows.size(); ++i) c.rows[i].selected = static_cast<int>(i) == row;
}

void HeadlessToolkit::SelectRow(const std::string& form, int id, int row, bool selected) {
  Control* c = Target(form, id, "SelectRow");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
  // In a single-selection list, selecting a row clears the others and makes it current.
  // Deselecting only clears that row and leaves the current row alone.
  if (selected && !(c->desc.style & style::kMultiSelect)) {
    SelectOnly(*c, row);
    c->current = row;
  } else {
    c->rows[row].selected = selected;
  }
}

void HeadlessToolkit::SelectAll(const std::string& form, int id, bool selected) {
  Control* c = Target(form, id, "SelectAll");
  if (!c) return;
  // Deselecting all is allowed on any list.
  if (selected && !(c->desc.style & style::kMultiSelect)) {
    Warn("SelectAll on single-selection list " + Where(form, id));
    return;
  }
  for (Row& r : c->rows) r.selected = selected;
}

std::vector<int> HeadlessToolkit::SelectedRows(const std::string& form, int id) const {
  std::vector<int> out;
  if (const Control* c = Source(form, id, "SelectedRows"))
    for (size_t i = 0; i < c->rows.size(); ++i)
      if (c->rows[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

void HeadlessToolkit::SetSelectedRows(const std::string& form, int id,
                                      const std::vector<int>& rows) {
  Control* c = Target(form, id, "SetSelectedRows");
  if (!c) return;
  // A single-selection list takes zero rows or one. Rows out of range are skipped, and a repeated
  // row is harmless.
  if (rows.size() > 1 && !(c->desc.style & style::kMultiSelect)) {
    Warn("SetSelectedRows of several rows on single-selection list " + Where(form, id));
    return;
  }
  for (Row& r : c->rows) r.selected = false;
  for (int r : rows)
    if (r >= 0 && r < static_cast<int>(c->rows.size())) c->rows[r].selected = true;
}

// This gives the same result as SelectedRows.
std::vector<int> HeadlessToolkit::Selection(const std::string& form, int id) const {
  std::vector<int> out;
  if (const Control* c = Source(form, id, "Selection"))
    for (size_t i = 0; i < c->rows.size(); ++i)
      if (c->rows[i].selected) out.push_back(static_cast<int>(i));
  return out;
}

int HeadlessToolkit::CurrentRow(const std::string& form, int id) const {
  const Control* c = Source(form, id, "CurrentRow");
  return c ? c->current : -1;
}

void HeadlessToolkit::SetCurrentRow(const std::string& form, int id, int row) {
  Control* c = Target(form, id, "SetCurrentRow");
  if (!c) return;
  // -1 is allowed and clears the current row. In a single-selection list that is not a drop-down,
  // the current row also becomes the only selection, so -1 deselects every row.
  if (row < -1 || row >= static_cast<int>(c->rows.size())) {
    Warn("SetCurrentRow: " + Where(form, id) + " has no row " + std::to_string(row));
    return;
  }
  c->current = row;
  if (c->desc.kind != Ctl::DropDown && !(c->desc.style & style::kMultiSelect)) SelectOnly(*c, row);
}

void HeadlessToolkit::SortRows(const std::string& form, int id, int column, bool descending) {
  Control* c = Target(form, id, "SortRows");
  if (!c) return;
  // A row too short for the column sorts as an empty string. That string is static, so the
  // returned reference stays valid.
  auto key = [column](const Row& r) -> const std::string& {
    static const std::string empty;
    return column >= 0 && column < static_cast<int>(r.cells.size()) ? r.cells[column] : empty;
  };
  // An index order is sorted instead of the rows themselves, so the current row can be followed to
  // its new place.
  std::vector<size_t> order(c->rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort is stable, so rows with equal keys keep their relative order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& x = key(c->rows[a]);
    const std::string& y = key(c->rows[b]);
    // Blank cells go last either way.
    if (const bool blankX = BlankForList(x); blankX != BlankForList(y)) return !blankX;
    return descending ? CompareForList(y, x) < 0 : CompareForList(x, y) < 0;
  });
  // Only report lists remember the sort. PlaceRow does nothing while sortColumn is negative.
  if (c->desc.kind == Ctl::ReportList) {
    c->sortColumn = column;
    c->sortDescending = descending;
  }
  std::vector<Row> sorted;
  sorted.reserve(order.size());
  int current = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // The current row follows its row. A current row of -1 matches no index and stays -1.
    if (static_cast<int>(order[i]) == c->current) current = static_cast<int>(i);
    sorted.push_back(std::move(c->rows[order[i]]));
  }
  c->rows = std::move(sorted);
  c->current = current;
}

int HeadlessToolkit::PlaceRow(const std::string& form, int id, int row) {
  Control* c = Target(form, id, "PlaceRow");
  // PlaceRow moves one row into its sorted place and expects the other rows to be sorted already.
  // Missing controls, unsorted lists and rows out of range come back unmoved.
  if (!c || c->sortColumn < 0 || row < 0 || row >= static_cast<int>(c->rows.size())) return row;
  const auto text = [&](const Row& r) -> const std::string& {
    static const std::string empty;
    const auto column = static_cast<size_t>(c->sortColumn);
    return column < r.cells.size() ? r.cells[column] : empty;
  };
  const std::string& mine = text(c->rows[static_cast<size_t>(row)]);
  const bool blank = BlankForList(mine);  // blank cells go last either way, as in SortRows
  const auto comesBefore = [&](const std::string& theirs) {
    if (blank != BlankForList(theirs)) return !blank;
    const int cmp = CompareForList(mine, theirs);
    return c->sortDescending ? cmp > 0 : cmp < 0;
  };
  // Among the other rows, in order, it goes after the last it does not come before.
  int low = 0;
  // A binary search runs over the other n-1 rows, skipping this row: an index below row maps to
  // itself, and any other to the next. Texts [a,c,d,b] with row 3 search [a,c,d]: mid 1 (c) comes
  // after b, so high is 1; mid 0 (a) comes before b, so low is 1; the row goes to 1.
  int high = static_cast<int>(c->rows.size()) - 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (comesBefore(text(c->rows[static_cast<size_t>(mid < row ? mid : mid + 1)])))
      high = mid;
    else
      low = mid + 1;
  }
  const int to = low;
  const auto first = c->rows.begin() + std::min(row, to);
  const auto last = c->rows.begin() + std::max(row, to) + 1;
  // Moving up brings the last row of the range to the front. Moving down sends the first to the
  // end. [a,c,d,b] becomes [a,b,c,d].
  if (to < row)
    std::rotate(first, last - 1, last);
  else if (to > row)
    std::rotate(first, first + 1, last);
  // The moved current row goes with its row. One inside the range shifts one place toward the slot
  // that was left.
  if (c->current == row)
    c->current = to;
  else if (c->current >= std::min(row, to) && c->current <= std::max(row, to))
    c->current += to < row ? 1 : -1;
  return to;
}

std::vector<int> HeadlessToolkit::RowsOfValues(const std::string& form, int id,
                                               const std::vector<int32_t>& values) const {
  std::vector<int> rows(values.size(), -1);
  const Control* c = Source(form, id, "RowsOfValues");
  if (!c) return rows;
  // Each value maps to its lowest row, since the scan runs backward and earlier rows overwrite.
  // Values found in no row give -1, and repeated values each get the same row.
  std::unordered_map<int32_t, int> first;  // value → its first row
  first.reserve(values.size());
  for (int32_t v : values) first.emplace(v, -1);
  for (int r = static_cast<int>(c->rows.size()) - 1; r >= 0; --r)
    if (const auto it = first.find(c->rows[static_cast<size_t>(r)].value); it != first.end())
      it->second = r;
  for (size_t i = 0; i < values.size(); ++i) rows[i] = first[values[i]];
  return rows;
}

void HeadlessToolkit::SetRedraw(const std::string& form, int id, bool redraw) {
  // Only the flag is stored and read back.
  if (Control* c = Target(form, id, "SetRedraw")) c->redraw = redraw;
}

bool HeadlessToolkit::Redraw(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Redraw");
  return c && c->redraw;
}

CellRect HeadlessToolkit::CellBounds(const std::string& form, int id, int row, int column) const {
  const Control* c = Source(form, id, "CellBounds");
  if (!c) return {};
  CellRect r;
  // The header takes one cell row unless kNoHeader is set. For a list at row 5 with a header, row
  // 2 starts at 5 + 1 + 2 = 8.
  const double header = (c->desc.style & style::kNoHeader) ? 0 : 1;
  r.col = c->desc.rect.col;
  // A column's left edge is the sum of the earlier columns' widths, by index, whatever their shown
  // state or order. A column out of range gets the whole list width.
  for (int i = 0; i < column && i < static_cast<int>(c->columns.size()); ++i)
    r.col += c->columns[i].width;
  r.row = c->desc.rect.row + header + row;
  r.width = column >= 0 && column < static_cast<int>(c->columns.size()) ? c->columns[column].width
                                                                        : c->desc.rect.width;
  r.height = 1;
  return r;
}

int HeadlessToolkit::ClickedColumn(const std::string& form, int id) const {
  const Control* c = Source(form, id, "ClickedColumn");
  return c ? c->clickedColumn : -1;
}

int HeadlessToolkit::PressedRow(const std::string& form, int id) const {
  const Control* c = Source(form, id, "PressedRow");
  return c ? c->pressedRow : -1;
}

std::vector<std::string> HeadlessToolkit::RowTexts(const std::string& form, int id) const {
  std::vector<std::string> out;
  if (const Control* c = Source(form, id, "RowTexts"))
    for (const Row& r : c->rows) out.push_back(r.cells[0]);
  return out;
}

std::vector<std::vector<std::string>> HeadlessToolkit::Rows(const std::string& form, int id) const {
  std::vector<std::vector<std::string>> out;
  if (const Control* c = Source(form, id, "Rows"))
    for (const Row& r : c->rows) out.push_back(r.cells);
  return out;
}

std::vector<int32_t> HeadlessToolkit::RowValues(const std::string& form, int id) const {
  std::vector<int32_t> out;
  if (const Control* c = Source(form, id, "RowValues"))
    for (const Row& r : c->rows) out.push_back(r.value);
  return out;
}

// ---------------------------------------------------------------- drawing

DrawTarget HeadlessToolkit::CurrentDraw() const { return drawing_ ? draw_ : DrawTarget{}; }

void HeadlessToolkit::SetDrawColors(int textColor, int backColor) {
  if (!drawing_) {
    Warn("SetDrawColors outside a draw event");
    return;
  }
  // The colours apply to the row or cell being drawn, and are stored once the event returns.
  drawPaint_ = Paint{textColor, backColor};
}

void HeadlessToolkit::DrawRows(const std::string& form, int id) {
  Control* c = Target(form, id, "DrawRows");
  if (!c) return;
  for (int row = 0; row < static_cast<int>(c->rows.size()); ++row) {
    // Each row starts with a default Paint, which it keeps if the handler sets no colours.
    draw_ = DrawTarget{form, id, row, -1};
    drawPaint_ = Paint{};
    {
      Restore<bool> drawing(drawing_, true);
      Send(form, id, Event::DrawRow, row);
    }
    // The handler may have changed the list while drawing.
    c = Find(LiveForm(form), id);
    // Drawing stops if the form or list is gone or this row was removed.
    if (!c || row >= static_cast<int>(c->rows.size())) return;
    c->rows[row].paint = drawPaint_;
  }
}

void HeadlessToolkit::DrawCells(const std::string& form, int id) {
  Control* c = Target(form, id, "DrawCells");
  if (!c) return;
  for (int row = 0; row < static_cast<int>(c->rows.size()); ++row) {
    // A list without columns still has cell 0 drawn. The handler gets DrawRow, and the column
    // comes from CurrentDraw().
    const int columns = std::max<int>(1, static_cast<int>(c->columns.size()));
    for (int col = 0; col < columns; ++col) {
      draw_ = DrawTarget{form, id, row, col};
      drawPaint_ = Paint{};
      {
        Restore<bool> drawing(drawing_, true);
        Send(form, id, Event::DrawRow, row);
      }
      c = Find(LiveForm(form), id);
      if (!c || row >= static_cast<int>(c->rows.size())) return;
      // Cell colours are kept per row, keyed by column.
      c->rows[row].cellPaint[col] = drawPaint_;
    }
  }
}

HeadlessToolkit::Paint HeadlessToolkit::RowColors(const std::string& form, int id, int row) const {
  const Control* c = Source(form, id, "RowColors");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return {};
  // This is the paint from the row's last DrawRows, or a default Paint for a row out of range.
  return c->rows[row].paint;
}

HeadlessToolkit::Paint HeadlessToolkit::CellColors(const std::string& form, int id, int row,
                                                   int column) const {
  const Control* c = Source(form, id, "CellColors");
  if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return {};
  auto it = c->rows[row].cellPaint.find(column);
  // A cell that was never drawn gives a default Paint.
  return it == c->rows[row].cellPaint.end() ? Paint{} : it->second;
}

}  // namespace vt
