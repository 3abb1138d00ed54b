/*
 * Drives the two follow-up forms: the scan form collects a range of days and the results form
 * lists the clients found. RunScanCommand opens the scan form. When that scan finds clients,
 * OnScanClicked sets showResults_ and closes the form, and RunScanCommand then opens the results
 * once OpenForm has returned. StartupScan skips the scan form and scans every day up to today.
 * Both paths leave their hits in state_.ScanHits, which the results form reads on load and after
 * each roll forward, snooze or edit. p_.currentList and p_.helpContext are shared with other forms
 * and are reset here at each hand-over.
 */
#include "followup/followup_form.h"
#include "gui/picker_day.h"

#include <cstdlib>

#include "core/day_serial.h"
#include "core/form_names.h"
#include "gui/form_table.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr const char* kMainForm = form_name::kMain;
// Id of the main window's list, which OpenResults names as the current list again after the
// results form has closed.
constexpr int kMainList = 100;
constexpr const char* kContactForm = form_name::kContact;
constexpr const char* kPrintForm = form_name::kPrint;

// The roll-forward routine named in its error text.
constexpr const char* kRollRoutine = "RollForward";

constexpr const char* kDateErrorTitle = "Date Error";
constexpr const char* kDateErrorMessage = "Start Date cannot be greater than End Date.{f10,t4}";
constexpr const char* kDateErrorDetail = "Sorry...please try again.{f6}";
constexpr const char* kOkButton = "&OK{G,f7}";

constexpr const char* kRollTitle = "Roll Selected Clients Forward";
constexpr const char* kRollMessage = "Roll the selected clients forward to today's date?{f10}";
constexpr const char* kRollDayMessage = "Roll the selected clients forward to ";
constexpr const char* kRollPastTitle = "Roll Forward";
constexpr const char* kRollPastMessage =
    "The follow-ups can be rolled forward to today or a later day, not to ";
constexpr const char* kRollButtons = "*{G,f7}|&Yes, Proceed|&No, Cancel";
// The only MarkupMsgBox result that lets RollForward go on; any other answer counts as declining.
constexpr int kRollProceed = 1;
// Preset as the box's default button, so pressing Enter at once cancels the roll.
constexpr int kRollCancel = 2;

// Column order matches the SetCell indices in FillScanResults (1 to 4 after the client) and puts
// Date at index 3, the column ScanSort starts with.
const Column kResultColumns[FollowUpForms::kColumnCount] = {
    {"Client", 19}, {"Contact", 15}, {"Phone", 12}, {"Date", 9}, {"Action", 19}};

// Geometry in character cells.
constexpr double kMargin = 0.75;
constexpr double kButtonHeight = 1.75;

// Scan form: two framed date pickers above a row of three buttons.
constexpr CellRect kStartFrameRect{kMargin, 0.375, 28.25, 3.125};
constexpr CellRect kStartPickerRect{2.0, 1.5, 25.75, 1.5};
constexpr CellRect kEndFrameRect{kMargin, 3.75, 28.25, 3.125};
constexpr CellRect kEndPickerRect{2.0, 4.875, 25.75, 1.5};
// Past-due clients before the start day: a note and the button that includes them.
constexpr CellRect kOlderNoteRect{kMargin, 7.125, 18.75, 2.0};
constexpr CellRect kIncludeOlderRect{20.25, 7.125, 8.75, 1.75};
constexpr double kScanButtonRow = 9.375;
constexpr double kScanButtonWidth = 8.75;
constexpr CellRect kScanHelpRect{kMargin, kScanButtonRow, kScanButtonWidth, kButtonHeight};
constexpr CellRect kScanButtonRect{10.5, kScanButtonRow, kScanButtonWidth, kButtonHeight};
constexpr CellRect kScanExitRect{20.25, kScanButtonRow, kScanButtonWidth, kButtonHeight};

