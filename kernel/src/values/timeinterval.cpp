/*
 * Holds a duration as one signed 64-bit count of milliseconds. The Difference methods, the part
 * setter and the assigning operators all write through SetTotalMilliseconds, which opens the
 * CModificator, so a new writer should go the same way. GetValue splits the count into parts that
 * carry its sign, and the single getters and ToString build on it. Text is parsed and formatted by
 * CTimestamp.
 */
#include "gnx/timeinterval.h"

#include "gnx/date.h"
#include "gnx/modificator.h"
#include "gnx/time.h"
#include "gnx/timestamp.h"
#include "time_rules.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr const char16_t* kDefaultPicture = u"hh::mm::ss";

}  // namespace

CTimeinterval::CTimeinterval(CTimestamp* a, CTimestamp* b) { Difference(a, b); }

void CTimeinterval::SetTotalMilliseconds(int64_t ms) {
  CModificator guard(this);
  m_Value = ms;
}

// The result is positive when a is the later moment. An undefined date or time half counts as 0 in
// the totals, so it raises no error here.
void CTimeinterval::Difference(CTimestamp* a, CTimestamp* b) {
  SetTotalMilliseconds(a->GetTotalMilliseconds() - b->GetTotalMilliseconds());
}

void CTimeinterval::Difference(const CTimestamp& a, const CTimestamp& b) {
  SetTotalMilliseconds(a.GetTotalMilliseconds() - b.GetTotalMilliseconds());
}

void CTimeinterval::Difference(CTime* a, CTime* b) {
  // The first word is widened so that the subtraction runs in 64 bits. The two times are taken
  // within one day: 01:00 minus 23:00 gives -79200000, not two hours across midnight.
  SetTotalMilliseconds(static_cast<int64_t>(a->GetRawValue()) - b->GetRawValue());
}

void CTimeinterval::Difference(CDate* a, CDate* b) {
  // The raw values are day numbers, so two neighbouring dates differ by 1 and give 86400000.
  SetTotalMilliseconds((static_cast<int64_t>(a->GetRawValue()) - b->GetRawValue()) * values::kMsPerDay);
}

void CTimeinterval::Clear() { SetTotalMilliseconds(0); }

CTimeinterval& CTimeinterval::operator=(const CTimeinterval& other) {
  // Self-assignment is skipped, so it does not open a CModificator for a value that stays the
  // same.
  if (this != &other) SetTotalMilliseconds(other.m_Value);
  return *this;
}

CTimeinterval CTimeinterval::operator+(const CTimeinterval& other) const {
  CTimeinterval result;
  // The sum is written straight into a fresh local object, without SetTotalMilliseconds and its
  // CModificator; neither operand changes.
  result.m_Value = m_Value + other.m_Value;
  return result;
}

CTimeinterval CTimeinterval::operator-(const CTimeinterval& other) const {
  CTimeinterval result;
  result.m_Value = m_Value - other.m_Value;
  return result;
}

CTimeinterval& CTimeinterval::operator+=(const CTimeinterval& other) {
  SetTotalMilliseconds(m_Value + other.m_Value);
  return *this;
}

CTimeinterval& CTimeinterval::operator-=(const CTimeinterval& other) {
  SetTotalMilliseconds(m_Value - other.m_Value);
  return *this;
}

void CTimeinterval::GetValue(int32_t& days, int32_t& hours, int32_t& minutes, int32_t& seconds,
                             int32_t& milliseconds) const {
  // The magnitude in unsigned arithmetic: the most negative count has no positive twin.
  const uint64_t v = m_Value < 0 ? 0 - static_cast<uint64_t>(m_Value) : static_cast<uint64_t>(m_Value);
  // Each part takes the sign of the whole, so the parts add up to the count again: -90061001 is
  // split as 90061001 into 1 day, 1 hour, 1 minute, 1 second and 1 millisecond, and all five come
  // out as -1.
  const auto sign = [&](uint64_t part) {
    const auto p = static_cast<int32_t>(part);
    return m_Value < 0 ? -p : p;
  };
  days = sign(v / values::kMsPerDay);
  hours = sign(v % values::kMsPerDay / values::kMsPerHour);
  minutes = sign(v % values::kMsPerHour / values::kMsPerMinute);
  seconds = sign(v % values::kMsPerMinute / values::kMsPerSecond);
  milliseconds = sign(v % values::kMsPerSecond);
}

