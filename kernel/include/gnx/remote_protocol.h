// The messages of the remote protocol: how this kernel talks to a database server in
// another process. Every message, request or reply, begins with the 40-byte header
// (TRequestHeader); a request's own fields begin at byte 36, inside the header, and
// go on from byte 40. Integers are little-endian; a text+0 is its UTF-16 units and one
// 0 unit, and a text length counts bytes (a text of n characters is 2n + 2 bytes).
// Buffers are zero-filled, so every byte a layout does not name is 0.
//
// The builders here make the exact bytes of each request; the reply readers check
// every field they take against the reply's size, since a reply comes from the
// network: a reply too short for its fields, or a list whose counts and lengths do
// not fit, is refused like a refusal of the server.
//
// Pure functions over bytes; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gnx/lock_object.h"
#include "gnx/object_id.h"

namespace gnx {

// The first 40 bytes of every message.
struct TRequestHeader {
  static constexpr uint32_t kSize = 40;
  static constexpr uint32_t kCodeAt = 0;
  static constexpr uint32_t kStatusAt = 20;       // reply: 0 done, else refused
  static constexpr uint32_t kErrorCodeAt = 24;    // reply: the kernel error code of a refusal
  static constexpr uint32_t kPayloadSizeAt = 32;  // request: as each message gives it
  static constexpr uint32_t kFirstFieldAt = 36;
};

// Message codes.
namespace remote {
constexpr uint32_t kLogin = 0;
constexpr uint32_t kDisconnect = 1;
constexpr uint32_t kOpenDatabase = 2;
constexpr uint32_t kCreateDatabase = 3;
constexpr uint32_t kLockCommitObjects = 4;
constexpr uint32_t kCommitObjects = 5;
constexpr uint32_t kUpdatePages = 6;
constexpr uint32_t kEndCommit = 7;
constexpr uint32_t kReadPage = 8;
constexpr uint32_t kNewPage = 9;
constexpr uint32_t kTakeFreePage = 10;
constexpr uint32_t kLockObjects = 11;
constexpr uint32_t kUnlockObjects = 12;
constexpr uint32_t kLockPage = 13;
constexpr uint32_t kListDatabases = 14;
constexpr uint32_t kListUnregisteredDatabases = 15;
constexpr uint32_t kRegisterDatabase = 16;
constexpr uint32_t kUserLanguage = 17;
constexpr uint32_t kCreateUser = 18;
constexpr uint32_t kCreateGroup = 19;
constexpr uint32_t kRemoveUser = 20;
constexpr uint32_t kRemoveGroup = 21;
constexpr uint32_t kAddUserToGroup = 22;
constexpr uint32_t kRemoveUserFromGroup = 23;
constexpr uint32_t kChangeAuthenticator = 24;
constexpr uint32_t kRenameUser = 25;
constexpr uint32_t kRenameGroup = 26;
constexpr uint32_t kChangeUserRights = 27;
constexpr uint32_t kChangeGroupRights = 28;
constexpr uint32_t kUserRightsOnObject = 29;
constexpr uint32_t kGroupRightsOnObject = 30;
constexpr uint32_t kListUsers = 31;
constexpr uint32_t kListGroups = 32;
constexpr uint32_t kListUserGroups = 33;
constexpr uint32_t kListGroupUsers = 34;
constexpr uint32_t kRegisterClass = 35;
constexpr uint32_t kSetClass = 36;
constexpr uint32_t kRemoveClass = 37;
constexpr uint32_t kUpdateNotification = 38;
constexpr uint32_t kNotificationRegistration = 39;

// "No current page" in the take-free-page request.
constexpr uint32_t kNoCurrentPage = 0xFFFFFFFF;
// The most class entries a class-table reply may carry (the table's 4,096 entries
// less the unused entry 0).
constexpr uint32_t kMaxClassCount = 4095;
// The page bytes of a read-page reply start here.
constexpr uint32_t kPageReplyAt = 36;
}  // namespace remote

// A lock record (gnx/lock_object.h): an object's identifier and the version counter
// of its head block as the sender read it; Store and Load are defined with the
// protocol's byte helpers.

// An object identifier as the protocol carries it (8 bytes).
void StoreObjectID(uint8_t* at, const CObjectID& id);
CObjectID LoadObjectID(const uint8_t* at);

// A page key: low 16 bits the page number, high 16 bits the base identifier.
inline uint32_t MakePageKey(uint16_t pageNumber, uint16_t baseID) {
  return uint32_t(pageNumber) | (uint32_t(baseID) << 16);
}

// One page of an update-pages request: its key, the first block of its free list
// (-1 when empty) and, in list order, each free block's free size and next block (-1
// after the last).
struct TPageFreeList {
  struct TFreeBlock {
    uint16_t m_FreeSize;
    int16_t m_Next;
  };
  uint32_t m_PageKey = 0;
  int16_t m_FirstFree = -1;
  std::vector<TFreeBlock> m_Blocks;
};

using TMessage = std::vector<uint8_t>;

// The request builders. Each answers the whole message, sized to its length; an
// empty message when a text or a count does not fit its length field (a u16 text
// length, a record count whose message would pass 4 GiB): such a request is never
// sent. Texts are taken as given, up to their size; a text+0 gets its 0 unit here.
namespace remote {

// Requests with no field of their own: 1, 7, 14, 15, 17, 31, 32 (40 bytes).
TMessage BuildPlain(uint32_t code);
// 0: the password travels as its units without a 0 unit.
TMessage BuildLogin(uint32_t languageID, std::u16string_view user, std::u16string_view password,
                    std::u16string_view host);
// 2: every text, the password too, as text+0.
TMessage BuildOpenDatabase(std::u16string_view name, std::u16string_view user, std::u16string_view password);
// 3
TMessage BuildCreateDatabase(uint16_t baseID, std::u16string_view name, std::u16string_view storage);
// 4: records holds count records of TLockObject::kSize bytes each.
TMessage BuildLockCommitObjects(uint32_t transactionType, uint32_t transactionNumber, const uint8_t* records,
                                uint32_t count);
// 5: the commit stream of size bytes.
TMessage BuildCommitObjects(uint16_t transactionType, uint32_t recordCount, const uint8_t* stream, uint32_t size);
// 6: at least 48 bytes.
TMessage BuildUpdatePages(const std::vector<TPageFreeList>& pages);
// 8
TMessage BuildReadPage(uint16_t baseID, uint16_t pageNumber);
// 9
TMessage BuildNewPage(uint32_t baseID);
// 10: currentPage kNoCurrentPage when there is none (modified is then false).
TMessage BuildTakeFreePage(uint32_t currentPage, uint16_t size, uint16_t baseID, bool modified);
// 11
TMessage BuildLockObjects(const std::vector<TLockObject>& records);
// 12
TMessage BuildUnlockObjects(const std::vector<CObjectID>& ids);
// 13
TMessage BuildLockPage(uint16_t pageNumber, uint16_t baseID);
// 16
TMessage BuildRegisterDatabase(std::u16string_view first, std::u16string_view second);
// 18
TMessage BuildCreateUser(const uint8_t* authenticator, uint32_t size, std::u16string_view user);
// 19, 20, 21, 34: one name as text+0 at 36. 33 without a user: user null, no text.
TMessage BuildNamed(uint32_t code, const std::u16string_view* name);
// 22, 23: group first, then user.
TMessage BuildGroupAndUser(uint32_t code, std::u16string_view group, std::u16string_view user);
// 24
TMessage BuildChangeAuthenticator(std::u16string_view user, const uint8_t* authenticator, uint32_t size);
// 25, 26
TMessage BuildRename(uint32_t code, std::u16string_view oldName, std::u16string_view newName);
// 27, 28
TMessage BuildChangeRights(uint32_t code, const CObjectID& object, uint32_t rights, uint32_t mask,
                           std::u16string_view name);
// 29: a user that is not named travels as the empty name (one 0 unit).
TMessage BuildUserRightsOnObject(const CObjectID& object, bool flag, std::u16string_view user);
// 30: rightsOnEntry is what the caller's rights variable holds.
TMessage BuildGroupRightsOnObject(const CObjectID& object, uint32_t rightsOnEntry, std::u16string_view group);
// 35
TMessage BuildRegisterClass(const CObjectID& classObjectID, uint16_t baseID);
// 36
TMessage BuildSetClass(const CObjectID& classObjectID, uint16_t baseID, uint32_t index);
// 37
TMessage BuildRemoveClass(uint16_t index, uint16_t baseID);

}  // namespace remote

// A received reply, read only through checked accessors.
class TReply {
 public:
  TReply(const uint8_t* data, uint32_t size) : m_Data(data), m_Size(data ? size : 0) {}

