/*
 * Guards reads of block headers in a page: each check tests a slot number or header field and
 * raises the damaged-identifier error when it fails. Checked does the common tests, and
 * CheckedUsed and CheckedFree add one each for their kind of block. HaveBlocksOf must run before
 * the checks on the same thread, because RaiseBadBlock takes the database for its refusal note
 * from there.
 */
#include "storage/block_checks.h"

#include <cstdlib>

#include "gnx/client.h"
#include "gnx/database_refusal.h"
#include "gnx/startup_record.h"

namespace gnx::block_checks {

namespace {
constexpr const char16_t* kBadIDKey = u"internal.CCacheL2.GetPage.bad_objectid";
constexpr const char16_t* kBadIDText = u"Попытка чтения/записи объекта по испорченному объектному идентификатору";
constexpr int32_t kNoBase = -1;
// Wider than a base ID, so that -1 can mean "none yet" while 0 stays a usable database number.
thread_local int32_t t_BlocksBase = kNoBase;
}  // namespace

void HaveBlocksOf(uint16_t baseID) { t_BlocksBase = baseID; }

void RaiseBadBlock(const char16_t* what, uint32_t page, uint32_t block) {
  if (t_BlocksBase != kNoBase) internal::NoteDatabaseRefusal(uint16_t(t_BlocksBase), TRefusalKind::kDamaged);
  CClient::RaiseException(nullptr, kBadIDKey, u"%S (%S: page %u, block %u)", kBadIDText, what, page, block);
  std::abort();  // not reached: internal errors throw
}

TBlock Checked(TPage& page, int32_t block) {
  // Tested before the cast to uint16_t, which would turn block -1 into 65535.
  if (block < 0 || block >= int32_t(kSlotCount)) RaiseBadBlock(u"block number outside the slots", page.GetPageNumber(), uint32_t(block));
  TBlock b(page, uint16_t(block));
  uint32_t capacity = b.GetCapacity();
  if ((capacity + kBlockHeaderSize) % kSlotSize != 0 || kBlockHeaderSize + capacity > b.RoomToPageEnd())
    RaiseBadBlock(u"block capacity off the slot grid or past the page", page.GetPageNumber(), uint32_t(block));
  return b;
}

TBlock CheckedUsed(TPage& page, int32_t block) {
  TBlock b = Checked(page, block);
  if (b.GetClassIndex() > kMaxClassIndex) RaiseBadBlock(u"class index outside the class table", page.GetPageNumber(), uint32_t(block));
  return b;
}

bool IsSoundUsed(TPage& page, int32_t block) {
  if (block < 0 || block >= int32_t(kSlotCount)) return false;
  TBlock b(page, uint16_t(block));
  const uint32_t capacity = b.GetCapacity();
  return (capacity + kBlockHeaderSize) % kSlotSize == 0 && kBlockHeaderSize + capacity <= b.RoomToPageEnd() &&
         b.GetClassIndex() <= kMaxClassIndex;
}

TBlock CheckedFree(TPage& page, int32_t block) {
  TBlock b = Checked(page, block);
  if (b.GetSize() != b.GetCapacity()) RaiseBadBlock(u"free block size differs from its capacity", page.GetPageNumber(), uint32_t(block));
  return b;
}

void TChainWalk::Visit(uint16_t page, uint16_t block) {
  // Page and block share one key: page 3, block 5 gives 0x00030005, so equal block numbers on
  // different pages stay distinct.
  if (!m_Seen.insert((uint32_t(page) << 16) | block).second) RaiseBadBlock(u"block chain returns to a block", page, block);
}

}  // namespace gnx::block_checks
