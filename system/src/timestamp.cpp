/*
 * Converts between 64-bit tick counts from 1601 and calendar fields, answers questions about the
 * time zone, measures intervals and formats dates and times by a picture. Current time and zone
 * rules come from the replaceable Clock() and TimeZone(), the day arithmetic from calendar. Tick
 * values here are local time: GetCurrent adds the zone's offset, and GetValue and SetValue only
 * split and join. ToString works on separate fields, checks date and time independently and
 * expands the picture in a single pass.
 */
#include "gnxsys/timestamp.h"

#include <cerrno>
#include <string>

#include "calendar.h"
#include "gnxsys/exception.h"
#include "gnxsys/time_source.h"
#include "time_names.h"

namespace gnxsys {
namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr int32_t kDefaultYear = 1602;

// Rounds towards minus infinity where C++ division rounds towards zero: one tick before the epoch
// falls on day -1, not day 0. The correction applies only when there is a remainder and the signs
// differ.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The year in local time, so around New Year it can differ from the year in UTC.
int32_t CurrentYear() {
  uint32_t y, mo, d, h, mi, s, ms, dow;
  CTimestamp::GetValue(CTimestamp::GetCurrent(), y, mo, d, h, mi, s, ms, dow);
  return static_cast<int32_t>(y);
}

// Month 0 marks a year without such a transition. On false the three outputs keep what the caller
// had in them.
bool ZoneDate(int32_t year, bool toDaylight, uint32_t& month, uint32_t& day, uint32_t& hour) {
  TZoneDate date;
  if (!TimeZone().Transition(year, toDaylight, date) || date.month == 0) return false;
  month = date.month;
  day = date.day;
  hour = date.hour;
  return true;
}

// ---- picture formatting ----

struct Fields {
  int32_t year, month, day, hour, minute, second, millisecond;
};

// The order of the tests matters: DaysInMonth is asked only once year and month are known to be in
// range.
bool IsRealDate(const Fields& f) {
  return f.year >= calendar::kFirstYear && f.year <= calendar::kLastYear && f.month >= 1 && f.month <= 12 &&
         f.day >= 1 && f.day <= calendar::DaysInMonth(f.year, f.month);
}

bool IsRealTime(const Fields& f) {
  return f.hour >= 0 && f.hour < 24 && f.minute >= 0 && f.minute < 60 && f.second >= 0 && f.second < 60 &&
         f.millisecond >= 0 && f.millisecond < 1000;
}

// The kernel's pictures double the time separator ("hh::mm::ss"); its times read
// with one.
constexpr char16_t kTimeSeparator = u':';

bool IsDateLetter(char16_t c) { return c == u'd' || c == u'M' || c == u'y'; }
bool IsTimeLetter(char16_t c) { return c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't'; }

// Writes at least width digits and never cuts: 7 with width 2 gives "07", 2007 with width 2 stays
// "2007". The do loop runs once even for 0, which gives "0". The value must not be negative, as
// its remainders would not map to digits.
void AppendNumber(std::u16string& out, int64_t value, int width) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
  out += digits;
}

// A day number beside the month name asks for the month's genitive form in Russian and
// Ukrainian ("5 марта"), as the handheld's locales wrote it.
bool HasDayNumber(const std::u16string& picture) {
  bool quoted = false;
  for (size_t i = 0; i < picture.size();) {
    if (picture[i] == u'\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    // Only a run of one or two d is a day number; "ddd" and "dddd" are weekday names and leave the
    // month in its plain form. Quoted text does not count.
    size_t n = 1;
    while (i + n < picture.size() && picture[i + n] == picture[i]) ++n;
    if (!quoted && picture[i] == u'd' && n <= 2) return true;
    i += n;
  }
  return false;
}

// Expects fields that passed IsRealDate, since the weekday is computed from them and the month
// picks a name.
void ExpandDate(std::u16string& out, char16_t letter, size_t count, const Fields& f, time_names::Language lang,
                bool genitive) {
  using namespace time_names;
  switch (letter) {
    case u'd':
      if (count <= 2) {
        AppendNumber(out, f.day, static_cast<int>(count));
      } else {
        const int32_t dow = calendar::DayOfWeek1601(calendar::DaysFrom1601(f.year, f.month, f.day));
        out += count == 3 ? DayAbbreviation(lang, dow) : DayName(lang, dow);
      }
      break;
    case u'M':
      if (count <= 2) AppendNumber(out, f.month, static_cast<int>(count));
      else if (count == 3) out += MonthAbbreviation(lang, f.month);
      else out += genitive ? MonthNameGenitive(lang, f.month) : MonthName(lang, f.month);
      break;
    default:  // y
      // For 2007, "y" gives "7" and "yy" gives "07"; three or more letters give "2007".
      if (count <= 2) AppendNumber(out, f.year % 100, static_cast<int>(count));
      else AppendNumber(out, f.year, 4);
      break;
  }
}

void ExpandTime(std::u16string& out, char16_t letter, size_t count, const Fields& f, time_names::Language lang) {
  const int width = count >= 2 ? 2 : 1;
  switch (letter) {
    // The twelve-hour clock has no hour 0: 0 and 12 both show as 12, and 13 shows as 1.
    case u'h': AppendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, width); break;
    case u'H': AppendNumber(out, f.hour, width); break;
    case u'm': AppendNumber(out, f.minute, width); break;
    case u's': AppendNumber(out, f.second, width); break;
    default: {  // t
      // A single t takes only the first character of the designator. A language may have an empty
      // one, which then adds nothing.
      const std::u16string designator = time_names::Designator(lang, f.hour >= 12);
      out += count >= 2 ? designator : designator.substr(0, designator.empty() ? 0 : 1);
    }
  }
}

}  // namespace

