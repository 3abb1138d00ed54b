/*
 * A four-page wizard that reads a vCard or CSV contact file, lets the user match CSV columns to
 * client fields, previews the clients with those already stored marked, and imports them. Events
 * sends each control event to its handler. On page 1, StartReading runs the parse on a detached
 * helper thread, and its progress and result come back through the program's hand-off to
 * OnReadProgress and OnFileRead. OnNext then builds the contacts from the column choices and fills
 * the preview. RunImport drives a ContactImporter in slices posted through the same hand-off, and
 * FinishImport shows the summary. readJob_ marks the read in flight, and importing_, imported_ and
 * stopImport_ decide buttons, closing and help; OnLoaded resets all of them whenever the form
 * loads.
 */
#include "contacts_io/contact_import_form.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "core/ini_file.h"
#include "core/text_util.h"
#include "export/templates.h"
#include "gui/form_table.h"
#include "legacy/legacy_reader.h"
#include "shell/program.h"

namespace vt {

namespace {

// ---- texts
constexpr const char* kFileIntroText =
    "This wizard brings clients in from the contacts of a phone, a mail program or another "
    "address book. Choose a vCard file (.vcf) or a CSV file (.csv, .txt) saved by that "
    "program.";
constexpr const char* kColumnsHintText =
    "Choose the client field for each column: click a column, then choose its field below. "
    "The first rows of the file are shown.";
constexpr const char* kNotImportedText = "(not imported)";
// Of the clients and entries the import summary counts, how many it names.
constexpr std::size_t kNamedInSummary = 3;
constexpr const char* kBrowseTitle = "Select a vCard or CSV file";
constexpr const char* kBrowseFilter =
    "Contact files (*.vcf;*.vcard;*.csv;*.txt)|*.vcf;*.vcard;*.csv;*.txt|vCard files "
    "(*.vcf;*.vcard)|*.vcf;*.vcard|CSV files (*.csv;*.txt)|*.csv;*.txt|All files (*.*)|*.*";
constexpr const char* kNextCaption = "&Next";
constexpr const char* kDoneCaption = "&Done";
constexpr const char* kBeginText = "Click 'Import' to bring the clients in.";
constexpr const char* kOkButton = "&OK{G,f7}";
constexpr const char* kYesNoButtons = "*{G,f7}|&Yes|&No";
// Number of the No button in kYesNoButtons. OnClose uses it as the preset and compares the
// MarkupMsgBox reply with it.
constexpr int kAnswerNo = 2;
// ShowProblems lists at most this many folded lines: with 27 lines, 20 are shown and "(and 7
// more)" follows.
constexpr std::size_t kProblemsShown = 20;
constexpr const char* kReadingText = "Reading the file…";
// A read or an import shows its progress once it has taken this long.
constexpr auto kShowProgressAfter = std::chrono::seconds(1);
// The helper thread tells the read's progress at most this often.
constexpr auto kReadReportEvery = std::chrono::milliseconds(100);
// The progress bar's scale for a read (per mille of the file).
constexpr int kReadScale = 1000;

// ---- arrangement, in character cells
constexpr double kFormWidth = 76, kFormHeight = 27.5;
constexpr CellRect kFrameRect{0.75, 0.375, 74.5, 24.25};
constexpr double kLeft = 2.0, kWidth = 72.0;
constexpr double kButtonRow = 25.375, kButtonWidth = 10.5, kButtonHeight = 1.75, kButtonGap = 0.75;
// The button row is laid out from the frame's right edge leftward: Next at 0.75 + 74.5 - 10.5 =
// 64.75, Previous at 64.75 - 0.75 - 10.5 = 53.5, Cancel at 42.25.
constexpr double kNextCol = kFrameRect.col + kFrameRect.width - kButtonWidth;
constexpr double kPreviousCol = kNextCol - kButtonGap - kButtonWidth;
constexpr double kCancelCol = kPreviousCol - kButtonGap - kButtonWidth;

using CI = ContactImportForm;
// The form's title and size, which Spec turns into the form's specification.
constexpr FormRow kDialog{.title = CI::kTitle, .rect = {0, 0, kFormWidth, kFormHeight}};
constexpr int kRegular = font::kRegular;
constexpr int kFilePage = CI::kPageFile, kColumnsPage = CI::kPageColumns,
              kPreviewPage = CI::kPagePreview, kImportPage = CI::kPageImport;
constexpr unsigned kMulti = style::kMultiLine, kGrid = style::kGridLines;
// One slot of the bottom button row at the given column.
constexpr CellRect ButtonRect(double col) { return {col, kButtonRow, kButtonWidth, kButtonHeight}; }
// The buttons at the right end of a page's first line.
constexpr CellRect SideButtonRect(double row) {
  // Column 2 + 72 - 11 = 63, so the button ends at the content's right edge; the path box (width
  // 59.5) ends at 61.5 and leaves a gap before it.
  return {kLeft + kWidth - 11.0, row, 11.0, kButtonHeight};
}

// Each row gives the control kind, id, caption, rectangle, style, font and, for page controls, the
// page number ShowPage passes to ShowLayer; the frame and the button row give no page.
constexpr ControlRow kControls[] = {
    {Ctl::Frame, CI::kWizardFrame, "Import Contacts", kFrameRect, 0, font::kHeading},
    // Page 1.
    {Ctl::Label,
     CI::kFileIntro,
     kFileIntroText,
     {kLeft, 2.0, kWidth, 3.0},
     kMulti,
     kRegular,
     kFilePage},
    {Ctl::TextBox,
     CI::kPathBox,
     "",
     {kLeft, 5.75, kWidth - 12.5, 1.5},
     style::kReadOnly,
     kRegular,
     kFilePage},
    {Ctl::Button, CI::kBrowse, "&Browse…", SideButtonRect(5.625), 0, kRegular, kFilePage},
    {Ctl::Label, CI::kFileInfo, "", {kLeft, 8.25, kWidth, 4.0}, kMulti, kRegular, kFilePage},
    {Ctl::ProgressBar, CI::kReadProgress, "", {kLeft, 12.75, kWidth, 1.25}, 0, kRegular, kFilePage},
    // Page 2.
    {Ctl::Label,
     CI::kColumnsHint,
     kColumnsHintText,
     {kLeft, 2.0, kWidth, 2.0},
     kMulti,
     kRegular,
     kColumnsPage},
    {Ctl::ReportList,
     CI::kColumnList,
     "",
     {kLeft, 4.25, kWidth, 14.5},
     kGrid,
     kRegular,
     kColumnsPage},
    {Ctl::Label,
     CI::kFieldLabel,
     "Import this column as:",
     {kLeft, 19.5, 20.0, 1.0},
     0,
     kRegular,
     kColumnsPage},
    {Ctl::DropDown,
     CI::kFieldChoice,
     "",
     {kLeft + 20.5, 19.25, 22.0, 1.5},
     0,
     kRegular,
     kColumnsPage},
    {Ctl::CheckBox,
     CI::kHeaderRow,
     "The first row holds the column names",
     {kLeft, 21.25, 40, 1.25},
     0,
     kRegular,
     kColumnsPage},
    {Ctl::CheckBox,
     CI::kKeepMapping,
     "Keep these choices for the next import",
     {kLeft + 40.5, 21.25, 31.5, 1.25},
     0,
     kRegular,
     kColumnsPage},
    // Page 3.
    {Ctl::Label,
     CI::kPreviewInfo,
     "",
     {kLeft, 2.0, kWidth - 13.0, 2.0},
     kMulti,
     kRegular,
     kPreviewPage},
    {Ctl::Button, CI::kProblems, "&Problems…", SideButtonRect(2.0), 0, kRegular, kPreviewPage},
    {Ctl::ReportList,
     CI::kPreviewList,
     "",
     {kLeft, 4.25, kWidth, 13.5},
     kGrid,
     kRegular,
     kPreviewPage},
    {Ctl::Frame,
     CI::kDuplicateFrame,
     "Clients you already have (marked)",
     {kLeft, 18.25, kWidth, 5.75},
     0,
     kRegular,
     kPreviewPage},
    {Ctl::OptionButton,
     CI::kSkipDuplicates,
     "&Skip them",
     {kLeft + 1.5, 19.75, 68, 1.25},
     0,
     kRegular,
     kPreviewPage},
    {Ctl::OptionButton,
     CI::kFillDuplicates,
     "&Fill in the fields they have empty",
     {kLeft + 1.5, 21.0, 68, 1.25},
     0,
     kRegular,
     kPreviewPage},
    {Ctl::OptionButton,
     CI::kRenameDuplicates,
     "Import them under a new &name, as \"Name (2)\"",
     {kLeft + 1.5, 22.25, 68, 1.25},
     0,
     kRegular,
     kPreviewPage},
    // Page 4.
    {Ctl::Label, CI::kImportInfo, kBeginText, {kLeft, 2.5, kWidth, 1.0}, 0, kRegular, kImportPage},
    {Ctl::ProgressBar, CI::kProgress, "", {kLeft, 4.5, kWidth, 1.25}, 0, kRegular, kImportPage},
    {Ctl::Button,
     CI::kImport,
     "&Import",
     {(kFormWidth - 16.0) / 2, 6.75, 16.0, 2.5},
     0,
     font::kLarge,
     kImportPage},
    {Ctl::Label, CI::kSummary, "", {kLeft, 10.25, kWidth, 12.0}, kMulti, kRegular, kImportPage},
    // The button row, left to right.
    {Ctl::Button, CI::kHelp, "&Help", ButtonRect(kFrameRect.col), 0, kRegular},
    {Ctl::Button, CI::kCancel, "&Cancel", ButtonRect(kCancelCol), 0, kRegular},
    {Ctl::Button, CI::kPrevious, "&Previous", ButtonRect(kPreviousCol), 0, kRegular},
    {Ctl::Button, CI::kNext, kNextCaption, ButtonRect(kNextCol), 0, kRegular},
};
// The table is checked at compile time with DistinctIds; an added row has to keep that check true.
static_assert(DistinctIds(kControls));

// Any delimiter other than ';' or a tab is described as commas.
const char* DelimiterName(char d) {
  if (d == ';') return "semicolons";
  if (d == '\t') return "tabs";
  return "commas";
}

// The names offered for a column: "(not imported)", the 16 fields as the export names them,
// then what goes to the client's card ("Job Title", "Home Phone", ...).
std::string ChoiceText(int field) {
  // The value is both the field number and the drop-down row, since OnLoaded adds rows 0 to
  // kLastTarget in order: 0 or an out-of-range value gives "(not imported)", 1 gives
  // ExportFieldNames[0], and numbers above kFieldCount go to TargetName.
  if (field < 1 || field > kLastTarget) return kNotImportedText;
  if (field > kFieldCount) return TargetName(field);
  return ExportFieldNames[static_cast<std::size_t>(field - 1)];
}

}  // namespace

// A read on the helper thread: what it shares with the wizard.
struct ContactImportForm::ReadJob {
  // Set on the window's thread and polled by the helper's progress callback, which returns false
  // to stop the read once it is set.
  std::atomic<bool> cancel{false};
};

ContactImportForm::ContactImportForm(Program& program) : p_(program) {}

FormSpec ContactImportForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

void ContactImportForm::Design(const std::string& form) {
  // The background that the DrawRow handler below gives to preview rows marked as duplicates.
  p_.tk.DefineColor(kDuplicateBack, {255, 232, 170});
  AddControls(p_.tk, form, kControls);
}

void ContactImportForm::Events(const std::string& /*form*/, int id, Event code, int& value,
                               int& cancel) {
  // Id 0 carries the form's own events rather than a control's.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    if (code == Event::Close) OnClose(cancel);
    return;
  }
  if (id == kColumnList && code == Event::SelectionChanged) {
    ShowColumnField(value);
    return;
  }
  if (id == kFieldChoice && code == Event::Change) {
    OnFieldChosen(value);
    return;
  }
  // The preview's row index is used straight as an index into marks_; a row beyond marks_ counts
  // as no duplicate.
  if (id == kPreviewList && code == Event::DrawRow) {
    const DrawTarget draw = p_.tk.CurrentDraw();
    const bool duplicate = draw.row >= 0 && static_cast<std::size_t>(draw.row) < marks_.size() &&
                           marks_[static_cast<std::size_t>(draw.row)].duplicate;
    p_.tk.SetDrawColors(-1, duplicate ? kDuplicateBack : -1);
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kBrowse: Browse(); break;
    case kHeaderRow: FillColumns(); break;
    case kProblems: ShowProblems(); break;
    case kImport:
      // The import runs at most once per opening: a second click while running or after finishing
      // is ignored.
      if (!importing_ && !imported_) RunImport();
      break;
    case kNext: OnNext(); break;
    case kPrevious: OnPrevious(); break;
    case kHelp:
    case kHelpCommand:
      // Help stays closed while an import is running, matching the disabled Help button.
      if (!importing_) p_.ShowHelpTopic(p_.helpContext);
      break;
    case kCancel:
      // Cancel during a long read stops the read; the wizard stays for another file.
      if (readJob_) {
        StopReading();
      } else {
        p_.tk.CloseForm(kForm);
      }
      break;
    default: break;
  }
}