  const uint8_t* GetData() const { return m_Data; }
  uint32_t GetSize() const { return m_Size; }
  // Whether width bytes from offset lie inside the reply.
  bool Holds(uint32_t offset, uint32_t width) const { return uint64_t(offset) + width <= m_Size; }

  // A whole header whose code is code and whose status is 0.
  bool IsAccepted(uint32_t code) const;
  // The kernel error code of a refusal as this client raises it: the reply's code
  // when it lies in 1000-1999 (the server's own refusals); anything else - a missing
  // header, a code of another family, 0 - is 1001, so a peer can never choose the
  // level (a fatal or system code) at which this client raises.
  uint32_t GetRefusalCode() const;

  // The field at offset. REQUIRES: Holds(offset, width).
  uint16_t U16(uint32_t offset) const;
  uint32_t U32(uint32_t offset) const;

  // A list reply: the u32 count at 36, then from 40 each item a u32 byte length L and
  // L bytes holding a text+0 (taken up to its 0 unit). False, with items untouched,
  // when the header, the count or an item does not fit the reply; else the texts are
  // appended to items.
  bool ReadList(std::vector<std::u16string>& items) const;

  // A class-table reply (35, 36): the u16 count C at 46 and C identifiers from 52.
  // False when C is above remote::kMaxClassCount or the table passes the reply's end.
  bool ReadClassTable(uint16_t& count, std::vector<CObjectID>& table) const;

 private:
  const uint8_t* m_Data;
  uint32_t m_Size;
};

}  // namespace gnx
