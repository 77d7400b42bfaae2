// A kernel for object-model tests: a process client, the kernel state and a small
// object cache as the kernel heap; and a fake transaction directory whose
// transactions follow the kernel's rules for checking and recording objects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/small_object_cache.h"
#include "gnx/transaction_link.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"

namespace gnx::testing {

class FakeTransaction : public ITransaction {
 public:
  explicit FakeTransaction(uint8_t number, const char16_t* name = nullptr)
      : m_Number(number), m_Name(name ? name : u""), m_Named(name != nullptr) {}

  uint8_t GetTransactionNumber() const override { return m_Number; }
  bool IsRollingBack() const override { return m_RollingBack; }
  bool IsNamed() const override { return m_Named; }
  bool IsEnclosed() const override { return m_Enclosed; }
  const char16_t* GetNameText() const override { return m_Name.c_str(); }

  // Never stored and never placed: nothing to record; else record unless another
  // named transaction holds the block.
  int CheckModification(CAnyObject* object) override {
    ++m_Checks;
    if (m_ForcedAnswer >= 0) return m_ForcedAnswer;
    THeapBlock* block = Heap()->FindBlock(object);
    bool stored = block && (block->flags & CHeap::kStored);
    if (!stored && !(object->GetLocalFlags() & CAnyObject::kReservedID)) return kNothing;
    uint8_t mark = block ? block->mark : 0;
    return (mark <= 1 || mark == m_Number) ? kRecord : kConflict;
  }
  bool AppendModified(CAnyObject* object) override {
    if (THeapBlock* block = Heap()->FindBlock(object)) {
      block->mark = m_Number;
      block->flags |= CHeap::kModified;
    }
    if (std::find(m_Modified.begin(), m_Modified.end(), object) == m_Modified.end())
      m_Modified.push_back(object);
    return true;
  }
  void ForgetModified(CAnyObject* object) override { m_Forgotten.push_back(object); }
  void Rollback() override {
    m_RollingBack = true;
    ++m_Rollbacks;
    for (CAnyObject* o : m_Modified) Heap()->ClearBlockFlags(o, CHeap::kModified);
    m_Modified.clear();
    m_RollingBack = false;
  }
  void AppendDropped(CAnyObject* object) override { m_Dropped.push_back(object); }
  void AppendNewObject(CAnyObject* object) override {
    object->SetLocalFlags(CAnyObject::kNewInEnclosed);
    m_Created.push_back(object);
  }

  static CHeap* Heap() { return g_KernelState->m_ObjectCache; }

  uint8_t m_Number;
  std::u16string m_Name;
  bool m_Named;
  bool m_Enclosed = false;
  bool m_RollingBack = false;
  int m_ForcedAnswer = -1;
  int m_Checks = 0;
  int m_Rollbacks = 0;
  std::vector<CAnyObject*> m_Modified, m_Forgotten, m_Dropped, m_Created;
};

class FakeDirectory : public ITransactionDirectory {
 public:
  ITransaction* GetCurTransaction() override { return m_Stack.empty() ? nullptr : m_Stack.back(); }
  ITransaction* GetTransaction(uint8_t number) override {
    for (FakeTransaction* t : m_All)
      if (t->m_Number == number) return t;
    return nullptr;
  }
  // Begin and End as the client's transaction stack does them, hook included.
  void Begin(FakeTransaction* t) {
    m_Stack.push_back(t);
    CModificator::SetHook(&CModificator::DoSetModificated);
  }
  void End() {
    m_Stack.pop_back();
    if (m_Stack.empty()) CModificator::SetHook(&CModificator::DoSkipModificated);
  }
  std::vector<FakeTransaction*> m_Stack;
  std::vector<FakeTransaction*> m_All;
};

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gnxsys::CThread::DefineStackBase();  // stack objects are told by this record
    internal::InstallProcessClient(&m_Client);
    m_Cache = new CSmallObjectCache;
    ASSERT_TRUE(m_Cache->Initialize(1 << 20));
    g_KernelState->m_ObjectCache = m_Cache;
    SetTransactionDirectory(&m_Directory);
  }
  void TearDown() override {
    while (!m_Directory.m_Stack.empty()) m_Directory.End();
    SetTransactionDirectory(nullptr);
    g_KernelState->m_Collecting = 0;
    g_KernelState->m_TrackNewObjects = 0;
    g_KernelState->m_ObjectCache = nullptr;
    delete m_Cache;
    internal::RemoveProcessClient();
  }

  CHeap* Heap() { return m_Cache; }
  uint8_t BlockFlags(const void* p) { return g_KernelState->m_ObjectCache->GetBlockFlags(p); }
  void MarkStored(const void* p) { g_KernelState->m_ObjectCache->SetBlockFlags(p, CHeap::kStored); }
  void SetCollecting(bool on) { g_KernelState->m_Collecting = on ? 1 : 0; }

  gnxsys::CInfo m_Info;  // the process's information object, for the stack record
  CClient m_Client;
  CSmallObjectCache* m_Cache = nullptr;
  FakeDirectory m_Directory;
};

}  // namespace gnx::testing
