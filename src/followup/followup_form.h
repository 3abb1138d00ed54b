#pragma once
// The follow-up forms: the scan form "SF", where the user picks a range of days, and the
// results form "SR", which lists the clients due, opens, prints and rolls them forward. The
// module keeps the scan's state (followup_scan.h) until the program ends.
#include <string>
#include <vector>

#include "core/form_names.h"
#include "followup/followup_scan.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class FollowUpForms : public FormModule {
 public:
  static constexpr const char* kScanForm = form_name::kScan;
  static constexpr const char* kResultsForm = form_name::kScanResults;
  static constexpr const char* kScanTitle = "Scan for Follow-ups";
  static constexpr const char* kResultsTitle = "Scan Results";
  static constexpr double kScanWidth = 29.75, kScanHeight = 11.625;
  static constexpr double kResultsWidth = 79.5, kResultsHeight = 19.3125;
  static constexpr int kScanHelpContext = 450;
  static constexpr int kResultsHelpContext = 470;

  // Scan form controls.
  static constexpr int kStartPicker = 100, kEndPicker = 105, kScanButton = 110, kScanExit = 115,
                       kScanHelp = 120, kStartFrame = 125, kEndFrame = 130, kOlderNote = 135,
                       kIncludeOlder = 140;

  // Results form controls.
  static constexpr int kList = 100, kEdit = 105, kPrint = 110, kExit = 115, kHelp = 120,
                       kRollForward = 125, kRollAll = 130;
  // The day the roll forward moves to (today unless the user picks another), and the snooze.
  static constexpr int kRollDayLabel = 135, kRollDay = 140, kSnooze = 145;
  static constexpr int kColumnCount = 5;
  static constexpr const char* kRollForwardTip = "Roll selected clients followup date forward";
  static constexpr const char* kRollAllCaption = "Roll All Clients Forward to Today's Date";

  explicit FollowUpForms(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The main window's scan command: the scan form, then the results when it found clients.
  void RunScanCommand();
  // The scan when the main window is first shown (DoScan on): every day up to today, the
  // results form when anything is due. Returns when the results form has closed.
  void StartupScan();

  // Fills ScanHits from the days start to end (both included); returns the number of hits.
  int ScanFollowUps(int start, int end, bool announceNone);
  // (Re)loads the results list from ScanHits.
  void FillScanResults();
  // Rolls the selected rows of the results list forward to day (0: today): 1 when done (or
  // nothing to do), 0 when the user declined or an update failed (the rows before it stay
  // rolled).
  int RollForward(bool ask, int day = 0);

  ScanState& state() { return state_; }
  const ScanSort& sort() const { return sort_; }

 private:
  void ScanEvents(int id, Event code);
  void ResultsEvents(int id, Event code, int& value);

  void OnScanLoaded();
  void OnScanClicked();
  // Shows how many past-due clients lie before the start day, with the button that takes the
  // start back to the earliest of them; both hidden when there are none.
  void ShowOlderPastDue();
  void IncludeOlderPastDue();
  void OnResultsLoaded();
  void OnHeaderClick(int column);
  void OnRollForwardClicked();
  void SnoozeSelected();
  void OnExitClicked();
  void EditSelected();
  void PrintResults();
  void OpenResults();
  void UpdateButtons();

  int PickerDay(int id) const;
  void SetPickerDay(int id, int day);

  Program& p_;
  ScanState state_;
  ScanSort sort_;
  bool showResults_ = false;  // the scan form found clients: the results follow
  int lastRolled_ = 0;        // rows the last RollForward changed
};

}  // namespace vt
