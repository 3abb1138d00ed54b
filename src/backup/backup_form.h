#pragma once
// The backup form "BU": one window with a backup page and a restore page over the archive
// writer and the restore, and the start-up backup reminder that opens it.
#include <string>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class BackupForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kBackup;
  static constexpr const char* kBackupTitle = "Backup Client List";
  static constexpr const char* kRestoreTitle = "Restore Client List";

  // Pages are layers of the form; layer 0 (the common layer) shows on both.
  static constexpr int kPageBackup = 1, kPageRestore = 2;
  // The opener's choice of page (Program::restoreMode).
  static constexpr int kModeBackup = 0, kModeRestore = 1;

  // Backup page.
  static constexpr int kBackupRule = 100, kBackupPicture = 105, kBackupHeading = 110,
                       kBackupPrompt = 115, kBackupPath = 120, kBackupBrowse = 125,
                       kBackupButton = 130;
  // Restore page.
  static constexpr int kRestoreRule = 135, kRestoreHeading = 140, kRestorePrompt = 145,
                       kRestorePath = 150, kRestoreBrowse = 155, kRestoreButton = 160,
                       kRestorePicture = 165;
  // Both pages.
  static constexpr int kBand = 170, kCancel = 175, kHelp = 180;

  // Help topics of the pages.
  static constexpr int kHelpBackup = 300, kHelpRestore = 440;

  // Font and colour slots of this form (the shared ones are in shell/program.h).
  static constexpr int kHeadingFont = 35;  // Tahoma 14 point bold: the page headings
  static constexpr int kBandColor = 60;    // white: the band behind pictures and headings

  // Pictures in the program's Images folder.
  static constexpr const char* kBackupImage = "Backup.png";
  static constexpr const char* kRestoreImage = "Restore.png";

  explicit BackupForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

 private:
  void OnLoaded();
  void BrowseBackup();
  void BrowseRestore();
  void DoBackup();
  void DoRestore();

  Program& p_;
  int page_ = kPageBackup;
  bool busy_ = false;  // a restore is running (and processing events)
};

// The start-up reminder (the main window's backupReminder hook): asks when today is a reminder
// day and, on "&Backup Now", opens the backup page over the main window.
void RunBackupReminder(Program& program);

}  // namespace vt
