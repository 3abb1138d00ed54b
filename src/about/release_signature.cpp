/*
 * Signs and checks release descriptions with Ed25519 through OpenSSL's EVP interface.
 * ReleaseSignedText builds the exact text that gets signed. SignReleaseText signs it with a PEM
 * private key into lowercase hex, and VerifyReleaseSignature checks such hex against a raw public
 * key. SignatureLine and SignatureOfLine wrap a signature in a prefixed line and read it back.
 * NewReleaseKey and PublicKeyOf make and inspect keys, and the hex helpers convert between bytes
 * and text.
 */
#include "about/release_signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "core/text_util.h"

namespace vt {
namespace {

// The public half of the Ventaro release key.
constexpr unsigned char kReleaseKey[kReleaseKeyBytes] = {
    0x30, 0x2f, 0x41, 0x18, 0x18, 0xd8, 0x16, 0x39, 0x56, 0x15, 0xd2, 0x39, 0xd2, 0xeb, 0x71, 0x36,
    0xee, 0x24, 0xc2, 0x66, 0x05, 0xa9, 0x4e, 0xd0, 0x29, 0x9c, 0x59, 0x8e, 0x30, 0xa0, 0xbe, 0xac};

// Deleters let unique_ptr free each OpenSSL object on every return path.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// ERR_get_error takes the earliest queued error. The rest of the queue is cleared so a later call
// does not report a stale error. With an empty queue, only what is returned.
std::string OpenSslError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return what + ": " + buf;
}

// Returns null and sets error for text that is not a PEM private key, or for a key of another type
// such as RSA; error is untouched on success.
Key ReadPrivateKey(const std::string& pem, std::string& error) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) {
    error = OpenSslError("not a private key in PEM form");
  } else if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    error = "the key is not an Ed25519 key";
    key.reset();
  }
  return key;
}

bool RawPublic(EVP_PKEY* key, std::string& publicKey, std::string& error) {
  std::size_t len = kReleaseKeyBytes;
  publicKey.assign(kReleaseKeyBytes, '\0');
  // The length check requires the raw key to come out at exactly kReleaseKeyBytes. On failure
  // publicKey is cleared so callers never see the zero-filled buffer.
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &len) !=
          1 ||
      len != kReleaseKeyBytes) {
    error = OpenSslError("cannot read the public key");
    publicKey.clear();
    return false;
  }
  return true;
}

}  // namespace

std::string BuiltInReleaseKey() {
  return std::string(reinterpret_cast<const char*>(kReleaseKey), kReleaseKeyBytes);
}

// sha256 is lowercased so a digest given in either case yields the same text and so the same
// signature. Every field sits on its own line ending in a newline.
std::string ReleaseSignedText(const std::string& version, const std::string& archiveUrl,
                              const std::string& sha256) {
  return "Ventaro release\nversion " + version + "\narchive " + archiveUrl + "\nsha256 " +
         ToLowerAscii(sha256) + "\n";
}

bool VerifyReleaseSignature(const std::string& publicKey, const std::string& text,
                            const std::string& signatureHex) {
  std::string signature;
  // A wrong key length, bad hex or a signature of the wrong length returns false before any
  // OpenSSL call.
  if (publicKey.size() != kReleaseKeyBytes || !FromHex(signatureHex, signature) ||
      signature.size() != kReleaseSignatureBytes) {
    return false;
  }
  Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                      reinterpret_cast<const unsigned char*>(publicKey.data()),
                                      publicKey.size()));
  Ctx ctx(EVP_MD_CTX_new());
  // Ed25519 in EVP takes no digest (the null md) and one-shot DigestVerify over the whole text. A
  // null key or context short-circuits the chain to false.
  const bool ok =
      key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) == 1;
  // A failed verification leaves entries on the error queue; only the bool is reported, so the
  // queue is cleared either way.
  ERR_clear_error();
  return ok;
}

std::string SignatureLine(const std::string& signatureHex) {
  return kSignatureLinePrefix + signatureHex;
}

std::string SignatureOfLine(const std::string& line) {
  std::string l = line;
  // Drops the carriage return a CRLF file leaves. The rest must be the prefix followed by hex that
  // decodes to exactly one signature, else the result is empty. Uppercase hex comes back
  // lowercased.
  if (!l.empty() && l.back() == '\r') l.pop_back();
  const std::string prefix = kSignatureLinePrefix;
  if (!StartsWith(l, prefix)) return std::string();
  const std::string hex = l.substr(prefix.size());
  std::string bytes;
  if (!FromHex(hex, bytes) || bytes.size() != kReleaseSignatureBytes) return std::string();
  return ToLowerAscii(hex);
}

bool SignReleaseText(const std::string& privateKeyPem, const std::string& text,
                     std::string& signatureHex, std::string& error) {
  Key key = ReadPrivateKey(privateKeyPem, error);
  if (!key) return false;
  Ctx ctx(EVP_MD_CTX_new());
  unsigned char sig[kReleaseSignatureBytes];
  std::size_t len = sizeof sig;
  // A signature of any length other than sizeof sig counts as failure.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size()) != 1 ||
      len != sizeof sig) {
    error = OpenSslError("signing failed");
    return false;
  }
  // Lowercase output matches what SignatureOfLine returns.
  signatureHex = ToHex(std::string(reinterpret_cast<const char*>(sig), len));
  return true;
}

bool NewReleaseKey(std::string& privateKeyPem, std::string& publicKey, std::string& error) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    error = OpenSslError("cannot make a key");
    return false;
  }
  Key key(raw);
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // The private key is written as unencrypted PEM (no cipher, no passphrase) into a memory BIO.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    error = OpenSslError("cannot write the key");
    return false;
  }
  char* data = nullptr;
  // data points into the BIO's buffer, valid only while bio lives; assign copies it out first.
  const long size = BIO_get_mem_data(bio.get(), &data);
  privateKeyPem.assign(data, static_cast<std::size_t>(size));
  return RawPublic(key.get(), publicKey, error);
}

bool PublicKeyOf(const std::string& privateKeyPem, std::string& publicKey, std::string& error) {
  Key key = ReadPrivateKey(privateKeyPem, error);
  // Either step's failure reaches the caller through error.
  return key && RawPublic(key.get(), publicKey, error);
}

std::string ToHex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first: byte 0x3C gives "3c".
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Accepts either case, e.g. "4A" gives 4*16+10 = 74. An odd length or a non-hex character returns
// false. bytes is cleared first, so empty hex gives empty bytes and true.
bool FromHex(const std::string& hex, std::string& bytes) {
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = value(hex[i]);
    const int lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace vt
