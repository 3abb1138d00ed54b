/*
 * Provides the Calendar page of the options dialog. Design places the controls inside the page
 * rectangle it is given and fills the reminder time list. Load reads the settings from the ini
 * file into working_ and shows them. Events edits only working_, and Save writes working_ to the
 * ini file and applies it to the CalendarForms module when that module exists.
 */
#include "calendar/calendar_options_form.h"

#include "calendar/calendar_form.h"
#include "calendar/followup_feed.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

using P = CalendarOptionsPage;

constexpr const char* kFrameCaption = "Calendar and Reminders";
constexpr const char* kKeepFeedCaption = "Keep a Calendar File of Follow-ups Up to Date";
constexpr const char* kBrowseCaption = "&Browse...";
constexpr const char* kRemindersCaption = "Remind Me of Follow-ups Due (Desktop Notice)";
constexpr const char* kTimeCaption = "Also remind me at:";
constexpr const char* kNoteCaption =
    "Calendar programs that subscribe to this file show your follow-ups as they stand.";
constexpr const char* kFileTitle = "Calendar File";
constexpr const char* kFileFilter = "iCalendar files (*.ics)|*.ics|All files (*.*)|*.*";
// The set times offered: every half hour from 6:00 to 21:00.
constexpr int kFirstTime = 6 * 60, kLastTime = 21 * 60, kTimeStep = 30;

// Positions and the layer follow the page frame, so they are set when the page is designed.
constexpr int kRegular = font::kRegular;
constexpr ControlRow kControls[] = {
    {Ctl::Frame, P::kFrame, kFrameCaption, {}, 0, kRegular},
    {Ctl::CheckBox, P::kKeepFeed, kKeepFeedCaption, {}, 0, kRegular},
    {Ctl::TextBox, P::kFeedPath, "", {}, style::kReadOnly, kRegular},
    {Ctl::Button, P::kBrowse, kBrowseCaption, {}, 0, kRegular},
    {Ctl::CheckBox, P::kReminders, kRemindersCaption, {}, 0, kRegular},
    {Ctl::Label, P::kTimeLabel, kTimeCaption, {}, 0, kRegular},
    {Ctl::DropDown, P::kReminderTime, "", {}, 0, kRegular},
    {Ctl::Label, P::kFeedNote, kNoteCaption, {}, style::kMultiLine, kRegular},
};
static_assert(DistinctIds(kControls));

}  // namespace

// For example, page.col 2 and page.width 40 give left 3, right 41.25, indent 4.5 and width 38.25.
// The path box ends 8.25 before right, which leaves a 0.75 gap before the Browse button at right -
// 7.5.
void CalendarOptionsPage::Design(const std::string& form, int layer, CellRect page) {
  Toolkit& tk = p_.tk;
  // Everything is placed inside the page frame the dialog gives.
  const double left = page.col + 1.0, right = page.col + page.width - 0.75;
  const double indent = left + 1.5, width = right - left;
  std::vector<ControlSpec> controls = ControlsOf(kControls);
  ControlOf(controls, kFrame).rect = page;
  ControlOf(controls, kKeepFeed).rect = {left, 1.75, width, 1.25};
  ControlOf(controls, kFeedPath).rect = {indent, 3.25, right - 8.25 - indent, 1.3125};
  ControlOf(controls, kBrowse).rect = {right - 7.5, 3.125, 7.5, 1.5};
  ControlOf(controls, kReminders).rect = {left, 5.25, width, 1.25};
  ControlOf(controls, kTimeLabel).rect = {indent, 7.0, 13.0, 1.0};
  ControlOf(controls, kReminderTime).rect = {indent + 13.5, 6.75, 11.0, 1.5};
  ControlOf(controls, kFeedNote).rect = {left, 8.75, width, 2.0};
  // Every control goes on the page's layer, so the dialog can switch pages by layer.
  for (ControlSpec& control : controls) control.layer = layer;
  AddControls(tk, form, controls);
  // The first row carries the value -1. Load selects it when ReminderMinute is -1.
  tk.AddRow(form, kReminderTime, kNoSetTime, -1);
  for (int m = kFirstTime; m <= kLastTime; m += kTimeStep)
    tk.AddRow(form, kReminderTime, TimeOfDayText(m), m);
}

