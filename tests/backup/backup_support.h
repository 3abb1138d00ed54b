#pragma once
// What the backup tests share: a message box fake that answers from a script, a fresh program
// folder with a client store, and zip fixtures written with minizip.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "core/client_store.h"
#include "core/clock.h"
#include "core/messages.h"
#include "core/paths.h"
#include "support/files.h"
#include "support/recording_messages.h"
#include "support/temp_folder.h"

namespace vt::test {

// Records every box; markup boxes are answered from a script, and a box nobody scripted fails
// the test (and is answered as closed, 99).
struct ScriptedMessages : RecordingMessages {
  ScriptedMessages() { currentForm = "BU"; }
};

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline std::time_t MTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtime;
}

inline std::time_t LocalTimeOf(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline void SetMTime(const std::string& path, std::time_t t) {
  struct timespec ts[2];
  ts[0].tv_sec = t;
  ts[0].tv_nsec = 0;
  ts[1] = ts[0];
  utimensat(AT_FDCWD, path.c_str(), ts, 0);
}

// A fresh program folder (Data/, Backup/) with an open client store and a fixed clock.
class ProgramFolder {
  test::TempFolder folder_;  // first made, last removed
  std::string root_ = folder_.Str();

 public:
  ProgramFolder() {
    paths = Paths::ForAppFolder(root_ + "Ventaro/");
    std::filesystem::create_directories(paths.DataFolder);
    std::filesystem::create_directories(paths.BackupFolder);
    if (!store.Open(paths.ClientsPath())) std::abort();
  }
  ~ProgramFolder() { store.Close(); }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  // The folder that holds the program folder: a place outside it.
  const std::string& root() const { return root_; }

  void AddClient(const std::string& name, const std::string& city = "") {
    ClientRecord rec;
    rec[Field::Client] = name;
    rec[Field::City] = city;
    ASSERT_TRUE(store.SaveClient(rec, false, 0, true).saved) << name;
  }
  std::vector<std::string> ClientNames() {
    std::vector<std::string> names;
    store.ForEachListRow([&](const ListRow& row) { names.push_back(row.client); });
    return names;
  }

  BackupEnv Env() { return BackupEnv{paths, store, messages, clock}; }

  Paths paths;
  ScriptedMessages messages;
  FixedClock clock{LocalTime{2009, 3, 1, 10, 0, 0}};
  ClientStore store{messages};
};

// One entry of a zip fixture.
struct ZipEntry {
  std::string name;
  std::string data;
  // For hostile fixtures: the sizes and checksum the headers claim (written raw, so they can
  // lie); -1 keeps the true values.
  long long claimedSize = -1;
  long long claimedCrc = -1;
  bool encrypted = false;  // sets the "encrypted" flag bit (the data stay as they are)
};

inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Writes a zip archive with the entries in order (all dated 2008-06-15 12:34:56 local time).
inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr) << path;
  for (const auto& e : entries) {
    zip_fileinfo info{};
    info.tmz_date = tm_zip{56, 34, 12, 15, 5, 2008};
    const bool raw = e.claimedSize >= 0 || e.claimedCrc >= 0 || e.encrypted;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    if (!raw) {
      ASSERT_EQ(zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                ZIP_OK);
      ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())),
                ZIP_OK);
      ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
      continue;
    }
    const std::string packed = RawDeflate(e.data);
    // Flag bit 0 marks an encrypted entry; minizip takes the flag from the version field of
    // zipOpenNewFileInZip4's "flagBase".
    ASSERT_EQ(zipOpenNewFileInZip4(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, 20, e.encrypted ? 1 : 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, packed.data(), static_cast<unsigned>(packed.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZipRaw(
                  zf, static_cast<uLong>(e.claimedSize >= 0 ? e.claimedSize : e.data.size()),
                  static_cast<uLong>(e.claimedCrc >= 0 ? e.claimedCrc : crc)),
              ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// A zip archive with one entry of `inflated` zero bytes whose header declares `declared` bytes,
// without ever holding those bytes: one deflated megabyte, flushed so that it stands alone, is
// repeated. A gigabyte takes about a megabyte of archive.
inline void WriteBombZip(const std::string& path, const std::string& name, uint64_t inflated,
                         uint64_t declared) {
  constexpr uint64_t kPiece = 1 << 20;
  ASSERT_EQ(inflated % kPiece, 0u);
  const std::string zeros(kPiece, '\0');
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  auto run = [&](const std::string& in, int flush) {
    std::string out(deflateBound(&zs, in.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, flush);
    out.resize(out.size() - zs.avail_out);
    return out;
  };
  const std::string piece = run(zeros, Z_FULL_FLUSH);
  const std::string tail = run("", Z_FINISH);
  deflateEnd(&zs);
  const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kPiece);
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t i = 0; i < inflated / kPiece; ++i) crc = crc32_combine(crc, pieceCrc, kPiece);

  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  zip_fileinfo info{};
  info.tmz_date = tm_zip{56, 34, 12, 15, 5, 2008};
  ASSERT_EQ(zipOpenNewFileInZip2_64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, 0),
            ZIP_OK);
  for (uint64_t i = 0; i < inflated / kPiece; ++i)
    ASSERT_EQ(zipWriteInFileInZip(zf, piece.data(), static_cast<unsigned>(piece.size())), ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zf, tail.data(), static_cast<unsigned>(tail.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZipRaw64(zf, declared, crc), ZIP_OK);
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// The bytes of an SQLite database made by running sql on a new file.
inline std::string DatabaseBytes(const std::string& folder, const std::string& sql) {
  const std::string path = folder + "made.db3";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  std::string bytes = ReadFile(path);
  std::filesystem::remove(path);
  return bytes;
}

// What a zip archive holds, read back with minizip (checksums checked).
struct ReadEntry {
  std::string name;
  std::string data;
  int method = 0;
  tm_unz time{};
  unsigned long extraLength = 0, commentLength = 0, internalAttr = 0, externalAttr = 0;
  bool crcOk = false;
};
inline std::vector<ReadEntry> ReadZip(const std::string& path,
                                      unsigned long* commentLength = nullptr) {
  std::vector<ReadEntry> out;
  unzFile uz = unzOpen64(path.c_str());
  if (uz == nullptr) return out;
  if (commentLength) {
    unz_global_info64 gi{};
    unzGetGlobalInfo64(uz, &gi);
    *commentLength = gi.size_comment;
  }
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
    unz_file_info64 info{};
    char name[4096];
    unzGetCurrentFileInfo64(uz, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    ReadEntry e;
    e.name = name;
    e.method = static_cast<int>(info.compression_method);
    e.time = info.tmu_date;
    e.extraLength = info.size_file_extra;
    e.commentLength = info.size_file_comment;
    e.internalAttr = info.internal_fa;
    e.externalAttr = info.external_fa;
    if (unzOpenCurrentFile(uz) == UNZ_OK) {
      char buf[65536];
      int n;
      while ((n = unzReadCurrentFile(uz, buf, sizeof buf)) > 0)
        e.data.append(buf, static_cast<size_t>(n));
      e.crcOk = unzCloseCurrentFile(uz) == UNZ_OK && n == 0;
    }
    out.push_back(std::move(e));
  }
  unzClose(uz);
  return out;
}

}  // namespace vt::test
