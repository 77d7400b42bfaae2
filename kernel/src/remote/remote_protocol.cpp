/*
 * Turns requests to the server into byte messages with little-endian fields at fixed offsets, and
 * reads such fields back out of replies. A builder function works out the final length first and
 * returns an empty message when a text or the whole does not fit its length field. CBuilder then
 * supplies a zeroed buffer of that length, filled from offset 36 on, so bytes that are not written
 * go out as zeros. On the way back TReply judges a reply by its header, and its list and table
 * readers check a range against the reply's size before loading from it.
 */
#include "gnx/remote_protocol.h"

#include <limits>

#include "gnx/little_endian.h"

namespace gnx {

// An ID takes 8 bytes, four u16 in the order page, block, base, flags. LoadObjectID has to read
// the same order; lock records, unlock requests and the class table rely on it.
void StoreObjectID(uint8_t* at, const CObjectID& id) {
  StoreU16(at, id.GetPageID());
  StoreU16(at + 2, id.GetBlockID());
  StoreU16(at + 4, id.GetBaseID());
  StoreU16(at + 6, id.GetFlags());
}

CObjectID LoadObjectID(const uint8_t* at) {
  CObjectID id;
  id.SetPageID(LoadU16(at));
  id.SetBlockID(LoadU16(at + 2));
  id.SetBaseID(LoadU16(at + 4));
  id.SetFlags(LoadU16(at + 6));
  return id;
}

void TLockObject::Store(uint8_t* at) const {
  StoreObjectID(at, m_ObjectID);
  StoreU32(at + 8, m_Version);
}

TLockObject TLockObject::Load(const uint8_t* at) {
  TLockObject record;
  record.m_ObjectID = LoadObjectID(at);
  record.m_Version = LoadU32(at + 8);
  return record;
}

namespace remote {
namespace {

// Offsets and payload sizes are u32, so no message may be longer. Lengths that grow with a count
// are summed in 64 bits and compared with this before a buffer is allocated.
constexpr uint64_t kMaxMessage = std::numeric_limits<uint32_t>::max();

// Bytes of a text+0.
uint64_t TextSize(std::u16string_view text) { return 2 * uint64_t(text.size()) + 2; }
// Whether a text+0 fits a u16 length field.
bool FitsU16(std::u16string_view text) { return TextSize(text) <= 0xFFFF; }

// A zero-filled message of its final length, written at explicit offsets.
class CBuilder {
 public:
  // REQUIRES: length <= kMaxMessage and length >= 40.
  CBuilder(uint32_t code, uint64_t length, uint32_t payloadSize) : m_Bytes(length, 0) {
    // The payload size is the caller's figure, not one derived from the length: BuildReadPage
    // passes length - 40, BuildLockObjects passes 0 and BuildCommitObjects passes size + 12.
    StoreU32(&m_Bytes[TRequestHeader::kCodeAt], code);
    StoreU32(&m_Bytes[TRequestHeader::kPayloadSizeAt], payloadSize);
  }
  // The setters check no range, so the length given to the constructor must cover every write that
  // follows.
  void U8(uint32_t at, uint8_t v) { m_Bytes[at] = v; }
  void U16(uint32_t at, uint16_t v) { StoreU16(&m_Bytes[at], v); }
  void U32(uint32_t at, uint32_t v) { StoreU32(&m_Bytes[at], v); }
  void ID(uint32_t at, const CObjectID& id) { StoreObjectID(&m_Bytes[at], id); }
  void Bytes(uint32_t at, const uint8_t* data, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) m_Bytes[at + i] = data[i];
  }
  // The text's units, no 0 unit (the buffer is zero-filled, so a text+0 is this plus
  // two bytes left as they are). Returns the offset after the units.
  uint32_t Units(uint32_t at, std::u16string_view text) {
    for (char16_t unit : text) {
      U16(at, uint16_t(unit));
      at += 2;
    }
    return at;
  }
  // Steps over the two zero bytes after the units, so the result is where the next field starts:
  // "ab" at 38 gives 44.
  uint32_t Text(uint32_t at, std::u16string_view text) { return Units(at, text) + 2; }
  TMessage Take() { return std::move(m_Bytes); }

