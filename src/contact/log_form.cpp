/*
 * Runs the dialog that logs a new contact or corrects an existing history entry. LogContact and
 * CorrectEntry set entry_ and correcting_, open the form, and read written_ once OpenForm returns.
 * OnLoaded fills the controls from entry_, showing the follow-up part only for a new entry. OnSave
 * checks the input, writes through p_.history, sets written_ and closes. An entry whose kind is
 * not in kLoggedKinds keeps its kind and moment, so only its text can change.
 */
#include "contact/log_form.h"

#include <string>

#include "core/clock.h"
#include "core/day_serial.h"
#include "core/help_topics.h"
#include "core/text_util.h"
#include "gui/form_table.h"
#include "gui/picker_day.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr double kWidth = 46, kHeight = 20.5;
constexpr CellRect kKindLabelRect{1, 1.2, 9, 1};
constexpr CellRect kKindRect{10.5, 1, 14, 1.5};
constexpr CellRect kWhenLabelRect{25, 1.2, 5, 1};
constexpr CellRect kWhenRect{30.5, 1, 14.5, 1.5};
constexpr CellRect kTextLabelRect{1, 3.2, 9, 1};
constexpr CellRect kTextRect{10.5, 3, 34.5, 6};
constexpr CellRect kOutcomeLabelRect{1, 9.7, 9, 1};
constexpr CellRect kOutcomeRect{10.5, 9.5, 21, 1.3};
constexpr CellRect kMinutesLabelRect{32, 9.7, 7.5, 1};
constexpr CellRect kMinutesRect{40, 9.5, 5, 1.3};
constexpr CellRect kFollowUpRect{10.5, 12.5, 22, 1.3};
constexpr CellRect kFollowDateRect{10.5, 14.2, 16, 1.3};
constexpr CellRect kActionLabelRect{1, 16.1, 9, 1};
constexpr CellRect kActionRect{10.5, 15.9, 34.5, 1.3};
constexpr CellRect kSaveRect{23.5, 18.25, 10.5, 1.5};
constexpr CellRect kCancelRect{34.5, 18.25, 10.5, 1.5};
constexpr int kMaxMinutes = 24 * 60;  // a contact lasts a day at most
constexpr int kDaysToFollowUp = 7;    // the next follow-up a new entry offers

using LF = LogForm;
constexpr unsigned kRight = style::kRightAligned;
// Design turns these rows into controls, and the static_assert below rejects at compile time any
// table in which two rows share an id.
constexpr ControlRow kControls[] = {
    {Ctl::Label, LF::kKindLabel, "Kind:", kKindLabelRect, kRight, font::kRegular},
    {Ctl::DropDown, LF::kKind, "", kKindRect, 0, font::kRegular},
    {Ctl::Label, LF::kWhenLabel, "On:", kWhenLabelRect, kRight, font::kRegular},
    {Ctl::DatePicker, LF::kWhen, "", kWhenRect, 0, font::kRegular},
    {Ctl::Label, LF::kTextLabel, "What:", kTextLabelRect, kRight, font::kRegular},
    {Ctl::TextBox, LF::kText, "", kTextRect, style::kMultiLine | style::kVScroll, font::kRegular},
    {Ctl::Label, LF::kOutcomeLabel, "Outcome:", kOutcomeLabelRect, kRight, font::kRegular},
    {Ctl::TextBox, LF::kOutcome, "", kOutcomeRect, 0, font::kRegular},
    {Ctl::Label, LF::kMinutesLabel, "Minutes:", kMinutesLabelRect, kRight, font::kRegular},
    {Ctl::TextBox, LF::kMinutes, "", kMinutesRect, 0, font::kRegular},
    {Ctl::CheckBox, LF::kFollowUp, "Set the &next follow-up", kFollowUpRect, 0, font::kRegular},
    {Ctl::DatePicker, LF::kFollowDate, "", kFollowDateRect, 0, font::kRegular},
    {Ctl::Label, LF::kActionLabel, "Action:", kActionLabelRect, kRight, font::kRegular},
    {Ctl::TextBox, LF::kAction, "", kActionRect, 0, font::kRegular},
    {Ctl::Button, LF::kSave, "&Save", kSaveRect, 0, font::kRegular},
    {Ctl::Button, LF::kCancel, "&Cancel", kCancelRect, 0, font::kRegular},
};
static_assert(DistinctIds(kControls));

constexpr const char* kNoEntry = "The entry could not be written";

// The local day of a moment (UTC seconds).
int DayOfMoment(int64_t at) {
  const LocalTime t = LocalFromUtc(at);
  return DayToSerial(t.month, t.day, t.year);
}

