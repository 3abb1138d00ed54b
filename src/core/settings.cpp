/*
 * Moves the user's options and each form's saved placement between the INI file and memory, and
 * works out where a form goes back to. LoadSettings and ReadGeometry read each key with its own
 * text default, and SaveSettings and WriteGeometry hand their keys to IniPutAll in one call.
 * ComputeRestore works in character cells. ClampToScreen and KeepOnScreens work in pixels, and
 * ClampToScreen converts its pixels to cells with the fixed cell size before they are written.
 */
#include "core/settings.h"

#include <algorithm>

#include "core/ini_file.h"
#include "core/text_util.h"
#include "mail/valid_email.h"

namespace vt {
namespace {

constexpr double kCellWidth = 8.0;    // pixels per character column
constexpr double kCellHeight = 16.0;  // pixels per character row

// Numeric options are read as text and passed through LowByte to fill the uint8_t fields; FlagKey
// does the same with LowBit for the bools.
uint8_t ByteKey(const std::string& ini, const char* section, const char* key, const char* def) {
  return LowByte(IniGet(ini, section, key, def));
}

bool FlagKey(const std::string& ini, const char* section, const char* key, const char* def) {
  return LowBit(IniGet(ini, section, key, def));
}

const char* FlagText(bool on) { return on ? "1" : "0"; }

}  // namespace

Settings LoadSettings(const std::string& iniPath) {
  Settings s;
  s.UserName = IniGet(iniPath, "User", "Name", "");
  s.UserEmail = IniGet(iniPath, "User", "Email", "");
  s.PrintStyle = ByteKey(iniPath, "Options", "PrintStyle", "0");
  s.BackupType = ByteKey(iniPath, "Backup", "BackupType", "0");
  s.BackupSequence = ByteKey(iniPath, "Backup", "BackupSequence", "0");
  s.BackupDOW = ByteKey(iniPath, "Backup", "BackupDOW", "0");
  s.EnableBackup = FlagKey(iniPath, "Backup", "EnableBackup", "0");
  s.AutoNames = FlagKey(iniPath, "Backup", "AutoNames", "1");
  s.Preview = FlagKey(iniPath, "Options", "Preview", "1");
  s.DoScan = FlagKey(iniPath, "Options", "DoScan", "0");
  s.ScanOnce = FlagKey(iniPath, "Options", "ScanOnce", "0");
  s.RollPastDue = FlagKey(iniPath, "Options", "RollPastDue", "0");
  // EmailValid comes from the address just read rather than from a key, so SaveSettings computes
  // it again.
  s.EmailValid = ValidEmail(s.UserEmail) == 1;
  s.AsktoExit = FlagKey(iniPath, "Options", "AsktoExit", "0");
  s.AutoUpdate = FlagKey(iniPath, "Options", "AutoUpdate", "1");
  s.ScanDates = FlagKey(iniPath, "Options", "ScanDates", "0");
  return s;
}

bool SaveSettings(const std::string& iniPath, const Settings& working, Settings& current) {
  // The working copy replaces current before anything is written, so current holds the new options
  // even when IniPutAll returns false.
  current = working;
  current.EmailValid = ValidEmail(current.UserEmail) == 1;
  return IniPutAll(iniPath, {
                                {"User", "Name", current.UserName},
                                {"User", "Email", current.UserEmail},
                                {"Options", "PrintStyle", IniNumber(current.PrintStyle)},
                                {"Backup", "BackupType", IniNumber(current.BackupType)},
                                {"Backup", "BackupSequence", IniNumber(current.BackupSequence)},
                                {"Backup", "BackupDOW", IniNumber(current.BackupDOW)},
                                {"Backup", "EnableBackup", FlagText(current.EnableBackup)},
                                {"Backup", "AutoNames", FlagText(current.AutoNames)},
                                {"Options", "DoScan", FlagText(current.DoScan)},
                                {"Options", "ScanOnce", FlagText(current.ScanOnce)},
                                {"Options", "RollPastDue", FlagText(current.RollPastDue)},
                                {"Options", "AsktoExit", FlagText(current.AsktoExit)},
                                {"Options", "AutoUpdate", FlagText(current.AutoUpdate)},
                                {"Options", "ScanDates", FlagText(current.ScanDates)},
                            });
}

SavedGeometry ReadGeometry(const std::string& iniPath, const std::string& formName) {
  SavedGeometry g;
  // Missing position keys give -1 and missing sizes 0, which ComputeRestore takes as "centre" and
  // "keep the present size".
  g.row = LeadingNumber(IniGet(iniPath, formName, "LastRow", "-1"));
  g.col = LeadingNumber(IniGet(iniPath, formName, "LastCol", "-1"));
  g.width = LeadingNumber(IniGet(iniPath, formName, "FormWid", "0"));
  g.height = LeadingNumber(IniGet(iniPath, formName, "FormHgt", "0"));
  // Only the exact text "1" counts as maximised; any other value or a missing key reads as false.
  g.maximized = IniGet(iniPath, kMaximizedSection, formName, "0") == "1";
  return g;
}

Placement ComputeRestore(const SavedGeometry& saved, bool applySize, double formWidth,
                         double formHeight) {
  Placement p;
  // A saved size is used only when asked for and both sides are positive: width 90 with height 0
  // falls back to formWidth and formHeight.
  if (applySize && saved.width > 0 && saved.height > 0) {
    p.width = saved.width;
    p.height = saved.height;
  } else {
    p.width = formWidth;
    p.height = formHeight;
  }
  // Row 0 centres like a negative row, but column 0 is a real place: row 3, col 0 is restored
  // there, while row 0, col 5 is centred and leaves col and row at 0.
  p.centre = saved.row <= 0 || saved.col < 0;
  if (!p.centre) {
    p.col = saved.col;
    p.row = saved.row;
  }
  return p;
}

SavedGeometry ClampToScreen(const PixelRect& outer, const ScreenSize& screen, double formWidthCells,
                            double formHeightCells) {
  // Right and bottom edges first, then left and top: a form larger than the screen keeps its
  // top-left corner (and so its title bar) on the screen.
  int x = std::min(outer.x, screen.width - outer.width);
  int y = std::min(outer.y, screen.height - outer.height);
  // For a form wider than the screen the min gives a negative x and this puts it at 0: x 100,
  // width 2000, screen 1920 gives min(100, -80) = -80, then 0.
  x = std::max(x, 0);
  y = std::max(y, 0);
  SavedGeometry g;
  // Plain division by the cell size, so cells can be fractional: y 100 gives row 6.25.
  g.col = x / kCellWidth;
  g.row = y / kCellHeight;
  g.width = formWidthCells;
  g.height = formHeightCells;
  return g;
}

bool WriteGeometry(const std::string& iniPath, const std::string& formName,
                   const SavedGeometry& g) {
  return IniPutAll(iniPath, {{formName, "LastCol", IniNumber(g.col)},
                             {formName, "LastRow", IniNumber(g.row)},
                             {formName, "FormWid", IniNumber(g.width)},
                             {formName, "FormHgt", IniNumber(g.height)},
                             {kMaximizedSection, formName, g.maximized ? "1" : "0"}});
}

PixelRect KeepOnScreens(const PixelRect& outer, const std::vector<PixelRect>& screens) {
  if (screens.empty()) return outer;
  auto overlap = [&](const PixelRect& s) {
    // The intersection's area, or 0 when the rectangles only touch or are apart: a window from x
    // 1800 to 2600 on a screen from 0 to 1920 gives w 120.
    const long long w = std::min(outer.x + outer.width, s.x + s.width) - std::max(outer.x, s.x);
    const long long h = std::min(outer.y + outer.height, s.y + s.height) - std::max(outer.y, s.y);
    return w > 0 && h > 0 ? w * h : 0;
  };
  auto distance = [&](const PixelRect& s) {
    // Squared distance from the window's top-left corner to the screen, 0 when that corner lies
    // within it.
    const long long dx = std::max({0, s.x - outer.x, outer.x - (s.x + s.width)});
    const long long dy = std::max({0, s.y - outer.y, outer.y - (s.y + s.height)});
    return dx * dx + dy * dy;
  };
  const PixelRect* best = &screens.front();
  for (const PixelRect& s : screens) {
    const long long a = overlap(s), b = overlap(*best);
    // The first screen wins ties: a later one replaces best only with strictly more overlap, or,
    // when neither overlaps, a strictly smaller distance.
    if (a > b || (a == 0 && b == 0 && distance(s) < distance(*best))) best = &s;
  }
  PixelRect r = outer;
  // Right edge first and left edge last, as in ClampToScreen, so a window wider than best ends
  // with x = best->x.
  r.x = std::max(std::min(r.x, best->x + best->width - r.width), best->x);
  r.y = std::max(std::min(r.y, best->y + best->height - r.height), best->y);
  return r;
}

}  // namespace vt
