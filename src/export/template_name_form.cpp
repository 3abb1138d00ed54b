#include "export/template_name_form.h"

#include "core/text_util.h"
#include "export/templates.h"
#include "shell/program.h"

namespace vt {
namespace {

constexpr Rgb kFocusBackRgb{255, 250, 205};

// Captions while the dialog is built, and once it has loaded.
constexpr const char* kPromptCreated = "Change the name";
constexpr const char* kPromptLoaded = "Save template";
constexpr const char* kAsCreated = "to";
constexpr const char* kAsLoaded = "as";

// The save question's buttons.
constexpr int kSaveAnswer = 1;
constexpr int kSaveAsAnswer = 2;

// Geometry in character cells.
constexpr CellRect kFrameRect{0.75, 0.25, 46.25, 4.25};
constexpr CellRect kPromptRect{1.75, 1.0, 11.5, 1};
constexpr CellRect kCurrentNameRect{13.5, 1.0, 32.5, 1};
constexpr CellRect kAsRect{1.75, 2.75, 3, 1};
constexpr CellRect kNameBoxRect{5, 2.5, 41, 1.5};
constexpr CellRect kOkRect{25.25, 5, 10.25, 1.75};
constexpr CellRect kCancelRect{36.5, 5, 10.25, 1.75};

}  // namespace

TemplateNameForm::TemplateNameForm(Program& program) : p_(program) {}

FormSpec TemplateNameForm::Spec(const std::string& form) const {
  FormSpec desc;
  desc.name = form;
  desc.title = kCreatedTitle;
  desc.rect = {0, 0, kFormWidth, kFormHeight};
  desc.flags = form::kCentred;
  return desc;
}

void TemplateNameForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  auto add = [&](Ctl kind, int id, const std::string& caption, CellRect rect, int font = 0) {
    ControlSpec c;
    c.kind = kind;
    c.id = id;
    c.caption = caption;
    c.rect = rect;
    c.font = font;
    tk.AddControl(form, c);
  };
  add(Ctl::Frame, kFrame, "", kFrameRect);
  add(Ctl::Label, kPrompt, kPromptCreated, kPromptRect, font::kRegular);
  add(Ctl::Label, kCurrentName, "", kCurrentNameRect, font::kBold);
  add(Ctl::Label, kAs, kAsCreated, kAsRect, font::kRegular);
  add(Ctl::TextBox, kNameBox, pendingName_, kNameBoxRect, font::kRegular);
  add(Ctl::Button, kOk, "&OK", kOkRect, font::kRegular);
  add(Ctl::Button, kCancel, "&Cancel", kCancelRect, font::kRegular);
}

void TemplateNameForm::Events(const std::string& form, int id, Event code, int& value,
                              int& cancel) {
  (void)form;
  (void)cancel;
  Toolkit& tk = p_.tk;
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
      if (code == Event::LostFocus) tk.SetColors(kForm, kNameBox, -1, -1);
      if (code == Event::Key) {
        // Escape does not close the dialog from the box; Enter moves on like Tab.
        if (value == key::kEscape) value = key::kNone;
        if (value == key::kEnter) value = key::kTab;
      }
      break;
    case kOk:
      if (code == Event::Click) OnOk();
      break;
    case kCancel:
      if (code == Event::Click) {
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
  UpdateOk();
  result_ = 0;
  tk.AddAccelerator(kForm, kHelpAccelerator);
}

void TemplateNameForm::UpdateOk() {
  p_.tk.SetEnabled(kForm, kOk, !Trim(p_.tk.Text(kForm, kNameBox)).empty());
}

void TemplateNameForm::OnOk() {
  if (!templates_) return;
  // The name exactly as typed: blanks are kept.
  const std::string name = p_.tk.Text(kForm, kNameBox);
  if (templates_->CheckTemplateName(name) != 0) {
    p_.tk.SetFocus(kForm, kNameBox);  // the refusal has been shown; try another name
    return;
  }
  pendingName_ = name;
  result_ = 1;
  p_.tk.CloseForm(kForm);
}

int TemplateNameForm::AskTemplateName(ExportTemplates& templates, const std::string& parent) {
  templates_ = &templates;
  result_ = 0;
  p_.OpenForm(kForm, parent);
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
  if (choice != kSaveAnswer && choice != kSaveAsAnswer) return choice;

  const int formerIndex = templates.CurrentTemplateIndex;
  if (choice == kSaveAsAnswer) {
    templates.CurrentTemplateIndex = 0;
    pendingName_.clear();
  } else {
    pendingName_ = templates.TemplateName;
  }
  if (pendingName_.empty() && AskTemplateName(templates, form) == 0) {
    templates.CurrentTemplateIndex = formerIndex;
    return kNameCancelled;
  }

  const std::string formerName = templates.TemplateName;
  templates.TemplateName = pendingName_;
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
