/*
 * Gives heap tests a heap of their own and transactions that only write down what the kernel asks
 * of them. The fixture puts the heap into the global kernel state, and the recording transactions
 * find blocks through that same pointer. A recording claims a block by writing its number into the
 * block's mark, which later checks read. The directory's stack decides which modification hook is
 * in force, so each Begin needs its End; tear-down ends those left open before the heap goes.
 */
#include "gnx/testing/heap_fixture.h"

#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnxsys/thread.h"

namespace gnx::testing {

CHeap* RecordingTransaction::Heap() { return g_KernelState->m_ObjectCache; }

// Never stored and never placed: nothing to record; else record unless another named
// transaction holds the block.
int RecordingTransaction::CheckModification(CAnyObject* object) {
  // Counted before the forced answer returns, so forced calls show in the count too. A negative
  // m_ForcedAnswer leaves the decision to the block.
  ++m_Checks;
  if (m_ForcedAnswer >= 0) return m_ForcedAnswer;
  THeapBlock* block = Heap()->FindBlock(object);
  bool stored = block && (block->flags & CHeap::kStored);
  if (!stored && !(object->GetLocalFlags() & CAnyObject::kReservedID)) return kNothing;
  uint8_t mark = block ? block->mark : 0;
  // Marks 0 and 1 belong to no recording, as BeginRecording numbers from 2. Recording 2 thus
  // records over marks 0, 1 and 2, and a mark of 3 is a conflict.
  return (mark <= 1 || mark == m_Number) ? kRecord : kConflict;
}

bool RecordingTransaction::AppendModified(CAnyObject* object) {
  if (THeapBlock* block = Heap()->FindBlock(object)) {
    block->mark = m_Number;
    block->flags |= CHeap::kModified;
  }
  if (!Recorded(object)) m_Modified.push_back(object);
  return true;
}

void RecordingTransaction::Rollback() {
  m_RollingBack = true;
  ++m_Rollbacks;
  for (CAnyObject* o : m_Modified) Heap()->ClearBlockFlags(o, CHeap::kModified);
  m_Modified.clear();
  m_RollingBack = false;
}

void RecordingTransaction::AppendNewObject(CAnyObject* object) {
  object->SetLocalFlags(CAnyObject::kNewInEnclosed);
  m_Created.push_back(object);
}

ITransaction* RecordingDirectory::GetTransaction(uint8_t number) {
  for (RecordingTransaction* t : m_All)
    if (t->m_Number == number) return t;
  return nullptr;
}

void RecordingDirectory::Begin(RecordingTransaction* t) {
  m_Stack.push_back(t);
  CModificator::SetHook(&CModificator::DoSetModificated);
}

void RecordingDirectory::End() {
  if (m_Stack.empty()) return;
  m_Stack.pop_back();
  // Only the outermost End restores the skipping hook; while an enclosing recording is open,
  // modifications must still be noticed.
  if (m_Stack.empty()) CModificator::SetHook(&CModificator::DoSkipModificated);
}

void HeapTest::SetUp() {
  gnxsys::CThread::DefineStackBase();  // stack objects are told by this record
  internal::InstallProcessClient(&m_Client);
  m_Cache = MakeHeap();
  ASSERT_TRUE(m_Cache->Initialize(m_HeapSize));
  g_KernelState->m_ObjectCache = m_Cache;
  SetTransactionDirectory(&m_Directory);
}

void HeapTest::TearDown() {
  while (!m_Directory.m_Stack.empty()) m_Directory.End();
  SetTransactionDirectory(nullptr);
  g_KernelState->m_Collecting = 0;
  g_KernelState->m_TrackNewObjects = 0;
  g_KernelState->m_ObjectCache = nullptr;
  delete m_Cache;
  m_Cache = nullptr;
  internal::RemoveProcessClient();
}

uint8_t HeapTest::BlockFlags(const void* p) { return g_KernelState->m_ObjectCache->GetBlockFlags(p); }

void HeapTest::MarkStored(const void* p) { g_KernelState->m_ObjectCache->SetBlockFlags(p, CHeap::kStored); }

void HeapTest::SetCollecting(bool on) { g_KernelState->m_Collecting = on ? 1 : 0; }

RecordingTransaction& HeapTest::BeginRecording(const char16_t* name) {
  const auto number = static_cast<uint8_t>(2 + m_Recordings.size());
  // Held by pointer, so the returned reference and the directory's entry stay valid when the
  // vector grows.
  m_Recordings.push_back(std::make_unique<RecordingTransaction>(number, name));
  RecordingTransaction* t = m_Recordings.back().get();
  m_Directory.m_All.push_back(t);
  m_Directory.Begin(t);
  return *t;
}

void LanguageHeapTest::SetUp() {
  HeapTest::SetUp();
  SetLanguageSource(&m_Language);
}

void LanguageHeapTest::TearDown() {
  SetLanguageSource(nullptr);
  // Class layouts run in a named transaction of the client, which lives on the heap.
  m_Client.EndTransactions();
  HeapTest::TearDown();
}

}  // namespace gnx::testing
