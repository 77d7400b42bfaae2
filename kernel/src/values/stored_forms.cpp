// The stored forms of the scalar values: only their value bytes, little-endian, with no
// header of their own. A reader that finds the stream too short answers false and
// leaves the value as it was (a truncated page must not load half a value).
#include "gnx/boolean.h"
#include "gnx/date.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/stream.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnx/version.h"

#include <cstring>

namespace gnx {

bool CBoolean::ObjectToBuffer(CStream* stream) {
  stream->WriteU8(m_Value ? 1 : 0);
  return true;
}

bool CBoolean::ObjectFromBuffer(CStream* stream) {
  uint8_t byte;
  if (!stream->ReadU8(byte)) return false;
  // Any nonzero byte loads as true, so a stored 2 is accepted and goes out again as 1.
  m_Value = byte != 0;
  return true;
}

bool CInteger::ObjectToBuffer(CStream* stream) {
  stream->WriteI64(m_Value);
  return true;
}

bool CInteger::ObjectFromBuffer(CStream* stream) {
  int64_t value;
  if (!stream->ReadI64(value)) return false;
  m_Value = value;
  return true;
}

bool CFloat::ObjectToBuffer(CStream* stream) {
  uint64_t bits;
  // The bit pattern is copied, not converted: 1.5 is stored as the integer 0x3FF8000000000000, and
  // a negative zero keeps its sign. A numeric cast would keep only the whole part.
  std::memcpy(&bits, &m_Value, sizeof bits);
  stream->WriteU64(bits);
  return true;
}

bool CFloat::ObjectFromBuffer(CStream* stream) {
  uint64_t bits;
  if (!stream->ReadU64(bits)) return false;
  std::memcpy(&m_Value, &bits, sizeof bits);
  return true;
}

bool CTime::ObjectToBuffer(CStream* stream) {
  // The raw word goes out without a test, so an undefined time is stored like a defined one and
  // loads as undefined again.
  stream->WriteI32(m_Value);
  return true;
}

bool CTime::ObjectFromBuffer(CStream* stream) {
  int32_t value;
  if (!stream->ReadI32(value)) return false;
  m_Value = value;
  return true;
}

bool CDate::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Value);
  return true;
}

bool CDate::ObjectFromBuffer(CStream* stream) {
  int32_t value;
  if (!stream->ReadI32(value)) return false;
  m_Value = value;
  return true;
}

bool CTimestamp::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Date);
  stream->WriteI32(m_Time);
  return true;
}

bool CTimestamp::ObjectFromBuffer(CStream* stream) {
  int32_t date, time;
  // Both words are read into locals before either member changes. With only the date left in the
  // stream, the moment keeps its old date too, instead of pairing a new date with an old time.
  if (!stream->ReadI32(date) || !stream->ReadI32(time)) return false;
  m_Date = date;
  m_Time = time;
  return true;
}

bool CTimeinterval::ObjectToBuffer(CStream* stream) {
  stream->WriteI64(m_Value);
  return true;
}

bool CTimeinterval::ObjectFromBuffer(CStream* stream) {
  int64_t value;
  if (!stream->ReadI64(value)) return false;
  m_Value = value;
  return true;
}

bool CVersion::ObjectToBuffer(CStream* stream) {
  m_VersionHi.ObjectToBuffer(stream);
  m_VersionLo.ObjectToBuffer(stream);
  m_VersionAuto.ObjectToBuffer(stream);
  stream->WriteU32(m_Style);
  // The order of this list is part of the stored form and must match the one in ObjectFromBuffer;
  // swapping two entries on one side would load each text into the other's member.
  CAnyRef* texts[] = {&m_Platform, &m_Processor, &m_Designer, &m_Creator, &m_Company,
                      &m_Copyright, &m_Trademarks, &m_SupportInfo, &m_ContactInfo};
  bool ok = true;
  // The call stands left of && so that it runs even after an earlier text failed; with ok first,
  // the remaining texts would be left out of the stream.
  for (CAnyRef* text : texts) ok = text->ObjectToBuffer(stream) && ok;
  return ok;
}

bool CVersion::ObjectFromBuffer(CStream* stream) {
  // The whole form is checked first: a short one changes nothing.
  if (!stream->Expect(GetPreferredSize())) return false;
  m_VersionHi.ObjectFromBuffer(stream);
  m_VersionLo.ObjectFromBuffer(stream);
  m_VersionAuto.ObjectFromBuffer(stream);
  uint32_t style;
  stream->ReadU32(style);
  m_Style = static_cast<TStyle>(style);
  CAnyRef* texts[] = {&m_Platform, &m_Processor, &m_Designer, &m_Creator, &m_Company,
                      &m_Copyright, &m_Trademarks, &m_SupportInfo, &m_ContactInfo};
  bool ok = true;
  for (CAnyRef* text : texts) ok = text->ObjectFromBuffer(stream) && ok;
  return ok && !stream->IsUnderflow();
}

}  // namespace gnx
