// The backup form "BU" and the start-up backup reminder, played through the headless toolkit
// from the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup_form.h"
#include "msgbox/markup.h"
#include "msgbox/msgbox_form.h"
#include "shell/main_window.h"
#include "support/program_fixture.h"

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using BF = BackupForm;
using MW = MainWindow;

constexpr const char* VT = "VT";
constexpr const char* BU = "BU";
constexpr const char* kToday = "06-15-2026";  // the fixture's clock
constexpr int kOk = 1, kYes = 1, kNo = 2;
constexpr int kBackupNow = 1, kRemindLater = 2, kStopReminding = 3;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class BackupFormTest : public ::testing::Test, public ProgramFixture {
 protected:
  BackupFormTest() {
    // The pictures are 48 x 48 pixels; the temporary program folder has none.
    tk.SetPictureSize(folder.Str() + "Images/Backup.png", 48, 48);
    tk.SetPictureSize(folder.Str() + "Images/Restore.png", 48, 48);
  }

  std::string BackupFolder() const { return folder.Str() + "Backup/"; }
  std::string ProposedName() const { return BackupFolder() + "20260615-Backup.zip"; }

  // Starts the program; `script` runs on the main window, which is closed afterwards.
  void RunOnMain(HeadlessToolkit::Script script) {
    RunMain([&](HeadlessToolkit& h) {
      script(h);
      h.Close(VT);
    });
    ExpectAllAnswersUsed(tk);
  }

  // Opens "BU" from the main window's backup (or restore) command and plays `script` in it.
  void OpenPage(HeadlessToolkit& h, int command, HeadlessToolkit::Script script) {
    h.OnForm(BU, std::move(script));
    h.Click(VT, command);
    EXPECT_FALSE(h.IsOpen(BU));
    EXPECT_EQ(program->helpContext, 100);
  }

  std::vector<std::string> MainList() { return tk.RowTexts(VT, MW::kList); }
  std::string ClientCount() { return tk.StatusText(VT, MW::kStatus, 0); }
  int LastTopic() const { return help.shown.empty() ? 0 : help.shown.back().context; }
};

// ---- the pages

