/*
 * Paints a print::Document, whose pages hold lines and texts placed in inches, onto any
 * QPagedPaintDevice: a printer, the preview, or a PDF. It also measures text at kPrintDpi, so the
 * layout matches what is painted. LayoutOf gives every device the same zero-margin page.
 * PaintDocument steps through the pages and calls PaintPage for each. WritePdf paints into an
 * in-memory QPdfWriter and then replaces the file in one step. QtFontMeasurer keeps one
 * QFontMetricsF for each face, size and weight, together with cached advances for single
 * characters.
 */
#include "gui/qt/print_render.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>
#include <QSaveFile>
#include <cmath>

namespace vt::qt {
namespace {

constexpr double kMetersPerInch = 0.0254;

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A device that reports kPrintDpi, for metrics at printer resolution.
const QImage& PrintResolutionDevice() {
  // The image is built once, on the first call; only its dots-per-meter matter, because
  // QFontMetricsF takes its DPI from them.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_Mono);
    // 1200 / 0.0254 = 47244.09, rounded to 47244 dots per meter, which reads back as about 1200
    // dpi.
    const int dpm = static_cast<int>(std::lround(kPrintDpi / kMetersPerInch));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
  }();
  return device;
}

QPageLayout LayoutOf(const print::Document& doc) {
  const QSizeF size(doc.page.width, doc.page.height);
  // ExactMatch keeps the given size instead of snapping it to a nearby standard paper.
  QPageSize pageSize(size, QPageSize::Inch, QString(), QPageSize::ExactMatch);
  // A page of 8.5 by 11 inches becomes the named Letter size, so the device gets a standard paper
  // id; the 1e-6 tolerance absorbs floating-point input.
  if (std::abs(size.width() - 8.5) < 1e-6 && std::abs(size.height() - 11.0) < 1e-6)
    pageSize = QPageSize(QPageSize::Letter);
  // Zero margins mean item coordinates are measured from the paper's corner.
  return QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
}

}  // namespace

QFont ReportFont(const print::Font& font) {
  QFont f(QString::fromStdString(font.face));
  f.setPointSizeF(font.points);
  f.setBold(font.Bold());
  // With hinting and kerning off, widths scale linearly with resolution, and a string's width
  // equals the sum of its advances; TextWidth's cache relies on this.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

QtFontMeasurer::QtFontMeasurer() = default;

QtFontMeasurer::Face& QtFontMeasurer::FaceOf(const print::Font& font) {
  // Fonts that agree on face, points and bold share one cached entry.
  auto key = std::make_tuple(font.face, font.points, font.Bold());
  auto it = faces_.find(key);
  if (it == faces_.end()) {
    Face face{QFontMetricsF(ReportFont(font), &PrintResolutionDevice()),
              std::vector<double>(kCachedChars, -1.0)};
    // std::map keeps references valid across inserts, so a returned Face& survives later fonts
    // being added.
    it = faces_.emplace(key, std::move(face)).first;
  }
  return it->second;
}

double QtFontMeasurer::TextWidth(const print::Font& font, std::string_view text) {
  // Empty text returns 0 without creating a face.
  if (text.empty()) return 0;
  Face& face = FaceOf(font);
  // Sum the advances while the text stays within the cached Latin characters.
  double width = 0;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t len;
    // ASCII takes one byte, and a two-byte UTF-8 sequence gives its code point; for example, "é"
    // is C3 A9, and (0x03 << 6) | 0x29 gives 0xE9.
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      cp =
          (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      len = 2;
    } else {
      // Longer UTF-8 sequences and malformed bytes stop the fast path.
      break;
    }
    // Anything else (combining marks among it) is shaped with the whole text.
    if (cp >= kCachedChars || cp < 0x20) break;
    double& advance = face.advances[cp];
    // The advance is measured in 1200-dpi dots and divided to inches; it is stored through the
    // reference, so each character is measured once per face.
    if (advance < 0) advance = face.metrics.horizontalAdvance(QChar(cp)) / kPrintDpi;
    width += advance;
    i += len;
  }
  // The partial sum is used only when every character was cacheable; otherwise it is discarded and
  // the whole text is shaped.
  if (i == text.size()) return width;
  return face.metrics.horizontalAdvance(ToQString(text)) / kPrintDpi;
}

