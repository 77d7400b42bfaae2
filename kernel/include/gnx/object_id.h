// CObjectID: the persistent identity of an object, 8 bytes.
//
// PageID names the page of the database file that holds the object's first block,
// BlockID the block in that page, BaseID the database. The fourth word holds the local
// flags in an object and the reference flags in a reference. An identifier exists when
// PageID or BlockID is not 0. In pointer form (flag 0x0040) the first 32 bits hold the
// target's 32-bit heap handle (gnx/handle.h) instead of PageID and BlockID.
#pragma once

#include <cstdint>

namespace gnx {

class CObjectID {
 public:
  CObjectID() : m_PageID(0), m_BlockID(0), m_BaseID(0), m_Flags(0) {}

  // All four words 0.
  void Clear() { m_PageID = m_BlockID = m_BaseID = m_Flags = 0; }

  // PageID, BlockID and BaseID equal; the fourth word is not compared.
  bool IsEqual(const CObjectID& other) const {
    return m_PageID == other.m_PageID && m_BlockID == other.m_BlockID && m_BaseID == other.m_BaseID;
  }
  bool IsEqual(const CObjectID* other) const { return other && IsEqual(*other); }

  // BaseID * 2^32 + PageID * 2^16 + BlockID; 0 when PageID is 0.
  int64_t GetID() const {
    if (m_PageID == 0) return 0;
    return (int64_t(m_BaseID) << 32) | (int64_t(m_PageID) << 16) | m_BlockID;
  }
  int64_t GetHashID() const { return GetID(); }

  // PageID = bits 16-31, BlockID = bits 0-15, BaseID = bits 32-47; flags unchanged.
  void SetID(int64_t id) {
    m_BlockID = static_cast<uint16_t>(id);
    m_PageID = static_cast<uint16_t>(id >> 16);
    m_BaseID = static_cast<uint16_t>(id >> 32);
  }

  bool IsExist() const { return m_PageID != 0 || m_BlockID != 0; }

  uint16_t GetPageID() const { return m_PageID; }
  uint16_t GetBlockID() const { return m_BlockID; }
  uint16_t GetBaseID() const { return m_BaseID; }
  uint16_t GetFlags() const { return m_Flags; }

  void SetPageID(uint16_t v) { m_PageID = v; }
  void SetBlockID(uint16_t v) { m_BlockID = v; }
  void SetBaseID(uint16_t v) { m_BaseID = v; }
  void SetFlags(uint16_t v) { m_Flags = v; }

  // The first 32 bits as one value: the handle of the pointer form.
  uint32_t GetLow32() const { return uint32_t(m_PageID) | (uint32_t(m_BlockID) << 16); }
  void SetLow32(uint32_t v) {
    m_PageID = static_cast<uint16_t>(v);
    m_BlockID = static_cast<uint16_t>(v >> 16);
  }

 private:
  uint16_t m_PageID;
  uint16_t m_BlockID;
  uint16_t m_BaseID;
  uint16_t m_Flags;
};
static_assert(sizeof(CObjectID) == 8);

}  // namespace gnx
