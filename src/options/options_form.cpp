#include "options/options_form.h"

#include <iterator>

#include "core/text_util.h"
#include "gui/form_table.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

using F = OptionsForm;

// The highlight behind the text field being edited: a pale yellow that black text reads well
// on (the same one the contact form uses for this colour slot).
constexpr Rgb kFocusBackRgb{255, 250, 205};

// ---- texts
constexpr const char* kPageNames[F::kPageCount] = {"Preferences", "Backups", "User", "Print Style",
                                                   CalendarOptionsPage::kPageName};
constexpr int kPageHelp[F::kPageCount] = {F::kHelpPreferences, F::kHelpBackups, F::kHelpUser,
                                          F::kHelpPrintStyle, F::kHelpCalendar};
constexpr const char* kPageFrameCaption = "Options";
constexpr const char* kPreferencesCaption = "Preferences";
constexpr const char* kBackupCaption = "Backup Settings";
constexpr const char* kUserCaption = "User Information";
constexpr const char* kPrintStyleCaption = "Default Print Style";
constexpr const char* kFrequencies[] = {"Daily", "Weekly", "Monthly"};
constexpr const char* kFrequencyTip = "Select the frequency for backup reminders";
constexpr const char* kWeeks[] = {"1st", "2nd", "3rd", "4th", "Last"};
constexpr const char* kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
constexpr const char* kEveryCaption = "every";
constexpr const char* kExampleCaption = "(Example: 20090301-Backup.zip)";
constexpr const char* kNameCaption = "Name:";
constexpr const char* kEmailCaption = "Email:";
constexpr const char* kStyleCaptions[F::kStyleCount] = {
    "Contact Names, Phone Numbers, Follow-up", "Contact Names, Phone Numbers Only",
    "One Client per Page, Including History", "One Client per Page, No History",
    "Client Listing by Follow-up Date"};
constexpr const char* kHelpCaption = "&Help";
constexpr const char* kSaveCaption = "&Save";
constexpr const char* kDoneCaption = "&Done";
constexpr const char* kCancelCaption = "&Cancel";

// ---- the closing question
constexpr const char* kUnsavedTitle = "Changes Not Saved";
constexpr const char* kUnsavedMessage = "Save changes before you exit?{f10}";
constexpr const char* kUnsavedButtons = "*{G,f7}|&Yes|&No|&Cancel Exit";
constexpr int kAnswerYes = 1, kAnswerNo = 2;

// ---- arrangement, in character cells
constexpr double kFormWidth = 54.25, kFormHeight = 13.5;

constexpr CellRect kPageFrameRect{0.75, 0.375, 12.75, 10.875};
constexpr CellRect kPageListRect{1.5, 1.75, 11.25, 9.0};
constexpr CellRect kPagesRect{14.25, 0.375, 39.25, 10.875};  // the frame of every page

constexpr double kButtonRow = 11.75;
constexpr double kButtonWidth = 7.5, kButtonHeight = 1.5, kButtonGap = 0.75;
constexpr double kRightEdge = kPagesRect.col + kPagesRect.width;
constexpr double kDoneCol = kRightEdge - kButtonWidth;
constexpr double kSaveCol = kDoneCol - kButtonGap - kButtonWidth;
constexpr double kHelpCol = kPageFrameRect.col;

constexpr double kBoxCol = 15.25;  // check boxes and option buttons
constexpr double kIndent = 1.5;    // a box that depends on the one above
constexpr double kBoxWidth = kRightEdge - 0.75 - kBoxCol;
constexpr double kBoxHeight = 1.25;
constexpr double kFirstRow = 1.75, kRowStep = 1.5;
constexpr double RowTop(int row) { return kFirstRow + row * kRowStep; }

// Page 2: the frequency, then "every" or the week, then the day, on one line.
constexpr double kListRow = 3.5, kListHeight = 1.5;
constexpr CellRect kFrequencyRect{kBoxCol + kIndent, kListRow, 10.5, kListHeight};
constexpr CellRect kWeekRect{28.0, kListRow, 7.0, kListHeight};
constexpr CellRect kEveryRect{28.0, kListRow + 0.25, 7.0, 1.0};  // in the week list's place
constexpr CellRect kDayRect{35.75, kListRow, 12.0, kListHeight};
constexpr double kAutoNamesRow = 6.0;
constexpr CellRect kExampleRect{kBoxCol + 2.25, kAutoNamesRow + 1.5, 34.0, 1.0};

