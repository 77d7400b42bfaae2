#include "gnxgeo/address.h"

#include <cstring>

#include "geotypes/canvas_access.h"
#include "gnx/modificator.h"
#include "gnx/reference_cache.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/rect.h"
#include "quorlandata/house_number.h"
#include "quorlandata/map_links.h"
#include "quorlandata/stored_items.h"

namespace gnx {

using records::TItem;

namespace {

constexpr char16_t kStreetLayer[] = u"STR";
constexpr char16_t kStreetLayerLong[] = u"STREETS";

records::THouseNumber Parse(const CString& text) { return records::ParseHouseNumber(text.GetBuffer(), text.GetLength()); }

}  // namespace

GNX_MEMBER_TABLE(CAddress) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAddress, m_Street1), GNX_MEMBER(CAddress, m_Street2),
                                    GNX_MEMBER(CAddress, m_Address), GNX_MEMBER(CAddress, m_Geo)};
  return {k, 4};
}

GNX_MEMBER_TABLE(CAddressEx) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAddressEx, m_SettlementID)};
  return {k, 1};
}

void CAddress::SetStreets(int16_t street1, int16_t street2) {
  CModificator guard(this);
  m_Street1 = street1;
  m_Street2 = street2;
}

void CAddress::SetAddress(const CString& text) {
  CModificator guard(this);
  m_Address.SetBuffer(text);
}

// --- house-number model ---

bool CAddress::GetNumber1(CString& text) {
  const records::THouseNumber n = Parse(m_Address);
  if (!n.HasFirst()) return false;
  text = m_Address.Left(n.m_FirstLength);
  return true;
}

bool CAddress::GetNumber2(CString& text) {
  const records::THouseNumber n = Parse(m_Address);
  if (!n.HasSecond()) return false;
  text = m_Address.Mid(n.m_SecondStart, n.m_SecondLength);
  return true;
}

int16_t CAddress::GetNumber1() {
  const records::THouseNumber n = Parse(m_Address);
  return n.HasFirst() ? records::DigitsValue(m_Address.GetBuffer(), n.m_FirstDigits) : int16_t{-1};
}

int16_t CAddress::GetNumber2() {
  const records::THouseNumber n = Parse(m_Address);
  return n.HasSecond() ? records::DigitsValue(m_Address.GetBuffer() + n.m_SecondStart, n.m_SecondDigits)
                       : int16_t{-1};
}

uint16_t CAddress::GetDelimiter() { return Parse(m_Address).m_Delimiter; }

bool CAddress::GetNumber(int32_t street, CString& text) {
  const records::THouseNumber n = Parse(m_Address);
  if (street == m_Street1 || !n.HasSecond()) {
    text = m_Address;
    return true;
  }
  text = m_Address.Mid(n.m_SecondStart, n.m_SecondLength);
  text += n.m_Delimiter;
  text += m_Address.Left(n.m_FirstLength);
  return true;
}

bool CAddress::GetNumber(CString& text) {
  text = m_Address;
  return true;
}

// --- stored form ---

bool CAddress::WriteAddress(CStream* stream) {
  CGeoPoint::ObjectToBuffer(stream);
  stream->WriteU16(static_cast<uint16_t>(m_Street1));
  stream->WriteU16(static_cast<uint16_t>(m_Street2));
  m_Address.ObjectToBuffer(stream);
  return m_Geo.ObjectToBuffer(stream);
}

bool CAddress::ReadAddress(CStream* stream) {
  if (!records::HoldsForm(stream, {TItem::kU16, TItem::kU16, TItem::kU16, TItem::kU16, TItem::kString,
                                   TItem::kReference}))
    return false;
  CGeoPoint::ObjectFromBuffer(stream);
  uint16_t street1 = 0, street2 = 0;
  stream->ReadU16(street1);
  stream->ReadU16(street2);
  m_Street1 = static_cast<int16_t>(street1);
  m_Street2 = static_cast<int16_t>(street2);
  m_Address.ObjectFromBuffer(stream);
  return m_Geo.ObjectFromBuffer(stream);
}

bool CAddress::ObjectToBuffer(CStream* stream) { return WriteAddress(stream); }
bool CAddress::ObjectFromBuffer(CStream* stream) { return ReadAddress(stream); }

uint32_t CAddress::GetPreferredSize() { return CGeoPoint::GetPreferredSize() + m_Address.GetPreferredSize() + 12; }

void CAddressEx::SetSettlementID(int32_t id) {
  CModificator guard(this);
  m_SettlementID = id;
}

bool CAddressEx::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_SettlementID);
  return WriteAddress(stream);
}

bool CAddressEx::ObjectFromBuffer(CStream* stream) {
  const uint32_t start = stream->GetPosition();
  int32_t id = 0;
  if (!stream->ReadI32(id) || !ReadAddress(stream)) {
    stream->Seek(start);
    return false;
  }
  m_SettlementID = id;
  return true;
}

// --- label ---

bool CAddress::GetInscription(CString& text) {
  CPackage* maps = records::BasicMaps(this);
  if (!maps) return false;
  CTable* streets = records::MapLinks().m_FindLayer(maps, kStreetLayer);
  if (!streets) streets = records::MapLinks().m_FindLayer(maps, kStreetLayerLong);
  if (!streets) return false;
  CString label;
  if (CAnyObject* street = records::FindByID(streets, m_Street1); street && street->GetInscription(label) &&
                                                                    !label.IsEmpty())
    label += u' ';
  else
    label = u"";
  label += m_Address;
  text = label;
  return true;
}