// Results form: the list above the bottom row of buttons and the check box.
constexpr double kResultsButtonRow = 17.0;
constexpr CellRect kListRect{kMargin, 0.5, 78.0, 14.0};
// Under the list: the day the roll forward moves to, and the snooze.
constexpr double kRollDayRow = 15.0;
constexpr CellRect kRollDayLabelRect{kMargin, kRollDayRow + 0.2, 14.0, 1.25};
constexpr CellRect kRollDayRect{15.0, kRollDayRow, 14.0, 1.5};
constexpr CellRect kSnoozeRect{30.5, kRollDayRow - 0.125, 11.5, kButtonHeight};
constexpr CellRect kHelpRect{kMargin, kResultsButtonRow, 8.0, kButtonHeight};
constexpr CellRect kRollForwardRect{9.5, kResultsButtonRow, 11.5, kButtonHeight};
constexpr CellRect kRollAllRect{23.0, kResultsButtonRow + 0.25, 29.0, 1.25};
constexpr CellRect kEditRect{53.75, kResultsButtonRow, 8.0, kButtonHeight};
constexpr CellRect kPrintRect{62.25, kResultsButtonRow, 8.0, kButtonHeight};
constexpr CellRect kExitRect{70.75, kResultsButtonRow, 8.0, kButtonHeight};

using FF = FollowUpForms;
constexpr int kRegular = font::kRegular;

constexpr FormRow kScanDialog{.title = FF::kScanTitle,
                              .rect = {0, 0, FF::kScanWidth, FF::kScanHeight}};
// Frames first, so the pickers they surround lie above them.
constexpr ControlRow kScanControls[] = {
    {Ctl::Frame, FF::kStartFrame, "Scan Beginning", kStartFrameRect, 0, kRegular},
    {Ctl::DatePicker, FF::kStartPicker, "", kStartPickerRect, 0, kRegular},
    {Ctl::Frame, FF::kEndFrame, "Through and Including", kEndFrameRect, 0, kRegular},
    {Ctl::DatePicker, FF::kEndPicker, "", kEndPickerRect, 0, kRegular},
    {Ctl::Label, FF::kOlderNote, "", kOlderNoteRect, 0, kRegular},
    {Ctl::Button, FF::kIncludeOlder, "&Include Them", kIncludeOlderRect, 0, kRegular},
    {Ctl::Button, FF::kScanHelp, "&Help", kScanHelpRect, 0, kRegular},
    {Ctl::Button, FF::kScanButton, "&Scan", kScanButtonRect, 0, kRegular},
    {Ctl::Button, FF::kScanExit, "E&xit", kScanExitRect, 0, kRegular},
};
// Checked at compile time, so two controls can never share an id and have their events mixed up.
static_assert(DistinctIds(kScanControls));

constexpr FormRow kResultsDialog{.title = FF::kResultsTitle,
                                 .rect = {0, 0, FF::kResultsWidth, FF::kResultsHeight}};
// The list is multi-select, so roll forward and snooze act on every selected row at once.
constexpr ControlRow kResultsControls[] = {
    {Ctl::ReportList, FF::kList, "", kListRect, style::kMultiSelect, kRegular},
    {Ctl::Button, FF::kHelp, "&Help", kHelpRect, 0, kRegular},
    {Ctl::Button, FF::kRollForward, "&Roll Forward", kRollForwardRect, 0, kRegular},
    {Ctl::CheckBox, FF::kRollAll, FF::kRollAllCaption, kRollAllRect, 0, kRegular},
    {Ctl::Label, FF::kRollDayLabel, "Roll forward to:", kRollDayLabelRect, style::kRightAligned,
     kRegular},
    {Ctl::DatePicker, FF::kRollDay, "", kRollDayRect, 0, kRegular},
    {Ctl::Button, FF::kSnooze, "Snoo&ze...", kSnoozeRect, 0, kRegular},
    {Ctl::Button, FF::kEdit, "&Edit", kEditRect, 0, kRegular},
    {Ctl::Button, FF::kPrint, "&Print", kPrintRect, 0, kRegular},
    {Ctl::Button, FF::kExit, "E&xit", kExitRect, 0, kRegular},
};
static_assert(DistinctIds(kResultsControls));

}  // namespace

FollowUpForms::FollowUpForms(Program& program) : p_(program) {}

FormSpec FollowUpForms::Spec(const std::string& form) const {
  // Any form name other than kScanForm gets the results layout.
  return form == kScanForm ? kScanDialog.Spec(form) : kResultsDialog.Spec(form);
}

void FollowUpForms::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  if (form == kScanForm) {
    AddControls(tk, form, kScanControls);
    return;
  }
  AddControls(tk, form, kResultsControls);
  // Only the results list has columns; it gets them after its controls exist.
  tk.SetColumns(form, kList,
                std::vector<Column>(std::begin(kResultColumns), std::end(kResultColumns)));
}

