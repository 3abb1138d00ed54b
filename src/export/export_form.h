#pragma once
// The export wizard "XP": four pages over the export templates and the CSV writer.
//
//   1  choose a stored template or "Create New Template"
//   2  choose the fields and their order
//   3  rename columns in a grid that shows sample values of up to five clients
//   4  choose the target file, save the template, export
//
// The templates and their file are ExportTemplates' (export/templates.h), the writing of the
// file is CsvExporter's (export/csv_export.h), saving a template with its name dialog is
// TemplateNameForm's (export/template_name_form.h). This module is the dialog: its pages,
// the state that ties them together and the grid's in-place editor.
#include <string>
#include <vector>

#include "core/form_names.h"
#include "export/templates.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class ExportForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kExport;
  static constexpr const char* kTitle = "Ventaro Export Wizard";
  static constexpr double kFormWidth = 75.5;
  static constexpr double kFormHeight = 27.25;

  // Pages are the layers of the form; layer 0 shows on every page. The grid's editor waits
  // on a layer that is never shown.
  static constexpr int kPageTemplate = 1, kPageFields = 2, kPageRename = 3, kPageTarget = 4;
  static constexpr int kPageCount = 4;
  static constexpr int kHiddenLayer = 5;

  // Every page: the banner with the summary captions and their values.
  static constexpr int kBanner = 305;
  static constexpr int kTemplateCaption = 235, kFieldsCaption = 240, kRenameCaption = 245,
                       kTargetCaption = 250, kExportedCaption = 255;
  static constexpr int kTemplateValue = 260, kFieldsValue = 265, kRenameValue = 270,
                       kTargetValue = 275, kExportedValue = 280;
  // Page 1.
  static constexpr int kTemplateList = 100, kSelectedOnly = 105, kDelete = 110,
                       kTemplateFrame = 115;
  // Page 2.
  static constexpr int kAvailable = 120, kAddAll = 125, kAddHighlighted = 130,
                       kRemoveHighlighted = 135, kRemoveAll = 140, kSelectedFields = 145,
                       kAvailableFrame = 150, kSelectedFrame = 155, kFieldsFrame = 160;
  // Page 3.
  static constexpr int kGrid = 165, kRenameHint = 170, kRenameFrame = 175;
  // Page 4.
  static constexpr int kExportToLabel = 180, kSaveHint = 185, kTargetBox = 190, kBrowse = 195,
                       kSave = 200, kOmitHeader = 205, kExport = 210, kTargetFrame = 215,
                       kSaveFrame = 220, kOptionFrame = 225, kEncodingLabel = 310, kEncoding = 315,
                       kFormulasAsText = 320;
  // The grid's in-place editor of the "Renamed Fields" column.
  static constexpr int kEditor = 230;
  // The button row.
  static constexpr int kPrevious = 285, kNext = 290, kCancel = 295, kHelp = 300;

  // Columns of the grid.
  static constexpr int kStandardColumn = 0, kRenamedColumn = 1, kFirstSampleColumn = 2;
  static constexpr int kSampleCount = 5;

  // Help topics of the pages.
  static constexpr int kHelpTemplate = 170, kHelpFields = 180, kHelpRename = 190, kHelpTarget = 200;

  // Colour slots.
  static constexpr int kCaptionColor = 0;         // summary captions
  static constexpr int kCurrentCaptionColor = 9;  // the caption of the page on show
  static constexpr int kCellText = 0;
  static constexpr int kRenamedCellBack = 18;  // a column that has a new name
  static constexpr int kCellBack = 15;

  // Font slots of this form (the shared ones are in shell/program.h).
  static constexpr int kArrowFont = 45;   // Webdings 20 point bold: the arrow buttons
  static constexpr int kExportFont = 46;  // Tahoma 12 point bold: the Export button

  explicit ExportForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  ExportTemplates& templates() { return templates_; }
  int exportStep() const { return exportStep_; }
  bool templateChanged() const { return templateChanged_; }
  bool columnNamesChanged() const { return columnNamesChanged_; }
  bool exportComplete() const { return exportComplete_; }

 private:
  void OnLoaded();
  void OnClose(int& cancel);
  void OnClick(int id);
  void OnSelection(int id, int row);
  void OnTooltip(int id);
  void OnKey(int id, int& value);
  void OnDrawCell();

  void ChooseTemplate(int listPosition);
  void DeleteChosenTemplate();
  void FillTemplateList();
  void SyncChosenTemplate();

  std::vector<std::string> SelectedFieldItems() const;
  void SetSelectedFieldItems(const std::vector<std::string>& names);
  void AddAll();
  void AddHighlighted();
  void RemoveHighlighted();
  void RemoveAll();
  void FieldsChanged();

  void FillGrid();
  void StartEditing(int row);
  void FinishEditing();
  void CloseEditor();

  void Browse();
  void ShowTarget();
  void SaveTemplate();
  void Export();

  void Next();
  // A template of fields this program does not know opens without them; the user is told.
  void NoteDroppedFields();
  void Previous();
  void ShowPage();
  void HighlightCaption(int page, bool current);
  void ShowSummary();
  void UpdateButtons();
  int PageHelp(int page) const;
  bool AnySelectedInMainList() const;

  Program& p_;
  ExportTemplates templates_;

  int exportStep_ = kPageTemplate;
  bool templateChanged_ = false;
  bool columnNamesChanged_ = false;
  bool exportComplete_ = false;
  // The export of this target has run: Export and Cancel rest until Browse picks a file.
  bool exportedToTarget_ = false;
  // Browse picked a file that has not been exported to yet: Done rests until it is.
  bool awaitingExport_ = false;
  int chosenPosition_ = -1;  // TemplateLines position of the entry chosen on page 1, -1: none
  std::string chosenName_;   // its listed text
  int editRow_ = -1;         // grid row whose new name is being edited, -1: editor closed
};

}  // namespace vt
