/*
 * Restores and records where a form sits and how large it is. Positions are kept in character
 * cells and turned into pixels at fixed cell sizes. RestoreFormPlace reads the saved geometry and
 * lets ComputeRestore choose between centring and placing. It limits the size to the screen
 * involved but never below the design, and it maximises last. SaveFormPlace keeps the corner on
 * the screens and stores the inside size.
 */
#include "gui/form_place.h"

#include <algorithm>
#include <vector>

#include "core/settings.h"

namespace vt {

namespace {

// Cells are turned into pixels at these fixed sizes; the same factors divide pixels back into
// cells.
constexpr double kCellPixelsX = 8, kCellPixelsY = 16;  // a character cell in pixels

std::vector<PixelRect> ScreenRects(const Toolkit& tk) {
  std::vector<PixelRect> out;
  for (const ScreenArea& a : tk.Screens()) out.push_back({a.x, a.y, a.width, a.height});
  return out;
}

}  // namespace

void RestoreFormPlace(Toolkit& tk, const std::string& iniPath, const std::string& form,
                      double designWidth, double designHeight) {
  const SavedGeometry saved = ReadGeometry(iniPath, form);
  const Placement place = ComputeRestore(saved, true, designWidth, designHeight);
  const std::vector<PixelRect> screens = ScreenRects(tk);
  // The design size is a floor for both paths.
  double width = std::max(place.width, designWidth);
  double height = std::max(place.height, designHeight);
  if (place.centre) {
    if (!screens.empty()) {
      // Example: a 1920-pixel-wide first screen is 240 cells. A saved width of 300 becomes 240,
      // unless the design is wider, say 260, which then wins.
      width = std::min(width, std::max(designWidth, screens.front().width / kCellPixelsX));
      height = std::min(height, std::max(designHeight, screens.front().height / kCellPixelsY));
    }
    tk.ResizeForm(form, width, height);
    tk.CentreForm(form);
  } else {
    // A 1x1 rectangle at the saved corner lets KeepOnScreens pick the screen for the corner alone,
    // before the size is known.
    const PixelRect at{static_cast<int>(place.col * kCellPixelsX),
                       static_cast<int>(place.row * kCellPixelsY), 1, 1};
    // The screen the saved corner is on (or the nearest) bounds the size.
    const PixelRect corner = KeepOnScreens(at, screens);
    // When no screen holds the kept corner, the size stays unlimited by any screen.
    for (const PixelRect& s : screens) {
      if (corner.x >= s.x && corner.x < s.x + s.width && corner.y >= s.y &&
          corner.y < s.y + s.height) {
        width = std::min(width, std::max(designWidth, s.width / kCellPixelsX));
        height = std::min(height, std::max(designHeight, s.height / kCellPixelsY));
        break;
      }
    }
    // The form is resized before its pixels are read, so the rectangle kept on screen has the size
    // the form really ended up with.
    tk.ResizeForm(form, width, height);
    int x = 0, y = 0, w = 0, h = 0;
    tk.FormPixels(form, x, y, w, h);
    const PixelRect kept = KeepOnScreens({at.x, at.y, w, h}, screens);
    // Only the position comes from the kept rectangle; it is converted back to cells.
    tk.MoveForm(form, kept.x / kCellPixelsX, kept.y / kCellPixelsY);
  }
  // Maximised over the normal place, which it goes back to when the user restores it.
  if (saved.maximized) tk.SetMaximized(form, true);
}

void SaveFormPlace(Toolkit& tk, const std::string& iniPath, const std::string& form) {
  int x = 0, y = 0, w = 0, h = 0;
  tk.FormPixels(form, x, y, w, h);
  std::vector<PixelRect> screens = ScreenRects(tk);
  // The position saved is the outer pixel rectangle kept on the screens. The size saved is the
  // client size, which RestoreFormPlace compares against the design.
  const PixelRect kept = KeepOnScreens({x, y, w, h}, screens);
  SavedGeometry g;
  g.col = kept.x / kCellPixelsX;
  g.row = kept.y / kCellPixelsY;
  tk.ClientSize(form, g.width, g.height);
  g.maximized = tk.Maximized(form);
  WriteGeometry(iniPath, form, g);
}

}  // namespace vt
