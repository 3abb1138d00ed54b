/*
 * Runs the four-page export wizard: choose a template, choose and order its fields, rename columns
 * against sample clients, then pick the file and options and export. Each page is a control layer
 * numbered by exportStep_, which Next and Previous move through. ShowPage then refreshes the
 * layer, the highlighted summary caption, the summary text and the buttons. templates_ holds the
 * template being worked on and is reloaded from its stored line when page 2 opens. The flags
 * templateChanged_, columnNamesChanged_, awaitingExport_, exportedToTarget_ and exportComplete_
 * decide which buttons work and whether closing asks first. Option changes are saved to the
 * settings file at once, and Export hands a CsvExportJob to CsvExporter.
 */
#include "export/export_form.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/day_serial.h"
#include "core/ini_file.h"
#include "core/store_messages.h"
#include "core/text_util.h"
#include "export/compact_path.h"
#include "export/csv_export.h"
#include "export/export_file.h"
#include "export/template_name_form.h"
#include "gui/form_table.h"
#include "shell/main_window.h"
#include "shell/program.h"

namespace vt {
namespace {

// Every option of this form is kept under this section of the settings file, read in OnLoaded and
// written as it changes.
constexpr const char* kSettingsSection = "Export";
constexpr const char* kSelectedOnlyKey = "SelectedOnly";
constexpr const char* kOmitHeaderKey = "OmitHeader";
constexpr const char* kEncodingKey = "Encoding";
constexpr const char* kFormulasAsTextKey = "FormulasAsText";
// The choices of the encoding list, in the order of CsvEncoding.
constexpr const char* kEncodingNames[] = {"UTF-8", "UTF-8 with byte-order mark", "Windows-1252"};
// Must equal the number of kEncodingNames; a list row is cast to CsvEncoding only when it is below
// this.
constexpr int kEncodingCount = 3;
constexpr const char* kLastFileKey = "LastFile";

// Next shows this caption until the last page, where UpdateButtons switches it to kDoneCaption and
// a click closes the form.
constexpr const char* kNextCaption = "&Next";
constexpr const char* kDoneCaption = "Done";

// Symbol-font letters of the arrow buttons: ">>|", ">", "<", "|<<".
constexpr const char* kAddAllGlyph = "8";
constexpr const char* kAddGlyph = "4";
constexpr const char* kRemoveGlyph = "3";
constexpr const char* kRemoveAllGlyph = "7";

// Joined to the images folder in Design.
constexpr const char* kBannerPicture = "ExportBanner.png";

// The save-file dialog of Browse.
constexpr const char* kBrowseTitle = "Select file to receive export data";
// Alternating caption and pattern, separated by "|".
constexpr const char* kBrowseFilter =
    "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*";
constexpr const char* kBrowseExtension = "csv";

// Tooltips.
constexpr const char* kTemplateListTip = "Select a template to use for the export";
constexpr const char* kAvailableTip = "Click on a field to highlght it";
constexpr const char* kAddAllTip = "Select all fields for export";
constexpr const char* kAddTip = "Select highlighted fields for export";
constexpr const char* kRemoveTip = "Remove highlighted fields from export";
constexpr const char* kRemoveAllTip = "Remove all fields from export";
constexpr const char* kSelectedFieldsTip = "Click and drag a field to change the order";
constexpr const char* kGridTip = "Click a row in the 'Rename Field' column to change a name";
constexpr const char* kBrowseTip = "Choose the directory and file to save exported data";
constexpr const char* kSaveTip = "Save Template for future use";
constexpr const char* kExportTip = "Export selected data to file";
constexpr const char* kFormulasAsTextTip =
    "Put an apostrophe before values a spreadsheet would run as formulas";

// The columns of the grid: "VT3 Fields{15}|Renamed Fields{15}|Client 1{15}|...|Client 5{15}".
constexpr double kGridColumnWidth = 15;
// Grid columns: the standard field name, the renamed name, then one column per sample client.
const std::vector<Column> kGridColumns = {
    {"VT3 Fields", kGridColumnWidth}, {"Renamed Fields", kGridColumnWidth},
    {"Client 1", kGridColumnWidth},   {"Client 2", kGridColumnWidth},
    {"Client 3", kGridColumnWidth},   {"Client 4", kGridColumnWidth},
    {"Client 5", kGridColumnWidth}};

// Geometry in character cells. The banner picture is 604 x 88 pixels: 75.5 x 5.5 cells.
constexpr CellRect kBannerRect{0, 0, 75.5, 5.5};
// Summary lines start 0.25 cells down and are one cell apart. Captions start at 1.5 and values at
// 14.25.
constexpr double kSummaryTop = 0.25;
constexpr double kSummaryLine = 1;
constexpr double kCaptionLeft = 1.5, kCaptionWidth = 12.5;
constexpr double kValueLeft = 14.25, kValueWidth = 36.5;  // stops short of the picture's drawing

constexpr CellRect kPageFrameRect{0.75, 6, 74, 17.75};
// Page 1.
constexpr CellRect kTemplateListRect{2.5, 7.5, 70.5, 12.75};
constexpr CellRect kSelectedOnlyRect{2.5, 21.25, 30, 1.25};
constexpr CellRect kDeleteRect{62.5, 20.9, 10.5, 1.75};
// Page 2.
constexpr CellRect kAvailableFrameRect{2, 7.25, 30, 16};
constexpr CellRect kAvailableRect{3, 8.75, 28, 13.75};
constexpr CellRect kSelectedFrameRect{43.5, 7.25, 30, 16};
constexpr CellRect kSelectedFieldsRect{44.5, 8.75, 28, 13.75};
constexpr double kArrowLeft = 34.5, kArrowWidth = 6.5, kArrowHeight = 2.25;
constexpr double kArrowTop = 9.75, kArrowStep = 2.75;
// Page 3.
constexpr CellRect kGridRect{2, 7.5, 71.5, 12.75};
constexpr CellRect kRenameHintRect{2, 20.75, 71.5, 2.5};
// Page 4.
constexpr CellRect kTargetFrameRect{0.75, 6, 74, 4.5};
constexpr CellRect kExportToRect{2.25, 7.75, 7.75, 1};
constexpr CellRect kTargetBoxRect{10, 7.5, 50.5, 1.5};
constexpr CellRect kBrowseRect{62, 7.4, 11, 1.75};
constexpr CellRect kSaveFrameRect{0.75, 11, 74, 5.5};
constexpr CellRect kSaveHintRect{2.25, 12.5, 57.5, 2.75};
constexpr CellRect kSaveRect{62, 12.75, 11, 1.75};
constexpr CellRect kOptionFrameRect{0.75, 17.25, 36, 6.5};
constexpr CellRect kOmitHeaderRect{2.5, 18.5, 25, 1.25};
constexpr CellRect kFormulasAsTextRect{2.5, 20, 32.5, 1.25};
constexpr CellRect kEncodingLabelRect{2.5, 21.95, 9, 1};
constexpr CellRect kEncodingRect{11.5, 21.675, 23.5, 1.5};
constexpr CellRect kExportRect{49, 18.75, 24, 3.25};
// The button row.
constexpr double kButtonTop = 24.6, kButtonWidth = 10.5, kButtonHeight = 1.75;
constexpr double kHelpLeft = 0.75, kCancelLeft = 40.75, kPreviousLeft = 52, kNextLeft = 63.25;

using E = ExportForm;
constexpr FormRow kDialog{.title = E::kTitle, .rect = {0, 0, E::kFormWidth, E::kFormHeight}};
constexpr int kRegular = font::kRegular, kBold = font::kBold;
constexpr int kTemplatePage = E::kPageTemplate, kFieldsPage = E::kPageFields,
              kRenamePage = E::kPageRename, kTargetPage = E::kPageTarget;
constexpr CellRect CaptionRect(int line) {
  return {kCaptionLeft, kSummaryTop + line * kSummaryLine, kCaptionWidth, kSummaryLine};
}
constexpr CellRect ValueRect(int line) {
  return {kValueLeft, kSummaryTop + line * kSummaryLine, kValueWidth, kSummaryLine};
}
// Arrow button n stands n × 2.75 below 9.75, so the fourth (n = 3) has its top at 18.
constexpr CellRect ArrowRect(int n) {
  return {kArrowLeft, kArrowTop + n * kArrowStep, kArrowWidth, kArrowHeight};
}
constexpr CellRect ButtonRect(double col) { return {col, kButtonTop, kButtonWidth, kButtonHeight}; }

// Each row gives kind, id, caption, rect, style flags, font and, when present, the page layer.
// Rows without a layer belong to every page.
constexpr ControlRow kControls[] = {
    // Every page: the banner and the summary on it.
    {Ctl::Picture, E::kBanner, "", kBannerRect, 0, kRegular},
    {Ctl::Label, E::kTemplateCaption, "Export Template:", CaptionRect(0), 0, kBold},
    {Ctl::Label, E::kTemplateValue, "", ValueRect(0), 0, kBold},
    {Ctl::Label, E::kFieldsCaption, "Fields Selected:", CaptionRect(1), 0, kBold},
    {Ctl::Label, E::kFieldsValue, "", ValueRect(1), 0, kBold},
    {Ctl::Label, E::kRenameCaption, "Rename Fields:", CaptionRect(2), 0, kBold},
    {Ctl::Label, E::kRenameValue, "", ValueRect(2), 0, kBold},
    {Ctl::Label, E::kTargetCaption, "Export Target:", CaptionRect(3), 0, kBold},
    {Ctl::Label, E::kTargetValue, "", ValueRect(3), 0, kBold},
    {Ctl::Label, E::kExportedCaption, "Clients Exported:", CaptionRect(4), 0, kBold},
    {Ctl::Label, E::kExportedValue, "", ValueRect(4), 0, kBold},
    // Page 1: the template.
    {Ctl::Frame, E::kTemplateFrame, "Select Export Template", kPageFrameRect, 0, kRegular,
     kTemplatePage},
    {Ctl::ListBox, E::kTemplateList, "", kTemplateListRect, style::kVScroll, kRegular,
     kTemplatePage},
    {Ctl::CheckBox, E::kSelectedOnly, "Export Selected Clients Only", kSelectedOnlyRect, 0,
     kRegular, kTemplatePage},
    {Ctl::Button, E::kDelete, "&Delete", kDeleteRect, 0, kRegular, kTemplatePage},
    // Page 2: the fields.
    {Ctl::Frame, E::kFieldsFrame, "Select Export Fields", kPageFrameRect, 0, kRegular, kFieldsPage},
    {Ctl::Frame, E::kAvailableFrame, "Available Fields", kAvailableFrameRect, 0, kRegular,
     kFieldsPage},
    {Ctl::Frame, E::kSelectedFrame, "Selected Fields", kSelectedFrameRect, 0, kRegular,
     kFieldsPage},
    {Ctl::ListBox, E::kAvailable, "", kAvailableRect, style::kMultiSelect | style::kVScroll,
     kRegular, kFieldsPage},
    {Ctl::Button, E::kAddAll, kAddAllGlyph, ArrowRect(0), 0, E::kArrowFont, kFieldsPage},
    {Ctl::Button, E::kAddHighlighted, kAddGlyph, ArrowRect(1), 0, E::kArrowFont, kFieldsPage},
    {Ctl::Button, E::kRemoveHighlighted, kRemoveGlyph, ArrowRect(2), 0, E::kArrowFont, kFieldsPage},
    {Ctl::Button, E::kRemoveAll, kRemoveAllGlyph, ArrowRect(3), 0, E::kArrowFont, kFieldsPage},
    {Ctl::ListBox, E::kSelectedFields, "", kSelectedFieldsRect,
     style::kDragReorder | style::kVScroll, kRegular, kFieldsPage},
    // Page 3: the rename grid.
    {Ctl::Frame, E::kRenameFrame, "Rename Fields", kPageFrameRect, 0, kRegular, kRenamePage},
    {Ctl::ReportList, E::kGrid, "", kGridRect, style::kGridLines, kRegular, kRenamePage},
    {Ctl::Label, E::kRenameHint,
     "Click on a row in the 'Renamed Fields' column to change a name.  Otherwise, skip this "
     "step by clicking 'Next'.",
     kRenameHintRect, style::kCentered | style::kMultiLine, kRegular, kRenamePage},
    // Page 4: the target, the template, the export.
    {Ctl::Frame, E::kTargetFrame, "Export File Path and Name", kTargetFrameRect, 0, kRegular,
     kTargetPage},
    {Ctl::Label, E::kExportToLabel, "Export To:", kExportToRect, 0, kRegular, kTargetPage},
    {Ctl::TextBox, E::kTargetBox, "", kTargetBoxRect, style::kReadOnly, kRegular, kTargetPage},
    {Ctl::Button, E::kBrowse, "Browse", kBrowseRect, 0, kRegular, kTargetPage},
    {Ctl::Frame, E::kSaveFrame, "Save Template", kSaveFrameRect, 0, kRegular, kTargetPage},
    {Ctl::Label, E::kSaveHint,
     "Save this template for future exports if it will be re-used.  Unsaved templates will be "
     "lost.",
     kSaveHintRect, style::kMultiLine, kRegular, kTargetPage},
    {Ctl::Button, E::kSave, "Save", kSaveRect, 0, kRegular, kTargetPage},
    {Ctl::Frame, E::kOptionFrame, "Export Option", kOptionFrameRect, 0, kRegular, kTargetPage},
    {Ctl::CheckBox, E::kOmitHeader, "Omit Header Row", kOmitHeaderRect, 0, kRegular, kTargetPage},
    {Ctl::CheckBox, E::kFormulasAsText, "Keep Formulas as Text", kFormulasAsTextRect, 0, kRegular,
     kTargetPage},
    {Ctl::Label, E::kEncodingLabel, "Encoding:", kEncodingLabelRect, 0, kRegular, kTargetPage},
    {Ctl::DropDown, E::kEncoding, "", kEncodingRect, 0, kRegular, kTargetPage},
    {Ctl::Button, E::kExport, "Export", kExportRect, 0, E::kExportFont, kTargetPage},
    // The button row, left to right.
    {Ctl::Button, E::kHelp, "&Help", ButtonRect(kHelpLeft), 0, kRegular},
    {Ctl::Button, E::kCancel, "&Cancel", ButtonRect(kCancelLeft), 0, kRegular},
    {Ctl::Button, E::kPrevious, "&Previous", ButtonRect(kPreviousLeft), 0, kRegular},
    {Ctl::Button, E::kNext, kNextCaption, ButtonRect(kNextLeft), 0, kRegular},
    // The grid's editor, last so that it stands in front of the grid when it shows.
    {Ctl::TextBox, E::kEditor, "", {0, 0, kGridColumnWidth, 1}, 0, kRegular, E::kHiddenLayer},
};
// A repeated id fails the build instead of making two controls answer to one id.
static_assert(DistinctIds(kControls));

// Applied once in Design; only the target box's tooltip is changed later, by OnTooltip.
constexpr std::pair<int, const char*> kTips[] = {{E::kTemplateList, kTemplateListTip},
                                                 {E::kAvailable, kAvailableTip},
                                                 {E::kAddAll, kAddAllTip},
                                                 {E::kAddHighlighted, kAddTip},
                                                 {E::kRemoveHighlighted, kRemoveTip},
                                                 {E::kRemoveAll, kRemoveAllTip},
                                                 {E::kSelectedFields, kSelectedFieldsTip},
                                                 {E::kGrid, kGridTip},
                                                 {E::kBrowse, kBrowseTip},
                                                 {E::kSave, kSaveTip},
                                                 {E::kExport, kExportTip},
                                                 {E::kFormulasAsText, kFormulasAsTextTip}};

}  // namespace

// templates_ works on the templates kept under the exports path.
ExportForm::ExportForm(Program& program)
    : p_(program), templates_(program.paths.ExportsPath, program) {}

// kDialog supplies the title and the whole-form size in cells.
FormSpec ExportForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

// The fonts are defined before AddControls, whose rows name kArrowFont and kExportFont. Then come
// the picture, the grid columns and the tooltips.
void ExportForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  tk.DefineFont(kArrowFont, {"Webdings", 20, true, false, true});
  tk.DefineFont(kExportFont, {"Tahoma", 12, true});
  AddControls(tk, form, kControls);
  tk.SetPicture(form, kBanner, p_.paths.ImagesFolder + kBannerPicture);
  tk.SetColumns(form, kGrid, kGridColumns);
  for (const auto& [id, tip] : kTips) tk.SetTooltip(form, id, tip);
}