// Page 3: right-aligned labels, each followed by its field.
constexpr double kLabelCol = kBoxCol, kLabelWidth = 5.5;
constexpr double kFieldCol = kLabelCol + kLabelWidth + 0.5, kFieldWidth = 30.5;
constexpr double kFieldHeight = 1.3125;
constexpr double kLabelDrop = 0.1875;  // a label's text level with its field's text
constexpr double kNameRow = 2.0, kEmailRow = 4.0;

constexpr FormRow kDialog{.title = F::kTitle, .rect = {0, 0, kFormWidth, kFormHeight}};
constexpr int kRegular = font::kRegular;
constexpr int kPreferences = F::kPagePreferences, kBackups = F::kPageBackups, kUser = F::kPageUser,
              kPrintStyle = F::kPagePrintStyle;
constexpr CellRect BoxRect(double row) { return {kBoxCol, row, kBoxWidth, kBoxHeight}; }
constexpr CellRect LabelRect(double row) { return {kLabelCol, row + kLabelDrop, kLabelWidth, 1.0}; }
constexpr CellRect FieldRect(double row) { return {kFieldCol, row, kFieldWidth, kFieldHeight}; }
// The box that depends on the one above is indented.
constexpr CellRect kScanOnceRect{kBoxCol + kIndent, RowTop(1), kBoxWidth - kIndent, kBoxHeight};
constexpr CellRect ButtonRect(double col) { return {col, kButtonRow, kButtonWidth, kButtonHeight}; }

// Frames first, so that they lie behind what they hold; then the page list, then each page's
// controls in reading order (the order the focus moves in). The calendar page's controls come
// between the print style page's and the button row.
constexpr ControlRow kControls[] = {
    {Ctl::Frame, F::kPageFrame, kPageFrameCaption, kPageFrameRect, 0, kRegular},
    {Ctl::Frame, F::kPreferencesFrame, kPreferencesCaption, kPagesRect, 0, kRegular, kPreferences},
    {Ctl::Frame, F::kBackupFrame, kBackupCaption, kPagesRect, 0, kRegular, kBackups},
    {Ctl::Frame, F::kUserFrame, kUserCaption, kPagesRect, 0, kRegular, kUser},
    {Ctl::Frame, F::kPrintStyleFrame, kPrintStyleCaption, kPagesRect, 0, kRegular, kPrintStyle},
    {Ctl::ListBox, F::kPageList, "", kPageListRect, 0, kRegular},
    // Page 1.
    {Ctl::CheckBox, F::kDoScan, "Scan for Follow-ups When the Program Starts", BoxRect(RowTop(0)),
     0, kRegular, kPreferences},
    {Ctl::CheckBox, F::kScanOnce, "Only Scan on the First Program Run Each Day", kScanOnceRect, 0,
     kRegular, kPreferences},
    {Ctl::CheckBox, F::kRollPastDue, "Roll Past-due Follow-ups Forward to Next Day",
     BoxRect(RowTop(2)), 0, kRegular, kPreferences},
    {Ctl::CheckBox, F::kScanDates, "Remember Previous Scan Date Settings", BoxRect(RowTop(3)), 0,
     kRegular, kPreferences},
    {Ctl::CheckBox, F::kAsktoExit, "Ask for Confirmation When Exiting Program", BoxRect(RowTop(4)),
     0, kRegular, kPreferences},
    {Ctl::CheckBox, F::kAutoUpdate, "Automatically Check for Program Update", BoxRect(RowTop(5)), 0,
     kRegular, kPreferences},
    // Page 2.
    {Ctl::CheckBox, F::kEnableBackup, "Enable Backup Reminder", BoxRect(RowTop(0)), 0, kRegular,
     kBackups},
    {Ctl::DropDown, F::kBackupType, "", kFrequencyRect, 0, kRegular, kBackups},
    {Ctl::Label, F::kEveryLabel, kEveryCaption, kEveryRect, style::kCentered, kRegular, kBackups},
    {Ctl::DropDown, F::kBackupSequence, "", kWeekRect, 0, kRegular, kBackups},
    {Ctl::DropDown, F::kBackupDOW, "", kDayRect, 0, kRegular, kBackups},
    {Ctl::CheckBox, F::kAutoNames, "Automatically Generate Backup File Names",
     BoxRect(kAutoNamesRow), 0, kRegular, kBackups},
    {Ctl::Label, F::kExampleLabel, kExampleCaption, kExampleRect, 0, kRegular, kBackups},
    // Page 3.
    {Ctl::Label, F::kNameLabel, kNameCaption, LabelRect(kNameRow), style::kRightAligned, kRegular,
     kUser},
    {Ctl::TextBox, F::kNameBox, "", FieldRect(kNameRow), 0, kRegular, kUser},
    {Ctl::Label, F::kEmailLabel, kEmailCaption, LabelRect(kEmailRow), style::kRightAligned,
     kRegular, kUser},
    {Ctl::TextBox, F::kEmailBox, "", FieldRect(kEmailRow), 0, kRegular, kUser},
    // Page 4: option button k is kFirstStyle + 5 * k.
    {Ctl::OptionButton, F::kFirstStyle, kStyleCaptions[0], BoxRect(RowTop(0)), 0, kRegular,
     kPrintStyle},
    {Ctl::OptionButton, F::kFirstStyle + 5, kStyleCaptions[1], BoxRect(RowTop(1)), 0, kRegular,
     kPrintStyle},
    {Ctl::OptionButton, F::kFirstStyle + 10, kStyleCaptions[2], BoxRect(RowTop(2)), 0, kRegular,
     kPrintStyle},
    {Ctl::OptionButton, F::kFirstStyle + 15, kStyleCaptions[3], BoxRect(RowTop(3)), 0, kRegular,
     kPrintStyle},
    {Ctl::OptionButton, F::kFirstStyle + 20, kStyleCaptions[4], BoxRect(RowTop(4)), 0, kRegular,
     kPrintStyle},
    // The button row, left to right.
    {Ctl::Button, F::kHelp, kHelpCaption, ButtonRect(kHelpCol), 0, kRegular},
    {Ctl::Button, F::kSave, kSaveCaption, ButtonRect(kSaveCol), 0, kRegular},
    {Ctl::Button, F::kDone, kDoneCaption, ButtonRect(kDoneCol), 0, kRegular},
};
static_assert(DistinctIds(kControls));
static_assert(F::kStyleCount == 5, "one option button per print style in the table");

