#pragma once
// The one way past the client store to its database, for tests and benchmarks that damage,
// lock or time the file on purpose. The program itself has no such way.
#include <sqlite3.h>

#include "core/client_store.h"

namespace vt {

struct StoreTestAccess {
  static sqlite3* Handle(const ClientStore& store) { return store.db_; }
};

namespace test {
inline sqlite3* StoreHandle(const ClientStore& store) { return StoreTestAccess::Handle(store); }
}  // namespace test

}  // namespace vt
