#pragma once
// The dialog "LG" that logs a contact with a client (a call, a meeting, an e-mail, a note),
// optionally with the next follow-up, and corrects the text of an entry already logged.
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
                       kSave = 140, kCancel = 145;

  explicit LogForm(Program& program) : p_(program) {}

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // Logs a new contact with client recNum over parent; true when an entry was written. With a
  // follow-up chosen, the client's follow-up (flag, date, action) is set in the same step and
  // *followUp holds the entry.
  bool LogContact(int recNum, const std::string& parent, Activity* written = nullptr);
  // Lets the user correct the text of entry `entry`; true when the new text was written.
  bool CorrectEntry(const Activity& entry, const std::string& parent);

 private:
  void OnLoaded();
  void OnSave();
  void UpdateSave();
  void UpdateFollowUp();

  Program& p_;
  bool correcting_ = false;
  Activity entry_;
  bool written_ = false;
};

}  // namespace vt
