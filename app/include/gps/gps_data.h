// The GPS records: what one fix from the receiver carries from the reader thread to
// the user-interface thread. CGpsData is the time-stamped base; CCoordGpsData holds a
// position, CSatteliteGpsData the satellites in view and CPrecisionGpsData the
// dilutions of precision.
//
// Threads: the parser fills its own records on the reader thread, the user interface
// copies them with CopyTo. Both sides hold the lock of the record's class
// (GetClassMutex): one lock per class, shared by every record of that class in the
// process, never two of them at once.
//
// Values: degrees north and east positive, speeds in knots, courses in degrees,
// elevations in metres, times in UTC. DBL_MAX marks a missing latitude or longitude,
// FLT_MAX a missing elevation, speed or course.
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/object.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxsys/mutex.h"

namespace qrl {

// A record's speed (knots) in metres per second: a nautical mile is 1852 m.
constexpr double kMetresPerSecondInKnot = 1852.0 / 3600.0;

class CGpsData : public gnx::CAnyObject {
 public:
  CGpsData() = default;
  ~CGpsData() override = default;

  // A new record of this base class (whatever the receiver's class) on the kernel
  // heap, holding what the two classes share: the time. The caller owns it.
  virtual CGpsData* CreateCopy();
  // Whether the times are equal (the derived classes compare more). False for null.
  virtual bool IsEqual(CGpsData* other);
  // The lock of the receiver's own class.
  virtual gnxsys::CMutex* GetClassMutex();

  // Copies this record into target through the stored form, under this record's class
  // lock, so target receives what the form carries. A target of another class than
  // this record receives only the time, the part their forms share. Null: nothing.
  void CopyTo(CGpsData* target);

  // Stored form: m_Time (8 bytes), then the CAnyObject part (none).
  bool ObjectToBuffer(gnx::CStream* stream) override;
  // False, with the record unchanged, when the stream does not hold the whole form.
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // The UTC date and time of the fix; the date may be absent.
  gnx::CTimestamp m_Time;

  GNX_MEMBERS(CGpsData);
};

// One position fix.
class CCoordGpsData : public CGpsData {
 public:
  // The fix quality of a GGA that marks a position as estimated (dead reckoning).
  static constexpr int32_t kEstimatedFix = 6;

  CCoordGpsData();
  ~CCoordGpsData() override = default;

  // False at once for a record of another class; else whether the times, latitudes
  // and longitudes are equal (elevation, speed and course are not compared).
  bool IsEqual(CGpsData* other) override;
  gnxsys::CMutex* GetClassMutex() override;

  // Copies the time, the five values and the fix quality into target, under this
  // class's lock.
  void CopyTo(CCoordGpsData* target);
  // The position was estimated by the receiver, not measured.
  bool IsEstimated() const { return m_FixQuality == kEstimatedFix; }

  // Stored form: latitude (8), longitude (8), elevation (4), speed (4), course (4),
  // then the CGpsData part.
  bool ObjectToBuffer(gnx::CStream* stream) override;
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  double m_Latitude = DBL_MAX;
  double m_Longitude = DBL_MAX;
  float m_Elevation = FLT_MAX;
  float m_Speed = FLT_MAX;
  float m_Course = FLT_MAX;
  // The fix quality of the last GGA that filled the record (1 GPS, 2 differential, 3
  // PPS, 4 RTK fixed, 5 RTK float, 6 estimated; 0 none). Not stored: the stored form
  // holds the five values above.
  int32_t m_FixQuality = 0;

  GNX_MEMBERS(CCoordGpsData);
};

// One satellite in view: 20 bytes, five 32-bit words.
struct TSatelliteInfo {
  uint32_t m_PRN;        // satellite number, of one system by its range (gps/satellite_system.h)
  uint32_t m_Elevation;  // degrees
  uint32_t m_Azimuth;    // degrees
  uint32_t m_SNR;        // signal-to-noise ratio, dB
  uint32_t m_Used;       // 1 when used in the solution

  bool IsEqual(const TSatelliteInfo& other) const {
    return m_PRN == other.m_PRN && m_Elevation == other.m_Elevation && m_Azimuth == other.m_Azimuth &&
           m_SNR == other.m_SNR && m_Used == other.m_Used;
  }
};
static_assert(sizeof(TSatelliteInfo) == 20);

// The satellites in view: a count and a fixed table whose first m_Count entries hold,
// in the order of their numbers. Room for the satellites of every system a receiver
// reports at once: four systems in view pass 36.
struct TSatelliteList {
  static constexpr uint32_t kCapacity = 64;
  uint32_t m_Count;
  TSatelliteInfo m_Satellites[kCapacity];
};

class CSatteliteGpsData : public CGpsData {
 public:
  CSatteliteGpsData();
  ~CSatteliteGpsData() override = default;

  // False for a record of another class; else whether the times and counts are equal
  // and every counted entry is equal word by word.
  bool IsEqual(CGpsData* other) override;
  gnxsys::CMutex* GetClassMutex() override;

  // Copies the time, the count and the counted entries into target, under this
  // class's lock.
  void CopyTo(CSatteliteGpsData* target);

  // The satellite count in decimal.
  bool GetInscription(gnx::CString& text) override;

  // Stored form: the CGpsData part only; the list is not stored, so a reloaded
  // record keeps the list it had.
  bool ObjectToBuffer(gnx::CStream* stream) override;
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  TSatelliteList m_Info;

  GNX_MEMBERS(CSatteliteGpsData);
};

// Dilution of precision. Nothing in the system fills these; they start at 0.
class CPrecisionGpsData : public CGpsData {
 public:
  CPrecisionGpsData() = default;
  ~CPrecisionGpsData() override = default;

  // False for a record of another class; else whether the times and the three
  // values are equal.
  bool IsEqual(CGpsData* other) override;
  gnxsys::CMutex* GetClassMutex() override;

  // Stored form: HDOP (4), PDOP (4), VDOP (4), then the CGpsData part.
  bool ObjectToBuffer(gnx::CStream* stream) override;
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  float m_HDOP = 0;
  float m_PDOP = 0;
  float m_VDOP = 0;

  GNX_MEMBERS(CPrecisionGpsData);
};

}  // namespace qrl
