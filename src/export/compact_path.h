#pragma once
// Shortening a file path to fit a box: "/home/user/../Exports/clients.csv".
#include <functional>
#include <string>

namespace vt {

// The width of a text in character units, in the font of the box that shows it.
using TextWidthFn = std::function<double(const std::string&)>;

// The path as a box boxWidth character units wide shows it: the path itself when it fits
// (within boxWidth - 1), otherwise a head from its first half ending in a separator, "..",
// and a tail from its second half starting with a separator, each narrower than half the
// box. When no such head and tail exist the path is returned unchanged. Both "/" and "\"
// count as separators.
std::string CompactPath(const std::string& path, double boxWidth, const TextWidthFn& width);

}  // namespace vt
