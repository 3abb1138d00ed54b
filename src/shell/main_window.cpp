#include "shell/main_window.h"

#include <algorithm>
#include <unordered_map>

#include <cctype>
#include <cstdlib>

#include "agenda/agenda_form.h"
#include "backup/restore.h"
#include "contact/log_form.h"
#include "core/activity_store.h"
#include "core/day_serial.h"
#include "core/form_names.h"
#include "core/ini_file.h"
#include "core/launch.h"
#include "core/list_columns.h"
#include "core/settings.h"
#include "core/store_messages.h"
#include "core/text_util.h"
#include "gui/form_place.h"
#include "gui/form_table.h"
#include "shell/program.h"
#include "trash/trash_form.h"

namespace vt {

namespace {

constexpr const char* kContactForm = form_name::kContact;
constexpr const char* kPrintForm = form_name::kPrint;
constexpr const char* kOptionsForm = form_name::kOptions;
constexpr const char* kImportForm = form_name::kImport;
constexpr const char* kExportForm = form_name::kExport;
constexpr const char* kBackupForm = form_name::kBackup;
constexpr const char* kAboutForm = form_name::kAbout;

constexpr int kMainHelpContext = 100;
constexpr int kExitYes = 1;        // "&Yes" of the exit question
constexpr int kDeleteConfirm = 1;  // "&Yes, Delete ..." of the delete question
constexpr int kHeldRetry = 1;      // "&Retry" of the question about a database held elsewhere
constexpr const char* kDeleteNotSaved =
    "Nothing was deleted, because the database could not save the change: ";
constexpr const char* kDatabaseErrorTitle = "Database Error";
constexpr const char* kDefaultWebsite = "https://www.kestrion.example/ventaro/";
constexpr double kFindWidth = 18;       // cells
constexpr double kTagFilterWidth = 14;  // cells
constexpr const char* kAllTags = "All clients";
constexpr size_t kIsoDateLength = 10;  // "YYYY-MM-DD" of a moment
constexpr int kAgendaImage = 11;       // the calendar of the toolbar's picture strips
// Parts of the status bar in percent: clients, selected, past due, sort, version; and the sync's
// state after the version while an account is set.
const std::vector<int> kStatusParts = {18, 18, 19, 20, 25};
const std::vector<int> kStatusPartsWithSync = {14, 12, 14, 16, 18, 26};
constexpr int kVersionPart = 4, kSyncPart = 5;
// The window as designed, in cells: also its smallest size.
constexpr double kDesignWidth = 88, kDesignHeight = 23;  // the toolbar, find box and tag filter fit

const Column kColumns[MainWindow::kColumnCount] = {
    {"Client", 20},    {"Contact", 17}, {"Phone", 10},        {"Ext", 6},     {"Gatekeeper", 12},
    {"Follow-up", 11}, {"Action", 20},  {"E-mail", 22},       {"Mobile", 12}, {"City", 14},
    {"State", 6},      {"Zip", 8},      {"Last Activity", 11}};

std::vector<double> DefaultColumnWidths() {
  std::vector<double> widths;
  for (const Column& c : kColumns) widths.push_back(c.width);
  return widths;
}

}  // namespace

MainWindow::MainWindow(Program& program)
    : p_(program),
      changes_(p_.store.Subscribe([this](const ClientChanges& c) { OnClientsChanged(c); })) {}

void MainWindow::OnClientsChanged(const ClientChanges& changes) {
  // Before the window is there, its first fill shows what is stored.
  if (!p_.tk.FormExists(kForm)) return;
  // The same file opened again (after a backup) holds what the list shows.
  if (changes.reopened && changes.Count() == 0 && p_.store.FileIdentity() == shownFile_) return;
  // A few clients that changed, came or went are brought up to date row by row; a long list of
  // them costs less as one fill. (A sync takes changes from the server a hundred at a time.)
  constexpr size_t kRowByRowLimit = 256;
  // A client's tags may have changed: the filter's choices and its clients are read again
  // (one grouped query each) before the rows are looked at.
  FillTagChoices();
  LoadTaggedClients();
  if (changes.reopened || changes.Count() > kRowByRowLimit || !ApplyRowChanges(changes))
    FillClientList();
  ShowClientCount();
  UpdateSelectionState();
  UpdateUndoState();
}

FormSpec MainWindow::Spec(const std::string& form) const {
  FormSpec desc;
  desc.name = form;
  desc.title = kProgramName;
  desc.rect = {0, 0, kDesignWidth, kDesignHeight};
  desc.flags = form::kMainWindow | form::kResizable;
  desc.menus = {
      {kMenuContact,
       "&Contact",
       {{kMenuNew, "&New"},
        {kMenuEdit, "&Edit"},
        {kMenuLog, "&Log..."},
        {9015, "-"},
        {kMenuPrint, "&Print"},
        {kMenuEmail, "E&mail"},
        {9030, "-"},
        {kMenuDelete, "&Delete"},
        {kMenuUndoDelete, "&Undo Delete"},
        {9040, "-"},
        {kMenuExit, "E&xit"}}},
      {kMenuTools,
       "&Tools",
       {{kMenuOptions, "&Options"},
        {kMenuScan, "&Scan for Past-Due Followups"},
        {kMenuAgenda, "&Agenda"},
        {kMenuSync, "S&ync…"},
        {9115, "-"},
        {kMenuImport, "&Import Data from Ventaro 2"},
        {kMenuImportContacts, "Import &Contacts…"},
        {kMenuExport, "&Export Data to File"},
        {kMenuExportVCard, "Export Contacts to &vCard…"},
        {kMenuCalendarExport, "Export &Follow-ups to Calendar…"},
        {9130, "-"},
        {kMenuBackup, "&Backup Data"},
        {kMenuRestore, "&Restore from Backup"},
        {kMenuTrash, "&Deleted Clients…"}}},
      {kMenuHelp,
       "&Help",
       {{kMenuHelpTopics, "Help &Topics"},
        {kMenuHelpIndex, "Help &Index"},
        {9215, "-"},
        {kMenuWebsite, "&Kestrion Website"},
        {kMenuCheckUpdate, "&Check for Program Update"},
        {kMenuReportBug, "Report a &Bug"},
        {9235, "-"},
        {kMenuAbout, "&About Ventaro"}}},
  };
  return desc;
}

void MainWindow::Design(const std::string& form) {
  static constexpr ControlRow kControls[] = {
      {.kind = Ctl::Toolbar, .id = kToolbar},
      {.kind = Ctl::ReportList,
       .id = kList,
       .rect = {1.75, 3.375, 84.375, 17.375},
       .style = style::kMultiSelect | style::kGrowWidth | style::kGrowHeight | style::kUserColumns,
       .font = font::kRegular},
      // The find box sits in the toolbar, so it follows the toolbar's buttons.
      {.kind = Ctl::TextBox,
       .id = kFind,
       .rect = {0, 0, kFindWidth, 1.5},
       .font = font::kRegular,
       .placeholder = "Find clients",
       .toolbar = kToolbar},
      {.kind = Ctl::DropDown,
       .id = kTagFilter,
       .rect = {0, 0, kTagFilterWidth, 1.5},
       .font = font::kRegular,
       .toolbar = kToolbar},
      {.kind = Ctl::StatusBar, .id = kStatus, .font = font::kRegular},
  };
  static_assert(DistinctIds(kControls));
  Toolkit& tk = p_.tk;
  AddControls(tk, form, RowsBefore(kControls, kList));
  tk.SetToolbar(form, kToolbar, images::kNormal, images::kHot, images::kDisabled,
                {{"New", 0},
                 {"Edit", 1},
                 {"Delete", 2},
                 {"Print", 3, true},
                 {"Email", 4},
                 {"Agenda", kAgendaImage, true},
                 {"Options", 5, true},
                 {"Help", 6},
                 {"Exit", 7}});
  AddControls(tk, form, RowsFrom(kControls, kList));
  tk.SetColumns(form, kList, std::vector<Column>(std::begin(kColumns), std::end(kColumns)));
}

void MainWindow::Events(const std::string& /*form*/, int id, Event code, int& value, int& cancel) {
  // Escape never closes the main window; closing goes through Exit and the close box. In the
  // find box it clears the find.
  if (code == Event::Key && value == key::kEscape) {
    value = key::kNone;
    if (id == kFind && !p_.tk.Text(kForm, kFind).empty()) p_.tk.SetText(kForm, kFind, "");
    return;
  }
  switch (id) {
    case kTagFilter:
      if (code == Event::Change) OnTagChosen();
      break;
    case kFind:
      if (code == Event::Change) OnFindChanged();
      if (code == Event::Key && (value == key::kEnter || value == key::kDown)) {
        // From the box down to what it found.
        value = key::kNone;
        Toolkit& tk = p_.tk;
        if (tk.RowCount(kForm, kList) > 0 && tk.SelectedCount(kForm, kList) == 0) {
          tk.SelectRow(kForm, kList, 0, true);
          tk.SetCurrentRow(kForm, kList, 0);
          UpdateSelectionState();
        }
        tk.SetFocus(kForm, kList);
      }
      return;
    case 0:
      if (code == Event::Loaded) OnLoaded();
      if (code == Event::Shown) OnStarted();
      if (code == Event::Close) {
        if (noClients_) return;  // closed at start without the clients: nothing was shown
        if (p_.settings.AsktoExit) {
          MarkupArgs box;
          box.parent = kForm;
          box.title = std::string("Exit ") + kProgramName + "?";
          box.message = "Are you SURE you want to exit?{f10}";
          box.buttons = "*{G,f7}|&Yes|&No";
          box.preset = 2;
          // Only "&Yes" ends the program: "&No", Escape, the close box and a box that could
          // not come up all keep it open.
          if (p_.MarkupMsgBox(box) != kExitYes) {
            cancel = 1;
            return;
          }
        }
        SaveWindowPlace();
        SaveColumns();
      }
      return;
    case kList:
      switch (code) {
        case Event::Change: OnHeaderClick(value); break;
        case Event::SelectionChanged: UpdateSelectionState(); break;
        case Event::DoubleClick:
          if (p_.tk.SelectedCount(kForm, kList) > 0 && CommandAvailable(kMenuEdit))
            EditSelectedClient(kForm, kList);
          break;
        case Event::RawMessage:
          if (value == kRightButtonDown) {
            value = 0;  // consumed
            ShowListPopup();
          } else if (value == kHeaderRightButtonDown) {
            value = 0;
            ShowColumnsMenu();
          }
          break;
        case Event::Key: OnListKey(value); break;
        case Event::DrawRow: {
          DrawTarget target = p_.tk.CurrentDraw();
          if (target.row >= 0 && p_.tk.RowValue(kForm, kList, target.row) < 0)
            p_.tk.SetDrawColors(-1, color::kPastDue);
          break;
        }
        case Event::Tooltip:
          p_.tk.SetTooltip(kForm, kList, "");
          p_.tk.SetTooltip(kForm, kList, "Right-click for options");
          break;
        default: break;
      }
      return;
    default: break;
  }
  if (id > kToolbar && id <= kToolExit) {
    if (code == Event::Tooltip) OnTooltip(id);
    if (code == Event::Click) {
      switch (id) {
        case kToolNew: OnCommand(kMenuNew); break;
        case kToolEdit: OnCommand(kMenuEdit); break;
        case kToolDelete: OnCommand(kMenuDelete); break;
        case kToolPrint: OnCommand(kMenuPrint); break;
        case kToolEmail: OnCommand(kMenuEmail); break;
        case kToolAgenda: OnCommand(kMenuAgenda); break;
        case kToolOptions: OnCommand(kMenuOptions); break;
        case kToolHelp: OnCommand(kMenuHelpTopics); break;
        case kToolExit: OnCommand(kMenuExit); break;
        default: break;
      }
    }
    return;
  }
  if (code == Event::Click) {
    // A shortcut reaches a command only while its menu item is available.
    if (id >= kMenuContact && !p_.tk.Enabled(kForm, id)) return;
    OnCommand(id);
  }
}

// Enter opens the selected client; Home and End (with or without Ctrl) go to the first and
// the last client.
void MainWindow::OnListKey(int& value) {
  Toolkit& tk = p_.tk;
  switch (value) {
    case key::kEnter:
      value = key::kNone;
      if (tk.SelectedCount(kForm, kList) > 0 && CommandAvailable(kMenuEdit))
        EditSelectedClient(kForm, kList);
      break;
    case key::kHome:
    case key::kEnd: {
      const int rows = tk.RowCount(kForm, kList);
      const int row = value == key::kHome ? 0 : rows - 1;
      value = key::kNone;
      if (rows == 0) break;
      tk.SelectAll(kForm, kList, false);
      tk.SelectRow(kForm, kList, row, true);
      tk.SetCurrentRow(kForm, kList, row);
      UpdateSelectionState();
      break;
    }
    default: break;
  }
}

void MainWindow::OnLoaded() {
  Toolkit& tk = p_.tk;
  {
    // A safety archive left by an unfinished restore, or the only copy of the clients when the
    // database is missing, is offered before an empty database could take its place.
    BackupEnv env{p_.paths, p_.store, p_, p_.clock};
    RecoverFromSafetyArchive(env);
  }
  if (!OpenClients()) {
    // The user would rather quit than wait: the window closes before it shows an empty list
    // that could pass for the clients.
    noClients_ = true;
    tk.CloseForm(kForm);
    return;
  }
  RemoveExpiredDeletedClients(p_);
  ApplyUserTitle();
  tk.SetFormIcon(kForm, p_.paths.ImagesFolder + "Ventaro.png");
  tk.SetStatusParts(kForm, kStatus, kStatusParts);
  tk.SetStatusText(kForm, kStatus, kVersionPart,
                   std::string("\t") + kVersion + " - " + NormalizeDayText(kBuildDate));

  RestoreWindowPlace();

  DescribeForScreenReaders();
  RestoreColumns();
  sortColumn_ = LowByte(IniGet(p_.paths.IniPath, "Sort", "SelCol", "0"));
  sortOrder_ = LowByte(IniGet(p_.paths.IniPath, "Sort", "LastOrder", "0"));
  if (sortColumn_ >= kColumnCount) sortColumn_ = 0;

  FillTagChoices();
  FillClientList();
  ShowSortColumn(sortColumn_);
  ShowClientCount();
  UpdateSelectionState();

  tk.AddAccelerator(kForm, kHelpAccelerator);
  tk.AddAccelerator(kForm, "DEL,4004");
  tk.AddAccelerator(kForm, "CTRL+F," + std::to_string(kFindCommand));
  tk.AddAccelerator(kForm, "CTRL+N," + std::to_string(kMenuNew));
  tk.AddAccelerator(kForm, "CTRL+E," + std::to_string(kMenuEdit));
  tk.AddAccelerator(kForm, "CTRL+L," + std::to_string(kMenuLog));
  tk.AddAccelerator(kForm, "CTRL+P," + std::to_string(kMenuPrint));
  tk.AddAccelerator(kForm, "CTRL+Z," + std::to_string(kMenuUndoDelete));
  tk.AddAccelerator(kForm, "CTRL+G," + std::to_string(kMenuAgenda));
  tk.SetEnabled(kForm, kMenuTrash, CommandAvailable(kMenuTrash));
  UpdateUndoState();

  // Commands whose forms are not part of this build stay visible but disabled.
  for (int item :
       {kMenuOptions, kMenuScan, kMenuAgenda, kMenuSync, kMenuImport, kMenuImportContacts,
        kMenuExport, kMenuExportVCard, kMenuCalendarExport, kMenuBackup, kMenuRestore,
        kMenuHelpTopics, kMenuHelpIndex, kMenuCheckUpdate, kMenuReportBug, kMenuAbout})
    tk.SetEnabled(kForm, item, CommandAvailable(item));
  tk.SetEnabled(kForm, kToolOptions, CommandAvailable(kMenuOptions));
  tk.SetEnabled(kForm, kToolAgenda, CommandAvailable(kMenuAgenda));
  tk.SetEnabled(kForm, kToolHelp, CommandAvailable(kMenuHelpTopics));
  p_.helpContext = kMainHelpContext;
}

// Opens the client database. While another program holds it locked, the user is asked to let
// it go and try again, or to quit (false). Any other failure leaves the program without a
// database, as it says.
bool MainWindow::OpenClients() {
  const std::string path = p_.paths.ClientsPath();
  for (;;) {
    const StoreResult opened = p_.store.Open(path);
    if (opened) {
      ShowOpenNotes(p_.store, p_);
      return true;
    }
    if (!HeldByAnotherProgram(opened)) {
      ShowOpenFailure(p_.store, p_);
      p_.tk.MessageBox(kForm, "No database.", "");
      return true;
    }
    MarkupArgs box;
    box.parent = kForm;
    box.title = "Database in Use";
    box.message = "Another program holds the client database.{f10}";
    box.detail = MarkupLiteral(path) +
                 "|Close that program, or let it finish, then choose Retry.|Quit ends " +
                 kProgramName + " without opening the clients.{f6}";
    box.buttons = "*{G,f7}|&Retry|&Quit";
    box.preset = kHeldRetry;
    // Escape, the close box and a box that could not come up all quit.
    if (p_.MarkupMsgBox(box) != kHeldRetry) return false;
  }
}

// The size the window had when it closed (never below its design nor beyond the screen it
// lands on), then its place, kept on whichever screen it was on.
void MainWindow::RestoreWindowPlace() {
  RestoreFormPlace(p_.tk, p_.paths.IniPath, kForm, kDesignWidth, kDesignHeight);
}

void MainWindow::SaveWindowPlace() { SaveFormPlace(p_.tk, p_.paths.IniPath, kForm); }

void MainWindow::OnStarted() {
  if (started_) return;
  started_ = true;
  if (p_.settings.DoScan && hooks.startupScan) {
    hooks.startupScan();
    p_.helpContext = kMainHelpContext;
  }
  if (p_.settings.EnableBackup && hooks.backupReminder) hooks.backupReminder();
  if (p_.settings.AutoUpdate && hooks.autoUpdateCheck) hooks.autoUpdateCheck();
  if (hooks.reminders) hooks.reminders();
  if (hooks.syncStart) hooks.syncStart();
  if (hooks.startupImport) hooks.startupImport();
  p_.tk.SetFocus(kForm, kList);
}

void MainWindow::ShowSyncStatus(const std::string& text) {
  Toolkit& tk = p_.tk;
  if (!tk.FormExists(kForm)) return;
  if (text.empty() == syncShown_) {
    // The sync's part is there only while an account is set.
    tk.SetStatusParts(kForm, kStatus, text.empty() ? kStatusParts : kStatusPartsWithSync);
    syncShown_ = !text.empty();
    tk.SetStatusText(kForm, kStatus, kVersionPart,
                     std::string("\t") + kVersion + " - " + NormalizeDayText(kBuildDate));
  }
  if (!text.empty()) tk.SetStatusText(kForm, kStatus, kSyncPart, "\t" + text);
}

bool MainWindow::CommandAvailable(int id) const {
  switch (id) {
    case kMenuEdit:
    case kMenuNew: return p_.HasForm(kContactForm);
    case kMenuLog: return p_.HasModule<LogForm>() && p_.store.HistoryReady();
    case kMenuPrint:
    case kPopupPrint: return p_.HasForm(kPrintForm);
    case kMenuEmail: return static_cast<bool>(hooks.emailSelected);
    case kMenuOptions: return p_.HasForm(kOptionsForm);
    case kMenuScan: return static_cast<bool>(hooks.scan);
    case kMenuAgenda: return static_cast<bool>(hooks.agenda);
    case kMenuSync: return static_cast<bool>(hooks.sync);
    case kMenuImport: return p_.HasForm(kImportForm);
    case kMenuExport: return p_.HasForm(kExportForm);
    case kMenuImportContacts: return p_.HasForm(form_name::kContactImport);
    case kMenuExportVCard: return p_.HasForm(form_name::kVCardExport);
    case kMenuCalendarExport: return static_cast<bool>(hooks.calendarExport);
    case kMenuBackup:
    case kMenuRestore: return p_.HasForm(kBackupForm);
    case kMenuHelpTopics:
    case kMenuHelpIndex: return p_.services.help != nullptr;
    case kMenuCheckUpdate: return static_cast<bool>(hooks.checkForUpdate);
    case kMenuReportBug: return static_cast<bool>(hooks.reportBug);
    case kMenuAbout: return p_.HasForm(kAboutForm);
    case kMenuTrash: return p_.HasForm(form_name::kTrash);
    default: return true;
  }
}

void MainWindow::OpenFormFromMain(const std::string& form) {
  p_.OpenForm(form, kForm);
  p_.helpContext = kMainHelpContext;
}

void MainWindow::OnCommand(int id) {
  if (!CommandAvailable(id)) return;
  switch (id) {
    case kMenuNew: NewClient(); break;
    case kMenuEdit:
      if (p_.tk.SelectedCount(kForm, kList) == 1) EditSelectedClient(kForm, kList);
      break;
    case kMenuPrint:
    case kPopupPrint:
      p_.currentList = {kForm, kList};
      OpenFormFromMain(kPrintForm);
      break;
    case kMenuEmail: hooks.emailSelected(); break;
    case kMenuLog: LogSelected(); break;
    case kMenuDelete:
    case kPopupDelete: DeleteSelectedClients(); break;
    case kMenuUndoDelete: UndoDelete(); break;
    case kMenuTrash:
      OpenFormFromMain(form_name::kTrash);
      UpdateUndoState();
      break;
    case kMenuExit: RequestClose(); break;
    case kMenuOptions: OpenFormFromMain(kOptionsForm); break;
    case kMenuAgenda:
      if (hooks.agenda) hooks.agenda();
      p_.helpContext = kMainHelpContext;
      break;
    case kMenuSync:
      if (hooks.sync) hooks.sync();
      p_.helpContext = kMainHelpContext;
      break;
    case kMenuScan:
      p_.settings.ScanDates = true;
      hooks.scan();
      p_.helpContext = kMainHelpContext;
      break;
    case kMenuImport: OpenFormFromMain(kImportForm); break;
    case kMenuExport: OpenFormFromMain(kExportForm); break;
    case kMenuImportContacts: OpenFormFromMain(form_name::kContactImport); break;
    case kMenuExportVCard: OpenFormFromMain(form_name::kVCardExport); break;
    case kMenuCalendarExport:
      hooks.calendarExport();
      p_.helpContext = kMainHelpContext;
      break;
    case kMenuBackup:
      p_.restoreMode = 0;
      OpenFormFromMain(kBackupForm);
      break;
    case kMenuRestore:
      p_.restoreMode = 1;
      OpenFormFromMain(kBackupForm);
      break;
    case kMenuHelpTopics: p_.ShowHelpContents(); break;
    case kMenuHelpIndex: p_.ShowHelpIndex(); break;
    case kMenuWebsite:
      OpenWebAddress(p_.launcher, IniGet(p_.paths.IniPath, "Support", "Website", kDefaultWebsite));
      break;
    case kMenuCheckUpdate:
      IniPut(p_.paths.IniPath, "Update", "LastCheck", std::to_string(p_.Today() + 10));
      hooks.checkForUpdate();
      break;
    case kMenuReportBug: hooks.reportBug(); break;
    case kMenuAbout: OpenFormFromMain(kAboutForm); break;
    case kPopupSelectAll:
      p_.tk.SelectAll(kForm, kList, true);
      UpdateSelectionState();
      break;
    case kPopupUnselectAll:
      p_.tk.SelectAll(kForm, kList, false);
      UpdateSelectionState();
      break;
    case kHelpCommand: p_.ShowHelpTopic(p_.helpContext); break;
    case kFindCommand: p_.tk.SetFocus(kForm, kFind); break;
    default: break;
  }
}

// The log dialog for the one selected client; a follow-up it sets reaches the list through the
// store's change notice.
void MainWindow::LogSelected() {
  Toolkit& tk = p_.tk;
  if (tk.SelectedCount(kForm, kList) != 1) return;
  const int row = tk.NextSelected(kForm, kList, -1);
  (void)p_.Module<LogForm>().LogContact(RecNumOf(tk.RowValue(kForm, kList, row)), kForm);
  p_.helpContext = kMainHelpContext;
}

void MainWindow::RequestClose() { p_.tk.CloseForm(kForm); }

void MainWindow::ApplyUserTitle() {
  const std::string& name = p_.settings.UserName;
  if (name.empty()) return;
  char last = static_cast<char>(std::tolower(static_cast<unsigned char>(name.back())));
  std::string title = name + (last == 's' ? "'" : "'s") + " " + kProgramName;
  p_.tk.SetTitle(kForm, title);
}

namespace {

// Quick find's texts of a client, in the order the index keeps them.
template <class Texts>
std::vector<std::string_view> FindFields(const Texts& t, const std::string& history,
                                         const std::string& card) {
  return {t.client, t.contact, t.phone, t.ext,        t.mobile, t.fax,   t.email, t.address,
          t.city,   t.state,   t.zip,   t.gatekeeper, t.action, t.notes, history, card};
}

}  // namespace

bool MainWindow::ReadListRow(int recNum, ListRow& row, std::string& history, std::string& card,
                             int64_t& lastContact) const {
  ClientRecord rec;
  if (!p_.store.ReadClient(recNum, rec).ok()) return false;
  lastContact = 0;
  if (Activity newest;
      moreShown_ && p_.store.HistoryReady() && p_.history.NewestContact(recNum, newest).ok())
    lastContact = newest.at;
  history.clear();
  if (p_.store.HistoryReady() && !p_.history.TextsOf(recNum, history).ok()) history.clear();
  card.clear();  // the people, tags and other card data
  if (p_.store.CardsReady() && !p_.cards.TextOf(recNum, card).ok()) card.clear();
  row = ListRow{};
  row.recNum = recNum;
  row.followFlag = rec[Field::FollowFlag];
  row.followDate = FollowDay(rec[Field::FollowDate]);
  row.client = rec[Field::Client];
  row.contact = rec[Field::Contact];
  row.phone = rec[Field::Phone];
  row.ext = rec[Field::Ext];
  row.gatekeeper = rec[Field::Gatekeeper];
  row.mobile = rec[Field::Mobile];
  row.fax = rec[Field::Fax];
  row.email = rec[Field::Email];
  row.address = rec[Field::Address];
  row.city = rec[Field::City];
  row.state = rec[Field::State];
  row.zip = rec[Field::Zip];
  row.action = rec[Field::Action];
  row.notes = rec[Field::Notes];
  return true;
}

size_t MainWindow::SlotOf(int recNum) {
  if (slots_.size() != clients_.size()) {  // built on the first need after a fill
    slots_.clear();
    slots_.reserve(clients_.size());
    for (size_t i = 0; i < clients_.size(); ++i)
      slots_.emplace_back(RecNumOf(clients_[i].value), static_cast<uint32_t>(i));
    std::sort(slots_.begin(), slots_.end());
  }
  const auto at = std::lower_bound(slots_.begin(), slots_.end(), std::make_pair(recNum, 0u));
  if (at != slots_.end() && at->first == recNum) return at->second;
  // A client the list has not had: a place of its own at the end, found from now on.
  const auto slot = static_cast<uint32_t>(clients_.size());
  clients_.emplace_back();
  findIndex_.AddRow({});
  slots_.insert(at, {recNum, slot});
  storeOrder_ = false;
  return slot;
}

bool MainWindow::ShowsSlot(size_t i) const {
  const int32_t value = clients_[i].value;
  return value != 0 && findIndex_.RowMatches(i, findWords_, findPhone_) &&
         (tagFilter_.empty() ||
          std::binary_search(tagged_.begin(), tagged_.end(), RecNumOf(value)));
}

bool MainWindow::ApplyRowChanges(const ClientChanges& changes) {
  if (!p_.store.IsOpen()) return false;
  Toolkit& tk = p_.tk;
  const int today = p_.Today();
  // Everything is read first: a client that cannot be read fills the whole list instead.
  struct Change {
    int recNum = 0;
    bool gone = false;
    ListRow row;
    std::string history, card;
    int64_t lastContact = 0;
    size_t slot = 0;
    int32_t before = 0;  // its value on the list before, 0 when it had no row
    bool shown = false;  // whether it has a row from now on
  };
  // Each client once, whatever it went through (a held notice may name it as deleted and as
  // inserted): as it is now in the store, or gone when it was deleted and is not there.
  std::vector<int> recNums = changes.inserted;
  recNums.insert(recNums.end(), changes.updated.begin(), changes.updated.end());
  recNums.insert(recNums.end(), changes.deleted.begin(), changes.deleted.end());
  std::sort(recNums.begin(), recNums.end());
  recNums.erase(std::unique(recNums.begin(), recNums.end()), recNums.end());
  std::vector<Change> todo(recNums.size());
  for (size_t i = 0; i < recNums.size(); ++i) {
    Change& c = todo[i];
    c.recNum = recNums[i];
    if (ReadListRow(c.recNum, c.row, c.history, c.card, c.lastContact)) continue;
    if (std::find(changes.deleted.begin(), changes.deleted.end(), c.recNum) ==
        changes.deleted.end())
      return false;
    c.gone = true;
  }
  // The clients, their find texts and the rows that are to be shown.
  for (Change& c : todo) {
    c.slot = SlotOf(c.recNum);
    ClientRow& at = clients_[c.slot];
    const int32_t old = at.value;
    const bool wasShown = std::binary_search(shown_.begin(), shown_.end(), c.slot);
    c.before = wasShown ? old : 0;
    if (old < 0) --pastDueCount_;
    if (old != 0) --liveClients_;
    if (c.gone) {
      at = ClientRow{};
      findIndex_.ReplaceRow(c.slot, {});
    } else {
      at = ListClientRow(c.row, today, moreShown_, c.lastContact);
      findIndex_.ReplaceRow(c.slot, FindFields(c.row, c.history, c.card),
                            {c.row.phone, c.row.mobile, c.row.fax});
      if (at.value < 0) ++pastDueCount_;
      ++liveClients_;
    }
    c.shown = ShowsSlot(c.slot);
    const auto place = std::lower_bound(shown_.begin(), shown_.end(), static_cast<int>(c.slot));
    if (c.shown && !wasShown) shown_.insert(place, static_cast<int>(c.slot));
    if (!c.shown && wasShown) shown_.erase(place);
  }
  // The rows: those that go are taken out; those that stay are shown anew and moved to their
  // place in the sort; new ones are added and moved to theirs. Every move shifts the rows
  // between its two places by one, which the rows still to do follow.
  std::vector<int32_t> values;
  values.reserve(todo.size());
  for (const Change& c : todo) values.push_back(c.before);
  std::vector<int> rows = tk.RowsOfValues(kForm, kList, values);
  for (size_t i = 0; i < todo.size(); ++i)
    if (todo[i].before == 0) rows[i] = -1;
  const auto moved = [&rows](int from, int to) {
    for (int& r : rows) {
      if (r < 0 || r == from) continue;
      if (to < 0 && r > from)
        --r;  // taken out
      else if (to >= 0 && from < to && r > from && r <= to)
        --r;
      else if (to >= 0 && to < from && r >= to && r < from)
        ++r;
    }
  };
  for (size_t i = 0; i < todo.size(); ++i) {
    if (rows[i] < 0 || todo[i].shown) continue;
    tk.RemoveRow(kForm, kList, rows[i]);
    moved(rows[i], -1);
    rows[i] = -1;
  }
  for (size_t i = 0; i < todo.size(); ++i) {
    const Change& c = todo[i];
    if (!c.shown) continue;
    const ClientRow& row = clients_[c.slot];
    int r = rows[i];
    if (r < 0) {
      r = tk.AddRow(kForm, kList, row.client, row.value);
      ShowCells(r, row);
    } else {
      ShowRow(r, row);
    }
    const int to = tk.PlaceRow(kForm, kList, r);
    if (to != r) moved(r, to);
    rows[i] = to;
  }
  tk.SetStatusText(kForm, kStatus, 2, "\tPast Due: " + std::to_string(pastDueCount_));
  return true;
}

MainWindow::ClientRow MainWindow::ListClientRow(const ListRow& row, int today, bool more,
                                                int64_t lastContact) {
  ClientRow c;
  if (more) {
    c.more = std::make_unique<std::array<std::string, kMoreColumns>>(
        std::array<std::string, kMoreColumns>{
            row.email, row.mobile, row.city, row.state, row.zip,
            lastContact > 0 ? FormatMoment(lastContact).substr(0, kIsoDateLength) : std::string()});
  }
  c.value = ListRowValue(row.recNum, row.followFlag, row.followDate, today);
  c.client = row.client;
  c.contact = row.contact;
  c.phone = row.phone;
  c.ext = row.ext;
  c.gatekeeper = row.gatekeeper;
  // The follow-up day only while the follow-up is on: the day kept with it off is no
  // follow-up.
  if (row.followFlag == kFollowUpOn && row.followDate >= 1) c.followUp = FormatDay(row.followDate);
  c.action = row.action;
  return c;
}

void MainWindow::ShowRow(int r, const ClientRow& c) {
  Toolkit& tk = p_.tk;
  tk.SetRowValue(kForm, kList, r, c.value);
  tk.SetCell(kForm, kList, r, 0, c.client);
  ShowCells(r, c);
}

void MainWindow::ShowCells(int r, const ClientRow& c) {
  Toolkit& tk = p_.tk;
  tk.SetCell(kForm, kList, r, 1, c.contact);
  tk.SetCell(kForm, kList, r, 2, c.phone);
  tk.SetCell(kForm, kList, r, 3, c.ext);
  tk.SetCell(kForm, kList, r, 4, c.gatekeeper);
  tk.SetCell(kForm, kList, r, kFollowUpColumn, c.followUp);
  tk.SetCell(kForm, kList, r, kActionColumn, c.action);
  if (c.more) {
    for (int i = 0; i < kMoreColumns; ++i)
      tk.SetCell(kForm, kList, r, kFirstMoreColumn + i, (*c.more)[static_cast<size_t>(i)]);
  }
}

bool MainWindow::MoreColumnsShown() const {
  for (int c = kFirstMoreColumn; c < kColumnCount; ++c)
    if (p_.tk.ColumnShown(kForm, kList, c)) return true;
  return false;
}

void MainWindow::FillClientList() {
  Toolkit& tk = p_.tk;
  std::vector<ClientRow> clients;
  FindIndex index;
  int pastDue = 0;
  bool more = false;
  if (p_.store.IsOpen()) {
    const int today = p_.Today();
    // Quick find also looks through the history: every client's entries in one query. A
    // history that cannot be read finds nothing there; the list itself is not affected.
    std::unordered_map<int, std::string> history;
    if (!p_.history.TextsByClient(history).ok()) history.clear();
    // And through the people, tags, web sites and addresses of each client.
    std::unordered_map<int, std::string> cards;
    if (p_.store.CardsReady() && !p_.cards.TextsByClient(cards).ok()) cards.clear();
    // The further columns only while one of them shows: the newest contacts in one query.
    more = MoreColumnsShown();
    std::unordered_map<int, int64_t> newest;
    if (more && p_.store.HistoryReady() && !p_.history.NewestContactTimes(newest).ok())
      newest.clear();
    const std::string none;
    bool ok = p_.store.ForEachListRow([&](const ListRow& row) {
      const auto last = newest.find(static_cast<int>(row.recNum));
      ClientRow c = ListClientRow(row, today, more, last == newest.end() ? 0 : last->second);
      if (c.value < 0) ++pastDue;
      const auto entries = history.find(static_cast<int>(row.recNum));
      const auto card = cards.find(static_cast<int>(row.recNum));
      index.AddRow(FindFields(row, entries == history.end() ? none : entries->second,
                              card == cards.end() ? none : card->second),
                   {row.phone, row.mobile, row.fax});
      clients.push_back(std::move(c));
    });
    if (!ok) return;  // the list keeps what it showed
  }
  shownFile_ = p_.store.FileIdentity();
  clients_ = std::move(clients);
  liveClients_ = clients_.size();
  moreShown_ = more;
  slots_.clear();
  storeOrder_ = true;
  findIndex_ = std::move(index);
  pastDueCount_ = pastDue;
  ShowFoundClients(false);
  tk.SetStatusText(kForm, kStatus, 2, "\tPast Due: " + std::to_string(pastDueCount_));
}

void MainWindow::ShowFoundClients(bool narrowing) {
  Toolkit& tk = p_.tk;
  shown_ = narrowing ? findIndex_.MatchAmong(findWords_, shown_)
                     : findIndex_.MatchWordsOrPhone(findWords_, findPhone_);
  // Places of clients deleted since the fill are left out, as are those without the tag.
  std::erase_if(shown_, [&](int i) {
    const int32_t value = clients_[static_cast<size_t>(i)].value;
    return value == 0 || (!tagFilter_.empty() &&
                          !std::binary_search(tagged_.begin(), tagged_.end(), RecNumOf(value)));
  });
  tk.SetRedraw(kForm, kList, false);
  tk.ClearRows(kForm, kList);
  for (int i : shown_) {
    const ClientRow& c = clients_[static_cast<size_t>(i)];
    ShowCells(tk.AddRow(kForm, kList, c.client, c.value), c);
  }
  tk.SortRows(kForm, kList, sortColumn_, sortOrder_ != 0);
  tk.SetRedraw(kForm, kList, true);
}

void MainWindow::OnFindChanged() {
  const std::string typed = p_.tk.Text(kForm, kFind);
  std::vector<std::string> words = FindWords(typed);
  std::string phone = PhoneDigits(typed);
  if (words == findWords_ && phone == findPhone_) return;  // a blank more or less: the same
  // Typing on only narrows what was found: look among the rows shown. A phone number's rows
  // are found afresh each time, as its digits also find numbers written another way.
  const bool narrowing = !findWords_.empty() && NarrowsSearch(findWords_, words) && phone.empty() &&
                         findPhone_.empty();
  findWords_ = std::move(words);
  findPhone_ = std::move(phone);
  ShowFoundClients(narrowing);
  ShowClientCount();
  UpdateSelectionState();
}

void MainWindow::FillTagChoices() {
  Toolkit& tk = p_.tk;
  std::vector<std::string> choices;
  if (p_.store.CardsReady() && !p_.cards.Tags(choices).ok()) choices.clear();
  // A chosen tag no client has any more is still offered, so the choice stays what it was.
  if (!tagFilter_.empty() && std::none_of(choices.begin(), choices.end(), [&](const auto& t) {
        return EqualsNoCase(t, tagFilter_);
      }))
    choices.push_back(tagFilter_);
  const bool same = choices == tagChoices_ && tk.RowCount(kForm, kTagFilter) > 0;
  tk.SetEnabled(kForm, kTagFilter, !choices.empty());
  if (same) return;
  tagChoices_ = std::move(choices);
  tk.ClearRows(kForm, kTagFilter);
  tk.AddRow(kForm, kTagFilter, kAllTags, 0);
  int current = 0;
  for (size_t i = 0; i < tagChoices_.size(); ++i) {
    tk.AddRow(kForm, kTagFilter, tagChoices_[i], static_cast<int32_t>(i + 1));
    if (!tagFilter_.empty() && EqualsNoCase(tagChoices_[i], tagFilter_))
      current = static_cast<int>(i) + 1;
  }
  tk.SetCurrentRow(kForm, kTagFilter, current);
}

void MainWindow::LoadTaggedClients() {
  tagged_.clear();
  if (!tagFilter_.empty() && p_.store.CardsReady() && !p_.cards.Tagged(tagFilter_, tagged_).ok())
    tagged_.clear();
}

void MainWindow::OnTagChosen() {
  const int row = p_.tk.CurrentRow(kForm, kTagFilter);
  const std::string chosen =
      row > 0 && static_cast<size_t>(row) <= tagChoices_.size() ? tagChoices_[row - 1] : "";
  if (chosen == tagFilter_) return;
  tagFilter_ = chosen;
  LoadTaggedClients();
  ShowFoundClients(false);
  ShowClientCount();
  UpdateSelectionState();
}

void MainWindow::OnHeaderClick(int column) {
  if (column == sortColumn_ || column < 0) {
    sortOrder_ = sortOrder_ == 0 ? 255 : 0;
  } else if (column < kColumnCount) {
    sortColumn_ = column;
    sortOrder_ = 0;
    IniPut(p_.paths.IniPath, "Sort", "SelCol", std::to_string(column));
    ShowSortColumn(column);
  } else {
    return;
  }
  p_.tk.SortRows(kForm, kList, sortColumn_, sortOrder_ != 0);
  IniPut(p_.paths.IniPath, "Sort", "LastOrder", std::to_string(sortOrder_));
}

void MainWindow::DescribeForScreenReaders() {
  Toolkit& tk = p_.tk;
  tk.SetAccessible(kForm, kList, "Clients",
                   "Enter opens the selected client; right-click the rows for commands and the "
                   "header for columns");
  tk.SetAccessible(kForm, kFind, "Find clients",
                   "Shows only the clients that contain every word typed; Escape clears it");
  tk.SetAccessible(kForm, kTagFilter, "Show the clients of a tag",
                   "All clients, or only those with the tag chosen");
  tk.SetAccessible(kForm, kStatus, "Status", "Clients shown, selected, past due, sort, version");
  const std::pair<int, const char*> tools[] = {
      {kToolNew, "Add a new client"},
      {kToolEdit, "Edit the selected client"},
      {kToolDelete, "Delete the selected clients"},
      {kToolPrint, "Print selected client information"},
      {kToolEmail, "Send an email to the selected clients"},
      {kToolAgenda, "Show the follow-ups by month or week"},
      {kToolOptions, "Set program options"},
      {kToolHelp, "Get help on using the program"},
      {kToolExit, "Exit the program"}};
  for (const auto& [id, what] : tools)
    tk.SetAccessible(kForm, id, tk.AccessibleName(kForm, id), what);
}

// The header's menu: a tick for each column; "Client" always shows.
void MainWindow::ShowColumnsMenu() {
  Toolkit& tk = p_.tk;
  std::vector<MenuItem> items;
  for (int c = 0; c < kColumnCount; ++c) {
    MenuItem item{kColumnItem + c, kColumns[c].caption, c != 0};
    item.checkable = true;
    item.checked = tk.ColumnShown(kForm, kList, c);
    items.push_back(item);
  }
  const int chosen = tk.PopupMenu(kForm, items) - kColumnItem;
  if (chosen <= 0 || chosen >= kColumnCount) return;
  const bool show = !tk.ColumnShown(kForm, kList, chosen);
  tk.SetColumnShown(kForm, kList, chosen, show);
  if (show) {
    // A column shown again comes at the right end.
    std::vector<int> order;
    for (int c : tk.ColumnOrder(kForm, kList))
      if (c != chosen) order.push_back(c);
    order.push_back(chosen);
    tk.SetColumnOrder(kForm, kList, order);
    // The further columns are read from the store the first time one of them shows.
    if (chosen >= kFirstMoreColumn && !moreShown_) FillClientList();
  }
  SaveColumns();
}

void MainWindow::RestoreColumns() {
  Toolkit& tk = p_.tk;
  const std::string& ini = p_.paths.IniPath;
  const ListColumns cols = ParseListColumns(IniGet(ini, kColumnsSection, "Shown", ""),
                                            IniGet(ini, kColumnsSection, "Widths", ""),
                                            DefaultColumnWidths(), kDesignedColumns, 0);
  for (int c = 0; c < kColumnCount; ++c) {
    tk.SetColumnWidth(kForm, kList, c, cols.widths[static_cast<size_t>(c)]);
    tk.SetColumnShown(kForm, kList, c,
                      std::find(cols.shown.begin(), cols.shown.end(), c) != cols.shown.end());
  }
  tk.SetColumnOrder(kForm, kList, cols.shown);
}

// Which columns show, left to right, and every column's width: in one write.
void MainWindow::SaveColumns() {
  const Toolkit& tk = p_.tk;
  std::vector<int> shown;
  for (int c : tk.ColumnOrder(kForm, kList))
    if (tk.ColumnShown(kForm, kList, c)) shown.push_back(c);
  std::vector<double> widths(kColumnCount);
  for (int c = 0; c < kColumnCount; ++c) widths[c] = tk.ColumnWidth(kForm, kList, c);
  if (shown.empty() || widths.empty()) return;  // no list to read from
  const bool ok =
      IniPutAll(p_.paths.IniPath, {{kColumnsSection, "Shown", FormatShownColumns(shown)},
                                   {kColumnsSection, "Widths", FormatColumnWidths(widths)}});
  (void)ok;  // a settings file that cannot be written is reported by the program's watch
}

void MainWindow::ShowSortColumn(int column) {
  std::string caption;
  if (column >= 0) {
    caption = p_.tk.ColumnCaption(kForm, kList, column);
    IniPut(p_.paths.IniPath, "Sort", "LastSort", caption);
  } else {
    caption = IniGet(p_.paths.IniPath, "Sort", "LastSort", "Client");
  }
  p_.tk.SetStatusText(kForm, kStatus, 3, "\tSort: " + caption);
}

void MainWindow::ShowClientCount() {
  std::string text = "\tClients: " + std::to_string(p_.tk.RowCount(kForm, kList));
  if (Filtered()) text += " of " + std::to_string(liveClients_);
  p_.tk.SetStatusText(kForm, kStatus, 0, text);
}

std::vector<int> MainWindow::ShownRecNums() const {
  std::vector<int> out;
  const int rows = p_.tk.RowCount(kForm, kList);
  out.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) out.push_back(RecNumOf(p_.tk.RowValue(kForm, kList, r)));
  return out;
}

