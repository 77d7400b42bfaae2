#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "gnx/heap.h"
#include "gnx/kernel_thread.h"
#include "gnx/transaction.h"
#include "object_store_fixture.h"

namespace gnx {
namespace {

using testing::ObjectStoreTest;
using testing::Raised;
using testing::TBlob;
using testing::TNode;

bool RaisedKey(const std::string& raised, const char* key) { return raised.rfind(key, 0) == 0; }

// A reference on the stack naming id.
CAnyRef RefTo(const CObjectID& id) {
  CAnyRef ref;
  *ref.GetRawID() = id;
  ref.GetRawID()->SetFlags(0);
  return ref;
}

class ObjectCacheTest : public ObjectStoreTest {
 protected:
  // A node placed and stored in the database and known to the cache.
  TNode* StoredNode(uint32_t value) {
    auto* node = new TNode;
    node->m_Value = value;
    node->GetObjectID()->SetBaseID(kBase);
    m_Objects->StoreIntoPages(node);
    return node;
  }
  void MarkChanged(CAnyObject* object) { m_Objects->SetBlockFlags(object, CHeap::kModified); }
};

TEST_F(ObjectCacheTest, OneInstancePerIdentifierAndNoSecondRead) {
  TBlob* blob = StoredBlob(30, 4);
  CObjectID id = *blob->GetObjectID();
  m_Store->CommitDatabase(m_Database);
  delete blob;
  m_Store->Clear();  // only the file holds the object now

  CAnyRef ref = RefTo(id);
  CFactory<TBlob> factory;
  auto* first = static_cast<TBlob*>(ref.DoGetInstance(&factory, false));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Bytes.size(), 30u);
  EXPECT_TRUE(first->GetObjectID()->IsEqual(id));
  EXPECT_TRUE(ref.IsLoaded());
  m_Store->Clear();
  EXPECT_EQ(ref.DoGetInstance(&factory, false), first);
  EXPECT_FALSE(m_Store->IsPageLoaded(id.GetPageID(), kBase));  // the table answered

  // A freed instance leaves the table: the next resolution reads it again.
  delete first;
  EXPECT_FALSE(ref.IsLoaded());
  auto* again = static_cast<TBlob*>(ref.DoGetInstance(&factory, false));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_Bytes.size(), 30u);
  EXPECT_TRUE(m_Store->IsPageLoaded(id.GetPageID(), kBase));
  delete again;
}

TEST_F(ObjectCacheTest, EmptyReferencesRaiseOrCreate) {
  CAnyRef empty;
  EXPECT_TRUE(RaisedKey(Raised([&] { empty.DoGetInstance(nullptr, false); }),
                        "internal.gnx.CCacheL1.GetInstance.object_not_found"));
  EXPECT_TRUE(RaisedKey(Raised([&] { empty.DoGetInstance(nullptr, true); }),
                        "internal.gnx.CCacheL1.GetInstance.bad_factory"));
}

TEST_F(ObjectCacheTest, NewTargetOfAStoredHolderIsPlacedInItsDatabase) {
  TNode* holder = StoredNode(1);
  TNode* fresh = holder->m_Next.Get();  // an empty strong reference creates
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->GetLocalFlags() & CAnyObject::kPending);
  EXPECT_TRUE(holder->m_Next.IsPointerForm());
  EXPECT_EQ(fresh->GetPtrCount(), 1);
  fresh->m_Value = 2;

  MarkChanged(holder);
  m_Objects->StoreIntoPages(holder);  // writing the reference places its target
  EXPECT_FALSE(fresh->GetLocalFlags() & CAnyObject::kPending);
  EXPECT_EQ(fresh->GetObjectID()->GetBaseID(), kBase);
  EXPECT_TRUE(holder->m_Next.GetObjectID().IsEqual(*fresh->GetObjectID()));
  EXPECT_EQ(m_Objects->FindInstance(fresh->GetObjectID()->GetHashID()), fresh);
  m_Store->StoreObject(fresh);

  // Read back through the cache, the holder's reference names the same instance.
  CObjectID holderID = *holder->GetObjectID();
  m_Objects->ForgetInstance(holder);
  CFactory<TNode> factory;
  CAnyRef ref = RefTo(holderID);
  auto* back = static_cast<TNode*>(ref.DoGetInstance(&factory, false));
  ASSERT_NE(back, holder);
  EXPECT_EQ(back->m_Next.Get(), fresh);
  EXPECT_EQ(back->m_Next->m_Value, 2u);
  delete back;
}

