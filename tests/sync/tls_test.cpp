// The WebDAV client over HTTPS: a certificate it cannot check is refused, one from the
// authority it was given is taken, and a redirect never leaves HTTPS.
#include <gtest/gtest.h>

#include "support/tls_server.h"
#include "sync/dav_client.h"

namespace vt::dav {
namespace {

TEST(DavTlsTest, CertificatesAreCheckedAndHttpsIsKept) {
  const test::TestCertificates certs;
  const test::HttpsServer selfSigned(certs.selfSignedCert(), certs.selfSignedKey());
  const test::HttpsServer signedByCa(certs.serverCert(), certs.serverKey());
  ConnectionPolicy system;
  ConnectionPolicy trusting;
  trusting.caFile = certs.caFile();

  for (const ConnectionPolicy& policy : {system, trusting}) {
    Client client({"alice", "pw-tls"}, policy);
    const Response r = client.Get(selfSigned.url());
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Describe(r), "The server's certificate could not be checked.");
  }
  {
    Client client({"alice", "pw-tls"}, system);
    EXPECT_EQ(Describe(client.Get(signedByCa.url())),
              "The server's certificate could not be checked.");
  }
  Client client({"alice", "pw-tls"}, trusting);
  const Response ok = client.Propfind(signedByCa.url("/dav/"), 0, "<x/>");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "secure hello");

  for (const char* method : {"GET", "PROPFIND"}) {
    const Response to = client.Send({method, signedByCa.redirectToHttp(), {}, {}});
    EXPECT_TRUE(to.refused) << method;
    EXPECT_EQ(to.status, 0) << method;
    EXPECT_EQ(Describe(to),
              "The server sent the request on to an address without encryption; refused.");
  }
}

}  // namespace
}  // namespace vt::dav
