// Track and waypoint files in UTF-16: with the byte-order mark of either order (as
// other programs save NMEA logs, with LF or CR LF ends) a file reads as its text, the
// same points as its 8-bit form; without a mark it is bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gps/nmea_test_support.h"
#include "converter_support.h"
#include "tracks/file_encoding.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"

namespace qrl {
namespace {

using testing::Sentence;
using testing::Utf16;

// Checks how a file's bytes become text units, first by themselves and then within whole reads.
// Units writes the bytes to disk and drains a CFileUnits over them, giving the units and its
// verdict on width. The other tests go through the inherited ReadTrack and ReadWaypoints, so the
// decoded text also meets the converters' line and field parsing. The 8-bit read of the NMEA log
// is the reference for its four UTF-16 forms, and the last test puts U+FFFF inside lines.
class FileEncodingTest : public testing::ConverterTest {
 protected:
  std::u16string Units(const std::string& bytes, bool* wide = nullptr) {
    WriteFile(Path("units"), bytes);
    gnxsys::CTextFile file;
    // EXPECT rather than ASSERT, which returns without a value and so cannot be used in a function
    // with a result.
    EXPECT_TRUE(OpenRead(file, Path("units")));
    CFileUnits units(&file);
    if (wide) *wide = units.IsWide();
    std::u16string text;
    for (char16_t unit = 0; units.Next(unit);) text += unit;
    return text;
  }
};

TEST_F(FileEncodingTest, UnitsByTheMark) {
  const struct {
    const char* what;
    // Bytes with zeros need their length given: built from the bare literal, the first case would
    // stop after FF FE 24, three bytes of its eight.
    std::string bytes;
    bool wide;
    std::u16string units;
  } cases[] = {
      {"little-endian",
       std::string("\xFF\xFE"
                   "$\0G\0\n\0",
                   8),
       true, u"$G\n"},
      {"big-endian", std::string("\xFE\xFF\0$\x04\x20", 6), true, u"$\u0420"},
      {"a lone last byte is no unit",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       true, u"A"},
      {"no mark: bytes", "\xFF$G", false, u"\u00FF$G"},
      {"one byte", "$", false, u"$"},
      {"nothing", "", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the wrong answer, so the check below fails if Units never sets it.
    bool wide = !c.wide;
    EXPECT_EQ(Units(c.bytes, &wide), c.units);
    EXPECT_EQ(wide, c.wide);
  }
}

TEST_F(FileEncodingTest, AUtf16FileReadsAsItsText) {
  std::string log;
  for (int i = 0; i < 5; ++i) {
    char gga[128], rmc[128];
    // For i = 3 both sentences say 12:30:03 and 50 degrees 27.003 minutes, which is 50.45005. GGA
    // adds the altitude 153.0 and RMC the date 23 May 2005; each pair makes one point, so ten
    // sentences give five.
    std::snprintf(gga, sizeof gga, "GPGGA,1230%02d.00,5027.%03d,N,03031.000,E,1,08,0.9,%d.0,M,,M,,", i, i, 150 + i);
    std::snprintf(rmc, sizeof rmc, "GPRMC,1230%02d.00,A,5027.%03d,N,03031.000,E,0.5,54.7,230505,,", i, i);
    log += Sentence(gga, "\r\n") + Sentence(rmc, "\r\n");
  }
  std::string unix = log;
  // Each pass drops the CR of the first CR LF left, until none remains.
  for (size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.erase(at, 1);
  // One converter serves all five reads, so anything left over from one read would show in the
  // next.
  CNmeaFileConverter nmea;
  nmea.SetOwner(&m_Owner);
  CTrack plain;
  ASSERT_TRUE(ReadTrack(nmea, log, &plain));
  ASSERT_EQ(Count(&plain), 5u);
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {{"little-endian, CR LF", Utf16(log, false)},
               {"big-endian, CR LF", Utf16(log, true)},
               {"little-endian, LF", Utf16(unix, false)},
               {"big-endian, LF", Utf16(unix, true)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    CTrack track;
    ASSERT_TRUE(ReadTrack(nmea, f.bytes, &track));
    ASSERT_EQ(Count(&track), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
      // Exact equality is right here: the same digits must parse to the same value whatever the
      // file's encoding.
      EXPECT_EQ(At(&track, i)->m_Latitude, At(&plain, i)->m_Latitude) << i;
      EXPECT_EQ(Time(At(&track, i)), Time(At(&plain, i))) << i;
      EXPECT_EQ(Elevation(At(&track, i)), Elevation(At(&plain, i))) << i;
    }
  }

  // The grammar's formats too, and a name beyond the ANSI code page's Latin letters.
  const std::string plt =
      "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
      "0,2,255,Поездка,0,0,2,0\r\n2\r\n"
      "50.450000,  30.520000,1,100,38495.5208333,23-May-05, 12:30:00\r\n"
      "50.451000,  30.521000,0,102,38495.5208565,23-May-05, 12:30:02\r\n";
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "plt, big-endian" : "plt, little-endian");
    CPltFileConverter converter;
    converter.SetOwner(&m_Owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, Utf16(plt, bigEndian), &track));
    ASSERT_EQ(Count(&track), 2u);
    EXPECT_NEAR(At(&track, 1)->m_Latitude, 50.451, 1e-9);
    // The line's day number agrees with its text fields: 0.5208565 of 86,400 seconds is about
    // 45,002, which is 12:30:02.
    EXPECT_EQ(Time(At(&track, 1)), "2005-05-23 12:30:02");
    EXPECT_EQ(testing::Text(track.m_Name), "Поездка");
  }
}

// The readers mark each line's end with the noncharacter U+FFFF: one that a UTF-16 file
// holds is no line end (two points of one line), it is U+FFFD.
TEST_F(FileEncodingTest, AFilesOwnNoncharacterEndsNoLine) {
  const std::string header =
      "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
      "0,2,255,Walk,0,0,2,0\r\n2\r\n";
  CPltFileConverter plt;
  plt.SetOwner(&m_Owner);
  CTrack track;
  ASSERT_TRUE(ReadTrack(plt,
                        Utf16(header + "50.450000,30.520000,1,100\uFFFF50.460000,30.530000\r\n"
                                       "50.470000,30.540000,0,100\r\n",
                              false),
                        &track));
  ASSERT_EQ(Count(&track), 1u);
  EXPECT_DOUBLE_EQ(At(&track, 0)->m_Latitude, 50.47);
  // Stops the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(m_Owner.m_Texts.empty());
  EXPECT_EQ(m_Owner.m_Texts.back(), "Line 7: the altitude field cannot be read, lines left out: 1");

  CWptFileConverter wpt;
  gnx::CPtrArray<CWaypoint> list;
  ASSERT_TRUE(ReadWaypoints(wpt,
                            Utf16("OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n"
                                  "1,Mill\uFFFFGate,50.45,30.52,,0,1,3,0,65535,,0,0,0,-777,6,0,17,0,10.0,2,,,\r\n",
                                  true),
                            &list));
  ASSERT_EQ(list.GetCount(), 1u);
  // In a text field the replaced character does no harm to the line: both halves of the name stay,
  // with U+FFFD between them.
  EXPECT_EQ(testing::Text(list.GetAt(0)->m_Name), "Mill\uFFFDGate");
}

}  // namespace
}  // namespace qrl
