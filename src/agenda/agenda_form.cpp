/*
 * Runs the agenda window and its two small dialogs on the toolkit: Events routes each form's
 * events by form name to AgendaEvents, DayEvents or DateEvents. The agenda window has a calendar
 * layer, a month or week grid built from agenda.h, and a charts layer; page_ decides which one
 * Refresh rebuilds, and a store subscription calls Refresh on every committed change. anchor_,
 * view_, cursor_ and cells_ are shared by the grid's drawing and its click, key and menu handlers,
 * so cursor indices only mean something for the cells of the last ShowGrid. The day list and the
 * snooze date dialog run modally and exchange their data through dayShown_, dateStart_ and
 * dateChosen_, which are set before RunForm and read after it.
 */
#include "agenda/agenda_form.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/day_serial.h"
#include "core/store_messages.h"
#include "gui/form_table.h"

namespace vt {

namespace {

using AF = AgendaForm;
using agenda::DayCell;
using agenda::KeyAction;
using agenda::View;

constexpr double kWidth = 110, kHeight = 38;
constexpr double kButtonHeight = 1.75;
// The last field of a row names the layer it belongs to, so ShowLayer shows the calendar controls
// or the chart controls over the same area; rows without one stay visible on both pages.
constexpr ControlRow kControls[] = {
    {Ctl::Button, AF::kPrevious, "&Previous", {1, 0.5, 10, kButtonHeight}},
    {Ctl::Button, AF::kToday, "&Today", {11.5, 0.5, 8, kButtonHeight}},
    {Ctl::Button, AF::kNext, "&Next", {20, 0.5, 10, kButtonHeight}},
    {Ctl::Label, AF::kPeriod, "", {31.5, 0.6, 32, 1.5}},
    {Ctl::OptionButton, AF::kMonth, "&Month", {64, 0.6, 9, 1.5}},
    {Ctl::OptionButton, AF::kWeek, "&Week", {73.5, 0.6, 9, 1.5}},
    {Ctl::OptionButton, AF::kCharts, "C&harts", {83, 0.6, 10, 1.5}},
    {Ctl::Button, AF::kClose, "&Close", {98, 0.5, 11, kButtonHeight}},
    {Ctl::CheckBox, AF::kFollowList, "&Show only what the list shows", {1, 2.5, 32, 1.5}},
    {Ctl::Label,
     AF::kHint,
     "Drag a client to another day to move its follow-up (Space picks it up, arrows and Enter "
     "put it down).",
     {34, 2.6, 75, 1.25},
     0,
     0,
     AF::kCalendarLayer},
    {Ctl::Button,
     AF::kSaveCharts,
     "Sa&ve Charts…",
     {34, 2.4, 14, kButtonHeight},
     0,
     0,
     AF::kChartsLayer},
    {Ctl::DayGrid,
     AF::kGrid,
     "",
     {1, 4.5, 108, 33},
     style::kGrowWidth | style::kGrowHeight,
     0,
     AF::kCalendarLayer},
    {Ctl::BarChart, AF::kDueChart, "", {1, 4.5, 108, 11}, style::kGrowWidth, 0, AF::kChartsLayer},
    {Ctl::BarChart,
     AF::kContactsChart,
     "",
     {1, 16, 108, 11},
     style::kGrowWidth,
     0,
     AF::kChartsLayer},
    {Ctl::BarChart, AF::kQuietChart, "", {1, 27.5, 40, 10}, 0, 0, AF::kChartsLayer},
    {Ctl::Label, AF::kQuietLabel, "Not contacted:", {42, 27.5, 67, 1}, 0, 0, AF::kChartsLayer},
    {Ctl::ReportList,
     AF::kQuietList,
     "",
     {42, 28.5, 67, 9},
     style::kGrowWidth | style::kGrowHeight,
     0,
     AF::kChartsLayer},
};
// Checked at compile time, so two controls can never share an id, which would send one control's
// events to the other's handler.
static_assert(DistinctIds(kControls));

constexpr ControlRow kDayControls[] = {
    {Ctl::ReportList, AF::kDayList, "", {1, 1, 58, 16}},
    {Ctl::Button, AF::kDayClose, "&Close", {48, 17.75, 11, kButtonHeight}},
};
static_assert(DistinctIds(kDayControls));

constexpr ControlRow kDateControls[] = {
    {Ctl::Label, 90, "Move the follow-up to:", {1, 0.75, 26, 1}},
    {Ctl::DatePicker, AF::kDatePicker, "", {1, 2, 26, 1.5}},
    {Ctl::Button, AF::kDateOk, "OK", {4, 4.5, 11, kButtonHeight}},
    {Ctl::Button, AF::kDateCancel, "Cancel", {16, 4.5, 11, kButtonHeight}},
};
static_assert(DistinctIds(kDateControls));

// Days of the charts: four weeks ahead, twelve weeks back.
constexpr int kDueDays = 28;
constexpr int kContactWeeks = 12;
// The earliest follow-up the past-due bar counts.
constexpr int kFirstDay = 1;
// Colours of the series: follow-ups, then call, meeting, e-mail, note.
constexpr Rgb kSeriesColors[] = {{0x3a, 0x6e, 0xa5},
                                 {0x3a, 0x6e, 0xa5},
                                 {0xe0, 0x8a, 0x1e},
                                 {0x4c, 0xa5, 0x6a},
                                 {0x8e, 0x6c, 0xb8}};
// The five series colours use kChartColor to kChartColor + 4, so the quiet chart takes the next
// id.
constexpr int kQuietColor = AF::kChartColor + 5;
constexpr Rgb kQuietRgb{0x9a, 0x9a, 0x9a};
constexpr const char* kMoveFailure = "move the follow-up";
constexpr const char* kSnoozeTitle = "Snooze Follow-up";
constexpr const char* kNoFollowUp =
    "This client has no follow-up to snooze. Tick \"Follow up\" in its form to set one.";
constexpr const char* kNoneHasFollowUp = "None of the selected clients has a follow-up to snooze.";
constexpr const char* kChartsSaved = "Charts Saved";
constexpr int64_t kSecondsPerDay = 86400;

// The count is truncated to a whole number and the singular is used only for exactly 1.
std::string Counted(double n, const char* one, const char* many) {
  const auto whole = static_cast<int64_t>(n);
  return std::to_string(whole) + " " + (whole == 1 ? one : many);
}

}  // namespace

AgendaForm::AgendaForm(AgendaContext context) : c_(std::move(context)) {}

// Every place reads today through the form's clock at the moment of the call, so a window left
// open past midnight moves on with the date.
int AgendaForm::Today() const { return TodaySerial(c_.clock); }

FormSpec AgendaForm::Spec(const std::string& form) const {
  if (form == kDayForm) return FormRow{.title = "Follow-ups", .rect = {0, 0, 60, 20}}.Spec(form);
  if (form == kDateForm) return FormRow{.title = kSnoozeTitle, .rect = {0, 0, 28, 7}}.Spec(form);
  return FormRow{
      .title = kTitle, .rect = {0, 0, kWidth, kHeight}, .flags = form::kCentred | form::kResizable}
      .Spec(form);
}

void AgendaForm::Design(const std::string& form) {
  Toolkit& tk = c_.tk;
  if (form == kDayForm) {
    AddControls(tk, form, kDayControls);
    tk.SetColumns(form, kDayList, {{"Client", 24}, {"Action", 32}});
    return;
  }
  if (form == kDateForm) {
    AddControls(tk, form, kDateControls);
    return;
  }
  AddControls(tk, form, kControls);
  tk.SetColumns(form, kQuietList, {{"Client", 30}, {"Last Contact", 16}, {"Days", 8}});
}

void AgendaForm::Events(const std::string& form, int id, Event code, int& value, int& /*cancel*/) {
  if (form == kDayForm) {
    DayEvents(id, code, value);
  } else if (form == kDateForm) {
    DateEvents(id, code);
  } else {
    AgendaEvents(id, code, value);
  }
}

// ---------------------------------------------------------------- the agenda

void AgendaForm::AgendaEvents(int id, Event code, int& value) {
  Toolkit& tk = c_.tk;
  switch (id) {
    case 0:
      if (code == Event::Loaded) OnLoaded();
      if (code == Event::Shown) tk.SetFocus(kForm, kGrid);
      // The subscription taken in OnLoaded is replaced by an empty one when the window closes.
      if (code == Event::Close) changes_ = ClientStore::Subscription();
      return;
    case kGrid:
      switch (code) {
        case Event::Click: OnGridClick(value); break;
        case Event::Drop: {
          // For a drop, the toolkit's hit gives the dragged client's cell and position, and value
          // is the cell it was let go on; anything outside the cells or not on a shown client is
          // ignored.
          const GridHit from = tk.GridHitOf(kForm, kGrid);
          if (from.cell < 0 || from.cell >= static_cast<int>(cells_.size()) || value < 0 ||
              value >= static_cast<int>(cells_.size()))
            break;
          const DayCell& source = cells_[static_cast<size_t>(from.cell)];
          if (from.item < 0 || from.item >= static_cast<int>(source.shown.size())) break;
          Move(source.shown[static_cast<size_t>(from.item)].recNum,
               cells_[static_cast<size_t>(value)].day);
          break;
        }
        case Event::RawMessage:
          // A right-click is taken by the grid: value is zeroed and the snooze menu shown instead.
          if (value == kRightButtonDown) {
            value = 0;
            OnGridMenu();
          }
          break;
        case Event::Key: OnGridKey(value); break;
        default: break;
      }
      return;
    case kQuietChart:
      if (code == Event::Click) ShowQuiet(value);
      return;
    case kQuietList:
      if (code == Event::DoubleClick && value >= 0 && value < static_cast<int>(quietShown_.size()))
        c_.openClient(quietShown_[static_cast<size_t>(value)], kForm);
      return;
    case kHelpCommand:
      if (code == Event::Click && c_.showHelp) c_.showHelp(kHelpContext);
      return;
    default: break;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kPrevious:
    case kNext:
      anchor_ = agenda::StepPeriod(view_, anchor_, id == kPrevious ? -1 : 1);
      // The cursor is reset whenever the grid's days change, because its cell index belongs to the
      // old grid.
      cursor_ = agenda::Cursor();
      ShowGrid();
      break;
    case kToday:
      anchor_ = Today();
      cursor_ = agenda::Cursor();
      ShowGrid();
      break;
    case kMonth:
    case kWeek:
      view_ = id == kMonth ? View::Month : View::Week;
      cursor_ = agenda::Cursor();
      ShowPage(kCalendarLayer);
      break;
    case kCharts: ShowPage(kChartsLayer); break;
    // Refresh reads the checkbox again, so ticking or clearing it redraws with or without the
    // list's filter.
    case kFollowList: Refresh(); break;
    case kSaveCharts: {
      FileDialogSpec dialog;
      dialog.parent = kForm;
      dialog.title = "Save Charts";
      dialog.file = "Charts.pdf";
      dialog.filter = "PDF documents (*.pdf)|*.pdf|PNG pictures (*.png)|*.png";
      dialog.defaultExt = "pdf";
      const std::string path = tk.SaveFileDialog(dialog);
      // An empty path ends the command without writing anything.
      if (path.empty()) break;
      if (!tk.SaveCharts(kForm, {kDueChart, kContactsChart, kQuietChart}, path))
        c_.messages.PlainBox("Could not write " + path + ".", kChartsSaved);
      break;
    }
    case kClose: tk.CloseForm(kForm); break;
    default: break;
  }
}

void AgendaForm::OnLoaded() {
  Toolkit& tk = c_.tk;
  // The first weekday and the anchor are set before ShowPage, because the first ShowGrid uses
  // both.
  firstWeekday_ = agenda::LocaleFirstWeekday();
  anchor_ = Today();
  // The colours are defined before any chart is drawn with them.
  for (int i = 0; i < static_cast<int>(std::size(kSeriesColors)); ++i)
    tk.DefineColor(kChartColor + i, kSeriesColors[i]);
  tk.DefineColor(kQuietColor, kQuietRgb);
  if (c_.headingFont != 0) tk.SetFont(kForm, kPeriod, c_.headingFont);
  tk.SetAccessible(kForm, kGrid, "Calendar",
                   "Arrows move between days and clients; Enter opens a client; Space picks a "
                   "client up, arrows and Enter put it down on another day");
  tk.AddAccelerator(kForm, kHelpAccelerator);
  if (c_.setHelpContext) c_.setHelpContext(kHelpContext);
  // The checkbox is enabled only when a list filter callback exists and returns a non-empty filter
  // at the time the window opens.
  const bool filtered = c_.listFilter && c_.listFilter();
  tk.SetEnabled(kForm, kFollowList, filtered);
  // Whatever commits (a move here, a save in the contact form opened from here, anything
  // else) is shown as soon as it is told.
  changes_ = c_.store.Subscribe([this](const ClientChanges&) { Refresh(); });
  tk.SetCheck(kForm, kMonth, true);
  ShowPage(kCalendarLayer);
}

void AgendaForm::ShowPage(int page) {
  Toolkit& tk = c_.tk;
  page_ = page;
  tk.ShowLayer(kForm, page);
  const bool calendar = page == kCalendarLayer;
  // Previous, Today and Next only work on the calendar, and the option buttons are set from page
  // and view so the active one stays checked.
  for (int id : {kPrevious, kToday, kNext}) tk.SetEnabled(kForm, id, calendar);
  tk.SetCheck(kForm, kMonth, calendar && view_ == View::Month);
  tk.SetCheck(kForm, kWeek, calendar && view_ == View::Week);
  tk.SetCheck(kForm, kCharts, !calendar);
  Refresh();
}

void AgendaForm::Refresh() {
  if (page_ == kChartsLayer)
    ShowCharts();
  else
    ShowGrid();
}

void AgendaForm::ShowGrid() {
  Toolkit& tk = c_.tk;
  const std::vector<int> days = agenda::GridDays(view_, anchor_, firstWeekday_);
  std::vector<FollowUpEntry> entries;
  // A failed read is reported, but the grid is still drawn, with empty days, since LoadEntries
  // leaves the list empty on failure.
  if (!agenda::LoadEntries(c_.store, days.front(), days.back(), entries))
    c_.messages.PlainBox("Could not read the follow-ups: " + c_.store.FailureReason() + ".",
                         "Database Error");
  agenda::Keep keep;
  if (c_.listFilter && tk.Check(kForm, kFollowList)) keep = c_.listFilter();
  const bool month = view_ == View::Month;
  // In the week view the period month is 0, so every day counts as in the period and none is
  // dimmed.
  cells_ = agenda::BuildCells(days, month ? SerialToDay(anchor_).month : 0, entries, Today(),
                              month ? agenda::kMonthItems : agenda::kWeekItems, keep);
  std::vector<std::string> headers;
  headers.reserve(agenda::kDaysPerWeek);
  for (int i = 0; i < agenda::kDaysPerWeek; ++i)
    headers.push_back(agenda::ShortWeekdayName(firstWeekday_ + i));
  std::vector<GridCell> shown;
  shown.reserve(cells_.size());
  for (const DayCell& d : cells_) {
    GridCell g;
    // A week can span two months, so week cells carry the month name beside the day number.
    g.heading =
        month ? d.Heading() : d.Heading() + " " + agenda::MonthName(SerialToDay(d.day).month);
    for (const agenda::DayItem& item : d.shown) g.items.push_back({item.Text(), item.recNum});
    g.more = d.MoreText();
    g.dim = !d.inPeriod;
    g.marked = d.today;
    g.backColor = d.pastDue ? c_.pastDueColor : -1;
    g.accessibleName = d.AccessibleName();
    shown.push_back(std::move(g));
  }
  tk.SetGridCells(kForm, kGrid, headers, shown);
  tk.SetText(kForm, kPeriod, agenda::PeriodTitle(view_, anchor_, firstWeekday_));
  ShowFocus();
}

void AgendaForm::ShowFocus() {
  if (cells_.empty()) return;
  // An out-of-range cell resets the whole cursor to its default: the first cell, its day, nothing
  // carried.
  if (cursor_.cell < 0 || cursor_.cell >= static_cast<int>(cells_.size())) cursor_ = {};
  // After a refresh the client in focus may have gone: the focus falls back on its day.
  const DayCell& here = cells_[static_cast<size_t>(cursor_.cell)];
  // The same upper bound as last in OnKey: the last client, or the "+n more" position when there
  // is one.
  const int last = static_cast<int>(here.shown.size()) - (here.more > 0 ? 0 : 1);
  if (cursor_.item > last) cursor_.item = last;
  c_.tk.SetGridFocus(kForm, kGrid, {cursor_.cell, cursor_.item},
                     cursor_.carrying ? cursor_.target : -1);
}

void AgendaForm::OnGridClick(int cell) {
  if (cell < 0 || cell >= static_cast<int>(cells_.size())) return;
  // The toolkit's hit says where in the cell the click fell: -1 for the day itself, a client's
  // index, or the index just past them for "+n more".
  const GridHit hit = c_.tk.GridHitOf(kForm, kGrid);
  const DayCell& d = cells_[static_cast<size_t>(cell)];
  cursor_ = {cell, hit.item, false, -1};
  ShowFocus();
  // A click on the day itself only moves the focus; "+n more" opens the list only when the day has
  // hidden clients.
  if (hit.item >= 0 && hit.item < static_cast<int>(d.shown.size()))
    c_.openClient(d.shown[static_cast<size_t>(hit.item)].recNum, kForm);
  else if (hit.item == static_cast<int>(d.shown.size()) && d.more > 0)
    OpenDay(cell);
}

void AgendaForm::OnGridKey(int& value) {
  if (cells_.empty()) return;
  const agenda::Cursor before = cursor_;
  const KeyAction action = agenda::OnKey(cursor_, value, cells_);
  // Keys the grid does not answer keep their code, so the toolkit goes on handling them; answered
  // keys are set to kNone.
  if (action == KeyAction::None) return;
  value = key::kNone;  // the grid's own key
  const DayCell& here = cells_[static_cast<size_t>(cursor_.cell)];
  switch (action) {
    case KeyAction::Open:
      ShowFocus();
      c_.openClient(here.shown[static_cast<size_t>(cursor_.item)].recNum, kForm);
      return;
    case KeyAction::OpenDay:
      ShowFocus();
      OpenDay(cursor_.cell);
      return;
    case KeyAction::PickedUp:
      // The record number is kept apart because the cells can be rebuilt while the client is
      // carried.
      carried_ = here.shown[static_cast<size_t>(cursor_.item)].recNum;
      break;
    case KeyAction::Drop: {
      const int recNum = carried_;
      // The day is read from the cells before Move, which may lead to a redraw.
      const int day = cells_[static_cast<size_t>(cursor_.target)].day;
      carried_ = 0;
      // The focus follows the client to its new day.
      cursor_.cell = cursor_.target;
      cursor_.item = -1;
      cursor_.target = -1;
      Move(recNum, day);
      // The search runs over the cells as they are after Move; when the client is not among the
      // shown ones, the focus stays on the day.
      for (size_t i = 0; i < cells_[static_cast<size_t>(cursor_.cell)].shown.size(); ++i)
        if (cells_[static_cast<size_t>(cursor_.cell)].shown[i].recNum == recNum)
          cursor_.item = static_cast<int>(i);
      break;
    }
    case KeyAction::Cancel:
      carried_ = 0;
      // OnKey has already cleared carrying and target; the cell is set back to where the carry
      // began.
      cursor_.cell = before.cell;
      break;
    default: break;
  }
  ShowFocus();
}

void AgendaForm::OnGridMenu() {
  Toolkit& tk = c_.tk;
  const GridHit hit = tk.GridHitOf(kForm, kGrid);
  if (hit.cell < 0 || hit.cell >= static_cast<int>(cells_.size())) return;
  const DayCell& d = cells_[static_cast<size_t>(hit.cell)];
  // The menu only opens over a shown client; right-clicks on the day or on "+n more" do nothing.
  if (hit.item < 0 || hit.item >= static_cast<int>(d.shown.size())) return;
  const int recNum = d.shown[static_cast<size_t>(hit.item)].recNum;
  cursor_ = {hit.cell, hit.item, false, -1};
  ShowFocus();
  std::vector<MenuItem> items = {{kMenuOpen, "&Open"}, {0, "-"}};
  for (MenuItem& item : SnoozeItems()) items.push_back(std::move(item));
  const int chosen = tk.PopupMenu(kForm, items);
  if (chosen == kMenuOpen) {
    c_.openClient(recNum, kForm);
  } else if (IsSnoozeItem(chosen)) {
    // The date dialog opens on the follow-up's day, or on today when that day has passed; a day of
    // 0 means nothing was chosen.
    if (const int day = SnoozeDay(chosen, kForm, std::max(d.day, Today())); day > 0)
      Move(recNum, day);
  }
}

void AgendaForm::Move(int recNum, int day) {
  const StoreResult moved = c_.history.MoveFollowUp(recNum, day);
  if (!moved.ok()) {
    ShowStoreFailure(c_.messages, kMoveFailure, moved);
    // On failure the grid is rebuilt from the store, because a drag may already show the client on
    // the new day.
    Refresh();  // what the file holds, whatever the drag showed
  }
}

std::vector<MenuItem> AgendaForm::SnoozeItems(bool enabled) {
  return {{kMenuTomorrow, "Snooze to &Tomorrow", enabled},
          {kMenuNextWeek, "Snooze to &Next Week", enabled},
          {kMenuNextMonth, "Snooze to Next &Month", enabled},
          {kMenuDate, "Snooze to a D&ate…", enabled}};
}

bool AgendaForm::IsSnoozeItem(int id) {
  return id == kMenuTomorrow || id == kMenuNextWeek || id == kMenuNextMonth || id == kMenuDate;
}

int AgendaForm::SnoozeDay(int item, const std::string& parent, int start) {
  const int today = Today();
  switch (item) {
    case kMenuTomorrow: return agenda::SnoozeTomorrow(today);
    // The locale is read here instead of firstWeekday_, which only OnLoaded sets.
    case kMenuNextWeek: return agenda::SnoozeNextWeek(today, agenda::LocaleFirstWeekday());
    case kMenuNextMonth: return agenda::SnoozeNextMonth(today);
    case kMenuDate: {
      // The dialog reads dateStart_ when it loads and leaves dateChosen_ at 0 unless OK is
      // pressed, so 0 after RunForm means cancelled.
      dateStart_ = start > 0 ? start : today;
      dateChosen_ = 0;
      FormSpec desc = Spec(kDateForm);
      desc.parent = parent;
      c_.tk.RunForm(desc);
      return dateChosen_;
    }
    default: return 0;
  }
}

bool AgendaForm::Snooze(const std::vector<int>& recNums, const std::string& parent, int item,
                        int start) {
  if (recNums.empty()) return false;
  // An item of 0 lets the user choose from the snooze menu; choosing nothing, or cancelling the
  // date dialog, ends without a change.
  if (item == 0) item = c_.tk.PopupMenu(parent, SnoozeItems());
  const int day = SnoozeDay(item, parent, start);
  if (day <= 0) return false;
  // MoveAll returns -1 after it has shown its own failure, so the "no follow-up" message only
  // comes when nothing failed and nothing moved. Example: three clients without follow-ups each
  // answer not found, moved is 0, and the plural message is shown.
  const int moved = MoveAll(recNums, day);
  if (moved == 0)
    c_.messages.PlainBox(recNums.size() == 1 ? kNoFollowUp : kNoneHasFollowUp, kSnoozeTitle);
  return moved > 0;
}

int AgendaForm::MoveAll(const std::vector<int>& recNums, int day) {
  ClientStore& store = c_.store;
  // One batch, so that the list and the calendar hear of the whole snooze once.
  const bool batch = store.BeginBatch() == SQLITE_OK;
  int moved = 0;
  StoreResult failed;
  for (const int recNum : recNums) {
    const StoreResult r = c_.history.MoveFollowUp(recNum, day);
    if (r.ok()) {
      ++moved;
    } else if (r.code != SQLITE_NOTFOUND) {  // not found: no follow-up to move
      failed = r;
      // Any error other than not found stops the remaining moves so that the batch can be rolled
      // back whole.
      break;
    }
  }
  // A commit is only tried when a batch was started and no move failed; a commit failure becomes
  // the error shown.
  if (batch && failed.ok() && store.CommitBatch() != SQLITE_OK) failed = store.Failed();
  if (!failed.ok()) {
    // The rollback is only asked for while a batch is open.
    if (store.InBatch()) (void)store.RollbackBatch();
    ShowStoreFailure(c_.messages, kMoveFailure, failed);
    return -1;
  }
  return moved;
}

void AgendaForm::OpenDay(int cell) {
  // Set before RunForm, because the day list loads its rows from dayShown_ when it opens.
  dayShown_ = cells_[static_cast<size_t>(cell)].day;
  FormSpec desc = Spec(kDayForm);
  desc.parent = kForm;
  desc.title = "Follow-ups of " + agenda::LongDayName(dayShown_);
  c_.tk.RunForm(desc);
}

// ---------------------------------------------------------------- the charts

void AgendaForm::ShowCharts() {
  Toolkit& tk = c_.tk;
  const int today = Today();
  tk.SetText(kForm, kPeriod, "Charts of " + agenda::LongDayName(today));
  agenda::Keep keep;
  if (c_.listFilter && tk.Check(kForm, kFollowList)) keep = c_.listFilter();

  std::vector<FollowUpEntry> entries;
  (void)agenda::LoadEntries(c_.store, kFirstDay, today + kDueDays - 1, entries);
  if (keep) std::erase_if(entries, [&](const FollowUpEntry& e) { return !keep(e.recNum); });
  const agenda::ChartSeries due = agenda::DueChart(entries, today, kDueDays);
  ChartData dueChart;
  dueChart.title = "Follow-ups due in the next four weeks";
  dueChart.labels = due.labels;
  dueChart.series.push_back({due.series[0].name, kChartColor, due.series[0].values});
  // Bar 0 is the past-due bar, drawn in the past-due colour.
  dueChart.alertBar = 0;
  dueChart.alertColor = c_.pastDueColor;
  const std::vector<double>& dueValues = due.series[0].values;
  // dueValues[0] is past due and dueValues[1] is today, as DueChart places them.
  dueChart.summary = dueChart.title + ": " + Counted(dueValues[0], "past due", "past due") + ", " +
                     Counted(dueValues[1], "due today", "due today");
  tk.SetChart(kForm, kDueChart, dueChart);

  const std::vector<int64_t> starts = agenda::WeekStarts(today, firstWeekday_, kContactWeeks);
  std::vector<std::pair<int64_t, ActivityKind>> contacts;
  (void)c_.history.ContactsSince(starts.front(), contacts);
  const agenda::ChartSeries logged = agenda::ContactsChart(contacts, starts);
  ChartData contactsChart;
  contactsChart.title = "Contacts logged per week";
  contactsChart.labels = logged.labels;
  contactsChart.stacked = true;
  double thisWeek = 0;
  for (size_t i = 0; i < logged.series.size(); ++i) {
    contactsChart.series.push_back(
        {logged.series[i].name, kChartColor + 1 + static_cast<int>(i), logged.series[i].values});
    // The last value of each series is the current week, so the sum is this week's contacts over
    // all kinds.
    thisWeek += logged.series[i].values.back();
  }
  contactsChart.summary = contactsChart.title + " over the last twelve weeks: " +
                          Counted(thisWeek, "contact", "contacts") + " this week";
  tk.SetChart(kForm, kContactsChart, contactsChart);

  (void)c_.history.LastContacts(lastContacts_);
  if (keep)
    std::erase_if(lastContacts_,
                  [&](const ActivityStore::LastContact& l) { return !keep(l.recNum); });
  std::vector<int64_t> moments;
  moments.reserve(lastContacts_.size());
  for (const auto& l : lastContacts_) moments.push_back(l.at);
  const int64_t now = UtcSeconds(c_.clock.Now());
  const agenda::ChartSeries quiet = agenda::QuietChart(moments, now);
  ChartData quietChart;
  quietChart.title = "Clients not contacted";
  quietChart.labels = quiet.labels;
  quietChart.series.push_back({quiet.series[0].name, kQuietColor, quiet.series[0].values});
  quietChart.summary = quietChart.title + ": ";
  for (size_t i = 0; i < quiet.labels.size(); ++i)
    quietChart.summary += (i > 0 ? ", " : "") +
                          Counted(quiet.series[0].values[i], "client", "clients") + " for " +
                          quiet.labels[i];
  tk.SetChart(kForm, kQuietChart, quietChart);
  // The bar last chosen is shown again, or the first one when none has been chosen.
  ShowQuiet(quietBar_ >= 0 ? quietBar_ : 0);
}

void AgendaForm::ShowQuiet(int bar) {
  Toolkit& tk = c_.tk;
  if (bar < 0 || bar >= static_cast<int>(std::size(agenda::kQuietDays))) return;
  quietBar_ = bar;
  const int days = agenda::kQuietDays[bar];
  const int64_t now = UtcSeconds(c_.clock.Now());
  // Redrawing is switched off while the rows are replaced and switched back on afterwards.
  tk.SetRedraw(kForm, kQuietList, false);
  tk.ClearRows(kForm, kQuietList);
  quietShown_.clear();
  for (const auto& l : lastContacts_) {
    if (!agenda::QuietFor(l.at, now, days)) continue;
    const int row = tk.AddRow(kForm, kQuietList, l.client, l.recNum);
    tk.SetCell(kForm, kQuietList, row, 1, l.at > 0 ? FormatMoment(l.at) : "never");
    // Whole days by integer division: 95.5 days since the last contact shows as 95; a client never
    // contacted gets "never" and an empty day count.
    tk.SetCell(kForm, kQuietList, row, 2,
               l.at > 0 ? std::to_string((now - l.at) / kSecondsPerDay) : "");
    quietShown_.push_back(l.recNum);
  }
  tk.SetRedraw(kForm, kQuietList, true);
  tk.SetText(kForm, kQuietLabel,
             "Not contacted for " + std::to_string(days) + " days or more (" +
                 std::to_string(quietShown_.size()) + "); double-click to open:");
}

// ---------------------------------------------------------------- the day list

void AgendaForm::DayEvents(int id, Event code, int& value) {
  Toolkit& tk = c_.tk;
  switch (id) {
    case 0:
      if (code == Event::Loaded) {
        (void)agenda::LoadEntries(c_.store, dayShown_, dayShown_, dayEntries_);
        agenda::Keep keep;
        if (c_.listFilter && tk.Check(kForm, kFollowList)) keep = c_.listFilter();
        if (keep)
          std::erase_if(dayEntries_, [&](const FollowUpEntry& e) { return !keep(e.recNum); });
        for (const FollowUpEntry& e : dayEntries_) {
          const int row = tk.AddRow(kDayForm, kDayList, e.client, e.recNum);
          tk.SetCell(kDayForm, kDayList, row, 1, e.action);
        }
        tk.SetAccessible(
            kDayForm, kDayList,
            agenda::LongDayName(dayShown_) + ": " +
                Counted(static_cast<double>(dayEntries_.size()), "follow-up", "follow-ups"),
            "");
      }
      if (code == Event::Shown) tk.SetFocus(kDayForm, kDayList);
      break;
    case kDayList:
      if (code == Event::DoubleClick && value >= 0 && value < static_cast<int>(dayEntries_.size()))
        c_.openClient(dayEntries_[static_cast<size_t>(value)].recNum, kDayForm);
      // Enter opens the current row's client and is taken from the list, so it does not reach the
      // dialog.
      if (code == Event::Key && value == key::kEnter) {
        const int row = tk.CurrentRow(kDayForm, kDayList);
        value = key::kNone;
        if (row >= 0 && row < static_cast<int>(dayEntries_.size()))
          c_.openClient(dayEntries_[static_cast<size_t>(row)].recNum, kDayForm);
      }
      break;
    case kDayClose:
      if (code == Event::Click) tk.CloseForm(kDayForm);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- the snooze date

void AgendaForm::DateEvents(int id, Event code) {
  Toolkit& tk = c_.tk;
  switch (id) {
    case 0:
      if (code == Event::Loaded) {
        const CalendarDate d = SerialToDay(dateStart_);
        tk.SetDate(kDateForm, kDatePicker, d.month, d.day, d.year);
      }
      break;
    case kDateOk:
      if (code == Event::Click) {
        int month = 0, day = 0, year = 0;
        tk.GetDate(kDateForm, kDatePicker, month, day, year);
        // The picker's date becomes the serial that SnoozeDay returns once the dialog has closed.
        dateChosen_ = DayToSerial(month, day, year);
        tk.CloseForm(kDateForm);
      }
      break;
    case kDateCancel:
      // Cancel closes without setting dateChosen_, which SnoozeDay cleared to 0 before opening the
      // dialog.
      if (code == Event::Click) tk.CloseForm(kDateForm);
      break;
    default: break;
  }
}

}  // namespace vt
