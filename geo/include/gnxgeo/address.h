// CAddress: a house number of a map database, a point record (type 0x1000 with the
// presentation bits 0x10010000) that knows the street it belongs to (m_Street1, the
// street's m_ID), the second street of a corner house (m_Street2), its number text and
// an optional geometry of the building (m_Geo), which answers the geometric questions
// when it is set.
//
// House-number model, read from the text's start: the first part is one or more digits
// followed by letters ('A'-'Z' and U+0410-U+0430: the capitals А-Я and the small а; any
// other character ends the part); directly after it a delimiter '/' or '-'; then the
// second part, digits followed by letters. Nothing after the second part is examined.
// Digit values are 16-bit, held at 0..32767 (a longer run of digits reads 32767), and
// -1 when the part is missing.
//
// Stored form: the point's form (x, y: i16 each), m_Street1 (i16), m_Street2 (i16), the
// number text (string form), m_Geo (8-byte reference). CAddressEx puts its settlement
// identifier (i32) in front. A form cut short reads as false with the record unchanged.
//
// Thread safety: none; the main thread only.
#pragma once

#include <cstdint>

#include "gnx/reference.h"
#include "gnx/string_table.h"
#include "gnxgeo/geo_point.h"

namespace gnx {

class CAddress : public CGeoPoint {
 public:
  static constexpr int32_t kPresentation = 0x10010000;

  CAddress() = default;
  ~CAddress() override = default;

  int16_t GetStreet1() const { return m_Street1; }
  int16_t GetStreet2() const { return m_Street2; }
  // Each under a change guard.
  void SetStreets(int16_t street1, int16_t street2);
  void SetAddress(const CString& text);
  CRef<CGeoType>& GetGeo() { return m_Geo; }

  // --- house-number model ---
  // The first part (digits and letters); false, with text untouched, when the number
  // does not start with a digit.
  bool GetNumber1(CString& text);
  // The second part; false when there is no first part, nothing follows it, it is
  // followed by anything but '/' or '-', or no digit follows the delimiter.
  bool GetNumber2(CString& text);
  // The digits' values of the parts (letters do not count), 0..32767; -1 when missing.
  int16_t GetNumber1();
  int16_t GetNumber2();
  // '/' or '-' when one directly follows the first part (even without a second part),
  // else 0.
  uint16_t GetDelimiter();

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // The street's label, a blank and the number; the number alone when the street
  // layer holds no street of m_Street1; false, text unchanged, without a street layer
  // ("STR", else "STREETS") in the database's "Basic Maps".
  bool GetInscription(CString& text) override;

  // --- geometry slots: m_Geo's answers when it is set, else the point's ---
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) override;
  using CGeoPoint::GetRedrawMbr;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return kPoint + kPresentation; }
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  // The whole number text at the point (converted into the map projection when the
  // parameters carry an object projection), the font's clipping off; true.
  bool DoSign(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;

  // --- added slots ---
  // The number as seen from the street with that m_ID: the whole text on m_Street1;
  // on another street the second part, the delimiter and the first part when the
  // number has a second part (12А/5 reads 5/12А), else the whole text. True.
  virtual bool GetNumber(int32_t street, CString& text);
  // The whole number text; true.
  virtual bool GetNumber(CString& text);

 protected:
  // The point's form and the address's own items, in that order.
  bool WriteAddress(CStream* stream);
  bool ReadAddress(CStream* stream);

 private:
  // m_Geo's target for drawing: the one kept below while it still holds.
  CGeoType* DrawnGeo();

  int16_t m_Street1 = 0;
  int16_t m_Street2 = 0;
  CStringTable m_Address;
  CRef<CGeoType> m_Geo;
  // In memory only, never stored: m_Geo's target as the last drawing resolved it, with
  // m_Geo's bytes and the instance epoch then (see DrawnGeo).
  CGeoType* m_KeptGeo = nullptr;
  uint64_t m_KeptGeoBytes = 0;
  uint64_t m_KeptGeoEpoch = 0;

  GNX_MEMBERS(CAddress);
};

// An address of a map whose settlements have addresses of their own: the settlement's
// identifier is stored in front of the address's form and used nowhere else here.
class CAddressEx : public CAddress {
 public:
  CAddressEx() = default;
  ~CAddressEx() override = default;

  int32_t GetSettlementID() const { return m_SettlementID; }
  void SetSettlementID(int32_t id);

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CAddress::GetPreferredSize() + 4; }

 private:
  int32_t m_SettlementID = 0;

  GNX_MEMBERS(CAddressEx);
};

}  // namespace gnx
