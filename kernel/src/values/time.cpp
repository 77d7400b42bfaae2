/*
 * Keeps a time of day as one word, the milliseconds of the universal day, and converts it to and
 * from local or universal parts. Parts, system time stamps and parsed text all end in the SetValue
 * that takes hour to millisecond, which checks them, applies the current bias and writes the word.
 * Copying, assigning and clearing write the word directly, without that check. Each of these
 * writers opens a CModificator before it touches the word. Text is read and formatted by
 * CTimestamp, and the date parts go unused here.
 */
#include "gnx/time.h"

#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxsys/timestamp.h"
#include "time_rules.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr const char16_t* kDefaultPicture = u"hh:mm:ss";

}  // namespace

CTime::CTime(int64_t timestamp) { SetValue(timestamp); }

CTime::CTime(CTime* other) {
  CModificator guard(this);
  m_Value = other->m_Value;
}

void CTime::SetCurrent() { SetValue(gnxsys::CTimestamp::GetCurrent()); }

void CTime::SetValue(int64_t timestamp) {
  uint32_t year, month, day, hour, minute, second, millisecond, dayOfWeek;
  // The split also yields a date, which is dropped; hour to millisecond are handed on as local
  // time.
  gnxsys::CTimestamp::GetValue(timestamp, year, month, day, hour, minute, second, millisecond, dayOfWeek);
  SetValue(static_cast<int32_t>(hour), static_cast<int32_t>(minute), static_cast<int32_t>(second),
           static_cast<int32_t>(millisecond), false);
}

void CTime::SetValue(int32_t hour, int32_t minute, int32_t second, int32_t millisecond, bool utc) {
  // Minute and second may be -1 and then count as 0, but the hour must be given: an hour of -1 or
  // 24 raises the warning and leaves the word as it was.
  if (!values::IsValidTime(hour, minute, second)) {
    CClient::RaiseException(this, u"warning.gnx.CTime.SetValue", u"Invalid parameters");
    return;
  }
  // With a bias of -60, local 01:30 is 5400000 - 3600000 = 1800000, universal 00:30. Local 00:30
  // gives -1800000, which is brought into the day as 84600000, universal 23:30; the change of day
  // is not kept.
  const int32_t word = values::ComposeTime(hour, minute, second, millisecond, utc, values::CurrentBias());
  if (word == m_Value) return;  // nothing changes, nothing is recorded
  CModificator guard(this);
  m_Value = word;
}

void CTime::GetValue(int32_t& hour, int32_t& minute, int32_t& second, int32_t& millisecond, bool utc) const {
  if (!IsDefinite(m_Value)) {
    hour = minute = second = millisecond = -1;
    return;
  }
  values::SplitTime(m_Value, utc, values::CurrentBias(), hour, minute, second, millisecond);
}

bool CTime::SetValue(const CString& text, const CString& picture) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = -1;
  if (!CTimestamp::StringToValue(text, picture, year, month, day, hour, minute, second, millisecond)) return false;
  SetValue(hour, minute, second, millisecond, false);
  return true;
}

void CTime::Clear() {
  CModificator guard(this);
  m_Value = kNone;
}

CTime& CTime::operator=(const CTime& other) {
  CModificator guard(this);
  m_Value = other.m_Value;
  return *this;
}

int CTime::TestTimeZone(int32_t utcTime) { return values::TestTimeZone(utcTime, values::CurrentBias()); }

// The order is that of the universal words: 23:30 universal sorts after 22:00 universal even where
// the local clock already shows 00:30.
int32_t CTime::Compare(CAnyDomain* other) {
  const int32_t theirs = static_cast<CTime*>(other)->m_Value;
  return m_Value == theirs ? 0 : m_Value < theirs ? -1 : 1;
}

CAnyDomain* CTime::GetDomainValue() { return values::NewValue<CTime>(*this); }

void CTime::SetValue(CAnyDomain* other) {
  CModificator guard(this);
  m_Value = static_cast<CTime*>(other)->m_Value;
}

bool CTime::IsValidString(const CString& text, const char16_t* format) {
  int32_t year, month, day, hour, minute, second, millisecond;
  return CTimestamp::StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                                   millisecond);
}

bool CTime::ToString(CString& text, const char16_t* format) {
  const bool utc = values::HasUtcPrefix(format);
  int32_t hour, minute, second, millisecond;
  GetValue(hour, minute, second, millisecond, utc);
  text = CTimestamp::ValueToString(values::PictureOr(values::WithoutUtcPrefix(format), kDefaultPicture), -1, -1,
                                   -1, hour, minute, second);
  return true;
}

void CTime::FromString(const CString& text, const char16_t* format) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = -1;
  if (!CTimestamp::StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                                 millisecond))
    return;
  SetValue(hour, minute, second, millisecond, values::HasUtcPrefix(format));
}

}  // namespace gnx