TEST_F(BackupFormTest, BackupPageShowsItsLayerTitleProposalAndHelp) {
  RunOnMain([&](HeadlessToolkit& h) {
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      EXPECT_EQ(b.Title(BU), "Backup Client List");
      EXPECT_EQ(b.Opened().back().parent, VT);
      const CellRect rect = b.FormRect(BU);
      EXPECT_DOUBLE_EQ(rect.width, 55.5);
      EXPECT_DOUBLE_EQ(rect.height, 11.625);
      EXPECT_TRUE(b.FormFlags(BU) & form::kCentred);
      EXPECT_EQ(b.ShownLayer(BU), BF::kPageBackup);

      // The backup page shows, the restore page does not; the common layer shows on both.
      for (int id : {BF::kBackupPicture, BF::kBackupHeading, BF::kBackupPrompt, BF::kBackupPath,
                     BF::kBackupBrowse, BF::kBackupButton, BF::kBand, BF::kHelp, BF::kCancel})
        EXPECT_TRUE(b.Showing(BU, id)) << id;
      for (int id : {BF::kRestorePicture, BF::kRestoreHeading, BF::kRestorePath, BF::kRestoreBrowse,
                     BF::kRestoreButton})
        EXPECT_FALSE(b.Showing(BU, id)) << id;

      EXPECT_EQ(b.Text(BU, BF::kBackupHeading), "Client List Backup");
      EXPECT_EQ(b.Text(BU, BF::kBackupPrompt),
                "Backup the client list to the following folder and file:");
      EXPECT_EQ(b.Text(BU, BF::kBackupBrowse), ". . .");
      EXPECT_EQ(b.Text(BU, BF::kBackupButton), "&Backup");
      EXPECT_EQ(b.Text(BU, BF::kCancel), "&Cancel");
      EXPECT_EQ(b.Text(BU, BF::kHelp), "&Help");
      EXPECT_EQ(b.Picture(BU, BF::kBackupPicture), folder.Str() + "Images/Backup.png");

      // The heading in Tahoma 14 bold on the white band across the top 4.875 cells.
      const FontSpec& heading = b.FontAt(b.FontOf(BU, BF::kBackupHeading));
      EXPECT_EQ(heading.face, "Tahoma");
      EXPECT_EQ(heading.points, 14);
      EXPECT_TRUE(heading.bold);
      EXPECT_EQ(b.Color(b.BackColor(BU, BF::kBand)), (Rgb{255, 255, 255}));
      const CellRect band = b.ControlRect(BU, BF::kBand);
      EXPECT_DOUBLE_EQ(band.height, 4.875);
      EXPECT_DOUBLE_EQ(band.width, 55.5);
      const std::vector<int> ids = b.ControlIds(BU);
      EXPECT_EQ(ids.front(), BF::kBand);  // made first: it lies behind everything
      // A blank picture: the toolkit stacks pictures beneath labels, and the band must lie
      // beneath the pictures too.
      EXPECT_EQ(b.Kind(BU, BF::kBand), Ctl::Picture);

      // The path box with the browse button at its right end.
      const CellRect box = b.ControlRect(BU, BF::kBackupPath);
      const CellRect browse = b.ControlRect(BU, BF::kBackupBrowse);
      EXPECT_DOUBLE_EQ(box.width, 45.75);
      EXPECT_DOUBLE_EQ(browse.col, box.col + box.width);
      EXPECT_DOUBLE_EQ(browse.row, box.row);

      // AutoNames is on by default: a dated name in the backup folder.
      EXPECT_EQ(b.Text(BU, BF::kBackupPath), ProposedName());
      EXPECT_TRUE(b.Enabled(BU, BF::kBackupButton));

      EXPECT_EQ(program->helpContext, 300);
      b.Click(BU, BF::kHelp);
      EXPECT_EQ(LastTopic(), 300);
      b.PressAccelerator(BU, "F1");
      EXPECT_EQ(LastTopic(), 300);
      EXPECT_EQ(help.shown.size(), 2u);
      b.Click(BU, BF::kCancel);
    });
  });
  EXPECT_FALSE(fs::exists(ProposedName()));
}

TEST_F(BackupFormTest, RestorePageShowsItsLayerTitleAndHelpAndWaitsForAFile) {
  // "LastBackup" names a file that is gone: the box starts empty and "&Restore" disabled.
  SetIni("Backup", "LastBackup", BackupFolder() + "gone.zip");
  const std::string chosen = folder.Str() + "elsewhere/old.backup.zip";
  WriteFile(chosen, "whatever");
  RunOnMain([&](HeadlessToolkit& h) {
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      EXPECT_EQ(b.Title(BU), "Restore Client List");
      EXPECT_EQ(b.ShownLayer(BU), BF::kPageRestore);
      for (int id : {BF::kRestorePicture, BF::kRestoreHeading, BF::kRestorePrompt, BF::kRestorePath,
                     BF::kRestoreBrowse, BF::kRestoreButton, BF::kBand, BF::kHelp, BF::kCancel})
        EXPECT_TRUE(b.Showing(BU, id)) << id;
      for (int id : {BF::kBackupPicture, BF::kBackupHeading, BF::kBackupPath, BF::kBackupButton})
        EXPECT_FALSE(b.Showing(BU, id)) << id;
      EXPECT_EQ(b.Text(BU, BF::kRestoreHeading), "Restore Client List");
      EXPECT_EQ(b.Text(BU, BF::kRestorePrompt),
                "Restore the following backup file as the active client list:");
      EXPECT_EQ(b.Text(BU, BF::kRestoreButton), "&Restore");
      EXPECT_EQ(b.Picture(BU, BF::kRestorePicture), folder.Str() + "Images/Restore.png");
      EXPECT_EQ(b.FontOf(BU, BF::kRestoreHeading), b.FontOf(BU, BF::kBackupHeading));

      EXPECT_EQ(b.Text(BU, BF::kRestorePath), "");
      EXPECT_FALSE(b.Enabled(BU, BF::kRestoreButton));

      EXPECT_EQ(program->helpContext, 440);
      b.PressAccelerator(BU, "F1");
      EXPECT_EQ(LastTopic(), 440);
      b.Click(BU, BF::kHelp);
      EXPECT_EQ(LastTopic(), 440);

      // The open dialog starts in the folder of "LastBackup"; the file chosen is the one that
      // will be restored, dots in its name and all.
      b.AnswerFileDialog(chosen);
      b.Click(BU, BF::kRestoreBrowse);
      ASSERT_EQ(b.FileDialogsShown().size(), 1u);
      const HeadlessToolkit::ShownFileDialog& d = b.FileDialogsShown().back();
      EXPECT_FALSE(d.save);
      EXPECT_EQ(d.desc.title, "Select a file and folder containing the backup to be restored");
      EXPECT_EQ(d.desc.filter, "Ventaro Backup (*.zip)|*.zip");
      EXPECT_EQ(d.desc.folder, BackupFolder());
      EXPECT_EQ(b.Text(BU, BF::kRestorePath), chosen);
      EXPECT_TRUE(b.Enabled(BU, BF::kRestoreButton));

      // Emptying the box takes the button away again.
      b.Type(BU, BF::kRestorePath, "");
      EXPECT_FALSE(b.Enabled(BU, BF::kRestoreButton));
      b.Click(BU, BF::kCancel);
    });
    // The page is chosen by the command each time.
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      EXPECT_EQ(b.ShownLayer(BU), BF::kPageBackup);
      EXPECT_EQ(b.Title(BU), "Backup Client List");
      b.Close(BU);
    });
  });
}