std::vector<int> MainWindow::ListRecNums(bool selectedOnly) const {
  std::vector<int> out;
  const Toolkit& tk = p_.tk;
  if (selectedOnly) {
    const std::vector<int> rows = tk.SelectedRows(kForm, kList);
    out.reserve(rows.size());
    for (int r : rows) out.push_back(RecNumOf(tk.RowValue(kForm, kList, r)));
  } else if (Filtered()) {
    // All clients means all of them, also those the find hides: in the store's Client order,
    // which clients added since the fill are sorted into.
    std::vector<const ClientRow*> all;
    all.reserve(liveClients_);
    for (const ClientRow& c : clients_)
      if (c.value != 0) all.push_back(&c);
    if (!storeOrder_) {
      std::stable_sort(all.begin(), all.end(), [](const ClientRow* a, const ClientRow* b) {
        return std::pair(std::string_view(a->client), RecNumOf(a->value)) <
               std::pair(std::string_view(b->client), RecNumOf(b->value));
      });
    }
    out.reserve(all.size());
    for (const ClientRow* c : all) out.push_back(RecNumOf(c->value));
  } else {
    const int rows = tk.RowCount(kForm, kList);
    out.reserve(rows);
    for (int r = 0; r < rows; ++r) out.push_back(RecNumOf(tk.RowValue(kForm, kList, r)));
  }
  return out;
}

