#include "shell/program.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/store_messages.h"
#include "core/temp_files.h"
#include "core/text_util.h"
#include "mail/valid_email.h"
#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"

namespace vt {

namespace fs = std::filesystem;

Program::Program(Toolkit& toolkit, const Clock& clk, Services svc, const std::string& appFolder)
    : Program(toolkit, clk, svc, Paths::ForAppFolder(appFolder)) {}

Program::Program(Toolkit& toolkit, const Clock& clk, Services svc, Paths chosen)
    : tk(toolkit),
      clock(clk),
      services(svc),
      paths(std::move(chosen)),
      handoff([&toolkit](std::function<void()> task) { toolkit.Post(std::move(task)); }),
      settingsWatch_(paths.IniPath, [this](const std::string& path) { SettingsWriteLost(path); }) {
  tk.SetHandler(this);
}

Program::~Program() { tk.SetHandler(nullptr); }

bool Program::Prepare() {
  // Fonts and colours shared by every form.
  tk.DefineFont(font::kRegular, {"Tahoma", 8, false});
  tk.DefineFont(font::kBold, {"Tahoma", 8, true});
  tk.DefineFont(font::kLarge, {"Arial", 12, true});
  tk.DefineFont(font::kSymbol, {"Webdings", 16, false, false, true});
  tk.DefineColor(color::kMenu, tk.SystemColor(4));
  tk.DefineColor(color::kWindow, tk.SystemColor(5));
  tk.DefineColor(color::kButtonFace, tk.SystemColor(15));
  tk.DefineColor(color::kTooltip, tk.SystemColor(24));
  tk.DefineColor(36, {252, 252, 254});
  tk.DefineColor(37, {249, 249, 249});
  tk.DefineColor(38, {245, 244, 241});
  tk.DefineColor(39, {244, 243, 238});
  tk.DefineColor(40, {227, 213, 28});
  tk.DefineColor(41, {67, 137, 188});
  tk.DefineColor(42, {183, 106, 108});
  tk.DefineColor(43, {137, 68, 221});

  // One copy per user: a second one brings the first to the front and ends quietly.
  if (services.instance) {
    if (services.instance->AlreadyRunning()) return false;
    if (!services.instance->Acquire()) {
      tk.Beep();
      return false;
    }
  }

  tk.DefineFont(font::kHeading, {"Arial", 10, true});

  tk.DefineImageList(images::kNormal, paths.ImagesFolder + "BarNormal.png", 24, {255, 255, 255});
  tk.DefineImageList(images::kHot, paths.ImagesFolder + "BarHot.png", 24, {254, 254, 254});
  tk.DefineImageList(images::kDisabled, paths.ImagesFolder + "BarDisabled.png", 24,
                     {255, 255, 255});

  // Only the user's folders are made: the program's own files may stand in a tree nobody writes.
  MakePath(paths.DataFolder);
  MakePath(paths.BackupFolder);
  MakePath(paths.SettingsFolder());
  // What an interrupted run left half written; no other copy runs now.
  StartupCleanup(paths);

  settings = LoadSettings(paths.IniPath);
  tk.DefineColor(color::kPastDue, {255, 220, 220});
  return true;
}

int Program::Run() {
  if (!Prepare()) return 0;
  RegisterForms(*this);
  if (services.instance) {
    services.instance->OnRaiseRequest([this] {
      if (tk.FormExists(MainWindow::kForm)) tk.BringToFront(MainWindow::kForm);
    });
  }
  OpenForm(MainWindow::kForm, "");
  return 0;
}

bool Program::OpenForm(const std::string& form, const std::string& parent) {
  auto it = modulesByForm_.find(form);
  if (it == modulesByForm_.end()) return false;
  FormSpec desc = it->second->Spec(form);
  desc.name = form;
  desc.parent = parent;
  tk.RunForm(desc);
  return true;
}

void Program::Design(const std::string& form) {
  auto it = modulesByForm_.find(form);
  if (it != modulesByForm_.end()) it->second->Design(form);
}

void Program::Events(const std::string& form, int id, Event code, int& value, int& cancel) {
  auto it = modulesByForm_.find(form);
  if (it != modulesByForm_.end()) it->second->Events(form, id, code, value, cancel);
}

int Program::MarkupMsgBox(const MarkupArgs& args) {
  if (!HasModule<MsgBox>()) {
    // Before the forms are registered (a folder error during start-up) the box still works.
    AddModule(std::make_unique<MsgBox>(tk), {MsgBox::kForm});
  }
  return Module<MsgBox>().Run(args);
}

void Program::PlainBox(const std::string& text, const std::string& title) {
  tk.MessageBox(CurrentForm(), text, title);
}

std::string Program::CurrentForm() const { return tk.ActiveForm(); }

void Program::SettingsWriteLost(const std::string& iniPath) {
  if (settingsWriteLostShown_) return;
  settingsWriteLostShown_ = true;  // before the box: writes made while it is open stay quiet
  PlainBox("The settings file " + iniPath +
               " cannot be written, so settings changed from now on (options, window places, "
               "the list's sort, remembered dates) will not be kept.\n\nCheck that the file "
               "and its folder can be written, then start the program again.",
           "Settings Not Saved");
}

bool Program::MakeDir(const std::string& path) {
  if (Trim(path).empty()) return false;
  std::error_code ec;
  if (fs::is_regular_file(path, ec) || fs::is_directory(path, ec)) return true;
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
  int err = errno;
  const std::string number = std::to_string(err);
  MarkupArgs box;
  box.parent = CurrentForm();
  box.title = "Directory Error " + number;
  box.message = "Unable to create subdirectory.{f8,t4}";
  box.detail = "|An error " + number + ", (" + std::strerror(err) +
               ") has occurred|attempting to create " + "\"" + path + "\"" + ".|{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  MarkupMsgBox(box);
  return false;
}

void Program::MakePath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::vector<std::string> parts = Split(p, '/');
  // parts[0] is the root (empty for an absolute path) and is never created itself.
  std::string prefix = parts.empty() ? "" : parts[0];
  for (size_t i = 1; i < parts.size(); ++i) {
    prefix += "/" + parts[i];
    if (parts[i].empty()) continue;
    MakeDir(prefix);
  }
}

