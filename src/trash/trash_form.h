#pragma once
// The window "DT" of deleted clients: lists what is in the trash and brings clients back,
// removes them for good, or empties the trash.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class TrashForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kTrash;
  static constexpr const char* kTitle = "Deleted Clients";

  static constexpr int kKeepLabel = 100, kList = 105, kRestore = 110, kDeleteForGood = 115,
                       kEmpty = 120, kClose = 125;
  // Answers of the questions.
  static constexpr int kYes = 1;
  // What a question about removing clients for good says beneath it.
  static constexpr const char* kLostForGood = "They cannot be brought back.";

  explicit TrashForm(Program& program) : p_(program) {}

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

 private:
  void OnLoaded();
  void Fill();
  void UpdateButtons();
  std::vector<int64_t> SelectedEntries() const;
  void RestoreSelected();
  void DeleteSelected();
  void EmptyTrash();
  bool Ask(const std::string& title, const std::string& question, const std::string& yes,
           const std::string& no, const std::string& detail = kLostForGood);

  Program& p_;
};

// Removes from the trash what has been there longer than "Trash" / "KeepDays" allows; a failure
// is only kept from the user (the trash is tried again at the next start).
void RemoveExpiredDeletedClients(Program& program);

}  // namespace vt
