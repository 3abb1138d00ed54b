/*
 * Shows the trashed clients in a multi-select list whose row values are trash entry ids. Restore,
 * delete for good and empty each read the selection or the row count, ask the trash store to act,
 * report a failure in a message box and then call Fill. Fill rebuilds the list and calls
 * UpdateButtons, so the button states follow every change. A free function prunes entries older
 * than the configured number of keep days.
 */
#include "trash/trash_form.h"

#include "core/activity_store.h"
#include "core/help_topics.h"
#include "core/text_util.h"
#include "core/trash_store.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

constexpr double kWidth = 62, kHeight = 21;
constexpr CellRect kKeepLabelRect{1, 0.75, 60, 1};
constexpr CellRect kListRect{1, 2, 60, 16};
constexpr CellRect kRestoreRect{1, 18.75, 11, 1.75};
constexpr CellRect kDeleteRect{12.5, 18.75, 17, 1.75};
constexpr CellRect kEmptyRect{30, 18.75, 13, 1.75};
constexpr CellRect kCloseRect{50, 18.75, 11, 1.75};

using TF = TrashForm;
constexpr ControlRow kControls[] = {
    {Ctl::Label, TF::kKeepLabel, "Deleted clients:", kKeepLabelRect, 0, font::kRegular},
    {Ctl::ReportList, TF::kList, "", kListRect, style::kMultiSelect, font::kRegular},
    {Ctl::Button, TF::kRestore, "&Restore", kRestoreRect, 0, font::kRegular},
    {Ctl::Button, TF::kDeleteForGood, "&Delete Permanently", kDeleteRect, 0, font::kRegular},
    {Ctl::Button, TF::kEmpty, "&Empty Trash", kEmptyRect, 0, font::kRegular},
    {Ctl::Button, TF::kClose, "&Close", kCloseRect, 0, font::kRegular},
};
// Fails the build if two controls share an id.
static_assert(DistinctIds(kControls));

// Index of "Deleted On" in the SetColumns order; column 0 is the client and column 1 the contact.
constexpr int kDeletedOnColumn = 2;
constexpr const char* kErrorTitle = "Database Error";

}  // namespace

FormSpec TrashForm::Spec(const std::string& form) const {
  return FormRow{.title = kTitle, .rect = {0, 0, kWidth, kHeight}}.Spec(form);
}

void TrashForm::Design(const std::string& form) {
  AddControls(p_.tk, form, kControls);
  p_.tk.SetColumns(form, kList, {{"Client", 24}, {"Contact", 18}, {"Deleted On", 15}});
}

void TrashForm::Events(const std::string& /*form*/, int id, Event code, int& value,
                       int& /*cancel*/) {
  switch (id) {
    // Id 0 is the form itself: Loaded fills the list, Shown puts the focus on it.
    case 0:
      if (code == Event::Loaded) OnLoaded();
      if (code == Event::Shown) p_.tk.SetFocus(kForm, kList);
      break;
    case kList:
      if (code == Event::SelectionChanged) UpdateButtons();
      if (code == Event::Key && value == key::kDelete) {
        // Clearing the key means the list does not handle Delete itself; the delete runs only
        // while its button is enabled, which needs a selection.
        value = key::kNone;
        if (p_.tk.Enabled(kForm, kDeleteForGood)) DeleteSelected();
      }
      break;
    case kRestore:
      if (code == Event::Click) RestoreSelected();
      break;
    case kDeleteForGood:
      if (code == Event::Click) DeleteSelected();
      break;
    case kEmpty:
      if (code == Event::Click) EmptyTrash();
      break;
    case kClose:
      if (code == Event::Click) p_.tk.CloseForm(kForm);
      break;
    case kHelpCommand:
      if (code == Event::Click) p_.ShowHelpTopic(p_.helpContext);
      break;
    default: break;
  }
}

void TrashForm::OnLoaded() {
  // The keep period is read from the ini file each time the form loads.
  const int days = TrashKeepDays(p_.paths.IniPath);
  p_.tk.SetText(
      kForm, kKeepLabel,
      "Deleted clients are kept for " + Counted(days, "day", "days") + ", then removed for good:");
  Fill();
  p_.tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = help_context::kTrash;
}