 private:
  TMessage m_Bytes;
};

}  // namespace

TMessage BuildPlain(uint32_t code) { return CBuilder(code, TRequestHeader::kSize, 0).Take(); }

TMessage BuildLogin(uint32_t languageID, std::u16string_view user, std::u16string_view password,
                    std::u16string_view host) {
  // User and host are counted with their 0 unit and may have 32766 units; the password goes
  // without one and may have 32767.
  if (!FitsU16(user) || !FitsU16(host) || 2 * uint64_t(password.size()) > 0xFFFF) return {};
  uint32_t l1 = uint32_t(TextSize(user)), l2 = uint32_t(2 * password.size()), l3 = uint32_t(TextSize(host));
  // For user "admin", a password of 3 units and host "pc" the parts take 12, 6 and 6 bytes, so
  // size is 56 and the message has 96 bytes. The host ends at offset 70 and the last 26 bytes stay
  // zero.
  uint32_t size = l1 + l2 + l3 + 32;
  CBuilder m(kLogin, 40 + uint64_t(size), size);
  m.U32(36, languageID);
  m.U16(40, uint16_t(l1));
  uint32_t at = m.Text(42, user);
  m.U16(at, uint16_t(l2));
  // Units rather than Text, because l2 counts no 0 unit and the host's length field has to follow
  // the last password unit directly.
  at = m.Units(at + 2, password);
  m.U16(at, uint16_t(l3));
  m.Text(at + 2, host);
  return m.Take();
}

TMessage BuildOpenDatabase(std::u16string_view name, std::u16string_view user, std::u16string_view password) {
  if (!FitsU16(name) || !FitsU16(user) || !FitsU16(password)) return {};
  uint32_t n = uint32_t(TextSize(name)), u = uint32_t(TextSize(user)), p = uint32_t(TextSize(password));
  uint32_t size = u + 24 + p + n;
  CBuilder m(kOpenDatabase, 40 + uint64_t(size), size);
  m.U16(36, uint16_t(n));
  uint32_t at = m.Text(38, name);
  m.U16(at, uint16_t(u));
  at = m.Text(at + 2, user);
  m.U16(at, uint16_t(p));
  m.Text(at + 2, password);
  return m.Take();
}

TMessage BuildCreateDatabase(uint16_t baseID, std::u16string_view name, std::u16string_view storage) {
  if (!FitsU16(name) || !FitsU16(storage)) return {};
  uint32_t n1 = uint32_t(TextSize(name)), n2 = uint32_t(TextSize(storage));
  // The second text has no length field: n1 tells where it starts, and the message ends exactly
  // with its 0 unit.
  CBuilder m(kCreateDatabase, 40 + uint64_t(n1) + n2, n1 + n2);
  m.U16(36, baseID);
  m.U16(38, uint16_t(n1));
  m.Text(m.Text(40, name), storage);
  return m.Take();
}

TMessage BuildLockCommitObjects(uint32_t transactionType, uint32_t transactionNumber, const uint8_t* records,
                                uint32_t count) {
  // The records end at 48 + 12 * count, so 16 zero bytes follow them. The bound on the length also
  // keeps the 32-bit size passed to Bytes from wrapping.
  uint64_t length = 12 * uint64_t(count) + 64;
  if (length > kMaxMessage) return {};
  CBuilder m(kLockCommitObjects, length, uint32_t(12 * uint64_t(count) + 24));
  m.U32(36, transactionType & 0xFFFF);
  m.U32(40, transactionNumber);
  m.U32(44, count);
  if (count) m.Bytes(48, records, count * TLockObject::kSize);
  return m.Take();
}

TMessage BuildCommitObjects(uint16_t transactionType, uint32_t recordCount, const uint8_t* stream, uint32_t size) {
  // The stream runs from offset 44 to the end of the message. The payload size is 8 more than
  // length - 40, so the two figures have to be changed separately.
  uint64_t length = uint64_t(size) + 44;
  if (length > kMaxMessage) return {};
  CBuilder m(kCommitObjects, length, uint32_t(uint64_t(size) + 12));
  m.U16(36, transactionType);
  m.U32(40, recordCount);
  if (size) m.Bytes(44, stream, size);
  return m.Take();
}

TMessage BuildUpdatePages(const std::vector<TPageFreeList>& pages) {
  constexpr uint64_t kMinLength = 48;
  if (pages.size() > 0xFFFF) return {};
  uint64_t length = 40;
  // A page takes 6 bytes plus 4 for each free block. No pages give 40 and one page without blocks
  // gives 46, both raised to 48; one page with one block already has 50.
  for (const TPageFreeList& page : pages) length += 6 + 4 * uint64_t(page.m_Blocks.size());
  if (length < kMinLength) length = kMinLength;
  if (length > kMaxMessage) return {};
  CBuilder m(kUpdatePages, length, uint32_t(length - 40));
  m.U16(36, uint16_t(pages.size()));
  uint32_t at = 40;
  for (const TPageFreeList& page : pages) {
    // The entry holds no block count: m_FirstFree and the m_Next links are all that shows how many
    // blocks belong to the page.
    m.U32(at, page.m_PageKey);
    m.U16(at + 4, uint16_t(page.m_FirstFree));
    at += 6;
    for (const TPageFreeList::TFreeBlock& block : page.m_Blocks) {
      m.U16(at, block.m_FreeSize);
      m.U16(at + 2, uint16_t(block.m_Next));
      at += 4;
    }
  }
  return m.Take();
}

// The base comes first here and the page second; BuildLockPage has the same size but the opposite
// order.
TMessage BuildReadPage(uint16_t baseID, uint16_t pageNumber) {
  CBuilder m(kReadPage, 44, 4);
  m.U16(36, baseID);
  m.U16(38, pageNumber);
  return m.Take();
}

TMessage BuildNewPage(uint32_t baseID) {
  CBuilder m(kNewPage, 40, 0);
  m.U32(36, baseID);
  return m.Take();
}

TMessage BuildTakeFreePage(uint32_t currentPage, uint16_t size, uint16_t baseID, bool modified) {
  CBuilder m(kTakeFreePage, 60, 20);
  m.U32(36, currentPage);
  m.U16(48, size);
  m.U16(50, baseID);
  m.U8(52, modified ? 1 : 0);
  return m.Take();
}

TMessage BuildLockObjects(const std::vector<TLockObject>& records) {
  uint64_t length = 40 + uint64_t(TLockObject::kSize) * records.size();
  if (length > kMaxMessage) return {};
  // The payload size stays 0 although records follow; their number is the count at 36.
  // BuildUnlockObjects does the same with bare 8-byte IDs.
  CBuilder m(kLockObjects, length, 0);
  m.U32(36, uint32_t(records.size()));
  uint8_t record[TLockObject::kSize];
  uint32_t at = 40;
  for (const TLockObject& lock : records) {
    lock.Store(record);
    m.Bytes(at, record, TLockObject::kSize);
    at += TLockObject::kSize;
  }
  return m.Take();
}

TMessage BuildUnlockObjects(const std::vector<CObjectID>& ids) {
  uint64_t length = 40 + 8 * uint64_t(ids.size());
  if (length > kMaxMessage) return {};
  CBuilder m(kUnlockObjects, length, 0);
  m.U32(36, uint32_t(ids.size()));
  uint32_t at = 40;
  for (const CObjectID& id : ids) {
    m.ID(at, id);
    at += 8;
  }
  return m.Take();
}

TMessage BuildLockPage(uint16_t pageNumber, uint16_t baseID) {
  CBuilder m(kLockPage, 44, 4);
  m.U16(36, pageNumber);
  m.U16(38, baseID);
  return m.Take();
}

TMessage BuildRegisterDatabase(std::u16string_view first, std::u16string_view second) {
  if (!FitsU16(first) || !FitsU16(second)) return {};
  uint32_t n1 = uint32_t(TextSize(first)), n2 = uint32_t(TextSize(second));
  // The texts start at 38, not 40, hence the - 2. For "ab" and "c", n1 is 6 and n2 is 4, so the
  // message has 48 bytes and the second text ends at 48.
  uint32_t size = n1 + n2 - 2;
  CBuilder m(kRegisterDatabase, 40 + uint64_t(size), size);
  m.U16(36, uint16_t(n1));
  m.Text(m.Text(38, first), second);
  return m.Take();
}

TMessage BuildCreateUser(const uint8_t* authenticator, uint32_t size, std::u16string_view user) {
  if (size > 0xFFFF || !FitsU16(user)) return {};
  uint32_t n = uint32_t(TextSize(user));
  CBuilder m(kCreateUser, 40 + uint64_t(size) + n, size + n);
  m.U16(36, uint16_t(size));
  if (size) m.Bytes(38, authenticator, size);
  m.Text(38 + size, user);
  return m.Take();
}

TMessage BuildNamed(uint32_t code, const std::u16string_view* name) {
  // Null and empty names differ: null gives 40 bytes with payload size 0, an empty name gives 42
  // bytes with payload size 2 for its 0 unit.
  if (!name) return CBuilder(code, 40, 0).Take();
  if (!FitsU16(*name)) return {};
  uint32_t n = uint32_t(TextSize(*name));
  CBuilder m(code, 40 + uint64_t(n), n);
  m.Text(36, *name);
  return m.Take();
}

TMessage BuildGroupAndUser(uint32_t code, std::u16string_view group, std::u16string_view user) {
  if (!FitsU16(group) || !FitsU16(user)) return {};
  uint32_t n1 = uint32_t(TextSize(group)), n2 = uint32_t(TextSize(user));
  CBuilder m(code, 40 + uint64_t(n1) + n2, n1 + n2);
  m.U16(36, uint16_t(n1));
  m.Text(m.Text(38, group), user);
  return m.Take();
}

TMessage BuildChangeAuthenticator(std::u16string_view user, const uint8_t* authenticator, uint32_t size) {
  if (size > 0xFFFF || !FitsU16(user)) return {};
  uint32_t n = uint32_t(TextSize(user));
  // Unlike in BuildCreateUser, the name comes first and both parts carry a length, so the
  // authenticator starts at 40 + n.
  CBuilder m(kChangeAuthenticator, 44 + uint64_t(n) + size, n + size + 4);
  m.U16(36, uint16_t(n));
  uint32_t at = m.Text(38, user);
  m.U16(at, uint16_t(size));
  if (size) m.Bytes(at + 2, authenticator, size);
  return m.Take();
}

TMessage BuildRename(uint32_t code, std::u16string_view oldName, std::u16string_view newName) {
  if (!FitsU16(oldName) || !FitsU16(newName)) return {};
  uint32_t n1 = uint32_t(TextSize(oldName)), n2 = uint32_t(TextSize(newName));
  CBuilder m(code, 42 + uint64_t(n1) + n2, n1 + n2 + 2);
  m.U16(36, uint16_t(n1));
  m.Text(m.Text(38, oldName), newName);
  return m.Take();
}

TMessage BuildChangeRights(uint32_t code, const CObjectID& object, uint32_t rights, uint32_t mask,
                           std::u16string_view name) {
  if (!FitsU16(name)) return {};
  uint32_t n = uint32_t(TextSize(name));
  CBuilder m(code, 60 + uint64_t(n), 20 + n);
  m.ID(36, object);
  m.U32(44, rights);
  m.U32(48, mask);
  m.Text(54, name);
  return m.Take();
}

TMessage BuildUserRightsOnObject(const CObjectID& object, bool flag, std::u16string_view user) {
  if (!FitsU16(user)) return {};
  uint32_t n = uint32_t(TextSize(user));
  CBuilder m(kUserRightsOnObject, 60 + uint64_t(n), 20 + n);
  m.ID(36, object);
  m.U8(52, flag ? 1 : 0);
  m.Text(54, user);
  return m.Take();
}

TMessage BuildGroupRightsOnObject(const CObjectID& object, uint32_t rightsOnEntry, std::u16string_view group) {
  if (!FitsU16(group)) return {};
  uint32_t n = uint32_t(TextSize(group));
  CBuilder m(kGroupRightsOnObject, 60 + uint64_t(n), 20 + n);
  m.ID(36, object);
  m.U32(44, rightsOnEntry);
  m.Text(54, group);
  return m.Take();
}

TMessage BuildRegisterClass(const CObjectID& classObjectID, uint16_t baseID) {
  CBuilder m(kRegisterClass, 56, 16);
  m.ID(36, classObjectID);
  m.U16(44, baseID);
  return m.Take();
}

TMessage BuildSetClass(const CObjectID& classObjectID, uint16_t baseID, uint32_t index) {
  CBuilder m(kSetClass, 56, 16);
  m.ID(36, classObjectID);
  m.U16(44, baseID);
  m.U32(48, index);
  return m.Take();
}

TMessage BuildRemoveClass(uint16_t index, uint16_t baseID) {
  CBuilder m(kRemoveClass, 40, 0);
  m.U16(36, index);
  m.U16(38, baseID);
  return m.Take();
}

}  // namespace remote

