/*
 * Declares the About dialog module: its control ids, the two page layers and the FormModule hooks
 * Spec, Design and Events, plus the page currently shown.
 */
#pragma once
// The About dialog "AB": name, version, the maker's notice and link, and the program history.
#include <string>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

// Only a reference to Program is held, so a declaration suffices here.
class Program;

class AboutForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kAbout;

  static constexpr int kName = 100;
  static constexpr int kVersionLine = 105;
  static constexpr int kNotice = 110;
  static constexpr int kLink = 115;
  static constexpr int kThanks = 120;
  static constexpr int kHistory = 125;
  static constexpr int kClose = 130;
  static constexpr int kSwitchPage = 135;
  static constexpr int kFrame = 140;

  // Layer numbers passed to ShowLayer; the control table assigns each page's controls to one of
  // them.
  static constexpr int kInfoPage = 1;
  static constexpr int kHistoryPage = 2;

  explicit AboutForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  int page() const { return page_; }

 private:
  void ShowPage(int page);

  Program& p_;
  // Starts on the info page, matching what the Loaded event shows.
  int page_ = kInfoPage;
};

}  // namespace vt