void MainWindow::SetCommandEnabled(int menuId, int toolId, bool enabled) {
  p_.tk.SetEnabled(kForm, menuId, enabled);
  p_.tk.SetEnabled(kForm, toolId, enabled);
}

void MainWindow::UpdateSelectionState() {
  Toolkit& tk = p_.tk;
  const int n = tk.SelectedCount(kForm, kList);
  tk.SetStatusText(kForm, kStatus, 1, "\tSelected: " + std::to_string(n));
  SetCommandEnabled(kMenuEdit, kToolEdit, n == 1 && CommandAvailable(kMenuEdit));
  tk.SetEnabled(kForm, kMenuLog, n == 1 && CommandAvailable(kMenuLog));
  SetCommandEnabled(kMenuDelete, kToolDelete, n >= 1);
  bool email = n >= 1 && p_.settings.EmailValid && CommandAvailable(kMenuEmail) &&
               hooks.allHaveEmail && hooks.allHaveEmail(ListRecNums(true));
  SetCommandEnabled(kMenuEmail, kToolEmail, email);
  SetCommandEnabled(kMenuPrint, kToolPrint,
                    tk.RowCount(kForm, kList) >= 1 && CommandAvailable(kMenuPrint));
  SetCommandEnabled(kMenuNew, kToolNew, CommandAvailable(kMenuNew));
}

