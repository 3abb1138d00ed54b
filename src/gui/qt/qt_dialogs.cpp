// QtToolkit: the standard dialogs.
#include "gui/qt/qt_toolkit.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "gui/qt/qt_toolkit_parts.h"

namespace vt {

// ============================================================================ dialogs

std::string QtToolkit::RunFileDialog(const FileDialogSpec& desc, bool save) {
  // Cancelling or closing the dialog returns an empty string. Callers get "" both for that and for
  // an accepted dialog that reports no selected file.
  QFileDialog dialog(Window(desc.parent), Q(desc.title), Q(desc.folder));
  // The dialog always uses Qt's own file dialog rather than the platform's native one.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The program asks its own question before it overwrites a file.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // An empty filter leaves the dialog's own default name filter in place.
  const std::string filter = qtk::QtFileFilter(desc.filter);
  if (!filter.empty()) dialog.setNameFilter(Q(filter));
  // Leading dots are stripped because setDefaultSuffix takes the suffix without one: ".txt" and
  // "..txt" both become "txt", and "." alone leaves no default suffix.
  std::string ext = desc.defaultExt;
  while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (!ext.empty()) dialog.setDefaultSuffix(Q(ext));
  if (!desc.file.empty()) dialog.selectFile(Q(desc.file));
  if (dialog.exec() != QDialog::Accepted) return "";
  const QStringList files = dialog.selectedFiles();
  // Only the first selected file is returned, with its separators converted to '/'.
  return files.isEmpty() ? "" : S(QDir::fromNativeSeparators(files.front()));
}

std::string QtToolkit::OpenFileDialog(const FileDialogSpec& desc) {
  return RunFileDialog(desc, false);
}

std::string QtToolkit::SaveFileDialog(const FileDialogSpec& desc) {
  return RunFileDialog(desc, true);
}

void QtToolkit::MessageBox(const std::string& parent, const std::string& text,
                           const std::string& title) {
  // The dialog has no icon and only an OK button, and it stays modal until OK is pressed.
  QMessageBox box(QMessageBox::NoIcon, Q(title), Q(text), QMessageBox::Ok, Window(parent));
  // Plain text format shows any markup in the message literally.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace vt