TEST_F(ObjectCacheTest, StrongReferencesCountStoredTargetsOnlyInStoredHolders) {
  TNode* stored = StoredNode(1);
  TNode* a = StoredNode(2);
  TNode* b = StoredNode(3);
  stored->m_Next = a;
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_FALSE(stored->m_Next.IsPointerForm());
  stored->m_Next = b;
  EXPECT_EQ(a->GetRefCount(), 0);
  EXPECT_EQ(b->GetRefCount(), 1);

  auto* transient = new TNode;
  transient->m_Next = a;
  EXPECT_TRUE(transient->m_Next.IsPointerForm());  // holds the address
  EXPECT_EQ(a->GetRefCount(), 0);
  delete transient;
}

TEST_F(ObjectCacheTest, ValidityFollowsTheDatabase) {
  TBlob* blob = StoredBlob(8);
  CObjectID id = *blob->GetObjectID();
  struct Case {
    const char* what;
    uint16_t page, block, base;
    bool valid;
  } cases[] = {
      {"stored", id.GetPageID(), id.GetBlockID(), kBase, true},
      {"last slot", id.GetPageID(), 4093, kBase, true},
      {"block 4094", id.GetPageID(), 4094, kBase, false},
      {"page past the last", uint16_t(m_Database->GetStartup()->GetLastPage() + 1), 0, kBase, false},
      {"unknown database", 1, 0, 77, false},
  };
  for (const Case& c : cases) {
    CObjectID probe;
    probe.SetPageID(c.page);
    probe.SetBlockID(c.block);
    probe.SetBaseID(c.base);
    EXPECT_EQ(RefTo(probe).IsValid(), c.valid) << c.what;
  }
  delete blob;
}

TEST_F(ObjectCacheTest, CycleOfOwningReferencesIsStoredOnce) {
  TNode* a = StoredNode(1);
  TNode* b = StoredNode(2);
  a->m_Next = b;
  b->m_Next = a;
  a->m_Value = 10;
  b->m_Value = 20;
  MarkChanged(a);
  MarkChanged(b);
  a->CommitObject(kBase, true);

  CObjectID ida = *a->GetObjectID(), idb = *b->GetObjectID();
  for (TNode* n : {a, b}) m_Objects->ForgetInstance(n);
  CFactory<TNode> factory;
  CAnyRef ref = RefTo(ida);
  auto* backA = static_cast<TNode*>(ref.DoGetInstance(&factory, false));
  ASSERT_NE(backA, nullptr);
  EXPECT_EQ(backA->m_Value, 10u);
  EXPECT_EQ(backA->GetRefCount(), 1);
  TNode* backB = backA->m_Next.Get();
  EXPECT_TRUE(backB->GetObjectID()->IsEqual(idb));
  EXPECT_EQ(backB->m_Value, 20u);
  EXPECT_EQ(backB->m_Next.Get(), backA);
}

