#pragma once
// Builds Clients.dat files byte for byte, at the offsets the old program wrote, in a
// temporary folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vt::legacy_test {

struct LegacyRow {
  std::string client, address, city, state, zip, contact, phone, ext, fax, mobile, gatekeeper,
      email;
  int32_t followFlag = 0;
  int32_t followDate = 0;
  std::string action;
  int32_t notesFileNo = 0;
  int32_t hasNotesFile = 0;
};

inline void PutText(std::string& rec, std::size_t offset, std::size_t width,
                    const std::string& text) {
  EXPECT_LE(text.size(), width) << "fixture text too wide: " << text;
  rec.replace(offset, std::min(width, text.size()), text.substr(0, width));
}

inline void PutInt32(std::string& rec, std::size_t offset, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int b = 0; b < 4; ++b) rec[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

// One 348-byte record; text fields padded with pad.
inline std::string EncodeRecord(const LegacyRow& r, char pad = ' ') {
  std::string rec(348, pad);
  PutText(rec, 0, 50, r.client);
  PutText(rec, 50, 50, r.address);
  PutText(rec, 100, 30, r.city);
  PutText(rec, 130, 2, r.state);
  PutText(rec, 132, 10, r.zip);
  PutText(rec, 142, 30, r.contact);
  PutText(rec, 172, 12, r.phone);
  PutText(rec, 184, 4, r.ext);
  PutText(rec, 188, 12, r.fax);
  PutText(rec, 200, 12, r.mobile);
  PutText(rec, 212, 30, r.gatekeeper);
  PutText(rec, 242, 60, r.email);
  PutInt32(rec, 302, r.followFlag);
  PutInt32(rec, 306, r.followDate);
  PutText(rec, 310, 30, r.action);
  PutInt32(rec, 340, r.notesFileNo);
  PutInt32(rec, 344, r.hasNotesFile);
  return rec;
}

// Record 0 of a real file holds no client; give it something that is not blank so that the
// tests see it is skipped.
inline std::string HeaderRecord() {
  LegacyRow r;
  r.client = "record zero is never a client";
  r.hasNotesFile = 1;
  r.notesFileNo = 1;
  return EncodeRecord(r);
}

inline std::string ClientsFile(const std::vector<LegacyRow>& rows) {
  std::string bytes = HeaderRecord();
  for (const auto& r : rows) bytes += EncodeRecord(r);
  return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline LegacyRow Named(std::string name) {
  LegacyRow r;
  r.client = std::move(name);
  return r;
}

}  // namespace vt::legacy_test
