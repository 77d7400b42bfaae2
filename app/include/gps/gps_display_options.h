// TGpsDisplayOptions: the four display choices of the GPS values and the texts that
// show those values to the user (coordinates, distance, altitude, time, speed).
//
// Speeds come in knots and are shown at 1.8532 km/h per knot; times come in UTC. A
// plain value: no locks, one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"

namespace qrl {

// The km/h a knot counts for wherever a receiver's speed is shown or judged.
constexpr double kKmPerHourPerKnot = 1.8532;

struct TGpsDisplayOptions {
  TGpsDisplayOptions() = default;

  // Saved form: the four flags as four single bytes, in member order.
  void Save(gnx::CStream& stream) const;
  // False, with the flags unchanged, when the stream does not hold four bytes; a byte
  // other than 0 and 1 leaves its flag unchanged.
  bool Load(gnx::CStream& stream);

  // "N 48° 7' 2\"" (degrees, minutes, seconds) or "N 48.117300" (decimal degrees);
  // 'S' for a negative value. A value that is no coordinate (non-finite, or beyond a
  // full turn) gives the empty text.
  void FormatLatitude(double latitude, gnx::CString& text) const;
  // As FormatLatitude with 'E' and 'W'.
  void FormatLongitude(double longitude, gnx::CString& text) const;
  // "%.2f км" above 1000 metres, else "%.2f м".
  void FormatDistance(double metres, gnx::CString& text) const;
  // "%.1f м", or in feet "%.1f фут".
  void FormatAltitude(double metres, gnx::CString& text) const;
  // "hh:mm:ss" in local time, or "hh:mm:ss  UTC"; the empty text when the timestamp
  // holds no time.
  void FormatTime(const gnx::CTimestamp& time, gnx::CString& text) const;
  // "%.1f км/ч" or "%.1f м/с".
  void FormatSpeed(double knots, gnx::CString& text) const;

  bool m_LocalTime = true;  // local time, else UTC with the suffix "UTC"
  bool m_Metres = true;     // altitude in metres, else feet
  bool m_KmPerHour = true;  // speed in km/h, else m/s
  bool m_DegMinSec = true;  // degrees, minutes and seconds, else decimal degrees
};

}  // namespace qrl