// The form object is reused across openings, so every piece of state from an earlier file or
// import is reset here. A read still in flight is cancelled, and its late result is dropped
// because it no longer matches readJob_.
void ContactImportForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  path_.clear();
  bytes_.clear();
  kind_ = ContactFileKind::Unknown;
  table_ = CsvTable();
  mapping_.clear();
  contacts_ = ContactList();
  marks_.clear();
  result_ = ContactImportResult();
  importing_ = imported_ = stopImport_ = false;
  if (readJob_) readJob_->cancel = true;
  readJob_.reset();
  importer_.reset();
  // Rows are added in field order, so a drop-down row index equals the field number kept in
  // mapping_.
  for (int f = 0; f <= kLastTarget; ++f) tk.AddRow(kForm, kFieldChoice, ChoiceText(f));
  // The columns leave room for the scroll bar of a long file.
  tk.SetColumns(kForm, kPreviewList,
                {{"Client", 15},
                 {"Contact", 12},
                 {"Phone", 9.5},
                 {"E-mail", 12},
                 {"City", 8},
                 {"Already there as", 12.5}});
  // Column choices are kept by default, and duplicates are skipped unless the user picks
  // otherwise.
  tk.SetCheck(kForm, kKeepMapping, true);
  tk.SetCheck(kForm, kSkipDuplicates, true);
  tk.SetRange(kForm, kProgress, 0, 100);
  tk.SetPosition(kForm, kProgress, 0);
  // The read bar runs 0 to kReadScale and stays hidden until ShowBusyProgress finds a read has
  // taken longer than kShowProgressAfter.
  tk.SetRange(kForm, kReadProgress, 0, kReadScale);
  tk.SetVisible(kForm, kReadProgress, false);
  tk.AddAccelerator(kForm, kHelpAccelerator);
  ShowPage(kPageFile);
  tk.SetFocus(kForm, kBrowse);
  // std::exchange empties startFile_ before the read starts, so a later Loaded event does not read
  // the file again.
  if (!startFile_.empty()) StartReading(std::exchange(startFile_, std::string()));
}

