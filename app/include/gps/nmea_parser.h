// CNmeaParser: turns the byte stream of a GPS receiver, or of a recorded NMEA 0183
// file, into GPS records. PutChar collects bytes into a sentence and checks its
// checksum; Parse reads a completed sentence (GGA, RMC, GLL, ZDA of any talker; GSA
// and GSV of the talkers of GPS, GLONASS, Galileo, BeiDou and QZSS and of the combined
// one "GN", gps/satellite_system.h) into the parser's own records and returns the
// record it changed. The satellite record holds every talker's satellites in view: a
// talker's group replaces that talker's satellites only.
//
// A field ends at the next comma, at the checksum's "*" or at the sentence's line end;
// the blanks about its value are not part of it ("222517 " is 22:25:17).
//
// Bad input is refused: a wrong checksum or a sentence longer than 511 bytes clears
// the sentence; an unknown sentence, one with too few fields or a void fix leaves the
// records as the sentence found them (null result), as does one with a field it reads
// as a number that is not wholly a number of its kind (GetRefusedField names it), and
// one with a carriage return before its line end (inside a field, where it would have
// cut a number short); a field that is a number but no value of its kind (a latitude
// beyond 90 degrees) keeps its no-value mark.
//
// Threads: a parser belongs to one thread at a time. Its records are filled under
// their class locks (gps/gps_data.h), so another thread may copy them with CopyTo
// meanwhile. Nothing is allocated per byte.
#pragma once

#include <bitset>
#include <cstdint>

#include "gnx/date.h"
#include "gnx/object.h"
#include "gnx/string.h"
#include "gps/gps_data.h"
#include "gps/number_field.h"
#include "gps/satellite_system.h"

namespace qrl {

class CTrackPoint;

class CNmeaParser : public gnx::CAnyObject {
 public:
  static constexpr uint32_t kBufferSize = 512;
  static constexpr uint32_t kUsedListSize = 12;
  // What a field that refused its sentence holds.
  enum TField : uint32_t {
    kNoField,
    kTimeField,
    kDateField,
    kLatitudeField,
    kLongitudeField,
    kFixQualityField,
    kElevationField,
    kSpeedField,
    kCourseField,
    kSatelliteField,
  };
  // A field that a kind of sentence reads as a number, with its form.
  struct TNumberField {
    uint32_t m_Field;
    TNumberForm m_Form;
    TField m_Name;
  };

  CNmeaParser();
  ~CNmeaParser() override = default;

  // Collects one byte. True when it was the line feed that completed a sentence with a
  // valid checksum; the sentence then stays in the buffer until the next "$" (bytes
  // before that "$" are appended to it) or overflow. A sentence completes once: more
  // line ends before the next "$" (a blank line) complete nothing.
  virtual bool PutChar(uint8_t byte);
  // The sentence buffer, NUL-terminated.
  virtual const char* GetSentence() const;
  // "NMEA 2.0".
  virtual const char16_t* GetProtocolName() const;

  // Reads the sentence in the buffer. Returns the parser's position record (GGA, RMC,
  // GLL) or satellite record (GSV) when the sentence filled it, else null. The record
  // stays the parser's; copy it with CopyTo under its lock.
  CGpsData* Parse();
  // What the field that refused the last parsed sentence holds (not wholly a number of
  // its kind), or kNoField.
  TField GetRefusedField() const { return m_RefusedField; }

  // True after construction: GSA, GSV and ZDA are then not read.
  void SetCoordinatesOnly(bool on) { m_CoordinatesOnly = on; }
  bool IsCoordinatesOnly() const { return m_CoordinatesOnly; }

  // Forgets the satellites, the texts, the sentence and the date.
  void Reset();

  // Writes the point as one sentence into text, in UTC, ended by a line feed alone:
  // "$GPGGA" when it has an elevation, else "$GPRMC". A missing speed or course, and a
  // missing position or time, are empty fields. Uses no parser state.
  // Coordinates are written in NMEA's fixed widths (ddmm.mmmm, dddmm.mmmm).
  static void WriteNmeaSentence(CTrackPoint* point, gnx::CString& text);
  // The point's sentences for a file: the one above, and after a GGA an RMC of the same
  // moment, which carries the date (and speed and course) that a GGA has no place for,
  // so that readers place the track in time. The parser's readers merge the two.
  static void WriteNmeaSentences(CTrackPoint* point, gnx::CString& text);

  // The bytes collected so far (below kBufferSize).
  uint32_t GetCount() const { return m_Count; }

