// The kernel the storage benchmarks run on: the process client, an object cache, an
// object store and one database "bench" connected in a folder of its own. The folder
// and the database file go with it.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "bench_objects.h"
#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "platform/utf16.h"

namespace bench {

struct TBenchKernel {
  // REQUIRES: folder exists and is empty; base is the database's base id.
  TBenchKernel(std::string folder_, uint16_t base) : folder(std::move(folder_)), directory(base) {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    objects = new gnx::CCacheL1;
    objects->Initialize(256u << 20);
    directory.m_Folder = platform::FromUtf8(folder + "/");
    gnx::SetDatabaseDirectory(&directory);
    store = new gnx::CCacheL2;
    gnx::g_KernelState->m_PageCache = store;
    store->Initialize(nullptr, 1024);
    database = new gnx::CLocalDatabase;
    database->SetStorageName(gnx::CString(u"bench"));
    database->SetBaseID(base);
    directory.m_Proxy = database;
    database->Connect();
  }
  ~TBenchKernel() {
    database->Disconnect();
    delete database;
    delete store;
    gnx::SetDatabaseDirectory(nullptr);
    delete objects;
    gnx::internal::RemoveProcessClient();
    unlink((folder + "/bench.gnx").c_str());
    rmdir(folder.c_str());
  }
  TBenchKernel(const TBenchKernel&) = delete;
  TBenchKernel& operator=(const TBenchKernel&) = delete;

  gnxsys::CInfo info;
  gnx::CClient client;
  std::string folder;
  TOneDatabaseDirectory directory;
  gnx::CCacheL1* objects = nullptr;
  gnx::CCacheL2* store = nullptr;
  gnx::CLocalDatabase* database = nullptr;
};

}  // namespace bench
