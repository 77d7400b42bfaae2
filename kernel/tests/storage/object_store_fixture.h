// A kernel with its real caches for the object store's tests: the object cache as the
// kernel heap, the object store as the process's page cache, and one local database
// ("city", base 5) in a temporary program folder. Test objects: a blob of bytes and a
// node with one owning reference.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/reference.h"
#include "gnx/stream.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "storage_doubles.h"

namespace gnx::testing {

// Its stored form is its bytes; its preferred size their count.
class TBlob : public CAnyObject {
 public:
  bool ObjectToBuffer(CStream* stream) override {
    stream->Write(m_Bytes.data(), uint32_t(m_Bytes.size()));
    return true;
  }
  bool ObjectFromBuffer(CStream* stream) override {
    m_Bytes.resize(stream->GetRemaining());
    stream->Read(m_Bytes.data(), uint32_t(m_Bytes.size()));
    return true;
  }
  uint32_t GetPreferredSize() override { return uint32_t(m_Bytes.size()); }
  uint32_t GetReservedSize() override { return m_Reserved; }
  // Bytes 0, 1, 2 ... of the given count, offset by seed.
  void Fill(uint32_t count, uint8_t seed = 0) {
    m_Bytes.resize(count);
    for (uint32_t i = 0; i < count; ++i) m_Bytes[i] = uint8_t(i * 7 + seed);
  }
  void MarkArchived() { SetLocalFlags(kArchived); }

  std::vector<uint8_t> m_Bytes;
  uint32_t m_Reserved = 0;
};

// A value and an owning reference, which it offers to the walk of owned objects.
class TNode : public CAnyObject {
 public:
  bool ObjectToBuffer(CStream* stream) override {
    stream->WriteU32(m_Value);
    return m_Next.ObjectToBuffer(stream);
  }
  bool ObjectFromBuffer(CStream* stream) override {
    stream->ReadU32(m_Value);
    return m_Next.ObjectFromBuffer(stream);
  }
  uint32_t GetPreferredSize() override { return 12; }
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override {
    if (it.m_Index >= 0 || !(mask & 1) || !m_Next.IsExist()) return false;
    it.m_Index = 0;
    it.m_Kind = 1;
    where = &m_Next;
    return true;
  }
  void DoCommitObject() override { ++m_Commits; }

  uint32_t m_Value = 0;
  CRef<TNode> m_Next;
  int m_Commits = 0;
};

class ObjectStoreTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kBase = 5;

  void SetUp() override {
    gnxsys::CThread::DefineStackBase();
    internal::InstallProcessClient(&m_Client);
    m_Objects = new CCacheL1;
    ASSERT_TRUE(m_Objects->Initialize(8 << 20));
    m_Directory.m_Folder = platform::FromUtf8(m_Folder.path() + "/");
    SetDatabaseDirectory(&m_Directory);
    m_Store = new CCacheL2;
    g_KernelState->m_PageCache = m_Store;
    m_Store->Initialize(nullptr, 32);
    m_Database = new CLocalDatabase;
    m_Database->SetStorageName(CString(u"city"));
    m_Database->SetBaseID(kBase);
    m_Directory.m_Proxies[kBase] = m_Database;
    ASSERT_TRUE(m_Database->Connect());
    m_Database->GetStartup()->SetBaseID(kBase);
  }
  void TearDown() override {
    m_Database->Disconnect();
    m_Directory.m_Proxies.clear();
    delete m_Database;
    delete m_Store;
    SetDatabaseDirectory(nullptr);
    delete m_Objects;
    internal::RemoveProcessClient();
  }

  TPage& Page(uint16_t number) {
    TPage* page = m_Store->GetPage(number, kBase);
    EXPECT_NE(page, nullptr);
    return *page;
  }
  TBlock Block(const CObjectID& id) { return TBlock(Page(id.GetPageID()), id.GetBlockID()); }
  // The page's free list as (block, size) pairs.
  std::vector<std::pair<int, int>> FreeList(uint16_t number) {
    std::vector<std::pair<int, int>> list;
    TPage& page = Page(number);
    for (int b = page.GetFirstFreeBlock(); b >= 0 && list.size() < kSlotCount; b = TBlock(page, uint16_t(b)).GetNextBlock())
      list.emplace_back(b, int(TBlock(page, uint16_t(b)).GetSize()));
    return list;
  }
  // A new blob of count bytes, placed and stored in the database.
  TBlob* StoredBlob(uint32_t count, uint8_t seed = 0) {
    auto* blob = new TBlob;
    blob->Fill(count, seed);
    blob->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(blob);
    return blob;
  }
  // The object read again from its blocks into a new instance.
  CPtr<TBlob> ReadBack(const CObjectID& id) {
    CFactory<TBlob> factory;
    CObjectID copy = id;
    return CPtr<TBlob>(static_cast<TBlob*>(m_Store->Receive(&copy, &factory)));
  }

  gnxsys::CInfo m_Info;
  CClient m_Client;
  platform::testing::TempFolder m_Folder;
  FakeDatabaseDirectory m_Directory;
  CCacheL1* m_Objects = nullptr;
  CCacheL2* m_Store = nullptr;
  CLocalDatabase* m_Database = nullptr;
};

}  // namespace gnx::testing