void MainWindow::OnTooltip(int id) {
  const int n = p_.tk.SelectedCount(kForm, kList);
  std::string text;
  switch (id) {
    case kToolNew: text = "Add a new client"; break;
    case kToolEdit: text = "Edit the selected client"; break;
    case kToolDelete:
      text = std::string("Delete the selected ") + (n > 1 ? "clients" : "client");
      break;
    case kToolPrint: text = "Print selected client information"; break;
    case kToolEmail:
      text = n > 1 ? "Send a bulk email to these selected clients" : "Send an email to this client";
      break;
    case kToolAgenda: text = "Show the follow-ups by month or week (Ctrl+G)"; break;
    case kToolOptions: text = std::string("Set program options for ") + kProgramName; break;
    case kToolHelp: text = std::string("Get help on using ") + kProgramName; break;
    case kToolExit: text = std::string("Exit ") + kProgramName; break;
    default: return;
  }
  p_.tk.SetTooltip(kForm, id, "");
  p_.tk.SetTooltip(kForm, id, text);
}

// A right press acts on what it points at, as in every desktop list: on a row that is not
// selected it selects that row alone, on a selected row it keeps the selection, and below the
// last row it clears the selection. So the menu can never act on rows the user cannot see.
void MainWindow::SelectPressedRow() {
  Toolkit& tk = p_.tk;
  const int row = tk.PressedRow(kForm, kList);
  if (row >= tk.RowCount(kForm, kList)) return;
  bool selected = false;
  for (int r = tk.NextSelected(kForm, kList, -1); r >= 0 && !selected;
       r = tk.NextSelected(kForm, kList, r))
    selected = r == row;
  if (selected) return;
  tk.SelectAll(kForm, kList, false);
  if (row >= 0) {
    tk.SelectRow(kForm, kList, row, true);
    tk.SetCurrentRow(kForm, kList, row);
  }
  UpdateSelectionState();
}

