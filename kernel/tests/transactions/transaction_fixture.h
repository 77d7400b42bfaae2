// A kernel with the process client as the transaction directory, a small object cache
// that counts re-reads, a commit hand-off that does what the object cache's commit
// does to a transaction's lists, and a test object with one guarded field.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/small_object_cache.h"
#include "gnx/stream.h"
#include "gnx/transaction.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"

namespace gnx::testing {

// An object with one persistent field, changed only under a guard.
class TItem : public CAnyObject {
 public:
  explicit TItem(int32_t value = 0) : m_Value(value) { ++s_Alive; }
  ~TItem() override { --s_Alive; }
  void Set(int32_t value) {
    CModificator guard(this);
    m_Value = value;
  }
  // The stored form: the value, through the setter on reading.
  bool ObjectToBuffer(CStream* stream) override {
    stream->WriteI32(m_Value);
    return true;
  }
  bool ObjectFromBuffer(CStream* stream) override {
    int32_t value = 0;
    if (!stream->ReadI32(value)) return false;
    Set(value);
    return true;
  }
  int32_t m_Value;
  static int s_Alive;
};
inline int TItem::s_Alive = 0;

class CReloadCountingCache : public CSmallObjectCache {
 public:
  using CHeap::DoReset;
  void ReloadObject(CAnyObject* object) override { m_Reloaded.push_back(object); }
  std::vector<CAnyObject*> m_Reloaded;
};

// Takes the changed objects as the object cache's commit does: the list leaves the
// transaction and every block loses its transaction mark and modified flag.
class CListTakingHandOff : public ICommitHandOff {
 public:
  bool Commit(CTransaction* transaction) override {
    ++m_Commits;
    m_Current = transaction->GetClient() ? transaction->GetClient()->GetCurTransaction() : nullptr;
    CDetachedList changed = transaction->DetachModifiedObjects();
    m_Handed = changed ? changed->GetCount() : 0;
    if (changed) {
      for (uint32_t i = 0; i < changed->GetCount(); ++i)
        g_KernelState->m_ObjectCache->ClearBlockFlags(changed->DoGetInstance(i), CHeap::kModified);
    }
    return m_Answer;
  }
  int m_Commits = 0;
  uint32_t m_Handed = 0;
  bool m_Answer = true;
  CTransaction* m_Current = nullptr;
};

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gnxsys::CThread::DefineStackBase();
    internal::InstallProcessClient(&m_Client);
    m_Cache = new CReloadCountingCache;
    ASSERT_TRUE(m_Cache->Initialize(1 << 20));
    g_KernelState->m_ObjectCache = m_Cache;
    SetCommitHandOff(&m_HandOff);
  }
  void TearDown() override {
    SetCommitHandOff(nullptr);
    m_Client.EndTransactions();
    g_KernelState->m_TrackNewObjects = 0;
    g_KernelState->m_ObjectCache = nullptr;
    delete m_Cache;
    internal::RemoveProcessClient();
  }

  // A heap object stored in database 1 under a fresh identifier.
  TItem* NewStored(int32_t value = 0) {
    auto* item = new TItem(value);
    item->GetObjectID()->SetID((int64_t{1} << 32) | (int64_t{1} << 16) | ++m_NextId);
    m_Cache->SetBlockFlags(item, CHeap::kStored);
    return item;
  }
  uint8_t Mark(const void* p) {
    THeapBlock* block = m_Cache->FindBlock(p);
    return block ? block->mark : 0;
  }
  uint8_t Flags(const void* p) { return m_Cache->GetBlockFlags(p); }
  CTransaction* Default() { return m_Client.GetDefaultTransaction(); }

  gnxsys::CInfo m_Info;
  CClient m_Client;
  CReloadCountingCache* m_Cache = nullptr;
  CListTakingHandOff m_HandOff;
  int64_t m_NextId = 0;
};

}  // namespace gnx::testing
