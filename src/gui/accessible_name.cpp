/*
 * Turns control captions and form layout into the names a screen reader speaks. SpokenCaption
 * removes access-key marks and closing colons. CaptionBeside searches the naming controls of a
 * form for the caption that belongs to a control's rectangle. DerivedAccessibleName uses that
 * caption, then the control's hint, then a name for its kind. Controls that speak their own
 * caption get "" here.
 */
#include "gui/accessible_name.h"

#include "core/text_util.h"

namespace vt {

// Example: "&Name :" becomes "Name" and "A && B:" becomes "A & B". A lone "&" at the very end is
// dropped.
std::string SpokenCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // A doubled "&" keeps one "&" and skips its partner, so "&&x" gives "&x" and not "x".
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  // The caption is trimmed before and after the colons are removed, so blanks that sit before a
  // colon ("Name :") are trimmed too.
  out = Trim(out);
  while (!out.empty() && out.back() == ':') out.pop_back();
  return Trim(out);
}

namespace {

// The two spans overlap only when each one starts before the other ends; rows that merely touch do
// not overlap.
bool OverlapsVertically(const CellRect& a, const CellRect& b) {
  return a.row < b.row + b.height && b.row < a.row + a.height;
}

bool OverlapsSideways(const CellRect& a, const CellRect& b) {
  return a.col < b.col + b.width && b.col < a.col + a.width;
}

// Edges that meet count as inside, so a rectangle lies inside itself.
bool Inside(const CellRect& inner, const CellRect& outer) {
  return inner.col >= outer.col && inner.row >= outer.row &&
         inner.col + inner.width <= outer.col + outer.width &&
         inner.row + inner.height <= outer.row + outer.height;
}

}  // namespace

std::string CaptionBeside(const CellRect& rect, const std::vector<NamingControl>& naming) {
  // Example: a label at col 1 with width 11.3 ends at 12.3, and 12.3 <= 12 + 0.5, so it still
  // counts as left of a control at col 12.
  constexpr double kSlack = 0.5;  // a label may reach a little into its box
  auto area = [](const CellRect& r) { return r.width * r.height; };
  // The smallest frame around the control (of two alike, the later: pages share a place); a
  // label outside it belongs to something else.
  const NamingControl* frame = nullptr;
  // Because the test is "<=", the later of two frames of equal area wins.
  for (const NamingControl& n : naming)
    if (n.kind == Ctl::Frame && Inside(rect, n.rect) &&
        (!frame || area(n.rect) <= area(frame->rect)))
      frame = &n;
  const NamingControl* left = nullptr;
  const NamingControl* above = nullptr;
  for (const NamingControl& n : naming) {
    const CellRect& r = n.rect;
    // Frames are only ever the last fallback, and a caption that speaks as empty names nothing.
    if (n.kind == Ctl::Frame || SpokenCaption(n.caption).empty()) continue;
    if (frame && !Inside(r, frame->rect)) continue;
    // Any naming kind can sit to the left on an overlapping line. Among those, the one whose right
    // edge is furthest right is nearest.
    if (OverlapsVertically(r, rect) && r.col + r.width <= rect.col + kSlack) {
      if (!left || r.col + r.width > left->rect.col + left->rect.width) left = &n;
    } else if (n.kind == Ctl::Label && r.row + r.height <= rect.row + kSlack &&
               OverlapsSideways(r, rect)) {
      // Only labels count when above, and the lowest one (largest row) is nearest. A left
      // candidate always wins over one above.
      if (!above || r.row > above->rect.row) above = &n;
    }
  }
  if (left) return left->caption;
  if (above) return above->caption;
  return frame ? frame->caption : "";
}

// beside is the raw caption from CaptionBeside. It is cleaned here with SpokenCaption, but the
// placeholder is returned as it stands.
std::string DerivedAccessibleName(const ControlSpec& control, const std::string& beside) {
  switch (control.kind) {
    case Ctl::Label:
    case Ctl::Button:
    case Ctl::OwnerButton:
    case Ctl::CheckBox:
    case Ctl::OptionButton:
    case Ctl::Frame: return "";
    default: break;
  }
  // A caption beside that is only marks, colons or blanks speaks as empty, and the placeholder is
  // then used instead.
  if (std::string label = SpokenCaption(beside); !label.empty()) return label;
  if (!control.placeholder.empty()) return control.placeholder;
  switch (control.kind) {
    case Ctl::ReportList:
    case Ctl::ListBox: return "List";
    case Ctl::DropDown: return "Choice";
    case Ctl::DatePicker: return "Date";
    case Ctl::ProgressBar: return "Progress";
    case Ctl::Toolbar: return "Toolbar";
    case Ctl::StatusBar: return "Status";
    case Ctl::Picture: return "Picture";
    case Ctl::RichText: return "Text";
    case Ctl::DayGrid: return "Calendar";
    case Ctl::BarChart: return "Chart";
    default: return "Text box";
  }
}

}  // namespace vt
