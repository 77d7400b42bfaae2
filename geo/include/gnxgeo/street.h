// CStreet: a street of a map database: its identifier (the addresses' m_Street1 and
// m_Street2 name it, and the street layer has an index "m_ID" on it), its name, an
// optional zone shown after the name, its geometry and the array of its house numbers
// (CAddress records). The street sorts its numbers in house-number order and splits
// them into an even and an odd side by the parity of each number's own part on this
// street (the first part on the address's first street, the second on its second).
//
// The three position lists (sorted, even, odd) live in memory only: built on demand,
// rebuilt when the count of addresses has changed since, never stored.
//
// Stored form: m_ID (i32), then the references m_Name, m_Zone, m_Geo, m_Addresses
// (8 bytes each); 36 bytes. CStreetEx puts its settlement identifier (i32) in front.
// A form cut short reads as false with the street unchanged.
//
// CStreetInscrip: a geometry value that writes a street name along a line (type
// 0x10010000); stored as the references m_Name and m_Geo (16 bytes).
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/array.h"
#include "gnx/reference.h"
#include "gnx/string_table.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CAddress;

class CStreet : public CAnyObject {
 public:
  CStreet() = default;
  ~CStreet() override = default;

  int32_t GetID() const { return m_ID; }
  // Under a change guard.
  void SetID(int32_t id);
  CRef<CStringTable>& GetName() { return m_Name; }
  CRef<CStringTable>& GetZone() { return m_Zone; }
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  // The array of house numbers; an empty reference gets a new, empty array.
  CAnyArray* GetAddresses() { return m_Addresses.Get(); }

  // The count of house numbers (0 without an array).
  int32_t GetAddressCount();
  // The lengths of the even and odd lists (built when needed).
  int32_t GetEvenAddressCount();
  int32_t GetOddAddressCount();
  // The i-th address in house-number order once the street is sorted, else in stored
  // order; null when i is not below the count.
  CAddress* GetAddress(uint32_t i);
  // The first address, in stored order, whose whole number text equals number without
  // regard to case; null when none does.
  CAddress* GetAddress(const char16_t* number);
  CAddress* GetEvenAddress(uint32_t i);
  CAddress* GetOddAddress(uint32_t i);
  // Builds the sorted list (Shell sort by the house-number order); nothing when it
  // exists and covers every address.
  void SortAddresses();

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredBytes; }
  // The name ("inscription" field), then " (zone)" when the zone is set and not
  // empty; false when the name gives no inscription.
  bool GetInscription(CString& text) override;

  static constexpr uint32_t kStoredBytes = 36;

 protected:
  bool WriteStreet(CStream* stream);
  bool ReadStreet(CStream* stream);

 private:
  // Positions into m_Addresses. 32-bit, so that a street of any length is listed.
  using TPositions = std::vector<int32_t>;

  CAddress* AddressAt(int32_t position);
  void ClearLists();
  // Forgets lists that no longer cover every address.
  void DropStaleLists();
  void BuildSides();
  CAddress* ListAt(const TPositions& list, uint32_t i);

  CRef<CGeoType> m_Geo;
  int32_t m_ID = 0;
  CRef<CStringTable> m_Name;
  CRef<CStringTable> m_Zone;
  CRef<CAnyArray> m_Addresses;
  TPositions m_IndexAddress;
  TPositions m_IndexEvenAddress;
  TPositions m_IndexOddAddress;
  bool m_Sorted = false;
  bool m_Sided = false;
  uint32_t m_ListedCount = 0;  // the count of addresses the lists were built from

  GNX_MEMBERS(CStreet);
};

// A street of a map whose settlements have streets of their own: its label puts the
// settlement's name in front.
class CStreetEx : public CStreet {
 public:
  CStreetEx() = default;
  ~CStreetEx() override = default;

  int32_t GetSettlementID() const { return m_SettlementID; }
  void SetSettlementID(int32_t id);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredBytes + 4; }
  // The settlement's name, a blank and the street's name, found through the layer
  // "Settlments" of the database's "Basic Maps"; the street's name alone when the
  // settlement is not found or has no name; the zone is not shown. False when the
  // result is empty.
  bool GetInscription(CString& text) override;

 private:
  int32_t m_SettlementID = 0;

  GNX_MEMBERS(CStreetEx);
};

class CStreetInscrip : public CGeoType {
 public:
  static constexpr int32_t kType = 0x10010000;

  CStreetInscrip() = default;
  ~CStreetInscrip() override = default;

  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CRef<CStringTable>& GetName() { return m_Name; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 16; }
  // The bounds of m_Geo; false without one.
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kType; }
  // The name along the line (a converted copy of it when the parameters carry an
  // object projection); true.
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;

 private:
  CRef<CGeoType> m_Geo;
  CRef<CStringTable> m_Name;

  GNX_MEMBERS(CStreetInscrip);
};

}  // namespace gnx