void ContactImportForm::ImportFile(const std::string& path, const std::string& parent) {
  // Stored for OnLoaded to pick up when the form loads, then cleared so that a later opening
  // without a file starts on an empty page 1.
  startFile_ = path;
  p_.OpenForm(kForm, parent);
  startFile_.clear();
}

void ContactImportForm::Notice(const std::string& title, const std::string& message,
                               const std::string& detail) {
  MarkupArgs box;
  box.parent = kForm;
  box.title = title;
  box.message = message + "{f10,t4}";
  // An empty detail leaves the box without a detail part.
  box.detail = detail.empty() ? std::string() : detail + "{f7}";
  box.buttons = kOkButton;
  box.preset = 1;
  box.style = "C";
  p_.MarkupMsgBox(box);
}

void ContactImportForm::OnClose(int& cancel) {
  // After a finished import, the form closes without asking.
  if (imported_ && !importing_) return;
  MarkupArgs box;
  box.parent = kForm;
  box.buttons = kYesNoButtons;
  box.preset = kAnswerNo;
  box.style = "C";
  if (importing_) {
    // The import is stopped after the client in hand and takes back everything it did; the
    // wizard stays until it has, and shows that nothing was imported.
    cancel = 1;
    box.title = "Stop Import?";
    box.message = "Stop the import? Nothing of it will be kept.{f10}";
    // Any reply but No sets the flag; the next ImportSlice sees it, cancels the importer and
    // finishes with a cancelled result.
    if (p_.MarkupMsgBox(box) != kAnswerNo) stopImport_ = true;
    return;
  }
  box.title = "Import Incomplete";
  box.message = "Are you sure you want to quit before completing the import?{f10}";
  // No keeps the form open; Yes lets it close.
  if (p_.MarkupMsgBox(box) == kAnswerNo) {
    cancel = 1;
    return;
  }
  // Quitting while a file is being read also tells the helper thread to stop.
  if (readJob_) StopReading();
}

