/*
 * Stores and labels the settlement, district, region, road, parking and metro records. Each stored
 * form is a fixed sequence without field tags, so a writer and its reader must keep the same
 * order. Readers check that the whole form is present before they change a field. Records made of
 * references alone go through WriteReferences and ReadReferences, while those holding their texts
 * in place go through the two GeoAndTexts helpers below.
 */
#include "gnxgeo/settlement.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "quorlandata/stored_items.h"

namespace gnx {

using records::HoldsForm;
using records::ReadReferences;
using records::WriteReferences;
using records::TItem;

GNX_MEMBER_TABLE(CSettlement) {
  static const TMemberOffset k[] = {GNX_MEMBER(CSettlement, m_Geo),      GNX_MEMBER(CSettlement, m_Name),
                                    GNX_MEMBER(CSettlement, m_District), GNX_MEMBER(CSettlement, m_Region),
                                    GNX_MEMBER(CSettlement, m_ID),       GNX_MEMBER(CSettlement, m_Type)};
  // The number must equal the entries of k; a member added above needs it raised too.
  return {k, 6};
}

// Five records have the same shape, a geometry and one text member. The member's name is a
// parameter because CRoads keeps m_Number where the others keep m_Name.
#define GNX_NAMED_RECORD_TABLE(Class, name)                                                            \
  GNX_MEMBER_TABLE(Class) {                                                                            \
    static const TMemberOffset k[] = {GNX_MEMBER(Class, m_Geo), GNX_MEMBER(Class, name)};             \
    return {k, 2};                                                                                     \
  }
GNX_NAMED_RECORD_TABLE(CDistrict, m_Name)
GNX_NAMED_RECORD_TABLE(CParking, m_Name)
GNX_NAMED_RECORD_TABLE(CUkrRegion, m_Name)
GNX_NAMED_RECORD_TABLE(CUkrDistrict, m_Name)
GNX_NAMED_RECORD_TABLE(CRoads, m_Number)
#undef GNX_NAMED_RECORD_TABLE

GNX_MEMBER_TABLE(CHighways) {
  static const TMemberOffset k[] = {GNX_MEMBER(CHighways, m_Geo), GNX_MEMBER(CHighways, m_Number),
                                    GNX_MEMBER(CHighways, m_InternationalNumber)};
  return {k, 3};
}

GNX_MEMBER_TABLE(CMetro) {
  static const TMemberOffset k[] = {GNX_MEMBER(CMetro, m_Geo), GNX_MEMBER(CMetro, m_Name),
                                    GNX_MEMBER(CMetro, m_Scheme)};
  return {k, 3};
}

// --- settlement ---

void CSettlement::SetID(uint32_t id, int32_t type) {
  CModificator guard(this);
  m_ID = id;
  m_Type = type;
}

bool CSettlement::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads in exactly this order; a change here must be made there and in its
  // HoldsForm list as well.
  m_Geo.ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  m_District.ObjectToBuffer(stream);
  m_Region.ObjectToBuffer(stream);
  stream->WriteU32(m_ID);
  stream->WriteI32(m_Type);
  return true;
}

bool CSettlement::ObjectFromBuffer(CStream* stream) {
  // The list mirrors the reads below. TItem has no signed kind, so m_Type is checked as kU32,
  // which has the same 4 bytes. Because the whole form is known to be there, the results of the
  // reads before the last are not tested.
  if (!HoldsForm(stream, {TItem::kReference, TItem::kString, TItem::kString, TItem::kString, TItem::kU32, TItem::kU32}))
    return false;
  m_Geo.ObjectFromBuffer(stream);
  m_Name.ObjectFromBuffer(stream);
  m_District.ObjectFromBuffer(stream);
  m_Region.ObjectFromBuffer(stream);
  stream->ReadU32(m_ID);
  return stream->ReadI32(m_Type);
}

uint32_t CSettlement::GetPreferredSize() {
  // The 16 covers the fixed part: 8 bytes for the geometry reference and 4 each for m_ID and
  // m_Type.
  return m_Name.GetPreferredSize() + m_District.GetPreferredSize() + m_Region.GetPreferredSize() + 16;
}