// The whole header must be there before its fields are read; then the code must be the request's
// own and the status 0.
bool TReply::IsAccepted(uint32_t code) const {
  return Holds(0, TRequestHeader::kSize) && U32(TRequestHeader::kCodeAt) == code &&
         U32(TRequestHeader::kStatusAt) == 0;
}

// Passes on the server's error code when it lies in 1000 to 1999: 1006 stays 1006, while 0 or 2500
// becomes 1001, as does a reply too short to hold the field.
uint32_t TReply::GetRefusalCode() const {
  constexpr uint32_t kFirstServerCode = 1000, kLastServerCode = 1999, kRefused = 1001;
  if (!Holds(TRequestHeader::kErrorCodeAt, 4)) return kRefused;
  uint32_t code = U32(TRequestHeader::kErrorCodeAt);
  return (code >= kFirstServerCode && code <= kLastServerCode) ? code : kRefused;
}

// Neither loader checks the range, so a caller has to ask Holds first.
uint16_t TReply::U16(uint32_t offset) const { return LoadU16(m_Data + offset); }
uint32_t TReply::U32(uint32_t offset) const { return LoadU32(m_Data + offset); }

bool TReply::ReadList(std::vector<std::u16string>& items) const {
  constexpr uint32_t kCountAt = 36, kItemsAt = 40, kLengthSize = 4;
  if (!Holds(kCountAt, 4)) return false;
  uint32_t count = U32(kCountAt);
  // Every item takes at least its length field: a count the reply cannot hold is
  // refused before anything is reserved.
  if (uint64_t(count) * kLengthSize > (m_Size > kItemsAt ? m_Size - kItemsAt : 0)) return false;
  // Items are collected apart, so a reply that breaks off halfway leaves the caller's list as it
  // was.
  std::vector<std::u16string> texts;
  texts.reserve(count);
  // Kept in 64 bits so that at + length cannot wrap when the reply claims a length near the u32
  // limit.
  uint64_t at = kItemsAt;
  for (uint32_t i = 0; i < count; ++i) {
    if (!Holds(uint32_t(at), kLengthSize)) return false;
    uint32_t length = U32(uint32_t(at));
    at += kLengthSize;
    if (at + length > m_Size) return false;
    std::u16string text;
    // The length is in bytes. An odd last byte is ignored, so length 5 yields at most two units,
    // and a 0 unit ends the text early; at still moves on by the full length.
    for (uint32_t k = 0; k + 1 < length; k += 2) {
      char16_t unit = char16_t(LoadU16(m_Data + at + k));
      if (unit == 0) break;
      text.push_back(unit);
    }
    texts.push_back(std::move(text));
    at += length;
  }
  // Adds to what items already holds, whereas ReadClassTable replaces its table.
  for (std::u16string& text : texts) items.push_back(std::move(text));
  return true;
}

bool TReply::ReadClassTable(uint16_t& count, std::vector<CObjectID>& table) const {
  constexpr uint32_t kCountAt = 46, kTableAt = 52;
  if (!Holds(kCountAt, 2)) return false;
  uint16_t classes = U16(kCountAt);
  // Both checks come before the outputs are touched, so a refused reply leaves count and table
  // unchanged. Three classes need the 24 bytes from 52 to 75.
  if (classes > remote::kMaxClassCount || !Holds(kTableAt, 8u * classes)) return false;
  table.clear();
  for (uint32_t i = 0; i < classes; ++i) table.push_back(LoadObjectID(m_Data + kTableAt + 8 * i));
  count = classes;
  return true;
}

}  // namespace gnx