void ContactImportForm::Browse() {
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kBrowseTitle;
  dialog.filter = kBrowseFilter;
  // The dialog opens in the folder of the file read last, or in the user's home folder the first
  // time.
  dialog.folder = path_.empty() ? UserHomeFolder() : path_.substr(0, path_.find_last_of('/'));
  const std::string chosen = p_.tk.OpenFileDialog(dialog);
  // An empty result means the dialog was dismissed; the current file and page stay as they are.
  if (chosen.empty()) return;
  StartReading(chosen);
}

void ContactImportForm::StartReading(const std::string& path) {
  Toolkit& tk = p_.tk;
  if (readJob_) readJob_->cancel = true;  // a read still running is of a file given up
  // The job is shared by the thread and the wizard. Its identity, compared with readJob_, tells a
  // current result from a stale one.
  auto job = std::make_shared<ReadJob>();
  readJob_ = job;
  // Starts the clock that keeps the progress bar hidden for quick reads.
  busySince_ = std::chrono::steady_clock::now();
  tk.SetText(kForm, kFileInfo, kReadingText);
  tk.SetPosition(kForm, kReadProgress, 0);
  // With readJob_ set, Browse and Next on page 1 are disabled until the read ends or is stopped.
  UpdateButtons();
  // The thread keeps only its own copies and the job; its results come back through the
  // program's hand-off, which drops them once the program is gone.
  std::thread([this, job, path, send = p_.handoff.sender()] {
    auto lastReport = std::chrono::steady_clock::now();
    auto read = std::make_shared<ContactFileRead>(
        ReadContactsFrom(path, ContactLimits{}, [&](std::size_t done, std::size_t total) {
          // Returning false tells ReadContactsFrom to stop early.
          if (job->cancel) return false;
          const auto now = std::chrono::steady_clock::now();
          // Progress is posted at most every kReadReportEvery, so the window's event queue is not
          // flooded.
          if (now - lastReport >= kReadReportEvery) {
            lastReport = now;
            send([this, job, done, total] { OnReadProgress(job, done, total); });
          }
          return true;
        }));
    // The result travels in a shared_ptr so that the posted callable can be copied cheaply.
    send([this, job, path, read] { OnFileRead(job, path, *read); });
  }).detach();
}

// Drives the read bar on page 1 and the import bar on any other page. Nothing shows until
// kShowProgressAfter has passed since busySince_, and a total of 0 is raised to 1 so the range is
// never empty.
void ContactImportForm::ShowBusyProgress(int done, int total) {
  Toolkit& tk = p_.tk;
  const bool page1 = page_ == kPageFile;
  const int bar = page1 ? kReadProgress : kProgress;
  if (std::chrono::steady_clock::now() - busySince_ < kShowProgressAfter) return;
  if (page1) tk.SetVisible(kForm, kReadProgress, true);
  tk.SetRange(kForm, bar, 0, std::max(1, total));
  tk.SetPosition(kForm, bar, done);
}

void ContactImportForm::OnReadProgress(const std::shared_ptr<ReadJob>& job, std::size_t done,
                                       std::size_t total) {
  // Reports from a replaced or stopped job, or reports arriving after the form closed, are
  // dropped.
  if (job != readJob_ || !Alive()) return;
  // Bytes done are scaled to per mille: 250 of 1000 gives 250. A total of 0 gives 0, which avoids
  // dividing by zero.
  const int perMille =
      total == 0
          ? 0
          : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kReadScale);
  ShowBusyProgress(perMille, kReadScale);
}

// Only raises the job's flag and forgets it. The thread runs until its callback sees the flag, and
// its final OnFileRead is then ignored because readJob_ no longer matches.
void ContactImportForm::StopReading() {
  if (!readJob_) return;
  readJob_->cancel = true;
  readJob_.reset();
  // Once the form is gone, there are no controls left to update.
  if (!Alive()) return;
  p_.tk.SetVisible(kForm, kReadProgress, false);
  p_.tk.SetText(kForm, kFileInfo, kReadStopped);
  UpdateButtons();
}