// id 0 is the form itself, which answers loading and the close request. For controls, value
// carries the row for clicks and selections, the list row for a change, or the key code, which
// OnKey may rewrite.
void ExportForm::Events(const std::string& /*form*/, int id, Event code, int& value, int& cancel) {
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    if (code == Event::Close) OnClose(cancel);
    return;
  }
  switch (code) {
    case Event::Click:
      if (id == kGrid) {
        StartEditing(value);
      } else {
        OnClick(id);
      }
      break;
    case Event::DoubleClick:
      if (id == kAvailable) AddHighlighted();
      if (id == kSelectedFields) RemoveHighlighted();
      break;
    case Event::SelectionChanged: OnSelection(id, value); break;
    case Event::Change:
      // The encoding is saved as soon as it changes; a row outside the list, such as -1, is
      // ignored.
      if (id == kEncoding && value >= 0 && value < kEncodingCount) {
        IniPut(p_.paths.IniPath, kSettingsSection, kEncodingKey,
               CsvEncodingKey(static_cast<CsvEncoding>(value)));
      }
      break;
    case Event::Tooltip: OnTooltip(id); break;
    case Event::Key: OnKey(id, value); break;
    case Event::DrawRow:
      if (id == kGrid) OnDrawCell();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- opening and closing

bool ExportForm::AnySelectedInMainList() const {
  // Reads the selection of the main window's list, not of this form.
  return p_.tk.SelectedCount(MainWindow::kForm, MainWindow::kList) > 0;
}

// Every flag, choice and the editor row are reset on each load, and an empty template is opened
// until one is chosen.
void ExportForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  exportComplete_ = false;
  templateChanged_ = false;
  columnNamesChanged_ = false;
  exportedToTarget_ = false;
  awaitingExport_ = false;
  exportStep_ = kPageTemplate;
  chosenPosition_ = -1;
  chosenName_.clear();
  editRow_ = -1;
  templates_.CurrentTemplateIndex = 0;
  templates_.SelectedTemplateLine.clear();
  // An empty line gives an empty template, so nothing from a template is in use before page 1 is
  // answered.
  templates_.OpenTemplate("");

  // Without a selection in the main list there is nothing to limit the export to; the
  // setting keeps its value for the next time.
  Settings& s = p_.settings;
  if (!AnySelectedInMainList()) {
    s.SelectedOnly = false;
    tk.SetEnabled(kForm, kSelectedOnly, false);
  } else {
    // The saved choice applies only when there is a selection to limit the export to.
    s.SelectedOnly = LowBit(IniGet(p_.paths.IniPath, kSettingsSection, kSelectedOnlyKey, "0"));
  }
  s.OmitHeader = LowBit(IniGet(p_.paths.IniPath, kSettingsSection, kOmitHeaderKey, "0"));
  tk.SetCheck(kForm, kSelectedOnly, s.SelectedOnly);
  tk.SetCheck(kForm, kOmitHeader, s.OmitHeader);
  // On unless turned off (for a program that reads the file back and needs the values bare).
  tk.SetCheck(kForm, kFormulasAsText,
              LowBit(IniGet(p_.paths.IniPath, kSettingsSection, kFormulasAsTextKey, "1")));
  // The file's encoding, as chosen last time (UTF-8 unless another was chosen).
  tk.ClearRows(kForm, kEncoding);
  // Rows are added in CsvEncoding order, so the enum value read from settings is the row to show;
  // "Windows-1252" gives row 2.
  for (const char* name : kEncodingNames) tk.AddRow(kForm, kEncoding, name);
  tk.SetCurrentRow(kForm, kEncoding,
                   static_cast<int>(CsvEncodingFromKey(
                       IniGet(p_.paths.IniPath, kSettingsSection, kEncodingKey, "UTF-8"))));

  templates_.LoadTemplates();
  FillTemplateList();
  tk.ClearRows(kForm, kAvailable);
  // The available list always holds every export field in standard order.
  for (const char* name : ExportFieldNames) tk.AddRow(kForm, kAvailable, name);

  // The wizard starts on page 1 with its caption highlighted and its help topic current.
  tk.ShowLayer(kForm, kPageTemplate);
  HighlightCaption(kPageTemplate, true);
  UpdateButtons();
  tk.AddAccelerator(kForm, kHelpAccelerator);
  p_.helpContext = kHelpTemplate;
}

