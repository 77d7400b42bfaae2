// A fresh process's view of a map database: run inside EXPECT_EXIT after the test's
// own kernel has stopped, it connects a new client to the same program folder, runs a
// stage on the database and prints the stage's report as one bracketed line on
// stderr ("raised ..." when the kernel raised an error instead).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx::testing {

[[noreturn]] inline void InAFreshProcess(const char16_t* database,
                                         const std::function<std::string(CClient*, CDatabase*)>& stage) {
  auto* client = new CClient;
  std::string report = "no connection";
  try {
    if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
      CDatabase* map = client->GetServer()->GetDatabase(CString(database));
      report = map ? stage(client, map) : "no database";
    }
  } catch (const gnxsys::CException& e) {
    report = "raised " + std::to_string(e.GetCode()) + " " + platform::ToUtf8(e.GetText());
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

// What describe reports of the last object of the database's package.
template <class T>
[[noreturn]] void ReadBack(const char16_t* database, std::string (*describe)(T*)) {
  InAFreshProcess(database, [describe](CClient*, CDatabase* map) {
    CArray<CAnyObject>* objects = map->GetObjectPackage()->GetObjects();
    const uint32_t count = objects ? objects->GetCount() : 0;
    auto* object = count > 0 ? dynamic_cast<T*>(objects->GetAt(count - 1)) : nullptr;
    return object ? describe(object) : std::string("not found");
  });
}

}  // namespace gnx::testing