// The check boxes and the settings flag each one edits.
struct FlagBox {
  int id;
  bool Settings::*flag;
};

constexpr FlagBox kFlagBoxes[] = {
    {F::kDoScan, &Settings::DoScan},
    {F::kScanOnce, &Settings::ScanOnce},
    {F::kRollPastDue, &Settings::RollPastDue},
    {F::kScanDates, &Settings::ScanDates},
    {F::kAsktoExit, &Settings::AsktoExit},
    {F::kAutoUpdate, &Settings::AutoUpdate},
    {F::kEnableBackup, &Settings::EnableBackup},
    {F::kAutoNames, &Settings::AutoNames},
};

const FlagBox* FlagBoxOf(int id) {
  for (const FlagBox& box : kFlagBoxes)
    if (box.id == id) return &box;
  return nullptr;
}

// The three drop-down lists and the settings number each one edits (the chosen item's index).
struct ChoiceList {
  int id;
  uint8_t Settings::*field;
  const char* const* items;
  int count;
};

const ChoiceList kChoiceLists[] = {
    {F::kBackupType, &Settings::BackupType, kFrequencies,
     static_cast<int>(std::size(kFrequencies))},
    {F::kBackupSequence, &Settings::BackupSequence, kWeeks, static_cast<int>(std::size(kWeeks))},
    {F::kBackupDOW, &Settings::BackupDOW, kDays, static_cast<int>(std::size(kDays))},
};

const ChoiceList* ChoiceListOf(int id) {
  for (const ChoiceList& list : kChoiceLists)
    if (list.id == id) return &list;
  return nullptr;
}

int StyleIndexOf(int id) {
  for (int k = 0; k < F::kStyleCount; ++k)
    if (id == F::kFirstStyle + 5 * k) return k;
  return -1;
}

