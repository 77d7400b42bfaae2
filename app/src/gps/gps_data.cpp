// The GPS records a fix carries: position, satellites in view, dilutions of precision.
#include "gps/gps_data.h"

#include <cstring>
#include <typeinfo>

#include "gnx/lock.h"
#include "gnx/stream.h"

namespace qrl {
namespace {

// The class-wide locks, one per record class, made before main runs.
gnxsys::CMutex g_GpsDataMutex;
// Each record class has one lock that all its instances share, so IsEqual between two records of
// the same class covers both sides with a single lock.
gnxsys::CMutex g_CoordGpsDataMutex;
gnxsys::CMutex g_SatteliteGpsDataMutex;
gnxsys::CMutex g_PrecisionGpsDataMutex;

constexpr uint32_t kTimeSize = 8;
// Two doubles and three floats, 28 bytes. With the 8 bytes of time that end the form, a position
// record takes 36.
constexpr uint32_t kCoordSize = 8 + 8 + 4 + 4 + 4;
constexpr uint32_t kPrecisionSize = 4 + 4 + 4;

// The match is exact: a record of a class derived from T fails, and so does null. The IsEqual
// overrides rely on this before their static_cast.
template <class T>
bool IsOfClass(CGpsData* record) {
  return record && typeid(*record) == typeid(T);
}

}  // namespace

// --- CGpsData ---

CGpsData* CGpsData::CreateCopy() {
  // The new record belongs to the caller. It is a plain CGpsData, so CopyTo gives it just the time
  // when the source is of a derived class.
  auto* copy = new CGpsData;
  CopyTo(copy);
  return copy;
}

// At this level equality means equal times; the class of the other record does not matter.
bool CGpsData::IsEqual(CGpsData* other) {
  if (!other) return false;
  gnx::CLock lock(g_GpsDataMutex);
  return m_Time.IsEqual(&other->m_Time);
}

gnxsys::CMutex* CGpsData::GetClassMutex() { return &g_GpsDataMutex; }

// Null and self are turned away before the lock is taken. Records of the same class copy through
// Copy, those of different classes share the time alone.
void CGpsData::CopyTo(CGpsData* target) {
  if (!target || target == this) return;
  gnx::CLock lock(*GetClassMutex());
  // The forms of two classes share only the base part, and it comes last: reading a
  // derived form as another class's would take its first bytes for the time.
  if (typeid(*target) == typeid(*this))
    target->Copy(this, true);
  else
    target->m_Time = m_Time;
}

// The derived classes write their own fields first and then call this, so the time ends every
// record's form. The result reports the time's write alone.
bool CGpsData::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  const bool written = m_Time.ObjectToBuffer(stream);
  CAnyObject::ObjectToBuffer(stream);  // the root part has no bytes (its false is no failure)
  return written;
}

bool CGpsData::ObjectFromBuffer(gnx::CStream* stream) {
  // Derived readers have already asked for their whole form; this asks again for the 8 bytes then
  // left, and also serves a plain CGpsData.
  if (!stream || !stream->Expect(kTimeSize)) return false;
  if (!m_Time.ObjectFromBuffer(stream)) return false;
  CAnyObject::ObjectFromBuffer(stream);
  return true;
}

uint32_t CGpsData::GetPreferredSize() { return m_Time.GetPreferredSize() + CAnyObject::GetPreferredSize(); }

// --- CCoordGpsData ---

CCoordGpsData::CCoordGpsData() = default;

// Only time, latitude and longitude count, compared exactly. Two fixes that differ just in speed,
// say 10 and 12, are equal.
bool CCoordGpsData::IsEqual(CGpsData* other) {
  if (!IsOfClass<CCoordGpsData>(other)) return false;
  auto* coord = static_cast<CCoordGpsData*>(other);
  gnx::CLock lock(g_CoordGpsDataMutex);
  return m_Time.IsEqual(&coord->m_Time) && m_Latitude == coord->m_Latitude && m_Longitude == coord->m_Longitude;
}

gnxsys::CMutex* CCoordGpsData::GetClassMutex() { return &g_CoordGpsDataMutex; }

void CCoordGpsData::CopyTo(CCoordGpsData* target) {
  if (!target || target == this) return;
  gnx::CLock lock(*GetClassMutex());
  target->m_Time = m_Time;
  target->m_Latitude = m_Latitude;
  target->m_Longitude = m_Longitude;
  target->m_Elevation = m_Elevation;
  target->m_Speed = m_Speed;
  target->m_Course = m_Course;
  // The fix quality travels with a copy but is not part of the stored form, so ObjectFromBuffer
  // leaves it as it was.
  target->m_FixQuality = m_FixQuality;
}

bool CCoordGpsData::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  // The order and widths here must match ObjectFromBuffer and add up to kCoordSize.
  stream->WriteDouble(m_Latitude);
  stream->WriteDouble(m_Longitude);
  stream->WriteFloat(m_Elevation);
  stream->WriteFloat(m_Speed);
  stream->WriteFloat(m_Course);
  return CGpsData::ObjectToBuffer(stream);
}

