// The GPS records: equality, stored forms (golden bytes, cut forms), copies, and their
// registration with the kernel's class registry.
#include "gps/gps_data.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxsys/exception.h"
#include "gps/gps_classes.h"
#include "gps/nmea_parser.h"
#include "platform/utf16.h"

namespace qrl {
namespace {

// Checks the GPS records from four sides: what equality compares, which bytes are stored, what
// copies carry over, and how the classes appear in the registry. A record is written to a stream,
// rewound and read back, with the time stored after the class's own fields. FLT_MAX and DBL_MAX
// stand for values that were never set. The record tests build objects directly, while the
// registry test needs the classes registered first.
class GpsDataTest : public gnx::testing::HeapTest {};

// Reads the whole buffer from its start, whatever the stream position, and writes two lowercase
// digits per byte, high half first.
std::string Hex(const gnx::CStream& stream) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  for (uint32_t i = 0; i < stream.GetSize(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// 23 March 1994 12:35:19.500 UTC: day word 728009, time word 45319500.
constexpr const char* kTimeBytes = "c91b0b004c85b302";
// Both words are stored low byte first: 728009 is 0x000b1bc9, hence c9 1b 0b 00. The time word
// counts milliseconds since midnight, 45319.5 seconds times 1000.
void SetSampleTime(CGpsData& record) { record.m_Time.SetValue(1994, 3, 23, 12, 35, 19, 500, true); }

// The three middle values are fixed, so two entries differ only by the arguments given here.
TSatelliteInfo Satellite(uint32_t prn, uint32_t used) { return {prn, 45, 180, 40, used}; }

TEST_F(GpsDataTest, EqualityComparesWhatEachClassNames) {
  CCoordGpsData a, b;
  EXPECT_TRUE(a.IsEqual(&b));  // empty times, no position
  EXPECT_EQ(a.m_Elevation, FLT_MAX);
  EXPECT_EQ(a.m_Speed, FLT_MAX);
  EXPECT_EQ(a.m_Course, FLT_MAX);
  // Speed, course and elevation take no part in equality, so the records still match; the
  // longitude set afterwards breaks the match.
  b.m_Speed = 3;
  b.m_Course = 90;
  b.m_Elevation = 100;
  EXPECT_TRUE(a.IsEqual(&b));
  b.m_Longitude = 11.5;
  EXPECT_FALSE(a.IsEqual(&b));

  CSatteliteGpsData s, t;
  EXPECT_FALSE(a.IsEqual(&s));  // another class, whatever the times
  EXPECT_FALSE(s.IsEqual(&a));
  EXPECT_TRUE(s.IsEqual(&t));
  s.m_Info.m_Count = t.m_Info.m_Count = 2;
  s.m_Info.m_Satellites[0] = t.m_Info.m_Satellites[0] = Satellite(4, 1);
  // Same count and same number, but a different last field: entries within the count are compared
  // beyond their first field.
  s.m_Info.m_Satellites[1] = Satellite(9, 0);
  t.m_Info.m_Satellites[1] = Satellite(9, 1);
  EXPECT_FALSE(s.IsEqual(&t));
  t.m_Info.m_Satellites[1] = Satellite(9, 0);
  t.m_Info.m_Satellites[2] = Satellite(12, 1);  // beyond the count: not compared
  EXPECT_TRUE(s.IsEqual(&t));

  CPrecisionGpsData p, q;
  EXPECT_TRUE(p.IsEqual(&q));
  q.m_VDOP = 1.5f;
  EXPECT_FALSE(p.IsEqual(&q));
  EXPECT_FALSE(p.IsEqual(&a));

  CGpsData base;
  // Called on a base record, the comparison accepts a derived one, and both times are still empty.
  // The derived classes refuse a record of another class.
  EXPECT_TRUE(base.IsEqual(&a));  // the base compares times only
  SetSampleTime(base);
  EXPECT_FALSE(base.IsEqual(&a));
  EXPECT_FALSE(base.IsEqual(nullptr));
}

TEST_F(GpsDataTest, StoredFormsAreByteExact) {
  CCoordGpsData coord;
  // These values have exact binary forms, so the expected bytes are certain: 48.5 is
  // 0x4048400000000000, stored low byte first.
  coord.m_Latitude = 48.5;
  coord.m_Longitude = -11.25;
  coord.m_Elevation = 545.5f;
  coord.m_Speed = 2;
  SetSampleTime(coord);  // the course stays FLT_MAX
  CPrecisionGpsData precision;
  precision.m_HDOP = 2;
  precision.m_PDOP = 545.5f;
  SetSampleTime(precision);
  CSatteliteGpsData satellites;
  satellites.m_Info.m_Count = 1;
  satellites.m_Info.m_Satellites[0] = Satellite(7, 1);
  SetSampleTime(satellites);

  struct {
    // The base pointer makes the calls below go through virtual dispatch, so each row gets the
    // form of its real class.
    CGpsData* m_Record;
    std::string m_Bytes;
    // For a position, two doubles, three floats and the 8-byte time make 16 + 12 + 8 = 36.
    uint32_t m_Size;
  } const cases[] = {
      {&coord, std::string("0000000000404840") + "00000000008026c0" + "00600844" + "00000040" + "ffff7f7f" + kTimeBytes,
       36},
      {&precision, std::string("00000040") + "00600844" + "00000000" + kTimeBytes, 20},
      {&satellites, kTimeBytes, 8},  // the list is not stored
  };
  for (const auto& c : cases) {
    gnx::CStream stream;
    EXPECT_TRUE(c.m_Record->ObjectToBuffer(&stream));
    EXPECT_EQ(Hex(stream), c.m_Bytes);
    // The announced size must agree with the bytes written, or a buffer sized from it would not
    // fit the form.
    EXPECT_EQ(c.m_Record->GetPreferredSize(), c.m_Size);
  }
}

TEST_F(GpsDataTest, ReloadKeepsTheFormAndACutFormChangesNothing) {
  CCoordGpsData coord;
  coord.m_Latitude = 48.1173;
  coord.m_Longitude = 11.516667;
  coord.m_Elevation = 545.4f;
  coord.m_Course = 84.4f;
  SetSampleTime(coord);
  gnx::CStream stream;
  coord.ObjectToBuffer(&stream);

  CCoordGpsData back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.IsEqual(&coord));
  // IsEqual ignores these three fields, so they need their own checks. Exact comparison works
  // because the float bits are stored unchanged.
  EXPECT_EQ(back.m_Elevation, 545.4f);
  EXPECT_EQ(back.m_Speed, FLT_MAX);
  EXPECT_EQ(back.m_Course, 84.4f);

  // Every cut of the form is refused and leaves the record as it was.
  for (uint32_t size = 0; size < stream.GetSize(); ++size) {
    // The time comes last, so a 35-byte cut still holds a complete latitude. A reader must
    // therefore gather everything before it assigns anything.
    gnx::CStream cut;
    cut.Write(stream.GetBuffer(), size);
    cut.Seek(0);
    CCoordGpsData target;
    EXPECT_FALSE(target.ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(target.m_Latitude, DBL_MAX) << size;
    EXPECT_FALSE(target.m_Time.IsDefinite()) << size;
  }

  // A satellite record reloads its time and keeps the list it had.
  CSatteliteGpsData satellites, reloaded;
  SetSampleTime(satellites);
  satellites.m_Info.m_Count = 1;
  satellites.m_Info.m_Satellites[0] = Satellite(7, 1);
  // The count differs from the source's 1, so finding 2 afterwards shows that the list was neither
  // copied nor cleared.
  reloaded.m_Info.m_Count = 2;
  gnx::CStream form;
  satellites.ObjectToBuffer(&form);
  form.Seek(0);
  ASSERT_TRUE(reloaded.ObjectFromBuffer(&form));
  EXPECT_TRUE(reloaded.m_Time.IsEqual(&satellites.m_Time));
  EXPECT_EQ(reloaded.m_Info.m_Count, 2u);
}

TEST_F(GpsDataTest, CopiesCarryTheirClassesParts) {
  CCoordGpsData coord, coordCopy;
  coord.m_Latitude = -33.5;
  coord.m_Longitude = 151.25;
  coord.m_Elevation = 12;
  coord.m_Speed = 4;
  coord.m_Course = 270;
  SetSampleTime(coord);
  // The derived pointer selects the overload for this class, which copies the fields directly; for
  // satellites that includes the list.
  coord.CopyTo(&coordCopy);
  EXPECT_TRUE(coordCopy.IsEqual(&coord));
  EXPECT_EQ(coordCopy.m_Elevation, 12.0f);
  EXPECT_EQ(coordCopy.m_Speed, 4.0f);
  EXPECT_EQ(coordCopy.m_Course, 270.0f);

  CSatteliteGpsData satellites, satellitesCopy;
  satellites.m_Info.m_Count = 2;
  satellites.m_Info.m_Satellites[0] = Satellite(3, 1);
  satellites.m_Info.m_Satellites[1] = Satellite(30, 0);
  SetSampleTime(satellites);
  satellites.CopyTo(&satellitesCopy);
  EXPECT_TRUE(satellitesCopy.IsEqual(&satellites));

  // Through the stored form: a satellite record receives only the time.
  CSatteliteGpsData throughForm;
  // The cast selects the base class's CopyTo, which passes the record through its stored form and
  // so loses the list.
  static_cast<CGpsData&>(satellites).CopyTo(&throughForm);
  EXPECT_TRUE(throughForm.m_Time.IsEqual(&satellites.m_Time));
  EXPECT_EQ(throughForm.m_Info.m_Count, 0u);
  CCoordGpsData sameClass;
  static_cast<CGpsData&>(coord).CopyTo(&sameClass);
  EXPECT_EQ(sameClass.m_Course, 270.0f);

  // A base-class copy of a position holds its time, not bytes of its latitude.
  for (CGpsData* source : {static_cast<CGpsData*>(&coord), static_cast<CGpsData*>(&satellites)}) {
    // The stored form of a position begins with its latitude, so reading its first 8 bytes as a
    // time would give a wrong date. The caller owns the copy and deletes it.
    CGpsData* copy = source->CreateCopy();
    ASSERT_NE(copy, nullptr);
    // typeid demands the exact class; a dynamic_cast would also accept a derived record.
    EXPECT_EQ(typeid(*copy), typeid(CGpsData));
    EXPECT_TRUE(copy->m_Time.IsEqual(&source->m_Time));
    delete copy;
  }
}

TEST_F(GpsDataTest, EachClassHasItsOwnLock) {
  CGpsData base;
  CCoordGpsData coord, other;
  CSatteliteGpsData satellites;
  CPrecisionGpsData precision;
  // The lock belongs to the class, not the object: two position records share one.
  EXPECT_EQ(coord.GetClassMutex(), other.GetClassMutex());
  const gnxsys::CMutex* locks[] = {base.GetClassMutex(), coord.GetClassMutex(), satellites.GetClassMutex(),
                                   precision.GetClassMutex()};
  // Starting j after i compares each of the six pairs once and no lock with itself.
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(locks[i], locks[j]);
}

// The classes registered as the program registers them: descriptors read, member
// tables checked, instances made by name.
class GpsClassesTest : public gnx::testing::ClassRegistryTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, because the lines below already use the host. The library is
    // added and made current before the classes are registered.
    ClassRegistryTest::SetUp();
    m_Host.AddLibrary(u"QuorlanPDA.exe");
    m_Host.m_Current = u"QuorlanPDA.exe";
    try {
      RegisterGpsClasses();
    } catch (const gnxsys::CException& e) {
      // FAIL records the exception text and returns from SetUp; gtest then skips the test body.
      FAIL() << "registration: " << platform::ToUtf8(e.GetText());
    }
    m_Host.m_Current.clear();
  }
};

TEST_F(GpsClassesTest, RegisteredAndMadeByName) {
  struct {
    const char16_t* m_Name;
    const char16_t* m_Parent;
    // Counts the fields a class declares itself, without inherited ones: a position has 5, and its
    // time is counted under CGpsData.
    uint32_t m_Fields;
  } const classes[] = {
      {u"CGpsData", u"CAnyObject", 1},        {u"CCoordGpsData", u"CGpsData", 5},
      {u"CSatteliteGpsData", u"CGpsData", 1}, {u"CPrecisionGpsData", u"CGpsData", 3},
      {u"CNmeaParser", u"CAnyObject", 0},
  };
  for (const auto& c : classes) {
    gnx::CClass* cls = m_Host.FindClass(gnx::CString(c.m_Name));
    ASSERT_NE(cls, nullptr) << platform::ToUtf8(c.m_Name);
    ASSERT_NE(cls->GetParent(), nullptr);
    EXPECT_TRUE(cls->GetParent()->GetName()->IsEqual(c.m_Parent, true)) << platform::ToUtf8(c.m_Name);
    EXPECT_EQ(cls->GetFieldCount(), c.m_Fields) << platform::ToUtf8(c.m_Name);
  }
  gnx::CAnyObject* made = m_Host.FindClass(gnx::CString(u"CCoordGpsData"))->CreateInstance();
  // The cast yields null both for a failed creation and for a wrong class, so one assertion covers
  // both.
  auto* coord = dynamic_cast<CCoordGpsData*>(made);
  ASSERT_NE(coord, nullptr);
  // The unset markers show that creation by name ran the normal constructor.
  EXPECT_EQ(coord->m_Latitude, DBL_MAX);
  EXPECT_EQ(coord->m_Course, FLT_MAX);
  coord->Remove(true);
  // The lookup result is used unchecked because the loop above has already asserted that this name
  // is registered.
  auto* parser = dynamic_cast<CNmeaParser*>(m_Host.FindClass(gnx::CString(u"CNmeaParser"))->CreateInstance());
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(std::u16string(parser->GetProtocolName()), u"NMEA 2.0");
  parser->Remove(true);
}

}  // namespace
}  // namespace qrl
