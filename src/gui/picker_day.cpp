/*
 * Converts between a toolkit date picker's month, day and year and a day serial, reading through
 * GetDate and writing through SetDate.
 */
#include "gui/picker_day.h"

#include "core/day_serial.h"

namespace vt {

int GetPickerDay(const Toolkit& tk, const std::string& form, int id) {
  int month = 0, day = 0, year = 0;
  tk.GetDate(form, id, month, day, year);
  return DayToSerial(month, day, year);
}

void SetPickerDay(Toolkit& tk, const std::string& form, int id, int serial) {
  const CalendarDate d = SerialToDay(serial);
  tk.SetDate(form, id, d.month, d.day, d.year);
}

}  // namespace vt