void ContactImportForm::OnFileRead(const std::shared_ptr<ReadJob>& job, const std::string& path,
                                   ContactFileRead& read) {
  if (job != readJob_ || !Alive()) return;
  readJob_.reset();
  p_.tk.SetVisible(kForm, kReadProgress, false);
  // What the path box showed before stays until a new file was read.
  p_.tk.SetText(kForm, kFileInfo, "");
  // A read stopped from inside the reader shows the same text as a stop from the Cancel button.
  if (read.stopped) {
    p_.tk.SetText(kForm, kFileInfo, kReadStopped);
  } else if (ReadFile(path, read)) {
    p_.tk.SetFocus(kForm, kNext);
  }
  UpdateButtons();
}

// Checks the outcome in order: read error, unknown kind, calendar data, vCard without records, CSV
// table error. Each failure shows a notice and returns false before anything is moved into the
// form's state, so path_, kind_, contacts_ and table_ keep the previous file's values.
bool ContactImportForm::ReadFile(const std::string& path, ContactFileRead& read) {
  Toolkit& tk = p_.tk;
  const std::string quoted = "\"" + MarkupLiteral(path) + "\"";
  if (!read.error.empty()) {
    Notice("Cannot Read File", "The file " + quoted + " cannot be read.",
           MarkupLiteral(read.error));
    return false;
  }
  const ContactFileKind kind = read.kind;
  std::string info;
  if (kind == ContactFileKind::Unknown) {
    Notice("Not a Contact File", "The file " + quoted + " is neither a vCard nor a CSV file.",
           "Save the contacts from their program as vCard (.vcf) or CSV, then choose that file.");
    return false;
  }
  if (kind == ContactFileKind::Calendar) {
    Notice("Not a Contact File",
           "The file " + quoted + " is not a contact file: it holds calendar entries or notes.",
           "Save the contacts from their program as vCard (.vcf) or CSV, then choose that file.");
    return false;
  }
  if (kind == ContactFileKind::VCard) {
    ContactList list = std::move(read.contacts);
    if (list.records.empty()) {
      // The first reason available is shown: the list's error, else its first problem, else no
      // detail.
      const std::string why = !list.error.empty()      ? list.error
                              : !list.problems.empty() ? list.problems.front()
                                                       : std::string();
      Notice("Not a Contact File", "The file " + quoted + " holds no contacts.",
             MarkupLiteral(why));
      return false;
    }
    contacts_ = std::move(list);
    info = "A vCard file with " + Counted(contacts_.records.size(), "contact", "contacts") + ".";
    if (!contacts_.problems.empty())
      info +=
          " " + Counted(contacts_.problems.size(), "card cannot", "cards cannot") + " be imported.";
  } else {
    CsvTable table = std::move(read.table);
    if (!table.error.empty()) {
      Notice("Not a Contact File", "The file " + quoted + " holds no contacts.",
             MarkupLiteral(table.error));
      return false;
    }
    table_ = std::move(table);
    // The choices kept from earlier imports win over the guesses, column name by column name.
    const std::vector<std::string>& header = table_.rows[0];
    mapping_ = GuessMapping(header);
    // GuessMapping's result is padded with kNotImported, or cut, to exactly one entry per table
    // column.
    mapping_.resize(table_.columns, kNotImported);
    bool named = false;
    for (std::size_t i = 0; i < header.size(); ++i) {
      const std::string key = Trim(header[i]);
      if (key.empty()) continue;
      // A negative result means no choice is kept for this name. A kept choice replaces the guess,
      // and any mapped header name makes the first row count as column names.
      const int kept = MappingField(IniGet(p_.paths.IniPath, kMappingSection, key, ""));
      if (kept >= 0) mapping_[i] = kept;
      if (mapping_[i] != kNotImported) named = true;
    }
    tk.SetCheck(kForm, kHeaderRow, named);
    // The header row is left out of the count: 11 rows with named columns are reported as 10.
    const std::size_t rows = table_.rows.size() - (named ? 1 : 0);
    info = "A CSV file in " + std::string(EncodingName(table_.encoding)) + " with " +
           Counted(table_.columns, "column", "columns") + " separated by " +
           DelimiterName(table_.delimiter) + ", and " + Counted(rows, "row", "rows") + ".";
    if (!table_.problems.empty())
      info += " " + Counted(table_.problems.size(), "row cannot", "rows cannot") + " be imported.";
  }
  path_ = path;
  kind_ = kind;
  tk.SetText(kForm, kPathBox, path_);
  tk.SetText(kForm, kFileInfo, info);
  return true;
}

// The page number doubles as the form's layer number and also picks the help topic.
void ContactImportForm::ShowPage(int page) {
  page_ = page;
  p_.tk.ShowLayer(kForm, page);
  switch (page) {
    case kPageFile: p_.helpContext = help_context::kContactImportFile; break;
    case kPageColumns: p_.helpContext = help_context::kContactImportColumns; break;
    case kPagePreview: p_.helpContext = help_context::kContactImportPreview; break;
    default: p_.helpContext = help_context::kContactImportRun; break;
  }
  UpdateButtons();
}

