#include "gnx/page_cache.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "storage_doubles.h"

namespace gnx {
namespace {

// A database whose pages are made up: page n reads as its number in the header and
// n in every byte of its body; reads are counted and a write is a failure of the test
// (the cache never writes pages of its own accord).
class FakeProxy : public CDatabaseProxy {
 public:
  explicit FakeProxy(uint16_t base) { m_BaseID = base; }
  void ReadPage(uint16_t n, TPage* frame) override {
    ++m_Reads;
    if (n == m_Refused) CClient::RaiseException(this, u"internal.test.refused", u"%S", u"refused");
    std::memset(frame->m_Bytes, uint8_t(n), kPageSize);
    std::memset(frame->m_Bytes, 0, kPageHeaderSize);
    frame->SetPageNumber(n);
    frame->SetBaseID(m_BaseID);
  }
  bool WritePage(uint16_t, TPage*) override {
    ADD_FAILURE() << "the cache wrote a page";
    return false;
  }
  void WriteDatabase(TPage& page0, const std::vector<TPage*>& modified) override {
    m_Written.clear();
    for (TPage* p : modified) {
      m_Written.push_back(p->GetPageNumber());
      p->RemoveFlags(kPageModified);
    }
    page0.RemoveFlags(kPageModified);
  }
  int m_Reads = 0;
  int m_Refused = -1;
  std::vector<uint16_t> m_Written;
};

class PageCacheTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    Register(m_Proxy);
  }
  // The page numbers in recency order.
  std::vector<uint16_t> Order() {
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < m_Cache->GetUsedCount(); ++i) out.push_back(m_Cache->GetPageAt(i)->GetPageNumber());
    return out;
  }
  FakeProxy m_Proxy{3};
};

TEST_F(PageCacheTest, SizeComesFromTheCacheSetting) {
  struct Case {
    const char* ini;  // null: no file
    uint32_t frames;
    const char* after;  // the file afterwards; null: no file
  } cases[] = {
      {nullptr, 128, nullptr},
      {"Heap size = 4194304\r\n", 128, "Heap size = 4194304\r\nCache L2 size = 8388608\r\n"},
      {"Cache L2 size = 0\r\n", 128, "Cache L2 size = 8388608\r\n"},
      {"Cache L2 size = 1000000\r\n", 15, "Cache L2 size = 1000000\r\n"},
      {"Cache L2 size = 131072\r\n", 8, "Cache L2 size = 131072\r\n"},  // never fewer than 8
      {"Cache L2 size = 100\r\n", 8, "Cache L2 size = 100\r\n"},
  };
  for (const Case& c : cases) {
    std::string path = m_Folder.File("memory.ini");
    std::remove(path.c_str());
    if (c.ini) m_Folder.Write("memory.ini", c.ini);
    CPageCache& cache = MakeCache(0);
    EXPECT_EQ(cache.GetPageCount(), c.frames) << (c.ini ? c.ini : "no file");
    EXPECT_EQ(cache.GetHeadroomCount(), c.frames * CPageCache::kHeadroomFactor);
    if (c.after) {
      EXPECT_EQ(m_Folder.Read("memory.ini"), c.after);
    } else {
      EXPECT_EQ(access(path.c_str(), F_OK), -1);
    }
    cache.Initialize(nullptr, 50);  // once only
    EXPECT_EQ(cache.GetPageCount(), c.frames);
  }
}

