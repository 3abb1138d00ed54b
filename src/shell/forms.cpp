/*
 * Registers every form module with the program and connects the main window's hooks to the modules
 * that carry out its commands. The MsgBox module goes in first, then the main window, since the
 * later steps fetch MainWindow through Module<MainWindow>() to set its hooks. The agenda and the
 * sync each get a context struct of program parts and lambdas, and the main window's hooks then
 * open their forms or call them. Every hook and context lambda holds the Program, the main window
 * or a module by reference, so the program must outlive them all.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "about/about_form.h"
#include "agenda/agenda_form.h"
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
#include "sync/sync_form.h"
#include "trash/trash_form.h"

namespace vt {

void WireMailAndUpdate(Program& program);  // shell/mail_update_hooks.cpp

namespace {

// The agenda, handed the parts of the program it uses.
void RegisterAgenda(Program& program) {
  // Needs the main window registered already; the lambdas below keep this reference.
  MainWindow& main = program.Module<MainWindow>();
  auto openClient = [&main](int recNum, const std::string& parent) {
    main.OpenClient(recNum, parent);
  };
  // The quick find and the tag filter: the agenda keeps to the clients the list shows.
  auto listFilter = [&main]() -> agenda::Keep {
    // An unfiltered list gives no filter at all.
    if (!main.Filtered()) return nullptr;
    std::vector<int> shown = main.ShownRecNums();
    // The snapshot is sorted so that each check is a binary search. For example, shown {42, 7, 19}
    // becomes {7, 19, 42}, where 19 is kept and 8 is not. Rows that change later are seen only
    // when listFilter is called again.
    std::sort(shown.begin(), shown.end());
    return [shown = std::move(shown)](int recNum) {
      return std::binary_search(shown.begin(), shown.end(), recNum);
    };
  };
  AgendaContext context{.tk = program.tk,
                        .store = program.store,
                        .history = program.history,
                        .clock = program.clock,
                        .messages = program,
                        .openClient = openClient,
                        .listFilter = listFilter,
                        .showHelp = [&program](int help) { program.ShowHelpTopic(help); },
                        .setHelpContext = [&program](int help) { program.helpContext = help; },
                        .headingFont = font::kHeading,
                        .pastDueColor = color::kPastDue};
  // One module serves three form names, and the program routes all three to it.
  program.AddModule(std::make_unique<AgendaForm>(std::move(context)),
                    {AgendaForm::kForm, AgendaForm::kDayForm, AgendaForm::kDateForm});
  main.hooks.agenda = [&program] { program.OpenForm(AgendaForm::kForm, MainWindow::kForm); };
  main.hooks.snooze = [&program](const std::vector<int>& recNums, const std::string& parent,
                                 int item) {
    // Hands back whatever the agenda's Snooze returns, for the main window's popup to use.
    return program.Module<AgendaForm>().Snooze(recNums, parent, item);
  };
}

// The sync account and the sync running behind the main window.
void RegisterSync(Program& program) {
  MainWindow& main = program.Module<MainWindow>();
  SyncContext context{.tk = program.tk,
                      .store = program.store,
                      .clock = program.clock,
                      .messages = program,
                      .iniPath = program.paths.IniPath,
                      .showHelp = [&program](int help) { program.ShowHelpTopic(help); },
                      .setHelpContext = [&program](int help) { program.helpContext = help; },
                      .caFile = {},
                      .useSecretService = true};
  auto form = std::make_unique<SyncForm>(std::move(context));
  // The reference stays valid after the move, because moving the unique_ptr leaves the SyncForm
  // object where it is and the program now owns it.
  SyncForm& sync = *form;
  program.AddModule(std::move(form), {SyncForm::kForm});
  sync.onStatusText = [&main](const std::string& text) { main.ShowSyncStatus(text); };
  main.hooks.sync = [&program] { program.OpenForm(SyncForm::kForm, MainWindow::kForm); };
  main.hooks.syncStart = [&sync] { sync.Start(); };
}

}  // namespace

void RegisterForms(Program& program) {
  // Added only when no MsgBox module is registered yet, so a message box module put in place
  // earlier is kept.
  if (!program.HasModule<MsgBox>())
    program.AddModule(std::make_unique<MsgBox>(program.tk), {MsgBox::kForm});
  program.AddModule(std::make_unique<MainWindow>(program), {MainWindow::kForm});
  // Must come after the main window: it fetches MainWindow to set its e-mail, bug report and
  // update hooks.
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
  // Both the scan form and its results form are served by the one FollowUpForms module.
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
  program.Module<MainWindow>().hooks.startupImport = [&program] {
    // Without a file given at start, this does nothing.
    if (program.importFile.empty()) return;
    // The path is taken and the field is emptied before the import runs. A second call of the hook
    // therefore finds it empty and returns, so each file is imported once.
    const std::string path = std::exchange(program.importFile, std::string());
    program.Module<ContactImportForm>().ImportFile(path, MainWindow::kForm);
  };
  program.AddModule(std::make_unique<VCardExportForm>(program), {VCardExportForm::kForm});
  program.AddModule(std::make_unique<TrashForm>(program), {TrashForm::kForm});
  // Agenda and sync come last, and both need the main window's hooks in place.
  RegisterAgenda(program);
  RegisterSync(program);
}

}  // namespace vt