void MainWindow::ShowListPopup() {
  SelectPressedRow();
  const bool any = p_.tk.SelectedCount(kForm, kList) > 0;
  std::vector<MenuItem> items = {
      {kPopupSelectAll, "&Select All"},
      {kPopupUnselectAll, "&Unselect All"},
      {4002, "-"},
      {kMenuLog, "&Log...", p_.tk.SelectedCount(kForm, kList) == 1 && CommandAvailable(kMenuLog)}};
  // The snooze of the selected clients' follow-ups, as the agenda's context menu has it.
  if (hooks.snooze) {
    for (MenuItem& item : AgendaForm::SnoozeItems(any)) {
      item.id += kPopupSnooze;
      items.push_back(std::move(item));
    }
    items.push_back({4005, "-"});
  }
  items.push_back({kPopupPrint, "&Print Clients", CommandAvailable(kPopupPrint)});
  items.push_back({kPopupDelete, "&Delete Clients", any});
  const int chosen = p_.tk.PopupMenu(kForm, items);
  if (chosen > kPopupSnooze && AgendaForm::IsSnoozeItem(chosen - kPopupSnooze)) {
    hooks.snooze(ListRecNums(true), kForm, chosen - kPopupSnooze);
    return;
  }
  if (chosen != 0) OnCommand(chosen);
}

