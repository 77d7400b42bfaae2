// The object store against a model: random stores, growths, shrinks and frees, with
// the page invariants and every live object's bytes checked after each step; and
// reading nested 64 levels deep.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "object_store_fixture.h"

namespace gnx {
namespace {

using testing::ObjectStoreTest;
using testing::TBlob;

// Drives the object store with random and with deeply nested work and compares its pages with what
// the test holds in memory. The random test keeps a list of live blobs as its model; after each
// step CheckPages works out from their identifiers which blocks must be taken and which free, and
// each blob is read back. The nesting test links nodes that resolve their successor while being
// read, so one Receive descends the chain, and then looks at which factory made each instance.
class ObjectStoreModelTest : public ObjectStoreTest {
 protected:
  // Every page of the database: blocks tile the slot area, the free list ascends over
  // exactly the blocks no live chain holds, and the object count is the heads in it.
  void CheckPages(const std::vector<TBlob*>& live) {
    std::map<uint16_t, std::set<int>> used;  // page -> blocks of live chains
    std::map<uint16_t, int> heads;
    for (TBlob* blob : live) {
      const CObjectID& id = *blob->GetObjectID();
      ++heads[id.GetPageID()];
      uint16_t page = id.GetPageID();
      int block = id.GetBlockID();
      for (int steps = 0;; ++steps) {
        ASSERT_LT(steps, 64) << "chain too long";
        // A failed insert means that two chains share a block or one chain returns to itself.
        ASSERT_TRUE(used[page].insert(block).second) << "block in two chains";
        TBlock b(Page(page), uint16_t(block));
        if (b.GetNextPage() == 0) break;
        page = b.GetNextPage();
        block = b.GetNextBlock();
      }
    }
    uint32_t last = m_Database->GetStartup()->GetLastPage();
    for (uint16_t number = 1; number <= last; ++number) {
      SCOPED_TRACE(number);
      TPage& page = Page(number);
      std::set<int> tiles;
      uint32_t slot = 0;
      while (slot < kSlotCount) {
        TBlock b(page, uint16_t(slot));
        ASSERT_EQ((b.GetCapacity() + kBlockHeaderSize) % kSlotSize, 0u) << "slot " << slot;
        // Slots are 16 bytes and the header 20, so the smallest block is two slots with capacity
        // 12; a positive capacity also keeps this walk moving forward.
        ASSERT_GT(b.GetCapacity(), 0);
        tiles.insert(int(slot));
        slot += b.GetSlots();
      }
      ASSERT_EQ(slot, kSlotCount) << "blocks do not end with the slot area";
      std::set<int> free;
      int previous = -1;
      for (int b = page.GetFirstFreeBlock(); b != kNoFreeBlock; b = TBlock(page, uint16_t(b)).GetNextBlock()) {
        // Strict ascent also ends the walk on a looping list, since a link back to an earlier
        // block fails here.
        ASSERT_GT(b, previous) << "free list does not ascend";
        ASSERT_TRUE(tiles.count(b)) << "free block " << b << " is no block start";
        EXPECT_EQ(TBlock(page, uint16_t(b)).GetSize(), TBlock(page, uint16_t(b)).GetCapacity());
        free.insert(b);
        previous = b;
      }
      std::set<int> expectFree;
      for (int t : tiles)
        if (!used[number].count(t)) expectFree.insert(t);
      for (int u : used[number]) ASSERT_TRUE(tiles.count(u)) << "chain block " << u << " is no block start";
      EXPECT_EQ(free, expectFree);
      // Only heads count: a blob of 70000 bytes adds one to its head's page and nothing to its
      // continuation's.
      EXPECT_EQ(page.GetObjectCount(), heads[number]);
    }
  }
};

TEST_F(ObjectStoreModelTest, RandomStoresGrowsShrinksAndFreesKeepThePagesSound) {
  // A fixed seed with plain remainders gives the same steps on each run, so a failing step can be
  // repeated.
  std::mt19937 random(20261216);
  std::vector<TBlob*> live;
  auto size = [&] {
    uint32_t pick = random() % 100;
    if (pick < 3) return 65000 + random() % 70000;  // a chain
    if (pick < 40) return random() % 29;
    return random() % 3000;
  };
  for (int step = 0; step < 1000; ++step) {
    SCOPED_TRACE(step);
    uint32_t op = random() % 10;
    // With 40 blobs live, an op below 4 falls through to the rewrite; with none live a store is
    // forced, so the remainders below never divide by zero.
    if (live.empty() || (op < 4 && live.size() < 40)) {
      live.push_back(StoredBlob(size(), uint8_t(step)));
    } else if (op < 8) {
      TBlob* blob = live[random() % live.size()];
      CObjectID before = *blob->GetObjectID();
      blob->Fill(size(), uint8_t(step));
      m_Store->StoreObject(blob);
      ASSERT_TRUE(blob->GetObjectID()->IsEqual(before)) << "the identifier moved";
    } else {
      size_t at = random() % live.size();
      ASSERT_TRUE(m_Store->FreeObject(*live[at]->GetObjectID()));
      delete live[at];
      live.erase(live.begin() + long(at));
    }
    // An ASSERT inside CheckPages returns only from that helper; this wrapper stops the test too.
    ASSERT_NO_FATAL_FAILURE(CheckPages(live));
    for (TBlob* blob : live) ASSERT_EQ(ReadBack(*blob->GetObjectID())->m_Bytes, blob->m_Bytes);
  }
  for (TBlob* blob : live) delete blob;
}

// Resolves its successor while it is read, so that a chain of them reads nested.
class TEagerNode : public CAnyObject {
 public:
  bool ObjectToBuffer(CStream* stream) override { return m_Next.ObjectToBuffer(stream); }
  bool ObjectFromBuffer(CStream* stream) override {
    bool read = m_Next.ObjectFromBuffer(stream);
    // Get comes after the reference is read and starts the successor's read inside this one, a
    // level deeper.
    if (m_Next.IsExist()) m_Next.Get();
    return read;
  }
  uint32_t GetPreferredSize() override { return 8; }
  CRef<TEagerNode> m_Next;
};
class TIndexedNode : public TEagerNode {};

TEST_F(ObjectStoreModelTest, AtDepth64OnlyTheCallersFactoryCreates) {
  constexpr uint16_t kIndex = 300;
  constexpr int kCount = 70;
  CFactory<TIndexedNode> registered;
  g_KernelState->m_FactoryByClassIndex.Append(kIndex, reinterpret_cast<int64_t>(&registered), true);
  std::vector<TEagerNode*> nodes;
  for (int i = 0; i < kCount; ++i) {
    auto* node = new TEagerNode;
    node->GetObjectID()->SetBaseID(kBase);
    m_Objects->StoreIntoPages(node);
    nodes.push_back(node);
  }
  // From the tail back, so each successor is stored before the reference to it is written.
  for (int i = kCount - 1; i >= 0; --i) {
    if (i + 1 < kCount) nodes[size_t(i)]->m_Next = nodes[size_t(i) + 1];
    m_Store->StoreObject(nodes[size_t(i)]);
    Block(*nodes[size_t(i)]->GetObjectID()).SetClassIndex(kIndex);
  }
  CObjectID first = *nodes[0]->GetObjectID();
  // The originals leave the object cache so that the read has to create new instances; the first
  // identifier was copied beforehand.
  for (TEagerNode* node : nodes) m_Objects->ForgetInstance(node);

  CFactory<TEagerNode> callers;
  auto* head = static_cast<TEagerNode*>(m_Store->Receive(&first, &callers));
  int depth = 1;
  for (TEagerNode* n = head; n; n = n->m_Next.IsExist() ? n->m_Next.Get() : nullptr, ++depth) {
    bool indexed = dynamic_cast<TIndexedNode*>(n) != nullptr;
    // Depths 1 to 63 come from the registered factory, 64 to 70 from the plain one.
    EXPECT_EQ(indexed, depth < 64) << depth;
  }
  EXPECT_EQ(depth, kCount + 1);
  EXPECT_EQ(m_Store->GetReadDepth(), 0u);
  // The map holds the address of a local factory, so the entry must go before the test returns.
  g_KernelState->m_FactoryByClassIndex.Delete(kIndex);
}

}  // namespace
}  // namespace gnx