TEST_F(PageCacheTest, PagesAreFoundOnceAndKeptInRecencyOrder) {
  CPageCache& cache = MakeCache(8);
  TPage* first = cache.GetPage(1, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Bytes[100], 1);
  cache.GetPage(2, 3);
  cache.GetPage(3, 3);
  EXPECT_EQ(Order(), (std::vector<uint16_t>{3, 2, 1}));
  EXPECT_EQ(cache.GetPage(1, 3), first);  // the same frame, now at index 0
  EXPECT_EQ(Order(), (std::vector<uint16_t>{1, 3, 2}));
  EXPECT_EQ(m_Proxy.m_Reads, 3);
  EXPECT_TRUE(cache.IsPageLoaded(2, 3));
  EXPECT_FALSE(cache.IsPageLoaded(2, 4));

  EXPECT_EQ(cache.GetPage(1, 9), nullptr);  // no proxy has base 9
  TPage* scratch = cache.GetPage(-1, 3);    // a frame only: neither read nor indexed
  EXPECT_EQ(m_Proxy.m_Reads, 3);
  EXPECT_EQ(cache.GetPageAt(0), scratch);
  EXPECT_EQ(cache.GetUsedCount(), 4u);

  // A read that raises leaves no page behind.
  m_Proxy.m_Refused = 7;
  EXPECT_ANY_THROW(cache.GetPage(7, 3));
  EXPECT_FALSE(cache.IsPageLoaded(7, 3));
  EXPECT_EQ(cache.GetUsedCount(), 4u);
}

// A prefetch is no use of a page: it reads none from the database, moves none to the
// front, and takes any identifier, also one no block could have, without raising.
TEST_F(PageCacheTest, APrefetchReadsNoPageAndLeavesTheRecency) {
  CPageCache& cache = MakeCache(8);
  cache.GetPage(1, 3);
  cache.GetPage(2, 3);
  const struct {
    uint16_t page, block, base;
  } asked[] = {{1, 0, 3}, {1, 0xFFFF, 3}, {0, 5, 3}, {5, 5, 3}, {1, 5, 9}};
  for (const auto& a : asked) EXPECT_NO_THROW(cache.PrefetchBlock(a.page, a.block, a.base));
  // A page's run of blocks likewise, the page looked up once.
  const uint16_t blocks[] = {0, 5, 0xFFFF, 1};
  for (const auto& a : asked) EXPECT_NO_THROW(cache.PrefetchBlocks(a.page, blocks, 4, a.base));
  EXPECT_NO_THROW(cache.PrefetchBlocks(1, blocks, 0, 3));
  EXPECT_EQ(Order(), (std::vector<uint16_t>{2, 1}));
  EXPECT_EQ(m_Proxy.m_Reads, 2);
  EXPECT_FALSE(cache.IsPageLoaded(5, 3));
}

TEST_F(PageCacheTest, ReleasedFramesAreLinkedByIndex) {
  CPageCache& cache = MakeCache(8);
  TPage* a = cache.GetPage(1, 3);  // frame 0
  TPage* b = cache.GetPage(2, 3);  // frame 1
  cache.GetPage(3, 3);             // frame 2
  cache.DropPage(1, 3);
  cache.DropPage(2, 3);
  EXPECT_FALSE(cache.IsPageLoaded(1, 3));
  EXPECT_EQ(LoadU32(a->m_Bytes + 8), 0xFFFFFFFFu);  // the end of the list
  EXPECT_EQ(LoadU32(b->m_Bytes + 8), 0u);           // frame 0 follows frame 1
  EXPECT_EQ(cache.GetPage(4, 3), b);                // the last released goes first
  EXPECT_EQ(cache.GetPage(5, 3), a);
  EXPECT_EQ(Order(), (std::vector<uint16_t>{5, 4, 3}));
}

TEST_F(PageCacheTest, EvictionTakesTheOldestCleanPageAndNeverWrites) {
  CPageCache& cache = MakeCache(8);
  for (uint16_t n = 1; n <= 8; ++n) cache.GetPage(n, 3);
  cache.GetPage(1, 3)->AddFlags(kPageModified);  // the oldest but one, now dirty...
  for (uint16_t n = 2; n <= 8; ++n) cache.GetPage(n, 3);  // ...and the oldest again
  cache.GetPage(9, 3);
  EXPECT_TRUE(cache.IsPageLoaded(1, 3));   // the dirty page stays
  EXPECT_FALSE(cache.IsPageLoaded(2, 3));  // the oldest clean one went
  EXPECT_EQ(cache.GetUsedCount(), 8u);
}