void ContactImportForm::UpdateButtons() {
  Toolkit& tk = p_.tk;
  // On the last page the Next button becomes Done, and OnNext then closes the form.
  tk.SetText(kForm, kNext, page_ == kPageImport ? kDoneCaption : kNextCaption);
  tk.SetEnabled(kForm, kPrevious, page_ != kPageFile && !importing_ && !imported_);
  switch (page_) {
    case kPageFile:
      // kind_ stays Unknown until ReadFile accepts a file, so Next needs both a read file and no
      // read in flight.
      tk.SetEnabled(kForm, kNext, kind_ != ContactFileKind::Unknown && !readJob_);
      tk.SetEnabled(kForm, kBrowse, !readJob_);
      break;
    case kPageColumns: tk.SetEnabled(kForm, kNext, true); break;
    // An empty preview (for example, every CSV row refused) cannot be carried on to the import
    // page.
    case kPagePreview: tk.SetEnabled(kForm, kNext, !contacts_.records.empty()); break;
    default:
      tk.SetEnabled(kForm, kNext, imported_ && !importing_);
      tk.SetEnabled(kForm, kImport, !imported_ && !importing_);
      tk.SetEnabled(kForm, kCancel, !imported_);
      break;
  }
}

void ContactImportForm::OnNext() {
  switch (page_) {
    case kPageFile:
      // Only CSV files go through the column page; a vCard goes straight to the preview.
      if (kind_ == ContactFileKind::Csv) {
        FillColumns();
        ShowPage(kPageColumns);
      } else {
        FillPreview();
        ShowPage(kPagePreview);
      }
      break;
    case kPageColumns: {
      // A client needs a name, so the Client or the Contact column has to be chosen.
      const bool named = std::any_of(mapping_.begin(), mapping_.end(), [](int f) {
        return f == static_cast<int>(Field::Client) || f == static_cast<int>(Field::Contact);
      });
      if (!named) {
        Notice("No Client Name", "Choose the column that holds the client's name.",
               "Import it as Client, or as Contact when the file has people but no companies.");
        return;
      }
      // The choices are stored before the contacts are built, so they are kept even if the preview
      // is later left.
      if (p_.tk.Check(kForm, kKeepMapping)) KeepMapping();
      BuildContacts();
      FillPreview();
      ShowPage(kPagePreview);
      break;
    }
    case kPagePreview:
      p_.tk.SetText(kForm, kImportInfo, kBeginText);
      ShowPage(kPageImport);
      p_.tk.SetFocus(kForm, kImport);
      break;
    // The import page's Done closes the wizard.
    default: p_.tk.CloseForm(kForm); break;
  }
}

void ContactImportForm::OnPrevious() {
  if (page_ == kPageFile || importing_ || imported_) return;
  // A vCard skipped the column page, so Previous goes back to the file page.
  if (page_ == kPagePreview && kind_ == ContactFileKind::VCard) {
    ShowPage(kPageFile);
  } else {
    ShowPage(page_ - 1);
  }
}

// Runs when the column page opens and whenever the header check box is clicked. It rebuilds one
// list row per column with its name, current field and up to kSampleRows sample values, taken
// after the header row when the columns are named.
void ContactImportForm::FillColumns() {
  Toolkit& tk = p_.tk;
  const bool named = tk.Check(kForm, kHeaderRow);
  std::vector<Column> cols = {{"Column", 16}, {"Import as", 13}};
  for (int k = 1; k <= kSampleRows; ++k) cols.push_back({"Row " + std::to_string(k), 14});
  tk.SetColumns(kForm, kColumnList, cols);
  tk.ClearRows(kForm, kColumnList);
  const std::size_t first = named ? 1 : 0;
  for (std::size_t c = 0; c < table_.columns; ++c) {
    const std::vector<std::string>& head = table_.rows[0];
    // A blank header cell, or unnamed columns, give "Column N" counted from 1: the third column
    // becomes "Column 3".
    const std::string name = named && c < head.size() && !Trim(head[c]).empty()
                                 ? head[c]
                                 : "Column " + std::to_string(c + 1);
    const int row = tk.AddRow(kForm, kColumnList, name, static_cast<int32_t>(c));
    tk.SetCell(kForm, kColumnList, row, kColumnField, ChoiceText(mapping_[c]));
    for (int k = 0; k < kSampleRows; ++k) {
      const std::size_t r = first + static_cast<std::size_t>(k);
      if (r >= table_.rows.size()) break;
      const std::vector<std::string>& cells = table_.rows[r];
      std::string sample = c < cells.size() ? cells[c] : "";
      // Quoted CSV cells can hold line breaks; they become spaces so the sample fits one cell.
      std::replace(sample.begin(), sample.end(), '\n', ' ');
      std::replace(sample.begin(), sample.end(), '\r', ' ');
      tk.SetCell(kForm, kColumnList, row, kColumnFirstSample + k, sample);
    }
  }
  // Selecting the first column syncs the drop-down with its field right away.
  if (table_.columns > 0) {
    tk.SelectRow(kForm, kColumnList, 0, true);
    tk.SetCurrentRow(kForm, kColumnList, 0);
    ShowColumnField(0);
  }
}

void ContactImportForm::ShowColumnField(int row) {
  Toolkit& tk = p_.tk;
  // The list row index is also the column index into mapping_; an out-of-range row disables the
  // drop-down.
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < mapping_.size();
  tk.SetEnabled(kForm, kFieldChoice, valid);
  if (valid) tk.SetCurrentRow(kForm, kFieldChoice, mapping_[static_cast<std::size_t>(row)]);
}

