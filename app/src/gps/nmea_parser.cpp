// The NMEA 0183 parser: bytes into sentences, sentences into GPS records.
#include "gps/nmea_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "gnx/lock.h"
#include "gps/number_field.h"

namespace qrl {
namespace {

constexpr uint32_t kMinSentence = 7;
constexpr double kMaxLatitude = 90;
constexpr double kMaxLongitude = 180;
constexpr int32_t kHalfDayMs = 12 * 3600 * 1000;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// What may stand about a field's value and is none of it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsCombinedTalker(const char* s) { return s[1] == 'G' && s[2] == 'N'; }

// The talker's list among the parser's sources; -1 for a talker of no satellites'
// sentences of ours.
int32_t SourceOf(const char* s) {
  if (IsCombinedTalker(s)) return 5;
  switch (TalkerSystem(s[1], s[2])) {
    // clang-format off
    case TSatelliteSystem::kGps: return 0;
    case TSatelliteSystem::kGlonass: return 1;
    case TSatelliteSystem::kGalileo: return 2;
    case TSatelliteSystem::kBeiDou: return 3;
    case TSatelliteSystem::kQzss: return 4;
    default: return -1;
      // clang-format on
  }
}

// The system-ID field that NMEA 4.10 puts after the three dilutions of GSA.
constexpr uint32_t kGsaSystemField = 18;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The fields each kind of sentence reads as numbers, with their forms: a field that
// holds anything else refuses its sentence.
using TNumberField = CNmeaParser::TNumberField;
constexpr TNumberField kGgaNumbers[] = {{1, kClockNumber, CNmeaParser::kTimeField},
                                        {2, kUnsignedNumber, CNmeaParser::kLatitudeField},
                                        {4, kUnsignedNumber, CNmeaParser::kLongitudeField},
                                        {6, kWholeNumber, CNmeaParser::kFixQualityField},
                                        {9, kSignedNumber, CNmeaParser::kElevationField}};
constexpr TNumberField kRmcNumbers[] = {
    {1, kClockNumber, CNmeaParser::kTimeField},         {3, kUnsignedNumber, CNmeaParser::kLatitudeField},
    {5, kUnsignedNumber, CNmeaParser::kLongitudeField}, {7, kSignedNumber, CNmeaParser::kSpeedField},
    {8, kSignedNumber, CNmeaParser::kCourseField},      {9, kSixDigitNumber, CNmeaParser::kDateField}};
constexpr TNumberField kGllNumbers[] = {{1, kUnsignedNumber, CNmeaParser::kLatitudeField},
                                        {3, kUnsignedNumber, CNmeaParser::kLongitudeField},
                                        {5, kClockNumber, CNmeaParser::kTimeField}};
constexpr TNumberField kZdaNumbers[] = {{1, kClockNumber, CNmeaParser::kTimeField},
                                        {2, kWholeNumber, CNmeaParser::kDateField},
                                        {3, kWholeNumber, CNmeaParser::kDateField},
                                        {4, kWholeNumber, CNmeaParser::kDateField}};
// A GSA's twelve satellite numbers from field 3 on, then the system after the dilutions.
constexpr uint32_t kGsaFirstSatellite = 3;
// A GSV's counts (fields 1-3), then from field 4 blocks of a satellite number and three
// values (some receivers give a satellite below the horizon a negative elevation).
constexpr uint32_t kGsvFirstBlock = 4, kGsvBlockSize = 4;

// The GGA fix qualities that are a position: 1 GPS, 2 differential, 3 PPS, 4 RTK fixed,
// 5 RTK float, 6 estimated (dead reckoning). 7 (manual input) and 8 (simulator) are no
// fix of the receiver's.
constexpr int32_t kFirstFix = 1, kLastFix = CCoordGpsData::kEstimatedFix;

// The entry of the satellite among the first count, or null.
const TSatelliteInfo* FindSatellite(const TSatelliteInfo* list, uint32_t count, uint32_t number) {
  for (uint32_t i = 0; i < count; ++i)
    if (list[i].m_PRN == number) return &list[i];
  return nullptr;
}

// A number read from a field as a whole number in [low, high]; false outside (and for
// what no whole number holds), so that no conversion overflows.
bool ToWhole(double v, int32_t low, int32_t high, int32_t& out) {
  if (!(v >= low && v < high + 1.0)) return false;
  out = static_cast<int32_t>(v);
  return out >= low && out <= high;
}

}  // namespace

// "$", a talker of two upper-case letters ("GP", "GN", "GL", "GA", "GB", "BD" ...),
// then the code. Proprietary sentences ("$P" and the maker's letters) are none of ours.
CNmeaParser::TKind CNmeaParser::KindOf(const char* s) {
  if (s[0] != '$' || !IsUpper(s[1]) || !IsUpper(s[2]) || s[1] == 'P') return kUnknown;
  static constexpr struct {
    const char* m_Code;
    TKind m_Kind;
  } kCodes[] = {{"GGA", kGGA}, {"RMC", kRMC}, {"GLL", kGLL}, {"GSA", kGSA}, {"GSV", kGSV}, {"ZDA", kZDA}};
  for (const auto& code : kCodes)
    if (std::memcmp(s + 3, code.m_Code, 3) == 0) return code.m_Kind;
  return kUnknown;
}

CNmeaParser::CNmeaParser() : m_CoordinatesOnly(true), m_AfterGSA(false), m_Completed(false), m_Count(0) { Reset(); }

void CNmeaParser::Reset() {
  m_UsedSatellites.reset();
  m_AfterGSA = false;
  for (TSource& source : m_Sources) {
    source.m_GroupCount = source.m_ListCount = 0;
    std::memset(source.m_Group, 0, sizeof(source.m_Group));
    std::memset(source.m_List, 0, sizeof(source.m_List));
    source.m_EpochSignal = kNoSignal;
    source.m_MarksTaken = false;
    source.m_EpochUsed.reset();
  }
  m_Field.Clear();
  ClearBuffer();
  m_Date.Clear();
  m_DateTimeOfDay = 0;
}

void CNmeaParser::ClearBuffer() {
  std::memset(m_Buffer, 0, sizeof(m_Buffer));
  m_Count = 0;
  m_Completed = false;
}

const char* CNmeaParser::GetSentence() const { return m_Buffer; }

const char16_t* CNmeaParser::GetProtocolName() const { return u"NMEA 2.0"; }

// --- collecting ---

bool CNmeaParser::PutChar(uint8_t byte) {
  // 1. A sentence holds at most kBufferSize - 1 bytes, so the buffer stays terminated.
  if (m_Count + 1 >= kBufferSize) ClearBuffer();
  // 2. Nothing before a "$"; a "$" always starts a new sentence.
  if (m_Count == 0 && byte != '$') return false;
  if (byte == '$') ClearBuffer();
  // 3. Stored; a line feed ends the sentence, which stays only when its checksum holds.
  m_Buffer[m_Count++] = static_cast<char>(byte);
  if (byte != '\n' || m_Completed) return false;
  if (IsChecksumValid()) return m_Completed = true;
  ClearBuffer();
  return false;
}

bool CNmeaParser::IsChecksumValid() const {
  if (m_Count == 0 || m_Buffer[0] != '$') return false;
  // A 0 byte is no text: what follows it would be unseen by the fields yet pass here.
  if (std::memchr(m_Buffer, 0, m_Count)) return false;
  uint32_t star = 1;
  uint8_t sum = 0;
  for (; star < m_Count && m_Buffer[star] != '*'; ++star) sum ^= static_cast<uint8_t>(m_Buffer[star]);
  // Without "*", or with at most one character after it, the sentence is not checked.
  if (star >= m_Count || m_Count - star - 1 < 2) return true;
  uint32_t value = 0;
  for (uint32_t i = star + 1; i < m_Count; ++i) {
    const int digit = HexDigit(m_Buffer[i]);
    if (digit < 0) break;
    value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFF;
  }
  return value == sum;
}

// --- fields ---

void CNmeaParser::FieldBounds(uint32_t field, uint32_t& begin, uint32_t& end) const {
  uint32_t at = 0;
  for (uint32_t commas = 0; at < m_FieldsEnd && commas < field; ++at) commas += m_Buffer[at] == ',';
  // A field the sentence has not (fewer commas) ends where it would begin: empty.
  end = at;
  while (end < m_FieldsEnd && m_Buffer[end] != ',') ++end;
  while (at < end && IsBlank(m_Buffer[at])) ++at;
  while (end > at && IsBlank(m_Buffer[end - 1])) --end;
  begin = at;
}

bool CNmeaParser::LoadField(uint32_t field) {
  uint32_t begin = 0, end = 0;
  FieldBounds(field, begin, end);
  char16_t units[kBufferSize];
  gnxsys::CString::ToUnicode(units, m_Buffer + begin, end - begin);
  m_Field.SetBuffer(units);
  return !m_Field.IsEmpty();
}

bool CNmeaParser::ReadFieldNumber(uint32_t field, const TNumberForm& form, double& value) {
  if (!LoadField(field)) return false;
  return ReadNumber(m_Field, form, value);
}

bool CNmeaParser::IsNumberField(uint32_t field, const TNumberForm& form, TField name) {
  // The field in the buffer itself: every sentence checks several, and a copy of each
  // would cost more than the reading.
  uint32_t begin = 0, end = 0;
  FieldBounds(field, begin, end);
  // An empty field is no value, not a damaged one.
  double value = 0;
  if (end == begin || ReadNumber(m_Buffer + begin, end - begin, form, value)) return true;
  m_RefusedField = name;
  return false;
}

uint32_t CNmeaParser::LineEnd() const {
  uint32_t end = m_Count;
  while (end > 0 && (m_Buffer[end - 1] == '\r' || m_Buffer[end - 1] == '\n')) --end;
  return end;
}

bool CNmeaParser::AreNumbersOfKind(TKind kind) {
  switch (kind) {
    case kGGA:
      return AreNumbers(std::begin(kGgaNumbers), std::end(kGgaNumbers));
    case kRMC:
      return AreNumbers(std::begin(kRmcNumbers), std::end(kRmcNumbers));
    case kGLL:
      return AreNumbers(std::begin(kGllNumbers), std::end(kGllNumbers));
    case kZDA:
      return AreNumbers(std::begin(kZdaNumbers), std::end(kZdaNumbers));
    case kGSA:
      return AreGsaNumbers();
    case kGSV:
      return AreGsvNumbers();
    default:
      return true;
  }
}

bool CNmeaParser::AreNumbers(const TNumberField* begin, const TNumberField* end) {
  for (const TNumberField* f = begin; f != end; ++f)
    if (!IsNumberField(f->m_Field, f->m_Form, f->m_Name)) return false;
  return true;
}

bool CNmeaParser::AreSatelliteNumbers(uint32_t first, uint32_t count) {
  for (uint32_t field = first; field < first + count; ++field)
    if (!IsNumberField(field, kWholeNumber, kSatelliteField)) return false;
  return true;
}

uint32_t CNmeaParser::ReadUnsigned(uint32_t field) {
  double v = 0;
  if (!ReadFieldNumber(field, kSignedNumber, v)) return 0;
  // Saturating, as the receiver's own conversion did: below 0 is 0.
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

uint32_t CNmeaParser::CountCommas() const {
  uint32_t commas = 0;
  for (uint32_t i = 0; i < m_FieldsEnd; ++i)
    if (m_Buffer[i] == ',') ++commas;
  return commas;
}

bool CNmeaParser::ReadTime(uint32_t field, gnx::CTimestamp& time) {
  if (!LoadField(field)) return false;
  const bool takesDate = !time.IsDateExist() && m_Date.GetRawValue() >= 0;
  if (takesDate) time.SetDate(m_Date);
  int32_t hour, minute, second;
  if (!ToWhole(gnx::CString::Convert(m_Field.Mid(0, 2).GetBuffer(), 10), 0, 23, hour) ||
      !ToWhole(gnx::CString::Convert(m_Field.Mid(2, 2).GetBuffer(), 10), 0, 59, minute) ||
      !ToWhole(gnx::CString::Convert(m_Field.Mid(4, 2).GetBuffer(), 10), 0, 59, second))
    return false;
  // The digits after "hhmmss." are a fraction of a second: ".5" and ".50" are 500 ms.
  int32_t millisecond = 0;
  if (m_Field.GetLength() > 7 && m_Field.GetAt(6) == u'.') {
    int32_t scale = 100;
    for (uint32_t i = 7; i < m_Field.GetLength() && scale > 0; ++i, scale /= 10) {
      const char16_t c = m_Field.GetAt(i);
      if (!gnx::CString::IsDigit(c)) break;
      millisecond += (c - u'0') * scale;
    }
  }
  // Most receivers send an epoch's GGA before its RMC, so the first GGA after midnight
  // still finds the last day's date: a time of day more than half a day before the
  // date's own is across midnight, of the next day. A smaller step back is the same
  // day's (a log that restarts, a receiver's second session).
  const int32_t timeOfDay = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
  if (takesDate && m_DateTimeOfDay - timeOfDay > kHalfDayMs) {
    gnx::CDate next(m_Date);
    next.ShiftDays(1);
    time.SetDate(next);
  }
  int32_t year, month, day, h, m, s, ms;
  time.GetValue(year, month, day, h, m, s, ms, true);
  time.SetValue(year, month, day, hour, minute, second, millisecond, true);
  return true;
}

bool CNmeaParser::ReadDate(uint32_t field, gnx::CTimestamp& time) {
  if (!LoadField(field)) return false;
  int32_t day, month, year;
  if (!ToWhole(gnx::CString::Convert(m_Field.Mid(0, 2).GetBuffer(), 10), 1, 31, day) ||
      !ToWhole(gnx::CString::Convert(m_Field.Mid(2, 2).GetBuffer(), 10), 1, 12, month) ||
      !ToWhole(gnx::CString::Convert(m_Field.Right(4).GetBuffer(), 10), 0, 8099, year))
    return false;
  year += year < 90 ? 2000 : 1900;
  gnx::CDate date;
  date.SetValue(year, month, day);
  if (date.GetRawValue() < 0) return false;
  m_Date = date;
  m_DateTimeOfDay = 0;
  time.SetDate(m_Date);
  return true;
}

bool CNmeaParser::ReadCoordinate(uint32_t field, double limit, double& value) {
  double v = 0;
  if (!ReadFieldNumber(field, kUnsignedNumber, v)) return false;
  const double degrees = std::trunc(v / 100);
  const double read = degrees + (v - degrees * 100) / 60;
  // A value out of range is refused and leaves the no-value mark.
  if (!(read >= 0 && read <= limit)) return false;
  value = read;
  return true;
}

bool CNmeaParser::ReadFixQuality(uint32_t field, int32_t& quality) {
  double q = 0;
  return ReadFieldNumber(field, kWholeNumber, q) && ToWhole(q, 0, INT32_MAX - 1, quality);
}

bool CNmeaParser::ReadFloat(uint32_t field, float& value) {
  double v = 0;
  if (!ReadFieldNumber(field, kSignedNumber, v)) return false;
  if (!(std::fabs(v) <= FLT_MAX)) return false;  // beyond a float: not a value
  value = static_cast<float>(v);
  return true;
}

bool CNmeaParser::ReadLetter(uint32_t field, char16_t a, char16_t b, char16_t& letter) {
  if (!LoadField(field)) return false;
  for (char16_t c : {a, b}) {
    if (m_Field.IsEqual(c, false)) {
      letter = c;
      return true;
    }
  }
  return false;
}

bool CNmeaParser::ReadSatellite(uint32_t field, TSatelliteSystem system, TSatelliteInfo& info) {
  if (!LoadField(field)) return false;
  info.m_PRN = RecordNumber(system, ReadUnsigned(field));
  info.m_Elevation = ReadUnsigned(field + 1);
  info.m_Azimuth = ReadUnsigned(field + 2);
  info.m_SNR = ReadUnsigned(field + 3);
  info.m_Used = 0;
  return true;
}

// --- sentences ---

CGpsData* CNmeaParser::Parse() {
  // 1-2. The sentence's fields: up to its checksum, else its line end.
  m_RefusedField = kNoField;
  if (m_Count < kMinSentence) return nullptr;
  const uint32_t lineEnd = LineEnd();
  const void* star = std::memchr(m_Buffer, '*', lineEnd);
  m_FieldsEnd = star ? static_cast<uint32_t>(static_cast<const char*>(star) - m_Buffer) : lineEnd;
  // 3. Its kind; the satellite sentences and the date only when asked for.
  const TKind kind = KindOf(m_Buffer);
  const bool afterGSA = m_AfterGSA;
  m_AfterGSA = kind == kGSA;
  const bool read = kind == kGGA || kind == kRMC || kind == kGLL || (kind != kUnknown && !m_CoordinatesOnly);
  if (!read) return nullptr;
  // A carriage return inside a field ended the number before it ("48\r07.185" read as
  // 48): the sentence is refused, and the field named when it is one of its numbers.
  if (std::memchr(m_Buffer, '\r', lineEnd)) {
    AreNumbersOfKind(kind);
    return nullptr;
  }
  switch (kind) {
    case kGGA:
      return ParseGGA();
    case kRMC:
      return ParseRMC();
    case kGLL:
      return ParseGLL();
    case kGSA:
      return ParseGSA(afterGSA);
    case kGSV:
      return ParseGSV();
    case kZDA:
      return ParseZDA();
    default:
      return nullptr;
  }
}

void CNmeaParser::FinishPosition(char16_t ns, char16_t ew) {
  CCoordGpsData& d = m_CoordData;
  // Half a position would put the fix at the no-value mark of the other axis.
  if ((d.m_Latitude == DBL_MAX) != (d.m_Longitude == DBL_MAX)) {
    d.m_Latitude = DBL_MAX;
    d.m_Longitude = DBL_MAX;
  }
  if (d.m_Latitude != DBL_MAX && ns == u'S') d.m_Latitude = -d.m_Latitude;
  if (d.m_Longitude != DBL_MAX && ew == u'W') d.m_Longitude = -d.m_Longitude;
}

CGpsData* CNmeaParser::ParseGGA() {
  if (CountCommas() < 14) return nullptr;
  if (!AreNumbers(std::begin(kGgaNumbers), std::end(kGgaNumbers))) return nullptr;
  CCoordGpsData& d = m_CoordData;
  gnx::CLock lock(*d.GetClassMutex());
  // 1. Speed and course stay those of the last RMC.
  d.m_Time.Clear();
  d.m_Latitude = d.m_Longitude = DBL_MAX;
  d.m_Elevation = FLT_MAX;
  // 2. Time.
  bool counted = ReadTime(1, d.m_Time);
  // 3. A position only with a fix; RMC and GLL keep the quality of the last GGA.
  int32_t quality = 0;
  const bool fix = ReadFixQuality(6, quality) && quality >= kFirstFix && quality <= kLastFix;
  d.m_FixQuality = fix ? quality : 0;
  if (fix) {
    char16_t ns = 0, ew = 0;
    ReadLetter(3, u'N', u'S', ns);
    ReadLetter(5, u'E', u'W', ew);
    ReadCoordinate(2, kMaxLatitude, d.m_Latitude);
    ReadCoordinate(4, kMaxLongitude, d.m_Longitude);
    FinishPosition(ns, ew);
    counted |= d.m_Latitude != DBL_MAX;
  }
  // 4. Elevation, metres.
  counted |= ReadFloat(9, d.m_Elevation);
  return counted ? &d : nullptr;
}

CGpsData* CNmeaParser::ParseRMC() {
  if (CountCommas() < 10 || (LoadField(2) && m_Field.IsEqual(u'V', false))) return nullptr;
  if (!AreNumbers(std::begin(kRmcNumbers), std::end(kRmcNumbers))) return nullptr;
  CCoordGpsData& d = m_CoordData;
  gnx::CLock lock(*d.GetClassMutex());
  // 1.
  d.m_Time.Clear();
  d.m_Latitude = d.m_Longitude = DBL_MAX;
  d.m_Elevation = d.m_Speed = d.m_Course = FLT_MAX;
  // 2.
  char16_t ns = 0, ew = 0;
  ReadLetter(4, u'N', u'S', ns);
  ReadLetter(6, u'E', u'W', ew);
  // 3. The date before the time, which keeps it.
  const bool dated = ReadDate(9, d.m_Time);
  bool counted = dated;
  counted |= ReadTime(1, d.m_Time);
  if (dated && d.m_Time.GetRawTime() >= 0) m_DateTimeOfDay = d.m_Time.GetRawTime();
  ReadCoordinate(3, kMaxLatitude, d.m_Latitude);
  ReadCoordinate(5, kMaxLongitude, d.m_Longitude);
  counted |= ReadFloat(7, d.m_Speed);
  counted |= ReadFloat(8, d.m_Course);
  // 4.
  FinishPosition(ns, ew);
  counted |= d.m_Latitude != DBL_MAX;
  return counted ? &d : nullptr;
}

CGpsData* CNmeaParser::ParseGLL() {
  if (CountCommas() < 6) return nullptr;
  if (LoadField(6) && m_Field.IsEqual(u"V", true)) return nullptr;
  if (!AreNumbers(std::begin(kGllNumbers), std::end(kGllNumbers))) return nullptr;
  CCoordGpsData& d = m_CoordData;
  gnx::CLock lock(*d.GetClassMutex());
  // 1. Speed and course stay.
  d.m_Time.Clear();
  d.m_Latitude = d.m_Longitude = DBL_MAX;
  d.m_Elevation = FLT_MAX;
  // 2.
  char16_t ns = 0, ew = 0;
  ReadLetter(2, u'N', u'S', ns);
  ReadLetter(4, u'E', u'W', ew);
  ReadCoordinate(1, kMaxLatitude, d.m_Latitude);
  ReadCoordinate(3, kMaxLongitude, d.m_Longitude);
  bool counted = ReadTime(5, d.m_Time);
  FinishPosition(ns, ew);
  counted |= d.m_Latitude != DBL_MAX;
  return counted ? &d : nullptr;
}

CGpsData* CNmeaParser::ParseGSA(bool continuesRun) {
  // A receiver of several systems sends one GSA per talker (or several $GNGSA) one
  // after another: together they are the epoch's solution. A GSA after any other
  // sentence begins a new solution.
  if (!continuesRun) {
    m_UsedSatellites.reset();
    for (TSource& source : m_Sources) {
      source.m_EpochSignal = kNoSignal;
      source.m_MarksTaken = false;
    }
  }
  if (SourceOf(m_Buffer) < 0) return nullptr;
  // Fields 3 to 14 hold the satellites, in the numbers of the talker's system; NMEA
  // 4.10 names the system of a combined talker's GSA after the dilutions (an ID of no
  // system we know marks nothing), and before it the numbers tell the systems apart.
  const bool withSystem = CountCommas() >= kGsaSystemField;
  if (!AreGsaNumbers()) return nullptr;
  TSatelliteSystem system = TalkerSystem(m_Buffer[1], m_Buffer[2]);
  if (IsCombinedTalker(m_Buffer) && withSystem) {
    const uint32_t id = ReadUnsigned(kGsaSystemField);
    system = SystemOfId(id);
    if (id != 0 && system == TSatelliteSystem::kNone) return nullptr;
  }
  for (uint32_t i = 0; i < kUsedListSize; ++i)
    if (const uint32_t number = RecordNumber(system, ReadUnsigned(3 + i))) m_UsedSatellites.set(number);
  return nullptr;
}

CGpsData* CNmeaParser::ParseGSV() {
  const int32_t index = SourceOf(m_Buffer);
  if (index < 0 || !AreGsvNumbers()) return nullptr;
  TSource& source = m_Sources[index];
  const TSatelliteSystem system = TalkerSystem(m_Buffer[1], m_Buffer[2]);
  // 1.
  const uint32_t messages = ReadUnsigned(1);
  const uint32_t message = ReadUnsigned(2);
  // 2. Four blocks per message, each in the talker's group once, by its number. Only
  // whole blocks are satellites: NMEA 4.10 puts a signal ID after the last block.
  const uint32_t lastField = CountCommas();
  for (uint32_t field : {4u, 8u, 12u, 16u}) {
    TSatelliteInfo info{};
    if (field + 3 > lastField || !ReadSatellite(field, system, info) || info.m_PRN == 0) continue;
    uint32_t at = 0;
    while (at < source.m_GroupCount && source.m_Group[at].m_PRN != info.m_PRN) ++at;
    if (at == kGroupCapacity) continue;
    source.m_Group[at] = info;
    if (at == source.m_GroupCount) ++source.m_GroupCount;
  }
  // 3. The group's last message makes the talker's list.
  if (message == messages) EndGroup(source, ReadSignal(lastField));
  // 4. Earlier messages of a group give the list as the groups before made it.
  CSatteliteGpsData& d = m_SatteliteData;
  return d.m_Info.m_Count != 0 ? &d : nullptr;
}

uint32_t CNmeaParser::ReadSignal(uint32_t lastField) {
  // Three fields before the blocks and four per block: one more is the signal.
  if (lastField < 4 || lastField % 4 != 0 || !LoadField(lastField)) return kNoSignal;
  const int digit = HexDigit(static_cast<char>(m_Field.GetAt(0)));
  return digit < 0 ? kNoSignal : static_cast<uint32_t>(digit);
}

void CNmeaParser::EndGroup(TSource& source, uint32_t signal) {
  // A group under another signal of the epoch's first one: the same satellites seen
  // again, usually weaker or not at all, and after the GSA's marks were spent.
  const bool merge = signal != kNoSignal && source.m_EpochSignal != kNoSignal && signal != source.m_EpochSignal;
  if (merge) {
    for (uint32_t i = 0; i < source.m_GroupCount; ++i) {
      TSatelliteInfo info = source.m_Group[i];
      if (FindSatellite(source.m_List, source.m_ListCount, info.m_PRN) || source.m_ListCount == kGroupCapacity)
        continue;
      info.m_Used = source.m_EpochUsed.test(info.m_PRN) ? 1 : 0;
      source.m_List[source.m_ListCount++] = info;
    }
  } else {
    // A group without a signal ID after the run's marks were spent: the epoch's group
    // sent again (some receivers repeat each group so, with empty ratios), or a
    // receiver's next epoch without a GSA. A satellite the list already holds keeps its
    // mark and, where the group gives none, its ratio; a satellite new to the list is
    // unmarked. The epoch's signal stays, so that a later signal's group still merges.
    const bool again = signal == kNoSignal && source.m_MarksTaken;
    if (!again) {
      // The run's marks go to the talker's first group after the run only.
      source.m_EpochUsed = source.m_MarksTaken ? TMarks() : m_UsedSatellites;
      source.m_MarksTaken = true;
      source.m_EpochSignal = signal;
    }
    for (uint32_t i = 0; i < source.m_GroupCount; ++i) {
      TSatelliteInfo& info = source.m_Group[i];
      const TSatelliteInfo* known = again ? FindSatellite(source.m_List, source.m_ListCount, info.m_PRN) : nullptr;
      if (known) {
        info.m_Used = known->m_Used;
        if (info.m_SNR == 0) info.m_SNR = known->m_SNR;
      } else {
        info.m_Used = !again && source.m_EpochUsed.test(info.m_PRN) ? 1 : 0;
      }
    }
    std::memcpy(source.m_List, source.m_Group, sizeof(source.m_List));
    source.m_ListCount = source.m_GroupCount;
  }
  source.m_GroupCount = 0;
  std::memset(source.m_Group, 0, sizeof(source.m_Group));
  FillSatelliteRecord();
}

void CNmeaParser::FillSatelliteRecord() {
  // In the order of their numbers (so by system), each satellite once: the first
  // source that lists it gives it.
  TSatelliteInfo all[kSources * kGroupCapacity];
  uint32_t count = 0;
  TMarks listed;
  for (const TSource& source : m_Sources)
    for (uint32_t i = 0; i < source.m_ListCount; ++i) {
      const TSatelliteInfo& info = source.m_List[i];
      if (listed.test(info.m_PRN)) continue;
      listed.set(info.m_PRN);
      all[count++] = info;
    }
  std::sort(all, all + count, [](const TSatelliteInfo& a, const TSatelliteInfo& b) { return a.m_PRN < b.m_PRN; });
  // The whole fill under the class lock.
  CSatteliteGpsData& d = m_SatteliteData;
  gnx::CLock lock(*d.GetClassMutex());
  d.m_Time.Clear();
  d.m_Info.m_Count = std::min(count, TSatelliteList::kCapacity);
  std::copy(all, all + d.m_Info.m_Count, d.m_Info.m_Satellites);
}

bool CNmeaParser::AreGsaNumbers() {
  return AreSatelliteNumbers(kGsaFirstSatellite, kUsedListSize) &&
         (CountCommas() < kGsaSystemField || AreSatelliteNumbers(kGsaSystemField, 1));
}

bool CNmeaParser::AreGsvNumbers() {
  if (!AreSatelliteNumbers(1, kGsvFirstBlock - 1)) return false;
  const uint32_t lastField = CountCommas();
  for (uint32_t field = kGsvFirstBlock; field + kGsvBlockSize - 1 <= lastField; field += kGsvBlockSize) {
    if (!AreSatelliteNumbers(field, 1)) return false;
    for (uint32_t value = field + 1; value < field + kGsvBlockSize; ++value)
      if (!IsNumberField(value, kSignedNumber, kSatelliteField)) return false;
  }
  return true;
}

CGpsData* CNmeaParser::ParseZDA() {
  if (!AreNumbers(std::begin(kZdaNumbers), std::end(kZdaNumbers))) return nullptr;
  int32_t day, month, year;
  if (ToWhole(static_cast<double>(ReadUnsigned(2)), 1, 31, day) &&
      ToWhole(static_cast<double>(ReadUnsigned(3)), 1, 12, month) &&
      ToWhole(static_cast<double>(ReadUnsigned(4)), 1, 9999, year)) {
    m_Date.SetValue(year, month, day);
    // The date holds from the sentence's own time of day on.
    m_DateTimeOfDay = 0;
    gnx::CTimestamp at;
    if (ReadTime(1, at) && at.GetRawTime() >= 0) m_DateTimeOfDay = at.GetRawTime();
  }
  return nullptr;
}

}  // namespace qrl
