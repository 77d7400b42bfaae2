#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/ptr.h"
#include "transactions/transaction_fixture.h"

namespace gnx {
namespace {

// Records its destruction under its name; may hold another object.
class TNamed : public CAnyObject {
 public:
  TNamed(std::string* log, char name) : m_Log(log), m_Name(name) {}
  ~TNamed() override { *m_Log += m_Name; }
  std::string* m_Log;
  char m_Name;
  CPtr<CAnyObject> m_Next;
};

class CollectorTest : public testing::TransactionTest {
 protected:
  // An object of each kind the passes tell apart.
  void Populate() {
    kept = new TNamed(&log, 'k');                // a pointer holds it
    loose = new TNamed(&log, 'l');               // nothing holds it
    modifiedNamed = new TNamed(&log, 'm');       // modified, a stored reference names it
    modifiedNamed->AddRef();
    m_Cache->SetBlockFlags(modifiedNamed, CHeap::kModified);
    modifiedLoose = new TNamed(&log, 'n');       // modified, nothing names it
    m_Cache->SetBlockFlags(modifiedLoose, CHeap::kModified);
    heldByLoose = new TNamed(&log, 'h');         // only a loose object holds it
    auto* holder = new TNamed(&log, 'o');
    holder->m_Next = heldByLoose;
    other = new TNamed(&log, 'b');               // database 2, nothing holds it
    other->GetObjectID()->SetBaseID(2);
    raw = m_Cache->Alloc(64, true, true);        // an object block never constructed
    hold = kept;
  }
  void TearDown() override {
    hold = nullptr;
    TransactionTest::TearDown();
  }
  std::string log;
  TNamed *kept, *loose, *modifiedNamed, *modifiedLoose, *heldByLoose, *other;
  void* raw;
  CPtr<TNamed> hold;
};

TEST_F(CollectorTest, CollectionDeletesWhatNothingHolds) {
  Populate();
  m_Cache->CollectGarbage();
  std::string sorted = log;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, "bhlno");
  EXPECT_EQ(g_KernelState->m_Collecting, 0);
  EXPECT_NE(m_Cache->GetBlockFlags(raw), 0);  // still allocated
  EXPECT_TRUE(m_Cache->IsValidObject(modifiedNamed));
  hold = nullptr;  // outside a pass: nothing is deleted
  EXPECT_EQ(log.find('k'), std::string::npos);
  m_Cache->CollectGarbage();
  EXPECT_NE(log.find('k'), std::string::npos);
  modifiedNamed->DelRef();
  m_Cache->CollectGarbage();
  EXPECT_NE(log.find('m'), std::string::npos);
  m_Cache->Free(raw);
}

TEST_F(CollectorTest, ResetDeletesLooseObjectsAndUnmarksHeldOnes) {
  Populate();
  m_Cache->SetBlockFlags(kept, CHeap::kModified);
  m_Cache->FindBlock(kept)->mark = 7;
  m_Cache->DoReset();
  std::string sorted = log;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, "bhlmno");  // a stored reference does not keep an unpointed object
  EXPECT_EQ(m_Cache->GetBlockFlags(kept) & CHeap::kModified, 0);
  EXPECT_EQ(m_Cache->FindBlock(kept)->mark, 0);
  m_Cache->Free(raw);
}

TEST_F(CollectorTest, UnloadTakesOnlyTheDatabasesLooseObjects) {
  Populate();
  auto* pointed = new TNamed(&log, 'p');
  pointed->GetObjectID()->SetBaseID(2);
  CPtr<TNamed> keep = pointed;
  m_Cache->UnloadObjects(2);
  EXPECT_EQ(log, "b");
  m_Cache->CollectGarbage();  // the rest goes at the next collection
  m_Cache->Free(raw);
}

// Fills the heap from inside its constructor, so that its own allocations miss and run
// collections while nothing holds it yet.
class TFilling : public TNamed {
 public:
  TFilling(std::string* log, CHeap* heap) : TNamed(log, 'f') {
    for (int i = 0; i < 40; ++i) m_Blocks[i] = heap->Alloc(32000, false, false);  // 1.28 MB
    m_Alive = heap->IsValidObject(this) && m_Log->find('f') == std::string::npos;
    for (void* block : m_Blocks) heap->Free(block);
  }
  void* m_Blocks[40];
  bool m_Alive = false;
};

TEST_F(CollectorTest, AnAllocationThatMissesSparesObjectsMadeSinceTheLastCollection) {
  auto* old = new TNamed(&log, 'o');  // loose, but only after a collection has seen it held
  old->IncPtrCount();
  m_Cache->CollectGarbage();
  old->DecPtrCount();
  auto* young = new TNamed(&log, 'y');  // loose and complete, made since that collection
  CPtr<TFilling> filling(new TFilling(&log, m_Cache));
  EXPECT_TRUE(filling->m_Alive);
  EXPECT_EQ(log, "o");  // the misses took only the old loose object
  EXPECT_EQ(m_Cache->GetBlockFlags(young), CHeap::kAllocated | CHeap::kObject);
  m_Cache->CollectGarbage();  // outside an allocation the young one goes as before
  EXPECT_EQ(log, "oy");
}

// A heap that is not the kernel's holds no objects: its blocks are bytes.
TEST(CollectorAlone, PlainHeapPassesTouchNothing) {
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(1 << 16));
  void* block = heap.Alloc(32, false, true);
  std::memset(block, 0x5A, 32);
  heap.CollectGarbage();
  EXPECT_NE(heap.GetBlockFlags(block), 0);
  heap.Free(block);
}

}  // namespace
}  // namespace gnx
