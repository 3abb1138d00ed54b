#pragma once
// The main window "VT": menus, toolbar, the client list and the status bar.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/client_store.h"
#include "core/form_names.h"
#include "core/quick_find.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class MainWindow : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kMain;

  // Controls.
  static constexpr int kToolbar = 50;
  static constexpr int kToolNew = 51, kToolEdit = 52, kToolDelete = 53, kToolPrint = 54,
                       kToolEmail = 55, kToolAgenda = 56, kToolOptions = 57, kToolHelp = 58,
                       kToolExit = 59;
  static constexpr int kList = 100;
  static constexpr int kStatus = 110;
  static constexpr int kFind = 60;       // the quick find box at the right end of the toolbar
  static constexpr int kTagFilter = 62;  // beside it: all clients, or those of one tag

  // Menus and their items.
  static constexpr int kMenuContact = 9000, kMenuNew = 9005, kMenuEdit = 9010, kMenuPrint = 9020,
                       kMenuEmail = 9025, kMenuDelete = 9035, kMenuExit = 9045;
  // Logs a call, meeting, e-mail or note with the selected client, without its contact form.
  static constexpr int kMenuLog = 9012;
  static constexpr int kMenuTools = 9100, kMenuOptions = 9105, kMenuScan = 9110, kMenuImport = 9120,
                       kMenuExport = 9125, kMenuCalendarExport = 9127, kMenuBackup = 9135,
                       kMenuRestore = 9140, kMenuImportContacts = 9122, kMenuExportVCard = 9128,
                       kMenuAgenda = 9112, kMenuSync = 9114;
  // Undo of the last delete and the window of deleted clients.
  static constexpr int kMenuUndoDelete = 9037, kMenuTrash = 9145;
  static constexpr int kMenuHelp = 9200, kMenuHelpTopics = 9205, kMenuHelpIndex = 9210,
                       kMenuWebsite = 9220, kMenuCheckUpdate = 9225, kMenuReportBug = 9230,
                       kMenuAbout = 9240;

  // Pop-up menu of the list and shortcuts.
  static constexpr int kPopupSelectAll = 4000, kPopupUnselectAll = 4001, kPopupPrint = 4003,
                       kPopupDelete = 4004;
  // The snooze items of the pop-up menu: kPopupSnooze + the agenda's snooze item.
  static constexpr int kPopupSnooze = 4100;
  // Commands of the keyboard shortcuts that no menu item carries.
  static constexpr int kFindCommand = 4010;
  // Items of the header's pop-up menu: one per column, kColumnItem + column.
  static constexpr int kColumnItem = 4020;

  // Columns of the list: the five of the designed list, then those the user may add. A column
  // keeps its number wherever it is shown ("Sort" / "SelCol" counts the same way).
  static constexpr int kColumnCount = 13;
  static constexpr int kDesignedColumns = 5;
  static constexpr int kFollowUpColumn = 5, kActionColumn = 6;
  // The columns after Action (E-mail, Mobile, City, State, Zip, Last Activity) are filled only
  // while one of them is shown.
  static constexpr int kFirstMoreColumn = 7, kMoreColumns = 6;
  static constexpr int kLastActivityColumn = 12;
  // The settings section of the columns the user chose.
  static constexpr const char* kColumnsSection = "List Columns";

  explicit MainWindow(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // ---- list operations other forms use
  // Reloads the list from the store; the rows shown are those of the quick find, if one is on.
  void FillClientList();
  void ShowClientCount();
  void UpdateSelectionState();
  void ShowSortColumn(int column);
  // Opens the contact form for the first selected row of a list ("VT" or "SR").
  void EditSelectedClient(const std::string& form, int listId);
  // Opens the contact form for a client over the form parent, as a double click on its row in
  // the list does; a client the quick find hides opens on its own.
  void OpenClient(int recNum, const std::string& parent);
  void NewClient();
  void DeleteSelectedClients();
  // RecNums of the selected rows (or all rows) of the main list, top to bottom. All rows are
  // every client, also while quick find hides some (then in the store's Client order).
  std::vector<int> ListRecNums(bool selectedOnly) const;
  // RecNums of the rows the list shows, top to bottom (without the clients quick find hides).
  std::vector<int> ShownRecNums() const;
  void ApplyUserTitle();
  void RequestClose();
  // Brings back the clients of the last delete of this session.
  void UndoDelete();
  // Undo Delete is offered while the clients of the last delete are all still in the trash.
  void UpdateUndoState();
  // The state of the sync in the status bar; "" hides it (no account).
  void ShowSyncStatus(const std::string& text);

  int sortColumn() const { return sortColumn_; }
  int sortOrder() const { return sortOrder_; }
  int pastDueCount() const { return pastDueCount_; }
  // Whether the quick find hides some clients (a word is typed in the find box).
  bool Filtered() const { return !findWords_.empty() || !tagFilter_.empty(); }

  // Work other subsystems plug in; a command without its hook is shown disabled.
  struct Hooks {
    std::function<void()> startupScan;      // follow-up scan on first show
    std::function<void()> backupReminder;   // backup reminder on first show
    std::function<void()> autoUpdateCheck;  // automatic update check on first show
    std::function<void()> emailSelected;    // e-mail the selected clients
    std::function<bool(const std::vector<int>&)> allHaveEmail;  // every RecNum has a valid address
    std::function<void()> checkForUpdate;                       // the menu's update check
    std::function<void()> reportBug;
    std::function<void()> scan;            // open the scan form
    std::function<void()> calendarExport;  // export follow-ups to a calendar file
    std::function<void()> reminders;       // follow-up reminders on first show
    std::function<void()> agenda;          // the agenda of follow-ups
    std::function<void()> sync;            // the sync account
    std::function<void()> syncStart;       // the background sync, once the list is shown
    std::function<void()> startupImport;   // the import of a file given on the command line
    // Snoozes the follow-ups of recNums over the form named parent: to the day of a snooze item
    // of the agenda's (0: its snooze menu is shown first); true when any moved.
    std::function<bool(const std::vector<int>& recNums, const std::string& parent, int item)>
        snooze;
  };
  Hooks hooks;

 private:
  void OnLoaded();
  bool OpenClients();
  void OnStarted();
  void RestoreWindowPlace();
  void SaveWindowPlace();
  void OnCommand(int id);
  void LogSelected();
  void OnHeaderClick(int column);
  void ShowColumnsMenu();
  void DescribeForScreenReaders();
  void RestoreColumns();
  void SaveColumns();
  void OnListKey(int& value);
  void SelectPressedRow();
  void ShowListPopup();
  void OnTooltip(int id);
  bool CommandAvailable(int id) const;
  void OpenFormFromMain(const std::string& form);
  void SetCommandEnabled(int menuId, int toolId, bool enabled);
  void OnFindChanged();
  // The tag filter: its choices from the store (kept when they did not change), the clients
  // of the chosen tag, and the user's choice.
  void FillTagChoices();
  void LoadTaggedClients();
  void OnTagChosen();
  // The store's change notice: the rows of clients that changed are brought up to date; what
  // comes and goes (new, deleted, restored clients, another file) fills the list again.
  void OnClientsChanged(const ClientChanges& changes);
  // Brings the rows of these clients up to date, adds and takes rows of those that came and
  // went, each moved to its place in the sort; false when the list must be filled again.
  bool ApplyRowChanges(const ClientChanges& changes);
  // A client as the list reads it, with the texts quick find looks through.
  bool ReadListRow(int recNum, ListRow& row, std::string& history, std::string& card,
                   int64_t& lastContact) const;
  // The place of a client in clients_ (and its find row); a new place at the end for one the
  // list has not had.
  size_t SlotOf(int recNum);
  // Whether the client at this place is shown by the find and the tag filter.
  bool ShowsSlot(size_t i) const;
  // Puts the clients that the find words let through on the list, in the list's sort order.
  void ShowFoundClients(bool narrowing);

  // A client as the list shows it.
  struct ClientRow {
    int32_t value = 0;  // RecNum, negated when past due
    std::string client, contact, phone, ext, gatekeeper, followUp, action;
    // The texts of the columns after Action, only while one of them is shown.
    std::unique_ptr<std::array<std::string, kMoreColumns>> more;
  };
  // lastContact: the moment of the client's newest contact in the history, 0 for none; the
  // further columns are filled when `more` is set.
  static ClientRow ListClientRow(const ListRow& row, int today, bool more, int64_t lastContact);
  // Whether one of the columns after Action is shown.
  bool MoreColumnsShown() const;
  // Shows c in row r of the list; ShowCells only the cells after the name.
  void ShowRow(int r, const ClientRow& c);
  void ShowCells(int r, const ClientRow& c);

  Program& p_;
  // Every client of the last fill, in the store's order, and after them those added since; the
  // place of a client deleted since holds value 0 until it comes back or the next fill.
  std::vector<ClientRow> clients_;
  size_t liveClients_ = 0;                       // places of clients_ that hold a client
  std::vector<std::pair<int, uint32_t>> slots_;  // (RecNum, place), sorted; built when needed
  bool moreShown_ = false;                       // the further columns were filled at the last fill
  bool storeOrder_ = true;                       // nothing was added to clients_ since the fill
  FindIndex findIndex_;                          // their searchable texts, row for row
  std::vector<std::string> tagChoices_;          // the tags the filter offers, after "All clients"
  std::string tagFilter_;                        // the tag chosen; "" shows every client
  std::vector<int> tagged_;                      // RecNums of the clients with that tag, ascending
  std::vector<std::string> findWords_;
  std::string findPhone_;   // the typed text as a phone number's digits, "" when it is none
  std::vector<int> shown_;  // indexes into clients_ of the rows on the list
  int sortColumn_ = 0;
  int sortOrder_ = 0;  // 0 ascending, 255 descending
  int pastDueCount_ = 0;
  bool started_ = false;
  bool syncShown_ = false;  // the status bar has the sync's part
  int64_t undoBatch_ = 0;   // the trash batch of the last delete; 0 when there is nothing to undo
  std::string undoFile_;    // the store's FileIdentity when it was made
  int undoClients_ = 0;     // how many clients it moved
  std::string shownFile_;   // the store's FileIdentity at the last fill
  ClientStore::Subscription changes_;
  // The user quit at start rather than wait for a database another program holds.
  bool noClients_ = false;
};

}  // namespace vt
