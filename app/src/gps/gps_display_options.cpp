// The GPS values' display choices and the texts that show the values to the user.
#include "gps/gps_display_options.h"

#include "gnx/object.h"

#include <algorithm>
#include <cmath>

#include "gps/state_values.h"

namespace qrl {
namespace {

// Turns the numbers of a fix into display strings and stores the four switches that govern them.
// Each Format method overwrites the caller's string; coordinates and times that cannot be shown
// leave it empty. Latitude and longitude share one formatter, and unit names are cut from
// three-part texts by interface language. Save and Load must keep the same byte order, because
// nothing in the stream says which switch a byte belongs to.
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kFullTurn = 360;

// With -55.7558 and degMinSec set: 55 degrees, then 0.7558 * 60 = 45.348 gives 45 minutes, and
// 0.348 * 60 = 20.88 prints as 21. The sign shows only through the letter.
void FormatCoordinate(double value, char16_t positive, char16_t negative, bool degMinSec, gnx::CString& text) {
  if (!std::isfinite(value) || std::fabs(value) > kFullTurn) {
    text.Clear();
    return;
  }
  const char16_t letter = value < 0 ? negative : positive;
  const double v = std::fabs(value);
  if (!degMinSec) {
    text = gnx::CString::Format(u"%C %2.6f", letter, v);
    return;
  }
  const int degrees = static_cast<int>(v);
  const double f = (v - degrees) * 60;
  const int minutes = static_cast<int>(f);
  const double seconds = (f - minutes) * 60;
  // "%2.0f" prints no decimals, so 59.5 seconds and more show as 60: nothing carries.
  text = gnx::CString::Format(u"%C %d° %d'%2.0f\"", letter, degrees, minutes, seconds);
}

}  // namespace

namespace {

// A unit's name in the interface language, as every other text of the windows.
gnx::CString Unit(const char16_t* texts) {
  // Clamped so that a language number outside 0 to 2 still picks one of the three parts.
  const uint32_t language = static_cast<uint32_t>(std::clamp(gnx::CAnyObject::GetLangID(), 0, 2));
  return gnx::CString(texts).GetPartOfString(language, u";");
}

}  // namespace

void TGpsDisplayOptions::Save(gnx::CStream& stream) const {
  stream.WriteU8(m_LocalTime ? 1 : 0);
  stream.WriteU8(m_Metres ? 1 : 0);
  stream.WriteU8(m_KmPerHour ? 1 : 0);
  stream.WriteU8(m_DegMinSec ? 1 : 0);
}

bool TGpsDisplayOptions::Load(gnx::CStream& stream) {
  // Checked first, so a failure here leaves all four switches as they were.
  if (!stream.Expect(4)) return false;
  uint8_t flags[4] = {};
  for (uint8_t& flag : flags) stream.ReadU8(flag);
  // A byte other than 0 and 1 was never written: that switch keeps its value.
  bool* options[4] = {&m_LocalTime, &m_Metres, &m_KmPerHour, &m_DegMinSec};
  for (int i = 0; i < 4; ++i)
    if (IsStoredFlag(flags[i])) *options[i] = flags[i] != 0;
  return true;
}

void TGpsDisplayOptions::FormatLatitude(double latitude, gnx::CString& text) const {
  FormatCoordinate(latitude, u'N', u'S', m_DegMinSec, text);
}

void TGpsDisplayOptions::FormatLongitude(double longitude, gnx::CString& text) const {
  FormatCoordinate(longitude, u'E', u'W', m_DegMinSec, text);
}

void TGpsDisplayOptions::FormatDistance(double metres, gnx::CString& text) const {
  // Distances do not depend on m_Metres. Exactly 1000 still prints in metres.
  if (metres > 1000)
    text = gnx::CString::Format(u"%.2f %S", metres / 1000, Unit(u"км;км;km").GetBuffer());
  else
    text = gnx::CString::Format(u"%.2f %S", metres, Unit(u"м;м;m").GetBuffer());
}

void TGpsDisplayOptions::FormatAltitude(double metres, gnx::CString& text) const {
  if (m_Metres)
    text = gnx::CString::Format(u"%.1f %S", metres, Unit(u"м;м;m").GetBuffer());
  else
    text = gnx::CString::Format(u"%.1f %S", metres * kFeetPerMetre, Unit(u"фут;фут;ft").GetBuffer());
}

void TGpsDisplayOptions::FormatTime(const gnx::CTimestamp& time, gnx::CString& text) const {
  int32_t year, month, day, hour, minute, second, millisecond;
  time.GetValue(year, month, day, hour, minute, second, millisecond, !m_LocalTime);
  // A negative hour is taken as no time to show.
  if (hour < 0) {
    text.Clear();
    return;
  }
  if (m_LocalTime)
    text = gnx::CString::Format(u"%02d:%02d:%02d", hour, minute, second);
  else
    text = gnx::CString::Format(u"%02d:%02d:%02d  UTC", hour, minute, second);
}

void TGpsDisplayOptions::FormatSpeed(double knots, gnx::CString& text) const {
  // Both units start from km/h; 10 / 36 divides by 3.6, so 36 km/h shows as 10.0 m/s.
  const double kmPerHour = knots * kKmPerHourPerKnot;
  text = gnx::CString::Format(u"%.1f %S", m_KmPerHour ? kmPerHour : kmPerHour * 10 / 36,
                              Unit(m_KmPerHour ? u"км/ч;км/год;km/h" : u"м/с;м/с;m/s").GetBuffer());
}

}  // namespace qrl