TEST_F(BackupFormTest, BrowseForABackupFileTakesTheNameUpToItsFirstDot) {
  RunOnMain([&](HeadlessToolkit& h) {
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      b.AnswerFileDialog(folder.Str() + "mine/old.backup.zip");
      b.Click(BU, BF::kBackupBrowse);
      ASSERT_EQ(b.FileDialogsShown().size(), 1u);
      const HeadlessToolkit::ShownFileDialog& d = b.FileDialogsShown().back();
      EXPECT_TRUE(d.save);
      EXPECT_EQ(d.desc.title, "Select a file and folder for the backup");
      EXPECT_EQ(d.desc.filter, "Ventaro Backup (*.zip)|*.zip");
      EXPECT_EQ(d.desc.defaultExt, "ZIP");
      // With AutoNames the dialog starts from the proposal in the box.
      EXPECT_EQ(d.desc.folder, BackupFolder());
      EXPECT_EQ(d.desc.file, "20260615-Backup.zip");
      EXPECT_EQ(b.Text(BU, BF::kBackupPath), folder.Str() + "mine/old.zip");

      // A cancelled dialog changes nothing.
      b.AnswerFileDialog("");
      b.Click(BU, BF::kBackupBrowse);
      EXPECT_EQ(b.Text(BU, BF::kBackupPath), folder.Str() + "mine/old.zip");

      b.Type(BU, BF::kBackupPath, "");
      EXPECT_FALSE(b.Enabled(BU, BF::kBackupButton));
      b.Click(BU, BF::kCancel);
    });
  });
}

// ---- backup and restore through the form

