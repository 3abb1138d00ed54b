/*
 * Parses and checks the Updater's command line, checks the release signature and version, and does
 * the file-system steps around an update: naming and clearing staging folders beside the program
 * folder, copying into the new folder what the old one has and the release lacks, and swapping the
 * two folders. Log keeps every line for standard error and for a later append to a file. main
 * calls ParseArguments first, then RemoveStaleStaging, SignatureHolds and NewerThanInstalled. It
 * calls CarryOver before SwapFolders, which reports through oldParked where the old program ended
 * up.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "about/release_signature.h"
#include "about/update_check.h"
#include "core/text_util.h"
#include "updater/updater.h"

namespace vt::updater {
namespace {

// Accepts only lower-case digits, so ParseArguments lower-cases the checksum first; 64 digits is
// the hex length of a SHA-256 digest.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Copies one item (file, folder with its contents, or link as a link), keeping file times.
bool CopyItem(const fs::path& from, const fs::path& to, Log& log) {
  // symlink_status looks at a link itself rather than its target, so a link is recreated as a
  // link. If the folder cannot be listed, the iterator is empty with ec set, and the check below
  // reports it.
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec) {
    log.Line("Cannot read " + from.string() + ": " + ec.message());
    return false;
  }
  if (fs::is_symlink(st)) {
    fs::copy_symlink(from, to, ec);
  } else if (fs::is_directory(st)) {
    fs::create_directory(to, ec);
    // The new folder gets the source's permissions before its contents are copied in.
    if (!ec) fs::permissions(to, st.permissions(), ec);
    if (!ec) {
      for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        if (!CopyItem(e.path(), to / e.path().filename(), log)) return false;
      }
    }
  } else if (fs::is_regular_file(st)) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  } else {
    return true;  // sockets, pipes and devices are not part of a program folder
  }
  if (ec) {
    log.Line("Cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
    return false;
  }
  // File times are copied best effort: a failure is cleared and not reported. Links are skipped
  // because last_write_time follows them.
  if (!fs::is_symlink(st)) {
    const auto time = fs::last_write_time(from, ec);
    if (!ec) fs::last_write_time(to, time, ec);
    ec.clear();
  }
  return true;
}

// Exchanges two paths in one step where the file system can; false when it cannot.
bool Exchange(const fs::path& a, const fs::path& b) {
#if defined(SYS_renameat2)
  constexpr unsigned kRenameExchange = 2;  // RENAME_EXCHANGE
  // Fails where the kernel or file system lacks the exchange, and SwapFolders then falls back to
  // two renames.
  return ::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

}  // namespace

// Each line goes to standard error at once and is kept, so AppendTo can write the whole run at the
// end.
void Log::Line(const std::string& text) {
  std::cerr << "Updater: " << text << std::endl;
  text_ += text + "\n";
}

// Append mode keeps the lines of earlier runs. A file that cannot be opened is ignored.
void Log::AppendTo(const fs::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text_;
}

// An option takes the next word as its value, whatever it is. Any other word starting with "--" is
// refused. Remaining words are trimmed, and the non-empty ones are kept in order. The test options
// count as options only when test.allowed is set; otherwise they are refused as unknown.
bool ParseArguments(const std::vector<std::string>& raw, const fs::path& ownFolder, Arguments& out,
                    std::string& error, TestOptions test) {
  const std::string usage =
      "usage: Updater [--folder <program-folder>] --version <version> --signature <hex> "
      "<archive-url> <sha256> <start-flag 1|0>";
  std::vector<std::string> positional;
  std::string folderText;
  bool hasFolder = false, hasVersion = false, hasSignature = false;
  // Set before the loop so that a later --test-public-key replaces it.
  out.publicKey = BuiltInReleaseKey();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const std::string& a = raw[i];
    const bool takesValue = a == "--folder" || a == "--version" || a == "--signature" ||
                            (test.allowed && (a == "--test-public-key" || a == "--test-max-bytes" ||
                                              a == "--test-pace" || a == "--test-ca-file"));
    if (!takesValue) {
      if (StartsWith(a, "--")) {
        error = "unknown option " + a + "; " + usage;
        return false;
      }
      const std::string t = Trim(a);  // a trailing carriage return is no part of a value
      if (!t.empty()) positional.push_back(t);
      continue;
    }
    // An option given as the last word, with no value after it, is refused.
    if (i + 1 >= raw.size()) {
      error = a + " needs a value; " + usage;
      return false;
    }
    const std::string& value = raw[++i];
    if (a == "--folder") {
      folderText = value;
      hasFolder = true;
    } else if (a == "--version") {
      out.version = value;
      hasVersion = true;
    } else if (a == "--signature") {
      out.signature = ToLowerAscii(value);
      hasSignature = true;
    } else if (a == "--test-public-key") {
      if (!FromHex(value, out.publicKey) || out.publicKey.size() != kReleaseKeyBytes) {
        error = "--test-public-key needs 64 hexadecimal digits";
        return false;
      }
    } else if (a == "--test-ca-file") {
      out.caFile = value;
    } else if (a == "--test-pace") {
      // <base seconds>,<bytes a second>
      const std::size_t comma = value.find(',');
      const int base = RoundedNumber(value.substr(0, comma));
      // With no comma the rate is 0 and is refused: "10" fails, "10,100" gives a 10 second base
      // and 100 bytes a second.
      const int rate = comma == std::string::npos ? 0 : RoundedNumber(value.substr(comma + 1));
      if (base < 0 || rate <= 0) {
        error = "--test-pace needs <seconds>,<bytes a second>";
        return false;
      }
      out.pace.baseSeconds = base;
      out.pace.bytesPerSecond = static_cast<std::uint64_t>(rate);
    } else {
      // Only --test-max-bytes reaches this branch, as takesValue admits no other option.
      const int bytes = RoundedNumber(value);
      if (bytes <= 0) {
        error = "--test-max-bytes needs a positive number";
        return false;
      }
      out.maxArchiveBytes = static_cast<std::uint64_t>(bytes);
    }
  }
  // The folder comes only from --folder: the words of a version answer can never name one.
  if (positional.size() != 3 || !hasVersion || !hasSignature) {
    error = usage;
    return false;
  }
  // Positional order: address, checksum, start flag.
  out.url = positional[0];
  out.sha256 = ToLowerAscii(positional[1]);
  if (!IsHex64(out.sha256)) {
    error = "the checksum must be 64 hexadecimal digits (SHA-256): " + positional[1];
    return false;
  }
  const std::string& flag = positional[2];
  if (flag != "1" && flag != "0") {
    error = "the last argument must be 1 (start the program afterwards) or 0: " + flag;
    return false;
  }
  out.startProgram = flag == "1";
  fs::path folder = hasFolder ? fs::path(folderText) : ownFolder;
  std::error_code ec;
  folder = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec || !fs::is_directory(folder, ec)) {
    error = "the program folder does not exist: " + folder.string();
    return false;
  }
  // A trailing separator leaves an empty filename. Taking the parent gives the folder its own
  // name, which StagingFolder and SwapFolders build their names from.
  if (folder.filename().empty()) folder = folder.parent_path();
  // Refused because the staging and parked folders are made in the program folder's parent.
  if (folder == folder.root_path()) {
    error = "the program folder cannot be the root folder";
    return false;
  }
  out.programFolder = folder;
  return true;
}

bool SignatureHolds(const Arguments& args) {
  return VerifyReleaseSignature(
      args.publicKey, ReleaseSignedText(args.version, args.url, args.sha256), args.signature);
}

// For /opt/app and process 4321 this gives /opt/.app.update-4321, a hidden sibling on the same
// file system.
fs::path StagingFolder(const fs::path& programFolder, int pid) {
  return programFolder.parent_path() /
         ("." + programFolder.filename().string() + ".update-" + std::to_string(pid));
}

// Only real folders (not links) with the prefix and one to nine decimal digits are considered;
// nine digits keep stoi within int. A folder is removed only when kill(pid, 0) fails with ESRCH,
// meaning no such process. A process that exists but cannot be signalled keeps its folder, and so
// does this Updater's own.
void RemoveStaleStaging(const fs::path& programFolder, Log& log) {
  const std::string prefix = "." + programFolder.filename().string() + ".update-";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(programFolder.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (!StartsWith(name, prefix) || e.is_symlink(ec) || !e.is_directory(ec)) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const int pid = std::stoi(digits);
    if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code removed;
    fs::remove_all(e.path(), removed);
    log.Line(removed ? "Cannot remove the stale " + e.path().string() + ": " + removed.message()
                     : "Removed the stale " + e.path().string() + ".");
  }
}

bool NewerThanInstalled(const Arguments& args) {
  return IsNewerVersion(args.installedVersion, args.version);
}

// Each top-level entry of the old folder whose name is missing in the new folder is copied whole.
// Presence is tested with symlink_status, so even a dangling link from the release counts as
// present. A listing error is reported after the loop.
bool CarryOver(const fs::path& oldFolder, const fs::path& newFolder, Log& log) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(oldFolder, ec)) {
    const fs::path target = newFolder / e.path().filename();
    std::error_code present;
    if (fs::exists(fs::symlink_status(target, present))) continue;  // the release provides it
    if (!CopyItem(e.path(), target, log)) return false;
  }
  if (ec) {
    log.Line("Cannot read " + oldFolder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool SwapFolders(const fs::path& programFolder, const fs::path& newFolder, fs::path& oldParked,
                 Log& log) {
  std::error_code ec;
  // The new folder takes the old folder's permissions first; an error there is ignored.
  fs::permissions(newFolder, fs::status(programFolder, ec).permissions(), ec);
  // After an exchange the staging path holds the old program, and main removes it with the staging
  // folder.
  if (Exchange(programFolder, newFolder)) {
    oldParked = newFolder;  // now holds the old program
    return true;
  }
  // Two renames: the old folder is parked first and put back if the new one cannot follow.
  oldParked = programFolder.parent_path() /
              ("." + programFolder.filename().string() + ".old-" + std::to_string(::getpid()));
  if (::rename(programFolder.c_str(), oldParked.c_str()) != 0) {
    log.Line("Cannot move " + programFolder.string() + " aside: " + std::strerror(errno));
    return false;
  }
  if (::rename(newFolder.c_str(), programFolder.c_str()) != 0) {
    // Saved because the attempt to move the old folder back can change errno.
    const int err = errno;
    if (::rename(oldParked.c_str(), programFolder.c_str()) != 0) {
      log.Line("The old program is in " + oldParked.string() + "; move it back to " +
               programFolder.string() + ".");
    }
    log.Line("Cannot put the new program in place: " + std::string(std::strerror(err)));
    return false;
  }
  return true;
}

}  // namespace vt::updater