// The chosen drop-down row is the field number; the choice goes to the column list's current row.
// Invalid rows or indexes are ignored.
void ContactImportForm::OnFieldChosen(int index) {
  Toolkit& tk = p_.tk;
  const int row = tk.CurrentRow(kForm, kColumnList);
  if (row < 0 || static_cast<std::size_t>(row) >= mapping_.size()) return;
  if (index < 0 || index > kLastTarget) return;
  mapping_[static_cast<std::size_t>(row)] = index;
  tk.SetCell(kForm, kColumnList, row, kColumnField, ChoiceText(index));
}

void ContactImportForm::KeepMapping() {
  // Column names are the keys, and ReadFile looks them up again for later files.
  if (!p_.tk.Check(kForm, kHeaderRow)) return;  // columns without names cannot be kept
  std::vector<IniEntry> entries;
  const std::vector<std::string>& head = table_.rows[0];
  for (std::size_t c = 0; c < head.size() && c < mapping_.size(); ++c) {
    const std::string key = Trim(head[c]);
    // A name the settings file cannot hold as a key is simply not kept.
    if (key.empty() || key.find('=') != std::string::npos || key.find('[') == 0) continue;
    entries.push_back({kMappingSection, key, MappingText(mapping_[c])});
  }
  // A failure to store the choices is ignored; the import goes on without them.
  if (!entries.empty()) (void)IniPutAll(p_.paths.IniPath, entries);
}

void ContactImportForm::BuildContacts() {
  const bool named = p_.tk.Check(kForm, kHeaderRow);
  // With the header check box set, the first row is left out as column names.
  contacts_ = ContactsFromCsv(table_, mapping_, named, ContactLimits{}.maxFieldBytes);
}

// A failed load of the stored names is reported, and marking still runs with whatever the index
// holds.
void ContactImportForm::FillPreview() {
  Toolkit& tk = p_.tk;
  NameIndex stored;
  if (!stored.Load(p_.store)) {
    p_.PlainBox("The clients already stored could not be read: " + p_.store.LastError(),
                "Database Error");
  }
  // Indexed like contacts_.records. The loop below and the DrawRow handler in Events both read it
  // by row index.
  marks_ = MarkDuplicates(stored, contacts_.records);
  // Drawing is paused while the rows are filled, then turned back on below.
  tk.SetRedraw(kForm, kPreviewList, false);
  tk.ClearRows(kForm, kPreviewList);
  int duplicates = 0;
  ClientRecord r;
  for (std::size_t i = 0; i < contacts_.records.size(); ++i) {
    contacts_.records.CopyTo(i, r);
    const int row = tk.AddRow(kForm, kPreviewList, r[Field::Client], static_cast<int32_t>(i));
    tk.SetCell(kForm, kPreviewList, row, 1, r[Field::Contact]);
    tk.SetCell(kForm, kPreviewList, row, 2, r[Field::Phone]);
    tk.SetCell(kForm, kPreviewList, row, 3, r[Field::Email]);
    tk.SetCell(kForm, kPreviewList, row, 4, r[Field::City]);
    if (marks_[i].duplicate) {
      ++duplicates;
      tk.SetCell(kForm, kPreviewList, row, kPreviewDuplicateColumn,
                 marks_[i].existingName + (marks_[i].ofFileClient ? " (in this file)" : ""));
    }
  }
  tk.SetRedraw(kForm, kPreviewList, true);
  const std::size_t n = contacts_.records.size();
  std::string info = Counted(n, "client", "clients") + " to import";
  info += duplicates == 0 ? "."
                          : "; " + Counted(duplicates, "has", "have") +
                                " the name of a client you already have (marked).";
  const std::size_t problems = contacts_.problems.size();
  if (problems > 0)
    info += " " + Counted(problems, "entry", "entries") +
            " of the file cannot be imported (see Problems).";
  tk.SetText(kForm, kPreviewInfo, info);
  // Problems opens when there is any problem or note to show, even with no refused entry.
  tk.SetEnabled(kForm, kProblems, problems + contacts_.notes.size() > 0);
  const bool any = duplicates > 0;
  // The duplicate choice matters only when some client is marked, so the options are enabled only
  // then.
  for (int id : {kDuplicateFrame, kSkipDuplicates, kFillDuplicates, kRenameDuplicates})
    tk.SetEnabled(kForm, id, any);
}

void ContactImportForm::ShowProblems() {
  // Problems come first, then notes; repeated messages are folded before the cap of
  // kProblemsShown.
  std::vector<std::string> lines = contacts_.problems;
  lines.insert(lines.end(), contacts_.notes.begin(), contacts_.notes.end());
  lines = FoldRepeatedMessages(lines);
  std::string text;
  for (std::size_t k = 0; k < lines.size() && k < kProblemsShown; ++k)
    text += (k == 0 ? "" : "\n") + lines[k];
  if (lines.size() > kProblemsShown)
    text += "\n(and " + std::to_string(lines.size() - kProblemsShown) + " more)";
  // The title uses the text after the last '/'. Without a slash, find_last_of gives npos and npos
  // + 1 wraps to 0, so the whole path is used.
  p_.PlainBox(text, "Problems in " + path_.substr(path_.find_last_of('/') + 1));
}