void ExportForm::OnClose(int& cancel) {
  // Once an export has run, closing asks nothing.
  if (exportComplete_) return;
  MarkupArgs box;
  box.parent = kForm;
  box.title = "Abort Export?";
  box.message = "The export process is not complete.|Are you SURE you want to exit?{f10}";
  box.buttons = "*{G,f7}|&Yes, I'm Sure|&No, Continue Wizard";
  box.preset = 2;
  box.style = "C";
  constexpr int kContinueWizard = 2;
  // Any other answer, "Yes" included, lets the form close; setting cancel to 1 keeps it open.
  if (p_.MarkupMsgBox(box) == kContinueWizard) cancel = 1;
}

// ---------------------------------------------------------------- events

void ExportForm::OnClick(int id) {
  Toolkit& tk = p_.tk;
  switch (id) {
    case kSelectedOnly:
      // Also kept in settings, where FillGrid's samples and Export read it.
      p_.settings.SelectedOnly = tk.Check(kForm, kSelectedOnly);
      IniPut(p_.paths.IniPath, kSettingsSection, kSelectedOnlyKey,
             p_.settings.SelectedOnly ? "1" : "0");
      break;
    case kOmitHeader:
      p_.settings.OmitHeader = tk.Check(kForm, kOmitHeader);
      IniPut(p_.paths.IniPath, kSettingsSection, kOmitHeaderKey,
             p_.settings.OmitHeader ? "1" : "0");
      break;
    case kFormulasAsText:
      // Kept only in the settings file; Export reads the checkbox itself.
      IniPut(p_.paths.IniPath, kSettingsSection, kFormulasAsTextKey,
             tk.Check(kForm, kFormulasAsText) ? "1" : "0");
      break;
    case kDelete: DeleteChosenTemplate(); break;
    case kAddAll: AddAll(); break;
    case kAddHighlighted: AddHighlighted(); break;
    case kRemoveHighlighted: RemoveHighlighted(); break;
    case kRemoveAll: RemoveAll(); break;
    case kBrowse: Browse(); break;
    case kSave: SaveTemplate(); break;
    case kExport: Export(); break;
    case kNext: Next(); break;
    case kPrevious: Previous(); break;
    case kCancel: tk.CloseForm(kForm); break;
    case kHelp:
    // Both the Help button and kHelpCommand show the topic of the current page.
    case kHelpCommand: p_.ShowHelpTopic(p_.helpContext); break;
    default: break;
  }
}

