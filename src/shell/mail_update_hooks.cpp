// The main window's e-mail and update commands, plugged into its hooks.
#include "about/update_check.h"
#include "mail/mapi_mail.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

void CloseForUpdate(Program& p, UpdateOutcome outcome) {
  // The updater has started and replaces the program: close without the exit question.
  if (ClosesProgram(outcome)) p.Module<MainWindow>().RequestClose();
}

UpdateCheck MakeUpdateCheck(Program& p) {
  UpdateCheck check{p, p.launcher, p.settings, p.paths.AppFolder,
                    ReadUpdateServer(p.paths.IniPath)};
  check.packageManaged = p.paths.Installed;
  return check;
}

}  // namespace

void WireMailAndUpdate(Program& p) {
  MainWindow& main = p.Module<MainWindow>();
  main.hooks.emailSelected = [&p, &main] {
    MailHandover mail{p.clock, p.launcher};
    EmailSelectedClients(mail, p.store, p.settings, main.ListRecNums(true));
  };
  main.hooks.allHaveEmail = [&p](const std::vector<int>& recNums) {
    return AllSelectedHaveEmail(p.store, p, recNums) == 1;
  };
  main.hooks.reportBug = [&p] {
    MailHandover mail{p.clock, p.launcher};
    SendBugReport(mail, p.paths.IniPath);
  };
  main.hooks.checkForUpdate = [&p] {
    UpdateCheck check = MakeUpdateCheck(p);
    CloseForUpdate(p, ManualUpdateCheck(check, MainWindow::kForm, kVersion));
  };
  main.hooks.autoUpdateCheck = [&p] {
    UpdateCheck check = MakeUpdateCheck(p);
    CloseForUpdate(
        p, StartupUpdateCheck(check, p.paths.IniPath, p.clock, MainWindow::kForm, kVersion));
  };
}

}  // namespace vt
