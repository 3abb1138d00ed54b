/*
 * Builds and runs the dialog that writes clients to one vCard file. When the form loads, OnLoaded
 * takes the record numbers to export from the main window: its selected clients, or else every
 * client it shows. It keeps them in recNums_ until the next load. The version option buttons save
 * the choice to the ini file as soon as they are clicked. Export then asks for a path, writes
 * recNums_ through WriteVCardFile, and reports a store or file failure or the count written. Only
 * after a successful write does it remember the file and version and close the form.
 */
#include "contacts_io/vcard_export_form.h"

#include <filesystem>
#include <system_error>

#include "backup/file_ops.h"
#include "contacts_io/contact_file.h"
#include "core/file_error.h"
#include "core/help_topics.h"
#include "core/ini_file.h"
#include "core/store_messages.h"
#include "core/text_util.h"
#include "export/export_file.h"
#include "gui/form_table.h"
#include "legacy/legacy_reader.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr const char* kProcedure = "Export Contacts";
constexpr const char* kFilter = "vCard files (*.vcf)|*.vcf|All files (*.*)|*.*";
constexpr const char* kDefaultFile = "Contacts.vcf";
constexpr const char* kVersion3Text = "3.0";
constexpr const char* kVersion4Text = "4.0";

constexpr double kFormWidth = 52, kFormHeight = 13.5;
constexpr double kButtonRow = 11.25, kButtonWidth = 10.5, kButtonHeight = 1.75;

using VX = VCardExportForm;
// Sizes are in form units. Export sits 1 from the right edge at 52 − 1 − 10.5 = 40.5. Cancel sits
// one more button width and a 0.75 gap to the left, at 52 − 1 − 21 − 0.75 = 29.25, so it ends at
// 39.75, just before Export.
constexpr ControlRow kControls[] = {
    {Ctl::Label, VX::kWhich, "", {1.5, 1.0, 49, 2.0}, style::kMultiLine, font::kRegular},
    {Ctl::Frame, VX::kVersionFrame, "vCard version", {1.0, 3.75, 50, 5.75}, 0, font::kRegular},
    {Ctl::OptionButton,
     VX::kVersion4,
     "vCard &4.0, for current address books and phones",
     {2.5, 5.25, 47, 1.25},
     0,
     font::kRegular},
    {Ctl::OptionButton,
     VX::kVersion3,
     "vCard &3.0, for older phones and programs",
     {2.5, 7.0, 47, 1.25},
     0,
     font::kRegular},
    {Ctl::Button,
     VX::kHelp,
     "&Help",
     {1.0, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
    {Ctl::Button,
     VX::kCancel,
     "&Cancel",
     {kFormWidth - 1.0 - 2 * kButtonWidth - 0.75, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
    {Ctl::Button,
     VX::kExport,
     "&Export…",
     {kFormWidth - 1.0 - kButtonWidth, kButtonRow, kButtonWidth, kButtonHeight},
     0,
     font::kRegular},
};
// Checked at compile time, so a control id repeated in the table stops the build instead of
// sending two controls to the same case in Events.
static_assert(DistinctIds(kControls));

}  // namespace

VCardExportForm::VCardExportForm(Program& program) : p_(program) {}

FormSpec VCardExportForm::Spec(const std::string& form) const {
  return FormRow{.title = kTitle, .rect = {0, 0, kFormWidth, kFormHeight}}.Spec(form);
}

void VCardExportForm::Design(const std::string& form) { AddControls(p_.tk, form, kControls); }

void VCardExportForm::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                             int& /*cancel*/) {
  // Id 0 is the form itself, and Loaded is its only handled event; every control reacts to Click
  // alone.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kExport: Export(); break;
    case kCancel: p_.tk.CloseForm(kForm); break;
    // Either option button writes its version to the ini file at once, so the next opening
    // preselects it even when no export follows.
    case kVersion4:
    case kVersion3:
      IniPut(p_.paths.IniPath, kSection, kVersionKey,
             id == kVersion3 ? kVersion3Text : kVersion4Text);
      break;
    case kHelp:
    // The Help button and kHelpCommand share the topic that OnLoaded also sets as the form's help
    // context.
    case kHelpCommand: p_.ShowHelpTopic(help_context::kVCardExport); break;
    default: break;
  }
}

void VCardExportForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  p_.helpContext = help_context::kVCardExport;
  tk.AddAccelerator(kForm, kHelpAccelerator);
  // Rebuilt on every load. Without a main window it stays empty, and the form reports that there
  // is nothing to export.
  recNums_.clear();
  std::string which;
  if (p_.HasModule<MainWindow>()) {
    MainWindow& main = p_.Module<MainWindow>();
    recNums_ = main.ListRecNums(true);
    if (!recNums_.empty()) {
      which = recNums_.size() == 1 ? "The selected client will be exported."
                                   : "The " + std::to_string(recNums_.size()) +
                                         " selected clients will be exported.";
    } else {
      // With no selection, every client the list shows is taken instead. For 12 shown clients the
      // text reads "All 12 clients shown in the list will be exported."
      recNums_ = main.ShownRecNums();
      which = recNums_.size() == 1 ? "The client shown in the list will be exported."
                                   : "All " + std::to_string(recNums_.size()) +
                                         " clients shown in the list will be exported.";
    }
  }
  // Replaces either text when the chosen list is empty, such as a main window showing no clients.
  if (recNums_.empty()) which = "There is no client to export.";
  tk.SetText(kForm, kWhich, which);
  // Only a stored value of exactly "3.0" selects 3.0; a missing or any other value selects 4.0.
  const bool v3 = IniGet(p_.paths.IniPath, kSection, kVersionKey, kVersion4Text) == kVersion3Text;
  tk.SetCheck(kForm, kVersion3, v3);
  tk.SetCheck(kForm, kVersion4, !v3);
  // When there is nothing to write, Export is disabled and focus goes to Cancel.
  tk.SetEnabled(kForm, kExport, !recNums_.empty());
  tk.SetFocus(kForm, recNums_.empty() ? kCancel : kExport);
}

