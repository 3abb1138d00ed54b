/*
 * Builds the three-page client import wizard from constant tables of captions and cell-based
 * rectangles, answers its events, and runs the one import of each opening. Design registers the
 * form's fonts and adds every row of kControls; the Loaded event resets the per-opening flags,
 * looks for the old client file and shows the first page. Next and Previous move between pages
 * through ShowPage, which shows the matching layer and calls UpdateButtons; arriving on the import
 * page reads the chosen file to count its clients. Clicking Import calls RunImport, which hands
 * ImportLegacyClients hooks that move the progress bar and pump events. A close request during the
 * import is refused and recorded in closeAfterImport_, and the import is stopped through the
 * cancelImport_ pointer.
 */
#include "legacy/import_form.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/text_util.h"
#include "gui/form_table.h"
#include "shell/program.h"

namespace vt {

namespace {

namespace fs = std::filesystem;

// ---- texts
constexpr const char* kIntroCaption =
    "This wizard will take you through the steps required to import existing clients from "
    "Ventaro 2.\n\nPlease note the following:";
// A bullet: the old dialog drew it with a symbol font, here it is the Unicode black circle.
constexpr const char* kBulletCaption = "\u25CF";
constexpr const char* kFirstNoteCaption =
    "All client information will be imported exactly as it appears in Ventaro 2.";
constexpr const char* kSecondNoteCaption =
    "Duplicated clients will be discarded. Make sure all client names are unique (e.g.: Smith "
    "Motors, Smith Motors 1, etc.)";
constexpr const char* kNextHint = "Click 'Next' to continue, or 'Cancel' to exit.";
constexpr const char* kCancelHint = "Click 'Cancel' to exit.";
constexpr const char* kFoundText =
    "The Ventaro 2 Clients.dat file has been found in the directory indicated below.  If this "
    "file is incorrect, please click the 'Browse' button to change the selection.";
constexpr const char* kNotFoundText =
    "We have been unable to locate the Clients.dat file required to begin the import.  Please "
    "use the 'Browse' button below to select the drive and directory where the Clients.dat file "
    "is located.";
constexpr const char* kBrowseCaption = "&Browse";
constexpr const char* kBrowseTip = "Click to select the location of the Clients.dat file";
constexpr const char* kFoundCaption = "Clients to be Imported from Ventaro 2:";
constexpr const char* kInsertedCaption = "Clients Successfully Imported to Ventaro 3:";
constexpr const char* kProgressCaption = "Progress";
constexpr const char* kImportCaption = "&Import";
constexpr const char* kBeginHint = "Click 'Import' to Begin";
constexpr const char* kUnreadableHint =
    "Click 'Previous' to choose another file, or 'Cancel' to exit.";
constexpr const char* kCompleteHint = "Import Process Complete.";
constexpr const char* kWizardCaption = "Import Wizard";
constexpr const char* kHelpCaption = "&Help";
constexpr const char* kCancelCaption = "&Cancel";
constexpr const char* kPreviousCaption = "&Previous";
constexpr const char* kNextCaption = "&Next";
constexpr const char* kDoneCaption = "&Done";

// ---- the Browse dialog
constexpr const char* kBrowseTitle = "Select Ventaro 2 Client.dat file";
constexpr const char* kBrowseFilter = "Clients.dat|Clients.dat";
constexpr std::string_view kClientsFileName = "clients.dat";  // compared without case
constexpr const char* kWineDrive = ".wine/drive_c";

// ---- messages
constexpr const char* kWrongFileTitle = "Not a Clients.dat File";
constexpr const char* kWrongFileMessage =
    "Please select the Ventaro 2 file named Clients.dat.{f10}";
constexpr const char* kFailedTitle = "Some Clients Not Imported";
constexpr const char* kQuitTitle = "Import Incomplete";
constexpr const char* kQuitMessage =
    "Are you sure you want to quit before completing the import?{f10}";
constexpr const char* kOkButton = "&OK{G,f7}";
constexpr const char* kYesNoButtons = "*{G,f7}|&Yes|&No";
// Also the preset answer of the quit box, so OnClose treats any answer other than this one as a
// confirmation to quit.
constexpr int kAnswerNo = 2;
constexpr const char* kNotesProblemsIntro = "Some notes could not be read:";
// At most this many notes problems are listed in one box; the rest are only counted.
constexpr std::size_t kNotesProblemsShown = 10;

// ---- arrangement, in character cells
constexpr double kFormWidth = 55.25, kFormHeight = 16.625;

constexpr CellRect kWizardFrameRect{0.75, 0.375, 53.75, 13.375};
constexpr double kPageLeft = 2.0;
constexpr double kPageWidth = 51.25;
constexpr double kHintRow = 12.125;  // the centred hint just above the button row

constexpr double kButtonRow = 14.5;
constexpr double kButtonWidth = 10.0;
constexpr double kButtonHeight = 1.625;
constexpr double kButtonGap = 0.75;
// The button row ends at the wizard frame's right edge, 0.75 + 53.75 = 54.5. Next starts at 44.5,
// Previous at 44.5 - 0.75 - 10 = 33.75 and Cancel at 23.0. Help sits alone at the frame's left
// edge, 0.75.
constexpr double kRightEdge = kWizardFrameRect.col + kWizardFrameRect.width;
constexpr double kNextCol = kRightEdge - kButtonWidth;
constexpr double kPreviousCol = kNextCol - kButtonGap - kButtonWidth;
constexpr double kCancelCol = kPreviousCol - kButtonGap - kButtonWidth;
constexpr double kHelpCol = kWizardFrameRect.col;

// Page 1.
constexpr CellRect kIntroRect{kPageLeft, 1.625, kPageWidth, 4.0};
constexpr double kBulletCol = 3.0, kBulletWidth = 1.5;
constexpr double kBulletRise = 0.125;  // the larger bullet level with the first line of its note
// Notes start at 3.0 + 1.5 + 0.25 = 4.75, and their width is 2.0 + 51.25 - 4.75 = 48.5, so they
// end where the page text ends, at 53.25.
constexpr double kNoteCol = kBulletCol + kBulletWidth + 0.25;
constexpr double kNoteWidth = kPageLeft + kPageWidth - kNoteCol;
constexpr double kFirstNoteRow = 6.0, kSecondNoteRow = 8.25;

// Page 2.
constexpr CellRect kFileTextRect{kPageLeft, 1.625, kPageWidth, 3.25};
constexpr CellRect kPathRect{kPageLeft, 5.25, kPageWidth, 1.3125};
// Centred on the form: (55.25 - 10) / 2 = 22.625.
constexpr CellRect kBrowseRect{(kFormWidth - kButtonWidth) / 2, 7.25, kButtonWidth, kButtonHeight};

// Page 3.
constexpr double kCountLabelCol = 3.0, kCountLabelWidth = 28.0;
// The count boxes start at 3 + 28 + 0.5 = 31.5, leaving half a cell between each label and its
// box.
constexpr double kCountBoxCol = kCountLabelCol + kCountLabelWidth + 0.5, kCountBoxWidth = 10.0;
constexpr double kFoundRow = 1.75, kInsertedRow = 3.5;
constexpr double kLabelDrop = 0.1875;  // a label's text level with its box's text
constexpr CellRect kProgressFrameRect{3.0, 5.25, 49.25, 3.0};
constexpr CellRect kProgressRect{4.0, 6.5, 47.25, 1.25};
// The larger Import button is centred the same way, at (55.25 - 16) / 2 = 19.625.
constexpr CellRect kImportRect{(kFormWidth - 16.0) / 2, 8.875, 16.0, 2.5};

using I = ImportForm;
constexpr FormRow kDialog{.title = I::kTitle, .rect = {0, 0, kFormWidth, kFormHeight}};
constexpr int kRegular = font::kRegular;
constexpr int kIntroPage = I::kPageIntro, kFilePage = I::kPageFile, kImportPage = I::kPageImport;
constexpr unsigned kMulti = style::kMultiLine, kCentred = style::kCentered;
// The two count boxes only display numbers, so they are read-only and right-aligned.
constexpr unsigned kCount = style::kReadOnly | style::kRightAligned;
// The three hint labels share this rectangle; each belongs to a different page layer, so only one
// is visible at a time.
constexpr CellRect kHintRect{kPageLeft, kHintRow, kPageWidth, 1.0};
// The bullet is raised by kBulletRise; for the first note at row 6.0 it sits at 5.875.
constexpr CellRect BulletRect(double noteRow) {
  return {kBulletCol, noteRow - kBulletRise, kBulletWidth, 1.0};
}
constexpr CellRect CountLabelRect(double row) {
  return {kCountLabelCol, row + kLabelDrop, kCountLabelWidth, 1.0};
}
constexpr CellRect CountBoxRect(double row) { return {kCountBoxCol, row, kCountBoxWidth, 1.3125}; }
constexpr CellRect ButtonRect(double col) { return {col, kButtonRow, kButtonWidth, kButtonHeight}; }

// Frames first, so that they lie behind what they hold; then each page in reading order and
// the button row, left to right.
constexpr ControlRow kControls[] = {
    {Ctl::Frame, I::kWizardFrame, kWizardCaption, kWizardFrameRect, 0, I::kFrameFont},
    // Page 1: the introduction.
    {Ctl::Label, I::kIntroText, kIntroCaption, kIntroRect, kMulti, kRegular, kIntroPage},
    {Ctl::Label, I::kFirstBullet, kBulletCaption, BulletRect(kFirstNoteRow), 0, I::kBulletFont,
     kIntroPage},
    {Ctl::Label,
     I::kFirstNote,
     kFirstNoteCaption,
     {kNoteCol, kFirstNoteRow, kNoteWidth, 2.0},
     kMulti,
     kRegular,
     kIntroPage},
    {Ctl::Label, I::kSecondBullet, kBulletCaption, BulletRect(kSecondNoteRow), 0, I::kBulletFont,
     kIntroPage},
    {Ctl::Label,
     I::kSecondNote,
     kSecondNoteCaption,
     {kNoteCol, kSecondNoteRow, kNoteWidth, 3.0},
     kMulti,
     kRegular,
     kIntroPage},
    {Ctl::Label, I::kIntroHint, kNextHint, kHintRect, kCentred, kRegular, kIntroPage},
    // Page 2: the file. The path is only shown: the file is chosen with Browse.
    {Ctl::Label, I::kFileText, "", kFileTextRect, kMulti, kRegular, kFilePage},
    {Ctl::TextBox, I::kPathBox, "", kPathRect, style::kReadOnly, kRegular, kFilePage},
    {Ctl::Button, I::kBrowse, kBrowseCaption, kBrowseRect, 0, kRegular, kFilePage},
    {Ctl::Label, I::kFileHint, kNextHint, kHintRect, kCentred, kRegular, kFilePage},
    // Page 3: the import.
    {Ctl::Frame, I::kProgressFrame, kProgressCaption, kProgressFrameRect, 0, kRegular, kImportPage},
    {Ctl::Label, I::kFoundLabel, kFoundCaption, CountLabelRect(kFoundRow), 0, kRegular,
     kImportPage},
    {Ctl::TextBox, I::kFoundBox, "", CountBoxRect(kFoundRow), kCount, kRegular, kImportPage},
    {Ctl::Label, I::kInsertedLabel, kInsertedCaption, CountLabelRect(kInsertedRow), 0, kRegular,
     kImportPage},
    {Ctl::TextBox, I::kInsertedBox, "", CountBoxRect(kInsertedRow), kCount, kRegular, kImportPage},
    {Ctl::ProgressBar, I::kProgress, "", kProgressRect, 0, kRegular, kImportPage},
    {Ctl::Button, I::kImport, kImportCaption, kImportRect, 0, I::kImportFont, kImportPage},
    {Ctl::Label, I::kImportHint, kBeginHint, kHintRect, kCentred, kRegular, kImportPage},
    // The button row.
    {Ctl::Button, I::kHelp, kHelpCaption, ButtonRect(kHelpCol), 0, kRegular},
    {Ctl::Button, I::kCancel, kCancelCaption, ButtonRect(kCancelCol), 0, kRegular},
    {Ctl::Button, I::kPrevious, kPreviousCaption, ButtonRect(kPreviousCol), 0, kRegular},
    {Ctl::Button, I::kNext, kNextCaption, ButtonRect(kNextCol), 0, kRegular},
};
static_assert(DistinctIds(kControls));

// Where Browse starts: the folder of the file chosen so far; else the drive of the Wine
// prefix, which a file dialog would not show by itself (".wine" is hidden); else home.
std::string BrowseFolder(const std::string& chosen, const std::string& home) {
  // The error_code overloads make a failed or impossible check return false instead of throwing,
  // so each case simply falls through to the next.
  std::error_code ec;
  if (!chosen.empty()) {
    // A chosen name with no folder part gives an empty parent, which is not a directory, so the
    // Wine drive is tried next.
    const fs::path folder = fs::path(chosen).parent_path();
    if (fs::is_directory(folder, ec)) return folder.string();
  }
  const fs::path drive = fs::path(home) / kWineDrive;
  // The empty check is needed because an empty home joined with ".wine/drive_c" gives a relative
  // path, which would be tested against the current directory.
  if (!home.empty() && fs::is_directory(drive, ec)) return drive.string();
  // This is "" when no home folder is known.
  return home;
}

bool IsClientsFile(const std::string& path) {
  // Only '/' is treated as a separator. For example, "/mnt/old/CLIENTS.DAT" gives the base
  // "CLIENTS.DAT", which matches once lowercased.
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return ToLowerAscii(base) == kClientsFileName;
}

}  // namespace

ImportForm::ImportForm(Program& program) : p_(program) {}

FormSpec ImportForm::Spec(const std::string& form) const { return kDialog.Spec(form); }

// The font slots named by the kControls rows are defined here, before the controls are added.
void ImportForm::Design(const std::string& form) {
  Toolkit& tk = p_.tk;
  tk.DefineFont(kBulletFont, {"Tahoma", 10, true});
  tk.DefineFont(kFrameFont, {"Tahoma", 10, true});
  tk.DefineFont(kImportFont, {"Tahoma", 14, true});
  AddControls(tk, form, kControls);
}

void ImportForm::Events(const std::string& /*form*/, int id, Event code, int& /*value*/,
                        int& cancel) {
  // Id 0 carries the form's own events; only Loaded and Close are handled.
  if (id == 0) {
    if (code == Event::Loaded) OnLoaded();
    if (code == Event::Close) OnClose(cancel);
    return;
  }
  // Only Browse has a tooltip; tooltip requests for other controls are ignored.
  if (code == Event::Tooltip) {
    if (id == kBrowse) {
      p_.tk.SetTooltip(kForm, kBrowse, kBrowseTip);
    }
    return;
  }
  if (code != Event::Click) return;
  switch (id) {
    case kBrowse: Browse(); break;
    case kImport:
      // importing_ blocks a re-entrant click while RunImport is pumping events. imported_ keeps
      // the import to one run per opening, because OnLoaded is the only place that clears it.
      if (!importing_ && !imported_) RunImport();
      break;
    case kNext: OnNext(); break;
    case kPrevious: OnPrevious(); break;
    case kHelp:
    case kHelpCommand:
      // F1 is bound to the help command; it rests with the Help button while importing.
      if (!importing_) p_.ShowHelpTopic(p_.helpContext);
      break;
    case kCancel: p_.tk.CloseForm(kForm); break;
    default: break;
  }
}

// The module object outlives a single opening of the form, so every per-opening flag is reset here
// before the first page shows.
void ImportForm::OnLoaded() {
  Toolkit& tk = p_.tk;
  importComplete_ = false;
  importing_ = false;
  imported_ = false;
  closeAfterImport_ = false;
  cancelImport_ = nullptr;

  // An empty result means no file was found. The page-2 text then asks the user to browse, and
  // UpdateButtons keeps Next disabled until a file is chosen.
  const std::string& path = reader_.FindLegacyClientFile(HomeFolder());
  tk.SetText(kForm, kPathBox, path);
  tk.SetText(kForm, kFileText, path.empty() ? kNotFoundText : kFoundText);

  // The bar starts at 0 of 100; during the import, the record hook replaces the range with 0 to
  // the client count.
  tk.SetRange(kForm, kProgress, 0, 100);
  tk.SetPosition(kForm, kProgress, 0);
  tk.AddAccelerator(kForm, kHelpAccelerator);
  ShowPage(kPageIntro);
  tk.SetFocus(kForm, kNext);
}

int ImportForm::AskQuit() {
  MarkupArgs box;
  box.parent = kForm;
  box.title = kQuitTitle;
  box.message = kQuitMessage;
  box.buttons = kYesNoButtons;
  box.preset = kAnswerNo;
  box.style = "C";
  return p_.MarkupMsgBox(box);
}

void ImportForm::OnClose(int& cancel) {
  // Closing goes ahead without a question once the import has finished, or once the user has
  // confirmed quitting and the import has returned; the second case is RunImport's own CloseForm.
  if (importComplete_ || (closeAfterImport_ && !importing_)) return;
  if (importing_) {
    // The close box cannot be taken away while the import runs, so the request is always
    // refused here; when the user confirms, the import stops after the record in hand and
    // the wizard closes once it has returned.
    cancel = 1;
    if (closeAfterImport_) return;  // already asked
    // Any answer but No confirms quitting. The import checks the flag before each record, marks
    // itself cancelled and stops.
    if (AskQuit() != kAnswerNo) {
      closeAfterImport_ = true;
      if (cancelImport_ != nullptr) *cancelImport_ = true;
    }
    return;
  }
  // Before any import has run, or after one that did not reach its finish hook with the form
  // alive, closing asks first; answering No keeps the form open.
  if (AskQuit() == kAnswerNo) cancel = 1;
}

void ImportForm::OnNext() {
  // On the import page Next carries the Done caption, and the finish hook is the only place that
  // enables it, so this closes the wizard.
  if (importStep_ >= kPageImport) {
    p_.tk.CloseForm(kForm);
    return;
  }
  // Moving on to the import page makes UpdateButtons read the file and count its clients.
  ShowPage(importStep_ + 1);
}

void ImportForm::OnPrevious() {
  // Going back is refused on the first page, during the import and after it, so once clients are
  // stored the file cannot be changed for another run.
  if (importStep_ <= kPageIntro || importing_ || imported_) return;
  ShowPage(importStep_ - 1);
}

void ImportForm::ShowPage(int page) {
  // importStep_ is assigned only here, and the page number doubles as the layer number shown.
  importStep_ = page;
  p_.tk.ShowLayer(kForm, page);
  UpdateButtons();
  // Any page other than the first two gets the import help topic.
  p_.helpContext = page == kPageIntro ? kHelpIntro : page == kPageFile ? kHelpFile : kHelpImport;
}

void ImportForm::UpdateButtons() {
  Toolkit& tk = p_.tk;
  // An empty path means that no file has been found or chosen yet.
  const std::string& path = reader_.LegacyClientPath();
  switch (importStep_) {
    case kPageIntro:
      tk.SetEnabled(kForm, kPrevious, false);
      tk.SetText(kForm, kNext, kNextCaption);
      tk.SetEnabled(kForm, kNext, true);
      break;
    case kPageFile:
      tk.SetEnabled(kForm, kPrevious, true);
      tk.SetText(kForm, kNext, kNextCaption);
      tk.SetText(kForm, kFileHint, path.empty() ? kCancelHint : kNextHint);
      tk.SetEnabled(kForm, kNext, !path.empty());
      break;
    case kPageImport: {
      // The file is read again each time, so the count is that of the file as it is now.
      const int found = reader_.ReadLegacyClients(path);
      const bool readable = reader_.ReadError().empty();
      tk.SetText(kForm, kFoundBox, std::to_string(found));
      tk.SetRange(kForm, kProgress, 0, 100);
      tk.SetPosition(kForm, kProgress, 0);
      tk.SetText(kForm, kNext, kDoneCaption);
      // Done stays disabled until the finish hook runs. An unreadable file leaves Import disabled
      // too, so the hint points to Previous.
      tk.SetEnabled(kForm, kNext, false);
      tk.SetEnabled(kForm, kImport, readable);
      tk.SetText(kForm, kImportHint, readable ? kBeginHint : kUnreadableHint);
      if (readable) {
        tk.SetFocus(kForm, kImport);
      } else {
        p_.PlainBox(reader_.ReadError(), "");
      }
      break;
    }
    default: break;
  }
}

void ImportForm::Browse() {
  Toolkit& tk = p_.tk;
  FileDialogSpec dialog;
  dialog.parent = kForm;
  dialog.title = kBrowseTitle;
  dialog.filter = kBrowseFilter;
  dialog.folder = BrowseFolder(reader_.LegacyClientPath(), HomeFolder());
  const std::string chosen = tk.OpenFileDialog(dialog);
  // An empty result means the dialog was dismissed; the current path is kept.
  if (chosen.empty()) return;
  // The dialog offers only Clients.dat, but a name can still be typed in.
  if (!IsClientsFile(chosen)) {
    MarkupArgs box;
    box.parent = kForm;
    box.title = kWrongFileTitle;
    box.message = kWrongFileMessage;
    box.buttons = kOkButton;
    box.preset = 1;
    box.style = "C";
    p_.MarkupMsgBox(box);
    return;
  }
  // Browse exists only on the file page, so UpdateButtons here enables Next and swaps the hint
  // once a path is set.
  reader_.SetLegacyClientPath(chosen);
  tk.SetText(kForm, kPathBox, chosen);
  UpdateButtons();
}

std::string ImportForm::HomeFolder() const {
  return homeFolder_.empty() ? UserHomeFolder() : homeFolder_;
}

// Checked by the hooks and after the import, because pumped events may have destroyed the form in
// the meantime.
bool ImportForm::Alive() const { return p_.tk.FormExists(kForm); }

void ImportForm::RunImport() {
  Toolkit& tk = p_.tk;
  LegacyImportHooks hooks;
  hooks.reportInterval = reportInterval_;
  // Reports come at most every reportInterval (and after the last record), so pumping
  // events in them keeps the window live without costing the import anything per record.
  hooks.start = [&] {
    tk.SetEnabled(kForm, kImport, false);
    tk.SetEnabled(kForm, kPrevious, false);
    tk.SetEnabled(kForm, kHelp, false);
  };
  hooks.inserted = [&](int inserted) {
    if (Alive()) tk.SetText(kForm, kInsertedBox, std::to_string(inserted));
  };
  hooks.record = [&](int i, int n) {
    // The form is gone, so the flag makes the import stop before its next record.
    if (!Alive()) {
      hooks.cancel = true;
      return;
    }
    // The range is reset on every report; for example, record 250 of 1000 fills a quarter of the
    // bar.
    tk.SetRange(kForm, kProgress, 0, n);
    tk.SetPosition(kForm, kProgress, i);
    // Letting events run here is what makes clicks and close requests possible mid-import; this is
    // why importing_ guards Import and Help and why OnClose defers the close.
    tk.DoEvents();
  };
  // The import calls this hook only after it has committed. If the form still exists, Help and
  // Done are enabled and importComplete_ lets the next close pass without a question.
  hooks.finish = [&] {
    importing_ = false;
    if (!Alive()) return;
    tk.SetEnabled(kForm, kHelp, true);
    tk.SetEnabled(kForm, kNext, true);
    importComplete_ = true;
  };

  importing_ = true;
  // Set before the run, so even a run that fails or is stopped cannot be started again in this
  // opening.
  imported_ = true;
  // This points at the hooks' stop flag. It is cleared right after the call, before hooks goes out
  // of scope, so OnClose never writes through a dangling pointer.
  cancelImport_ = &hooks.cancel;
  hooks.history = &p_.history;
  LegacyImportResult result;
  {
    // The batches the import commits reach the list as one change.
    ClientStore::NoticeHold hold(p_.store);
    result = ImportLegacyClients(reader_, p_.store, hooks);
  }
  cancelImport_ = nullptr;
  importing_ = false;

  // The user confirmed quitting during the run, so the form closes without showing any result
  // boxes.
  if (closeAfterImport_) {
    if (Alive()) tk.CloseForm(kForm);
    return;
  }
  if (!Alive()) return;
  ShowResult(result);
  tk.SetText(kForm, kImportHint, kCompleteHint);
  tk.SetFocus(kForm, kNext);
}

// Shows up to three boxes in turn: the store error, the unreadable notes, and the count of clients
// not imported.
void ImportForm::ShowResult(const LegacyImportResult& result) {
  if (!result.error.empty()) p_.PlainBox(result.error, "");
  if (!result.notesProblems.empty()) {
    std::string text = kNotesProblemsIntro;
    const std::size_t count = result.notesProblems.size();
    for (std::size_t k = 0; k < count && k < kNotesProblemsShown; ++k)
      text += "\n" + result.notesProblems[k];
    // For example, 13 problems list the first 10 followed by "(and 3 more)".
    if (count > kNotesProblemsShown)
      text += "\n(and " + std::to_string(count - kNotesProblemsShown) + " more)";
    p_.PlainBox(text, "");
  }
  if (result.inserted < result.found) {
    // Found minus inserted counts refused clients (blank names and duplicates), records never
    // reached after a stop, and clients of a batch that was rolled back. For example, 120 found
    // and 117 inserted gives failed = 3.
    const int failed = result.found - result.inserted;
    MarkupArgs box;
    box.parent = kForm;
    box.title = kFailedTitle;
    box.message =
        "A total of " + Counted(failed, "client", "clients") + " failed the import process.{f10}";
    box.buttons = kOkButton;
    box.preset = 1;
    box.style = "C";
    p_.MarkupMsgBox(box);
  }
}

}  // namespace vt
