// The reader of a queued commit and its free-block lists: what it takes from sound
// bytes, and that damaged bytes give a clear refusal and never a read past them.
#include "gnx/queued_transaction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gnx/little_endian.h"
#include "gnx/page_block.h"
#include "platform/utf16.h"
#include "test_files.h"

namespace gnx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::MakeID;

// A commit request under construction: the header, the count, the records.
struct Request {
  Bytes bytes = Bytes(44, 0);
  uint32_t count = 0;

  Request& Object(const CObjectID& id) {
    bytes.resize(bytes.size() + 8);
    StoreObjectID(bytes.data() + bytes.size() - 8, id);
    StoreU32(bytes.data() + 40, ++count);
    return *this;
  }
  // One block: its header (capacity, next page, next block) and its data.
  Request& Block(uint16_t capacity, uint16_t nextPage = 0, int16_t nextBlock = 0, uint8_t fill = 0xAB) {
    size_t at = bytes.size();
    bytes.resize(at + kBlockHeaderSize + capacity, fill);
    std::fill(bytes.begin() + long(at), bytes.begin() + long(at + kBlockHeaderSize), 0);
    StoreU32(bytes.data() + at, capacity);
    StoreU16(bytes.data() + at + TBlock::kCapacityAt, capacity);
    StoreU16(bytes.data() + at + TBlock::kClassAt, 7);
    StoreU16(bytes.data() + at + TBlock::kNextPageAt, nextPage);
    StoreU16(bytes.data() + at + TBlock::kNextBlockAt, uint16_t(nextBlock));
    return *this;
  }
};

// Free-block lists: entries of (page, base, first, [(size, next)...]).
struct Lists {
  Bytes bytes = Bytes(40, 0);
  uint16_t count = 0;

  Lists& Entry(uint16_t page, uint16_t base, int16_t first, std::vector<std::pair<uint16_t, int16_t>> blocks = {}) {
    StoreU16(bytes.data() + 36, ++count);
    size_t at = bytes.size();
    bytes.resize(at + 6 + 4 * blocks.size());
    StoreU32(bytes.data() + at, MakePageKey(page, base));
    StoreU16(bytes.data() + at + 4, uint16_t(first));
    at += 6;
    for (auto [size, next] : blocks) {
      StoreU16(bytes.data() + at, size);
      StoreU16(bytes.data() + at + 2, uint16_t(next));
      at += 4;
    }
    return *this;
  }
};

// Two objects: one chained from page 3 (base 5) to page 4, one on page 2 of base 6.
Request GoodRequest() {
  Request r;
  r.Object(MakeID(3, 0, 5)).Block(44, 4, 2, 0x11).Block(28, 0, 0, 0x22);
  r.Object(MakeID(2, 10, 6)).Block(12);
  return r;
}
Lists GoodLists() {
  Lists l;
  l.Entry(3, 5, 10, {{28, 20}, {60, -1}}).Entry(2, 6, -1);
  return l;
}

std::string Read(const Bytes& request, const Bytes* lists, TQueuedTransaction& out) {
  const char16_t* fault = ReadQueuedTransaction(request.data(), uint32_t(request.size()),
                                                lists ? lists->data() : nullptr, lists ? uint32_t(lists->size()) : 0, out);
  return fault ? platform::ToUtf8(fault) : "";
}

TEST(QueuedTransactionTest, ReadsChainsAcrossPagesAndTheFreeBlockLists) {
  Bytes request = GoodRequest().bytes;
  Bytes lists = GoodLists().bytes;
  TQueuedTransaction t;
  ASSERT_EQ(Read(request, &lists, t), "");
  ASSERT_EQ(t.m_ObjectCount, 2u);
  ASSERT_EQ(t.m_Objects.size(), 2u);
  const auto& chain = t.m_Objects[0].m_Blocks;
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(t.m_Objects[0].m_ID.GetBaseID(), 5);
  EXPECT_EQ(chain[0].m_PageID, 3);
  EXPECT_EQ(chain[0].m_BlockID, 0);
  EXPECT_EQ(chain[0].m_At, 52u);
  EXPECT_EQ(chain[0].m_Capacity, 44);
  EXPECT_EQ(chain[1].m_PageID, 4);  // the continuation from the head's next fields
  EXPECT_EQ(chain[1].m_BlockID, 2);
  EXPECT_EQ(chain[1].m_At, 52u + 64);
  EXPECT_EQ(request[chain[1].m_At + kBlockHeaderSize], 0x22);
  EXPECT_EQ(t.m_Objects[1].m_Blocks.size(), 1u);

  const TPageFreeList* entry = t.FindFreeList(3, 5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_FirstFree, 10);
  ASSERT_EQ(entry->m_Blocks.size(), 2u);
  EXPECT_EQ(entry->m_Blocks[1].m_FreeSize, 60);
  EXPECT_EQ(entry->m_Blocks[1].m_Next, -1);
  ASSERT_NE(t.FindFreeList(2, 6), nullptr);
  EXPECT_TRUE(t.FindFreeList(2, 6)->m_Blocks.empty());
  EXPECT_EQ(t.FindFreeList(2, 5), nullptr);

  // No lists at all is sound too; an empty request announces no object.
  EXPECT_EQ(Read(request, nullptr, t), "");
  EXPECT_TRUE(t.m_FreeLists.empty());
  EXPECT_EQ(Read(Request().bytes, nullptr, t), "");
  EXPECT_EQ(QueuedObjectCount(request.data(), uint32_t(request.size())), 2u);
  EXPECT_EQ(QueuedObjectCount(request.data(), 43), 0u);
}