TEST_F(BackupFormTest, BackupThenRestoreBringsTheBackedUpClientsBack) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  WriteFile(folder.Path() / "Data" / "Exports.dat", "templates");
  RunOnMain([&](HeadlessToolkit& h) {
    ShownMsgBox complete;
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      AnswerMsgBox(b, kOk, &complete);
      b.Click(BU, BF::kBackupButton);
      EXPECT_FALSE(b.IsOpen(BU));  // closed by the backup
    });
    EXPECT_EQ(complete.title, "Backup Complete");
    EXPECT_NE(complete.detail.find(ProposedName()), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(ProposedName()));
    EXPECT_EQ(Ini("Backup", "LastBackup"), ProposedName());
    EXPECT_EQ(Ini("Backup", "LastDate"), kToday);

    // A client added after the backup goes again with the restore.
    ASSERT_TRUE(program->store.SaveClient(MakeClient("Cobalt"), false, 0).saved);
    program->Module<MainWindow>().FillClientList();
    program->Module<MainWindow>().ShowClientCount();
    ASSERT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta", "Cobalt"}));
    WriteFile(folder.Path() / "Data" / "Exports.dat", "changed");

    ShownMsgBox question, restored;
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      // The restore page starts from the archive just written.
      EXPECT_EQ(b.Text(BU, BF::kRestorePath), ProposedName());
      ASSERT_TRUE(b.Enabled(BU, BF::kRestoreButton));
      AnswerMsgBox(b, kYes, &question);
      AnswerMsgBox(b, kOk, &restored);
      b.Click(BU, BF::kRestoreButton);
      EXPECT_FALSE(b.IsOpen(BU));
    });
    EXPECT_EQ(question.title, "Restore Database");
    EXPECT_EQ(question.buttons,
              (std::vector<std::string>{"&Yes, Restore Files", "&No, Don't Proceed"}));
    EXPECT_EQ(question.focus, 2);
    EXPECT_EQ(restored.title, "Restoration Complete");
    EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
    EXPECT_EQ(ClientCount(), "\tClients: 2");
  });
  EXPECT_EQ(ReadFile(folder.Path() / "Data" / "Exports.dat"), "templates");
  EXPECT_FALSE(fs::exists(BackupFolder() + "temp.zip"));
}

// Deleted clients live in the database, so the archive holds them; a restore puts its own
// in place, and what was deleted before it can no longer be undone.
TEST_F(BackupFormTest, TheArchiveKeepsTheDeletedClientsAndARestoreEndsTheUndo) {
  Seed({MakeClient("Acme"), MakeClient("Beta"), MakeClient("Cobalt")});
  auto deleteRow = [](HeadlessToolkit& h, int row) {
    h.SelectRows(VT, MW::kList, {row});
    AnswerMsgBox(h, kYes);
    h.Click(VT, MW::kToolDelete);
  };
  auto trashNames = [&] {
    std::vector<TrashEntry> entries;
    EXPECT_TRUE(program->trash.List(entries).ok());
    std::vector<std::string> names;
    for (const TrashEntry& e : entries) names.push_back(e.client);
    return names;
  };
  RunOnMain([&](HeadlessToolkit& h) {
    deleteRow(h, 2);  // Cobalt
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      AnswerMsgBox(b, kOk);
      b.Click(BU, BF::kBackupButton);
    });
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuUndoDelete)) << "the same file after a backup";
    deleteRow(h, 1);  // Beta
    EXPECT_TRUE(h.Enabled(VT, MW::kMenuUndoDelete));
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      AnswerMsgBox(b, kYes);
      AnswerMsgBox(b, kOk);
      b.Click(BU, BF::kRestoreButton);
    });
    EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
    EXPECT_EQ(trashNames(), (std::vector<std::string>{"Cobalt"}));
    EXPECT_FALSE(h.Enabled(VT, MW::kMenuUndoDelete));
    h.PressAccelerator(VT, "CTRL+Z");
    EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
  });
}

TEST_F(BackupFormTest, DecliningTheOverwriteLeavesTheFileAndTheFormAsTheyWere) {
  SetIni("Backup", "AutoNames", "0");
  const std::string existing = BackupFolder() + "Weekly.zip";
  SetIni("Backup", "LastBackup", existing);
  WriteFile(existing, "older archive");
  Seed({MakeClient("Acme")});
  RunOnMain([&](HeadlessToolkit& h) {
    ShownMsgBox warning;
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      // Without AutoNames the box holds "LastBackup" as it stands.
      EXPECT_EQ(b.Text(BU, BF::kBackupPath), existing);
      AnswerMsgBox(b, kNo, &warning);
      b.Click(BU, BF::kBackupButton);
      EXPECT_TRUE(b.IsOpen(BU));
      b.Click(BU, BF::kCancel);
    });
    EXPECT_EQ(warning.title, "Warning!");
    EXPECT_NE(warning.message.find(existing), std::string::npos);
    EXPECT_EQ(warning.focus, 2);
  });
  EXPECT_EQ(ReadFile(existing), "older archive");
  EXPECT_EQ(Ini("Backup", "LastDate"), "");
}

