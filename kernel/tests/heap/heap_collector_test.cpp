#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/vector.h"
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
  CAnyObject m_Part;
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

// The walk goes in address order and a pointer to an embedded object never deletes on
// release: an object whose last hold goes when a later object is deleted is already
// passed. The reset walks again, so at the object cache's end nothing is left that
// nothing holds (it would never be destroyed, nor what it owns outside the heap).
TEST_F(CollectorTest, ResetAlsoDeletesWhatALaterObjectsDeletionLetsGo) {
  auto* owner = new TNamed(&log, 'a');
  auto* holder = new TNamed(&log, 'z');
  ASSERT_LT(static_cast<void*>(owner), static_cast<void*>(holder)) << "the walk must pass the owner first";
  holder->m_Next = &owner->m_Part;
  ASSERT_EQ(owner->GetPtrCount(), 1);
  m_Cache->DoReset();
  EXPECT_EQ(log, "za");
  EXPECT_EQ(g_KernelState->m_Collecting, 0);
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

// Holds a text and a vector whose blocks the heap no longer has: large blocks (each a
// reservation of its own) given back behind their holders.
class TForeignBlocks : public TNamed {
 public:
  TForeignBlocks(std::string* log, CHeap* heap) : TNamed(log, 'f') {
    m_Text.Reserve(CHeap::kLargeBlock / 2);
    m_Numbers.Reserve(CHeap::kLargeBlock / 4);
    heap->Free(const_cast<char16_t*>(m_Text.GetBuffer()));
    heap->Free(m_Numbers.GetData());
  }
  CString m_Text;
  CVector<int32_t> m_Numbers;
};

// The reset deletes through the objects' destructors, which cannot pass an exception
// on: each block the heap refuses there is logged under the heap's key and left alone,
// and the pass goes on to the next object.
TEST_F(CollectorTest, AResetThatMeetsBlocksTheHeapRefusesLogsEachAndGoesOn) {
  auto* foreign = new TForeignBlocks(&log, m_Cache);
  auto* next = new TNamed(&log, 'z');
  ASSERT_LT(static_cast<void*>(foreign), static_cast<void*>(next)) << "the walk must meet the foreign blocks first";
  testing::SinkCapture sink;
  m_Cache->DoReset();
  EXPECT_EQ(log, "fz");
  EXPECT_EQ(g_KernelState->m_Collecting, 0);
  const std::string refusal = testing::SinkCapture::LogLine("internal.gnx.CCacheL1.Realloc.memory_error",
                                                            "Buffer is not valid or created in another memory menager");
  const std::string& output = sink.Output();
  size_t count = 0;
  for (size_t at = output.find(refusal); at != std::string::npos; at = output.find(refusal, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << output;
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

// Loose objects that a collection saw held, made in a frame that has returned.
__attribute__((noinline)) void MakeOld(std::string* log, CHeap* heap, int count) {
  std::vector<TNamed*> made;
  for (int i = 0; i < count; ++i) made.push_back(new TNamed(log, 'o'));
  for (TNamed* old : made) old->IncPtrCount();
  heap->CollectGarbage();
  for (TNamed* old : made) old->DecPtrCount();
}

TEST_F(CollectorTest, AnAllocationThatMissesSparesObjectsTheStackStillHolds) {
  MakeOld(&log, m_Cache, 20);
  auto* young = new TNamed(&log, 'y');  // loose and complete, not yet handed to a holder
  CPtr<TFilling> filling(new TFilling(&log, m_Cache));
  EXPECT_TRUE(filling->m_Alive);
  // The misses took only old loose objects. A stale word in the collector's own frames
  // (a slot the heap's earlier calls left there) may keep one or two; never the bulk.
  EXPECT_EQ(log.find('y'), std::string::npos);
  EXPECT_GE(std::count(log.begin(), log.end(), 'o'), 17) << log;
  EXPECT_EQ(m_Cache->GetBlockFlags(young), CHeap::kAllocated | CHeap::kObject);
  m_Cache->CollectGarbage();  // outside an allocation the young one goes as before
  EXPECT_NE(log.find('y'), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), 'o'), 20) << "the next pass takes what a stale word kept";
}

// Objects made, held and let go in a frame that has returned: only their collector
// can still reach them.
__attribute__((noinline)) void MakeGarbage(std::string* log, int count) {
  for (int i = 0; i < count; ++i) CPtr<TNamed> held(new TNamed(log, 'g'));
}

// The temporaries of earlier work do not outlive a miss: the collection it runs takes
// them, while the object under construction and the one awaiting its holder stay, and
// it is the only collection that miss runs.
TEST_F(CollectorTest, AnAllocationThatMissesTakesLetGoTemporaries) {
  m_Cache->CollectGarbage();
  MakeGarbage(&log, 200);
  auto* pending = new TNamed(&log, 'p');  // as in holder.Add(new ...) before Add takes it
  const uint32_t before = m_Cache->GetMissCollections();
  CPtr<TFilling> filling(new TFilling(&log, m_Cache));
  EXPECT_TRUE(filling->m_Alive);
  EXPECT_GE(m_Cache->GetMissCollections(), before + 1);
  // A stale stack word may keep one or two; never the bulk.
  EXPECT_GE(std::count(log.begin(), log.end(), 'g'), 195);
  EXPECT_EQ(log.find('p'), std::string::npos);
  CPtr<TNamed> holder(pending);
  m_Cache->CollectGarbage();
  EXPECT_EQ(log.find('p'), std::string::npos);
}

// A miss on another thread (a service's buffer) while this thread's new object awaits
// its holder: that object is held only by a stack the collecting thread cannot read, so
// it stays, though this thread alone made objects since the last pass.
TEST_F(CollectorTest, AMissOnAnotherThreadSparesTheObjectsThisThreadMade) {
  m_Cache->CollectGarbage();  // nothing young
  auto* pending = new TNamed(&log, 'p');
  const uint32_t before = m_Cache->GetMissCollections();
  std::thread([this] {
    void* blocks[40];  // plain blocks only: the other thread makes no object
    for (void*& block : blocks) block = m_Cache->Alloc(32000, false, false);
    for (void* block : blocks) m_Cache->Free(block);
  }).join();
  ASSERT_GE(m_Cache->GetMissCollections(), before + 1);
  EXPECT_EQ(log, "");
  EXPECT_TRUE(m_Cache->IsValidObject(pending));
  CPtr<TNamed> holder(pending);
  m_Cache->CollectGarbage();
  EXPECT_EQ(log, "");
}

// The idle loop's collection waits for the heap to have taken the given bytes since
// the last collection, whatever collected last; then it takes what nothing holds.
TEST_F(CollectorTest, ACollectionAfterSomeBytesRunsOnlyOnceTheyWereAllocated) {
  m_Cache->CollectGarbage();
  new TNamed(&log, 'l');
  EXPECT_FALSE(m_Client.CollectGarbageAfter(64 * 1024));
  EXPECT_EQ(log, "");
  void* block = m_Cache->Alloc(64 * 1024, false, false);
  EXPECT_TRUE(m_Client.CollectGarbageAfter(64 * 1024));
  EXPECT_EQ(log, "l");
  EXPECT_FALSE(m_Client.CollectGarbageAfter(64 * 1024)) << "counted again from the collection";
  m_Cache->Free(block);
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
