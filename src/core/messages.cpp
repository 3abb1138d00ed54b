#include "core/messages.h"

namespace vt {

bool ConfirmOverwrite(Messages& messages, const std::string& path) {
  MarkupArgs box;
  box.parent = messages.CurrentForm();
  box.title = "Warning!";
  box.message = "You are about to overwrite the file|\"" + path + "\".{f10,t4}";
  box.detail = "Are you SURE you want to proceed?{f7}";
  box.buttons = "*{G,f7}|&Yes|&No|";
  box.preset = 2;
  box.style = "C";
  return messages.MarkupMsgBox(box) == 1;
}

}  // namespace vt
