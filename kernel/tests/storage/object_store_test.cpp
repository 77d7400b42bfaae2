/*
 * Checks the object store's block layout by fixed examples: carving and merging free space, chains
 * across pages, damaged headers and bodies, stored marks and counts, and the commit stream. Tests
 * place objects through a store or reserve call, look at the raw headers through the fixture, and
 * mostly read the bytes back into a new instance. Expected numbers follow from 16-byte slots and a
 * 20-byte block header: a block of n slots holds 16n - 20 bytes, and a page's 4094 slots hold
 * 65484 as one block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gnx/string.h"
#include "object_store_fixture.h"

namespace gnx {
namespace {

using testing::ObjectStoreTest;
using testing::Raised;
using testing::TBlob;
using FreeBlocks = std::vector<std::pair<int, int>>;

constexpr const char* kBadID = "internal.CCacheL2.GetPage.bad_objectid";
constexpr const char* kArchiverKey = "internal.gnx.extension.codec";

bool RaisedKey(const std::string& raised, const char* key) { return raised.rfind(key, 0) == 0; }

// Lays out a page's free list exactly: each (slot, size) a free block, ascending; the
// slots between them count as taken.
void SetFreeBlocks(TPage& page, const FreeBlocks& blocks) {
  // Clears the headers left by earlier cases; of the page header only the first free block is
  // rewritten, so the object count stays as it was.
  std::memset(page.m_Bytes + kPageHeaderSize, 0, kPageSize - kPageHeaderSize);
  page.SetFirstFreeBlock(blocks.empty() ? kNoFreeBlock : int16_t(blocks.front().first));
  for (size_t i = 0; i < blocks.size(); ++i) {
    TBlock block(page, uint16_t(blocks[i].first));
    // A free block's size equals its capacity; DamagedFreeListsRaise breaks just this rule.
    block.SetSize(uint32_t(blocks[i].second));
    block.SetCapacity(uint16_t(blocks[i].second));
    block.SetNextBlock(i + 1 < blocks.size() ? int16_t(blocks[i + 1].first) : kNoFreeBlock);
  }
}

// Each case lays out a free list, reserves one block and compares the list that remains. Request
// and header are rounded up to whole slots: 13 + 20 = 33 bytes take 3 slots, so the capacity is 28
// and the free block now starts at slot 3 with 65484 - 48 = 65436 bytes.
TEST_F(ObjectStoreTest, CarvingTakesTheFirstFitFromItsFront) {
  struct Case {
    FreeBlocks before;
    uint32_t request;
    int block;
    int capacity;
    FreeBlocks after;
  } cases[] = {
      {{{0, 65484}}, 0, 0, 12, {{2, 65452}}},
      {{{0, 65484}}, 12, 0, 12, {{2, 65452}}},
      {{{0, 65484}}, 13, 0, 28, {{3, 65436}}},
      {{{0, 65484}}, 28, 0, 28, {{3, 65436}}},
      {{{0, 65484}}, 29, 0, 44, {{4, 65420}}},
      {{{0, 65484}}, 70000, 0, 65484, {}},  // cut to the largest block
      {{{10, 60}}, 12, 10, 12, {{12, 28}}},
      {{{10, 44}}, 12, 10, 12, {{12, 12}}},
      {{{10, 28}}, 12, 10, 28, {}},  // too little left over: all of it
      {{{10, 12}, {20, 60}}, 28, 20, 28, {{10, 12}, {23, 12}}},
      {{{10, 12}, {20, 44}, {40, 12}}, 28, 20, 44, {{10, 12}, {40, 12}}},
  };
  uint16_t number = m_Store->ReservePage(nullptr, kBase);
  ASSERT_NE(number, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    SetFreeBlocks(Page(number), c.before);
    CObjectID id;
    m_Store->ReserveObjectIDInPage(&id, nullptr, kBase, number, c.request);
    ASSERT_EQ(id.GetPageID(), number);
    EXPECT_EQ(id.GetBlockID(), c.block);
    TBlock block = Block(id);
    EXPECT_EQ(block.GetCapacity(), c.capacity);
    // Size records the bytes asked for, not the rounded room: 13 in a block of 28. Only a request
    // beyond one block is cut, as 70000 is to 65484.
    EXPECT_EQ(block.GetSize(), std::min<uint32_t>(c.request, kMaxBlockCapacity));
    EXPECT_EQ(block.GetClassIndex(), 0);
    EXPECT_EQ(block.GetNextPage(), 0);
    // A remainder of one slot, 16 bytes, cannot hold a 20-byte header, so the block is then handed
    // out whole: a request of 12 takes all 28 bytes at slot 10.
    EXPECT_EQ(FreeList(number), c.after);
    EXPECT_TRUE(Page(number).HasFlags(kPageModified));
  }
}

// Passing an object to ReservePage also places it: 40 bytes and the header take 4 slots, so block
// 0 is the blob's and the rest is free from slot 4 with 65484 - 64 = 65420 bytes.
TEST_F(ObjectStoreTest, FreshClusterPageHasOneFreeBlockOfTheSlotArea) {
  auto* blob = new TBlob;
  blob->Fill(40);
  uint16_t number = m_Store->ReservePage(blob, kBase);
  ASSERT_EQ(number, 1);
  EXPECT_EQ(m_Database->GetStartup()->GetLastPage(), 1u);
  TPage& page = Page(number);
  EXPECT_EQ(page.GetPageNumber(), 1);
  EXPECT_EQ(page.GetBaseID(), kBase);
  EXPECT_TRUE(page.HasFlags(kPageCluster | kPageModified));
  EXPECT_EQ(blob->GetObjectID()->GetPageID(), 1);
  EXPECT_EQ(blob->GetObjectID()->GetBlockID(), 0);
  EXPECT_EQ(page.GetObjectCount(), 1);
  EXPECT_EQ(FreeList(number), (FreeBlocks{{4, 65484 - 44 - 20}}));
  delete blob;
}

// The first blob takes 14 slots (200 + 20 rounded up to 224), which puts the second at slot 14.
// Once that is freed, shrinking the first to 10 bytes leaves it 2 slots, and the 12 slots cut off
// touch the free block at 14. Both must become one block at slot 2.
TEST_F(ObjectStoreTest, ShrinkingReturnsTheTailMergedWithItsNeighbours) {
  TBlob* a = StoredBlob(200);
  TBlob* b = StoredBlob(10);
  CObjectID ida = *a->GetObjectID(), idb = *b->GetObjectID();
  ASSERT_EQ(ida.GetPageID(), idb.GetPageID());
  uint16_t number = ida.GetPageID();
  EXPECT_EQ(Block(ida).GetCapacity(), 204);
  EXPECT_EQ(idb.GetBlockID(), 14);
  EXPECT_EQ(Page(number).GetObjectCount(), 2);
  ASSERT_TRUE(m_Store->FreeObject(idb));
  EXPECT_EQ(Page(number).GetObjectCount(), 1);
  EXPECT_EQ(FreeList(number), (FreeBlocks{{14, 65484 - 224}}));

  a->Fill(10, 3);
  m_Store->StoreObject(a);
  EXPECT_EQ(a->GetObjectID()->GetBlockID(), ida.GetBlockID());
  EXPECT_EQ(Block(ida).GetCapacity(), 12);
  EXPECT_EQ(Block(ida).GetSize(), 10u);
  EXPECT_EQ(FreeList(number), (FreeBlocks{{2, 65484 - 32}}));  // tail and neighbour are one
  EXPECT_EQ(ReadBack(ida)->m_Bytes, a->m_Bytes);
  delete a;
  delete b;
}

// A rewrite that needs the same number of slots leaves block and free list alone: 40 and 30 bytes
// both take 4 slots, 200 and 190 both take 14. Reserved bytes count at placement, so 200 + 8 + 20
// = 228 bytes take 15 slots and the capacity is 220.
TEST_F(ObjectStoreTest, SmallChangesKeepTheBlock) {
  struct Case {
    uint32_t from, to, reserved;
    int capacity;
  } cases[] = {
      {40, 30, 0, 44},     // same slots
      {200, 190, 0, 204},  // 14 bytes spare
      {200, 10, 8, 220},   // reserved room is never cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.to);
    auto* blob = new TBlob;
    blob->Fill(c.from);
    blob->m_Reserved = c.reserved;
    blob->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(blob);
    CObjectID id = *blob->GetObjectID();
    FreeBlocks before = FreeList(id.GetPageID());
    blob->m_Bytes.resize(c.to);
    m_Store->StoreObject(blob);
    EXPECT_EQ(Block(id).GetCapacity(), c.capacity);
    EXPECT_EQ(FreeList(id.GetPageID()), before);
    EXPECT_EQ(ReadBack(id)->m_Bytes, blob->m_Bytes);
    delete blob;
  }
}

// 70000 bytes fill the head's 65484 and leave 4516 for a continuation on a page outside any
// cluster. The first short store frees the continuation; the next one finds a single block and
// cuts it to 8 slots, capacity 108.
TEST_F(ObjectStoreTest, ChainsGrowIntoTheFreePageAndShrinkToTheirHead) {
  TBlob* big = StoredBlob(70000, 9);
  CObjectID id = *big->GetObjectID();
  TBlock head = Block(id);
  EXPECT_EQ(head.GetCapacity(), kMaxBlockCapacity);
  EXPECT_EQ(head.GetSize(), 70000u);
  ASSERT_NE(head.GetNextPage(), 0);
  EXPECT_NE(head.GetNextPage(), id.GetPageID());
  uint16_t second = head.GetNextPage();
  EXPECT_FALSE(Page(second).HasFlags(kPageCluster));
  EXPECT_EQ(TBlock(Page(second), uint16_t(head.GetNextBlock())).GetSize(), 70000u - kMaxBlockCapacity);
  EXPECT_EQ(ReadBack(id)->m_Bytes, big->m_Bytes);

  big->Fill(100, 1);
  m_Store->StoreObject(big);
  EXPECT_TRUE(big->GetObjectID()->IsEqual(id));
  EXPECT_EQ(Block(id).GetNextPage(), 0);
  EXPECT_EQ(FreeList(second), (FreeBlocks{{0, 65484}}));  // the continuation went back
  EXPECT_EQ(ReadBack(id)->m_Bytes, big->m_Bytes);
  m_Store->StoreObject(big);  // now a single block: its spare room is cut off
  EXPECT_EQ(Block(id).GetCapacity(), 108);
  EXPECT_EQ(ReadBack(id)->m_Bytes, big->m_Bytes);
  delete big;
}

// A list that grows by one reference for each record stored beside it (a table's
// records): its chain keeps to its head and one block with room to grow, wherever the
// records went, so storing it writes the same few pages however long it has grown.
// Each block still says how many of the object's bytes run from it to the end.
TEST_F(ObjectStoreTest, AChainGrowingALittleAtATimeKeepsToTwoBlocksWhileRecordsFillPages) {
  TBlob* list = StoredBlob(100, 3);
  const CObjectID id = *list->GetObjectID();
  std::vector<TBlob*> records;
  std::set<uint16_t> recordPages;
  for (uint32_t n = 1; n <= 300; ++n) {
    records.push_back(StoredBlob(3000, uint8_t(n)));
    recordPages.insert(records.back()->GetObjectID()->GetPageID());
    list->Fill(100 + 8 * n, 3);
    m_Store->StoreObject(list);
    std::vector<TBlock> chain{Block(id)};
    while (chain.back().GetNextPage() != 0)
      chain.emplace_back(Page(chain.back().GetNextPage()), uint16_t(chain.back().GetNextBlock()));
    ASSERT_LE(chain.size(), 2u) << "after " << n << " records";
    uint32_t left = uint32_t(list->m_Bytes.size());
    // Each size must equal what is left before that block: with 116 bytes and a head of 108, the
    // sizes are 116 and 8.
    for (const TBlock& block : chain) {
      ASSERT_EQ(block.GetSize(), left) << n;
      left -= std::min<uint32_t>(left, block.GetCapacity());
    }
    ASSERT_EQ(left, 0u) << n;
  }
  // A record takes 189 slots, so a page holds at most 21 of them and 300 records need at least 15
  // pages.
  EXPECT_GE(recordPages.size(), 10u);
  EXPECT_EQ(ReadBack(id)->m_Bytes, list->m_Bytes);
  for (TBlob* record : records) delete record;
  delete list;
}

// ReservePage with an object makes the page a cluster, and each continuation must then lie on a
// cluster page. With a head of 108 bytes and at most 65484 in each further block, 130000 bytes
// need at least two continuations.
TEST_F(ObjectStoreTest, ClusterObjectsGrowAlongTheClusterChain) {
  auto* blob = new TBlob;
  blob->Fill(100);
  uint16_t first = m_Store->ReservePage(blob, kBase);
  m_Store->StoreObject(blob);
  CObjectID id = *blob->GetObjectID();
  ASSERT_EQ(id.GetPageID(), first);
  blob->Fill(130000, 5);
  m_Store->StoreObject(blob);
  uint16_t next = Page(first).GetNextPage();
  ASSERT_NE(next, 0);
  EXPECT_TRUE(Page(next).HasFlags(kPageCluster));
  std::vector<uint16_t> pages;
  for (TBlock b = Block(id);; ) {
    if (b.GetNextPage() == 0) break;
    pages.push_back(b.GetNextPage());
    b = TBlock(Page(b.GetNextPage()), uint16_t(b.GetNextBlock()));
  }
  ASSERT_GE(pages.size(), 2u);
  for (uint16_t p : pages) EXPECT_TRUE(Page(p).HasFlags(kPageCluster)) << p;
  EXPECT_EQ(ReadBack(id)->m_Bytes, blob->m_Bytes);
  delete blob;
}

// The blob is a member of another object, not an allocation of its own. Storing it logs a message
// but raises nothing, and it still gets an identifier and readable blocks; deleting the holder
// ends both.
TEST_F(ObjectStoreTest, EmbeddedObjectIsPlacedWithAMessage) {
  struct THolder : public CAnyObject {
    TBlob m_Inner;
  };
  auto* holder = new THolder;
  holder->m_Inner.Fill(8);
  holder->m_Inner.GetObjectID()->SetBaseID(kBase);
  std::string raised = Raised([&] { m_Store->StoreObject(&holder->m_Inner); });
  EXPECT_EQ(raised, "");  // logged only
  auto messages = gnxsys::RecentMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(platform::ToUtf8(messages.back().key), "message.SetndInstance");
  EXPECT_EQ(platform::ToUtf8(messages.back().text), "Can't place ref to aggregatable object");
  EXPECT_TRUE(holder->m_Inner.GetObjectID()->IsExist());
  EXPECT_EQ(ReadBack(*holder->m_Inner.GetObjectID())->m_Bytes, holder->m_Inner.m_Bytes);
  delete holder;
}

// Each case stores a new 70000-byte blob, so that head and continuation exist, damages one header
// and expects reading and freeing to raise the same key. For example, capacity 100 plus 20 is no
// multiple of 16, and block 5000 lies past the 4094 slots. The loop needs two fields, so its row
// has width 0 and setters write it.
TEST_F(ObjectStoreTest, DamagedHeadersRaiseAndTouchNothingOutside) {
  enum Target { kHead, kContinuation };
  struct Case {
    const char* what;
    Target target;
    uint32_t offset;
    uint32_t width;
    uint32_t value;
  } cases[] = {
      {"capacity past the page", kHead, TBlock::kCapacityAt, 2, 0xFFFF},
      {"capacity off the grid", kHead, TBlock::kCapacityAt, 2, 100},
      {"class index 5000", kHead, TBlock::kClassAt, 2, 5000},
      {"next block outside", kHead, TBlock::kNextBlockAt, 2, 5000},
      {"next page past the last", kHead, TBlock::kNextPageAt, 2, 900},
      {"chain loops to its head", kContinuation, TBlock::kNextPageAt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBlob* blob = StoredBlob(70000);
    CObjectID id = *blob->GetObjectID();
    TBlock head = Block(id);
    TBlock tail(Page(head.GetNextPage()), uint16_t(head.GetNextBlock()));
    if (c.target == kHead) {
      uint8_t* at = head.Header() + c.offset;
      if (c.width == 2) StoreU16(at, uint16_t(c.value));
    } else {
      tail.SetNextPage(id.GetPageID());
      tail.SetNextBlock(int16_t(id.GetBlockID()));
    }
    EXPECT_TRUE(RaisedKey(Raised([&] { ReadBack(id); }), kBadID));
    EXPECT_TRUE(RaisedKey(Raised([&] { m_Store->FreeObject(id); }), kBadID));
    delete blob;
  }
}

// The request of 100 fits neither 12-byte block, so the search has to follow the links into the
// loop; in the second case it meets a block whose size of 300 disagrees with its capacity of 12.
TEST_F(ObjectStoreTest, DamagedFreeListsRaise) {
  uint16_t number = m_Store->ReservePage(nullptr, kBase);
  struct Case {
    const char* what;
    FreeBlocks blocks;
    int16_t loopTo;  // the last block's link, -1 to keep the list's end
  } cases[] = {
      {"loop", {{0, 12}, {10, 12}}, 0},
      {"size unlike capacity", {{0, 12}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFreeBlocks(Page(number), c.blocks);
    if (c.loopTo >= 0) TBlock(Page(number), uint16_t(c.blocks.back().first)).SetNextBlock(c.loopTo);
    else TBlock(Page(number), 0).SetSize(300);
    CObjectID id;
    EXPECT_TRUE(RaisedKey(Raised([&] { m_Store->ReserveObjectIDInPage(&id, nullptr, kBase, number, 100); }), kBadID));
  }
}

// Bit flips in the headers of a page of stored objects: every operation either works
// or raises the damaged-identifier error; ASan sees no stray read or write.
TEST_F(ObjectStoreTest, BitFlippedPagesNeverReadOutside) {
  auto* anchor = new TBlob;
  anchor->Fill(20);
  uint16_t first = m_Store->ReservePage(anchor, kBase);
  m_Store->StoreObject(anchor);
  std::vector<CObjectID> ids{*anchor->GetObjectID()};
  std::vector<TBlob*> blobs{anchor};
  for (uint32_t size : {1u, 40u, 300u, 90000u, 17u}) {
    auto* blob = new TBlob;
    blob->Fill(size);
    CObjectID placed;
    m_Store->ReserveObjectIDInPage(&placed, blob, kBase, first, 0);
    m_Store->StoreObject(blob);
    ids.push_back(*blob->GetObjectID());
    blobs.push_back(blob);
  }
  uint16_t second = Page(first).GetNextPage();
  ASSERT_NE(second, 0);
  auto image1 = std::make_unique<TPage>(Page(first));
  auto image2 = std::make_unique<TPage>(Page(second));

  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    // Both pages are restored whole each round, because the frees change them as well as the
    // flips.
    Page(first) = *image1;
    Page(second) = *image2;
    for (int flips = 1 + round % 3; flips > 0; --flips) {
      const CObjectID& target = ids[random() % ids.size()];
      TPage& page = Page(target.GetPageID());
      uint32_t byte = TBlock(page, target.GetBlockID()).Offset() + random() % kBlockHeaderSize;
      page.m_Bytes[byte] ^= uint8_t(1u << (random() % 8));
    }
    for (const CObjectID& id : ids) {
      // Each object is read and then freed, so later objects are handled on pages that earlier
      // frees may have changed.
      for (int op = 0; op < 2; ++op) {
        std::string raised = Raised([&] {
          if (op == 0) ReadBack(id);
          else m_Store->FreeObject(id);
        });
        // A flipped mark can also ask for the codec (none here) or the archiver.
        bool codec = raised == "raised, nothing logged" && m_Client.GetLastException() == CCacheL2::kCodecFailed;
        EXPECT_TRUE(raised.empty() || RaisedKey(raised, kBadID) || RaisedKey(raised, kArchiverKey) || codec) << raised;
      }
    }
  }
  for (TBlob* blob : blobs) delete blob;
}

// A body whose reader refuses it is an error of that object, logged, and never an
// empty (or half-read) instance: a text cut by its block size, or whose length word
// runs past the body, read into a new instance and reloaded into a held one.
TEST_F(ObjectStoreTest, RefusedBodiesReadAsTheBadObjectError) {
  struct Case {
    const char* what;
    void (*damage)(TBlock& head);
  } cases[] = {
      {"size cut by a byte", [](TBlock& head) { head.SetSize(head.GetSize() - 1); }},
      {"length word past the body", [](TBlock& head) { StoreU32(head.Data(), 1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* text = new CString(u"Вулиця Шевченка");
    text->GetObjectID()->SetBaseID(kBase);
    m_Store->StoreObject(text);
    CObjectID id = *text->GetObjectID();
    CFactory<CString> factory;
    CObjectID copy = id;
    // An undamaged read first: it gives the held instance for the reload and shows that the later
    // errors come from the damage.
    CPtr<CString> sound(static_cast<CString*>(m_Store->Receive(&copy, &factory)));
    ASSERT_TRUE(sound->IsEqual(*text, true));
    TBlock head = Block(id);
    // One case lowers the size by a byte, the other writes a length of 1000 over a text of 15
    // characters. The block's links and capacity stay intact, so it is the object's reader that
    // refuses.
    c.damage(head);
    copy = id;
    EXPECT_TRUE(RaisedKey(Raised([&] { m_Store->Receive(&copy, &factory); }), kBadID));
    // The raise must unwind the nesting count too, or later reads would start deeper.
    EXPECT_EQ(m_Store->GetReadDepth(), 0u);
    EXPECT_TRUE(RaisedKey(Raised([&] { m_Store->ReloadObject(sound.Get()); }), kBadID));
    delete text;
  }
}

// The stored count has a ceiling of 255, so 300 added references cannot be written exactly. An
// instance read with 255 stays pinned: 300 releases leave it alive, and storing it writes 255
// again.
TEST_F(ObjectStoreTest, ReferenceCountIsStoredSaturated) {
  TBlob* blob = StoredBlob(16);
  CObjectID id = *blob->GetObjectID();
  for (int i = 0; i < 300; ++i) blob->AddRef();
  m_Store->StoreObject(blob);
  EXPECT_EQ(Block(id).GetRefCount(), 255);
  CPtr<TBlob> back = ReadBack(id);
  for (int i = 0; i < 300; ++i) back->DelRef();
  EXPECT_GT(back->GetRefCount(), 0);  // a stored 255 is never counted down to nothing
  m_Store->StoreObject(back);
  EXPECT_EQ(Block(id).GetRefCount(), 255);
  delete blob;
}

// An archived body is stored compressed behind a 4-byte word giving the length of the rest, hence
// the block's size minus 4. Reading restores the bytes and the mark, and a reload replaces changed
// bytes in the same instance.
TEST_F(ObjectStoreTest, ArchivedBodiesAreWrappedAndReloaded) {
  auto* blob = new TBlob;
  blob->m_Bytes.assign(5000, 'a');
  blob->MarkArchived();
  blob->GetObjectID()->SetBaseID(kBase);
  m_Store->StoreObject(blob);
  CObjectID id = *blob->GetObjectID();
  TBlock head = Block(id);
  EXPECT_TRUE(head.HasFlags(TBlock::kArchived));
  EXPECT_LT(head.GetSize(), 1000u);  // compressed
  EXPECT_EQ(LoadU32(head.Data()), head.GetSize() - 4);
  CPtr<TBlob> back = ReadBack(id);
  EXPECT_EQ(back->m_Bytes, blob->m_Bytes);
  EXPECT_TRUE(back->IsArchived());

  back->m_Bytes.assign(3, 'x');
  m_Store->ReloadObject(back);
  EXPECT_EQ(back->m_Bytes, blob->m_Bytes);
  delete blob;
}

// The mark sits on the object, so the error already comes when storing. With no codec here the
// store raises and leaves 5003 as the client's last exception.
TEST_F(ObjectStoreTest, EncodedBodiesNeedACodec) {
  auto* blob = new TBlob;
  blob->Fill(10);
  blob->SetLocalFlags(CAnyObject::kEncoded);
  blob->GetObjectID()->SetBaseID(kBase);
  std::string raised = Raised([&] { m_Store->StoreObject(blob); });
  EXPECT_NE(raised, "");
  EXPECT_EQ(m_Client.GetLastException(), 5003u);
  delete blob;
}

// ReadBack passes a factory for TBlob, yet the result is a TMarked: the factory registered for the
// block's class index goes first. With index 0 and no factory given, Receive raises instead of
// returning null.
TEST_F(ObjectStoreTest, ReceiveCreatesThroughTheIndexFactoryOrRaises) {
  struct TMarked : public TBlob {};
  CFactory<TMarked> registered;
  constexpr uint16_t kIndex = 300;
  g_KernelState->m_FactoryByClassIndex.Append(kIndex, reinterpret_cast<int64_t>(&registered), true);
  TBlob* blob = StoredBlob(4);
  CObjectID id = *blob->GetObjectID();
  Block(id).SetClassIndex(kIndex);
  CPtr<TBlob> made = ReadBack(id);
  EXPECT_NE(dynamic_cast<TMarked*>(made.Get()), nullptr);

  Block(id).SetClassIndex(0);
  CObjectID copy = id;
  EXPECT_TRUE(RaisedKey(Raised([&] { m_Store->Receive(&copy, nullptr); }),
                        "internal.gnx.CCacheL2.ReceiveInstance.creation_error"));
  EXPECT_EQ(m_Store->GetReadDepth(), 0u);
  g_KernelState->m_FactoryByClassIndex.Delete(kIndex);
  delete blob;
}

// The first raising call returns 0, the version before it; the second returns 1 with raised set
// and does not count again, as the version 1 in the stream confirms. Send then clears the mark.
TEST_F(ObjectStoreTest, VersionsRiseOncePerCommitAndTheCommitStreamCarriesChains) {
  TBlob* blob = StoredBlob(70000);
  CObjectID id = *blob->GetObjectID();
  bool raised = true;
  EXPECT_EQ(m_Store->UpdateVersion(&id, false, &raised), 0);
  EXPECT_FALSE(raised);
  EXPECT_EQ(m_Store->UpdateVersion(&id, true, &raised), 0);
  EXPECT_EQ(m_Store->UpdateVersion(&id, true, &raised), 1);
  EXPECT_TRUE(raised);

  TLockObject record;
  record.m_ObjectID = id;
  CStream stream;
  EXPECT_TRUE(m_Store->Send(&record, 1, &stream));
  EXPECT_FALSE(Block(id).HasFlags(TBlock::kVersionRaised));
  // An 8-byte prefix, then for each block its header and full capacity, not only the bytes used:
  // the remaining 4516 bytes sit in 284 slots, which hold 4524.
  ASSERT_EQ(stream.GetSize(), 8u + 2 * kBlockHeaderSize + kMaxBlockCapacity + 4524);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(LoadU16(bytes), id.GetPageID());
  EXPECT_EQ(LoadU16(bytes + 2), id.GetBlockID());
  EXPECT_EQ(LoadU16(bytes + 4), kBase);
  EXPECT_EQ(LoadU32(bytes + 8), 70000u);           // the head's size
  EXPECT_EQ(LoadU16(bytes + 8 + 14), 1);           // its version
  // Fill makes byte 1 equal to 7, whereas byte 0 is 0 and would also match cleared memory.
  EXPECT_EQ(bytes[8 + 20 + 1], blob->m_Bytes[1]);  // then its data
  delete blob;
}

}  // namespace
}  // namespace gnx
