#pragma once
// Where a resizable form was left: its place on the screens, the size of its inside and whether
// it was maximised, kept in VT3.ini under its FormName (core/settings.h) and given back when it
// opens again.
#include <string>

#include "gui/toolkit.h"

namespace vt {

// Puts the form where it was left, at the size it had (never below the design, and within the
// screen its corner is on), maximised when it was; centred at its designed size the first time.
void RestoreFormPlace(Toolkit& tk, const std::string& iniPath, const std::string& form,
                      double designWidth, double designHeight);
// Keeps the form's place (on the screen that holds most of it), the size of its inside and its
// maximised state; of a maximised form, the place and size it goes back to.
void SaveFormPlace(Toolkit& tk, const std::string& iniPath, const std::string& form);

}  // namespace vt