bool Program::SaveClient(bool silent) {
  // The follow-up as stored, to tell the history what the save changes.
  ClientRecord before;
  const bool known =
      contact.IsExisting && store.HistoryReady() && store.ReadClient(contact.RecNum, before).ok();
  SaveOutcome out =
      vt::SaveClient(store, *this, client, contact.IsExisting, contact.RecNum, silent);
  if (!out.saved) return false;
  // The history is an aid: a save that reached the file stands even when its entry cannot be
  // written (the clients never depend on the history).
  if (!contact.IsExisting) {
    (void)history.Add(out.recNum, ActivityKind::Created, "Client created");
    const std::string followUp = FollowUpChangeText(ClientRecord(), client);
    if (!followUp.empty()) (void)history.Add(out.recNum, ActivityKind::FollowUp, followUp);
  } else if (known) {
    const std::string followUp = FollowUpChangeText(before, client);
    if (!followUp.empty()) (void)history.Add(out.recNum, ActivityKind::FollowUp, followUp);
  }
  if (!contact.IsExisting) {
    // The row just inserted is edited from now on, so the next save updates it.
    contact.IsExisting = true;
    contact.RecNum = out.recNum;
    contact.PrevRecNum = 0;
    contact.NextRecNum = 0;
  }
  return true;
}

void Program::ShowHelpTopic(int context) {
  if (services.help) services.help->ShowTopic(paths.HelpPath, context);
}

void Program::ShowHelpContents() {
  if (services.help) services.help->ShowContents(paths.HelpPath);
}

void Program::ShowHelpIndex() {
  if (services.help) services.help->ShowIndex(paths.HelpPath);
}

}  // namespace vt
