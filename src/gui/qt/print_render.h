#pragma once
// Paints recorded print documents with Qt: onto a printer, the preview, or a PDF file;
// and measures report texts with the real font metrics at printer resolution.
#include <QFont>
#include <QFontMetricsF>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/print_document.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace vt::qt {

// The resolution the reports are measured and written at, in dots per inch.
constexpr int kPrintDpi = 1200;

// The Qt font of a report font: the face through fontconfig (Arial resolves to a
// metric-compatible face), the size in points, bold for the emphasised styles. Hinting is
// off so that widths scale exactly with the resolution.
QFont ReportFont(const print::Font& font);

// Widths from QFontMetricsF at kPrintDpi. Needs a QGuiApplication. Reports are set
// without kerning, so a line of Latin text is as wide as its characters' advances together:
// those are measured once per character and font, and other texts are shaped whole.
class QtFontMeasurer : public print::Measurer {
 public:
  QtFontMeasurer();
  double TextWidth(const print::Font& font, std::string_view text) override;

 private:
  struct Face {
    QFontMetricsF metrics;
    std::vector<double> advances;  // inches per character below kCachedChars; < 0: not yet
  };
  static constexpr char32_t kCachedChars = 0x250;  // Latin-1 and Latin Extended-A/B
  Face& FaceOf(const print::Font& font);
  std::map<std::tuple<std::string, double, bool>, Face> faces_;
};

// Page size and zero margins of the document on a paged device; a QPrinter also paints
// from the paper's corner.
void SetUpPage(const print::Document& doc, QPagedPaintDevice& device);
void SetUpPrinter(const print::Document& doc, QPrinter& printer);

// Paints page `index` with an active painter whose device has the page set up.
void PaintPage(const print::Document& doc, size_t index, QPainter& painter);

// Paints every page onto the device (a new page between them). false when the painter
// cannot start on it.
bool PaintDocument(const print::Document& doc, QPagedPaintDevice& device);

// Writes the document as a PDF file, replacing the file only once it is complete. false
// with a message in error when the document has no pages or the file cannot be written.
bool WritePdf(const print::Document& doc, const std::string& path, std::string* error);

}  // namespace vt::qt
