// HeadlessToolkit: the standard dialogs.
#include "gui/headless/headless_toolkit.h"

#include "gui/headless/headless_parts.h"

namespace vt {

// ---------------------------------------------------------------- dialogs

std::string HeadlessToolkit::ChooseFile(bool save, const FileDialogSpec& desc) {
  // Each request is recorded before it is answered, so a test can check which dialogs were asked
  // for even when no answer was waiting.
  fileDialogs_.push_back({save, desc});
  if (fileAnswers_.empty()) {
    Fail(std::string(save ? "save" : "open") + " file dialog \"" + desc.title +
         "\" with no answer queued");
    return "";
  }
  // Answers are used first in, first out, one per dialog, whether it opens or saves.
  std::string answer = std::move(fileAnswers_.front());
  fileAnswers_.pop_front();
  return answer;
}

std::string HeadlessToolkit::OpenFileDialog(const FileDialogSpec& desc) {
  return ChooseFile(false, desc);
}

std::string HeadlessToolkit::SaveFileDialog(const FileDialogSpec& desc) {
  return ChooseFile(true, desc);
}

void HeadlessToolkit::MessageBox(const std::string& parent, const std::string& text,
                                 const std::string& title) {
  messages_.push_back({parent, text, title});
}

}  // namespace vt
