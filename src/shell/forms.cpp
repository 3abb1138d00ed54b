#include "about/about_form.h"
#include "backup/backup_form.h"
#include "calendar/calendar_form.h"
#include "contact/contact_form.h"
#include "contact/log_form.h"
#include "contact/person_form.h"
#include "contacts_io/contact_import_form.h"
#include "contacts_io/vcard_export_form.h"
#include "export/export_form.h"
#include "export/template_name_form.h"
#include "followup/followup_form.h"
#include "legacy/import_form.h"
#include "msgbox/msgbox_form.h"
#include "options/options_form.h"
#include "print/print_form.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "trash/trash_form.h"

namespace vt {

void WireMailAndUpdate(Program& program);  // shell/mail_update_hooks.cpp

void RegisterForms(Program& program) {
  if (!program.HasModule<MsgBox>())
    program.AddModule(std::make_unique<MsgBox>(program.tk), {MsgBox::kForm});
  program.AddModule(std::make_unique<MainWindow>(program), {MainWindow::kForm});
  WireMailAndUpdate(program);
  program.AddModule(std::make_unique<AboutForm>(program), {AboutForm::kForm});
  program.AddModule(std::make_unique<ExportForm>(program), {ExportForm::kForm});
  program.AddModule(std::make_unique<TemplateNameForm>(program), {TemplateNameForm::kForm});
  program.AddModule(std::make_unique<ContactForm>(program), {ContactForm::kForm});
  program.AddModule(std::make_unique<LogForm>(program), {LogForm::kForm});
  program.AddModule(std::make_unique<PersonForm>(program), {PersonForm::kForm});
  program.AddModule(std::make_unique<ImportForm>(program), {ImportForm::kForm});
  program.AddModule(std::make_unique<OptionsForm>(program), {OptionsForm::kForm});
  program.AddModule(std::make_unique<PrintForm>(program), {PrintForm::kForm});
  program.AddModule(std::make_unique<BackupForm>(program), {BackupForm::kForm});
  program.Module<MainWindow>().hooks.backupReminder = [&program] { RunBackupReminder(program); };
  program.AddModule(std::make_unique<FollowUpForms>(program),
                    {FollowUpForms::kScanForm, FollowUpForms::kResultsForm});
  program.Module<MainWindow>().hooks.scan = [&program] {
    program.Module<FollowUpForms>().RunScanCommand();
  };
  program.Module<MainWindow>().hooks.startupScan = [&program] {
    program.Module<FollowUpForms>().StartupScan();
  };
  RegisterCalendar(program);
  program.AddModule(std::make_unique<ContactImportForm>(program), {ContactImportForm::kForm});
  program.AddModule(std::make_unique<VCardExportForm>(program), {VCardExportForm::kForm});
  program.AddModule(std::make_unique<TrashForm>(program), {TrashForm::kForm});
}

}  // namespace vt
