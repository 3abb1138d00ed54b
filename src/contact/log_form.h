#pragma once
// The dialog "LG" that logs a contact with a client (a call, a meeting, an e-mail, a note) on
// today or an earlier day, with what came of it and how long it took, optionally with the next
// follow-up; and corrects an entry already logged (its kind, day, text, outcome and length; of
// the program's own entries the text only).
#include <string>

#include "core/activity_store.h"
#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class LogForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kLogEntry;
  static constexpr const char* kLogTitle = "Log a Contact";
  static constexpr const char* kCorrectTitle = "Correct History Entry";

  static constexpr int kKindLabel = 100, kKind = 105, kTextLabel = 110, kText = 115,
                       kFollowUp = 120, kFollowDate = 125, kActionLabel = 130, kAction = 135,
                       kSave = 140, kCancel = 145, kWhenLabel = 150, kWhen = 155,
                       kOutcomeLabel = 160, kOutcome = 165, kMinutesLabel = 170, kMinutes = 175;
  static constexpr const char* kFutureDay =
      "A contact can be logged on today or an earlier day, not on ";
  static constexpr const char* kBadMinutes =
      "The length is a whole number of minutes, such as 15 (or nothing). It cannot be ";

  explicit LogForm(Program& program) : p_(program) {}

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // Logs a new contact with client recNum over parent; true when an entry was written. With a
  // follow-up chosen, the client's follow-up (flag, date, action) is set in the same step and
  // *followUp holds the entry.
  bool LogContact(int recNum, const std::string& parent, Activity* written = nullptr);
  // Lets the user correct entry `entry`; true when the correction was written.
  bool CorrectEntry(const Activity& entry, const std::string& parent);

 private:
  void OnLoaded();
  void OnSave();
  void UpdateSave();
  void UpdateFollowUp();
  // The moment of day `day` at the time of day of `moment` (UTC seconds), so that an entry
  // moved to another day keeps its place among that day's.
  static int64_t MomentOn(int day, int64_t moment);

  Program& p_;
  bool correcting_ = false;
  Activity entry_;
  bool written_ = false;
};

}  // namespace vt