void ExportForm::OnSelection(int id, int row) {
  Toolkit& tk = p_.tk;
  switch (id) {
    case kTemplateList:
      // A row of -1, with no current row, is ignored.
      if (row >= 0) ChooseTemplate(row);
      break;
    case kAvailable:
      tk.SetEnabled(kForm, kAddHighlighted, tk.SelectedCount(kForm, kAvailable) > 0);
      break;
    case kSelectedFields:
      // A drag to a new place shows up as a selection change.
      tk.SetEnabled(kForm, kRemoveHighlighted, tk.SelectedCount(kForm, kSelectedFields) > 0);
      // Any change here marks the template changed, so Save is offered on page 4.
      templateChanged_ = true;
      break;
    default: break;
  }
}

void ExportForm::OnTooltip(int id) {
  if (id != kTargetBox) return;  // the others keep the tooltips set when the form was built
  Toolkit& tk = p_.tk;
  const std::string& target = templates_.TargetPath;
  // Uses the same fit test as CompactPath (box width less one): the tooltip holds the whole path
  // only when the box shows it shortened.
  const bool clipped =
      tk.TextWidth(font::kRegular, target) > tk.ControlRect(kForm, kTargetBox).width - 1;
  tk.SetTooltip(kForm, kTargetBox, clipped ? target : "");
}

