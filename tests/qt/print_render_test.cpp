// The Qt side of printing: real font metrics, PDF files, the preview and the printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "gui/qt/print_output.h"
#include "gui/qt/print_render.h"
#include "print/print_support.h"
#include "print/report.h"
#include "support/files.h"
#include "support/qt_application.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt::qt {
namespace {

using print::Document;
using print::Font;

using test::ReadFile;

// Counts page objects by matching "/Type /Page" followed by any character but "s", so the "/Pages"
// tree nodes are not counted.
int PdfPageCount(const std::string& bytes) {
  // Static, so the pattern is compiled once.
  static const std::regex page(R"(/Type\s*/Page[^s])");
  return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page),
                                        std::sregex_iterator()));
}

class PrintQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vt::test::EnsureQtApplication(); }
  void SetUp() override {
    // Turning SQLite's synchronous mode off skips the sync on each write, which makes the bulk
    // inserts fast.
    ASSERT_TRUE(store.Open(dir.File("Clients.db3")));
    sqlite3_exec(store.handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
  }

  // A sample of clients: plain ones, a flagged one with an action, long values, long notes.
  std::vector<int> AddSample(int count) {
    std::vector<int> ids;
    // Both batch calls return 0 on success; the inserts between them share one batch.
    EXPECT_EQ(store.BeginBatch(), 0);
    for (int i = 0; i < count; ++i) {
      ClientRecord r;
      // Every seventh client gets a long name and every fifth a long contact. Clients with i
      // divisible by 3 get follow-up flag "0" and all others "1", and those with i divisible by 4
      // have no action. Client 1 alone gets 40 paragraphs of notes; the rest get two.
      r[Field::Client] = "Client " + std::to_string(1000 + i) +
                         (i % 7 == 0 ? " Wholesale Distribution Company of America" : "");
      r[Field::Address] = std::to_string(10 + i) + " Commerce Parkway, Suite 400";
      r[Field::City] = "Springfield";
      r[Field::State] = "IL";
      r[Field::Zip] = "62701";
      r[Field::Contact] = i % 5 == 0 ? "Bartholomew Fitzgerald-Montgomery" : "Pat Lee";
      r[Field::Phone] = "(555) 010-" + std::to_string(1000 + i);
      // Extensions run from 100 upward and wrap after 900 clients.
      r[Field::Ext] = std::to_string(100 + i % 900);
      r[Field::Fax] = "(555) 020-" + std::to_string(1000 + i);
      r[Field::Mobile] = "(555) 030-" + std::to_string(1000 + i);
      r[Field::Gatekeeper] = "Sam Receptionist";
      r[Field::FollowFlag] = i % 3 == 0 ? "0" : "1";
      // The day of the month cycles from 1 to 28, so every date is valid.
      r[Field::FollowDate] = std::to_string(DayToSerial(3, 1 + i % 28, 2009));
      r[Field::Action] =
          i % 4 == 0 ? "" : "Call back about the spring catalogue and the new price list for 2009";
      std::string notes;
      const int paragraphs = i == 1 ? 40 : 2;
      for (int p = 0; p < paragraphs; ++p) {
        notes += "2009-02-" + std::to_string(10 + p % 18) + ": Talked to " + r[Field::Contact] +
                 " about the order. They want samples of the new line before they commit; "
                 "send the brochure and follow up next week. Ask about volume discounts.\r\n";
      }
      r[Field::Notes] = notes;
      int recNum = 0;
      // The record number written back here is what the print request selects by.
      EXPECT_EQ(store.InsertQuietly(r, &recNum), 0);
      ids.push_back(recNum);
    }
    EXPECT_EQ(store.CommitBatch(), 0);
    return ids;
  }

  // Runs the whole print path into a KeepingOutput instead of a device, and exactly one finished
  // document is expected. If there is none, an empty Document is returned, so the callers' page
  // checks fail instead of indexing past the end.
  Document Layout(int style, const std::vector<int>& ids, bool scan = false) {
    print::KeepingOutput keep;
    print::PrintEngine engine(measurer, keep);
    print::PrintRequest req;
    req.style = style;
    req.recNums = ids;
    req.scanResults = scan;
    req.userName = "Pat Doe";
    // The fixed clock keeps printed dates and times the same on every run.
    print::PrintClients(engine, store, clock, messages, req);
    EXPECT_EQ(keep.finished.size(), 1u);
    return keep.finished.empty() ? Document{} : keep.finished[0].document;
  }

  // True when no message box and no plain message has been recorded.
  bool Quiet() const { return messages.boxes.empty() && messages.plain.empty(); }

  test::TempFolder dir;
  test::RecordingMessages messages;
  ClientStore store{messages};
  FixedClock clock{LocalTime{2009, 3, 1, 15, 7, 5}};
  // Layouts are measured with real Qt font metrics rather than fixed widths.
  QtFontMeasurer measurer;
};

