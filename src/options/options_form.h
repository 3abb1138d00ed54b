#pragma once
// The options dialog "PS": five pages (preferences, backup reminder, user, default print
// style, calendar) over a working copy of the settings, which only Save commits to VT3.ini.
#include <string>

#include "calendar/calendar_options_form.h"
#include "core/form_names.h"
#include "core/settings.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class OptionsForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kOptions;
  static constexpr const char* kTitle = "Ventaro Options";

  // Pages are the layers of the form, in the order of the page list.
  static constexpr int kPagePreferences = 1, kPageBackups = 2, kPageUser = 3, kPagePrintStyle = 4,
                       kPageCalendar = 5;
  static constexpr int kPageCount = 5;

  // Page 1 "Preferences".
  static constexpr int kDoScan = 100, kScanOnce = 105, kRollPastDue = 110, kScanDates = 115,
                       kAsktoExit = 120, kAutoUpdate = 125, kPreferencesFrame = 130;
  // Page 2 "Backups".
  static constexpr int kExampleLabel = 135, kEnableBackup = 140, kBackupType = 145,
                       kBackupSequence = 150, kBackupDOW = 155, kEveryLabel = 160, kAutoNames = 165,
                       kBackupFrame = 170;
  // Page 3 "User".
  static constexpr int kNameBox = 175, kEmailBox = 180, kNameLabel = 185, kEmailLabel = 190,
                       kUserFrame = 195;
  // Page 4 "Print Style": option button k (0 to 4) is kFirstStyle + 5 * k.
  static constexpr int kFirstStyle = 200, kStyleCount = 5, kPrintStyleFrame = 225;
  // Every page.
  static constexpr int kSave = 230, kDone = 235, kHelp = 240, kPageList = 245, kPageFrame = 250;

  // Help topics of the pages.
  static constexpr int kHelpPreferences = 400, kHelpBackups = 310, kHelpUser = 490,
                       kHelpPrintStyle = 420, kHelpCalendar = 510;

  // Colours of the text field being edited.
  static constexpr int kFocusText = 0;
  static constexpr int kFocusBack = 25;

  // Items of the backup frequency list (BackupType).
  static constexpr int kDaily = 0, kWeekly = 1, kMonthly = 2;

  explicit OptionsForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The working copy the dialog edits, and the page shown (1 to 5).
  const Settings& working() const { return working_; }
  int page() const { return page_; }

 private:
  void OnLoaded();
  void OnClose(int& cancel);
  void OnCheckBox(int id);
  void OnDropDown(int id, int index);
  void OnTextField(int id, Event code);
  void OnPageChosen(int index);
  void MarkChanged();
  void ShowBackupControls();
  void SaveAll();
  bool Changed() const;

  Program& p_;
  Settings working_;
  CalendarOptionsPage calendar_;  // page 5, with its own section of the settings file
  int page_ = kPagePreferences;
  bool loaded_ = false;  // on once the controls are filled: only then do changes count
};

}  // namespace vt