void ExportForm::OnKey(int id, int& value) {
  if (id != kEditor) return;
  if (value == key::kEnter || value == key::kTab) {
    // The key is swallowed so the editor does not act on it itself. Enter and Tab keep the typed
    // name.
    value = key::kNone;
    FinishEditing();
  } else if (value == key::kEscape) {
    // Escape leaves the editor and keeps the name the column had.
    value = key::kNone;
    CloseEditor();
  }
}

void ExportForm::OnDrawCell() {
  Toolkit& tk = p_.tk;
  const DrawTarget draw = tk.CurrentDraw();
  int back = kCellBack;
  // A renamed cell whose entry has a new name gets kRenamedCellBack. Rows beyond FieldEntries, and
  // every other column, use kCellBack.
  if (draw.column == kRenamedColumn && draw.row >= 0 &&
      static_cast<size_t>(draw.row) < templates_.FieldEntries.size() &&
      !EntryNewName(templates_.FieldEntries[draw.row]).empty())
    back = kRenamedCellBack;
  tk.SetDrawColors(kCellText, back);
}

// ---------------------------------------------------------------- page 1: the template

void ExportForm::FillTemplateList() {
  Toolkit& tk = p_.tk;
  tk.ClearRows(kForm, kTemplateList);
  for (const ListedTemplate& t : templates_.Listing) tk.AddRow(kForm, kTemplateList, t.name);
  // With no current row, Next stays off until the user picks a template, because chosenPosition_
  // is still -1.
  tk.SetCurrentRow(kForm, kTemplateList, -1);
  tk.SelectAll(kForm, kTemplateList, false);
}

void ExportForm::ChooseTemplate(int listPosition) {
  // Negative rows are filtered out by OnSelection; any row past the listing returns here.
  if (static_cast<size_t>(listPosition) >= templates_.Listing.size()) return;
  const ListedTemplate& chosen = templates_.Listing[listPosition];
  // The list row and the template's stored position can differ, and templates_ works by position.
  chosenPosition_ = chosen.position;
  chosenName_ = chosen.name;
  SyncChosenTemplate();
  ShowSummary();
  UpdateButtons();
}

// The template in use follows the entry chosen on page 1, read from its line as it is stored
// now: a template saved on page 4 (in place or as a new one) is not overwritten by the next
// save of the template chosen here, and going back to page 1 shows what is in the file.
void ExportForm::SyncChosenTemplate() {
  // With none chosen (-1), position 0 is used.
  const int position = std::max(chosenPosition_, 0);
  templates_.CurrentTemplateIndex = position;
  // The line is reread from storage every time, so a save made on page 4 is what page 2 opens.
  templates_.SelectedTemplateLine = templates_.Line(position);
}

void ExportForm::DeleteChosenTemplate() {
  // Position 0 can never be deleted; UpdateButtons enables Delete only above 0.
  if (chosenPosition_ <= 0) return;
  SyncChosenTemplate();
  // A result of 0 means nothing was deleted, so the choice and the list stay as they are.
  if (templates_.DeleteTemplate(chosenName_) == 0) return;
  chosenPosition_ = -1;
  chosenName_.clear();
  templates_.SelectedTemplateLine.clear();
  FillTemplateList();
  p_.tk.SetText(kForm, kTemplateValue, "");
  UpdateButtons();
}

// ---------------------------------------------------------------- page 2: the fields

std::vector<std::string> ExportForm::SelectedFieldItems() const {
  const Toolkit& tk = p_.tk;
  std::vector<std::string> items;
  const int rows = tk.RowCount(kForm, kSelectedFields);
  items.reserve(rows);
  // Returns the names in the order shown, which drags may have changed; this order becomes the
  // file's column order.
  for (int r = 0; r < rows; ++r) items.push_back(tk.Cell(kForm, kSelectedFields, r, 0));
  return items;
}

void ExportForm::SetSelectedFieldItems(const std::vector<std::string>& names) {
  Toolkit& tk = p_.tk;
  tk.ClearRows(kForm, kSelectedFields);
  for (const std::string& name : names) tk.AddRow(kForm, kSelectedFields, name);
}