// cancel is never set, so no event here is refused; events from forms other than these two are
// ignored.
void FollowUpForms::Events(const std::string& form, int id, Event code, int& value,
                           int& /*cancel*/) {
  if (form == kScanForm) {
    ScanEvents(id, code);
  } else if (form == kResultsForm) {
    ResultsEvents(id, code, value);
  }
}

// ---------------------------------------------------------------------------------- scan form

void FollowUpForms::ScanEvents(int id, Event code) {
  // Id 0 stands for the form itself rather than one of its controls.
  if (id == 0) {
    if (code == Event::Loaded) OnScanLoaded();
    if (code == Event::Shown) p_.tk.SetFocus(kScanForm, kScanButton);
    return;
  }
  // Checked before the Click filter, because a picker change arrives as Change and would otherwise
  // be dropped.
  if (id == kStartPicker && code == Event::Change) ShowOlderPastDue();
  if (code != Event::Click) return;
  switch (id) {
    case kScanButton: OnScanClicked(); break;
    case kIncludeOlder: IncludeOlderPastDue(); break;
    case kScanExit: p_.tk.CloseForm(kScanForm); break;
    case kScanHelp:
    // The help button and the help accelerator command both show the current help topic.
    case kHelpCommand: p_.ShowHelpTopic(p_.helpContext); break;
    default: break;
  }
}

void FollowUpForms::OnScanLoaded() {
  // The lambda runs only when no valid start day was remembered, so the store is scanned for the
  // earliest follow-up only in that case.
  LoadScanDates(state_, p_.paths.IniPath, p_.settings.ScanDates, p_.Today(),
                [this] { return EarliestFollowUp(p_.store); });
  SetPickerDay(kStartPicker, state_.ScanStart);
  SetPickerDay(kEndPicker, state_.ScanEnd);
  ShowOlderPastDue();
  p_.tk.AddAccelerator(kScanForm, kHelpAccelerator);
  p_.helpContext = kScanHelpContext;
}

void FollowUpForms::OnScanClicked() {
  const int start = PickerDay(kStartPicker);
  const int end = PickerDay(kEndPicker);
  // Same-day ranges pass; a start after the end gets the error box and nothing is saved or
  // scanned.
  if (end < start) {
    // The form stays with the days chosen; the remembered days stay as they were.
    MarkupArgs box;
    box.parent = kScanForm;
    box.title = kDateErrorTitle;
    box.message = kDateErrorMessage;
    box.detail = kDateErrorDetail;
    box.buttons = kOkButton;
    box.preset = 1;
    box.style = "C";
    p_.MarkupMsgBox(box);
    return;
  }
  // The days are remembered and written to the settings file only after they have passed the
  // check.
  state_.ScanStart = start;
  state_.ScanEnd = end;
  WriteDaySetting(p_.paths.IniPath, kLastStartDateKey, start);
  WriteDaySetting(p_.paths.IniPath, kLastEndDateKey, end);
  state_.ScanCaller = kScanCallerManual;
  // With announceNone set, an empty scan shows "No Followups Found" over this form and leaves it
  // open so the user can choose other days.
  if (ScanFollowUps(start, end, true) > 0) {
    showResults_ = true;
    p_.tk.CloseForm(kScanForm);
  }
}

void FollowUpForms::ShowOlderPastDue() {
  const std::string text =
      OlderPastDueText(PastDueBefore(p_.store, PickerDay(kStartPicker), p_.Today()));
  p_.tk.SetText(kScanForm, kOlderNote, text);
  p_.tk.SetVisible(kScanForm, kOlderNote, !text.empty());
  p_.tk.SetVisible(kScanForm, kIncludeOlder, !text.empty());
}

void FollowUpForms::IncludeOlderPastDue() {
  const int earliest = EarliestFollowUp(p_.store);
  // Only ever moves the start back. An earliest of 0 means no follow-up is on, and that leaves the
  // start alone. Example: start 45000 and earliest 44900 set the start to 44900; earliest 45010
  // changes nothing.
  if (earliest >= 1 && earliest < PickerDay(kStartPicker)) SetPickerDay(kStartPicker, earliest);
  ShowOlderPastDue();
  p_.tk.SetFocus(kScanForm, kScanButton);
}