TEST_F(BackupFormTest, RestoringAFileThatIsNotAZipPreservesTheClients) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  const std::string notZip = folder.Str() + "notes.zip";
  WriteFile(notZip, "this is plain text, not an archive");
  RunOnMain([&](HeadlessToolkit& h) {
    ASSERT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
    ShownMsgBox failed, preserved;
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      b.AnswerFileDialog(notZip);
      b.Click(BU, BF::kRestoreBrowse);
      AnswerMsgBox(b, kYes);
      AnswerMsgBox(b, kOk, &failed);
      AnswerMsgBox(b, kOk, &preserved);
      b.Click(BU, BF::kRestoreButton);
      EXPECT_FALSE(b.IsOpen(BU));  // the current files came back: the form closes
    });
    EXPECT_EQ(failed.title, "Restoration Failed");
    EXPECT_NE(failed.message.find(notZip), std::string::npos);
    EXPECT_EQ(preserved.title, "Client Files Preserved");
    EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
    EXPECT_EQ(ClientCount(), "\tClients: 2");
  });
  EXPECT_FALSE(fs::exists(BackupFolder() + "temp.zip"));
}

// The window processes its events while the archive is read, and the form ignores its buttons
// and close box meanwhile. Here the disk damages the safety archive and puts a folder where the
// templates file goes while the backup is read: the files cannot be put back, the form stays
// open and the list shows what the store now holds.
TEST_F(BackupFormTest, FailedRecoveryRefreshesTheMainListAndKeepsTheFormOpen) {
  Seed({MakeClient("Acme"), MakeClient("Beta")});
  WriteFile(folder.Path() / "Data" / "Exports.dat", "templates");
  RunOnMain([&](HeadlessToolkit& h) {
    OpenPage(h, MW::kMenuBackup, [&](HeadlessToolkit& b) {
      AnswerMsgBox(b, kOk);
      b.Click(BU, BF::kBackupButton);
    });
    ASSERT_TRUE(program->store.SaveClient(MakeClient("Cobalt"), false, 0).saved);
    program->Module<MainWindow>().FillClientList();

    ShownMsgBox failed, fatal;
    bool sabotaged = false;
    const int pumped = tk.DoEventsCount();
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      b.OnDoEvents([&] {
        // Clicks and the close box while the restore runs change nothing.
        b.Click(BU, BF::kCancel);
        b.Click(BU, BF::kRestoreButton);
        EXPECT_FALSE(b.Close(BU));
        if (sabotaged) return;
        sabotaged = true;
        WriteFile(BackupFolder() + "temp.zip", "damaged");
        fs::remove(folder.Path() / "Data" / "Exports.dat");
        fs::create_directories(folder.Path() / "Data" / "Exports.dat" / "in-the-way");
      });
      AnswerMsgBox(b, kYes);
      AnswerMsgBox(b, kOk, &failed);
      AnswerMsgBox(b, kOk, &fatal);
      b.Click(BU, BF::kRestoreButton);
      b.OnDoEvents(nullptr);
      EXPECT_TRUE(b.IsOpen(BU));
      // The database of the backup is in place: the list behind the form says so already.
      EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme", "Beta"}));
      EXPECT_EQ(ClientCount(), "\tClients: 2");
      b.Click(BU, BF::kCancel);
    });
    EXPECT_GT(tk.DoEventsCount(), pumped);
    EXPECT_EQ(failed.title, "Restoration Failed");
    EXPECT_EQ(fatal.title, "Fatal Error");
  });
  // The damaged safety archive was kept aside under a dated name.
  EXPECT_TRUE(fs::exists(BackupFolder() + "20260615-Safety.zip"));
}

