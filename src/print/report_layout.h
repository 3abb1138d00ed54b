#pragma once
// The drawing steps the report styles share, and one small class per style behind
// ReportLayout.
#include <memory>
#include <string>
#include <string_view>

#include "core/client_record.h"
#include "core/print_document.h"

namespace vt::print {

// One report run: the document, the page being drawn and its current line.
class ReportPage {
 public:
  ReportPage(PrintEngine& engine, int doc, std::string title, bool scanResults, std::string stamp)
      : engine_(engine),
        doc_(doc),
        title_(std::move(title)),
        scanResults_(scanResults),
        stamp_(std::move(stamp)) {}

  double y = 0;    // current line; 0 while the page has no heading yet
  int pageNo = 0;  // number of the page being drawn; the title block counts it up
  // The history of the client being drawn (HistoryText), "" for none; style 2 prints it.
  std::string history;
  std::string people;  // the client's other people, printed before the history

  // The title block at the top of every page; leaves y on the first line and the caption font.
  void TitleBlock();
  void CaptionFont();  // Arial 8, emphasised: column captions
  void ClientFont();   // Arial 10, plain: client lines
  void Font(int style, double points);

  // A text at the current line.
  void Text(double x, std::string_view text, Align align = Align::Left);
  // A left-aligned text at the current line kept left of limitX: a longer one is printed in a
  // smaller size, down to kSmallestPoints, and cut with "…" only when even that is too long.
  void TextTo(double x, std::string_view text, double limitX);
  static constexpr double kSmallestPoints = 6;
  // A rule across the page at height atY.
  void Rule(double atY, double width);
  // Flows text into the notes box from the current line; returns the bytes placed.
  size_t WrapNotes(std::string_view text);
  void NewPage();

 private:
  PrintEngine& engine_;
  int doc_;
  std::string title_;
  bool scanResults_;
  std::string stamp_;
  int fontStyle_ = kFontPlain;  // the font in force
  double fontPoints_ = 10;
};

class ReportLayout {
 public:
  virtual ~ReportLayout() = default;
  // The column captions at page.y, drawn in the caption font after the title block.
  virtual void Captions(ReportPage& page) = 0;
  // The client's block; anotherFollows is true when a client is drawn after this one.
  virtual void Client(ReportPage& page, const ClientRecord& client, bool anotherFollows) = 0;
};

// The layout of a style; a number outside 0..4 gets the layout of style 0.
std::unique_ptr<ReportLayout> MakeLayout(int style);

}  // namespace vt::print