int FollowUpForms::PickerDay(int id) const { return GetPickerDay(p_.tk, kScanForm, id); }

void FollowUpForms::SetPickerDay(int id, int serial) {
  // Qualified with vt:: so the call reaches the free function rather than this member of the same
  // name.
  vt::SetPickerDay(p_.tk, kScanForm, id, serial);
}

// ------------------------------------------------------------------------------- the scans

void FollowUpForms::RunScanCommand() {
  // Cleared first, so a value left over from an earlier run cannot open the results when this scan
  // form closes without a hit.
  showResults_ = false;
  p_.OpenForm(kScanForm, kMainForm);
  if (showResults_) {
    showResults_ = false;
    OpenResults();
  }
}

void FollowUpForms::StartupScan() {
  if (!p_.settings.DoScan) return;
  const int today = p_.Today();
  // LastDate is written only when startup results are shown, so with ScanOnce on the scan repeats
  // on a later day but not on the same one.
  if (!StartupScanDue(p_.settings.ScanOnce, ReadDaySetting(p_.paths.IniPath, kLastDateKey), today))
    return;
  // Runs from day 1 through today with no "none found" notice, so an empty scan stays silent at
  // startup.
  if (ScanFollowUps(1, today, false) > 0) {
    state_.ScanCaller = kScanCallerStartup;
    OpenResults();
  }
}

int FollowUpForms::ScanFollowUps(int start, int end, bool announceNone) {
  return vt::ScanFollowUps(state_, p_.store, p_, p_.Today(), start, end, announceNone,
                           p_.CurrentForm());
}

void FollowUpForms::OpenResults() {
  p_.OpenForm(kResultsForm, kMainForm);
  // The results list is gone: whatever opens the contact or print form next names its list.
  p_.currentList = {kMainForm, kMainList};
}

// ------------------------------------------------------------------------------ results form

void FollowUpForms::ResultsEvents(int id, Event code, int& value) {
  Toolkit& tk = p_.tk;
  if (id == 0) {
    if (code == Event::Loaded) OnResultsLoaded();
    return;
  }
  if (id == kList) {
    switch (code) {
      // A Change on the list is a header click, and value carries the clicked column.
      case Event::Change: OnHeaderClick(value); break;
      case Event::SelectionChanged: UpdateButtons(); break;
      case Event::DoubleClick: EditSelected(); break;
      case Event::DrawRow: {
        const DrawTarget target = tk.CurrentDraw();
        // Rows whose stored hit is negative are past due and are drawn in the past-due colour.
        if (target.row >= 0 && tk.RowValue(kResultsForm, kList, target.row) < 0)
          tk.SetDrawColors(-1, color::kPastDue);
        break;
      }
      default: break;
    }
    return;
  }
  if (id == kRollForward && code == Event::Tooltip) {
    tk.SetTooltip(kResultsForm, kRollForward, "");
    tk.SetTooltip(kResultsForm, kRollForward, kRollForwardTip);
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kRollForward: OnRollForwardClicked(); break;
    case kSnooze: SnoozeSelected(); break;
    // The check box only records the choice; the roll itself happens in OnExitClicked.
    case kRollAll: state_.RollAllOnExit = tk.Check(kResultsForm, kRollAll); break;
    case kEdit: EditSelected(); break;
    case kPrint: PrintResults(); break;
    case kExit: OnExitClicked(); break;
    case kHelp:
    case kHelpCommand: p_.ShowHelpTopic(p_.helpContext); break;
    default: break;
  }
}

