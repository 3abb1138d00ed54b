#pragma once
// The markup message box "DGMSGBOX1": every styled question and notice of the program.
//
// Run() lays the dialog out from the markup (msgbox/markup.h), shows it modally over its
// parent and returns the number of the button chosen (1 ... number of buttons), 99 for
// Escape or the close box, negated when the check box was ticked. Only one box is open at a
// time. Events for the toolkit's own dialogs ("{OPENDLG}" and the like) reach this module
// too and are ignored.
#include <string>

#include "core/form_names.h"
#include "core/messages.h"
#include "gui/toolkit.h"
#include "msgbox/markup.h"
#include "shell/form_module.h"

namespace vt {

class MsgBox : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kMsgBox;

  // pictureFolder: where picture names without a folder are looked up ("" = as given).
  explicit MsgBox(Toolkit& tk, std::string pictureFolder = "");

  int Run(const MarkupArgs& args);

  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;
  FormSpec Spec(const std::string& form) const override;

  // The layout of the box being shown (or shown last).
  const MsgLayout& Layout() const { return layout_; }

 private:
  bool Checked() const;
  int Signed(int n) const { return Checked() ? -n : n; }
  bool IsButton(int id) const;
  void Choose(int n);

  Toolkit& tk_;
  std::string pictureFolder_;
  MarkupArgs args_;
  MsgLayout layout_;
  int result_ = 0;
  int focusButton_ = 0;
  bool open_ = false;
  bool shown_ = false;
};

}  // namespace vt