int64_t CTimestamp::GetCurrent() {
  // The offset is looked up for this very instant, so it follows daylight time, and it counts
  // minutes. Widening it before the multiplication keeps the product in 64 bits.
  const int64_t utc = Clock().UtcNow();
  return utc + static_cast<int64_t>(TimeZone().LocalOffset(utc)) * kTicksPerMinute;
}

int64_t CTimestamp::GetTimestamp() { return Clock().Counter(); }

double CTimestamp::GetInterval(int64_t start) { return GetInterval(start, GetTimestamp()); }

// The result is in seconds, because the counter difference is divided by counts per second. A
// frequency that is not positive is replaced by 1000, which also avoids a division by zero.
double CTimestamp::GetInterval(int64_t start, int64_t end) {
  const int64_t frequency = Clock().CounterFrequency();
  return static_cast<double>(end - start) / static_cast<double>(frequency > 0 ? frequency : 1000);
}

void CTimestamp::GetValue(int64_t t, uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour,
                          uint32_t& minute, uint32_t& second, uint32_t& millisecond, uint32_t& dayOfWeek) {
  const int64_t days = FloorDiv(t, kTicksPerDay);
  int64_t y = 0;
  int32_t mo = 0, d = 0;
  // Negative times are never handed to the calendar; they take the same error path as years past
  // kLastYear, which zeroes every output.
  if (t >= 0) calendar::DateOf1601(days, y, mo, d);
  if (t < 0 || y > calendar::kLastYear) {
    year = month = day = hour = minute = second = millisecond = dayOfWeek = 0;
    // errno is set first because GetLastError makes its text from it.
    errno = EINVAL;
    CException::ShowMessage(u"system.gnx.CSysTime.GetValue", CException::GetLastError());
    return;
  }
  // Ticks since midnight. Each field below drops the larger units with a remainder: 09:04 is 544
  // minutes, and 544 % 60 gives 4.
  const int64_t rest = t - days * kTicksPerDay;
  year = static_cast<uint32_t>(y);
  month = static_cast<uint32_t>(mo);
  day = static_cast<uint32_t>(d);
  hour = static_cast<uint32_t>(rest / (3600 * kTicksPerSecond));
  minute = static_cast<uint32_t>(rest / kTicksPerMinute % 60);
  second = static_cast<uint32_t>(rest / kTicksPerSecond % 60);
  millisecond = static_cast<uint32_t>(rest / kTicksPerMillisecond % 1000);
  dayOfWeek = static_cast<uint32_t>(calendar::DayOfWeek1601(days));
}

// Joins the fields into ticks, the reverse of GetValue. If any field is out of range the error is
// reported and t keeps its old value, so a caller can't tell failure from t alone.
void CTimestamp::SetValue(int64_t& t, uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                          uint32_t second, uint32_t millisecond) {
  const bool valid = year >= static_cast<uint32_t>(calendar::kFirstYear) &&
                     year <= static_cast<uint32_t>(calendar::kLastYear) && month >= 1 && month <= 12 && day >= 1 &&
                     day <= static_cast<uint32_t>(calendar::DaysInMonth(year, static_cast<int32_t>(month))) &&
                     hour < 24 && minute < 60 && second < 60 && millisecond < 1000;
  if (!valid) {
    errno = EINVAL;
    CException::ShowMessage(u"system.gnx.CSysTime.SetValue", CException::GetLastError());
    return;
  }
  t = calendar::DaysFrom1601(year, static_cast<int32_t>(month), static_cast<int32_t>(day)) * kTicksPerDay +
      static_cast<int64_t>(hour) * 3600 * kTicksPerSecond + static_cast<int64_t>(minute) * kTicksPerMinute +
      static_cast<int64_t>(second) * kTicksPerSecond + static_cast<int64_t>(millisecond) * kTicksPerMillisecond;
}

