#pragma once
// The print-and-preview engine. The dp* operations record a document as a display list:
// pages of texts and rules placed in inches from the top-left corner of a portrait page,
// y growing downward. A text's y is its baseline. Measuring goes through a Measurer (real
// font metrics in the Qt renderer, a fixed-pitch one without a display); the finished
// document goes to a PrintOutput (preview, printer, PDF file, or a keeper of documents).
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt::print {

enum class Align : int { Left = 0, Center = 1, Right = 2 };

// Style values of dpFont. Bit 0 asks for the emphasised (bold) face; the other bits are
// kept as given and do not change the face.
constexpr int kFontPlain = 16;
constexpr int kFontBold = 17;
constexpr int kFontBoldCaption = 19;

struct Font {
  std::string face = "Arial";
  double points = 10;
  int style = kFontPlain;
  bool Bold() const { return (style & 1) != 0; }
  bool operator==(const Font&) const = default;
};

struct Item {
  enum class Kind { Text, Line };
  Kind kind = Kind::Text;
  double x = 0, y = 0;    // text: anchor on the baseline (see align); line: start
  double x2 = 0, y2 = 0;  // line: end
  double width = 0;       // line: width in points; 0 is the thinnest line the device draws
  Align align =
      Align::Left;   // text: Left (x is the left end), Center (on x), Right (x is the right end)
  int font = -1;     // text: index into Document::fonts
  std::string text;  // text: one line, UTF-8
};

struct Page {
  std::vector<Item> items;
};

// Paper in inches. US Letter portrait: the layouts run from x 0.5 to 8 and centre on 4.25.
struct PageSetup {
  double width = 8.5;
  double height = 11.0;
};

struct Document {
  std::string title;
  PageSetup page;
  std::vector<Font> fonts;  // every font used, once each
  std::vector<Page> pages;

  const Font& FontOf(const Item& item) const { return fonts.at(static_cast<size_t>(item.font)); }
};

// What dpEndDoc does with the finished document.
enum class EndAction : int {
  Discard = 0,  // nothing (the run was abandoned)
  Preview = 4,  // show it in the preview, from which it can be printed or saved
  Print = 5     // send it straight to the default printer
};

class Measurer {
 public:
  virtual ~Measurer() = default;
  // Advance width in inches of one line of UTF-8 text set in font.
  virtual double TextWidth(const Font& font, std::string_view text) = 0;
};

// Every character is the same fraction of an em wide: a stable stand-in for real metrics
// where no fonts are at hand (headless runs) and the measurer of the tests.
class FixedPitchMeasurer : public Measurer {
 public:
  explicit FixedPitchMeasurer(double emFraction = 0.5, double boldFactor = 1.1)
      : em_(emFraction), bold_(boldFactor) {}
  double TextWidth(const Font& font, std::string_view text) override;

 private:
  double em_, bold_;
};

class PrintOutput {
 public:
  virtual ~PrintOutput() = default;
  // Asked by dpStartDoc; false when no document can be made now (dpStartDoc then fails).
  virtual bool CanStart() { return true; }
  // Receives the finished document from dpEndDoc.
  virtual void Finish(Document document, EndAction action) = 0;
};

// Keeps every finished document with its end action (headless runs and tests).
class KeepingOutput : public PrintOutput {
 public:
  struct Finished {
    Document document;
    EndAction action;
  };
  void Finish(Document document, EndAction action) override {
    finished.push_back({std::move(document), action});
  }
  std::vector<Finished> finished;
};

// Number of UTF-8 characters in text (bytes that do not continue a sequence).
size_t CharCount(std::string_view text);

class PrintEngine {
 public:
  PrintEngine(Measurer& measurer, PrintOutput& output);
  ~PrintEngine();
  PrintEngine(const PrintEngine&) = delete;
  PrintEngine& operator=(const PrintEngine&) = delete;

  // Starts a document without pages; returns its handle, or 0 when the output cannot
  // start one.
  int dpStartDoc(const std::string& title, const PageSetup& page = {});
  // Ends the page being drawn and starts the next (before anything was drawn: the first).
  void dpNewPage(int doc);
  // Font for the texts that follow, by face name and size in points.
  void dpFont(int doc, int style, double points, const std::string& face);
  // One line of text at (x, y), y on the baseline. Line breaks and tabs print as blanks.
  // maxWidth > 0 keeps the text within that many inches: a longer text is cut and ends in "…".
  void dpText(int doc, double x, double y, Align align, std::string_view text, double maxWidth = 0);
  // Flows text into the box from left to right, first baseline at top, one line every step
  // inches while the baseline stays at or above bottom. Lines break after blanks where they
  // can and at line breaks (CR LF, LF or CR). Returns how many bytes of text were used:
  // whole characters, the blanks or line break after the last line included, and all of
  // the text when nothing but blanks and line breaks is left. At least one character is
  // placed whenever top <= bottom, however narrow the box; 0 when top > bottom.
  size_t dpWrapText(int doc, double left, double top, double right, double bottom, double step,
                    std::string_view text);
  // A rule from (x1, y1) to (x2, y2), width in points (0 = hairline).
  void dpLine(int doc, double x1, double y1, double x2, double y2, double width);
  // Hands the document to the output and forgets the handle.
  void dpEndDoc(int doc, EndAction action);

  // The document being recorded (nullptr for an unknown handle).
  const Document* Peek(int doc) const;
  // Width in inches of text in the font in force (0 for an unknown handle).
  double TextWidth(int doc, std::string_view text);

 private:
  struct Open;
  Open* Find(int doc);
  Page& CurrentPage(Open& d);
  std::string FitWithEllipsis(const Font& font, std::string_view text, double maxWidth);
  // Longest prefix of text (in bytes, whole characters, at least one) within width.
  size_t LongestFit(const Font& font, std::string_view text, double width);

  Measurer& measurer_;
  PrintOutput& output_;
  std::map<int, std::unique_ptr<Open>> open_;
  int next_ = 1;
};

}  // namespace vt::print
