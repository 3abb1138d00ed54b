/*
 * Shows a small modal window while the menu's update check runs, and runs the start-up check in
 * the background. RunManualCheck opens the window. Its Shown event starts manualFetch_, and the
 * answer arriving on the GUI thread is stored and closes the window, while Cancel or closing it
 * drops the request. Once the window is gone, the stored answer goes to HandleVersionAnswer.
 * StartAutomaticCheck uses its own autoFetch_, so the two requests never cancel each other.
 */
#include "about/update_check_form.h"

#include "core/form_names.h"
#include "core/ini_file.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr const char* kMainForm = form_name::kMain;

using F = UpdateCheckForm;
constexpr ControlRow kControls[] = {
    {.kind = Ctl::Label,
     .id = F::kStatus,
     .rect = {2, 1, 40, 2},
     .style = style::kMultiLine,
     .font = font::kRegular},
    {.kind = Ctl::ProgressBar, .id = F::kBusy, .rect = {2, 4.25, 27, 1.25}},
    {.kind = Ctl::Button,
     .id = F::kCancel,
     .caption = "Cancel",
     .rect = {31, 4, 11, 1.75},
     .font = font::kRegular},
};
// Fails to compile when two controls share an id.
static_assert(DistinctIds(kControls));

std::string StatusText(const UpdateServer& server) {
  return "Asking " + server.host + " for the newest version of " + kProgramName + "...";
}

}  // namespace

// The key is read once and handed to every check built by MakeCheck.
UpdateCheckForm::UpdateCheckForm(Program& program)
    : p_(program),
      releaseKey_(BuiltInReleaseKey()),
      manualFetch_(program.handoff.sender()),
      autoFetch_(program.handoff.sender()) {}

UpdateCheck UpdateCheckForm::MakeCheck() {
  // The server settings are read from the settings file anew for each check.
  UpdateCheck check{p_, p_.launcher, p_.settings, p_.paths.AppFolder,
                    ReadUpdateServer(p_.paths.IniPath)};
  check.publicKey = releaseKey_;
  check.packageManaged = p_.paths.Installed;
  // A time-out override, when set, replaces the configured ones.
  if (timeouts_) check.server.timeouts = *timeouts_;
  return check;
}

FormSpec UpdateCheckForm::Spec(const std::string& form) const {
  return FormRow{.title = kTitle, .rect = {0, 0, 44, 6.5}}.Spec(form);
}

void UpdateCheckForm::Design(const std::string& form) { AddControls(p_.tk, form, kControls); }

void UpdateCheckForm::Events(const std::string& form, int id, Event code, int& /*value*/,
                             int& /*cancel*/) {
  Toolkit& tk = p_.tk;
  // The status names the server that RunManualCheck stored before opening the window.
  if (id == 0 && code == Event::Loaded) {
    tk.SetText(form, kStatus, StatusText(manualServer_));
    tk.SetRange(form, kBusy, 0, 0);
    tk.SetFocus(form, kCancel);
    return;
  }
  if (id == 0 && code == Event::Shown) {
    // The done callback closes the window only if it still exists, since the user may already have
    // closed it.
    manualFetch_.Start(manualServer_, manualServer_.host, manualServer_.target,
                       [this](const VersionAnswer& answer) {
                         manualAnswer_ = answer;
                         if (p_.tk.FormExists(kForm)) p_.tk.CloseForm(kForm);
                       });
    return;
  }
  if (id == 0 && code == Event::Close) {
    // The close box, Escape or Cancel: the check stops and its answer, if one comes, is dropped.
    manualFetch_.Cancel();
    return;
  }
  if (id == kCancel && code == Event::Click) tk.CloseForm(form);
}

UpdateOutcome UpdateCheckForm::RunManualCheck(const std::string& currentVersion) {
  UpdateCheck check = MakeCheck();
  manualServer_ = check.server;
  manualAnswer_.reset();
  FormSpec desc = Spec(kForm);
  desc.parent = kMainForm;
  p_.tk.RunForm(desc);
  // Stops a request still running when the window closed without an answer; manualAnswer_ stays
  // empty and the result is Cancelled.
  manualFetch_.Cancel();
  if (!manualAnswer_) return UpdateOutcome::Cancelled;
  return HandleVersionAnswer(check, kMainForm, *manualAnswer_, currentVersion, 1);
}

bool UpdateCheckForm::StartAutomaticCheck(const std::string& currentVersion,
                                          const std::function<void(UpdateOutcome)>& done) {
  // Read before StartupCheckDue moves LastCheck on, so a postponed check can restore it and the
  // next start asks again.
  const std::string previous = IniGet(p_.paths.IniPath, kUpdateSection, kLastCheckKey, "0");
  if (!StartupCheckDue(p_.settings, p_.paths.IniPath, p_.clock)) return false;
  const UpdateServer server = MakeCheck().server;
  autoFetch_.Start(
      server, server.host, server.target,
      [this, currentVersion, previous, done](const VersionAnswer& answer) {
        // When the main window has gone, the answer is dropped and done is not called.
        if (!p_.tk.FormExists(kMainForm)) return;
        if (p_.tk.ActiveForm() != kMainForm && OffersRelease(answer, currentVersion, releaseKey_)) {
          // The user is busy in another window: no question pops up over it, and
          // the next start asks again.
          IniPut(p_.paths.IniPath, kUpdateSection, kLastCheckKey, previous);
          if (done) done(UpdateOutcome::Postponed);
          return;
        }
        // The check is built here on the GUI thread, so it reads the settings as they are when the
        // answer arrives.
        UpdateCheck check = MakeCheck();
        const UpdateOutcome outcome =
            HandleVersionAnswer(check, kMainForm, answer, currentVersion, 0);
        if (done) done(outcome);
      });
  return true;
}

}  // namespace vt
