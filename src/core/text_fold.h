#pragma once
// Names compared the way a person reads them: letter case and accents do not count.
#include <string>
#include <string_view>

namespace vt {

// The text folded for comparing names (quick find's FoldForFind): full Unicode case folding with
// accents and other marks dropped ("Müller" and "MULLER" both give "muller", "Ștefan" gives
// "stefan", "ß" gives "ss"), blanks at either end removed and runs of blanks inside made one space.
// Other characters, and bytes that are not valid UTF-8, are kept as they are.
std::string FoldName(std::string_view utf8);

}  // namespace vt
