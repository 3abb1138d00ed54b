#pragma once
// Where finished reports go on screen and paper: the preview (zoom, page through, print,
// save as PDF) or straight to the default printer.
#include <functional>
#include <string>

#include "core/messages.h"
#include "core/print_document.h"

class QPrintPreviewDialog;
class QWidget;

namespace vt::qt {

class QtPrintOutput : public print::PrintOutput {
 public:
  explicit QtPrintOutput(Messages& messages) : messages_(messages) {}

  void Finish(print::Document document, print::EndAction action) override;

  // Shows the document in the preview dialog, modal over the window in front.
  void Preview(const print::Document& document);
  // Prints on the default printer; a clear message when there is none or it fails.
  bool PrintDirect(const print::Document& document);
  // Asks for a file name and writes the document there as PDF.
  void SaveAsPdf(const print::Document& document, QWidget* parent);

  // Called with the preview dialog once it is set up, just before it runs (tests close it).
  std::function<void(QPrintPreviewDialog&)> onPreviewReady;

 private:
  Messages& messages_;
};

// Message texts of the print output.
inline constexpr const char* kPrintTitle = "Print Clients";
inline constexpr const char* kNothingToPrint = "There are no clients to print in this report.";
inline constexpr const char* kNoPrinter =
    "No printer has been set up on this computer.\n\nTurn on \"Preview Report on Screen Before "
    "Printing\" to look at the report and save it as a PDF file.";

}  // namespace vt::qt
