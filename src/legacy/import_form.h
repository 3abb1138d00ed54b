#pragma once
// The import wizard "IC": three pages (introduction, the old Clients.dat file, the import
// with its progress) around the legacy reader and the import loop.
#include <chrono>
#include <string>

#include "core/form_names.h"
#include "legacy/legacy_import.h"
#include "legacy/legacy_reader.h"
#include "shell/form_module.h"

namespace vt {

class Program;

class ImportForm : public FormModule {
 public:
  static constexpr const char* kForm = form_name::kImport;
  static constexpr const char* kTitle = "Import Clients";

  // Pages are the layers of the form; layer 0 shows on every page.
  static constexpr int kPageIntro = 1, kPageFile = 2, kPageImport = 3;

  // Page 1.
  static constexpr int kIntroText = 100, kFirstNote = 105, kFirstBullet = 110, kSecondBullet = 115,
                       kSecondNote = 120, kIntroHint = 125;
  // Page 2.
  static constexpr int kFileText = 130, kFileHint = 135, kPathBox = 140, kBrowse = 145;
  // Page 3.
  static constexpr int kFoundLabel = 150, kImportHint = 155, kFoundBox = 160, kInsertedLabel = 165,
                       kInsertedBox = 170, kProgress = 175, kImport = 180, kProgressFrame = 185;
  // Every page.
  static constexpr int kNext = 190, kPrevious = 195, kHelp = 200, kCancel = 205, kWizardFrame = 210;

  // Help topics of the pages.
  static constexpr int kHelpIntro = 380, kHelpFile = 240, kHelpImport = 250;

  // Font slots of this form (the shared ones are in shell/program.h).
  static constexpr int kBulletFont = 30;  // 10 point bold
  static constexpr int kFrameFont = 31;   // Tahoma 10 point bold
  static constexpr int kImportFont = 32;  // Tahoma 14 point bold

  explicit ImportForm(Program& program);

  FormSpec Spec(const std::string& form) const override;
  void Design(const std::string& form) override;
  void Events(const std::string& form, int id, Event code, int& value, int& cancel) override;

  // The home folder whose Wine prefix is searched for the old client file; "" (the default)
  // is the home folder of the user running the program.
  void SetHomeFolder(std::string folder) { homeFolder_ = std::move(folder); }
  // How often the import reports progress and lets the window repaint.
  void SetReportInterval(std::chrono::milliseconds interval) { reportInterval_ = interval; }

  int importStep() const { return importStep_; }
  bool importComplete() const { return importComplete_; }
  const LegacyReader& reader() const { return reader_; }

 private:
  void OnLoaded();
  void OnClose(int& cancel);
  void OnNext();
  void OnPrevious();
  void ShowPage(int page);
  void UpdateButtons();
  void Browse();
  void RunImport();
  void ShowResult(const LegacyImportResult& result);
  int AskQuit();
  std::string HomeFolder() const;
  bool Alive() const;

  Program& p_;
  LegacyReader reader_;
  std::string homeFolder_;
  std::chrono::milliseconds reportInterval_ = kDefaultImportReportInterval;

  int importStep_ = kPageIntro;
  bool importComplete_ = false;
  bool importing_ = false;
  bool imported_ = false;          // the one import of this opening has run
  bool closeAfterImport_ = false;  // the user chose to quit while the import ran
  bool* cancelImport_ = nullptr;   // the running import's stop flag
};

}  // namespace vt
