/*
 * Sets up whole-program tests. It builds client records field by field and writes clients straight
 * into the program folder's database. It reads and writes that folder's INI file, and makes a
 * Program over the fixture's toolkit, fixed clock, help recorder and print doubles. Seed and
 * SetIni change only files, so a program sees them only by reading those files. RunMain queues the
 * main-window script before it calls Run.
 */
#include "support/program_fixture.h"

#include <filesystem>

#include "core/client_store.h"
#include "core/day_serial.h"
#include "core/ini_file.h"
#include "support/recording_messages.h"

namespace vt::test {

ClientRecord MakeClient(const std::string& name, const std::string& contact,
                        const std::string& phone, int followDate, const std::string& followFlag,
                        const std::string& email) {
  ClientRecord rec;
  rec[Field::Client] = name;
  rec[Field::Contact] = contact;
  rec[Field::Phone] = phone;
  rec[Field::FollowFlag] = followFlag;
  // 0 means no follow-up and is stored as empty text; any other value is stored as its decimal
  // digits, for example 46188 as "46188".
  rec[Field::FollowDate] = followDate ? std::to_string(followDate) : "";
  rec[Field::Email] = email;
  return rec;
}

// A fixed clock makes Today() and every date the program works out the same on each run.
ProgramFixture::ProgramFixture() : clock(LocalTime{2026, 6, 15, 10, 30, 0}) {
  // No test reaches out to the network on its own: the automatic update check is not due.
  // A test of the check moves "LastCheck" back and points "Server" at its own loopback server.
  SetIni("Update", "LastCheck", "9999999");
}

// Resetting here, in the body, ends the program while the toolkit, clock, help and printers it was
// given are still alive.
ProgramFixture::~ProgramFixture() { program.reset(); }

std::vector<int> ProgramFixture::Seed(const std::vector<ClientRecord>& clients) {
  // The Data folder must exist before the store opens its file there; if the open fails, no record
  // numbers are returned at all.
  std::filesystem::create_directories(folder.Path() / "Data");
  RecordingMessages messages;
  ClientStore store;
  std::vector<int> recNums;
  if (!store.Open(folder.Str() + "Data/Clients.db3")) return recNums;
  // Record numbers come back in the order of `clients`, one for each saved record.
  for (const auto& c : clients) recNums.push_back(store.SaveClient(c, false, 0).recNum);
  store.Close();
  return recNums;
}

void ProgramFixture::SetIni(const std::string& section, const std::string& key,
                            const std::string& value) {
  IniPut(folder.Str() + "VT3.ini", section, key, value);
}

std::string ProgramFixture::Ini(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return IniGet(folder.Str() + "VT3.ini", section, key, def);
}

Program& ProgramFixture::NewProgram() {
  // The old program is destroyed before the new one is built, so two never share the folder and
  // toolkit at the same time.
  program.reset();
  Services services;
  services.help = &help;
  services.printMeasurer = &printMeasurer;
  services.printOutput = &printed;
  program = std::make_unique<Program>(tk, clock, services, folder.Str());
  return *program;
}

void ProgramFixture::RunMain(HeadlessToolkit::Script script) {
  Program& p = NewProgram();
  // The script is queued under the main form's name before Run, so it is in place when that window
  // opens.
  tk.OnForm("VT", std::move(script));
  p.Run();
}

int ProgramFixture::Today() const { return TodaySerial(clock); }

}  // namespace vt::test
