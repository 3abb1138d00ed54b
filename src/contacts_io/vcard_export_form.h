#pragma once
// "Export Contacts to vCard" ("CV"): the selected clients of the main list, or all the clients
// it shows, written as one vCard file, version 4.0 or 3.0.
#include <string>
#include <vector>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class VCardExportForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kVCardExport;
  static constexpr const char* kTitle = "Export Contacts to vCard";

  static constexpr int kWhich = 100, kVersionFrame = 105, kVersion4 = 110, kVersion3 = 115,
                       kExport = 120, kCancel = 125, kHelp = 130;

  // VT3.ini: the version chosen last and the file written last.
  static constexpr const char* kSection = "Contacts";
  static constexpr const char* kVersionKey = "VCardVersion";
  static constexpr const char* kLastFileKey = "LastVCardFile";

  explicit VCardExportForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The clients the next export writes (read when the form opens).
  const std::vector<int>& recNums() const { return recNums_; }

 private:
  void OnLoaded();
  void Export();

  Program& p_;
  std::vector<int> recNums_;
};

}  // namespace vt