void MainWindow::EditSelectedClient(const std::string& form, int listId) {
  Toolkit& tk = p_.tk;
  const int row = tk.NextSelected(form, listId, -1);
  if (row < 0) return;
  ContactContext& c = p_.contact;
  c.ListIndex = row;
  c.IsExisting = true;
  c.RecNum = RecNumOf(tk.RowValue(form, listId, row));
  c.PrevRecNum = row > 0 ? RecNumOf(tk.RowValue(form, listId, row - 1)) : 0;
  c.NextRecNum =
      row + 1 < tk.RowCount(form, listId) ? RecNumOf(tk.RowValue(form, listId, row + 1)) : 0;
  p_.currentList = {form, listId};
  p_.OpenForm(kContactForm, form);
  p_.helpContext = kMainHelpContext;
}

void MainWindow::OpenClient(int recNum, const std::string& parent) {
  Toolkit& tk = p_.tk;
  const int rows = tk.RowCount(kForm, kList);
  for (int row = 0; row < rows; ++row) {
    if (RecNumOf(tk.RowValue(kForm, kList, row)) != recNum) continue;
    tk.SelectAll(kForm, kList, false);
    tk.SelectRow(kForm, kList, row, true);
    tk.SetCurrentRow(kForm, kList, row);
    UpdateSelectionState();
    ContactContext& c = p_.contact;
    c.ListIndex = row;
    c.IsExisting = true;
    c.RecNum = recNum;
    c.PrevRecNum = row > 0 ? RecNumOf(tk.RowValue(kForm, kList, row - 1)) : 0;
    c.NextRecNum = row + 1 < rows ? RecNumOf(tk.RowValue(kForm, kList, row + 1)) : 0;
    p_.currentList = {kForm, kList};
    p_.OpenForm(kContactForm, parent);
    return;
  }
  ContactContext& c = p_.contact;
  c.ListIndex = -1;
  c.IsExisting = true;
  c.RecNum = recNum;
  c.PrevRecNum = 0;
  c.NextRecNum = 0;
  p_.currentList = {kForm, kList};
  p_.OpenForm(kContactForm, parent);
}

