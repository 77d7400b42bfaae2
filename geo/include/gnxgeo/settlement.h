// The plain records of a map database's settlement, administrative, road, metro and
// parking layers. Each has a geometry (m_Geo, database type "geo") and a name or
// number (database type "inscription"); only the settlement builds a label of its own.
//
// Stored forms, little-endian, references 8 bytes, strings in the kernel's string form:
//   CSettlement   m_Geo, m_Name, m_District, m_Region, m_ID (u32), m_Type (i32)
//   CDistrict     m_Name (reference), m_Geo                      16 bytes
//   CUkrRegion    m_Geo, m_Name
//   CUkrDistrict  m_Geo, m_Name
//   CRoads        m_Geo, m_Number
//   CHighways     m_Geo, m_Number, m_InternationalNumber
//   CMetro        m_Name, m_Scheme (references), m_Geo          24 bytes
//   CParking      m_Name (reference), m_Geo                      16 bytes
// A form cut short reads as false with the record unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnx/string_table.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CSettlement : public CAnyObject {
 public:
  // A settlement of this kind is labelled by its name alone.
  static constexpr int32_t kNameOnly = 41100001;

  CSettlement() = default;
  ~CSettlement() override = default;

  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CStringTable& GetName() { return m_Name; }
  CStringTable& GetDistrict() { return m_District; }
  CStringTable& GetRegion() { return m_Region; }
  uint32_t GetID() const { return m_ID; }
  int32_t GetType() const { return m_Type; }
  // Under a change guard.
  void SetID(uint32_t id, int32_t type);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // The name; unless the type is kNameOnly, then " (", the district, " - " and the
  // region when the region is not empty, and ")". True.
  bool GetInscription(CString& text) override;

 private:
  CRef<CGeoType> m_Geo;
  CStringTable m_Name;
  CStringTable m_District;
  CStringTable m_Region;
  uint32_t m_ID = 0;
  int32_t m_Type = 0;

  GNX_MEMBERS(CSettlement);
};

// A record named by a referenced text, stored name first (districts and parkings).
class CDistrict : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CRef<CStringTable>& GetName() { return m_Name; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 16; }

 private:
  CRef<CGeoType> m_Geo;
  CRef<CStringTable> m_Name;

  GNX_MEMBERS(CDistrict);
};

class CParking : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CRef<CStringTable>& GetName() { return m_Name; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 16; }

 private:
  CRef<CGeoType> m_Geo;
  CRef<CStringTable> m_Name;

  GNX_MEMBERS(CParking);
};

class CMetro : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CRef<CStringTable>& GetName() { return m_Name; }
  CRef<CStringTable>& GetScheme() { return m_Scheme; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 24; }

 private:
  CRef<CGeoType> m_Geo;
  CRef<CStringTable> m_Name;
  CRef<CStringTable> m_Scheme;

  GNX_MEMBERS(CMetro);
};

// A region: its geometry and its name.
class CUkrRegion : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CStringTable& GetName() { return m_Name; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 private:
  CRef<CGeoType> m_Geo;
  CStringTable m_Name;

  GNX_MEMBERS(CUkrRegion);
};

// A district of a region: its geometry and its name.
class CUkrDistrict : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CStringTable& GetName() { return m_Name; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 private:
  CRef<CGeoType> m_Geo;
  CStringTable m_Name;

  GNX_MEMBERS(CUkrDistrict);
};

class CRoads : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CStringTable& GetNumber() { return m_Number; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 private:
  CRef<CGeoType> m_Geo;
  CStringTable m_Number;

  GNX_MEMBERS(CRoads);
};

class CHighways : public CAnyObject {
 public:
  CRef<CGeoType>& GetGeo() { return m_Geo; }
  CStringTable& GetNumber() { return m_Number; }
  CStringTable& GetInternationalNumber() { return m_InternationalNumber; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 private:
  CRef<CGeoType> m_Geo;
  CStringTable m_Number;
  CStringTable m_InternationalNumber;

  GNX_MEMBERS(CHighways);
};

}  // namespace gnx