// Linear scan of kLoggedKinds. Kinds outside it are entries written by the program itself, so they
// lose the kind, day, outcome and minutes inputs.
bool IsLogged(ActivityKind kind) {
  for (ActivityKind k : kLoggedKinds)
    if (k == kind) return true;
  return false;
}

// The minutes typed: 0 for nothing, -1 for what is no length.
int ReadMinutes(const std::string& typed) {
  if (typed.empty()) return 0;
  // Examples: "15" gives 15 and "" gives 0. "-5" gives -1 because '-' is not a digit. "12345"
  // gives -1 from its length, which also keeps std::stoi from overflowing. "1500" passes both
  // checks but exceeds 1440, so it gives -1.
  if (typed.size() > 4 || typed.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int n = std::stoi(typed);
  return n <= kMaxMinutes ? n : -1;
}

}  // namespace

FormSpec LogForm::Spec(const std::string& form) const {
  // The title depends on correcting_, which LogContact and CorrectEntry set before the form is
  // opened.
  return FormRow{.title = correcting_ ? kCorrectTitle : kLogTitle, .rect = {0, 0, kWidth, kHeight}}
      .Spec(form);
}

void LogForm::Design(const std::string& form) { AddControls(p_.tk, form, kControls); }

void LogForm::Events(const std::string& /*form*/, int id, Event code, int& value, int& /*cancel*/) {
  Toolkit& tk = p_.tk;
  switch (id) {
    // Id 0 carries events of the form itself rather than of a control.
    case 0:
      if (code == Event::Loaded) OnLoaded();
      if (code == Event::Shown) tk.SetFocus(kForm, kText);
      break;
    case kText:
      if (code == Event::Change) UpdateSave();
      break;
    case kFollowUp:
      if (code == Event::Click) UpdateFollowUp();
      break;
    case kAction:
      // Enter in the one-line box saves as the Save button does; Escape still cancels.
      if (code == Event::Key && value == key::kEnter) {
        // Setting value to kNone swallows the Enter key. The enabled check applies the same
        // nonblank-text rule as the Save button.
        value = key::kNone;
        if (tk.Enabled(kForm, kSave)) OnSave();
      }
      break;
    case kSave:
      if (code == Event::Click) OnSave();
      break;
    case kCancel:
      if (code == Event::Click) tk.CloseForm(kForm);
      break;
    case kHelpCommand:
      if (code == Event::Click) p_.ShowHelpTopic(p_.helpContext);
      break;
    default: break;
  }
}

void LogForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  tk.SetTitle(kForm, correcting_ ? kCorrectTitle : kLogTitle);
  tk.ClearRows(kForm, kKind);
  // current is the drop-down row to select. It stays 0 when entry_.kind is not found in
  // kLoggedKinds.
  int current = 0;
  int row = 0;
  for (ActivityKind kind : kLoggedKinds) {
    tk.AddRow(kForm, kKind, KindCaption(kind), static_cast<int32_t>(kind));
    if (kind == entry_.kind) current = row;
    ++row;
  }
  // An entry of the program's own keeps its kind and moment: they are shown, not offered.
  const bool logged = IsLogged(entry_.kind);
  // An unlogged kind gets an extra row at index kLoggedKinds' size, which is selected and then
  // locked because the drop-down is disabled.
  if (!logged) {
    tk.AddRow(kForm, kKind, KindCaption(entry_.kind), static_cast<int32_t>(entry_.kind));
    current = row;
  }
  tk.SetCurrentRow(kForm, kKind, current);
  tk.SetEnabled(kForm, kKind, logged);
  // A correction shows the local day of the entry's moment, and a new entry shows today.
  SetPickerDay(tk, kForm, kWhen, correcting_ ? DayOfMoment(entry_.at) : p_.Today());
  tk.SetEnabled(kForm, kWhen, logged);
  tk.SetText(kForm, kText, entry_.text);
  tk.SetText(kForm, kOutcome, entry_.outcome);
  // A length of 0 shows as an empty box, which ReadMinutes reads back as 0.
  tk.SetText(kForm, kMinutes, entry_.minutes > 0 ? std::to_string(entry_.minutes) : "");
  for (int id : {kOutcomeLabel, kOutcome, kMinutesLabel, kMinutes})
    tk.SetVisible(kForm, id, logged);
  // A correction leaves the follow-up alone; the follow-up of a new entry starts a week ahead.
  for (int id : {kFollowUp, kFollowDate, kActionLabel, kAction})
    tk.SetVisible(kForm, id, !correcting_);
  // The follow-up is reset on every load, and UpdateFollowUp then disables its date and action.
  // For example, if today is serial d, the picker offers d + 7.
  tk.SetCheck(kForm, kFollowUp, false);
  SetPickerDay(tk, kForm, kFollowDate, p_.Today() + kDaysToFollowUp);
  tk.SetText(kForm, kAction, "");
  UpdateFollowUp();
  UpdateSave();
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = help_context::kLogContact;
}