void ExportForm::AddAll() {
  // Replaces the list with every field in standard order, dropping any custom order or selection.
  std::vector<std::string> all(ExportFieldNames.begin(), ExportFieldNames.end());
  SetSelectedFieldItems(all);
  p_.tk.SelectAll(kForm, kAvailable, false);
  FieldsChanged();
}

void ExportForm::AddHighlighted() {
  Toolkit& tk = p_.tk;
  std::vector<std::string> items = SelectedFieldItems();
  for (int r = tk.NextSelected(kForm, kAvailable, -1); r >= 0;
       r = tk.NextSelected(kForm, kAvailable, r)) {
    const std::string name = tk.Cell(kForm, kAvailable, r, 0);
    // A field already chosen is skipped, so each name appears once; new ones go to the end.
    if (std::find(items.begin(), items.end(), name) != items.end()) continue;
    items.push_back(name);
    tk.AddRow(kForm, kSelectedFields, name);
  }
  tk.SelectAll(kForm, kAvailable, false);
  FieldsChanged();
}

void ExportForm::RemoveHighlighted() {
  Toolkit& tk = p_.tk;
  // Only the first selected row is removed; unlike the available list, this list has no
  // kMultiSelect style.
  const int row = tk.NextSelected(kForm, kSelectedFields, -1);
  if (row >= 0) tk.RemoveRow(kForm, kSelectedFields, row);
  tk.SelectAll(kForm, kSelectedFields, false);
  FieldsChanged();
}

void ExportForm::RemoveAll() {
  p_.tk.ClearRows(kForm, kSelectedFields);
  FieldsChanged();
}

void ExportForm::FieldsChanged() {
  // Any change to the fields marks the template changed and refreshes the field count and the
  // state of Next.
  templateChanged_ = true;
  ShowSummary();
  UpdateButtons();
}

// ---------------------------------------------------------------- page 3: the rename grid

void ExportForm::FillGrid() {
  Toolkit& tk = p_.tk;
  CloseEditor();  // the rows it stood on are built anew
  // Redraw stays off while rows and samples fill and is turned on at the end.
  tk.SetRedraw(kForm, kGrid, false);
  tk.ClearRows(kForm, kGrid);
  const std::vector<std::string>& entries = templates_.FieldEntries;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Row i of the grid stands for FieldEntries[i] and for numbers[i] below, so sample values land
    // on their field's row.
    const int row = tk.AddRow(kForm, kGrid, StandardFieldName(EntryFieldNumber(entries[i])));
    tk.SetCell(kForm, kGrid, row, kRenamedColumn, EntryNewName(entries[i]));
  }

  // Samples: the first clients of the main list as the user sees it (only its selected rows
  // with "Export Selected Clients Only"); rows beyond the fifth loaded client are not read.
  const std::vector<int> numbers = templates_.FieldNumbers();
  const bool selectedOnly = p_.settings.SelectedOnly;
  // Without a database there is nothing to show (and no point asking every row).
  const int rows = p_.store.IsOpen() ? tk.RowCount(MainWindow::kForm, MainWindow::kList) : 0;
  int loaded = 0;
  ClientRecord sample;
  ClientCard card;
  // Cards are read only when a card field is chosen and the card tables are ready.
  const bool withCard = p_.cards.Ready() && NeedsCard(numbers);
  // Walks either the selected rows through NextSelected or every row from 0. It stops after the
  // last row or after kSampleCount loaded samples.
  for (int r = selectedOnly ? tk.NextSelected(MainWindow::kForm, MainWindow::kList, -1) : 0;
       r >= 0 && r < rows && loaded < kSampleCount;
       r = selectedOnly ? tk.NextSelected(MainWindow::kForm, MainWindow::kList, r) : r + 1) {
    // Past-due rows carry their RecNum negated.
    const int64_t recNum = RecNumOf(tk.RowValue(MainWindow::kForm, MainWindow::kList, r));
    // A record number beyond int, or a client that fails to load, is skipped without using a
    // column.
    if (recNum > INT32_MAX || !LoadClient(p_.store, p_, static_cast<int>(recNum), sample)) continue;
    // Unlike the export, a card that fails to load gives the sample empty card fields instead of
    // leaving it out.
    if (withCard && !p_.cards.Load(static_cast<int>(recNum), card).ok()) card = ClientCard();
    // The n-th loaded client fills column kFirstSampleColumn + n - 1, so the third goes to
    // kFirstSampleColumn + 2.
    const int column = kFirstSampleColumn + loaded;
    ++loaded;
    for (size_t i = 0; i < numbers.size(); ++i) {
      tk.SetCell(kForm, kGrid, static_cast<int>(i), column,
                 ExportFieldValue(numbers[i], sample, static_cast<int>(recNum), &p_.history,
                                  withCard ? &card : nullptr));
    }
  }
  tk.SetRedraw(kForm, kGrid, true);
}

void ExportForm::StartEditing(int row) {
  Toolkit& tk = p_.tk;
  // Only clicks in the renamed column open the editor.
  if (tk.ClickedColumn(kForm, kGrid) != kRenamedColumn) return;
  if (row < 0 || static_cast<size_t>(row) >= templates_.FieldEntries.size()) return;
  // One edit at a time: a click while the editor is open does nothing.
  if (editRow_ >= 0) return;  // already editing
  editRow_ = row;
  // The editor is laid over the clicked cell and moved onto the rename page's layer so it shows in
  // front of the grid.
  tk.MoveControl(kForm, kEditor, tk.CellBounds(kForm, kGrid, row, kRenamedColumn));
  tk.SetControlLayer(kForm, kEditor, kPageRename);
  tk.SetText(kForm, kEditor, tk.Cell(kForm, kGrid, row, kRenamedColumn));
  tk.SetFocus(kForm, kEditor);
}

