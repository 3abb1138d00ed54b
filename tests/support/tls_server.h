#pragma once
// HTTPS for tests: certificates made on the spot with the openssl command (a test authority
// with a server certificate for 127.0.0.1 it signed, and a self-signed one), and a small
// python3 HTTPS server on 127.0.0.1 that serves the files of a folder, answers "secure hello"
// elsewhere, and sends /to-http... on to a plain http:// address.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace vt::test {

class TestCertificates {
 public:
  TestCertificates();  // throws with openssl's words when it cannot make them

  std::string caFile() const { return folder_.File("ca.pem"); }
  std::string serverCert() const { return folder_.File("server.pem"); }
  std::string serverKey() const { return folder_.File("server.key"); }
  std::string selfSignedCert() const { return folder_.File("self.pem"); }
  std::string selfSignedKey() const { return folder_.File("self.key"); }

 private:
  TempFolder folder_;
};

class HttpsServer {
 public:
  // files: the folder whose files are served ("" for none).
  HttpsServer(const std::string& certFile, const std::string& keyFile,
              const std::string& files = "");
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // "https://127.0.0.1:<port>" + path
  std::string url(const std::string& path = "/") const;
  // An address on this server that redirects to a plain http:// one.
  std::string redirectToHttp() const { return url("/to-http"); }

 private:
  TempFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vt::test
