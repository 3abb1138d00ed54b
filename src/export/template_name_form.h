#pragma once
// Saving an export template: the "Template Save Options" question (Save, Save As, Don't
// Save) and the small dialog "EN" that asks for the name of a new template.
#include <string>

#include "core/form_names.h"
#include "shell/form_module.h"

namespace vt {

class ExportTemplates;
class Program;

class TemplateNameForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kTemplateName;
  static constexpr const char* kCreatedTitle = "Edit";
  static constexpr const char* kTitle = "Save Template";
  static constexpr double kFormWidth = 47.75;
  static constexpr double kFormHeight = 7;

  static constexpr int kPrompt = 100, kCurrentName = 105, kAs = 110, kNameBox = 115, kOk = 120,
                       kCancel = 125, kFrame = 130;

  // Colour slots of the name box while it has the focus: text on a light background.
  static constexpr int kFocusText = 0;
  static constexpr int kFocusBack = 25;

  // Results of SaveTemplateChoice.
  static constexpr int kStored = 1;
  static constexpr int kNotStored = 0;  // the name was taken or the file could not be written
  static constexpr int kDontSave = 3;
  static constexpr int kNameCancelled = 4;
  static constexpr int kQuestionClosed = 99;

  explicit TemplateNameForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // Asks how to save the template in use of `templates` and stores it. Returns kStored (the
  // template is in the file; summaryLabel of `form` reads "Saved"), kDontSave, kNameCancelled,
  // the question's own result when it was closed without a choice, or kNotStored when
  // the file could not take the template (a message has been shown; nothing changed).
  int SaveTemplateChoice(ExportTemplates& templates, const std::string& form, int summaryLabel);
  // Opens "EN" over parent. 1 when a name was accepted (PendingTemplateName holds it), 0 when
  // the dialog was cancelled or closed.
  int AskTemplateName(ExportTemplates& templates, const std::string& parent);

  const std::string& PendingTemplateName() const { return pendingName_; }

 private:
  void OnLoaded();
  void OnOk();
  void UpdateOk();

  Program& p_;
  ExportTemplates* templates_ = nullptr;  // set while the dialog is open
  std::string pendingName_;
  int result_ = 0;
};

}  // namespace vt