void ExportForm::FinishEditing() {
  if (editRow_ < 0) return;
  Toolkit& tk = p_.tk;
  const std::string name = tk.Text(kForm, kEditor);
  const size_t row = static_cast<size_t>(editRow_);
  // A name another row already uses keeps the editor open with the typed text.
  if (ColumnNameTaken(templates_.FieldEntries, row, name)) {
    MarkupArgs box;
    box.parent = kForm;
    box.title = "Duplicate Export Text";
    box.message = "The column designation \"" + MarkupLiteral(name) + "\" already exists.{f10,t4}";
    box.detail = "Please enter a different name for this field.{f7}";
    box.buttons = "OK{f7}";
    box.preset = 1;
    box.style = "C";
    p_.MarkupMsgBox(box);
    tk.SetFocus(kForm, kEditor);
    return;
  }
  if (!IsStorableTemplateText(name)) {
    // The templates file could not keep it: refused now rather than when saving.
    ShowUnstorableName(p_, kForm, name);
    tk.SetFocus(kForm, kEditor);
    return;
  }
  // The editor closes first; then both the template entry and the grid cell take the new name.
  CloseEditor();
  templates_.RenameEntry(row, name);
  tk.SetCell(kForm, kGrid, static_cast<int>(row), kRenamedColumn, name);
  columnNamesChanged_ = true;
  templateChanged_ = true;
  ShowSummary();
  tk.SetFocus(kForm, kGrid);
}

void ExportForm::CloseEditor() {
  if (editRow_ < 0) return;
  // editRow_ of -1 means no editor is open. The editor goes back to the hidden layer and the
  // current page's layer is shown again.
  editRow_ = -1;
  p_.tk.SetControlLayer(kForm, kEditor, kHiddenLayer);
  p_.tk.ShowLayer(kForm, exportStep_);
}

// ---------------------------------------------------------------- page 4: target and export

void ExportForm::ShowTarget() {
  Toolkit& tk = p_.tk;
  const std::string& target = templates_.TargetPath;
  // Shortened to the box's width as measured in the regular font.
  tk.SetText(kForm, kTargetBox,
             CompactPath(target, tk.ControlRect(kForm, kTargetBox).width,
                         [&tk](const std::string& s) { return tk.TextWidth(font::kRegular, s); }));
}

void ExportForm::Browse() {
  Toolkit& tk = p_.tk;
  const std::string& target = templates_.TargetPath;
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kBrowseTitle;
  dialog.filter = kBrowseFilter;
  dialog.defaultExt = kBrowseExtension;
  dialog.folder = p_.paths.DataFolder;
  // Only "/" is looked for here; backslash paths are handled by the Windows branch first.
  const size_t slash = target.rfind('/');
  if (xp::IsWindowsStylePath(target)) {
    // A path from a Windows computer: its file name, in a folder of this one.
    dialog.file = xp::FileNameOfAnyPath(target);
  } else if (slash != std::string::npos) {
    // A folder that is gone (or a path from another system) opens the data folder instead.
    struct stat st {};
    const std::string folder = target.substr(0, slash + 1);
    // The target's folder is opened only when it still exists as a folder; otherwise the data
    // folder is.
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dialog.folder = folder;
    dialog.file = target.substr(slash + 1);
  } else {
    dialog.file = target;
  }
  const std::string chosen = tk.SaveFileDialog(dialog);
  // An empty result means the dialog was cancelled, and nothing changes.
  if (chosen.empty()) return;

  templates_.TargetPath = chosen;
  ShowTarget();
  ShowSummary();
  exportedToTarget_ = false;
  // awaitingExport_ keeps Done off until Export runs, and clearing exportedToTarget_ lets the new
  // file be exported.
  awaitingExport_ = true;
  tk.SetEnabled(kForm, kExport, true);
  tk.SetEnabled(kForm, kSave, true);
  tk.SetEnabled(kForm, kCancel, true);
  tk.SetEnabled(kForm, kNext, false);
}

void ExportForm::SaveTemplate() {
  const int result =
      p_.Module<TemplateNameForm>().SaveTemplateChoice(templates_, kForm, kRenameValue);
  // Only a stored template clears the change flags and turns Save off.
  if (result != TemplateNameForm::kStored) return;
  columnNamesChanged_ = false;
  templateChanged_ = false;
  p_.tk.SetEnabled(kForm, kSave, false);
}

void ExportForm::Export() {
  Toolkit& tk = p_.tk;
  CsvExportJob job;
  job.headerNames = templates_.HeaderNames();
  job.fieldNumbers = templates_.FieldNumbers();
  // The row values in the main list's order, only its selected rows when SelectedOnly is on.
  job.rowValues = p_.Module<MainWindow>().ListRecNums(p_.settings.SelectedOnly);
  job.omitHeader = p_.settings.OmitHeader;
  job.history = &p_.history;
  job.cards = &p_.cards;
  job.formulasAsText = tk.Check(kForm, kFormulasAsText);
  const int encoding = tk.CurrentRow(kForm, kEncoding);
  // A row of -1 or any row past the list falls back to UTF-8.
  job.encoding = encoding >= 0 && encoding < kEncodingCount ? static_cast<CsvEncoding>(encoding)
                                                            : CsvEncoding::Utf8;
  CsvExporter exporter(p_.store, p_);
  // ExportToFile has already shown its box, so only the count is set to 0.
  if (exporter.ExportToFile(templates_.TargetPath, job) == 0) {
    tk.SetText(kForm, kExportedValue, "0");
    return;
  }
  // The path is remembered under LastFile only after a successful export.
  IniPut(p_.paths.IniPath, kSettingsSection, kLastFileKey, templates_.TargetPath);
  tk.SetText(kForm, kExportedValue, std::to_string(exporter.ExportedCount));
  // exportComplete_ stops the close prompt. Cancel goes off and Done comes on.
  exportComplete_ = true;
  exportedToTarget_ = true;
  awaitingExport_ = false;
  tk.SetEnabled(kForm, kExport, false);
  tk.SetEnabled(kForm, kCancel, false);
  tk.SetEnabled(kForm, kNext, true);
}