TEST_F(PrintQtTest, Measurer_GivesArialWidthsInInches) {
  const Font arial10{"Arial", 10, print::kFontPlain};
  const Font arial10Bold{"Arial", 10, print::kFontBold};
  const Font arial12{"Arial", 12, print::kFontPlain};
  // "Client" in Arial is 2.556 em wide: 0.355 inch at 10 points.
  EXPECT_NEAR(measurer.TextWidth(arial10, "Client"), 0.355, 0.355 * 0.03);
  EXPECT_EQ(measurer.TextWidth(arial10, ""), 0.0);
  const double w = measurer.TextWidth(arial10, "Acme Tools");
  // Widths add: text twice as long measures twice as wide, within 1%.
  EXPECT_NEAR(measurer.TextWidth(arial10, "Acme ToolsAcme Tools"), 2 * w, 2 * w * 0.01);
  // Width scales with point size: 12 points is 1.2 times 10 points, within 2%.
  EXPECT_NEAR(measurer.TextWidth(arial12, "Acme Tools"), 1.2 * w, w * 0.02);
  EXPECT_GT(measurer.TextWidth(arial10Bold, "Acme Tools"), w * 1.03);
  // Non-ASCII UTF-8 text must be decoded and measured, not dropped.
  EXPECT_GT(measurer.TextWidth(arial10, "\xC3\x89mile \xE2\x80\x94 caf\xC3\xA9"), 0.5);

  // Summed character by character, a line is as wide as the painter sets it whole.
  QImage device(1, 1, QImage::Format_Mono);
  // Converts dots per inch to dots per metre at 0.0254 m per inch, rounding to the nearest whole
  // number; 600 dpi, for instance, gives 23622. This gives the image the print resolution that the
  // font metrics are taken at.
  device.setDotsPerMeterX(static_cast<int>(kPrintDpi / 0.0254 + 0.5));
  device.setDotsPerMeterY(static_cast<int>(kPrintDpi / 0.0254 + 0.5));
  for (const Font& f : {arial10, arial10Bold, arial12}) {
    const QFontMetricsF whole(ReportFont(f), &device);
    for (const char* text :
         {"Wholesale AVATAR Tools, Inc. (555) 010-1234", "Fran\xC3\xA7ois \xC3\x98stby-Waldner"}) {
      // The advance is in device dots, so dividing by the dpi gives inches.
      const double expected = whole.horizontalAdvance(QString::fromUtf8(text)) / kPrintDpi;
      // A 0.2% tolerance means summing per character must come out almost exactly like the
      // painter's width for the whole line.
      EXPECT_NEAR(measurer.TextWidth(f, text), expected, expected * 0.002) << text;
    }
  }
}

// Every style of a realistic sample, measured with the real fonts: nothing overlaps.
TEST_F(PrintQtTest, RealMetrics_NothingOverlapsInAnyStyle) {
  auto ids = AddSample(30);
  // Every style is laid out both with and without scan results.
  for (bool scan : {false, true}) {
    for (int style = 0; style < print::kStyleCount; ++style) {
      SCOPED_TRACE("style " + std::to_string(style));
      Document doc = Layout(style, ids, scan);
      ASSERT_FALSE(doc.pages.empty());
      test::ExpectNoOverlap(doc, measurer, 0.5, 8.0);
    }
  }
}

