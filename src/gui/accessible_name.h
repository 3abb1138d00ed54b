#pragma once
// The names screen readers announce for controls that carry no text of their own.
#include <string>

#include "gui/toolkit.h"

namespace vt {

// A caption as spoken: "&" marks of access keys dropped ("&&" is one "&"), a closing ":" and
// blanks trimmed.
std::string SpokenCaption(const std::string& caption);

// The name of a control: its own caption for the controls that show one (their toolkit speaks
// the caption, so "" here); for boxes, lists, pickers, bars and pictures the caption of the
// label added just before it on the form, else its hint, else a name for its kind.
std::string DerivedAccessibleName(const ControlSpec& control, const std::string& labelBefore);

}  // namespace vt
