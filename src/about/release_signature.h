#pragma once
// Signed releases. The version answer of each release carries an Ed25519 signature over the
// release's version, the address of its archive and the archive's SHA-256, made with the
// release key. Only the public half of that key is in the program and the Updater; the
// private half stays with the person who publishes releases (see docs/RELEASING.md).
#include <cstddef>
#include <string>

namespace vt {

constexpr std::size_t kReleaseKeyBytes = 32;        // an Ed25519 public key
constexpr std::size_t kReleaseSignatureBytes = 64;  // an Ed25519 signature

// The line of the version answer that carries the signature, before the updater line:
// "Signature: ed25519 " followed by the signature as 128 hexadecimal digits.
inline constexpr const char* kSignatureLinePrefix = "Signature: ed25519 ";

// The public release key built into the program and the Updater (32 raw bytes).
std::string BuiltInReleaseKey();

// The text the signature covers: fixed labels, the three values, each on its own line. The
// checksum is compared in lower case.
std::string ReleaseSignedText(const std::string& version, const std::string& archiveUrl,
                              const std::string& sha256);

// true when signatureHex is a valid signature of text by the holder of publicKey (raw bytes).
bool VerifyReleaseSignature(const std::string& publicKey, const std::string& text,
                            const std::string& signatureHex);

// The signature line for a signature, and the signature of a line ("" when it is none).
std::string SignatureLine(const std::string& signatureHex);
std::string SignatureOfLine(const std::string& line);

// ---- for the release tool and the tests
// Signs text with an Ed25519 private key in PEM form.
bool SignReleaseText(const std::string& privateKeyPem, const std::string& text,
                     std::string& signatureHex, std::string& error);
// A fresh key pair: the private half in PEM form and the public half as raw bytes.
bool NewReleaseKey(std::string& privateKeyPem, std::string& publicKey, std::string& error);
// The public half (raw bytes) of a private key in PEM form.
bool PublicKeyOf(const std::string& privateKeyPem, std::string& publicKey, std::string& error);

// Lower-case hexadecimal digits of bytes, and back (false for anything but an even number of
// hexadecimal digits).
std::string ToHex(const std::string& bytes);
bool FromHex(const std::string& hex, std::string& bytes);

}  // namespace vt
