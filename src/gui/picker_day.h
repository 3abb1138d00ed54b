#pragma once
// Date pickers read and set as day serials.
#include <string>

#include "gui/toolkit.h"

namespace vt {

// The day shown by a date picker as its day serial.
int GetPickerDay(const Toolkit& tk, const std::string& form, int id);
// Shows a day serial in a date picker (the time part is always 0:00:00).
void SetPickerDay(Toolkit& tk, const std::string& form, int id, int serial);

}  // namespace vt
