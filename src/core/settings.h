#pragma once
// The user's options, loaded once at start-up from VT3.ini.
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

struct Settings {
  std::string UserName;
  std::string UserEmail;
  uint8_t PrintStyle = 0;
  uint8_t BackupType = 0;      // 0 daily, 1 weekly, 2 monthly
  uint8_t BackupSequence = 0;  // 0 1st .. 3 4th, 4 last
  uint8_t BackupDOW = 0;       // 0 Monday .. 6 Sunday
  bool EnableBackup = false;
  bool AutoNames = true;
  bool Preview = true;
  bool DoScan = false;
  bool RollPastDue = false;
  bool EmailValid = false;  // never stored
  bool AsktoExit = false;
  bool AutoUpdate = true;
  bool ScanDates = false;
  bool ScanOnce = false;
  bool SelectedOnly = false;  // the export wizard's in-memory copies
  bool OmitHeader = false;
};

Settings LoadSettings(const std::string& iniPath);
// Copies the working copy over current and writes the options keys in their fixed order, all
// in one rewrite of the file. false when the file could not be written (nothing was stored).
bool SaveSettings(const std::string& iniPath, const Settings& working, Settings& current);

// Placement of a form from its saved keys (RestoreGeometry), all in character cells.
struct SavedGeometry {
  double row = -1, col = -1, width = 0, height = 0;
  bool maximized = false;  // the place and size above are where it goes back to
};
// The section where each form's maximised state is kept, by FormName ("1" maximised).
inline constexpr const char* kMaximizedSection = "Maximized";
SavedGeometry ReadGeometry(const std::string& iniPath, const std::string& formName);
struct Placement {
  bool centre = false;
  double col = 0, row = 0, width = 0, height = 0;
};
// formWidth/Height are the form's present size in cells.
Placement ComputeRestore(const SavedGeometry& saved, bool applySize, double formWidth,
                         double formHeight);

// SaveGeometry: clamps a pixel rectangle onto the screen and writes the cell values.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct ScreenSize {
  int width = 0, height = 0;
};
SavedGeometry ClampToScreen(const PixelRect& outer, const ScreenSize& screen, double formWidthCells,
                            double formHeightCells);
// The four keys in one rewrite; false when the file could not be written.
bool WriteGeometry(const std::string& iniPath, const std::string& formName, const SavedGeometry& g);

// Where a window goes among the screens attached (desktop pixels): onto the screen that holds
// most of it, or the nearest one when none holds any of it, moved so that it lies within that
// screen; a window larger than the screen keeps its top-left corner (its title bar) on it.
// Without screens the rectangle is returned as it is.
PixelRect KeepOnScreens(const PixelRect& outer, const std::vector<PixelRect>& screens);

}  // namespace vt
