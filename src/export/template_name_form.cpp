/*
 * Runs the small naming dialog and the "Template Save Options" question that leads to it, for an
 * ExportTemplates object. SaveTemplateChoice picks a name: the current one for Save, or a cleared
 * one for Save As. When that name is empty it calls AskTemplateName, which opens the form. Design
 * and OnLoaded fill the name box from pendingName_, and OnOk checks the typed name with
 * CheckTemplateName. The three members shared across these calls are pendingName_, result_ and
 * templates_. result_ is read once OpenForm returns, and templates_ is non-null only around that
 * call.
 */
#include "export/template_name_form.h"

#include "core/text_util.h"
#include "export/templates.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {
namespace {

// Defined into colour slot kFocusBack when the form loads, then used as the name box's background
// while it has the focus.
constexpr Rgb kFocusBackRgb{255, 250, 205};

// Captions while the dialog is built, and once it has loaded.
constexpr const char* kPromptCreated = "Change the name";
constexpr const char* kPromptLoaded = "Save template";
constexpr const char* kAsCreated = "to";
constexpr const char* kAsLoaded = "as";

// The save question's buttons.
constexpr int kSaveAnswer = 1;
// These match the button order "&Save|&Save As|&Don't Save": 1 is Save and 2 is Save As. Don't
// Save gives 3, which is passed back unchanged and equals kDontSave.
constexpr int kSaveAsAnswer = 2;

using F = TemplateNameForm;
// The form is designed with kCreatedTitle; OnLoaded replaces it with kTitle and swaps the two
// label captions.
constexpr FormRow kNameForm{.title = F::kCreatedTitle,
                            .rect = {0, 0, F::kFormWidth, F::kFormHeight}};
// Geometry in character cells. The name box's text is the pending name, set when designed.
constexpr ControlRow kControls[] = {
    {.kind = Ctl::Frame, .id = F::kFrame, .rect = {0.75, 0.25, 46.25, 4.25}},
    {.kind = Ctl::Label,
     .id = F::kPrompt,
     .caption = kPromptCreated,
     .rect = {1.75, 1.0, 11.5, 1},
     .font = font::kRegular},
    {.kind = Ctl::Label, .id = F::kCurrentName, .rect = {13.5, 1.0, 32.5, 1}, .font = font::kBold},
    {.kind = Ctl::Label,
     .id = F::kAs,
     .caption = kAsCreated,
     .rect = {1.75, 2.75, 3, 1},
     .font = font::kRegular},
    {.kind = Ctl::TextBox, .id = F::kNameBox, .rect = {5, 2.5, 41, 1.5}, .font = font::kRegular},
    {.kind = Ctl::Button,
     .id = F::kOk,
     .caption = "&OK",
     .rect = {25.25, 5, 10.25, 1.75},
     .font = font::kRegular},
    {.kind = Ctl::Button,
     .id = F::kCancel,
     .caption = "&Cancel",
     .rect = {36.5, 5, 10.25, 1.75},
     .font = font::kRegular},
};
// Checked at compile time so that each id in Events and ControlOf names exactly one control.
static_assert(DistinctIds(kControls));

}  // namespace

TemplateNameForm::TemplateNameForm(Program& program) : p_(program) {}

FormSpec TemplateNameForm::Spec(const std::string& form) const { return kNameForm.Spec(form); }

void TemplateNameForm::Design(const std::string& form) {
  std::vector<ControlSpec> controls = ControlsOf(kControls);
  // pendingName_ must already hold the proposed name before the form is designed. With Save As it
  // is empty, so the box starts blank.
  ControlOf(controls, kNameBox).caption = pendingName_;
  AddControls(p_.tk, form, controls);
}

void TemplateNameForm::Events(const std::string& /*form*/, int id, Event code, int& value,
                              int& /*cancel*/) {
  Toolkit& tk = p_.tk;
  // Id 0 carries the form's own events rather than a control's.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    // Once shown, the name box takes the focus (its text is not selected).
    if (code == Event::Shown) tk.SetFocus(kForm, kNameBox);
    return;
  }
  switch (id) {
    case kNameBox:
      if (code == Event::Change) UpdateOk();
      if (code == Event::GotFocus) tk.SetColors(kForm, kNameBox, kFocusText, kFocusBack);
      // Passes -1 for both colours in place of the focus slots set on GotFocus.
      if (code == Event::LostFocus) tk.SetColors(kForm, kNameBox, -1, -1);
      if (code == Event::Key) {
        // Escape does not close the dialog from the box; Enter moves on like Tab.
        if (value == key::kEscape) value = key::kNone;
        // value is a reference, so rewriting it changes the key that is passed on.
        if (value == key::kEnter) value = key::kTab;
      }
      break;
    case kOk:
      if (code == Event::Click) OnOk();
      break;
    case kCancel:
      if (code == Event::Click) {
        // 0 tells AskTemplateName that no name was accepted.
        result_ = 0;
        tk.CloseForm(kForm);
      }
      break;
    case kHelpCommand:
      if (code == Event::Click) p_.ShowHelpTopic(p_.helpContext);
      break;
    default: break;
  }
}

void TemplateNameForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  tk.DefineColor(kFocusBack, kFocusBackRgb);
  tk.SetTitle(kForm, kTitle);
  tk.SetText(kForm, kPrompt, kPromptLoaded);
  tk.SetText(kForm, kAs, kAsLoaded);
  tk.SetText(kForm, kCurrentName, pendingName_);
  tk.SetText(kForm, kNameBox, pendingName_);
  // For Save As the box starts empty, so OK stays disabled until something other than blanks is
  // typed.
  UpdateOk();
  // Reset so that closing the dialog any way other than OK reports 0.
  result_ = 0;
  tk.AddAccelerator(kForm, kHelpAccelerator);
}

void TemplateNameForm::UpdateOk() {
  // Trim is used only for this test: a name of blanks alone keeps OK disabled, while OnOk uses the
  // untrimmed text.
  p_.tk.SetEnabled(kForm, kOk, !Trim(p_.tk.Text(kForm, kNameBox)).empty());
}

void TemplateNameForm::OnOk() {
  // templates_ is null outside AskTemplateName, so OK does nothing then.
  if (!templates_) return;
  // The name exactly as typed: blanks are kept.
  const std::string name = p_.tk.Text(kForm, kNameBox);
  // Any nonzero result refuses the name: -1 for the reserved name, -2 for text the file can't
  // hold, or the position of a line already using it.
  if (templates_->CheckTemplateName(name) != 0) {
    p_.tk.SetFocus(kForm, kNameBox);  // the refusal has been shown; try another name
    return;
  }
  // SaveTemplateChoice reads this accepted name after the dialog closes.
  pendingName_ = name;
  result_ = 1;
  p_.tk.CloseForm(kForm);
}

int TemplateNameForm::AskTemplateName(ExportTemplates& templates, const std::string& parent) {
  templates_ = &templates;
  result_ = 0;
  p_.OpenForm(kForm, parent);
  // Cleared so that a later OK click can't reach an ExportTemplates object that may no longer
  // exist.
  templates_ = nullptr;
  return result_;
}

int TemplateNameForm::SaveTemplateChoice(ExportTemplates& templates, const std::string& form,
                                         int summaryLabel) {
  MarkupArgs box;
  box.parent = form;
  box.title = "Template Save Options";
  box.message = "How would you like to save this template?{f10}";
  box.detail = "(Unsaved changes will be lost.){f6}";
  box.buttons = "*{f7,G}|&Save|&Save As|&Don't Save";
  box.preset = 1;
  box.style = "C";
  const int choice = p_.MarkupMsgBox(box);
  // Any answer other than Save or Save As is returned as it stands, whether Don't Save or the
  // question's own result.
  if (choice != kSaveAnswer && choice != kSaveAsAnswer) return choice;

  // Kept so that a cancelled name or a failed store can put the index back.
  const int formerIndex = templates.CurrentTemplateIndex;
  if (choice == kSaveAsAnswer) {
    // Index 0 makes StoreTemplate add a new line and makes CheckTemplateName compare against every
    // stored line.
    templates.CurrentTemplateIndex = 0;
    pendingName_.clear();
  } else {
    // A template that was never named has an empty TemplateName, so Save still asks for a name
    // below.
    pendingName_ = templates.TemplateName;
  }
  // The dialog opens only when no name is known yet; 0 from it means the user cancelled.
  if (pendingName_.empty() && AskTemplateName(templates, form) == 0) {
    templates.CurrentTemplateIndex = formerIndex;
    return kNameCancelled;
  }

  const std::string formerName = templates.TemplateName;
  templates.TemplateName = pendingName_;
  // On success StoreTemplate sets CurrentTemplateIndex to the position it wrote.
  if (templates.StoreTemplate(templates.CurrentTemplateIndex, templates.TemplateName,
                              templates.TargetPath) == 0) {
    // The file could not take it (a message has been shown): the template stays as it was.
    templates.TemplateName = formerName;
    templates.CurrentTemplateIndex = formerIndex;
    return kNotStored;
  }
  p_.tk.SetText(form, summaryLabel, "Saved");
  return kStored;
}

}  // namespace vt
