#pragma once
// The contact import wizard "CI": a vCard or CSV file, its columns (CSV only), a preview with
// the clients that are already there marked, and the import with its progress and summary.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "contacts_io/contact_file.h"
#include "contacts_io/contact_import.h"
#include "contacts_io/csv_import.h"
#include "contacts_io/vcard.h"
#include "core/form_names.h"
#include "core/help_topics.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class ContactImportForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kContactImport;
  static constexpr const char* kTitle = "Import Contacts";

  static constexpr int kPageFile = 1, kPageColumns = 2, kPagePreview = 3, kPageImport = 4;

  // Page 1: the file.
  static constexpr int kFileIntro = 100, kPathBox = 105, kBrowse = 110, kFileInfo = 115;
  // Page 2: the columns of a CSV file.
  static constexpr int kColumnsHint = 120, kColumnList = 125, kFieldLabel = 130, kFieldChoice = 135,
                       kHeaderRow = 140, kKeepMapping = 145;
  // Page 3: the preview.
  static constexpr int kPreviewInfo = 150, kPreviewList = 155, kDuplicateFrame = 160,
                       kSkipDuplicates = 165, kFillDuplicates = 170, kRenameDuplicates = 175,
                       kProblems = 180;
  // Page 4: the import.
  static constexpr int kImportInfo = 185, kProgress = 190, kImport = 195, kSummary = 200;
  // Every page.
  static constexpr int kHelp = 205, kCancel = 210, kPrevious = 215, kNext = 220, kWizardFrame = 225;
  // Page 1 again: the progress of a long read.
  static constexpr int kReadProgress = 230;

  // Columns of the column list and of the preview.
  static constexpr int kColumnName = 0, kColumnField = 1, kColumnFirstSample = 2;
  static constexpr int kSampleRows = 3;
  static constexpr int kPreviewDuplicateColumn = 5;

  static constexpr int kDuplicateBack = 760;  // colour slot of a row already there

  // The section of VT3.ini that keeps the field of each column name.
  static constexpr const char* kMappingSection = "ImportColumns";

  explicit ContactImportForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  void SetReportInterval(std::chrono::milliseconds interval) { reportInterval_ = interval; }
  // Opens the wizard over parent with the file at path already being read (a file opened from
  // the desktop); a file it cannot read is said on its first page, as one browsed to is.
  void ImportFile(const std::string& path, const std::string& parent);

  int page() const { return page_; }
  const std::vector<int>& mapping() const { return mapping_; }
  const ContactList& contacts() const { return contacts_; }
  const ContactImportResult& result() const { return result_; }
  // A file is being read on the helper thread, or clients imported slice by slice.
  bool busy() const { return readJob_ != nullptr || importer_ != nullptr; }

  struct ReadJob;  // a read on the helper thread

 private:
  void OnLoaded();
  void OnClose(int& cancel);
  void Browse();
  void StartReading(const std::string& path);
  bool ReadFile(const std::string& path, ContactFileRead& read);
  void OnReadProgress(const std::shared_ptr<ReadJob>& job, std::size_t done, std::size_t total);
  void OnFileRead(const std::shared_ptr<ReadJob>& job, const std::string& path,
                  ContactFileRead& read);
  void StopReading();
  void ShowBusyProgress(int done, int total);
  void ShowPage(int page);
  void UpdateButtons();
  void OnNext();
  void OnPrevious();
  void FillColumns();
  void ShowColumnField(int row);
  void OnFieldChosen(int index);
  void KeepMapping();
  void BuildContacts();
  void FillPreview();
  void ShowProblems();
  void RunImport();
  void PostImportSlice();
  void ImportSlice();
  void FinishImport();
  void ShowSummary();
  void Notice(const std::string& title, const std::string& message, const std::string& detail);
  DuplicateChoice Choice() const;
  bool Alive() const;

  Program& p_;
  std::chrono::milliseconds reportInterval_{50};

  int page_ = kPageFile;
  std::string path_;
  std::string startFile_;  // the file ImportFile gave, read once the wizard is loaded
  ContactFileKind kind_ = ContactFileKind::Unknown;
  std::string bytes_;
  CsvTable table_;
  std::vector<int> mapping_;
  ContactList contacts_;
  std::vector<DuplicateMark> marks_;
  ContactImportResult result_;
  bool importing_ = false;
  bool imported_ = false;
  bool stopImport_ = false;  // the user asked to stop: the next slice takes everything back
  std::shared_ptr<ReadJob> readJob_;
  std::unique_ptr<ContactImporter> importer_;
  std::chrono::steady_clock::time_point busySince_;
};

}  // namespace vt
