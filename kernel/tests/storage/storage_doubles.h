// Doubles for the storage tests: a database directory that knows the proxies a test
// registers, and a fixture with a kernel, a program folder and a process page cache.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/page_cache.h"
#include "gnxsys/message_record.h"
#include "object_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx::testing {

class FakeDatabaseDirectory : public IDatabaseDirectory {
 public:
  CDatabaseProxy* GetDatabaseProxy(uint16_t baseID) override {
    auto it = m_Proxies.find(baseID);
    return it == m_Proxies.end() ? nullptr : it->second;
  }
  CString GetSysDBDir() override { return CString(m_Folder.c_str()); }

  std::map<uint16_t, CDatabaseProxy*> m_Proxies;
  std::u16string m_Folder;
};

class StorageTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    m_Directory.m_Folder = platform::FromUtf8(m_Folder.path() + "/");
    SetDatabaseDirectory(&m_Directory);
  }
  void TearDown() override {
    SetProcessPageCache(nullptr);
    m_Cache.reset();
    SetDatabaseDirectory(nullptr);
    KernelTest::TearDown();
  }
  // A process page cache of count frames (0: the size from "memory.ini").
  CPageCache& MakeCache(uint32_t count) {
    SetProcessPageCache(nullptr);
    m_Cache.reset(new CPageCache);
    m_Cache->Initialize(nullptr, count);
    SetProcessPageCache(m_Cache.get());
    return *m_Cache;
  }
  void Register(CDatabaseProxy& proxy) { m_Directory.m_Proxies[proxy.GetBaseID()] = &proxy; }

  platform::testing::TempFolder m_Folder;
  FakeDatabaseDirectory m_Directory;
  std::unique_ptr<CPageCache> m_Cache;
};

// "key: text" of the error a call raised and logged; "" when it raised nothing.
template <class F>
std::string Raised(F&& call) {
  gnxsys::ClearRecentMessages();
  try {
    call();
  } catch (...) {
    auto messages = gnxsys::RecentMessages();
    if (messages.empty()) return "raised, nothing logged";
    return platform::ToUtf8(messages.back().key) + ": " + platform::ToUtf8(messages.back().text);
  }
  return "";
}

}  // namespace gnx::testing