void MainWindow::NewClient() {
  ContactContext& c = p_.contact;
  c.IsExisting = false;
  c.RecNum = 0;
  c.NextRecNum = 0;
  c.PrevRecNum = 0;
  p_.OpenForm(kContactForm, kForm);
  p_.helpContext = kMainHelpContext;
}

void MainWindow::DeleteSelectedClients() {
  Toolkit& tk = p_.tk;
  const int n = tk.SelectedCount(kForm, kList);
  if (n == 0) return;
  const std::string plural = n > 1 ? "s" : "";
  const std::string pronoun = n > 1 ? "Them" : "It";
  // The question names what goes, since the selection may be scrolled out of sight.
  const std::string what =
      n > 1 ? std::to_string(n) + " clients"
            : MarkupLiteral(tk.Cell(kForm, kList, tk.NextSelected(kForm, kList, -1), 0));
  MarkupArgs box;
  box.parent = p_.CurrentForm();
  box.title = "Delete Selected Client" + plural;
  box.message = "Delete " + what + "?{f10}";
  box.detail = n > 1 ? "(They go to the trash: Undo Delete brings them back.){f6}"
                     : "(It goes to the trash: Undo Delete brings it back.){f6}";
  box.buttons = "*{G,f7}|&Yes, Delete " + pronoun + "|No, Keep " + pronoun;
  box.preset = 2;
  // Only "&Yes, Delete" deletes; Escape, the close box and a box that never came up do not.
  if (p_.MarkupMsgBox(box) != kDeleteConfirm) return;

  // One transaction for the whole selection: the clients move to the trash together, or (at
  // any failure) none does, and the user is told. Undo Delete brings them back together.
  const std::vector<int> recNums = ListRecNums(true);
  int64_t batch = 0;
  const StoreResult deleted = p_.trash.DeleteClients(recNums, &batch);
  if (!deleted.ok())
    tk.MessageBox(p_.CurrentForm(), kDeleteNotSaved + deleted.text + ".", kDatabaseErrorTitle);
  if (deleted.ok() && batch > 0) {
    undoBatch_ = batch;
    undoFile_ = p_.store.FileIdentity();
    undoClients_ = p_.trash.CountBatch(batch);  // those that moved: a row gone meanwhile did not
  }
  // The list follows the store's notice of the delete; a failed one changed nothing.
  ShowClientCount();
  UpdateSelectionState();
  UpdateUndoState();
}