// Writes the PDF of each style; with VT_PRINT_SAMPLES set, also into that folder to look at.
TEST_F(PrintQtTest, Pdf_HasOnePagePerRecordedPage) {
  auto ids = AddSample(120);
  const char* samples = std::getenv("VT_PRINT_SAMPLES");
  for (int style = 0; style < print::kStyleCount; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    // These two styles get only four clients; every other style uses all 120.
    const bool pagePerClient = style == print::kStyleWithHistory || style == print::kStyleNoHistory;
    std::vector<int> some = pagePerClient ? std::vector<int>(ids.begin(), ids.begin() + 4) : ids;
    // Scan results are turned on only for the by-follow-up-date style.
    Document doc = Layout(style, some, style == print::kStyleByFollowUpDate);
    // More than one page makes the page count check below meaningful.
    ASSERT_GT(doc.pages.size(), 1u);
    const std::string path = dir.File(("style" + std::to_string(style)) + ".pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(doc, path, &error)) << error;
    const std::string bytes = ReadFile(path);
    // rfind starting at position 0 tests only whether the bytes begin with the PDF header.
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPageCount(bytes), static_cast<int>(doc.pages.size()));
    if (samples != nullptr) {
      std::filesystem::create_directories(samples);
      ASSERT_TRUE(
          WritePdf(doc, std::string(samples) + "/style" + std::to_string(style) + ".pdf", &error));
    }
  }
}

TEST_F(PrintQtTest, Pdf_RefusesEmptyDocumentAndUnwritablePlace) {
  std::string error;
  // An empty document is refused with kNothingToPrint, and no file is left behind.
  EXPECT_FALSE(WritePdf(Document{}, dir.File("empty.pdf"), &error));
  EXPECT_EQ(error, kNothingToPrint);
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.pdf")));

  Document doc = Layout(print::kStyleFollowUp, AddSample(2));
  error.clear();
  // The folders are not created, so a missing folder is an error whose text says the file cannot
  // be written.
  EXPECT_FALSE(WritePdf(doc, dir.File("no/such/folder/r.pdf"), &error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
  // An existing file is replaced whole.
  std::ofstream(dir.File("old.pdf")) << "old";
  ASSERT_TRUE(WritePdf(doc, dir.File("old.pdf"), &error));
  // Two clients fit on one page, so a count of 1 shows that none of the old content is left.
  EXPECT_EQ(PdfPageCount(ReadFile(dir.File("old.pdf"))), 1);
}

TEST_F(PrintQtTest, Preview_ShowsEveryPageAndOffersPdf) {
  // Sixty clients in the follow-up style make exactly two pages.
  Document doc = Layout(print::kStyleFollowUp, AddSample(60));
  ASSERT_EQ(doc.pages.size(), 2u);
  QtPrintOutput out(messages);
  int pages = -1;
  bool hasSave = false;
  // The hook receives the dialog before it runs; the queued lambda executes inside the dialog's
  // event loop, and reject ends it so Finish returns.
  out.onPreviewReady = [&](QPrintPreviewDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&] {
      if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        // Forces the pages to be generated so the count is not taken early.
        preview->updatePreview();
        pages = preview->pageCount();
      }
      for (auto* bar : dialog.findChildren<QToolBar*>())
        for (auto* action : bar->actions()) hasSave |= action->objectName() == "saveAsPdf";
      dialog.reject();
    });
  };
  out.Finish(doc, print::EndAction::Preview);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(hasSave);
  EXPECT_TRUE(Quiet());
}

TEST_F(PrintQtTest, Output_EmptyReportAndMissingPrinterAreSaid) {
  QtPrintOutput out(messages);
  // Discarding an empty document says nothing, but previewing one gives a single plain message.
  out.Finish(Document{}, print::EndAction::Discard);
  EXPECT_TRUE(Quiet());
  out.Finish(Document{}, print::EndAction::Preview);
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_EQ(messages.plain[0].text, kNothingToPrint);
  EXPECT_EQ(messages.plain[0].title, kPrintTitle);

  // With a default printer present the job would really print, so the rest is skipped.
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
  // Cleared so that the only message counted comes from the print request.
  messages.plain.clear();
  messages.boxes.clear();
  out.Finish(Layout(print::kStyleFollowUp, AddSample(1)), print::EndAction::Print);
  ASSERT_EQ(messages.plain.size(), 1u);
  EXPECT_EQ(messages.plain[0].text, kNoPrinter);
}

}  // namespace
}  // namespace vt::qt