TEST_F(ObjectCacheTest, ReservationsGivePagesAndKeepTheOldKeyOnFailure) {
  auto* first = new TBlob;
  first->Fill(10);
  ASSERT_TRUE(first->ReservePage(kBase));
  CObjectID id = *first->GetObjectID();
  EXPECT_TRUE(first->GetLocalFlags() & CAnyObject::kReservedID);
  EXPECT_TRUE(m_Store->GetPage(id.GetPageID(), kBase)->HasFlags(kPageCluster));
  EXPECT_EQ(m_Objects->FindInstance(id.GetHashID()), first);

  auto* second = new TBlob;
  second->Fill(10);
  ASSERT_TRUE(second->ReserveObjectID(id.GetPageID(), kBase));
  EXPECT_EQ(second->GetObjectID()->GetPageID(), id.GetPageID());
  EXPECT_NE(second->GetObjectID()->GetBlockID(), id.GetBlockID());

  // Not a cluster page: nothing changes, and the object stays under its key.
  TBlob* plain = StoredBlob(10);
  CObjectID plainID = *plain->GetObjectID();
  EXPECT_FALSE(second->ReserveObjectID(plainID.GetPageID(), kBase));
  CObjectID kept = *second->GetObjectID();
  EXPECT_EQ(kept.GetPageID(), id.GetPageID());
  EXPECT_EQ(m_Objects->FindInstance(kept.GetHashID()), second);
  delete first;
  delete second;
  delete plain;
}

// The cache's teardown resets its objects on whatever thread runs it, a thread other
// than the kernel's too: a destructor that raised would end the process.
TEST_F(ObjectCacheTest, ACacheTornDownOffTheKernelThreadResetsItsObjects) {
  auto* other = new CCacheL1;
  ASSERT_TRUE(other->Initialize(1 << 20));
  // The second cache took the kernel's place and the commit hand-off: both go back.
  g_KernelState->m_ObjectCache = m_Objects;
  SetCommitHandOff(m_Objects);
  internal::BeginKernelThread();  // the test's thread stands for the kernel's
  std::thread([other] { delete other; }).join();
  internal::EndKernelThread();
  EXPECT_EQ(g_KernelState->m_ObjectCache, m_Objects);
}

// Resolution keeps recent answers per thread; whatever takes an instance out of the
// table, or puts another in its place, must be seen by the next look-up at once.
TEST_F(ObjectCacheTest, ALookUpFollowsTheTableOnceAnInstanceLeavesOrIsReplaced) {
  struct TCase {
    const char* what;
    // Takes the instance out (or replaces it); answers what the key names afterwards.
    std::function<CAnyObject*(TBlob*)> act;
    bool blobLives;  // the blob is still to be freed
  };
  const TCase cases[] = {
      {"freed", [](TBlob* blob) -> CAnyObject* { delete blob; return nullptr; }, false},
      {"freed on another thread",
       [](TBlob* blob) -> CAnyObject* {
         std::thread([blob] { delete blob; }).join();
         return nullptr;
       },
       false},
      {"forgotten, still in memory",
       [this](TBlob* blob) -> CAnyObject* {
         m_Objects->ForgetInstance(blob);
         return nullptr;
       },
       true},
      {"replaced by another instance",
       [this](TBlob* blob) -> CAnyObject* {
         auto* other = new TBlob;
         *other->GetObjectID() = *blob->GetObjectID();
         m_Objects->EnterInstance(other);
         return other;
       },
       true},
  };
  for (const TCase& c : cases) {
    TBlob* blob = StoredBlob(12);
    m_Objects->EnterInstance(blob);
    const CObjectID id = *blob->GetObjectID();
    CAnyRef ref = RefTo(id);
    // Asked twice: the second answer comes from what the first look-up kept.
    ASSERT_EQ(ref.DoGetInstance(nullptr, false), blob) << c.what;
    ASSERT_EQ(ref.DoGetInstance(nullptr, false), blob) << c.what;
    CAnyObject* expected = c.act(blob);
    EXPECT_EQ(m_Objects->FindInstance(id.GetHashID()), expected) << c.what;
    EXPECT_EQ(ref.IsLoaded(), expected != nullptr) << c.what;
    if (expected) { EXPECT_EQ(ref.DoGetInstance(nullptr, false), expected) << c.what; }
    if (c.blobLives) delete blob;  // no longer the key's instance: what the table has stays
    EXPECT_EQ(m_Objects->FindInstance(id.GetHashID()), expected) << c.what;
    delete expected;
    EXPECT_EQ(m_Objects->FindInstance(id.GetHashID()), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace gnx
