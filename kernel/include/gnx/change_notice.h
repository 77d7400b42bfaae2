// The change notice a remote server sends over the notification connection (message
// code 38), and its application to this process's caches.
//
// Layout, little-endian, offsets from the message's first byte: u32 code 38 at 0 (the
// 40-byte request header, then 8 bytes not read), u32 page count P at 48, u32 object
// count N at 52, then N object identifiers of 8 bytes (page, block, base, flags as
// u16 each), then P changed pages (u16 page number, u16 base identifier).
//
// A notice comes from the network: one shorter than 56 + 8N + 4P bytes, or with a
// count above kMaxNoticeEntries, is refused whole and nothing of it is applied.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/object.h"
#include "gnx/object_id.h"
#include "gnxsys/mutex.h"

namespace gnx {

constexpr uint32_t kChangeNoticeCode = 38;
// The request that opens a notification connection, and its size.
constexpr uint32_t kNotificationRequestCode = 39;
constexpr uint32_t kRequestHeaderSize = 40;
// Where that request carries the connection number (u32).
constexpr uint32_t kConnectionNumberOffset = 36;
constexpr uint32_t kNoticePageCountOffset = 48;
constexpr uint32_t kNoticeObjectCountOffset = 52;
constexpr uint32_t kNoticeEntriesOffset = 56;
// More pages or objects than one notice may name (either count).
constexpr uint32_t kMaxNoticeEntries = 1u << 20;

struct TChangeNotice {
  struct TPage {
    uint16_t m_PageID;
    uint16_t m_BaseID;
  };
  std::vector<CObjectID> m_Objects;
  std::vector<TPage> m_Pages;
};

// The 40-byte request that opens the notification connection: code 39, the connection
// number at byte 36, every other byte 0.
std::vector<uint8_t> MakeNotificationRequest(uint16_t connectionNumber);

// The message's code (u32 at 0); 0 for a message shorter than 4 bytes.
uint32_t MessageCode(const uint8_t* data, uint32_t size);

// Reads a change notice. False, with notice emptied, when the message is not code 38,
// is shorter than its counts say, or a count is above kMaxNoticeEntries.
bool ParseChangeNotice(const uint8_t* data, uint32_t size, TChangeNotice& notice);

// The caches a notice changes, as the replication service reaches them.
class IChangeNoticeTarget {
 public:
  // The three locks, taken in this order: page cache, heap, client.
  virtual gnxsys::CMutex& GetPageCacheLock() = 0;
  virtual gnxsys::CMutex& GetHeapLock() = 0;
  virtual gnxsys::CMutex& GetClientLock() = 0;
  // The page cache.
  virtual bool IsPageLoaded(uint16_t pageID, uint16_t baseID) = 0;
  virtual void DropPage(uint16_t pageID, uint16_t baseID) = 0;
  // One collection pass of the object heap.
  virtual void CollectGarbage() = 0;
  // The object cache: the loaded object of that identifier, null when none; an object
  // that nothing points to is deleted (read again on its next use); a held one reloads
  // its persistent state, losing its in-memory changes.
  virtual CAnyObject* GetLoadedInstance(const CObjectID& id) = 0;
  virtual void DeleteInstance(CAnyObject* object) = 0;
  virtual void ReloadInstance(CAnyObject* object) = 0;
  // The client: its list of objects to update (taken empty when it has none; given
  // back only when it holds entries) and its caches-obsolete flag.
  virtual std::vector<CObjectID> TakeUpdateList() = 0;
  virtual void GiveUpdateList(std::vector<CObjectID> list) = 0;
  virtual void SetCachesObsolete() = 0;

 protected:
  ~IChangeNoticeTarget() = default;
};

// Applies the notice under the three locks, inside a hand-over from the kernel's
// thread (gnx/kernel_thread.h): the listed pages the cache holds are
// dropped, one collection pass runs, then each listed object that is loaded is
// deleted (nothing points to it) or reloaded (something does) and its identifier
// enters the client's update list; the caches are marked obsolete when any was.
void ApplyChangeNotice(const TChangeNotice& notice, IChangeNoticeTarget& target);

}  // namespace gnx
