#pragma once
// The order lists sort their texts in when no locale collation is at hand: letters compared
// without case and accents ("Élodie" between "Elena" and "Emil"), runs of digits compared as
// numbers ("2" before "12"), everything else by its folded text.
#include <string_view>

namespace vt {

// < 0, 0 or > 0 as a sorts before, with or after b. Texts that differ only in case, accents or
// leading zeros compare equal, so a stable sort keeps their earlier order.
int CompareForList(std::string_view a, std::string_view b);

// A cell with nothing in it but blanks: sorted after every other row, whichever the order, so
// the rows that have a value come first.
bool BlankForList(std::string_view text);

}  // namespace vt
