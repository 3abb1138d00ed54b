/*
 * Builds the backup form from a table of controls on two page layers and drives it. Design defines
 * the heading font and the band colour and adds the controls; the Loaded event picks the page from
 * Program::restoreMode, fills its path box from the backup_names helpers and focuses either the
 * action button or browse. Change events keep each action button enabled only while its path box
 * holds text, and clicks are routed to browse, backup, restore, help or cancel. While a restore
 * runs, busy_ makes Events ignore everything and refuse the form's close. RunBackupReminder opens
 * the form on the backup page when the reminder is answered with BackupNow.
 */
#include "backup/backup_form.h"

#include "backup/backup.h"
#include "backup/backup_names.h"
#include "backup/reminder.h"
#include "backup/restore.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

using F = BackupForm;

constexpr int kMainHelpContext = 100;  // the main window's topic, back in front after the form

// ---- texts
constexpr const char* kBackupHeadingCaption = "Client List Backup";
constexpr const char* kBackupPromptCaption =
    "Backup the client list to the following folder and file:";
constexpr const char* kRestoreHeadingCaption = "Restore Client List";
constexpr const char* kRestorePromptCaption =
    "Restore the following backup file as the active client list:";
constexpr const char* kBrowseCaption = ". . .";
constexpr const char* kBackupCaption = "&Backup";
constexpr const char* kRestoreCaption = "&Restore";
constexpr const char* kHelpCaption = "&Help";
constexpr const char* kCancelCaption = "&Cancel";

// ---- the file dialogs
constexpr const char* kBackupDialogTitle = "Select a file and folder for the backup";
constexpr const char* kRestoreDialogTitle =
    "Select a file and folder containing the backup to be restored";
constexpr const char* kArchiveFilter = "Ventaro Backup (*.zip)|*.zip";
constexpr const char* kArchiveExtension = "ZIP";

constexpr Rgb kWhite{255, 255, 255};

// ---- arrangement, in character cells
constexpr double kFormWidth = 55.5, kFormHeight = 11.625;

// The band spans the full width and the top 4.875 rows; the rule below starts at row 4.875, so it
// runs along the band's lower edge.
constexpr CellRect kBandRect{0, 0, kFormWidth, 4.875};
// A thin sunken rule along the band's lower edge.
constexpr CellRect kRuleRect{0, kBandRect.height, kFormWidth, 0.125};
// The 48 x 48 pixel pictures, centred in the band's height.
constexpr CellRect kPictureRect{3.0, 0.9375, 6.0, 3.0};
constexpr CellRect kHeadingRect{11.0, 1.6875, 41.5, 1.5};

constexpr double kMargin = 3.0;
// The prompt spans the width inside the two 3-cell margins: 55.5 − 2 × 3 = 49.5 cells.
constexpr CellRect kPromptRect{kMargin, 5.625, kFormWidth - 2 * kMargin, 1.0};
constexpr double kPathWidth = 45.75;
constexpr double kPathRow = 6.75, kPathHeight = 1.3125;
constexpr CellRect kPathRect{kMargin, kPathRow, kPathWidth, kPathHeight};
// The browse button fills what the path box leaves of that inner width: it starts at 3 + 45.75 =
// 48.75 and is 49.5 − 45.75 = 3.75 cells wide.
constexpr CellRect kBrowseRect{kMargin + kPathWidth, kPathRow,
                               kFormWidth - 2 * kMargin - kPathWidth, kPathHeight};

constexpr double kButtonRow = 9.375, kButtonWidth = 10.0, kButtonHeight = 1.625, kButtonGap = 0.75;
// Cancel ends at the right margin: 55.5 − 3 − 10 = 42.5. The action button sits one gap to its
// left at 42.5 − 0.75 − 10 = 31.75; Backup and Restore share that rect because they are on
// different pages.
constexpr double kCancelCol = kFormWidth - kMargin - kButtonWidth;
constexpr double kActionCol = kCancelCol - kButtonGap - kButtonWidth;
constexpr CellRect kHelpRect{kMargin, kButtonRow, kButtonWidth, kButtonHeight};
constexpr CellRect kCancelRect{kCancelCol, kButtonRow, kButtonWidth, kButtonHeight};
constexpr CellRect kActionRect{kActionCol, kButtonRow, kButtonWidth, kButtonHeight};