// ---------------------------------------------------------------- moving between pages

void ExportForm::NoteDroppedFields() {
  if (templates_.DroppedEntries.empty()) return;
  std::string numbers;
  for (const std::string& entry : templates_.DroppedEntries) {
    if (!numbers.empty()) numbers += ", ";
    // Each dropped entry is listed by its text before kEntrySeparator.
    numbers += entry.substr(0, entry.find(kEntrySeparator));
  }
  p_.PlainBox("The template \"" + templates_.TemplateName + "\" names fields this version does " +
                  "not know (" + numbers + "). They have been left out; the other fields are " +
                  "ready to export.",
              "Template Fields");
}

void ExportForm::Next() {
  if (exportStep_ == kPageTarget) {
    // On the target page the button reads Done and closes the form.
    p_.tk.CloseForm(kForm);
    return;
  }
  HighlightCaption(exportStep_, false);
  // Before leaving page 2, the shown field list is stored into the template, so pages 3 and 4 use
  // that order.
  if (exportStep_ == kPageFields) templates_.FieldEntriesFromSelection(SelectedFieldItems());
  ++exportStep_;
  switch (exportStep_) {
    case kPageFields:
      // Always the template as stored: changes made since are dropped.
      SyncChosenTemplate();
      // Reopening from the stored line means that going back to page 1 and forward again drops any
      // unsaved field or name changes.
      templates_.OpenTemplate(templates_.SelectedTemplateLine);
      NoteDroppedFields();
      SetSelectedFieldItems(templates_.SelectedFieldNames());
      break;
    case kPageRename: FillGrid(); break;
    case kPageTarget: {
      Toolkit& tk = p_.tk;
      const bool hasTarget = !templates_.TargetPath.empty();
      ShowTarget();
      // Export is offered when there is a target not yet exported to. Save is offered when the
      // template has changed and has a target.
      tk.SetEnabled(kForm, kExport, hasTarget && !exportedToTarget_);
      tk.SetEnabled(kForm, kSave, templateChanged_ && hasTarget);
      break;
    }
    default: break;
  }
  // The help topic follows the new page.
  p_.helpContext = PageHelp(exportStep_);
  ShowPage();
}

void ExportForm::Previous() {
  // There is no page before the first.
  if (exportStep_ <= kPageTemplate) return;
  HighlightCaption(exportStep_, false);
  --exportStep_;
  p_.helpContext = PageHelp(exportStep_);
  ShowPage();
}

void ExportForm::ShowPage() {
  p_.tk.ShowLayer(kForm, exportStep_);
  HighlightCaption(exportStep_, true);
  ShowSummary();
  UpdateButtons();
}

int ExportForm::PageHelp(int page) const {
  switch (page) {
    case kPageFields: return kHelpFields;
    case kPageRename: return kHelpRename;
    case kPageTarget: return kHelpTarget;
    default: return kHelpTemplate;
  }
}

void ExportForm::HighlightCaption(int page, bool current) {
  // The caption id is computed from the page: page 3 gives kTemplateCaption + 10.
  p_.tk.SetColors(kForm, kTemplateCaption + 5 * (page - 1),
                  current ? kCurrentCaptionColor : kCaptionColor, -1);
}

void ExportForm::ShowSummary() {
  Toolkit& tk = p_.tk;
  switch (exportStep_) {
    case kPageTemplate:
      // On page 1 the name shows only once a template is chosen; the other summary lines keep
      // their last text.
      if (chosenPosition_ >= 0) tk.SetText(kForm, kTemplateValue, chosenName_);
      break;
    case kPageFields:
      tk.SetText(kForm, kFieldsValue, std::to_string(tk.RowCount(kForm, kSelectedFields)));
      break;
    // Shows "Yes" while a column name has been changed since the last stored save.
    case kPageRename: tk.SetText(kForm, kRenameValue, columnNamesChanged_ ? "Yes" : "No"); break;
    case kPageTarget:
      // Measured in the bold font, since the summary values use kBold.
      tk.SetText(kForm, kTargetValue,
                 CompactPath(templates_.TargetPath, tk.ControlRect(kForm, kTargetValue).width,
                             [&tk](const std::string& s) { return tk.TextWidth(font::kBold, s); }));
      break;
    default: break;
  }
}

void ExportForm::UpdateButtons() {
  Toolkit& tk = p_.tk;
  tk.SetEnabled(kForm, kPrevious, exportStep_ > kPageTemplate);
  tk.SetText(kForm, kNext, exportStep_ == kPageTarget ? kDoneCaption : kNextCaption);
  switch (exportStep_) {
    case kPageTemplate:
      // Next needs a chosen template, and Delete needs one past position 0.
      tk.SetEnabled(kForm, kNext, chosenPosition_ >= 0);
      tk.SetEnabled(kForm, kDelete, chosenPosition_ > 0);
      break;
    case kPageFields:
      // Next needs at least one selected field.
      tk.SetEnabled(kForm, kNext, tk.RowCount(kForm, kSelectedFields) > 0);
      tk.SetEnabled(kForm, kAddHighlighted, tk.SelectedCount(kForm, kAvailable) > 0);
      tk.SetEnabled(kForm, kRemoveHighlighted, tk.SelectedCount(kForm, kSelectedFields) > 0);
      break;
    // Renaming is optional, so Next is always on here.
    case kPageRename: tk.SetEnabled(kForm, kNext, true); break;
    case kPageTarget:
      // "Done" rests while a file chosen with Browse waits for its export.
      tk.SetEnabled(kForm, kNext, !awaitingExport_);
      break;
    default: break;
  }
  // Cancel goes off once the file has been written; Done then closes the form.
  tk.SetEnabled(kForm, kCancel, !exportedToTarget_);
}

}  // namespace vt
