/*
 * Runs the export dialog, keeps a calendar file in step with the clients, and shows follow-up
 * reminders. In the dialog, clicks set choice_, ChosenFilter turns it into a filter, and OnExport
 * checks the filter, collects and exports the follow-ups, then remembers the folder. A client
 * change sets writeOwed_ and posts a single rewrite to the event loop. WriteFeed passes the store
 * path, file path and time to writer_, whose thread posts the result back to FeedWritten on the
 * GUI thread. Any callback that arrives late checks alive_ first, so it does nothing once the
 * module is gone.
 */
#include "calendar/calendar_form.h"

#include <cstdlib>

#include "core/day_serial.h"
#include "core/help_topics.h"
#include "core/ini_file.h"
#include "core/text_util.h"
#include "followup/followup_form.h"
#include "gui/form_table.h"
#include "gui/picker_day.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

using C = CalendarForms;

// The folder of the last successful export is stored under this key in kCalendarSection and also
// kept in settings_.ExportFolder.
constexpr const char* kExportFolderKey = "ExportFolder";
// OnLoaded sets the "to" picker this many days after today, so the range starts as today through
// today + 30.
constexpr int kDefaultRangeDays = 30;

// ---- texts
constexpr const char* kFrameCaption = "Follow-ups to Export";
constexpr const char* kAllCaption = "&All clients whose follow-up is on";
constexpr const char* kSelectedCaption = "&Selected clients only";
constexpr const char* kDaysCaption = "Follow-up &dates from";
constexpr const char* kToCaption = "to";
constexpr const char* kNoteCaption =
    "Each follow-up becomes an all-day event \"Follow up: <client>\". Importing a newer file "
    "updates these events instead of adding them twice.";
constexpr const char* kExportCaption = "&Export...";
constexpr const char* kCancelCaption = "&Cancel";
constexpr const char* kHelpCaption = "&Help";
constexpr const char* kFileTitle = "Save Follow-ups as Calendar";
constexpr const char* kFileFilter = "iCalendar files (*.ics)|*.ics|All files (*.*)|*.*";
constexpr const char* kFileName = "followups.ics";
constexpr const char* kMessageTitle = "Export Follow-ups to Calendar";