TEST_F(PageCacheTest, LockedFramesAreNeverEvicted) {
  CPageCache& cache = MakeCache(8);
  for (uint16_t n = 1; n <= 8; ++n) cache.GetPage(n, 3)->AddFlags(n % 2 ? kPageLocked : kPageLockedInMemory);
  cache.GetPage(8, 3)->RemoveFlags(kPageLockedInMemory);  // index 0 is never taken anyway
  EXPECT_EQ(testing::Raised([&] { cache.GetPage(9, 3); }),
            "internal.gnx.CCacheL2.GetPage.enought_memory: Can't find unlocked page");
  for (uint16_t n = 1; n <= 8; ++n) EXPECT_TRUE(cache.IsPageLoaded(n, 3)) << n;
  EXPECT_EQ(cache.GetUsedCount(), 8u);
}

// Dirty pages wait for the ordered write: the cache grows into its headroom instead
// of writing them, and refuses once the headroom is spent.
TEST_F(PageCacheTest, DirtyPagesUseTheHeadroomUntilItIsSpent) {
  CPageCache& cache = MakeCache(8);
  const uint32_t capacity = 8 + cache.GetHeadroomCount();
  cache.GetPage(0, 3)->AddFlags(kPageLockedInMemory);  // as a connection leaves it
  for (uint16_t n = 1; n < capacity; ++n) cache.GetPage(n, 3)->AddFlags(kPageModified);
  EXPECT_EQ(cache.GetUsedCount(), capacity);
  EXPECT_EQ(testing::Raised([&] { cache.GetPage(capacity, 3); }),
            "internal.gnx.CCacheL2.GetPage.enought_memory: Can't find unlocked page");

  // The ordered write hands over every dirty page but page 0.
  cache.WriteDatabase(&m_Proxy);
  EXPECT_EQ(m_Proxy.m_Written.size(), capacity - 1);
  cache.GetPage(capacity, 3);  // clean pages can go again
  EXPECT_EQ(cache.GetUsedCount(), capacity);

  for (uint16_t n = 2; n <= 6; ++n) cache.GetPage(n, 3)->AddFlags(kPageModified);
  cache.Rollback();  // the dirty pages leave unwritten
  for (uint16_t n = 2; n <= 6; ++n) EXPECT_FALSE(cache.IsPageLoaded(n, 3)) << n;
  EXPECT_TRUE(cache.IsPageLoaded(7, 3));
  EXPECT_EQ(cache.GetUsedCount(), capacity - 5);
  cache.Clear();
  EXPECT_EQ(cache.GetUsedCount(), 0u);
  EXPECT_FALSE(cache.IsPageLoaded(7, 3));
  EXPECT_EQ(cache.GetPage(7, 3)->m_Bytes[100], 7);
}

TEST_F(PageCacheTest, ClassOfAStoredObjectComesFromItsDatabasesTable) {
  CPageCache& cache = MakeCache(8);
  struct Stored : CAnyObject {};
  Stored* object = new Stored;
  object->GetObjectID()->SetPageID(2);
  object->GetObjectID()->SetBlockID(5);
  object->GetObjectID()->SetBaseID(3);
  EXPECT_EQ(cache.GetClassObjID(object), 0);  // not stored
  MarkStored(object);
  TPage* page = cache.GetPage(2, 3);
  StoreU16(page->m_Bytes + 32 + 16 * 5 + 6, 12);  // the head block's class index
  CObjectID entry;
  entry.SetPageID(40);
  entry.SetBlockID(1);
  m_Proxy.GetStartup()->SetClassEntry(12, entry);  // the fake never connects
  EXPECT_EQ(cache.GetClassObjID(object), entry.GetID());
  delete object;
}

}  // namespace
}  // namespace gnx