bool IsTextField(int id) { return id == F::kNameBox || id == F::kEmailBox; }

// Enter moves on like Tab and Escape does not close the dialog from these controls. The
// "Remember Previous Scan Date Settings" box keeps both keys as they are.
bool TakesEnterAsTab(int id) {
  if (id == F::kScanDates) return false;
  return FlagBoxOf(id) || ChoiceListOf(id) || IsTextField(id) || StyleIndexOf(id) >= 0;
}

}  // namespace

OptionsForm::OptionsForm(Program& program) : p_(program), calendar_(program) {}

FormSpec OptionsForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

void OptionsForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  AddControls(tk, form, RowsBefore(kControls, kHelp));
  calendar_.Design(form, kPageCalendar, kPagesRect);
  AddControls(tk, form, RowsFrom(kControls, kHelp));
  for (const char* name : kPageNames) tk.AddRow(form, kPageList, name);
  for (const ChoiceList& list : kChoiceLists)
    for (int k = 0; k < list.count; ++k) tk.AddRow(form, list.id, list.items[k]);
}

void OptionsForm::Events(const std::string& /*form*/, int id, Event code, int& value, int& cancel) {
  Toolkit& tk = p_.tk;
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    if (code == Event::Close) OnClose(cancel);
    return;
  }
  if (code == Event::Key && (TakesEnterAsTab(id) || calendar_.TakesEnterAsTab(id))) {
    if (value == key::kEnter) value = key::kTab;
    if (value == key::kEscape) value = key::kNone;
    return;
  }
  switch (id) {
    case kHelpCommand:
    case kHelp:
      if (code == Event::Click) p_.ShowHelpTopic(p_.helpContext);
      return;
    case kSave:
      if (code == Event::Click) {
        SaveAll();
        tk.CloseForm(kForm);  // Save is off now, so the dialog closes without a question
      }
      return;
    case kDone:
      if (code == Event::Click) tk.CloseForm(kForm);
      return;
    case kPageList:
      if (code == Event::SelectionChanged) OnPageChosen(tk.CurrentRow(kForm, kPageList));
      return;
    case kBackupType:
      if (code == Event::Tooltip) {
        tk.SetTooltip(kForm, id, "");
        tk.SetTooltip(kForm, id, kFrequencyTip);
        return;
      }
      break;
    default: break;
  }
  if (calendar_.Owns(id)) {
    if (loaded_ && calendar_.Events(kForm, id, code, value)) MarkChanged();
  } else if (FlagBoxOf(id)) {
    if (code == Event::Click) OnCheckBox(id);
  } else if (ChoiceListOf(id)) {
    if (code == Event::Change) OnDropDown(id, value);
  } else if (IsTextField(id)) {
    OnTextField(id, code);
  } else if (const int styleIndex = StyleIndexOf(id); styleIndex >= 0) {
    if (code == Event::Click && loaded_) {
      working_.PrintStyle = static_cast<uint8_t>(styleIndex);
      MarkChanged();
    }
  }
}

void OptionsForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  loaded_ = false;
  working_ = p_.settings;
  page_ = kPagePreferences;
  tk.DefineColor(kFocusBack, kFocusBackRgb);

  tk.SetCurrentRow(kForm, kPageList, page_ - 1);
  tk.ShowLayer(kForm, page_);
  for (int k = 0; k < kStyleCount; ++k)
    tk.SetCheck(kForm, kFirstStyle + 5 * k, working_.PrintStyle == k);
  for (const FlagBox& box : kFlagBoxes) tk.SetCheck(kForm, box.id, working_.*box.flag);
  for (const ChoiceList& list : kChoiceLists) {
    const int index = working_.*list.field;
    // A number beyond the list (a hand-edited file) shows no item and is kept as it is.
    tk.SetCurrentRow(kForm, list.id, index < list.count ? index : -1);
  }
  tk.SetText(kForm, kNameBox, working_.UserName);
  tk.SetText(kForm, kEmailBox, working_.UserEmail);
  tk.SetEnabled(kForm, kScanOnce, working_.DoScan);
  ShowBackupControls();
  calendar_.Load(kForm);

  tk.SetEnabled(kForm, kSave, false);
  tk.SetText(kForm, kDone, kDoneCaption);
  loaded_ = true;
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = kHelpPreferences;
}