// ---- arrangement, in character cells; every control in the regular font
constexpr FormRow kDialog{.title = C::kTitle, .rect = {0, 0, 46.0, 14.5}};
constexpr double kButtonRow = 12.5, kButtonWidth = 8.5, kButtonHeight = 1.5;
constexpr ControlRow kControls[] = {
    {Ctl::Frame, C::kFrame, kFrameCaption, {0.75, 0.375, 44.5, 8.375}, 0, font::kRegular},
    {Ctl::OptionButton, C::kAll, kAllCaption, {1.75, 1.75, 42.0, 1.25}, 0, font::kRegular},
    {Ctl::OptionButton,
     C::kSelected,
     kSelectedCaption,
     {1.75, 3.25, 42.0, 1.25},
     0,
     font::kRegular},
    {Ctl::OptionButton, C::kDays, kDaysCaption, {1.75, 4.75, 42.0, 1.25}, 0, font::kRegular},
    {Ctl::DatePicker, C::kFromPicker, "", {4.25, 6.375, 14.0, 1.5}, 0, font::kRegular},
    {Ctl::Label,
     C::kToLabel,
     kToCaption,
     {18.75, 6.625, 3.0, 1.0},
     style::kCentered,
     font::kRegular},
    {Ctl::DatePicker, C::kToPicker, "", {22.25, 6.375, 14.0, 1.5}, 0, font::kRegular},
    {Ctl::Label, C::kNote, kNoteCaption, {1.0, 9.0, 44.0, 3.0}, style::kMultiLine, font::kRegular},
    {Ctl::Button,
     C::kHelp,
     kHelpCaption,
     {0.75, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
    {Ctl::Button,
     C::kExport,
     kExportCaption,
     {27.5, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
    {Ctl::Button,
     C::kCancel,
     kCancelCaption,
     {36.75, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
};
// Evaluated at compile time, so a table that DistinctIds rejects stops the build.
static_assert(DistinctIds(kControls));

// Gives "$HOME/" with a trailing slash, for example "/home/u" becomes "/home/u/". When HOME is
// unset or empty it gives an empty string, so the file dialog gets no folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/" : std::string();
}

}  // namespace

// alive_ is declared before writer_, so it already exists when its weak_ptr is captured here. The
// writer's callback runs on the helper thread and must only post work, never touch the module
// directly.
CalendarForms::CalendarForms(Program& program)
    : p_(program),
      settings_(LoadCalendarSettings(program.paths.IniPath)),
      writer_([alive = std::weak_ptr<bool>(alive_), send = program.handoff.sender(),
               this](const std::string& error) {
        // On the helper thread: the outcome is told on the GUI thread, while the module lives.
        send([alive, this, error] {
          // The lock fails once alive_ has been freed, and *a is false once the destructor has
          // started. Either way the result is dropped.
          if (auto a = alive.lock(); a && *a) FeedWritten(error);
        });
      }) {
  // Opening the store counts as a change too, so the file follows the clients from the start,
  // whatever happened to them while the program was not running.
  changes_ = p_.store.Subscribe([this](const ClientChanges&) { ClientsChanged(); });
}

// The order matters. Marking alive_ false first makes every posted result and notification click a
// no-op. After the body, members are destroyed in reverse order: changes_, then writer_ (which
// finishes its write), then alive_.
CalendarForms::~CalendarForms() {
  *alive_ = false;
  // Replaces the held subscription with an empty one before the final write below.
  changes_ = ClientStore::Subscription();
  // A change the event loop did not get to still reaches the file; there is no one left to
  // tell of a failure.
  failureShown_ = true;
  // writeOwed_ is still true when ClientsChanged posted a rewrite that the event loop never ran.
  // WriteFeed still skips the write if the store is closed or inside a batch.
  if (writeOwed_) WriteFeed(false);
}

// ------------------------------------------------------------------------------ the dialog

FormSpec CalendarForms::Spec(const std::string& form) const { return kDialog.Spec(form); }

void CalendarForms::Design(const std::string& form) { AddControls(p_.tk, form, kControls); }

// The selection is captured once, when the dialog opens. Without a main window it stays empty, so
// "Selected" comes up disabled.
void CalendarForms::RunExport() {
  selected_.clear();
  if (p_.HasModule<MainWindow>()) selected_ = p_.Module<MainWindow>().ListRecNums(true);
  p_.OpenForm(kForm, MainWindow::kForm);
}

void CalendarForms::OnLoaded() {
  Toolkit& tk = p_.tk;
  const int today = p_.Today();
  // For example, n = 3 gives the caption "&Selected clients only (3 clients)" and preselects
  // kSelected. With n = 1 the option stays enabled but kAll is preselected.
  const int n = static_cast<int>(selected_.size());
  tk.SetText(kForm, kSelected,
             std::string(kSelectedCaption) + " (" + Counted(n, "client", "clients") + ")");
  tk.SetEnabled(kForm, kSelected, n > 0);
  // A selection of several clients is most likely what the user means to export.
  choice_ = n > 1 ? kSelected : kAll;
  SetPickerDay(tk, kForm, kFromPicker, today);
  SetPickerDay(tk, kForm, kToPicker, today + kDefaultRangeDays);
  ShowChoices();
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = kHelpContext;
}

// The three option buttons are checked by hand from choice_. The date pickers and their label are
// enabled only for the day range.
void CalendarForms::ShowChoices() {
  Toolkit& tk = p_.tk;
  for (int id : {kAll, kSelected, kDays}) tk.SetCheck(kForm, id, id == choice_);
  for (int id : {kFromPicker, kToLabel, kToPicker}) tk.SetEnabled(kForm, id, choice_ == kDays);
}

void CalendarForms::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                           int& /*cancel*/) {
  // Id 0 is the form itself, and only its Loaded event is handled.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kAll:
    case kSelected:
    case kDays:
      choice_ = id;
      ShowChoices();
      break;
    case kExport: OnExport(); break;
    case kCancel: p_.tk.CloseForm(kForm); break;
    case kHelp:
    // kHelpCommand is the command id; kHelp is the button id. Both show the same topic.
    case kHelpCommand: p_.ShowHelpTopic(kHelpContext); break;
    default: break;
  }
}

int CalendarForms::PickerDay(int id) const { return GetPickerDay(p_.tk, kForm, id); }

// For kAll the filter keeps its default-constructed values. For the day range, the pickers are
// read at the moment of the call.
FollowUpFilter CalendarForms::ChosenFilter() const {
  FollowUpFilter filter;
  if (choice_ == kSelected) {
    filter.kind = FollowUpFilter::Kind::Clients;
    filter.recNums = selected_;
  } else if (choice_ == kDays) {
    filter.kind = FollowUpFilter::Kind::Days;
    filter.start = PickerDay(kFromPicker);
    filter.end = PickerDay(kToPicker);
  }
  return filter;
}

void CalendarForms::OnExport() {
  Toolkit& tk = p_.tk;
  const FollowUpFilter filter = ChosenFilter();
  // An equal first and last day is accepted, which exports a single day.
  if (filter.kind == FollowUpFilter::Kind::Days && filter.end < filter.start) {
    tk.MessageBox(kForm, "The last day comes before the first one. Choose the days again.",
                  kMessageTitle);
    return;
  }
  const CollectedFollowUps found = CollectFollowUps(p_.store, filter);
  if (!found.ok) {
    tk.MessageBox(kForm, "The follow-ups could not be read: " + found.error, kMessageTitle);
    return;
  }
  if (found.entries.empty()) {
    std::string text = "No follow-up matches these choices, so there is nothing to export.";
    // Undated clients are named here because otherwise they would be missing from the export
    // without any explanation.
    if (found.undated > 0)
      text += "\n\n" + Counted(found.undated, "client has its", "clients have their") +
              " follow-up on but no follow-up date.";
    tk.MessageBox(kForm, text, kMessageTitle);
    return;
  }

  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kFileTitle;
  dialog.folder = !settings_.ExportFolder.empty() ? settings_.ExportFolder : HomeFolder();
  dialog.file = kFileName;
  dialog.filter = kFileFilter;
  dialog.defaultExt = "ics";
  const std::string path = tk.SaveFileDialog(dialog);
  // Each early return above leaves the dialog open with its choices. The form is closed only after
  // a successful export.
  if (path.empty()) return;  // the dialog stays open with its choices

  int events = 0, undated = 0;
  // The follow-ups are collected again with the same filter while writing. events and undated
  // receive the counts of what was actually written and skipped.
  const std::string error =
      ExportFollowUps(p_.store, filter, p_.clock.Now(), path, &events, &undated);
  if (!error.empty()) {
    tk.MessageBox(kForm, error, kMessageTitle);
    return;
  }
  // For example, "/a/b/f.ics" gives "/a/b/". With no slash, npos + 1 wraps to 0, so the folder is
  // empty and nothing is remembered.
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (!folder.empty()) {
    settings_.ExportFolder = folder;
    // The folder is written to the ini file right away, outside the options dialog's Save.
    // ApplySettings keeps this value.
    IniPut(p_.paths.IniPath, kCalendarSection, kExportFolderKey, folder);
  }
  std::string text = Counted(events, "follow-up was", "follow-ups were") + " exported to " + path +
                     ".\n\nOpen or import this file in your calendar program.";
  if (undated > 0)
    text += "\n\n" + Counted(undated, "client has its", "clients have their") +
            " follow-up on but no follow-up date, and could not be exported.";
  tk.MessageBox(kForm, text, kMessageTitle);
  tk.CloseForm(kForm);
}

// ------------------------------------------------------------------------- the calendar file

std::string CalendarForms::FeedPath() const {
  // An empty FeedPath means the default file of the current data paths.
  return settings_.FeedPath.empty() ? DefaultFeedPath(p_.paths) : settings_.FeedPath;
}

// Changes are coalesced. If three changes arrive before the event loop returns, the first posts a
// rewrite and the next two only set writeOwed_, so the file is written once.
void CalendarForms::ClientsChanged() {
  if (!settings_.KeepFeed) return;
  writeOwed_ = true;
  if (writePosted_) return;
  writePosted_ = true;
  // One rewrite for all the changes made before the event loop comes back.
  p_.handoff.sender()([this] {
    // writePosted_ is cleared before writing, so a change that arrives after this point posts a
    // new rewrite.
    writePosted_ = false;
    WriteFeed(false);
  });
}

// force lets ApplySettings write even when no change is owed. When the store is closed or inside a
// batch, writeOwed_ stays set and the write waits for the next change notification.
void CalendarForms::WriteFeed(bool force) {
  if (!settings_.KeepFeed || (!force && !writeOwed_)) return;
  // A batch still open (an import between commits) notifies again once it is committed.
  if (!p_.store.IsOpen() || p_.store.InBatch()) return;
  writeOwed_ = false;
  // The helper thread reads the committed clients through a connection of its own: the store
  // belongs to this thread, and reading all of it here is what held the window.
  writer_.Request({p_.store.path(), FeedPath(), p_.clock.Now()});
}

void CalendarForms::FeedWritten(const std::string& error) {
  if (error.empty()) {
    // A successful write re-arms the message, so the next failure is reported again.
    failureShown_ = false;
  } else if (!failureShown_) {
    // Said once, not after every save; a later rewrite that works clears it.
    failureShown_ = true;
    p_.tk.MessageBox(p_.CurrentForm(),
                     error +
                         "\n\nCalendar programs that read this file will not see changes "
                         "to follow-ups until it can be written. The file is chosen in "
                         "Tools, Options, Calendar.",
                     "Calendar File Not Updated");
  }
}

// A rewrite happens only when the file is kept and it was just switched on or its path changed.
// For example, KeepFeed going from false to true triggers one, while toggling only the reminders
// does not.
void CalendarForms::ApplySettings(const CalendarSettings& settings) {
  const bool rewrite =
      settings.KeepFeed && (!settings_.KeepFeed || settings.FeedPath != settings_.FeedPath);
  // The export folder belongs to this module, which OnExport updates. The value in settings may be
  // older, so it is not taken.
  const std::string exportFolder = settings_.ExportFolder;
  settings_ = settings;
  settings_.ExportFolder = exportFolder;
  if (rewrite) {
    // failureShown_ is reset so that a failure at the new path is reported even if the old path
    // had already failed.
    failureShown_ = false;
    WriteFeed(true);
  }
}

// ------------------------------------------------------------------------------ reminders

void CalendarForms::Tick() {
  DesktopNotifier* notifier = p_.services.notifier;
  if (!settings_.Reminders || notifier == nullptr || !p_.store.IsOpen()) return;
  // schedule_ decides whether a reminder is due now, given the time of day set in ReminderMinute.
  if (!schedule_.Due(p_.clock.Now(), settings_.ReminderMinute)) return;
  const DueCounts counts = CountDue(p_.store, p_.Today());
  if (counts.total() == 0) return;  // nothing to do today: nothing to say
  std::weak_ptr<bool> alive = alive_;
  // The click callback holds only a weak_ptr, so a click after the module is gone does nothing.
  notifier->Show(ReminderNotice(counts), [this, alive] {
    if (auto a = alive.lock(); a && *a) ShowDueFollowUps();
  });
}

// Opens the results only when the main window is active and the follow-up module exists. A scan
// that finds nothing opens nothing.
void CalendarForms::ShowDueFollowUps() {
  Toolkit& tk = p_.tk;
  if (!tk.FormExists(MainWindow::kForm)) return;
  tk.BringToFront(MainWindow::kForm);
  // A dialog that is open stays in front and keeps its work: the results wait for the user.
  if (tk.ActiveForm() != MainWindow::kForm || !p_.HasModule<FollowUpForms>()) return;
  FollowUpForms& followUps = p_.Module<FollowUpForms>();
  if (followUps.ScanFollowUps(1, p_.Today(), false) == 0) return;
  // ScanCaller is set before the results form opens, marking the results as coming from the
  // start-up scan caller.
  followUps.state().ScanCaller = kScanCallerStartup;
  p_.OpenForm(FollowUpForms::kResultsForm, MainWindow::kForm);
  p_.currentList = {MainWindow::kForm, MainWindow::kList};
  p_.helpContext = help_context::kMainWindow;
}

// ----------------------------------------------------------------------------- wiring

void RegisterCalendar(Program& program) {
  // The module object is owned by the program. The hooks capture it by reference and are installed
  // only when a main window exists.
  CalendarForms& calendar =
      program.AddModule(std::make_unique<CalendarForms>(program), {CalendarForms::kForm});
  if (!program.HasModule<MainWindow>()) return;
  MainWindow& main = program.Module<MainWindow>();
  main.hooks.calendarExport = [&calendar] { calendar.RunExport(); };
  main.hooks.reminders = [&calendar] { calendar.Tick(); };
}

// Does nothing when the calendar module was never registered.
void CalendarTick(Program& program) {
  if (program.HasModule<CalendarForms>()) program.Module<CalendarForms>().Tick();
}

}  // namespace vt