// --- geometry slots ---

// A building's geometry answers when it is set; one kept but not readable answers
// nothing (an empty box, no drawing), never the point in its place.
CGeoType* CAddress::CreateBufferZone(int32_t width, int32_t accuracy) {
  if (!m_Geo.IsExist()) return CGeoPoint::CreateBufferZone(width, accuracy);
  CGeoType* geo = records::Resolved(m_Geo);
  return geo ? geo->CreateBufferZone(width, accuracy) : nullptr;
}

CGeoType* CAddress::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  if (!m_Geo.IsExist()) return CGeoPoint::Identify(x, y, tolerance, distance);
  CGeoType* geo = records::Resolved(m_Geo);
  return geo ? geo->Identify(x, y, tolerance, distance) : nullptr;
}

bool CAddress::GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) {
  if (!m_Geo.IsExist()) return CGeoPoint::GetRedrawMbr(r, canvas, tools, withCheckRadius);
  CGeoType* geo = records::Resolved(m_Geo);
  if (geo) return geo->GetRedrawMbr(r, canvas, tools, withCheckRadius);
  r = TRect(0, 0, 0, 0);
  return false;
}

bool CAddress::GetMbr(TRect& r) {
  if (!m_Geo.IsExist()) return CGeoPoint::GetMbr(r);
  CGeoType* geo = records::Resolved(m_Geo);
  if (geo) return geo->GetMbr(r);
  r = TRect(0, 0, 0, 0);
  return false;
}

bool CAddress::GetMbr(CRect& rect) {
  if (!m_Geo.IsExist()) return CGeoPoint::GetMbr(rect);
  CGeoType* geo = records::Resolved(m_Geo);
  if (geo) return geo->GetMbr(rect);
  rect.SetValue(0, 0, 0, 0, false);
  return false;
}

CGeoType* CAddress::DrawnGeo() {
  // Every redraw resolves every house's geometry, and each answer of the reference
  // cache costs a memory miss. The target is kept here and believed while the instance
  // epoch is the one it was resolved under and m_Geo holds the same bytes (the same
  // reference); only a reference by identifier is kept, a pointer resolves at once.
  static_assert(sizeof(m_Geo) == sizeof(uint64_t));
  auto bytesOf = [this] {
    uint64_t bytes = 0;
    std::memcpy(&bytes, static_cast<const void*>(&m_Geo), sizeof bytes);
    return bytes;
  };
  // The epoch is read before anything is resolved: an object that leaves the cache
  // after this read leaves what is kept under it void.
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  if (m_KeptGeo && m_KeptGeoEpoch == epoch && m_KeptGeoBytes == bytesOf()) return m_KeptGeo;
  CGeoType* geo = records::Resolved(m_Geo);
  const bool keep = geo && !m_Geo.IsPointerForm() && CReferenceCache::InstanceEpoch() == epoch;
  m_KeptGeo = keep ? geo : nullptr;
  m_KeptGeoBytes = keep ? bytesOf() : 0;
  m_KeptGeoEpoch = epoch;
  return geo;
}

bool CAddress::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (!m_Geo.IsExist()) return CGeoPoint::DoPaint(canvas, params);
  CGeoType* geo = DrawnGeo();
  return geo && geo->DoPaint(canvas, params);
}

void CAddress::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!m_Geo.IsExist()) return CGeoPoint::CheckSelf(canvas, params);
  if (CGeoType* geo = records::Resolved(m_Geo)) geo->CheckSelf(canvas, params);
}

bool CAddress::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!m_Geo.IsExist()) return CGeoPoint::IsIntersect(other, kind);
  CGeoType* geo = records::Resolved(m_Geo);
  return geo && geo->IsIntersect(other, kind);
}

bool CAddress::DoSign(CCanvas* canvas, TDrawParams* params) {
  // A house number is written whole even where it runs past the clip rectangle.
  if (canvas) canvas->GetFont()->SetClipping(false);
  int32_t x = GetX(), y = GetY();
  if (params && params->m_SrcProjection) {
    double cx = 0, cy = 0;
    params->m_SrcProjection->ConvertToProjection(x, y, cx, cy, params->m_DstProjection);
    x = ToLong(cx);
    y = ToLong(cy);
  }
  // In the automatic pass the number finds its room on the mask as every other label
  // does, and is left out where there is none.
  if (params && params->m_LabelPosition && params->m_Tools && params->m_Tools->GetInscriptionToolRef().IsExist() &&
      params->m_Tools->GetInscriptionToolRef()->GetStyle() == CInscriptionTool::isAutomatic && !params->m_SrcProjection) {
    CString number(m_Address);
    params->m_LabelPosition->PlaceLabel(this, &number, 0);
    return true;
  }
  // Read in place: a copy per house number cost a heap block. A text holding a 0 unit
  // is still copied, since a copy ends there.
  if (CString::GetLength(m_Address.GetBuffer()) == m_Address.GetLength()) {
    Canvas().OutText(canvas, x, y, x, y, &m_Address);
    return true;
  }
  CString number(m_Address);
  Canvas().OutText(canvas, x, y, x, y, &number);
  return true;
}

}  // namespace gnx