bool OptionsForm::Changed() const { return p_.tk.Enabled(kForm, kSave); }

void OptionsForm::MarkChanged() {
  if (!loaded_) return;
  p_.tk.SetEnabled(kForm, kSave, true);
  p_.tk.SetText(kForm, kDone, kCancelCaption);
}

void OptionsForm::OnCheckBox(int id) {
  if (!loaded_) return;
  Toolkit& tk = p_.tk;
  const FlagBox& box = *FlagBoxOf(id);
  working_.*box.flag = tk.Check(kForm, id);
  // The once-a-day choice only means something with the start-up scan; it keeps its value.
  if (id == kDoScan) tk.SetEnabled(kForm, kScanOnce, working_.DoScan);
  if (id == kEnableBackup) ShowBackupControls();
  MarkChanged();
}

void OptionsForm::OnDropDown(int id, int index) {
  if (!loaded_) return;
  const ChoiceList& list = *ChoiceListOf(id);
  if (index < 0 || index >= list.count) return;
  working_.*list.field = static_cast<uint8_t>(index);
  if (id == kBackupType) ShowBackupControls();
  MarkChanged();
}

void OptionsForm::OnTextField(int id, Event code) {
  Toolkit& tk = p_.tk;
  std::string& field = id == kNameBox ? working_.UserName : working_.UserEmail;
  switch (code) {
    case Event::Change:
      if (!loaded_) return;
      // Kept at every keystroke, so that Save or the closing question never misses the
      // last edit, whether or not the field has lost the focus by then.
      field = Trim(tk.Text(kForm, id));
      MarkChanged();
      break;
    case Event::GotFocus: tk.SetColors(kForm, id, kFocusText, kFocusBack); break;
    case Event::LostFocus: {
      tk.SetColors(kForm, id, -1, -1);
      const std::string text = tk.Text(kForm, id);
      const std::string trimmed = Trim(text);
      if (!loaded_) return;
      field = trimmed;
      if (trimmed != text) {
        // Writing the trimmed text back is not a change of its own.
        loaded_ = false;
        tk.SetText(kForm, id, trimmed);
        loaded_ = true;
      }
      break;
    }
    default: break;
  }
}

void OptionsForm::OnPageChosen(int index) {
  if (index < 0 || index >= kPageCount) return;
  Toolkit& tk = p_.tk;
  page_ = index + 1;
  tk.ShowLayer(kForm, page_);
  p_.helpContext = kPageHelp[index];
  if (page_ == kPageBackups) ShowBackupControls();
  if (page_ == kPageUser) tk.SetFocus(kForm, kNameBox);
}

void OptionsForm::ShowBackupControls() {
  Toolkit& tk = p_.tk;
  const int type = working_.BackupType;
  tk.SetVisible(kForm, kEveryLabel, type == kWeekly);
  tk.SetVisible(kForm, kBackupSequence, type == kMonthly);
  tk.SetVisible(kForm, kBackupDOW, type == kWeekly || type == kMonthly);
  const bool on = working_.EnableBackup;
  for (int id : {kBackupType, kEveryLabel, kBackupSequence, kBackupDOW})
    tk.SetEnabled(kForm, id, on);
}

void OptionsForm::SaveAll() {
  SaveSettings(p_.paths.IniPath, working_, p_.settings);
  calendar_.Save();
  if (p_.HasModule<MainWindow>()) {
    MainWindow& main = p_.Module<MainWindow>();
    main.ApplyUserTitle();
    main.UpdateSelectionState();  // the e-mail command follows a newly valid address at once
  }
  p_.tk.SetEnabled(kForm, kSave, false);
}

void OptionsForm::OnClose(int& cancel) {
  if (!Changed()) return;
  MarkupArgs box;
  box.parent = kForm;
  box.title = kUnsavedTitle;
  box.message = kUnsavedMessage;
  box.buttons = kUnsavedButtons;
  box.preset = 1;
  switch (p_.MarkupMsgBox(box)) {
    case kAnswerYes: SaveAll(); break;
    case kAnswerNo: break;  // the working copy is dropped
    default:
      cancel = 1;  // "&Cancel Exit" (or Escape): the dialog stays open with its changes
      break;
  }
}

}  // namespace vt
