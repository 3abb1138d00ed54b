#pragma once
// The dialog "PE" that edits one person of a client: the name and its parts, title, role,
// department, birthday, numbers, e-mail addresses and a note.
#include <string>

#include "core/address_book.h"
#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class PersonForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kPerson;
  static constexpr const char* kTitle = "Person";

  static constexpr int kNameLabel = 100, kName = 105, kGivenLabel = 110, kGiven = 115,
                       kFamilyLabel = 120, kFamily = 125, kPrefixLabel = 130, kPrefix = 135,
                       kSuffixLabel = 140, kSuffix = 145, kTitleLabel = 150, kTitleBox = 155,
                       kRoleLabel = 160, kRole = 165, kDepartmentLabel = 170, kDepartment = 175,
                       kBirthdayLabel = 180, kBirthday = 185, kPhonesLabel = 190, kPhones = 195,
                       kEmailsLabel = 200, kEmails = 205, kNoteLabel = 210, kNote = 215,
                       kHint = 220, kSave = 225, kCancel = 230;

  explicit PersonForm(Program& program) : p_(program) {}

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // Lets the user edit person over parent; true (with person changed) when saved.
  bool Edit(Person& person, const std::string& parent);

 private:
  void OnLoaded();
  void OnSave();
  void UpdateSave();

  Program& p_;
  Person person_;
  bool saved_ = false;
};

}  // namespace vt
