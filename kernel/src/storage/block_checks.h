// What the object store trusts of a page before it follows a block header: every
// header it reads passes through here, so a damaged page raises
// "internal.CCacheL2.GetPage.bad_objectid" instead of leading a read or a write out
// of the page or round a chain forever.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "gnx/lock.h"
#include "gnx/page_block.h"
#include "gnxsys/mutex.h"

namespace gnx::block_checks {

// Raises the damaged-identifier error with what was found; never returns. The refusal
// note (gnx/database_refusal.h) names the database of the blocks this thread had last.
[[noreturn]] void RaiseBadBlock(const char16_t* what, uint32_t page, uint32_t block);
// The database whose blocks this thread is about to read or change.
void HaveBlocksOf(uint16_t baseID);

// The block at that slot when its header lies on the slot grid inside the page
// (capacity 16 k + 12, not past the slot area); raises otherwise.
TBlock Checked(TPage& page, int32_t block);
// A used block: Checked, and a class index of the class table.
TBlock CheckedUsed(TPage& page, int32_t block);
// Whether CheckedUsed would pass the block, without raising: a reader that can leave
// the block to a later checked read asks this.
bool IsSoundUsed(TPage& page, int32_t block);
// A free block: Checked, and its size equal to its capacity.
TBlock CheckedFree(TPage& page, int32_t block);

// The blocks a chain walk has passed; a second visit of one raises. Each block is
// visited once, so a walk ends after at most every block of the pages it reaches.
class TChainWalk {
 public:
  void Visit(uint16_t page, uint16_t block);

 private:
  std::unordered_set<uint32_t> m_Seen;
};

}  // namespace gnx::block_checks