 private:
  // Field readers: each reads nothing and answers false for an empty field.
  bool ReadTime(uint32_t field, gnx::CTimestamp& time);
  bool ReadDate(uint32_t field, gnx::CTimestamp& time);
  bool ReadCoordinate(uint32_t field, double limit, double& value);
  bool ReadFixQuality(uint32_t field, int32_t& quality);
  bool ReadFloat(uint32_t field, float& value);
  bool ReadLetter(uint32_t field, char16_t a, char16_t b, char16_t& letter);
  // The block's number in the record's numbering of the system's talker.
  bool ReadSatellite(uint32_t field, TSatelliteSystem system, TSatelliteInfo& info);
  // Where the field's value lies in the buffer, [begin, end): up to the next comma or
  // m_FieldsEnd, without the blanks about it. begin == end for an empty field or one
  // the sentence has not.
  void FieldBounds(uint32_t field, uint32_t& begin, uint32_t& end) const;
  // The field's value into m_Field; false when it is empty.
  bool LoadField(uint32_t field);
  // The field as a number of the form; false when it is empty or no such number.
  bool ReadFieldNumber(uint32_t field, const TNumberForm& form, double& value);
  // Whether each field that is not empty is a number of its form; the first that is
  // not is remembered (m_RefusedField) and answers false.
  bool IsNumberField(uint32_t field, const TNumberForm& form, TField name);
  bool AreNumbers(const TNumberField* begin, const TNumberField* end);
  bool AreSatelliteNumbers(uint32_t first, uint32_t count);
  bool AreGsaNumbers();
  bool AreGsvNumbers();
  // The sentence kinds, as the three letters after the talker.
  enum TKind : uint32_t { kUnknown, kGGA, kRMC, kGLL, kGSA, kGSV, kZDA };
  static TKind KindOf(const char* sentence);
  // Whether the fields the kind of sentence reads as numbers are numbers (IsNumberField).
  bool AreNumbersOfKind(TKind kind);
  // The count of the buffer's bytes before the sentence's line end (its CR and LF).
  uint32_t LineEnd() const;
  uint32_t ReadUnsigned(uint32_t field);
  uint32_t CountCommas() const;

  // The point's GGA (or RMC without elevation), and after a GGA its RMC when withRmc.
  static void WritePoint(CTrackPoint* point, gnx::CString& text, bool withRmc);

  bool IsChecksumValid() const;
  void ClearBuffer();

  CGpsData* ParseGGA();
  CGpsData* ParseRMC();
  CGpsData* ParseGLL();
  // continuesRun: the sentence before was a GSA too (of any talker).
  CGpsData* ParseGSA(bool continuesRun);
  CGpsData* ParseGSV();
  // The signal ID that NMEA 4.10 puts after a GSV's last block, or kNoSignal.
  uint32_t ReadSignal(uint32_t lastField);
  struct TSource;
  // The talker's group just ended into its list: alone, or merged into the list of the
  // epoch's first signal.
  void EndGroup(TSource& source, uint32_t signal);
  // Every talker's list into the satellite record, under its lock.
  void FillSatelliteRecord();
  CGpsData* ParseZDA();
  // Signs the position by the hemisphere letters; a fix with one coordinate read and
  // the other not is no position.
  void FinishPosition(char16_t ns, char16_t ew);

  bool m_CoordinatesOnly;
  CCoordGpsData m_CoordData;
  CSatteliteGpsData m_SatteliteData;
  CPrecisionGpsData m_PrecisionData;
  // By record number: set when the current solution (the last run of GSA sentences, of
  // every talker) uses the satellite.
  using TMarks = std::bitset<kMaxSatelliteNumber + 1>;
  TMarks m_UsedSatellites;
  bool m_AfterGSA;
  // A talker's satellites: the group it is sending and the list its last group made.
  // A receiver of two frequencies sends a talker's group once per signal in one epoch,
  // the same satellites under each. The epoch's first group (its signal, and its list
  // with the used marks it received) stays the list; a group under another signal only
  // adds the satellites the first lacks. A new run of GSA, or a group of the first
  // signal again, begins the next epoch; the run's marks go to each talker's first
  // group after it. A group without a signal ID after that replaces the list, but the
  // satellites it repeats keep their marks and known ratios.
  static constexpr uint32_t kNoSignal = UINT32_MAX;
  // Nine messages of four blocks: the most one group of NMEA 0183 holds.
  static constexpr uint32_t kGroupCapacity = 36;
  struct TSource {
    uint32_t m_GroupCount;
    TSatelliteInfo m_Group[kGroupCapacity];
    uint32_t m_ListCount;
    TSatelliteInfo m_List[kGroupCapacity];
    uint32_t m_EpochSignal;
    bool m_MarksTaken;
    TMarks m_EpochUsed;
  };
  // GPS, GLONASS, Galileo, BeiDou, QZSS, the combined talker: in this order a
  // satellite two of them list is taken from the first.
  static constexpr uint32_t kSources = 6;
  TSource m_Sources[kSources];
  // The sentence in the buffer has been offered: line ends after it offer nothing.
  bool m_Completed;
  gnx::CString m_Field;
  uint32_t m_Count;
  // Where the fields of the sentence being parsed end: its checksum's "*", else its
  // line end.
  uint32_t m_FieldsEnd = 0;
  TField m_RefusedField = kNoField;
  char m_Buffer[kBufferSize];
  gnx::CDate m_Date;
  // The UTC time of day (ms) of the sentence that gave m_Date; 0 when it had none.
  int32_t m_DateTimeOfDay = 0;
};

}  // namespace qrl