void TrashForm::Fill() {
  Toolkit& tk = p_.tk;
  std::vector<TrashEntry> entries;
  const StoreResult listed = p_.trash.List(entries);
  // Drawing is paused while the rows are rebuilt; the rows are filled even when List fails, and
  // the error is shown after the buttons are updated.
  tk.SetRedraw(kForm, kList, false);
  tk.ClearRows(kForm, kList);
  for (const TrashEntry& e : entries) {
    const int row = tk.AddRow(kForm, kList, e.client, static_cast<int32_t>(e.id));
    tk.SetCell(kForm, kList, row, 1, e.contact);
    tk.SetCell(kForm, kList, row, kDeletedOnColumn, FormatMoment(e.deletedAt));
  }
  tk.SetRedraw(kForm, kList, true);
  UpdateButtons();
  if (!listed.ok())
    p_.PlainBox("Could not read the deleted clients: " + listed.text + ".", kErrorTitle);
}

void TrashForm::UpdateButtons() {
  Toolkit& tk = p_.tk;
  const bool chosen = tk.SelectedCount(kForm, kList) > 0;
  tk.SetEnabled(kForm, kRestore, chosen);
  tk.SetEnabled(kForm, kDeleteForGood, chosen);
  // Empty depends on the row count, not on the selection.
  tk.SetEnabled(kForm, kEmpty, tk.RowCount(kForm, kList) > 0);
}

std::vector<int64_t> TrashForm::SelectedEntries() const {
  std::vector<int64_t> out;
  // Starting from -1 gives the first selected row; the loop ends when NextSelected returns a
  // negative row.
  for (int row = p_.tk.NextSelected(kForm, kList, -1); row >= 0;
       row = p_.tk.NextSelected(kForm, kList, row))
    out.push_back(p_.tk.RowValue(kForm, kList, row));
  return out;
}

bool TrashForm::Ask(const std::string& title, const std::string& question, const std::string& yes,
                    const std::string& no, const std::string& detail) {
  MarkupArgs box;
  box.parent = kForm;
  box.title = title;
  box.message = question + "{f10}";
  box.detail = "(" + detail + "){f6}";
  box.buttons = "*{G,f7}|" + yes + "|" + no;
  box.preset = 2;
  // Only the kYes answer counts as consent; closing the box in any other way refuses.
  return p_.MarkupMsgBox(box) == kYes;
}

void TrashForm::RestoreSelected() {
  const std::vector<int64_t> entries = SelectedEntries();
  if (entries.empty()) return;
  std::vector<RestoredClient> restored;
  const StoreResult result = p_.trash.Restore(entries, &restored);
  if (!result.ok()) {
    p_.PlainBox("Nothing was restored: " + result.text + ".", kErrorTitle);
  } else {
    // A notice appears only when RenamedNotice returns text for the restored clients; the list is
    // refilled whether or not the restore succeeded.
    if (const std::string notice = RenamedNotice(restored); !notice.empty())
      p_.PlainBox(notice, kTitle);
  }
  Fill();
}

void TrashForm::DeleteSelected() {
  const std::vector<int64_t> entries = SelectedEntries();
  if (entries.empty()) return;
  const std::string what =
      entries.size() == 1
          ? MarkupLiteral(p_.tk.Cell(kForm, kList, p_.tk.NextSelected(kForm, kList, -1), 0))
          : Counted(entries.size(), "client", "clients");
  if (!Ask("Delete Permanently", "Delete " + what + " permanently?", "&Yes, Delete", "No, Keep"))
    return;
  const StoreResult result = p_.trash.DeletePermanently(entries);
  if (!result.ok()) p_.PlainBox("Nothing was deleted: " + result.text + ".", kErrorTitle);
  Fill();
}

void TrashForm::EmptyTrash() {
  // The count comes from the list as last filled, not from the store.
  const int rows = p_.tk.RowCount(kForm, kList);
  if (rows == 0) return;
  if (!Ask("Empty Trash",
           "Delete all " + Counted(rows, "client", "clients") + " in the trash permanently?",
           "&Yes, Empty It", "No, Keep Them",
           rows == 1 ? "The client's details, notes and history are lost for good."
                     : "The clients' details, notes and history are lost for good."))
    return;
  const StoreResult result = p_.trash.Empty();
  if (!result.ok()) p_.PlainBox("The trash was not emptied: " + result.text + ".", kErrorTitle);
  Fill();
}

void RemoveExpiredDeletedClients(Program& program) {
  // Skipped when the trash store is not ready; the result of RemoveExpired is discarded.
  if (!program.trash.Ready()) return;
  static_cast<void>(program.trash.RemoveExpired(TrashKeepDays(program.paths.IniPath)));
}

}  // namespace vt