constexpr FormRow kDialog{.title = F::kBackupTitle, .rect = {0, 0, kFormWidth, kFormHeight}};
constexpr int kBackup = F::kPageBackup, kRestore = F::kPageRestore;
constexpr int kRegular = font::kRegular, kHeading = F::kHeadingFont;
constexpr ControlRow kControls[] = {
    // The band first, so that it lies behind the pictures and headings. It is a blank picture
    // control: the toolkit keeps pictures beneath labels, so a label here would hide them.
    {Ctl::Picture, F::kBand, "", kBandRect, 0, kRegular},
    // Backup page.
    {Ctl::Label, F::kBackupRule, "", kRuleRect, style::kBorder, kRegular, kBackup},
    {Ctl::Picture, F::kBackupPicture, "", kPictureRect, 0, kRegular, kBackup},
    {Ctl::Label, F::kBackupHeading, kBackupHeadingCaption, kHeadingRect, 0, kHeading, kBackup},
    {Ctl::Label, F::kBackupPrompt, kBackupPromptCaption, kPromptRect, 0, kRegular, kBackup},
    {Ctl::TextBox, F::kBackupPath, "", kPathRect, 0, kRegular, kBackup},
    {Ctl::Button, F::kBackupBrowse, kBrowseCaption, kBrowseRect, 0, kRegular, kBackup},
    {Ctl::Button, F::kBackupButton, kBackupCaption, kActionRect, 0, kRegular, kBackup},
    // Restore page.
    {Ctl::Label, F::kRestoreRule, "", kRuleRect, style::kBorder, kRegular, kRestore},
    {Ctl::Picture, F::kRestorePicture, "", kPictureRect, 0, kRegular, kRestore},
    {Ctl::Label, F::kRestoreHeading, kRestoreHeadingCaption, kHeadingRect, 0, kHeading, kRestore},
    {Ctl::Label, F::kRestorePrompt, kRestorePromptCaption, kPromptRect, 0, kRegular, kRestore},
    {Ctl::TextBox, F::kRestorePath, "", kPathRect, 0, kRegular, kRestore},
    {Ctl::Button, F::kRestoreBrowse, kBrowseCaption, kBrowseRect, 0, kRegular, kRestore},
    {Ctl::Button, F::kRestoreButton, kRestoreCaption, kActionRect, 0, kRegular, kRestore},
    // Both pages.
    {Ctl::Button, F::kHelp, kHelpCaption, kHelpRect, 0, kRegular},
    {Ctl::Button, F::kCancel, kCancelCaption, kCancelRect, 0, kRegular},
};
static_assert(DistinctIds(kControls));

}  // namespace

BackupForm::BackupForm(Program& program) : p_(program) {}

FormSpec BackupForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

void BackupForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  tk.DefineFont(kHeadingFont, {"Tahoma", 14, true});
  tk.DefineColor(kBandColor, kWhite);
  AddControls(tk, form, kControls);
  // The band's colour is applied after AddControls, once the kBand control exists.
  tk.SetColors(form, kBand, -1, kBandColor);
}

void BackupForm::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                        int& cancel) {
  if (busy_) {
    // A restore is running and pumping events: the form stays as it is until it ends.
    if (id == 0 && code == Event::Close) cancel = 1;
    return;
  }
  // id 0 is the form itself; of its events, only Loaded is handled here.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    return;
  }
  if (code == Event::Change) {
    // A path typed in (or emptied) decides whether there is anything to act on.
    if (id == kBackupPath) p_.tk.SetEnabled(kForm, kBackupButton, !p_.tk.Text(kForm, id).empty());
    if (id == kRestorePath) p_.tk.SetEnabled(kForm, kRestoreButton, !p_.tk.Text(kForm, id).empty());
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kBackupBrowse: BrowseBackup(); break;
    case kRestoreBrowse: BrowseRestore(); break;
    case kBackupButton: DoBackup(); break;
    case kRestoreButton: DoRestore(); break;
    // The Help button and the accelerator both show the topic OnLoaded chose for the page.
    case kHelp:
    case kHelpCommand: p_.ShowHelpTopic(p_.helpContext); break;
    case kCancel: p_.tk.CloseForm(kForm); break;
    default: break;
  }
}

void BackupForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  // Any restoreMode other than kModeRestore opens the backup page.
  page_ = p_.restoreMode == kModeRestore ? kPageRestore : kPageBackup;
  tk.SetPicture(kForm, kBackupPicture, p_.paths.ImagesFolder + kBackupImage);
  tk.SetPicture(kForm, kRestorePicture, p_.paths.ImagesFolder + kRestoreImage);

  if (page_ == kPageBackup) {
    const std::string path = InitialBackupPath(p_.paths, p_.settings.AutoNames, p_.clock);
    tk.SetText(kForm, kBackupPath, path);
    // An empty initial path leaves the action button disabled, so the focus below goes to browse
    // instead.
    tk.SetEnabled(kForm, kBackupButton, !path.empty());
  } else {
    // The dialog spec carries the backup title, so only the restore page has to change it.
    tk.SetTitle(kForm, kRestoreTitle);
    const std::string path = InitialRestorePath(p_.paths);
    tk.SetText(kForm, kRestorePath, path);
    tk.SetEnabled(kForm, kRestoreButton, !path.empty());
  }
  tk.ShowLayer(kForm, page_);
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = page_ == kPageBackup ? kHelpBackup : kHelpRestore;

  const int action = page_ == kPageBackup ? kBackupButton : kRestoreButton;
  const int browse = page_ == kPageBackup ? kBackupBrowse : kRestoreBrowse;
  // With no path to act on, the focus goes to the browse button; otherwise Enter can act on the
  // shown path at once.
  tk.SetFocus(kForm, tk.Enabled(kForm, action) ? action : browse);
}

void BackupForm::BrowseBackup() {
  Toolkit& tk = p_.tk;
  // With automatic names the dialog starts from the path box; otherwise it starts from the last
  // recorded backup.
  const DialogStart start =
      BackupDialogStart(tk.Text(kForm, kBackupPath), p_.paths.IniPath, p_.settings.AutoNames);
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kBackupDialogTitle;
  dialog.folder = start.folder;
  dialog.file = start.file;
  dialog.filter = kArchiveFilter;
  dialog.defaultExt = kArchiveExtension;
  const std::string chosen = tk.SaveFileDialog(dialog);
  if (chosen.empty()) return;
  // ChosenArchivePath cuts the name at its first dot and adds ".zip", so "Jan.backup.zip" becomes
  // "Jan.zip".
  tk.SetText(kForm, kBackupPath, ChosenArchivePath(chosen));
  tk.SetEnabled(kForm, kBackupButton, true);
}

void BackupForm::BrowseRestore() {
  Toolkit& tk = p_.tk;
  const DialogStart start = RestoreDialogStart(p_.paths.IniPath, p_.paths);
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kRestoreDialogTitle;
  dialog.folder = start.folder;
  dialog.file = start.file;
  dialog.filter = kArchiveFilter;
  const std::string chosen = tk.OpenFileDialog(dialog);
  if (chosen.empty()) return;
  // The file chosen is the one restored, whatever dots its name holds.
  tk.SetText(kForm, kRestorePath, chosen);
  tk.SetEnabled(kForm, kRestoreButton, true);
}

void BackupForm::DoBackup() {
  // The program itself serves as the Messages of the environment.
  BackupEnv env{p_.paths, p_.store, p_, p_.clock};
  // The form closes only on success; after a refusal, a declined overwrite or a shown error, it
  // stays open with the path in place.
  if (RunBackup(env, p_.tk.Text(kForm, kBackupPath))) p_.tk.CloseForm(kForm);
}

void BackupForm::DoRestore() {
  Toolkit& tk = p_.tk;
  BackupEnv env{p_.paths, p_.store, p_, p_.clock};
  RestoreOptions options;
  // A large archive takes a while: the window keeps repainting meanwhile.
  options.progress = [&] { tk.DoEvents(); };
  // busy_ brackets the call: the progress callback pumps events, and Events then ignores clicks
  // and refuses closing, so a second restore cannot start and the form cannot go away underneath
  // it.
  busy_ = true;
  const RestoreResult result = RestoreBackup(env, tk.Text(kForm, kRestorePath), options);
  busy_ = false;
  // The list follows the store's notice of the file put in place (after a failed recovery a
  // new, empty one), even though the form stays open.
  if (result.restored > 0) p_.tk.CloseForm(kForm);
}

void RunBackupReminder(Program& program) {
  const ReminderAnswer answer =
      CheckBackupReminder(program.settings, program.paths.IniPath, program.clock, program);
  if (answer != ReminderAnswer::BackupNow) return;
  // restoreMode is set before OpenForm because OnLoaded reads it to choose the page.
  program.restoreMode = F::kModeBackup;
  program.OpenForm(F::kForm, form_name::kMain);
  // This overwrites the page topic that OnLoaded sets, giving the main window's topic again.
  program.helpContext = kMainHelpContext;
}

}  // namespace vt