void SetUpPage(const print::Document& doc, QPagedPaintDevice& device) {
  device.setPageLayout(LayoutOf(doc));
}

void SetUpPrinter(const print::Document& doc, QPrinter& printer) {
  printer.setFullPage(true);
  printer.setDocName(QString::fromStdString(doc.title));
  printer.setPageLayout(LayoutOf(doc));
}

void PaintPage(const print::Document& doc, size_t index, QPainter& painter) {
  // An out-of-range index paints nothing.
  if (index >= doc.pages.size()) return;
  const QPaintDevice* device = painter.device();
  const double dpiX = device->logicalDpiX();
  // Inches become device units through the logical DPI: at 1200 dpi, an x of 1.5 inches is 1800.
  const double dpiY = device->logicalDpiY();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // -1 makes the first text item set its font; after that, the font and metrics are rebuilt only
  // when the font index changes.
  int currentFont = -1;
  QFontMetricsF metrics(painter.font(), device);
  for (const print::Item& item : doc.pages[index].items) {
    if (item.kind == print::Item::Kind::Line) {
      QPen pen(Qt::black);
      // Widths are in points (1/72 inch): 0.5 pt at 1200 dpi is about 8.33 units. A width of 0 is
      // Qt's cosmetic one-pixel pen.
      pen.setWidthF(item.width > 0 ? item.width / 72.0 * dpiY : 0.0);  // 0: a hairline
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      painter.drawLine(QPointF(item.x * dpiX, item.y * dpiY),
                       QPointF(item.x2 * dpiX, item.y2 * dpiY));
      continue;
    }
    if (item.font != currentFont) {
      currentFont = item.font;
      QFont font = ReportFont(doc.FontOf(item));
      painter.setFont(font);
      metrics = QFontMetricsF(font, device);
    }
    painter.setPen(Qt::black);
    const QString text = ToQString(item.text);
    double x = item.x * dpiX;
    // For Right, x is the text's right edge; for Center, its middle. y is the baseline.
    if (item.align != print::Align::Left) {
      const double width = metrics.horizontalAdvance(text);
      x -= item.align == print::Align::Right ? width : width / 2;
    }
    painter.drawText(QPointF(x, item.y * dpiY), text);
  }
  painter.restore();
}

bool PaintDocument(const print::Document& doc, QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    // A new page goes between pages, not before the first, because the device starts on page one.
    if (i > 0) device.newPage();
    PaintPage(doc, i, painter);
  }
  // The result of end() is returned, so a failure while finishing also counts.
  return painter.end();
}

bool WritePdf(const print::Document& doc, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  // Empty documents are refused before anything is created, so no file is touched.
  if (doc.pages.empty()) return fail("There are no clients to print in this report.");
  // The PDF is made in memory and then written to a temporary file that replaces the
  // old one only once it is complete.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  bool painted = false;
  {
    // The writer is destroyed at the end of this block, which finishes the PDF into the buffer
    // before the size check below.
    QPdfWriter writer(&buffer);
    // Matching kPrintDpi keeps painted widths equal to the QtFontMeasurer measurements.
    writer.setResolution(kPrintDpi);
    writer.setTitle(QString::fromStdString(doc.title));
    writer.setCreator(QStringLiteral("Ventaro"));
    SetUpPage(doc, writer);
    painted = PaintDocument(doc, writer);
  }
  if (!painted || buffer.data().isEmpty())
    return fail("The report could not be made into a PDF file.");
  // QSaveFile writes to a temporary file and renames it on commit(); a short write or failed
  // commit leaves the old file unchanged.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() ||
      !file.commit())
    return fail("The file " + path + " cannot be written: " + file.errorString().toStdString());
  return true;
}

}  // namespace vt::qt
