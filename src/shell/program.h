#pragma once
// The one object that owns what the forms share: paths, settings, the client store, the
// current client, the contact context, the list in use, the help context, the toolkit and
// the desktop services. There are no mutable globals; a test builds a fresh Program over a
// temporary program folder and the headless toolkit.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "contact/contact_context.h"
#include "core/activity_store.h"
#include "core/card_store.h"
#include "core/client_record.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/day_serial.h"
#include "core/form_names.h"
#include "core/handoff.h"
#include "core/ini_file.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/process_launcher.h"
#include "core/settings.h"
#include "core/trash_store.h"
#include "core/version.h"
#include "gui/platform.h"
#include "gui/toolkit.h"
#include "shell/form_module.h"

namespace vt {

inline constexpr const char* kProgramName = "Ventaro";

// A client list the contact form steps through and the print form prints from.
struct ListRef {
  std::string form = form_name::kMain;
  int id = 100;
  bool operator==(const ListRef&) const = default;
};

// Font slots.
namespace font {
constexpr int kRegular = 6;   // Tahoma 8
constexpr int kBold = 7;      // Tahoma 8 bold
constexpr int kLarge = 8;     // Arial 12 bold
constexpr int kSymbol = 9;    // Webdings 16
constexpr int kHeading = 10;  // Arial 10 bold
}  // namespace font

// Colour slots.
namespace color {
constexpr int kText = 0;
constexpr int kEmphasis = 4;
constexpr int kMenu = 32;
constexpr int kWindow = 33;
constexpr int kButtonFace = 34;
constexpr int kTooltip = 35;
constexpr int kPastDue = 45;
constexpr int kMsgBoxFace = 750;
}  // namespace color

// Image lists of the toolbars.
namespace images {
constexpr int kNormal = 5;
constexpr int kHot = 6;
constexpr int kDisabled = 7;
}  // namespace images

class DesktopNotifier;

namespace print {
class Measurer;
class PrintOutput;
}  // namespace print

// Desktop services the program is given; a missing one disables what needs it.
struct Services {
  HelpViewer* help = nullptr;
  InstanceGuard* instance = nullptr;
  print::Measurer* printMeasurer = nullptr;   // real font metrics for reports
  print::PrintOutput* printOutput = nullptr;  // preview and printer
  DesktopNotifier* notifier = nullptr;        // desktop notifications (follow-up reminders)
};

class Program : public Handler, public Messages {
 public:
  // Everything beside appFolder (the portable layout), as tests and the build folder use it.
  Program(Toolkit& toolkit, const Clock& clock, Services services, const std::string& appFolder);
  // The paths chosen at start-up (ChoosePaths).
  Program(Toolkit& toolkit, const Clock& clock, Services services, Paths paths);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up in the program's order, then the main window until it closes. Returns the exit code.
  int Run();
  // Start-up steps before the main window (tables, paths, folders, settings); false when another
  // copy is running.
  bool Prepare();

  // ---- routing
  // Takes a module and routes the named forms to it.
  template <class T>
  T& AddModule(std::unique_ptr<T> module, const std::vector<std::string>& formNames) {
    T& ref = *module;
    modulesByType_[std::type_index(typeid(T))] = module.get();
    for (const auto& name : formNames) modulesByForm_[name] = module.get();
    modules_.push_back(std::move(module));
    return ref;
  }
  template <class T>
  T& Module() {
    return *static_cast<T*>(modulesByType_.at(std::type_index(typeid(T))));
  }
  template <class T>
  bool HasModule() const {
    return modulesByType_.count(std::type_index(typeid(T))) != 0;
  }
  // Opens a form of a registered module modally over parent; false when no module owns it.
  bool OpenForm(const std::string& form, const std::string& parent);
  bool HasForm(const std::string& form) const { return modulesByForm_.count(form) != 0; }
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // ---- messages
  int MarkupMsgBox(const MarkupArgs& args) override;
  void PlainBox(const std::string& text, const std::string& title) override;
  std::string CurrentForm() const override;

  // ---- shared operations
  // MakeDir: 1 when the folder exists or was created; a failure has been shown.
  bool MakeDir(const std::string& path);
  void MakePath(const std::string& path);
  // Saves the current client through the contact context; a new client, once inserted, is
  // edited as that row from then on.
  bool SaveClient(bool silent);
  void ShowHelpTopic(int context);
  void ShowHelpContents();
  void ShowHelpIndex();
  int Today() const { return TodaySerial(clock); }

  // ---- shared state
  Toolkit& tk;
  const Clock& clock;
  Services services;
  Paths paths;
  Settings settings;
  ClientStore store;
  ActivityStore history{store, clock};  // the clients' history of contacts, in the same file
  CardStore cards{store};               // their people, tags and other card data, in the same file
  TrashStore trash{store, clock};       // the deleted clients, in the same file
  ClientRecord client;
  ContactContext contact;
  ListRef currentList;
  int helpContext = 100;
  int restoreMode = 0;
  // A contact file given on the command line (a vCard or CSV file opened from the desktop): the
  // Import Contacts wizard reads it once the list is shown. "" for none.
  std::string importFile;
  ProcessLauncher launcher;  // the mail client, the browser and the updater start through it
  // Brings results of helper threads (network, child processes) to the GUI thread while the
  // program lives.
  Handoff handoff;

 private:
  // The first settings write that is lost since the start says so, once.
  void SettingsWriteLost(const std::string& iniPath);
  bool settingsWriteLostShown_ = false;
  IniWriteWatch settingsWatch_;

  std::map<std::string, FormModule*> modulesByForm_;
  std::map<std::type_index, FormModule*> modulesByType_;
  std::vector<std::unique_ptr<FormModule>> modules_;
};

// Registers every form module of the program (shell/forms.cpp).
void RegisterForms(Program& program);

}  // namespace vt