// Bias and transition rules can change from year to year; the calls without a year argument use
// the current local one.
int32_t CTimestamp::GetTimeZoneBias() { return TimeZone().StandardBias(CurrentYear()); }
int32_t CTimestamp::GetDaylightBias() { return TimeZone().DaylightBias(CurrentYear()); }

bool CTimestamp::GetDaylightDate(uint32_t& month, uint32_t& day, uint32_t& hour) {
  return ZoneDate(CurrentYear(), true, month, day, hour);
}
bool CTimestamp::GetStandardDate(uint32_t& month, uint32_t& day, uint32_t& hour) {
  return ZoneDate(CurrentYear(), false, month, day, hour);
}
bool CTimestamp::GetDaylightDate(int32_t year, uint32_t& month, uint32_t& day, uint32_t& hour) {
  return ZoneDate(year, true, month, day, hour);
}
bool CTimestamp::GetStandardDate(int32_t year, uint32_t& month, uint32_t& day, uint32_t& hour) {
  return ZoneDate(year, false, month, day, hour);
}

// An impossible month or day gives 0 quietly, with no message and no errno, unlike GetValue and
// SetValue.
uint32_t CTimestamp::GetDayOfWeek(uint32_t year, uint32_t month, uint32_t day) {
  if (month < 1 || month > 12 || day < 1 || day > static_cast<uint32_t>(calendar::DaysInMonth(year, static_cast<int32_t>(month))))
    return 0;
  return static_cast<uint32_t>(calendar::DayOfWeek1601(calendar::DaysFrom1601(year, static_cast<int32_t>(month), static_cast<int32_t>(day))));
}

// An argument of -1 means "not given". Missing time fields become 0, which is a real time, but a
// missing month or day becomes 0, which is no real date. With only hour 9 and minute 4 given,
// "HH::mm" yields "09:04", while date letters in the picture would be copied as they stand.
bool CTimestamp::ToString(const char16_t* picture, char16_t* text, uint32_t size, int32_t language, int32_t year,
                          int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond) {
  if (text == nullptr || size == 0) return false;
  const Fields f{year != -1 ? year : kDefaultYear, month != -1 ? month : 0, day != -1 ? day : 0,
                 hour != -1 ? hour : 0, minute != -1 ? minute : 0, second != -1 ? second : 0,
                 millisecond != -1 ? millisecond : 0};
  const bool date_ok = IsRealDate(f);
  const bool time_ok = IsRealTime(f);
  const time_names::Language lang = time_names::FromInterfaceLanguage(language);
  const std::u16string pic = picture ? picture : u"";
  const bool genitive = HasDayNumber(pic);

  // One pass: every element is expanded once, so names that an expansion writes are
  // never taken for elements themselves.
  std::u16string out;
  for (size_t i = 0; i < pic.size();) {
    const char16_t c = pic[i];
    if (c == u'\'') {
      // Copies quoted text literally, with a doubled quote inside standing for one: 'o''clock'
      // gives o'clock. A quote that is never closed runs to the end of the picture.
      size_t j = i + 1;
      for (; j < pic.size(); ++j) {
        if (pic[j] != u'\'') {
          out += pic[j];
        } else if (j + 1 < pic.size() && pic[j + 1] == u'\'') {
          out += u'\'';
          ++j;
        } else {
          break;
        }
      }
      if (j == i + 1 && j < pic.size()) out += u'\'';  // '' outside quotes: one quote
      i = j + 1;
      continue;
    }
    // A run of the same character is one element and its length selects the form. A run of
    // separators shrinks to one, so "hh::mm" shows a single colon.
    size_t n = 1;
    while (i + n < pic.size() && pic[i + n] == c) ++n;
    if (IsDateLetter(c) && date_ok) ExpandDate(out, c, n, f, lang, genitive);
    else if (IsTimeLetter(c) && time_ok) ExpandTime(out, c, n, f, lang);
    else if (c == kTimeSeparator) out += kTimeSeparator;
    else out.append(pic, i, n);
    i += n;
  }

  // Strictly less, to leave room for the closing zero: eight characters need a size of 9. With
  // size 8, seven are copied and the result is false.
  const bool fits = out.size() < size;
  const size_t copied = fits ? out.size() : size - 1;
  out.copy(text, copied);
  text[copied] = 0;
  // Text is written even when the result is false, either cut short or with its letters left
  // unexpanded because neither date nor time was real.
  return fits && (date_ok || time_ok);
}

}  // namespace gnxsys
