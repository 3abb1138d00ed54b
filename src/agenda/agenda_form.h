#pragma once
// The agenda "AG" (Tools, "Agenda", Ctrl+G): a month or week of follow-ups, where a client is
// opened with a click and moved to another day by dragging it (or by the keyboard, or by the
// context menu's snooze), and the Monday charts on a page of their own. Beside it the list of
// one day ("AD", a day's "+n more") and the day a follow-up is snoozed to ("AS"). What is shown
// is computed in agenda.h; this module shows it and passes on what the user does.
#include <functional>
#include <string>
#include <vector>

#include "agenda/agenda.h"
#include "core/activity_store.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/form_names.h"
#include "core/help_topics.h"
#include "core/messages.h"
#include "shell/form_module.h"

namespace vt {

// What the agenda uses of the program, handed in by the shell.
struct AgendaContext {
  Toolkit& tk;
  ClientStore& store;
  ActivityStore& history;
  const Clock& clock;
  Messages& messages;
  // Opens a client in the contact form over the form named parent.
  std::function<void(int recNum, const std::string& parent)> openClient;
  // The filters of the main list that are on, asked by RecNum (the quick find today; a filter
  // the list gains joins here); null when the list shows every client.
  std::function<agenda::Keep()> listFilter;
  std::function<void(int context)> showHelp;
  std::function<void(int context)> setHelpContext;
  int headingFont = 0;   // font slot of the period's title
  int pastDueColor = 0;  // colour slot of what is past due
};

class AgendaForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kAgenda;
  static constexpr const char* kDayForm = form_name::kAgendaDay;
  static constexpr const char* kDateForm = form_name::kAgendaDate;
  static constexpr const char* kTitle = "Agenda";
  static constexpr int kHelpContext = help_context::kAgenda;

  // Controls of the agenda.
  static constexpr int kPrevious = 100, kToday = 105, kNext = 110, kPeriod = 115, kMonth = 120,
                       kWeek = 125, kCharts = 130, kFollowList = 135, kClose = 140, kGrid = 145,
                       kHint = 150, kDueChart = 160, kContactsChart = 165, kQuietChart = 170,
                       kQuietList = 175, kQuietLabel = 180, kSaveCharts = 185;
  // Layers: the calendar and the charts.
  static constexpr int kCalendarLayer = 1, kChartsLayer = 2;
  // Items of the context menu of a client; the snooze items are those of every snooze menu.
  static constexpr int kMenuOpen = 1, kMenuTomorrow = 2, kMenuNextWeek = 3, kMenuDate = 4,
                       kMenuNextMonth = 5;
  // Controls of the day list and of the date dialog.
  static constexpr int kDayList = 100, kDayClose = 105;
  static constexpr int kDatePicker = 100, kDateOk = 105, kDateCancel = 110;
  // Colour slots of the chart series.
  static constexpr int kChartColor = 760;

  explicit AgendaForm(AgendaContext context);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // ---- the snooze, which the contact form, the scan results and the main list use too
  // The snooze items of a menu: tomorrow, next week, next month, a date.
  static std::vector<MenuItem> SnoozeItems(bool enabled = true);
  static bool IsSnoozeItem(int id);
  // Moves the follow-ups of recNums to the day of the snooze item chosen (0: the snooze menu is
  // shown over the form named parent first; the date dialog starts at start, or today), each
  // with its history line, as one change. Clients without a follow-up are left as they are.
  // true when anything moved; a failure is shown and moves nothing.
  bool Snooze(const std::vector<int>& recNums, const std::string& parent, int item = 0,
              int start = 0);

  // ---- what a test or the shell reads
  agenda::View view() const { return view_; }
  int anchor() const { return anchor_; }
  const std::vector<agenda::DayCell>& cells() const { return cells_; }

 private:
  void AgendaEvents(int id, Event code, int& value);
  void DayEvents(int id, Event code, int& value);
  void DateEvents(int id, Event code);
  void OnLoaded();
  void ShowPage(int page);
  void Refresh();
  void ShowGrid();
  void ShowFocus();
  void ShowCharts();
  void ShowQuiet(int bar);
  void OnGridClick(int cell);
  void OnGridKey(int& value);
  void OnGridMenu();
  void OpenDay(int cell);
  // Moves the follow-up of recNum to day; a failure is shown and nothing changes.
  void Move(int recNum, int day);
  // The day a snooze item moves to (the date dialog over parent for a date); 0 for none.
  int SnoozeDay(int item, const std::string& parent, int start);
  // Moves the follow-ups of recNums to day in one batch: the number moved, -1 after a failure
  // (shown; nothing moved).
  int MoveAll(const std::vector<int>& recNums, int day);
  int Today() const;

  AgendaContext c_;
  agenda::View view_ = agenda::View::Month;
  int page_ = kCalendarLayer;
  int anchor_ = 0;
  int firstWeekday_ = 0;
  std::vector<agenda::DayCell> cells_;
  agenda::Cursor cursor_;
  int carried_ = 0;  // RecNum of the client carried by the keyboard
  std::vector<ActivityStore::LastContact> lastContacts_;
  int quietBar_ = -1;
  std::vector<int> quietShown_;  // RecNums of the quiet list's rows
  int dayShown_ = 0;             // the day of the day list
  std::vector<FollowUpEntry> dayEntries_;
  int dateChosen_ = 0;  // the day the date dialog closed with, 0 when cancelled
  int dateStart_ = 0;
  ClientStore::Subscription changes_;
};

}  // namespace vt