void VCardExportForm::Export() {
  Toolkit& tk = p_.tk;
  const std::string last = IniGet(p_.paths.IniPath, kSection, kLastFileKey, "");
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kTitle;
  // Opens in the folder of the file written last, or in the user's home folder the first time.
  dialog.folder = last.empty() ? UserHomeFolder() : FolderOf(last);
  dialog.file = kDefaultFile;
  dialog.filter = kFilter;
  dialog.defaultExt = "vcf";
  const std::string path = tk.SaveFileDialog(dialog);
  // An empty path means the dialog was dismissed; nothing is written or remembered.
  if (path.empty()) return;
  std::error_code ec;
  // The error_code overload does not throw; when existence cannot be determined it returns false,
  // so no overwrite question is asked.
  if (std::filesystem::exists(path, ec) && !ConfirmOverwrite(p_, path)) return;
  // The version comes from the option button as it is now, not from the ini value.
  const VCardVersion version = tk.Check(kForm, kVersion3) ? VCardVersion::V3 : VCardVersion::V4;
  int written = 0;
  StoreResult read;
  const int err = WriteVCardFile(p_.store, recNums_, version, path, written, read);
  // A failure to read the clients is reported first; the file error, if any, is then not shown.
  if (!read.ok()) {
    ShowStoreFailure(p_, "read the clients to export", read);
    return;
  }
  if (err != 0) {
    // err is an errno value, reported as a failure to create the file at path.
    xp::ShowFileError(p_, kForm, kProcedure, FileErrorFromErrno(err, FileAccess::kCreate), path);
    return;
  }
  // The file and version are stored together, and only after a successful write.
  IniPutAll(p_.paths.IniPath,
            {{kSection, kLastFileKey, path},
             {kSection, kVersionKey, version == VCardVersion::V3 ? kVersion3Text : kVersion4Text}});
  MarkupArgs box;
  box.parent = kForm;
  box.title = "Export Complete";
  box.message = Counted(written, "client was", "clients were") + " exported to:{f10,t4}";
  box.detail = MarkupLiteral(path) + "{f7}";
  box.buttons = "&OK{G,f7}";
  box.preset = 1;
  box.style = "C";
  p_.MarkupMsgBox(box);
  tk.CloseForm(kForm);
}

}  // namespace vt
