#pragma once
// The update check as the program runs it: the request on a helper thread, its answer handled
// on the GUI thread. The menu's check shows the window "UC" ("Checking for Update") until the
// answer is in, and its Cancel button stops the check; the start-up check shows nothing while
// it waits and says something only when a signed newer version is there.
#include <functional>
#include <optional>
#include <string>

#include "about/update_check.h"
#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class UpdateCheckForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kUpdateCheck;
  static constexpr int kStatus = 100;
  static constexpr int kCancel = 105;
  static constexpr int kBusy = 110;  // a progress bar without an end: it moves while waiting
  static constexpr const char* kTitle = "Checking for Update";

  explicit UpdateCheckForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The menu's check over the main window; returns when its result has been shown.
  UpdateOutcome RunManualCheck(const std::string& currentVersion);
  // The start-up check: when it is due, sends the request and returns at once; done gets the
  // outcome on the GUI thread once the answer is in. false when no check was due.
  bool StartAutomaticCheck(const std::string& currentVersion,
                           const std::function<void(UpdateOutcome)>& done);
  bool AutomaticCheckRunning() const { return autoFetch_.Running(); }

  // For tests: the release key and the time-outs instead of the built-in key and 60 s.
  void UseReleaseKey(const std::string& publicKey) { releaseKey_ = publicKey; }
  void UseTimeouts(const NetTimeouts& timeouts) { timeouts_ = timeouts; }

 private:
  UpdateCheck MakeCheck();

  Program& p_;
  std::string releaseKey_;
  std::optional<NetTimeouts> timeouts_;
  VersionFetch manualFetch_;
  VersionFetch autoFetch_;
  UpdateServer manualServer_;
  std::optional<VersionAnswer> manualAnswer_;  // set when the answer came before Cancel
};

}  // namespace vt
