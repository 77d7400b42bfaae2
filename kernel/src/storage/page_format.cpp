/*
 * Computes, stamps and compares page checksums, and checks a page's header against its place in
 * the file. A mark inside the stored checksum selects which of two weighted sums it is compared
 * with; newly stamped pages carry the mark. CheckPage returns null for an acceptable page, else a
 * text for the first mismatch.
 */
#include "gnx/page_format.h"

#include <algorithm>

namespace gnx {

namespace {

// The body's bytes, each signed times its index plus first, the 32-bit products added
// as unsigned; then the header terms.
uint64_t WeighedSum(const TPage& page, uint32_t first) {
  const uint8_t* body = page.m_Bytes + kPageHeaderSize;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < kPageSize - kPageHeaderSize; ++i) {
    // |b| <= 128 and i + first <= 65,504: the product fits 32 bits signed.
    int32_t product = int32_t(int8_t(body[i])) * int32_t(i + first);
    // A negative product adds its unsigned 32-bit form: byte 0xFF at index 0 with first 1 gives
    // -1, which adds 4,294,967,295.
    sum += uint32_t(product);
  }
  sum += uint64_t(int64_t(page.GetFirstFreeBlock()));
  sum += 2u * uint64_t(page.GetObjectCount());
  sum += 3u * uint64_t(page.GetPageNumber());
  sum += 4u * uint64_t(page.GetNextPage());
  return sum;
}

}  // namespace

uint64_t ComputePageChecksum(const TPage& page) { return (WeighedSum(page, 1) & ~kChecksumMark) | kChecksumMark; }

uint64_t ComputeFormerPageChecksum(const TPage& page) { return WeighedSum(page, 0); }

bool HasSoundChecksum(const TPage& page) {
  const uint64_t stored = page.GetChecksum();
  return stored == ((stored & kChecksumMark) ? ComputePageChecksum(page) : ComputeFormerPageChecksum(page));
}

void StampPageChecksum(TPage& page) { page.SetChecksum(ComputePageChecksum(page)); }

namespace {

bool IsAllZero(const TPage& page) {
  return std::all_of(page.m_Bytes, page.m_Bytes + kPageSize, [](uint8_t b) { return b == 0; });
}

}  // namespace

const char16_t* CheckPage(const TPage& page, const TPageExpectation& expected) {
  // An all-zero page gets past this test: its stored 0 has no mark, and the unmarked sum of zeros
  // is 0.
  if (!HasSoundChecksum(page)) return u"checksum does not match";
  if (page.GetPageNumber() != expected.pageNumber) {
    if (IsAllZero(page)) return nullptr;  // never written: a hole of the file
    return u"page number differs from its place in the file";
  }
  // Page 0 must carry base id 0, whichever database it belongs to.
  uint16_t base = expected.pageNumber == 0 ? 0 : expected.baseID;
  if (page.GetBaseID() != base && !(expected.pageNumber != 0 && IsAllZero(page)))
    return u"base id differs from the database's";
  int16_t firstFree = page.GetFirstFreeBlock();
  if (firstFree < kNoFreeBlock || firstFree >= int16_t(kSlotCount)) return u"first free block out of range";
  if (page.GetObjectCount() > kSlotCount) return u"object count out of range";
  if (page.GetNextPage() > expected.lastPage) return u"next page beyond the last page";
  return nullptr;
}

}  // namespace gnx
