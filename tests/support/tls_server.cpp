/*
 * Makes TLS material and a throwaway HTTPS server by running outside programs. TestCertificates
 * runs the openssl command four times, each time into its own folder. Each run is waited for, and
 * any run that does not exit with 0 becomes an exception carrying openssl's log. HttpsServer
 * writes an embedded python3 script, starts it on a free loopback port with a given certificate
 * and key, and returns only once that port answers.
 */
#include "support/tls_server.h"

#include <sys/wait.h>

#include <stdexcept>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

namespace vt::test {
namespace {

constexpr int kOpensslWaitMs = 60000;
constexpr int kServerStartMs = 30000;

// The script reads any request body given by Content-Length before it answers, and it handles GET,
// PROPFIND and REPORT the same way. A file is looked up only by the last part of the path inside
// `files`, so "/a/b.txt" serves b.txt. /to-http paths redirect to plain http on the same port
// number. As HTTP/1.0, each answer closes its connection.
constexpr const char* kServerScript = R"(import http.server, os, ssl, sys
port, cert, key, files = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self.path.startswith("/to-http"):
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/plain" % port)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        name = os.path.join(files, os.path.basename(self.path)) if files else ""
        body = open(name, "rb").read() if name and os.path.isfile(name) else b"secure hello"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_PROPFIND = do_REPORT = answer

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)";

void Openssl(const std::vector<std::string>& args, const TempFolder& folder) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  // openssl's own words go to a file (-quiet is not everywhere), read when it fails.
  const std::string log = folder.File("openssl.log");
  // openssl's output goes to the log file, which is read only when the run fails.
  const pid_t pid = StartProgram(argv, log);
  if (pid <= 0) throw std::runtime_error("cannot start openssl");
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("openssl " + args[0] + " failed: " + ReadFile(log));
}

}  // namespace

TestCertificates::TestCertificates() {
  // f turns a file name into a path inside this object's folder, where every key and certificate
  // stays for as long as the object lives.
  const auto f = [this](const char* name) { return folder_.File(name); };
  const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                     "-nodes"};
  // with puts the key options right after the subcommand, so {"req", "-x509", ...} becomes {"req",
  // "-newkey", "ec", ..., "-nodes", "-x509", ...}. Each request thus makes a new P-256 key that is
  // not encrypted.
  auto with = [&key](std::vector<std::string> args) {
    args.insert(args.begin() + 1, key.begin(), key.end());
    return args;
  };
  // First the authority: a self-signed certificate, valid for 2 days, marked as a CA that may sign
  // certificates and revocation lists.
  Openssl(with({"req", "-x509", "-days", "2", "-subj", "/CN=Ventaro Test CA", "-keyout",
                f("ca.key"), "-out", f("ca.pem"), "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign"}),
          folder_);
  // Without -x509, this run writes a signing request for the server's new key, not a certificate.
  Openssl(
      with({"req", "-subj", "/CN=127.0.0.1", "-keyout", f("server.key"), "-out", f("server.csr")}),
      folder_);
  WriteFile(f("server.ext"),
            "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
            "extendedKeyUsage=serverAuth\n");
  // The authority signs the server request for 2 days; -CAcreateserial makes the serial file
  // openssl needs when none exists.
  Openssl({"x509", "-req", "-days", "2", "-in", f("server.csr"), "-CA", f("ca.pem"), "-CAkey",
           f("ca.key"), "-CAcreateserial", "-out", f("server.pem"), "-extfile", f("server.ext")},
          folder_);
  Openssl(with({"req", "-x509", "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout", f("self.key"),
                "-out", f("self.pem"), "-addext", "subjectAltName=IP:127.0.0.1"}),
          folder_);
}

HttpsServer::HttpsServer(const std::string& certFile, const std::string& keyFile,
                         const std::string& files) {
  // Each server writes its own copy of the script into its own folder.
  const std::string script = folder_.File("https_server.py");
  WriteFile(script, kServerScript);
  port_ = FreeLoopbackPort();
  const std::string log = folder_.File("server.log");
  // The arguments follow the script's sys.argv order: port, certificate, key, files. An empty
  // `files` still reaches the script, as an empty argument.
  pid_ = StartProgram({"python3", script, std::to_string(port_), certFile, keyFile, files}, log);
  if (pid_ <= 0) throw std::runtime_error("cannot start python3");
  // The destructor does not run for an object whose constructor throws, so the process is stopped
  // here before the exception.
  if (!WaitForPort(port_, kServerStartMs, pid_)) {
    StopProgram(pid_);
    pid_ = -1;
    throw std::runtime_error("the HTTPS test server did not start: " + ReadFile(log));
  }
}

HttpsServer::~HttpsServer() { StopProgram(pid_); }

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace vt::test