namespace {
// The index follows the parameter order of GetValue, days first; a change there has to be carried
// into the getters below.
int32_t PartOf(const CTimeinterval& t, int index) {
  int32_t p[5];
  t.GetValue(p[0], p[1], p[2], p[3], p[4]);
  return p[index];
}
}  // namespace

int32_t CTimeinterval::GetDays() const { return PartOf(*this, 0); }
int32_t CTimeinterval::GetHours() const { return PartOf(*this, 1); }
int32_t CTimeinterval::GetMinutes() const { return PartOf(*this, 2); }
int32_t CTimeinterval::GetSeconds() const { return PartOf(*this, 3); }
int32_t CTimeinterval::GetMilliseconds() const { return PartOf(*this, 4); }

void CTimeinterval::SetValue(uint32_t days, uint32_t hours, uint32_t minutes, uint32_t seconds,
                             uint32_t milliseconds) {
  // The parts have no upper limit and simply add up: 36 hours are stored as 129600000, which
  // GetValue gives back as 1 day and 12 hours.
  SetTotalMilliseconds(static_cast<int64_t>(days) * values::kMsPerDay + static_cast<int64_t>(hours) * values::kMsPerHour +
                       static_cast<int64_t>(minutes) * values::kMsPerMinute +
                       static_cast<int64_t>(seconds) * values::kMsPerSecond + milliseconds);
}

int32_t CTimeinterval::Compare(CAnyDomain* other) {
  const int64_t theirs = static_cast<CTimeinterval*>(other)->m_Value;
  return m_Value == theirs ? 0 : m_Value > theirs ? 1 : -1;
}

CAnyDomain* CTimeinterval::GetDomainValue() { return values::NewValue<CTimeinterval>(*this); }

void CTimeinterval::SetValue(CAnyDomain* other) { SetTotalMilliseconds(static_cast<CTimeinterval*>(other)->m_Value); }

bool CTimeinterval::ToString(CString& text, const char16_t* format) {
  int32_t days, hours, minutes, seconds, milliseconds;
  GetValue(days, hours, minutes, seconds, milliseconds);
  // Within the last day the parts are written as magnitudes; a negative duration
  // shorter than a day keeps its sign as a leading "-".
  const bool negativeWithinDay = days == 0 && m_Value < 0;
  // The count -5400000 splits into -1 hour and -30 minutes; they are turned to 1 and 30 here and
  // the sign is put before the whole text below. The days are not passed to the formatter.
  if (m_Value < 0) {
    hours = -hours;
    minutes = -minutes;
    seconds = -seconds;
  }
  CString body = CTimestamp::ValueToString(values::PictureOr(format, kDefaultPicture), -1, -1, -1, hours, minutes,
                                           seconds);
  // An empty body stays empty instead of becoming a lone "-".
  if (negativeWithinDay && !body.IsEmpty()) {
    text = u"-";
    text += body;
  } else {
    text = body;
  }
  return true;
}

void CTimeinterval::FromString(const CString& text, const char16_t* format) {
  // The parts start at 0, so one that the parser does not set adds nothing to the duration. Year
  // and month have no fixed length in milliseconds and are not used.
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  if (!CTimestamp::StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                                 millisecond))
    return;
  SetValue(static_cast<uint32_t>(day), static_cast<uint32_t>(hour), static_cast<uint32_t>(minute),
           static_cast<uint32_t>(second), static_cast<uint32_t>(millisecond));
}

}  // namespace gnx
