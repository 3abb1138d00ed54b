// The settings file: every option read; one key written and read back as written while every
// other key keeps its value.
#include "core/ini_file.h"
#include "core/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt;
  const std::string path = fuzz::WriteScratch("VT3.ini", fuzz::AsText(data, size));
  const Settings before = LoadSettings(path);
  (void)ReadGeometry(path, "VT");
  const std::string name = IniGet(path, "User", "Name", "");
  if (IniPut(path, "Options", "PrintStyle", "3")) {
    fuzz::Require(IniGet(path, "Options", "PrintStyle", "") == "3");
    fuzz::Require(IniGet(path, "User", "Name", "") == name);
    const Settings after = LoadSettings(path);
    fuzz::Require(after.AutoNames == before.AutoNames && after.DoScan == before.DoScan);
  }
  return 0;
}