TEST(QueuedTransactionTest, DamagedRequestsAreRefusedWhole) {
  struct Case {
    const char* what;
    Request request;
    Lists lists;
  };
  auto counted = [](uint32_t count) {
    Request r = GoodRequest();
    StoreU32(r.bytes.data() + 40, count);
    return r;
  };
  Request selfChain;
  selfChain.Object(MakeID(3, 0, 5)).Block(12, 3, 0);  // the block names itself next
  Request loop;
  loop.Object(MakeID(3, 0, 5)).Block(12, 4, 0).Block(12, 3, 0);  // back to the head
  Request offGrid;
  offGrid.Object(MakeID(3, 0, 5)).Block(40);
  Request pastPage;
  pastPage.Object(MakeID(3, 4090, 5)).Block(kMaxBlockCapacity);
  Request badNumber;
  badNumber.Object(MakeID(3, kSlotCount, 5)).Block(12);
  Request pageZero;
  pageZero.Object(MakeID(0, 0, 5)).Block(12);
  Request noNext;
  noNext.Object(MakeID(3, 0, 5)).Block(12, 4, -1);
  Request overlap;
  overlap.Object(MakeID(3, 0, 5)).Block(60).Object(MakeID(3, 2, 5)).Block(12);  // slots 0-4 and 2-3
  Request twice;  // the same block sent twice is not an overlap
  twice.Object(MakeID(3, 0, 5)).Block(12).Object(MakeID(3, 0, 5)).Block(12);

  Lists none;
  Lists descending;
  descending.Entry(3, 5, 20, {{12, 10}, {12, -1}});
  Lists overlapsItsNext;
  overlapsItsNext.Entry(3, 5, 10, {{60, 12}, {12, -1}});  // 10-14 runs into 12
  Lists covers;
  covers.Entry(3, 5, 0, {{12, -1}});  // the head block of the first object
  Lists freeOffGrid;
  freeOffGrid.Entry(3, 5, 10, {{30, -1}});
  Lists tooMany = GoodLists();
  StoreU16(tooMany.bytes.data() + 36, 999);
  Lists cut = GoodLists();
  cut.bytes.resize(cut.bytes.size() - 2);
  Lists short36;
  short36.bytes.resize(39);
  Lists pageZeroList;
  pageZeroList.Entry(0, 5, -1);

  const std::vector<Case> cases = {
      {"more objects than bytes", counted(1000), none},
      {"one object too many", counted(3), none},
      {"a chain naming itself", selfChain, none},
      {"a chain returning to its head", loop, none},
      {"capacity off the grid", offGrid, none},
      {"a block past the page", pastPage, none},
      {"a block number past the slots", badNumber, none},
      {"an object on page 0", pageZero, none},
      {"a chain going on to block -1", noNext, none},
      {"blocks overlapping", overlap, none},
      {"free list descending", GoodRequest(), descending},
      {"free block running into the next", GoodRequest(), overlapsItsNext},
      {"free block over an object's block", GoodRequest(), covers},
      {"free block off the grid", GoodRequest(), freeOffGrid},
      {"more page entries than bytes", GoodRequest(), tooMany},
      {"a cut list", GoodRequest(), cut},
      {"lists without their count", GoodRequest(), short36},
      {"a list for page 0", GoodRequest(), pageZeroList},
  };
  for (const Case& c : cases) {
    TQueuedTransaction t;
    const Bytes* lists = c.lists.count || c.lists.bytes.size() != 40 ? &c.lists.bytes : nullptr;
    EXPECT_NE(Read(c.request.bytes, lists, t), "") << c.what;
    EXPECT_TRUE(t.m_Objects.empty() && t.m_FreeLists.empty()) << c.what;
  }
  TQueuedTransaction t;
  EXPECT_EQ(Read(twice.bytes, nullptr, t), "");
  EXPECT_EQ(t.m_Objects.size(), 2u);
  EXPECT_NE(ReadQueuedTransaction(nullptr, 0, nullptr, 0, t), nullptr);
}

// Every cut of a sound request or list is refused; flipped bits never lead a read
// past the bytes (ASan watches each copy in a block of its own size).
TEST(QueuedTransactionTest, TruncatedAndBitFlippedBytesNeverReadPastThem) {
  const Bytes request = GoodRequest().bytes;
  const Bytes lists = GoodLists().bytes;
  TQueuedTransaction t;
  for (size_t n = 0; n < request.size(); ++n) {
    Bytes cut(request.begin(), request.begin() + long(n));
    EXPECT_NE(Read(cut, &lists, t), "") << n;
  }
  for (size_t n = 1; n < lists.size(); ++n) {  // no bytes at all stands for no lists
    Bytes cut(lists.begin(), lists.begin() + long(n));
    EXPECT_NE(Read(request, &cut, t), "") << n;
  }
  std::mt19937 random(112);
  for (int i = 0; i < 3000; ++i) {
    Bytes r = request;
    Bytes l = lists;
    Bytes& target = i % 2 ? r : l;
    for (int flips = 1 + int(random() % 4); flips > 0; --flips)
      target[random() % target.size()] ^= uint8_t(1u << (random() % 8));
    if (Read(r, &l, t) != "") continue;
    for (const TQueuedObject& object : t.m_Objects)
      for (const TQueuedBlock& block : object.m_Blocks) {
        EXPECT_LE(block.m_At + kBlockHeaderSize + block.m_Capacity, r.size());
        EXPECT_LE(block.m_BlockID + SlotsOfCapacity(block.m_Capacity), kSlotCount);
      }
  }
}

}  // namespace
}  // namespace gnx