TEST_F(BackupFormTest, DecliningTheRestoreQuestionChangesNothing) {
  Seed({MakeClient("Acme")});
  const std::string archive = BackupFolder() + "some.zip";
  WriteFile(archive, "not read");
  SetIni("Backup", "LastBackup", archive);
  RunOnMain([&](HeadlessToolkit& h) {
    OpenPage(h, MW::kMenuRestore, [&](HeadlessToolkit& b) {
      EXPECT_EQ(b.Text(BU, BF::kRestorePath), archive);
      AnswerMsgBox(b, kNo);
      b.Click(BU, BF::kRestoreButton);
      EXPECT_TRUE(b.IsOpen(BU));
      b.Click(BU, BF::kCancel);
    });
    EXPECT_EQ(MainList(), (std::vector<std::string>{"Acme"}));
  });
  EXPECT_FALSE(fs::exists(BackupFolder() + "temp.zip"));
}

// ---- the reminder at start-up

class BackupReminderTest : public BackupFormTest {
 protected:
  void SetUp() override {
    SetIni("Backup", "EnableBackup", "1");
    SetIni("Backup", "BackupType", "0");  // daily: 15 June 2026 is a reminder day
  }
};

TEST_F(BackupReminderTest, BackupNowOpensTheBackupPageOverTheMainWindow) {
  ShownMsgBox reminder;
  AnswerMsgBox(tk, kBackupNow, &reminder);
  tk.OnForm(BU, [&](HeadlessToolkit& b) {
    EXPECT_EQ(b.Opened().back().parent, VT);
    EXPECT_EQ(b.ShownLayer(BU), BF::kPageBackup);
    EXPECT_EQ(b.Title(BU), "Backup Client List");
    EXPECT_EQ(program->helpContext, 300);
    b.Click(BU, BF::kCancel);
  });
  RunOnMain([&](HeadlessToolkit& h) {
    EXPECT_FALSE(h.IsOpen(BU));
    EXPECT_EQ(program->helpContext, 100);
    h.PressAccelerator(VT, "F1");
    EXPECT_EQ(LastTopic(), 100);
  });
  EXPECT_EQ(reminder.title, "Backup Reminder!");
  EXPECT_EQ(reminder.buttons,
            (std::vector<std::string>{"&Backup Now", "&Remind Me Later", "&Stop Reminding Me"}));
  EXPECT_EQ(reminder.focus, 1);
  EXPECT_EQ(Ini("Backup", "LastReminder"), kToday);

  // Answered today: the next start shows nothing (an unscripted box would fail).
  RunOnMain([](HeadlessToolkit&) {});
}

TEST_F(BackupReminderTest, RemindMeLaterAsksAgainAtTheNextStartOfTheSameDay) {
  AnswerMsgBox(tk, kRemindLater);
  RunOnMain([](HeadlessToolkit&) {});
  EXPECT_EQ(Ini("Backup", "LastReminder"), "");

  ShownMsgBox again;
  AnswerMsgBox(tk, kStopReminding, &again);
  RunOnMain([](HeadlessToolkit&) {});
  EXPECT_EQ(again.title, "Backup Reminder!");
  EXPECT_EQ(Ini("Backup", "LastReminder"), kToday);

  RunOnMain([](HeadlessToolkit&) {});
}

TEST_F(BackupReminderTest, NothingIsAskedWhenTheReminderIsOffOrTodayIsNotTheDay) {
  SetIni("Backup", "BackupType", "1");
  SetIni("Backup", "BackupDOW", "2");  // Wednesdays; the fixture's day is a Monday
  RunOnMain([](HeadlessToolkit&) {});
  SetIni("Backup", "BackupType", "0");
  SetIni("Backup", "EnableBackup", "0");
  RunOnMain([](HeadlessToolkit&) {});
  EXPECT_EQ(Ini("Backup", "LastReminder"), "");
}

}  // namespace
}  // namespace vt::test
