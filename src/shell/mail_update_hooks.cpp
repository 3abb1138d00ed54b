// The main window's e-mail and update commands, plugged into its hooks. None of them holds up
// the window: the mail hand-over returns once the mail program has started, and the update
// check waits for the server on a helper thread.
#include "about/update_check_form.h"
#include "mail/mapi_mail.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

void CloseForUpdate(Program& p, UpdateOutcome outcome) {
  // The updater has started and replaces the program: close without the exit question.
  if (ClosesProgram(outcome) && p.tk.FormExists(MainWindow::kForm))
    p.Module<MainWindow>().RequestClose();
}

MailHandover MakeMailHandover(Program& p) {
  return MailHandover{p.clock, p.launcher, MailFailureReporter(p, p.handoff.sender())};
}

}  // namespace

void WireMailAndUpdate(Program& p) {
  p.AddModule(std::make_unique<UpdateCheckForm>(p), {UpdateCheckForm::kForm});
  MainWindow& main = p.Module<MainWindow>();
  main.hooks.emailSelected = [&p, &main] {
    MailHandover mail = MakeMailHandover(p);
    std::vector<int> recipients;
    if (EmailSelectedClients(mail, p.store, p, p.settings, main.ListRecNums(true), &recipients) !=
        kMailSuccess) {
      ShowMailFailure(p);
      return;
    }
    const ClientStore::NoticeHold hold(p.store);  // one notice for all of them
    for (int recNum : recipients) (void)p.history.Add(recNum, ActivityKind::Mailed, MailedText(""));
  };
  main.hooks.allHaveEmail = [&p](const std::vector<int>& recNums) {
    return AllSelectedHaveEmail(p.store, p, recNums) == 1;
  };
  main.hooks.reportBug = [&p] {
    MailHandover mail = MakeMailHandover(p);
    if (SendBugReport(mail, p.paths.IniPath) != kMailSuccess) ShowMailFailure(p);
  };
  main.hooks.checkForUpdate = [&p] {
    CloseForUpdate(p, p.Module<UpdateCheckForm>().RunManualCheck(kVersion));
  };
  main.hooks.autoUpdateCheck = [&p] {
    p.Module<UpdateCheckForm>().StartAutomaticCheck(
        kVersion, [&p](UpdateOutcome outcome) { CloseForUpdate(p, outcome); });
  };
}

}  // namespace vt
