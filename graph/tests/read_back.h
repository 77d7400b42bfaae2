// A fresh process's view of a map database: run inside EXPECT_EXIT after the test's
// own kernel has stopped, it connects a new client to the same program folder, finds
// the last object of the database's package and prints what describe reports of it as
// one bracketed line on stderr.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/string.h"

namespace gnx::testing {

template <class T>
[[noreturn]] void ReadBack(const char16_t* database, std::string (*describe)(T*)) {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(database));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    const uint32_t count = objects ? objects->GetCount() : 0;
    auto* object = count > 0 ? dynamic_cast<T*>(objects->GetAt(count - 1)) : nullptr;
    report = object ? describe(object) : "not found";
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

}  // namespace gnx::testing
