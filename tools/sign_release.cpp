// Signs the version file of a release with the release key, makes that key, and checks a
// signed version file the way the program does. See docs/RELEASING.md.
//
//   sign_release --key <private-key.pem> [--archive <release.zip>] <version-file> [<output>]
//       Reads a version file (three lines: updater line, download page, version; a signature
//       line already in front of them is replaced), checks its shape (and, with --archive,
//       that its checksum is the archive's), and writes it with the signature line in front.
//       Without <output> the file itself is rewritten.
//   sign_release --new-key <private-key.pem>
//       Makes a new release key (the file is readable by its owner only and is never
//       overwritten) and prints its public half as C++ bytes for src/about/release_signature.cpp.
//   sign_release --public-key <private-key.pem>
//       Prints the public half of a key as C++ bytes.
//   sign_release --verify [--public-key-hex <hex>] <version-file>
//       Checks a signed version file against the key built into the program (or the given one).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "about/release_signature.h"
#include "about/update_check.h"
#include "core/launch.h"
#include "core/text_util.h"
#include "updater/updater.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "sign_release: " << message << std::endl;
  return 1;
}

bool ReadAll(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// Writes text to path through a temporary file renamed into place.
bool WriteAll(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

void PrintKeyBytes(const std::string& publicKey) {
  std::cout << "// hex: " << vt::ToHex(publicKey) << "\n";
  for (std::size_t i = 0; i < publicKey.size(); ++i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x,", static_cast<unsigned char>(publicKey[i]));
    std::cout << (i % 16 == 0 ? "    " : " ") << buf << (i % 16 == 15 ? "\n" : "");
  }
}

// The lines of a version file without their line ends, the last one kept as it is.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = vt::Split(text, '\n');
  for (std::string& l : lines) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  return lines;
}

int NewKey(const std::string& path) {
  std::string pem, publicKey, error;
  if (!vt::NewReleaseKey(pem, publicKey, error)) return Fail(error);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("cannot create " + path + " (it must not exist yet)");
  const bool ok = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  if (::close(fd) != 0 || !ok) return Fail("cannot write " + path);
  std::cerr << "sign_release: the private key is in " << path << "; keep it out of the repository."
            << std::endl;
  PrintKeyBytes(publicKey);
  return 0;
}

int PublicKey(const std::string& path) {
  std::string pem, publicKey, error;
  if (!ReadAll(path, pem)) return Fail("cannot read " + path);
  if (!vt::PublicKeyOf(pem, publicKey, error)) return Fail(error);
  PrintKeyBytes(publicKey);
  return 0;
}

int Verify(const std::string& path, const std::string& keyHex) {
  std::string text, key = vt::BuiltInReleaseKey();
  if (!ReadAll(path, text)) return Fail("cannot read " + path);
  if (!keyHex.empty() && (!vt::FromHex(keyHex, key) || key.size() != vt::kReleaseKeyBytes))
    return Fail("--public-key-hex needs 64 hexadecimal digits");
  vt::SignedRelease release;
  std::string why;
  if (!vt::VerifyRelease(vt::SplitVersionResponse(text), key, release, why)) return Fail(why);
  std::cout << "good signature: version " << release.version << ", " << release.archiveUrl
            << ", sha256 " << release.sha256 << "\n";
  return 0;
}

int Sign(const std::string& keyPath, const std::string& archive, const std::string& in,
         const std::string& out) {
  std::string pem, text;
  if (!ReadAll(keyPath, pem)) return Fail("cannot read the key " + keyPath);
  if (!ReadAll(in, text)) return Fail("cannot read " + in);
  std::vector<std::string> lines = Lines(text);
  if (!lines.empty() && lines.back().empty())
    return Fail(in + " ends in a line break: the program would read an empty version");
  if (!lines.empty() && vt::StartsWith(lines.front(), vt::kSignatureLinePrefix))
    lines.erase(lines.begin());
  if (lines.size() != 3)
    return Fail(in + " must hold three lines: updater line, download page, version");
  const std::string& version = lines[2];
  const std::vector<std::string> words = vt::Split(vt::Trim(lines[0]), ' ');
  if (words.size() != 3) return Fail("the updater line must be \"<archive-url> <sha256> <flag>\"");
  if (!vt::IsWebAddress(words[0])) return Fail("the archive address is not http:// or https://");
  std::string digest;
  if (words[1].size() != 64 || !vt::FromHex(words[1], digest))
    return Fail("the checksum is not 64 hexadecimal digits");
  if (!vt::IsWebAddress(lines[1])) return Fail("the download page is not http:// or https://");
  if (vt::VersionNumberText(version) == "0") return Fail("the last line is no version number");
  if (!archive.empty()) {
    const std::string sha = vt::updater::Sha256OfFile(archive);
    if (sha.empty()) return Fail("cannot read " + archive);
    if (sha != vt::ToLowerAscii(words[1]))
      return Fail("the checksum in " + in + " is not the SHA-256 of " + archive + " (" + sha + ")");
  }

  std::string signature, error;
  if (!vt::SignReleaseText(pem, vt::ReleaseSignedText(version, words[0], words[1]), signature,
                           error)) {
    return Fail(error);
  }
  const std::string signedText =
      vt::SignatureLine(signature) + "\r\n" + lines[0] + "\r\n" + lines[1] + "\r\n" + version;
  if (!WriteAll(out, signedText)) return Fail("cannot write " + out);
  std::cerr << "sign_release: signed version " << version << " into " << out << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string usage =
      "usage: sign_release --key <private-key.pem> [--archive <zip>] <version-file> [<output>]\n"
      "       sign_release --new-key <private-key.pem>\n"
      "       sign_release --public-key <private-key.pem>\n"
      "       sign_release --verify [--public-key-hex <hex>] <version-file>";
  if (args.size() == 2 && args[0] == "--new-key") return NewKey(args[1]);
  if (args.size() == 2 && args[0] == "--public-key") return PublicKey(args[1]);
  if (!args.empty() && args[0] == "--verify") {
    if (args.size() == 2) return Verify(args[1], "");
    if (args.size() == 4 && args[1] == "--public-key-hex") return Verify(args[3], args[2]);
    return Fail(usage);
  }
  std::string key, archive;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "--key" || args[i] == "--archive") && i + 1 < args.size()) {
      (args[i] == "--key" ? key : archive) = args[i + 1];
      ++i;
    } else if (vt::StartsWith(args[i], "--")) {
      return Fail(usage);
    } else {
      files.push_back(args[i]);
    }
  }
  if (key.empty() || files.empty() || files.size() > 2) return Fail(usage);
  return Sign(key, archive, files[0], files.size() == 2 ? files[1] : files[0]);
}