void FollowUpForms::OnResultsLoaded() {
  Toolkit& tk = p_.tk;
  p_.currentList = {kResultsForm, kList};
  // Each time the form opens, the sort goes back to the Date column, ascending.
  sort_ = ScanSort{};
  FillScanResults();
  // Edit, roll forward and snooze all need a selection, so they stay off until UpdateButtons runs
  // on a selection change.
  tk.SetEnabled(kResultsForm, kEdit, false);
  tk.SetEnabled(kResultsForm, kRollForward, false);
  tk.SetEnabled(kResultsForm, kSnooze, false);
  vt::SetPickerDay(tk, kResultsForm, kRollDay, p_.Today());
  tk.SetEnabled(kResultsForm, kPrint, p_.HasForm(kPrintForm));
  std::string title;
  // A manual scan hides "roll all" and turns it off. A startup scan starts it from the RollPastDue
  // setting and records today as LastDate.
  if (state_.ScanCaller == kScanCallerManual) {
    tk.SetVisible(kResultsForm, kRollAll, false);
    state_.RollAllOnExit = false;
    title = ManualResultsTitle(state_.ScanStart, state_.ScanEnd);
  } else {
    state_.RollAllOnExit = p_.settings.RollPastDue;
    tk.SetCheck(kResultsForm, kRollAll, state_.RollAllOnExit);
    title = StartupResultsTitle(p_.clock);
    WriteDaySetting(p_.paths.IniPath, kLastDateKey, p_.Today());
  }
  tk.SetTitle(kResultsForm, title);
  tk.AddAccelerator(kResultsForm, kHelpAccelerator);
  p_.helpContext = kResultsHelpContext;
}

void FollowUpForms::FillScanResults() {
  Toolkit& tk = p_.tk;
  // ReadScanRows may flip the sign of entries in ScanHits to match each client as it now stands,
  // and it leaves out clients that cannot be read.
  const std::vector<ScanRow> rows = ReadScanRows(p_.store, state_.ScanHits, p_.Today());
  tk.SetRedraw(kResultsForm, kList, false);
  tk.ClearRows(kResultsForm, kList);
  for (const ScanRow& row : rows) {
    const int r = tk.AddRow(kResultsForm, kList, row.client, row.value);
    tk.SetCell(kResultsForm, kList, r, 1, row.contact);
    tk.SetCell(kResultsForm, kList, r, 2, row.phone);
    tk.SetCell(kResultsForm, kList, r, 3, row.date);
    tk.SetCell(kResultsForm, kList, r, 4, row.action);
  }
  // Rows are added in hit order, so the current sort is applied again after each refill. Redraw
  // stays off until then to avoid redrawing row by row.
  tk.SortRows(kResultsForm, kList, sort_.column, sort_.descending);
  tk.SetRedraw(kResultsForm, kList, true);
}

void FollowUpForms::OnHeaderClick(int column) {
  // Returns false for a column past the last one, and the list then stays as it is; a negative
  // column only reverses the direction.
  if (sort_.HeaderClicked(column, kColumnCount))
    p_.tk.SortRows(kResultsForm, kList, sort_.column, sort_.descending);
}

void FollowUpForms::UpdateButtons() {
  Toolkit& tk = p_.tk;
  const int n = tk.SelectedCount(kResultsForm, kList);
  // Edit needs exactly one row and a contact form. Snooze also needs the main window module with a
  // snooze hook set.
  tk.SetEnabled(kResultsForm, kEdit, n == 1 && p_.HasForm(kContactForm));
  tk.SetEnabled(kResultsForm, kRollForward, n >= 1);
  tk.SetEnabled(kResultsForm, kSnooze,
                n >= 1 && p_.HasModule<MainWindow>() && p_.Module<MainWindow>().hooks.snooze);
}

int FollowUpForms::RollForward(bool ask, int day) {
  Toolkit& tk = p_.tk;
  // Reset first, so a refusal or a declined box reports zero rows changed by this call.
  lastRolled_ = 0;
  const int today = p_.Today();
  // Example: day 0 with today 45000 rolls to 45000. Day 44999 is refused with a message because it
  // lies in the past.
  if (day <= 0) day = today;
  if (day < today) {
    p_.PlainBox(kRollPastMessage + FormatDay(day) + ".", kRollPastTitle);
    return 0;
  }
  if (ask) {
    MarkupArgs box;
    box.parent = kResultsForm;
    box.title = kRollTitle;
    // A roll to today uses the fixed question; any later day is shown in the text, passed through
    // MarkupLiteral.
    box.message =
        day == today ? kRollMessage : kRollDayMessage + MarkupLiteral(FormatDay(day)) + "?{f10}";
    box.buttons = kRollButtons;
    box.preset = kRollCancel;
    box.style = "C";
    if (p_.MarkupMsgBox(box) != kRollProceed) return 0;
  }
  std::vector<int> rows;
  std::vector<int> recNums;
  // Starting from -1 walks every selected row in order. rows and recNums stay index-parallel, so
  // the k-th RecNum belongs to the k-th row.
  for (int r = tk.NextSelected(kResultsForm, kList, -1); r >= 0;
       r = tk.NextSelected(kResultsForm, kList, r)) {
    rows.push_back(r);
    recNums.push_back(RecNumOf(tk.RowValue(kResultsForm, kList, r)));
  }
  // The chosen day goes in as RollFollowDates' "today" argument, so the date set is the picked
  // day.
  const RollOutcome outcome = RollFollowDates(p_.store, recNums, day, &p_.history);
  // Only the first outcome.rolled rows changed; after a failed commit this is 0 and no row is
  // touched. Each changed row gets a positive value, so it no longer shows as past due, and
  // ScanHits is changed to match.
  for (int i = 0; i < outcome.rolled; ++i) {
    const size_t k = static_cast<size_t>(i);
    tk.SetRowValue(kResultsForm, kList, rows[k], recNums[k]);
    MarkRolled(state_.ScanHits, recNums[k]);
  }
  lastRolled_ = outcome.rolled;
  if (!outcome.ok) {
    tk.MessageBox(kResultsForm, outcome.error + "\nin " + kRollRoutine, "");
    return 0;
  }
  return 1;
}