void LogForm::UpdateSave() {
  // Save stays enabled only while the text, after trimming, is not empty.
  p_.tk.SetEnabled(kForm, kSave, !Trim(p_.tk.Text(kForm, kText)).empty());
}

void LogForm::UpdateFollowUp() {
  const bool on = p_.tk.Check(kForm, kFollowUp);
  p_.tk.SetEnabled(kForm, kFollowDate, on);
  p_.tk.SetEnabled(kForm, kAction, on);
}

void LogForm::OnSave() {
  Toolkit& tk = p_.tk;
  const std::string text = Trim(tk.Text(kForm, kText));
  // OnSave checks the text again here, because the Enter path in kAction also reaches this method.
  if (text.empty()) return;
  const bool logged = IsLogged(entry_.kind);
  const int day = GetPickerDay(tk, kForm, kWhen);
  const int minutes = ReadMinutes(Trim(tk.Text(kForm, kMinutes)));
  // What cannot be kept is said, and the dialog stays with everything typed.
  if (logged && day > p_.Today()) {
    p_.PlainBox(kFutureDay + FormatDay(day) + ".", tk.Title(kForm));
    tk.SetFocus(kForm, kWhen);
    return;
  }
  if (logged && minutes < 0) {
    p_.PlainBox(kBadMinutes + ("\"" + Trim(tk.Text(kForm, kMinutes)) + "\"."), tk.Title(kForm));
    tk.SetFocus(kForm, kMinutes);
    return;
  }
  if (logged) {
    // With no current row (-1), the kind falls back to Note.
    const int row = tk.CurrentRow(kForm, kKind);
    entry_.kind =
        row >= 0 ? static_cast<ActivityKind>(tk.RowValue(kForm, kKind, row)) : ActivityKind::Note;
    entry_.outcome = Trim(tk.Text(kForm, kOutcome));
    entry_.minutes = minutes;
  }
  entry_.text = text;
  StoreResult result;
  if (correcting_) {
    // Moved to another day, the entry keeps its time of day.
    if (logged && day != DayOfMoment(entry_.at)) entry_.at = MomentOn(day, entry_.at);
    result = p_.history.Correct(entry_);
  } else {
    // Today's entry is stamped now; one of an earlier day at this time of that day.
    entry_.at = day == p_.Today() ? 0 : MomentOn(day, p_.history.Now());
    // The follow-up is cleared first so that an unchecked box stores no date or action, even when
    // entry_ holds old values.
    entry_.followDate = 0;
    entry_.followAction.clear();
    if (tk.Check(kForm, kFollowUp)) {
      entry_.followDate = GetPickerDay(tk, kForm, kFollowDate);
      entry_.followAction = Trim(tk.Text(kForm, kAction));
    }
    result = p_.history.AddWithFollowUp(entry_);
  }
  if (!result.ok()) {
    // The dialog stays open with what was typed, so nothing is lost.
    p_.PlainBox(std::string(kNoEntry) + ": " + result.text + ".", "Database Error");
    return;
  }
  // written_ is set before CloseForm, so the caller sees success once OpenForm returns. Every
  // failure path returns without setting it.
  written_ = true;
  tk.CloseForm(kForm);
}

// The moment is converted to local time, its date is replaced, and the result is converted back to
// UTC. For example, 14:30 local on the 3rd moved to the 5th becomes 14:30 local on the 5th.
int64_t LogForm::MomentOn(int day, int64_t moment) {
  LocalTime t = LocalFromUtc(moment);
  const CalendarDate d = SerialToDay(day);
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  return UtcSeconds(t);
}

// Each call starts from a fresh Activity with Call preselected. *written is filled only when an
// entry was actually stored.
bool LogForm::LogContact(int recNum, const std::string& parent, Activity* written) {
  correcting_ = false;
  entry_ = Activity();
  entry_.recNum = recNum;
  entry_.kind = ActivityKind::Call;
  written_ = false;
  p_.OpenForm(kForm, parent);
  if (written_ && written != nullptr) *written = entry_;
  return written_;
}

bool LogForm::CorrectEntry(const Activity& entry, const std::string& parent) {
  correcting_ = true;
  entry_ = entry;
  written_ = false;
  p_.OpenForm(kForm, parent);
  // correcting_ is cleared after the dialog closes, so Spec gives the log title again until the
  // next correction.
  correcting_ = false;
  return written_;
}

}  // namespace vt