DuplicateChoice ContactImportForm::Choice() const {
  // The option buttons are mutually exclusive; with neither of the other two checked, Skip
  // applies.
  if (p_.tk.Check(kForm, kFillDuplicates)) return DuplicateChoice::UpdateEmpty;
  if (p_.tk.Check(kForm, kRenameDuplicates)) return DuplicateChoice::Rename;
  return DuplicateChoice::Skip;
}

// Callbacks that arrive through the hand-off after the form has closed use this to do nothing.
bool ContactImportForm::Alive() const { return p_.tk.FormExists(kForm); }

void ContactImportForm::RunImport() {
  Toolkit& tk = p_.tk;
  importing_ = true;
  stopImport_ = false;
  busySince_ = std::chrono::steady_clock::now();
  tk.SetEnabled(kForm, kImport, false);
  tk.SetEnabled(kForm, kPrevious, false);
  tk.SetEnabled(kForm, kHelp, false);
  // The clients go in slice by slice on the window's thread, the only one that writes the
  // store, with the event loop running between slices; one transaction holds them all.
  importer_ =
      std::make_unique<ContactImporter>(p_.store, contacts_.records, Choice(), contacts_.cards);
  // If the import cannot start, it finishes at once and the summary shows the result.
  if (!importer_->Start()) {
    FinishImport();
    return;
  }
  PostImportSlice();
}

void ContactImportForm::PostImportSlice() {
  // Posting the next slice lets the event loop handle input, such as a close request, between
  // slices.
  p_.handoff.sender()([this] { ImportSlice(); });
}

void ContactImportForm::ImportSlice() {
  if (!importer_) return;
  if (!Alive()) {
    importer_.reset();  // takes back what it did
    importing_ = false;
    return;
  }
  if (stopImport_) {
    importer_->Cancel();
  } else if (importer_->Step(reportInterval_)) {
    const int done = importer_->done(), total = importer_->total();
    ShowBusyProgress(done, total);
    p_.tk.SetText(
        kForm, kImportInfo,
        "Importing client " + std::to_string(done) + " of " + std::to_string(total) + "…");
    PostImportSlice();
    return;
  }
  // Reached after a cancel or the last slice; both end with the same summary.
  FinishImport();
}

void ContactImportForm::FinishImport() {
  Toolkit& tk = p_.tk;
  // The result is copied before the importer is destroyed, and the flags are updated even if the
  // form has gone.
  result_ = importer_->result();
  importer_.reset();
  importing_ = false;
  imported_ = true;
  if (!Alive()) return;
  tk.SetEnabled(kForm, kHelp, true);
  ShowSummary();
  UpdateButtons();
  tk.SetFocus(kForm, kNext);
}

// A stopped or failed import reports that nothing was kept; otherwise each count that is not zero
// gets its own line.
void ContactImportForm::ShowSummary() {
  Toolkit& tk = p_.tk;
  const ContactImportResult& r = result_;
  std::string text;
  if (r.cancelled) {
    tk.SetText(kForm, kImportInfo, "The import was stopped.");
    text = "Nothing was imported: the clients taken in before the stop were taken back.";
  } else if (!r.error.empty()) {
    tk.SetText(kForm, kImportInfo, "The import failed.");
    text = r.error + "\nNothing was imported.";
  } else {
    tk.SetText(kForm, kImportInfo, "Import Process Complete.");
    tk.SetRange(kForm, kProgress, 0, std::max(1, r.total));
    // The bar is filled to its end; max(1, ...) keeps a zero total from leaving an empty range.
    tk.SetPosition(kForm, kProgress, std::max(1, r.total));
    auto line = [&text](const std::string& what) { text += (text.empty() ? "" : "\n") + what; };
    // What each client or entry counted in the line before was: the first few by name.
    auto name = [&line](const std::vector<std::string>& sentences) {
      const std::vector<std::string> folded = FoldRepeatedMessages(sentences);
      for (std::size_t k = 0; k < folded.size() && k < kNamedInSummary; ++k) line(folded[k]);
      if (folded.size() > kNamedInSummary)
        line("(and " + std::to_string(folded.size() - kNamedInSummary) + " more)");
    };
    // Renamed clients are subtracted from r.inserted and given their own line: 12 inserted with 2
    // renamed gives 10 new and 2 renamed.
    line(Counted(r.inserted - r.renamed, "new client imported.", "new clients imported."));
    if (r.renamed > 0)
      line(Counted(r.renamed, "client", "clients") +
           " imported under a new name, as \"Name (2)\".");
    if (r.updated > 0)
      line(Counted(r.updated, "client you already had", "clients you already had") +
           " got the fields they had empty.");
    if (r.skipped > 0)
      line(Counted(r.skipped, "client was", "clients were") +
           " left out because you already have them.");
    if (r.refused > 0) {
      line(Counted(r.refused, "client was", "clients were") + " refused by the database.");
      name(r.problems);
    }
    if (!contacts_.shortened.empty()) {
      line(Counted(contacts_.shortened.size(), "client", "clients") +
           " of the file lost values that could not be read.");
      name(contacts_.shortened);
    }
    if (!contacts_.problems.empty()) {
      line(Counted(contacts_.problems.size(), "entry", "entries") +
           " of the file could not be imported.");
      name(contacts_.problems);
    }
  }
  tk.SetText(kForm, kSummary, text);
}

}  // namespace vt
