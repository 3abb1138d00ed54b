/*
 * Sends a finished print::Document to one of three places: nowhere, the default printer, or a
 * modal preview dialog. Finish chooses the route, and Preview sets up a high-resolution QPrinter
 * whose pages are painted by PaintDocument each time the dialog asks. Preview also adds a
 * Save-as-PDF action to the dialog that calls SaveAsPdf. Failures go to the user through the
 * Messages object given to the constructor, not back to whoever called Finish.
 */
#include "gui/qt/print_output.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include "gui/qt/print_render.h"

namespace vt::qt {
namespace {

QWidget* WindowInFront() {
  // An open modal dialog comes before the active window, so the preview stacks on top of it; with
  // no active window this yields null and the preview has no parent.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

void QtPrintOutput::Finish(print::Document document, print::EndAction action) {
  // Discard returns before the empty check, so a discarded empty report shows no message.
  if (action == print::EndAction::Discard) return;
  if (document.pages.empty()) {
    messages_.PlainBox(kNothingToPrint, kPrintTitle);
    return;
  }
  if (action == print::EndAction::Print) {
    PrintDirect(document);
  } else {
    Preview(document);
  }
}

void QtPrintOutput::Preview(const print::Document& document) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(document, printer);
  QPrintPreviewDialog dialog(&printer, WindowInFront());
  dialog.setWindowTitle(QStringLiteral("Print Preview"));
  // The lambda holds the document by reference; this works because exec() below returns before
  // Preview does, and the dialog is destroyed with this frame.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&document](QPrinter* target) { PaintDocument(document, *target); });
  // Printing and page-through come with the dialog; saving as PDF is added to its toolbar.
  if (auto* bar = dialog.findChild<QToolBar*>()) {
    // Only the first QToolBar found gets the action; if the dialog has none, the preview runs
    // without Save as PDF.
    bar->addSeparator();
    QAction* save = bar->addAction(dialog.style()->standardIcon(QStyle::SP_DialogSaveButton),
                                   QStringLiteral("Save as PDF"));
    save->setObjectName(QStringLiteral("saveAsPdf"));
    save->setToolTip(QStringLiteral("Save the report as a PDF file"));
    // The dialog is the context object, so the connection ends with it; passing the dialog as
    // parent puts the file dialog over the preview.
    QObject::connect(save, &QAction::triggered, &dialog,
                     [this, &document, &dialog] { SaveAsPdf(document, &dialog); });
  }
  // Big enough to read: most of the screen the program is on, the page as wide as the view.
  QWidget* over = WindowInFront();
  if (QScreen* screen = over ? over->screen() : QApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    // For example, an available area of 1920x1080 gives a 1536x972 dialog, then centred on that
    // screen.
    dialog.resize(room.width() * 4 / 5, room.height() * 9 / 10);
    dialog.move(room.center() - dialog.rect().center());
  }
  if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
    view->setZoomMode(QPrintPreviewWidget::FitToWidth);
  // The hook runs after sizing and zoom and just before exec() blocks, so it is the last point
  // where a caller can arrange to close the dialog.
  if (onPreviewReady) onPreviewReady(dialog);
  dialog.exec();
}

bool QtPrintOutput::PrintDirect(const print::Document& document) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    messages_.PlainBox(kNoPrinter, kPrintTitle);
    return false;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  SetUpPrinter(document, printer);
  // PaintDocument is false when the painter cannot begin on the printer, for example when printing
  // cannot start.
  if (!printer.isValid() || !PaintDocument(document, printer)) {
    messages_.PlainBox(
        "The report could not be sent to the printer \"" + info.printerName().toStdString() + "\".",
        kPrintTitle);
    return false;
  }
  return true;
}

void QtPrintOutput::SaveAsPdf(const print::Document& document, QWidget* parent) {
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Report as PDF"),
                                              QDir::home().filePath(QStringLiteral("Clients.pdf")),
                                              QStringLiteral("PDF files (*.pdf)"));
  if (path.isEmpty()) return;
  // "report" becomes "report.pdf", but a name such as "report.v2" keeps its own suffix and gets no
  // ".pdf".
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  std::string error;
  if (!WritePdf(document, path.toStdString(), &error)) messages_.PlainBox(error, "Save as PDF");
}

}  // namespace vt::qt
