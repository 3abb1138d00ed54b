// Refusing a one-gigabyte archive bomb: honest about its size (refused at its first bytes, or on
// the free space), and lying about it (refused at the declared size). Goal: well under a second.
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backup/extract.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;

// An entry of `inflated` zero bytes declaring `declared`, from one flushed deflated megabyte
// repeated.
void WriteBomb(const std::string& path, const char* name, uint64_t inflated, uint64_t declared) {
  // One mebibyte of zeros is compressed once and repeated, e.g. 1024 copies for one GiB.
  constexpr uint64_t kPiece = 1 << 20;
  const std::string zeros(kPiece, '\0');
  z_stream zs{};
  // Negative window bits give raw deflate with no zlib header. This is needed because the entry
  // below is opened in raw mode (the 1 after the level), so minizip stores these bytes exactly as
  // given.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  auto run = [&](const std::string& in, int flush) {
    // deflateBound plus slack lets a single deflate call finish the whole flush.
    std::string out(deflateBound(&zs, in.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, flush);
    out.resize(out.size() - zs.avail_out);
    return out;
  };
  // Z_FULL_FLUSH ends the piece on a byte boundary with the dictionary reset, so copies of it can
  // be joined and still decode. tail is the final empty block that closes the stream, taken from
  // the same stream after the piece.
  const std::string piece = run(zeros, Z_FULL_FLUSH), tail = run("", Z_FINISH);
  deflateEnd(&zs);
  const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kPiece);
  uLong crc = crc32(0, nullptr, 0);
  // The CRC of the full inflated data is built by combining the piece CRC once per copy, without
  // producing a gigabyte.
  for (uint64_t i = 0; i < inflated / kPiece; ++i) crc = crc32_combine(crc, pieceCrc, kPiece);
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  zipOpenNewFileInZip2_64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 1, 0);
  for (uint64_t i = 0; i < inflated / kPiece; ++i)
    zipWriteInFileInZip(zf, piece.data(), static_cast<unsigned>(piece.size()));
  zipWriteInFileInZip(zf, tail.data(), static_cast<unsigned>(tail.size()));
  // The declared size and the CRC are written as given, so declared can differ from what the entry
  // really inflates to; BM_LyingBomb declares 4096.
  zipCloseFileInZipRaw64(zf, declared, crc);
  zipClose(zf, nullptr);
}

struct Folder {
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-bomb-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern + "/";
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// The bomb is written once, outside the timed loop. Each pass must report exactly one refusal and
// no bytes written.
void Refuse(benchmark::State& state, uint64_t declared, bool diskFull) {
  Folder f;
  const std::string zip = f.path + "bomb.zip";
  WriteBomb(zip, "Data/Clients.db3", kGiB, declared);
  vt::ExtractOptions o;
  // Reporting half a GiB free makes the honest one-GiB declaration too large to fit.
  if (diskFull) o.freeSpace = [](const std::string&) { return kGiB / 2; };
  for (auto _ : state) {
    vt::ExtractResult x = vt::ExtractArchive(zip, f.path, o);
    if (x.refused != 1 || x.written != 0) state.SkipWithError("the bomb was not refused");
    // Shows how far inflation got before the refusal.
    state.counters["inflatedKB"] = static_cast<double>(x.inflated) / 1024;
  }
}

void BM_HonestBomb(benchmark::State& state) { Refuse(state, kGiB, false); }
void BM_HonestBombDiskNearlyFull(benchmark::State& state) { Refuse(state, kGiB, true); }
// The entry claims 4096 bytes but inflates to one GiB, so only the count of inflated bytes can
// catch it.
void BM_LyingBomb(benchmark::State& state) { Refuse(state, 4096, false); }

BENCHMARK(BM_HonestBomb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HonestBombDiskNearlyFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LyingBomb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
