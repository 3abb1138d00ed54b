/*
 * Builds the print dialog from a fixed control table plus one option button per report style, then
 * handles its clicks. On load it checks the stored style and the preview setting, and disables the
 * selected-only button when the list in use has no selection. Clicking a style changes only the
 * form's own style_, while the preview box writes straight to the settings and the ini file.
 * Either print button collects the list's record numbers into a PrintRequest, passes it to the
 * report code and then closes the form.
 */
#include "print/print_form.h"

#include "core/form_names.h"
#include "core/ini_file.h"
#include "core/print_document.h"
#include "gui/form_table.h"
#include "print/report.h"
#include "shell/program.h"

namespace vt {
namespace {

// The preview box is stored under this section and key as "1" or "0".
constexpr const char* kOptionsSection = "Options";
constexpr const char* kPreviewKey = "Preview";
// A list whose form is this one sets scanResults in the request.
constexpr const char* kScanResultsForm =
    form_name::kScanResults;  // its list prints with the "Scan Results" subtitle

// Geometry in character cells.
constexpr double kLeft = 0.75;
constexpr double kFullWidth = 33.25;
constexpr CellRect kFrameRect{kLeft, 0.375, kFullWidth, 8.5};
constexpr double kOptionLeft = 1.75;
constexpr double kOptionWidth = 31.5;
// The five options sit at rows 1.5, 2.875, 4.25, 5.625 and 7.0, so the last ends at 8.25, inside
// the frame, which ends at 0.375 + 8.5 = 8.875.
constexpr double kFirstOptionRow = 1.5;
constexpr double kOptionStep = 1.375;
constexpr double kOptionHeight = 1.25;
constexpr CellRect kPreviewRect{1.0, 9.25, 33, 1.25};
constexpr double kButtonHeight = 1.75;
constexpr CellRect kPrintAllRect{kLeft, 11, kFullWidth, kButtonHeight};
constexpr CellRect kPrintSelectedRect{kLeft, 13, kFullWidth, kButtonHeight};
constexpr CellRect kHelpRect{kLeft, 15, kFullWidth, kButtonHeight};
constexpr CellRect kCancelRect{kLeft, 17.75, kFullWidth, kButtonHeight};

// For example, style 2 gives 100 + 10 = 110, the id of kStyleWithHistory.
constexpr int OptionOf(int style) { return PrintForm::kFirstStyle + 5 * style; }

using PF = PrintForm;
constexpr FormRow kDialog{.title = PF::kTitle, .rect = {0, 0, PF::kFormWidth, PF::kFormHeight}};
constexpr int kRegular = font::kRegular;
// The style buttons, one per report style, are added between the frame and the preview box;
// their ids stay clear of the table's.
constexpr ControlRow kControls[] = {
    {Ctl::Frame, PF::kOptionsFrame, "Print Options", kFrameRect, 0, kRegular},
    {Ctl::CheckBox, PF::kPreview, "Pre&view Report on Screen Before Printing", kPreviewRect, 0,
     kRegular},
    {Ctl::Button, PF::kPrintAll, "Print &All Clients on File", kPrintAllRect, 0, kRegular},
    {Ctl::Button, PF::kPrintSelected, "Print &Selected Clients Only", kPrintSelectedRect, 0,
     kRegular},
    {Ctl::Button, PF::kHelp, "&Help", kHelpRect, 0, kRegular},
    {Ctl::Button, PF::kCancel, "&Cancel", kCancelRect, 0, kRegular},
};
// The option buttons are created in Design outside the table, so these checks confirm at compile
// time that the table ids are distinct and that none equals any generated option id.
static_assert(DistinctIds(kControls));
static_assert([] {
  for (int style = 0; style < print::kStyleCount; ++style)
    if (HasId(kControls, OptionOf(style))) return false;
  return true;
}());

// The style of an option button, -1 for any other control.
int StyleOf(int id) {
  // This is a linear search over the style count, and -1 sends Events on to its switch.
  for (int style = 0; style < print::kStyleCount; ++style)
    if (OptionOf(style) == id) return style;
  return -1;
}

}  // namespace

PrintForm::PrintForm(Program& program) : p_(program) {}

FormSpec PrintForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

void PrintForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  // The frame rows are created first, then the option buttons, then the preview box and the
  // buttons, in table order.
  AddControls(tk, form, RowsBefore(kControls, kPreview));
  for (int style = 0; style < print::kStyleCount; ++style) {
    const ControlRow option{
        Ctl::OptionButton,
        OptionOf(style),
        print::kStyleCaptions[static_cast<size_t>(style)],
        {kOptionLeft, kFirstOptionRow + kOptionStep * style, kOptionWidth, kOptionHeight},
        0,
        kRegular};
    tk.AddControl(form, option.Spec());
  }
  AddControls(tk, form, RowsFrom(kControls, kPreview));
}

