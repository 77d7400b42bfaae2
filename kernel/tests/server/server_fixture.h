// A kernel with a process server: the client's transactions, a page cache, a database
// directory in a temporary folder, a system database proxy carrying a version stamp,
// and a CServer installed as the process's server with that proxy as element 0.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gnx/client_event.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/factory.h"
#include "gnx/page_cache.h"
#include "gnx/registry_host.h"
#include "gnx/server.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"
#include "transactions/transaction_fixture.h"

namespace gnx::testing {

constexpr uint64_t kSystemStamp = 0x1122334455667788ull;

// The last code and text raised by code.
class CRaisedSink : public CClientEvent {
 public:
  bool OnException(uint32_t code, const char16_t* text) override {
    m_Code = code;
    m_Text = text ? platform::ToUtf8(text) : "";
    return true;
  }
  uint32_t m_Code = 0;
  std::string m_Text;
};

class ServerTest : public TransactionTest {
 protected:
  void SetUp() override {
    TransactionTest::SetUp();
    m_Root = m_Folder.path() + "/";
    ASSERT_TRUE(TKernelState::StoreFolder(g_KernelState->m_SysDBDir, platform::FromUtf8(m_Root).c_str()));
    m_PageCache.reset(new CPageCache);
    m_PageCache->Initialize(nullptr, m_Frames);
    SetProcessPageCache(m_PageCache.get());
    m_System = new CDatabaseProxy;
    m_System->SetName(CString(u"gnxkernel"));
    m_System->GetStartupCopy()->SetStamp(kSystemStamp);
    g_KernelState->m_SystemDBProxy.DoSetInstance(m_System);
    CFactory<CServer> factory;
    m_Server = static_cast<CServer*>(factory.CreateInstance());
    m_Server->GetDatabaseProxies()->Append(m_System);
    InstallProcessServer(m_Server);
    m_Client.AttachEvent(&m_Raised);
  }
  void TearDown() override {
    m_Client.DetachEvent(&m_Raised);
    InstallProcessServer(nullptr);
    SetDatabaseDirectory(nullptr);
    SetClassRegistryHost(nullptr);
    g_KernelState->m_SystemDBProxy.DoSetInstance(nullptr);
    SetProcessPageCache(nullptr);
    m_PageCache.reset();
    TransactionTest::TearDown();
  }

  std::string Path(const std::string& relative) const { return m_Root + relative; }
  bool Exists(const std::string& relative) const { return access(Path(relative).c_str(), F_OK) == 0; }

  // A database file holding only page 0: a start-up record with that base id and stamp.
  void WriteDatabaseFile(const std::string& relative, uint16_t baseID, uint64_t stamp) {
    auto page = std::make_unique<TPage>();
    std::memset(page->m_Bytes, 0, kPageSize);
    TStartup record;
    record.SetBaseID(baseID);
    record.SetStamp(stamp);
    record.CopyToPage(*page);
    StampPageChecksum(*page);
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(page->m_Bytes), kPageSize);
  }
  void MakeFolder(const std::string& relative) { ::mkdir(Path(relative).c_str(), 0755); }

  // "code text" of the last refusal since the last call; "" when none.
  std::string Refusal() {
    std::string r = m_Raised.m_Code ? std::to_string(m_Raised.m_Code) + " " + m_Raised.m_Text : "";
    m_Raised.m_Code = 0;
    m_Raised.m_Text.clear();
    return r;
  }

  uint32_t m_Frames = 16;
  platform::testing::TempFolder m_Folder;
  std::string m_Root;
  std::unique_ptr<CPageCache> m_PageCache;
  CDatabaseProxy* m_System = nullptr;
  CServer* m_Server = nullptr;
  CRaisedSink m_Raised;
};

}  // namespace gnx::testing