bool CCoordGpsData::ObjectFromBuffer(gnx::CStream* stream) {
  // The whole 36 bytes are asked for up front, so a refusal leaves every field as it was instead
  // of half replaced.
  if (!stream || !stream->Expect(kCoordSize + kTimeSize)) return false;
  stream->ReadDouble(m_Latitude);
  stream->ReadDouble(m_Longitude);
  stream->ReadFloat(m_Elevation);
  stream->ReadFloat(m_Speed);
  stream->ReadFloat(m_Course);
  return CGpsData::ObjectFromBuffer(stream);
}

uint32_t CCoordGpsData::GetPreferredSize() { return CGpsData::GetPreferredSize() + kCoordSize; }

// --- CSatteliteGpsData ---

CSatteliteGpsData::CSatteliteGpsData() { std::memset(&m_Info, 0, sizeof(m_Info)); }

bool CSatteliteGpsData::IsEqual(CGpsData* other) {
  if (!IsOfClass<CSatteliteGpsData>(other)) return false;
  auto* satellites = static_cast<CSatteliteGpsData*>(other);
  gnx::CLock lock(g_SatteliteGpsDataMutex);
  if (!m_Time.IsEqual(&satellites->m_Time) || m_Info.m_Count != satellites->m_Info.m_Count) return false;
  // The loop stops at the array's capacity even if the count is larger. Entries are compared by
  // position, so the same satellites in another order are unequal.
  const uint32_t count = std::min(m_Info.m_Count, TSatelliteList::kCapacity);
  for (uint32_t i = 0; i < count; ++i)
    if (!m_Info.m_Satellites[i].IsEqual(satellites->m_Info.m_Satellites[i])) return false;
  return true;
}

gnxsys::CMutex* CSatteliteGpsData::GetClassMutex() { return &g_SatteliteGpsDataMutex; }

void CSatteliteGpsData::CopyTo(CSatteliteGpsData* target) {
  if (!target || target == this) return;
  gnx::CLock lock(*GetClassMutex());
  target->m_Time = m_Time;
  // The count is cut to the capacity before it sizes the memcpy, and the target gets the cut
  // value. Target entries past the count keep their old bytes.
  const uint32_t count = std::min(m_Info.m_Count, TSatelliteList::kCapacity);
  target->m_Info.m_Count = count;
  std::memcpy(target->m_Info.m_Satellites, m_Info.m_Satellites, count * sizeof(TSatelliteInfo));
}

bool CSatteliteGpsData::GetInscription(gnx::CString& text) {
  text = gnx::CString::Format(u"%d", static_cast<int>(m_Info.m_Count));
  return true;
}

// The stored form is the base part alone: the satellite list is not written, reading leaves m_Info
// untouched, and GetPreferredSize adds nothing for it.
bool CSatteliteGpsData::ObjectToBuffer(gnx::CStream* stream) { return CGpsData::ObjectToBuffer(stream); }
bool CSatteliteGpsData::ObjectFromBuffer(gnx::CStream* stream) { return CGpsData::ObjectFromBuffer(stream); }
uint32_t CSatteliteGpsData::GetPreferredSize() { return CGpsData::GetPreferredSize(); }

// --- CPrecisionGpsData ---

bool CPrecisionGpsData::IsEqual(CGpsData* other) {
  if (!IsOfClass<CPrecisionGpsData>(other)) return false;
  auto* precision = static_cast<CPrecisionGpsData*>(other);
  gnx::CLock lock(g_PrecisionGpsDataMutex);
  return m_Time.IsEqual(&precision->m_Time) && m_HDOP == precision->m_HDOP && m_PDOP == precision->m_PDOP &&
         m_VDOP == precision->m_VDOP;
}

gnxsys::CMutex* CPrecisionGpsData::GetClassMutex() { return &g_PrecisionGpsDataMutex; }

// The three floats go out as HDOP, PDOP, VDOP, then the time; the reader takes them in the same
// order.
bool CPrecisionGpsData::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  stream->WriteFloat(m_HDOP);
  stream->WriteFloat(m_PDOP);
  stream->WriteFloat(m_VDOP);
  return CGpsData::ObjectToBuffer(stream);
}

bool CPrecisionGpsData::ObjectFromBuffer(gnx::CStream* stream) {
  // 12 bytes of floats plus 8 of time: 20 must be there before the first field is overwritten.
  if (!stream || !stream->Expect(kPrecisionSize + kTimeSize)) return false;
  stream->ReadFloat(m_HDOP);
  stream->ReadFloat(m_PDOP);
  stream->ReadFloat(m_VDOP);
  return CGpsData::ObjectFromBuffer(stream);
}

uint32_t CPrecisionGpsData::GetPreferredSize() { return CGpsData::GetPreferredSize() + kPrecisionSize; }

}  // namespace qrl