void MainWindow::UpdateUndoState() {
  // A file put in place since (a restore from a backup) has its own trash: nothing to undo.
  if (undoBatch_ > 0 &&
      (undoFile_ != p_.store.FileIdentity() || p_.trash.CountBatch(undoBatch_) != undoClients_))
    undoBatch_ = 0;
  p_.tk.SetEnabled(kForm, kMenuUndoDelete, undoBatch_ > 0);
}

void MainWindow::UndoDelete() {
  UpdateUndoState();
  if (undoBatch_ == 0) return;
  std::vector<RestoredClient> restored;
  const StoreResult result = p_.trash.RestoreBatch(undoBatch_, &restored);
  if (!result.ok()) {
    p_.tk.MessageBox(p_.CurrentForm(), "Nothing was brought back: " + result.text + ".",
                     kDatabaseErrorTitle);
    return;
  }
  undoBatch_ = 0;
  // The clients that came back are the selection, as they were before the delete: their rows
  // are found in one pass over the list and selected at once.
  std::vector<int> recNums;
  recNums.reserve(restored.size());
  for (const RestoredClient& r : restored) recNums.push_back(r.recNum);
  std::sort(recNums.begin(), recNums.end());
  Toolkit& tk = p_.tk;
  std::vector<int> rows;
  rows.reserve(recNums.size());
  const int count = tk.RowCount(kForm, kList);
  for (int row = 0; row < count; ++row)
    if (std::binary_search(recNums.begin(), recNums.end(),
                           RecNumOf(tk.RowValue(kForm, kList, row))))
      rows.push_back(row);
  tk.SetSelectedRows(kForm, kList, rows);
  UpdateSelectionState();
  if (const std::string notice = RenamedNotice(restored); !notice.empty())
    p_.PlainBox(notice, "Undo Delete");
}

}  // namespace vt
