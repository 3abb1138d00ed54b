// Day grids and bar charts of the headless toolkit.
#include <fstream>

#include "gui/headless/headless_parts.h"

namespace vt {

// Resolves a control that a simulated user acts on. A null from UserTarget is passed straight
// through. A control of the wrong role or kind is reported with Fail and also yields null.
HeadlessToolkit::Control* HeadlessToolkit::GridControl(const std::string& form, int id, Ctl kind,
                                                       const char* action) {
  Control* c = UserTarget(form, id, action);
  if (c && (c->role != Control::Role::Control || c->desc.kind != kind)) {
    Fail(std::string(action) + ": " + Where(form, id) +
         (kind == Ctl::DayGrid ? " is not a day grid" : " is not a bar chart"));
    return nullptr;
  }
  return c;
}

// item -1 stands for the cell itself and item == items for its "more" entry. For example, with 3
// items, -1 to 2 are valid, and 3 is valid only when more is not empty.
bool HeadlessToolkit::CheckGridItem(const Control& c, int cell, int item,
                                    const char* action) const {
  if (cell < 0 || cell >= static_cast<int>(c.gridCells.size())) {
    Fail(std::string(action) + ": control " + std::to_string(c.desc.id) + " has no cell " +
         std::to_string(cell));
    return false;
  }
  const GridCell& g = c.gridCells[static_cast<size_t>(cell)];
  const int items = static_cast<int>(g.items.size());
  if (item < -1 || item > items || (item == items && g.more.empty())) {
    Fail(std::string(action) + ": cell " + std::to_string(cell) + " has no item " +
         std::to_string(item));
    return false;
  }
  return true;
}

void HeadlessToolkit::ClickGridItem(const std::string& form, int id, int cell, int item) {
  Control* c = GridControl(form, id, Ctl::DayGrid, "ClickGridItem");
  if (!c || !CheckGridItem(*c, cell, item, "ClickGridItem")) return;
  // Taking the focus can run the form's handlers, so the control is looked up again. If it is
  // gone, the click is dropped.
  TakeFocus(*LiveForm(form), *c);
  if ((c = Find(LiveForm(form), id)) == nullptr) return;
  // gridHit is set before the event, so the Click handler can read the cell and item through
  // GridHitOf. The event itself carries only the cell.
  c->gridHit = {cell, item};
  Send(form, id, Event::Click, cell);
}

void HeadlessToolkit::RightClickGridItem(const std::string& form, int id, int cell, int item) {
  Control* c = GridControl(form, id, Ctl::DayGrid, "RightClickGridItem");
  if (!c || !CheckGridItem(*c, cell, item, "RightClickGridItem")) return;
  // A right click does not move the focus; the handler learns the item from gridHit.
  c->gridHit = {cell, item};
  Send(form, id, Event::RawMessage, kRightButtonDown);
}

void HeadlessToolkit::DragGridItem(const std::string& form, int id, int cell, int item,
                                   int toCell) {
  Control* c = GridControl(form, id, Ctl::DayGrid, "DragGridItem");
  // The target is checked as a cell (item -1), so any existing cell is a valid drop place.
  if (!c || !CheckGridItem(*c, cell, item, "DragGridItem") ||
      !CheckGridItem(*c, toCell, -1, "DragGridItem"))
    return;
  // CheckGridItem lets through -1 and the "more" entry, which cannot be dragged, so a real item
  // index is required here.
  if (item < 0 || item >= static_cast<int>(c->gridCells[static_cast<size_t>(cell)].items.size())) {
    Fail("DragGridItem: only an item can be dragged");
    return;
  }
  if (toCell == cell) return;  // a drop where it started is no drop
  c->gridHit = {cell, item};
  // The source stays in gridHit and the target cell travels with the Drop event.
  Send(form, id, Event::Drop, toCell);
}

void HeadlessToolkit::ClickBar(const std::string& form, int id, int bar) {
  Control* c = GridControl(form, id, Ctl::BarChart, "ClickBar");
  if (!c) return;
  // Bars are counted by the chart's labels, not by the values of its series.
  if (bar < 0 || bar >= static_cast<int>(c->chart.labels.size())) {
    Fail("ClickBar: control " + std::to_string(id) + " has no bar " + std::to_string(bar));
    return;
  }
  Send(form, id, Event::Click, bar);
}

// Replacing the cells leaves gridHit, gridFocus and gridTarget unchanged, even if they now point
// past the new cells.
void HeadlessToolkit::SetGridCells(const std::string& form, int id,
                                   const std::vector<std::string>& headers,
                                   const std::vector<GridCell>& cells) {
  if (Control* c = Target(form, id, "SetGridCells")) {
    c->gridHeaders = headers;
    c->gridCells = cells;
  }
}

GridHit HeadlessToolkit::GridHitOf(const std::string& form, int id) const {
  const Control* c = Source(form, id, "GridHitOf");
  return c ? c->gridHit : GridHit();
}

void HeadlessToolkit::SetGridFocus(const std::string& form, int id, GridHit focus, int target) {
  Control* c = Target(form, id, "SetGridFocus");
  if (!c) return;
  c->gridFocus = focus;
  c->gridTarget = target;
  // A screen reader hears the cell in focus, and the item in it.
  const int cell = target >= 0 ? target : focus.cell;
  // For a cell index out of range, focus and target are stored but the spoken name is left
  // unchanged.
  if (cell < 0 || cell >= static_cast<int>(c->gridCells.size())) return;
  const GridCell& g = c->gridCells[static_cast<size_t>(cell)];
  std::string name = g.accessibleName;
  if (target < 0 && focus.item >= 0 && focus.item < static_cast<int>(g.items.size()))
    name += "; " + g.items[static_cast<size_t>(focus.item)].text;
  else if (target < 0 && focus.item == static_cast<int>(g.items.size()) && !g.more.empty())
    name += "; " + g.more;
  c->accessibleName = name;
}

void HeadlessToolkit::SetChart(const std::string& form, int id, const ChartData& chart) {
  if (Control* c = Target(form, id, "SetChart")) {
    c->chart = chart;
    // An empty summary keeps the name the chart already had.
    if (!chart.summary.empty()) c->accessibleName = chart.summary;
  }
}

bool HeadlessToolkit::SaveCharts(const std::string& form, const std::vector<int>& ids,
                                 const std::string& path) {
  // Each chart is written as its title line, then one line per label with a tab before each series
  // value. Example: labels Jan and Feb with series {3} and {4, 5} give "Jan\t3\t4" and
  // "Feb\t0\t5"; a missing value is written as 0.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int id : ids) {
    const Control* c = Source(form, id, "SaveCharts");
    // The first id that cannot be resolved stops the save and returns false.
    if (!c) return false;
    out << c->chart.title << "\n";
    for (size_t i = 0; i < c->chart.labels.size(); ++i) {
      out << c->chart.labels[i];
      for (const BarSeries& s : c->chart.series)
        out << "\t" << (i < s.values.size() ? s.values[i] : 0);
      out << "\n";
    }
  }
  out.flush();
  // Only a write that succeeded is recorded in savedCharts_, with the path and the ids in it.
  if (!out) return false;
  savedCharts_.emplace_back(path, ids);
  return true;
}

std::vector<std::string> HeadlessToolkit::GridHeaders(const std::string& form, int id) const {
  const Control* c = Source(form, id, "GridHeaders");
  return c ? c->gridHeaders : std::vector<std::string>();
}

std::vector<GridCell> HeadlessToolkit::GridCells(const std::string& form, int id) const {
  const Control* c = Source(form, id, "GridCells");
  return c ? c->gridCells : std::vector<GridCell>();
}

GridHit HeadlessToolkit::GridFocus(const std::string& form, int id) const {
  const Control* c = Source(form, id, "GridFocus");
  return c ? c->gridFocus : GridHit();
}

int HeadlessToolkit::GridTarget(const std::string& form, int id) const {
  const Control* c = Source(form, id, "GridTarget");
  return c ? c->gridTarget : -1;
}

ChartData HeadlessToolkit::Chart(const std::string& form, int id) const {
  const Control* c = Source(form, id, "Chart");
  return c ? c->chart : ChartData();
}

}  // namespace vt
