#pragma once
// Tools → Sync…: the account of the server that keeps the clients and follow-ups in step with
// phones, mail programs and colleagues (server address, user name, password; the address book
// and calendar to use), Sync Now, and the state of the last run.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/client_store.h"
#include "core/form_names.h"
#include "core/handoff.h"
#include "core/help_topics.h"
#include "core/messages.h"
#include "shell/form_module.h"
#include "sync/collection.h"
#include "sync/sync_service.h"

namespace vt {

struct SyncContext {
  Toolkit& tk;
  ClientStore& store;
  const Clock& clock;
  Messages& messages;
  std::string iniPath;
  std::function<void(int context)> showHelp;
  std::function<void(int context)> setHelpContext;
  std::string caFile;            // tests: a certificate authority trusted instead of the system's
  bool useSecretService = true;  // tests: false keeps the password in memory only
};

class SyncForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kSync;
  static constexpr const char* kTitle = "Sync";
  static constexpr int kHelpContext = help_context::kSync;

  static constexpr int kServer = 100, kUser = 105, kPassword = 110, kConnect = 115,
                       kConnectState = 120, kAddressBook = 125, kCalendar = 130, kEvery = 135,
                       kStatusText = 140, kSyncNow = 145, kRemove = 150, kSave = 155, kClose = 160;
  // Row values of the address book and calendar choices besides the collections found.
  static constexpr int kChoiceNone = -1, kChoiceCreate = -2, kChoiceKept = -3;

  explicit SyncForm(SyncContext context);
  ~SyncForm() override;

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The sync running in the background for the account saved (started with the form module, at
  // the program's start).
  sync::Service& service() { return *service_; }
  // Starts the sync of the saved account (once the data is open).
  void Start();
  // The status bar's words for the state of the sync; "" while no account is set.
  std::function<void(const std::string& text)> onStatusText;
  // For tests: the helper thread of Connect or Save has handed its result back.
  bool Busy() const { return working_; }

 private:
  void OnLoaded();
  void ShowStatus(const sync::Status& status);
  void OnConnect();
  void OnSave();
  void OnRemove();
  // The collections found, the one in use (when not found again), "Create" and "Do not sync";
  // the one in use, else one named for the program, else "Create" is chosen.
  void FillChoices(int id, const std::vector<dav::CollectionInfo>& found, const std::string& kept);
  std::string ChosenUrl(int id, const std::vector<dav::CollectionInfo>& found) const;
  bool PlainHttpAllowed(const std::string& server);
  void RunHelper(std::function<void(const Handoff::Sender&)> work);
  void SetWorking(bool working, const std::string& text);

  SyncContext c_;
  std::unique_ptr<sync::Service> service_;
  std::unique_ptr<Handoff> handoff_;
  std::thread helper_;
  std::atomic<bool> cancel_{false};
  bool working_ = false;
  bool plainAccepted_ = false;
  std::vector<dav::CollectionInfo> books_, calendars_;
  std::string addressBookHome_, calendarHome_;
};

}  // namespace vt