void FollowUpForms::OnRollForwardClicked() {
  // Rows rolled before a failure are shown as they now stand, too.
  if (RollForward(true, GetPickerDay(p_.tk, kResultsForm, kRollDay)) == 1 || lastRolled_ > 0) {
    p_.tk.SetEnabled(kResultsForm, kEdit, false);
    p_.tk.SetEnabled(kResultsForm, kRollForward, false);
    FillScanResults();
  }
}

// The snooze of the selected rows; the rows then show where their follow-ups went.
void FollowUpForms::SnoozeSelected() {
  Toolkit& tk = p_.tk;
  // Without a snooze hook the button is disabled, and this guard covers other callers too.
  if (!p_.HasModule<MainWindow>() || !p_.Module<MainWindow>().hooks.snooze) return;
  std::vector<int> recNums;
  for (int r = tk.NextSelected(kResultsForm, kList, -1); r >= 0;
       r = tk.NextSelected(kResultsForm, kList, r))
    recNums.push_back(RecNumOf(tk.RowValue(kResultsForm, kList, r)));
  // A false result from the hook leaves the list and buttons as they were.
  if (!p_.Module<MainWindow>().hooks.snooze(recNums, kResultsForm, 0)) return;
  FillScanResults();
  UpdateButtons();
}

void FollowUpForms::OnExitClicked() {
  // Rolls every row to today without asking; the result is ignored and the form closes either way.
  if (state_.RollAllOnExit) {
    p_.tk.SelectAll(kResultsForm, kList, true);
    static_cast<void>(RollForward(false));
  }
  p_.tk.CloseForm(kResultsForm);
}

void FollowUpForms::EditSelected() {
  Toolkit& tk = p_.tk;
  if (tk.SelectedCount(kResultsForm, kList) < 1 || !p_.HasForm(kContactForm) ||
      !p_.HasModule<MainWindow>())
    return;
  bool saved = false;
  {
    // The subscription is scoped to this block, so only changes made during the edit call set
    // saved.
    const ClientStore::Subscription watch =
        p_.store.Subscribe([&saved](const ClientChanges&) { saved = true; });
    p_.Module<MainWindow>().EditSelectedClient(kResultsForm, kList);
  }
  // The results help topic is set again once the contact form returns.
  p_.helpContext = kResultsHelpContext;
  if (saved) {
    // Show what the contact form saved; the row it ended on stays selected.
    const int recNum = p_.contact.RecNum;
    FillScanResults();
    const int count = tk.RowCount(kResultsForm, kList);
    for (int r = 0; r < count; ++r) {
      if (RecNumOf(tk.RowValue(kResultsForm, kList, r)) == recNum) {
        tk.SelectRow(kResultsForm, kList, r, true);
        break;
      }
    }
  }
  UpdateButtons();
}

void FollowUpForms::PrintResults() {
  // The print form is pointed at the results list before it opens, and OpenResults names the main
  // list again once the results close.
  p_.currentList = {kResultsForm, kList};
  p_.OpenForm(kPrintForm, kResultsForm);
  p_.helpContext = kResultsHelpContext;
}

}  // namespace vt
