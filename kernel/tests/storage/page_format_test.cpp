/*
 * Pins the byte layout of a page's header, the arithmetic of its checksum and the verdicts of
 * CheckPage, which returns null for a page it accepts and a fault text otherwise. The tests start
 * from a zeroed page, where each term of the sum shows alone, or from a filled and stamped one.
 * The damage tests then either stamp again, so that only a field check can object, or keep the old
 * sum, so that the sum must. The triple given to CheckPage is the expected page number, the
 * expected base and the last page's number.
 */
#include "gnx/page_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>

namespace gnx {
namespace {

std::unique_ptr<TPage> ZeroPage() {
  auto page = std::make_unique<TPage>();
  std::memset(page->m_Bytes, 0, kPageSize);
  return page;
}

// A page as the object store leaves it: a header, some objects' bytes, a stamped sum.
std::unique_ptr<TPage> UsedPage(uint16_t number, uint16_t base) {
  auto page = ZeroPage();
  page->SetPageNumber(number);
  page->SetBaseID(base);
  page->SetObjectCount(3);
  page->SetFirstFreeBlock(7);
  page->SetNextPage(2);
  page->SetFlags(kPageCluster);
  // Byte 32 gets 992 mod 256 = 224. A body of zeros would give the current and the former
  // weighting nothing to differ on.
  for (uint32_t i = 32; i < kPageSize; i += 97) page->m_Bytes[i] = uint8_t(i * 31);
  // Stamped last, because the sum covers fields and bytes set above.
  StampPageChecksum(*page);
  return page;
}

// Multi-byte values have differing bytes, so a swapped order or a shifted offset shows. The signed
// -2 is stored as FE FF, and the two flags together make the 0x50 at byte 24.
TEST(PageFormatTest, HeaderFieldsLieLittleEndianAtTheirOffsets) {
  auto page = ZeroPage();
  page->SetChecksum(0x0807060504030201ull);
  page->SetPageNumber(0x0A09);
  page->SetObjectCount(0x0E0D);
  page->SetFirstFreeBlock(-2);
  page->SetNextPage(0x1413);
  page->SetBaseID(0x1615);
  page->SetFlags(kPageModified | kPageLockedInMemory);
  const uint8_t golden[32] = {1, 2, 3, 4, 5, 6, 7, 8, 0x09, 0x0A, 0, 0, 0x0D, 0x0E, 0, 0,
                              0xFE, 0xFF, 0x13, 0x14, 0x15, 0x16, 0, 0, 0x50, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(page->m_Bytes, golden, sizeof(golden)));
  EXPECT_EQ(page->GetChecksum(), 0x0807060504030201ull);
  EXPECT_EQ(page->GetPageNumber(), 0x0A09);
  EXPECT_EQ(page->GetObjectCount(), 0x0E0D);
  EXPECT_EQ(page->GetFirstFreeBlock(), -2);
  EXPECT_EQ(page->GetNextPage(), 0x1413);
  EXPECT_EQ(page->GetBaseID(), 0x1615);
  EXPECT_TRUE(page->HasFlags(kPageModified));
  page->RemoveFlags(kPageModified);
  page->AddFlags(kPageLocked);
  EXPECT_EQ(page->GetFlags(), kPageLocked | kPageLockedInMemory);
}

// Body bytes count as signed and weigh their offset minus 31: 0x80 at 34 gives -128 * 3 = -384,
// kept in 32 bits as 0xFFFFFE80. Of the header, first free weighs 1, object count 2, page number 3
// and next page 4, so "terms add" is 2 * 2 + 3 + 4 = 11.
TEST(PageFormatTest, ChecksumTerms) {
  struct Case {
    const char* what;
    void (*set)(TPage&);
    uint64_t sum;
  } cases[] = {
      {"zero page", [](TPage&) {}, 0},
      {"0xFF at 33", [](TPage& p) { p.m_Bytes[33] = 0xFF; }, 0xFFFFFFFEull},
      {"byte at 32 weighs 1", [](TPage& p) { p.m_Bytes[32] = 0x7F; }, 127},
      {"last byte", [](TPage& p) { p.m_Bytes[kPageSize - 1] = 1; }, 65504},
      {"0x80 at 34", [](TPage& p) { p.m_Bytes[34] = 0x80; }, 0xFFFFFE80ull},
      {"largest product", [](TPage& p) { p.m_Bytes[kPageSize - 1] = 0x80; }, uint32_t(-128 * 65504)},
      {"no free block: the sum keeps 63 bits", [](TPage& p) { p.SetFirstFreeBlock(-1); }, ~kChecksumMark},
      {"first free", [](TPage& p) { p.SetFirstFreeBlock(5); }, 5},
      {"object count", [](TPage& p) { p.SetObjectCount(5); }, 10},
      {"page number", [](TPage& p) { p.SetPageNumber(7); }, 21},
      {"next page", [](TPage& p) { p.SetNextPage(9); }, 36},
      {"terms add", [](TPage& p) { p.m_Bytes[33] = 2; p.SetPageNumber(1); p.SetNextPage(1); }, 11},
      {"bytes left out", [](TPage& p) {
         // The stored sum, the reserved words, the base and the flags add nothing, so flags can
         // change without a new stamp.
         p.SetChecksum(~0ull);
         p.m_Bytes[10] = p.m_Bytes[11] = p.m_Bytes[14] = p.m_Bytes[15] = 0xFF;
         for (int i = 20; i < 32; ++i) p.m_Bytes[i] = 0xFF;
       }, 0},
  };
  for (const Case& c : cases) {
    auto page = ZeroPage();
    c.set(*page);
    EXPECT_EQ(ComputePageChecksum(*page), c.sum | kChecksumMark) << c.what;
  }
  auto page = ZeroPage();
  page->m_Bytes[33] = 0xFF;
  StampPageChecksum(*page);
  EXPECT_EQ(page->GetChecksum(), kChecksumMark | 0xFFFFFFFEull);
  EXPECT_EQ(LoadU32(page->m_Bytes), 0xFFFFFFFEu);
  EXPECT_EQ(LoadU32(page->m_Bytes + 4), 0x80000000u);
}

// Pages written before the mark carry the sum that weighed byte 32 by 0, without the
// mark: they are still read, and a change elsewhere in them is still refused.
TEST(PageFormatTest, PagesWithTheFormerSumAreStillRead) {
  auto page = ZeroPage();
  page->m_Bytes[33] = 0xFF;
  page->m_Bytes[32] = 0x7F;
  // Byte 33 holds -1 and weighs 1 here, not 2, while byte 32 adds nothing: -1 in 32 bits.
  EXPECT_EQ(ComputeFormerPageChecksum(*page), 0xFFFFFFFFull);
  auto former = UsedPage(5, 3);
  former->SetChecksum(ComputeFormerPageChecksum(*former));
  ASSERT_EQ(former->GetChecksum() & kChecksumMark, 0u);
  EXPECT_EQ(CheckPage(*former, {5, 3, 9}), nullptr);
  former->m_Bytes[4000] ^= 0x01;
  EXPECT_NE(CheckPage(*former, {5, 3, 9}), nullptr);
  // A page of the current form is not taken by the former sum, nor the other way.
  auto current = UsedPage(5, 3);
  // The mark selects the sum to compare with: without it, this value is held against the former
  // one.
  current->SetChecksum(current->GetChecksum() & ~kChecksumMark);
  EXPECT_NE(CheckPage(*current, {5, 3, 9}), nullptr);
  former = UsedPage(5, 3);
  former->SetChecksum(ComputeFormerPageChecksum(*former) | kChecksumMark);
  EXPECT_NE(CheckPage(*former, {5, 3, 9}), nullptr);
}

TEST(PageFormatTest, CheckPageAcceptsSoundPagesAndHoles) {
  auto page = UsedPage(5, 3);
  EXPECT_EQ(CheckPage(*page, {5, 3, 9}), nullptr);
  auto hole = ZeroPage();
  // Accepted as page 6 although its number and base are 0 and its sum lacks the mark.
  EXPECT_EQ(CheckPage(*hole, {6, 3, 9}), nullptr);
  auto page0 = UsedPage(0, 0);
  EXPECT_EQ(CheckPage(*page0, {0, 3, 9}), nullptr);  // page 0 carries base 0
}

// Limits follow from the values: -1 still means no free block, slots end at kSlotCount - 1, and
// next page 10 exceeds the last page, 9.
TEST(PageFormatTest, CheckPageNamesEachDamage) {
  struct Case {
    const char* what;
    void (*damage)(TPage&);
  } cases[] = {
      {"page number", [](TPage& p) { p.SetPageNumber(4); }},
      {"base id", [](TPage& p) { p.SetBaseID(4); }},
      {"first free below -1", [](TPage& p) { p.SetFirstFreeBlock(-2); }},
      {"first free past the slots", [](TPage& p) { p.SetFirstFreeBlock(int16_t(kSlotCount)); }},
      {"object count", [](TPage& p) { p.SetObjectCount(kSlotCount + 1); }},
      {"next page past the last", [](TPage& p) { p.SetNextPage(10); }},
  };
  for (const Case& c : cases) {
    auto page = UsedPage(5, 3);
    c.damage(*page);
    StampPageChecksum(*page);  // only the field is wrong
    EXPECT_NE(CheckPage(*page, {5, 3, 9}), nullptr) << c.what;
  }
  auto page = UsedPage(5, 3);
  page->m_Bytes[1000] ^= 0x10;
  EXPECT_NE(CheckPage(*page, {5, 3, 9}), nullptr) << "body bit without a new sum";
}

// Every change of one byte (each single-bit flip, and other values) is caught, except
// in the bytes the sum leaves out and no check reads (the reserved words and the flags).
TEST(PageFormatTest, OneByteChangesAreCaught) {
  // Bytes 20 and 21, the base, are absent: the sum skips them, but CheckPage compares them itself.
  const std::set<uint32_t> unguarded = {10, 11, 14, 15, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  auto sound = UsedPage(5, 3);
  std::mt19937 random(14);
  std::vector<uint32_t> offsets;
  // The whole header and the first eight body bytes are tried at every run.
  for (uint32_t i = 0; i < 40; ++i) offsets.push_back(i);
  for (int i = 0; i < 250; ++i) offsets.push_back(random() % kPageSize);
  offsets.push_back(kPageSize - 1);
  auto page = std::make_unique<TPage>();
  for (uint32_t offset : offsets) {
    std::vector<uint8_t> changes;  // what the byte is xored with
    for (int bit = 0; bit < 8; ++bit) changes.push_back(uint8_t(1 << bit));
    for (uint8_t x : {0xFF, 0x80 | 0x01, 0x7F}) changes.push_back(x);
    // The lowest bit is forced on, since xor with 0 would leave the page sound and fail the test.
    changes.push_back(uint8_t(random() | 1));
    for (uint8_t change : changes) {
      std::memcpy(page->m_Bytes, sound->m_Bytes, kPageSize);
      page->m_Bytes[offset] ^= change;
      // Flipping the top bit of byte 7 clears the mark, so the page must then fail the former sum
      // too.
      const char16_t* fault = CheckPage(*page, {5, 3, 9});
      if (unguarded.count(offset))
        EXPECT_EQ(fault, nullptr) << offset;
      else
        ASSERT_NE(fault, nullptr) << "offset " << offset << " change " << int(change);
    }
  }
}

}  // namespace
}  // namespace gnx
