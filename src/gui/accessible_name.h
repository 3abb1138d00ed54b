#pragma once
// The names screen readers announce for controls that carry no text of their own.
#include <string>
#include <vector>

#include "gui/toolkit.h"

namespace vt {

// A caption as spoken: "&" marks of access keys dropped ("&&" is one "&"), a closing ":" and
// blanks trimmed.
std::string SpokenCaption(const std::string& caption);

// A control of a form that may name its neighbours: a label, a check box or a frame.
struct NamingControl {
  Ctl kind = Ctl::Label;
  std::string caption;
  CellRect rect;
};

// Whether controls of that kind name their neighbours.
inline bool IsNaming(Ctl kind) {
  return kind == Ctl::Label || kind == Ctl::CheckBox || kind == Ctl::Frame;
}

// The caption that names a control placed at rect among the naming controls of its form: the
// nearest label or check box to its left on the same line, else the nearest label above it that
// overlaps it sideways (within the smallest frame around it, when there is one), else the caption
// of that frame; "" when there is none.
std::string CaptionBeside(const CellRect& rect, const std::vector<NamingControl>& naming);

// The name of a control: its own caption for the controls that show one (their toolkit speaks
// the caption, so "" here); for boxes, lists, pickers, bars and pictures the caption that names
// it (CaptionBeside), else its hint, else a name for its kind.
std::string DerivedAccessibleName(const ControlSpec& control, const std::string& beside);

}  // namespace vt
