/*
 * Keeps the sync password in the desktop's Secret Service through libsecret's synchronous calls,
 * each item keyed by a server and a user attribute. The three public calls share one schema, and
 * each turns a libsecret GError into a SecretResult with ok = false and the error's message.
 */
#include "sync/secret.h"

#include <libsecret/secret.h>

namespace vt::sync {

namespace {

constexpr const char* kSchemaName = "org.ventaro.Sync";
constexpr const char* kServerAttribute = "server";
constexpr const char* kUserAttribute = "user";
constexpr const char* kLabel = "Ventaro sync password";

// Built once on the first call; the attribute list ends with the nullptr-named entry that
// libsecret reads as its end.
const SecretSchema* Schema() {
  static const SecretSchema schema = {kSchemaName,
                                      SECRET_SCHEMA_NONE,
                                      {{kServerAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Takes ownership of the GError and frees it; a null error or message gives the fixed fallback
// text.
SecretResult Failure(GError* error) {
  SecretResult r;
  r.error = error != nullptr && error->message != nullptr ? error->message
                                                          : "the Secret Service did not answer";
  if (error != nullptr) g_error_free(error);
  return r;
}

}  // namespace

SecretResult StorePassword(const std::string& server, const std::string& user,
                           const std::string& password) {
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(
      Schema(), SECRET_COLLECTION_DEFAULT, kLabel, password.c_str(), nullptr, &error,
      kServerAttribute, server.c_str(), kUserAttribute, user.c_str(), nullptr);
  // Either a FALSE return or a set error counts as failure, so a FALSE return with no GError still
  // gives the fallback text.
  if (stored == FALSE || error != nullptr) return Failure(error);
  SecretResult r;
  r.ok = true;
  return r;
}

SecretResult LookupPassword(const std::string& server, const std::string& user) {
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, kServerAttribute,
                                             server.c_str(), kUserAttribute, user.c_str(), nullptr);
  // No error and a null result means the service answered but holds nothing, so ok is true and
  // found stays false.
  if (error != nullptr) return Failure(error);
  SecretResult r;
  r.ok = true;
  if (found != nullptr) {
    r.found = true;
    // Copied before secret_password_free releases libsecret's buffer.
    r.password = found;
    secret_password_free(found);
  }
  return r;
}

SecretResult ClearPassword(const std::string& server, const std::string& user) {
  GError* error = nullptr;
  // The returned gboolean is not read: clearing an item that does not exist is still ok, and only
  // a GError fails.
  secret_password_clear_sync(Schema(), nullptr, &error, kServerAttribute, server.c_str(),
                             kUserAttribute, user.c_str(), nullptr);
  if (error != nullptr) return Failure(error);
  SecretResult r;
  r.ok = true;
  return r;
}

}  // namespace vt::sync