// Name N, district D and region R give "N (D - R)"; with an empty region the label is "N (D)". A
// type of kNameOnly gives "N" alone, whatever the other texts hold.
bool CSettlement::GetInscription(CString& text) {
  CString label(m_Name);
  if (m_Type != kNameOnly) {
    label += u" (";
    label += m_District;
    if (!m_Region.IsEmpty()) {
      label += u" - ";
      label += m_Region;
    }
    label += u")";
  }
  text = label;
  return true;
}

// --- records named by a referenced text, name first ---

bool CDistrict::ObjectToBuffer(CStream* stream) { return WriteReferences(stream, {&m_Name, &m_Geo}); }
// The name comes first in the stored form although the member table lists the geometry first; the
// two orders are independent.
bool CDistrict::ObjectFromBuffer(CStream* stream) { return ReadReferences(stream, {&m_Name, &m_Geo}); }

bool CParking::ObjectToBuffer(CStream* stream) { return WriteReferences(stream, {&m_Name, &m_Geo}); }
bool CParking::ObjectFromBuffer(CStream* stream) { return ReadReferences(stream, {&m_Name, &m_Geo}); }

bool CMetro::ObjectToBuffer(CStream* stream) { return WriteReferences(stream, {&m_Name, &m_Scheme, &m_Geo}); }
// Three references of 8 bytes make a form of 24 bytes; with fewer left, no member is touched.
bool CMetro::ObjectFromBuffer(CStream* stream) { return ReadReferences(stream, {&m_Name, &m_Scheme, &m_Geo}); }

// --- records with a geometry and texts, geometry first ---

namespace {

// A null second means the record has one text. Nothing in the stream marks the difference, so the
// reader must be called with the same choice as the writer.
bool WriteGeoAndTexts(CStream* stream, CRef<CGeoType>& geo, CString& first, CString* second) {
  geo.ObjectToBuffer(stream);
  first.ObjectToBuffer(stream);
  if (second) second->ObjectToBuffer(stream);
  return true;
}

bool ReadGeoAndTexts(CStream* stream, CRef<CGeoType>& geo, CString& first, CString* second) {
  // The check must name the same items as the reads below, or a form cut short could leave the
  // geometry replaced and the texts old.
  const bool whole = second ? HoldsForm(stream, {TItem::kReference, TItem::kString, TItem::kString})
                            : HoldsForm(stream, {TItem::kReference, TItem::kString});
  if (!whole) return false;
  geo.ObjectFromBuffer(stream);
  first.ObjectFromBuffer(stream);
  if (second) second->ObjectFromBuffer(stream);
  return true;
}

}  // namespace

bool CUkrRegion::ObjectToBuffer(CStream* stream) { return WriteGeoAndTexts(stream, m_Geo, m_Name, nullptr); }
bool CUkrRegion::ObjectFromBuffer(CStream* stream) { return ReadGeoAndTexts(stream, m_Geo, m_Name, nullptr); }
// The 8 is the stored geometry reference.
uint32_t CUkrRegion::GetPreferredSize() { return m_Name.GetPreferredSize() + 8; }

bool CUkrDistrict::ObjectToBuffer(CStream* stream) { return WriteGeoAndTexts(stream, m_Geo, m_Name, nullptr); }
bool CUkrDistrict::ObjectFromBuffer(CStream* stream) { return ReadGeoAndTexts(stream, m_Geo, m_Name, nullptr); }
uint32_t CUkrDistrict::GetPreferredSize() { return m_Name.GetPreferredSize() + 8; }

bool CRoads::ObjectToBuffer(CStream* stream) { return WriteGeoAndTexts(stream, m_Geo, m_Number, nullptr); }
bool CRoads::ObjectFromBuffer(CStream* stream) { return ReadGeoAndTexts(stream, m_Geo, m_Number, nullptr); }
uint32_t CRoads::GetPreferredSize() { return m_Number.GetPreferredSize() + 8; }

bool CHighways::ObjectToBuffer(CStream* stream) {
  return WriteGeoAndTexts(stream, m_Geo, m_Number, &m_InternationalNumber);
}
bool CHighways::ObjectFromBuffer(CStream* stream) {
  return ReadGeoAndTexts(stream, m_Geo, m_Number, &m_InternationalNumber);
}
uint32_t CHighways::GetPreferredSize() {
  // Both texts are counted, but there is still only one reference of 8 bytes.
  return m_Number.GetPreferredSize() + m_InternationalNumber.GetPreferredSize() + 8;
}

}  // namespace gnx