void PrintForm::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                       int& /*cancel*/) {
  // Id 0 is the form itself, and only its Loaded event is handled.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    return;
  }
  if (code != Event::Click) return;
  if (const int style = StyleOf(id); style >= 0) {
    // Chosen for this form only; the default style is the Options dialog's to change.
    style_ = style;
    return;
  }
  switch (id) {
    case kPreview: OnPreviewClicked(); break;
    case kPrintAll:
    case kPrintSelected:
      // The form closes after printing whether or not the print succeeded.
      PrintClients(id == kPrintSelected);
      p_.tk.CloseForm(kForm);
      break;
    case kHelp:
    // The Help button and the help command open the same topic.
    case kHelpCommand: p_.ShowHelpTopic(kHelpContext); break;
    case kCancel: p_.tk.CloseForm(kForm); break;
    default: break;
  }
}

void PrintForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  // A stored style the form does not offer prints as style 0, so that button is checked.
  style_ = p_.settings.PrintStyle < print::kStyleCount ? p_.settings.PrintStyle : 0;
  tk.SetCheck(kForm, OptionOf(style_), true);
  tk.SetCheck(kForm, kPreview, p_.settings.Preview);
  const ListRef& list = p_.currentList;
  // With no selected row in the list in use, printing only the selected rows is turned off.
  if (tk.SelectedCount(list.form, list.id) < 1) tk.SetEnabled(kForm, kPrintSelected, false);
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = kHelpContext;
}

void PrintForm::OnPreviewClicked() {
  const bool preview = p_.tk.Check(kForm, kPreview);
  p_.settings.Preview = preview;
  // The choice is saved at once, so it persists even if the dialog is cancelled.
  IniPut(p_.paths.IniPath, kOptionsSection, kPreviewKey, preview ? "1" : "0");
}

void PrintForm::PrintClients(bool selectedOnly) {
  // Without both services no document is started.
  if (p_.services.printMeasurer == nullptr || p_.services.printOutput == nullptr) {
    p_.PlainBox(kNoPrinting, kTitle);
    return;
  }
  Toolkit& tk = p_.tk;
  const ListRef list = p_.currentList;

  print::PrintRequest request;
  request.style = style_;
  // Row values come from the toolkit through callbacks, so ListRecNums never touches the list
  // control directly.
  request.recNums = print::ListRecNums(
      tk.RowCount(list.form, list.id),
      [&](int row) { return tk.RowValue(list.form, list.id, row); },
      [&](int after) { return tk.NextSelected(list.form, list.id, after); }, selectedOnly);
  request.scanResults = list.form == kScanResultsForm;
  request.userName = p_.settings.UserName;
  request.preview = p_.settings.Preview;
  // Both pointers may be null as far as the report is concerned, which checks them before use.
  request.history = &p_.history;
  request.cards = &p_.cards;

  print::PrintEngine engine(*p_.services.printMeasurer, *p_.services.printOutput);
  print::PrintClients(engine, p_.store, p_.clock, p_, request);
}

}  // namespace vt