// Each Load starts working_ again from the ini file, so edits that were never saved are discarded.
void CalendarOptionsPage::Load(const std::string& form) {
  Toolkit& tk = p_.tk;
  working_ = LoadCalendarSettings(p_.paths.IniPath);
  tk.SetCheck(form, kKeepFeed, working_.KeepFeed);
  tk.SetCheck(form, kReminders, working_.Reminders);
  ShowFeedPath(form);
  // A time set by hand that is not on the list joins it.
  int row = -1;
  // The loop stops at the first row whose value matches. Only a minute not in the list, such as
  // 7:15, gets a row appended.
  for (int r = 0; r < tk.RowCount(form, kReminderTime) && row < 0; ++r)
    if (tk.RowValue(form, kReminderTime, r) == working_.ReminderMinute) row = r;
  if (row < 0)
    row = tk.AddRow(form, kReminderTime, TimeOfDayText(working_.ReminderMinute),
                    working_.ReminderMinute);
  tk.SetCurrentRow(form, kReminderTime, row);
  ShowEnabled(form);
}

bool CalendarOptionsPage::TakesEnterAsTab(int id) const {
  return id == kKeepFeed || id == kReminders || id == kReminderTime;
}

void CalendarOptionsPage::ShowFeedPath(const std::string& form) {
  p_.tk.SetText(form, kFeedPath,
                working_.FeedPath.empty() ? DefaultFeedPath(p_.paths) : working_.FeedPath);
}

void CalendarOptionsPage::ShowEnabled(const std::string& form) {
  Toolkit& tk = p_.tk;
  tk.SetEnabled(form, kFeedPath, working_.KeepFeed);
  tk.SetEnabled(form, kBrowse, working_.KeepFeed);
  tk.SetEnabled(form, kTimeLabel, working_.Reminders);
  tk.SetEnabled(form, kReminderTime, working_.Reminders);
}

// Returns true when the event was handled and working_ was updated, and false when it was ignored.
bool CalendarOptionsPage::Events(const std::string& form, int id, Event code, int value) {
  Toolkit& tk = p_.tk;
  switch (id) {
    case kKeepFeed:
    case kReminders:
      if (code != Event::Click) return false;
      (id == kKeepFeed ? working_.KeepFeed : working_.Reminders) = tk.Check(form, id);
      ShowEnabled(form);
      return true;
    case kReminderTime:
      // value is the row index. Indexes outside the list are ignored.
      if (code != Event::Change || value < 0 || value >= tk.RowCount(form, id)) return false;
      working_.ReminderMinute = tk.RowValue(form, id, value);
      return true;
    case kBrowse: {
      if (code != Event::Click) return false;
      const std::string current = tk.Text(form, kFeedPath);
      const std::size_t slash = current.find_last_of('/');
      FileDialogSpec dialog;
      dialog.parent = form;
      dialog.title = kFileTitle;
      // For example, "/a/cal.ics" splits into the folder "/a/" and the file "cal.ics". With no
      // slash, the whole text is used as the file name and no folder is given.
      dialog.folder = slash == std::string::npos ? "" : current.substr(0, slash + 1);
      dialog.file = slash == std::string::npos ? current : current.substr(slash + 1);
      dialog.filter = kFileFilter;
      dialog.defaultExt = "ics";
      const std::string path = tk.SaveFileDialog(dialog);
      // A cancelled dialog or an unchanged path leaves working_ as it was.
      if (path.empty() || path == current) return false;
      // The default file is kept as "the default", so it follows the data if they move.
      working_.FeedPath = path == DefaultFeedPath(p_.paths) ? "" : path;
      ShowFeedPath(form);
      return true;
    }
    default: return false;
  }
}

// The ini file is written first. The running module then gets the same values, and ApplySettings
// decides whether the file needs a rewrite.
void CalendarOptionsPage::Save() {
  SaveCalendarSettings(p_.paths.IniPath, working_);
  if (p_.HasModule<CalendarForms>()) p_.Module<CalendarForms>().ApplySettings(working_);
}

}  // namespace vt
