// What every track and waypoint reader refuses, and how it says so: a field that is
// no number of its kind leaves its line out (the line and the field named, the other
// lines read, no point placed by the field's leading digits), and a file that gives
// nothing says why, in the interface language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gps/nmea_test_support.h"
#include "converter_support.h"
#include "gnx/object.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"

namespace qrl {
namespace {

using testing::Sentence;

// The values index the converters array in Read, so their order must match that array. The two
// text values name the same converter and differ only in whether a track or a waypoint list is
// asked of it.
enum TReader { kTextTrack, kTextWaypoints, kPlt, kWpt, kNmea };

// Runs one file through one reader and keeps two results to check: the latitudes that came out,
// returned by Read, and the notices the converter left in m_Owner, of which LastText gives the
// newest.
class RefusalTest : public testing::ConverterTest {
 protected:
  // Reads the bytes with the reader; the points read (their latitudes).
  std::vector<double> Read(TReader reader, const std::string& bytes) {
    // Many cases expect the very same notice, so one left from an earlier read would let a reader
    // that says nothing pass.
    m_Owner.m_Texts.clear();
    // All four converters are built anew on each call, though only one is used, so no state
    // carries over from one case to the next.
    CTextFileConverter text;
    CPltFileConverter plt;
    CWptFileConverter wpt;
    CNmeaFileConverter nmea;
    // Indexed by TReader. The text converter stands twice because it serves both kTextTrack and
    // kTextWaypoints; a new reader needs its entry at the same position in the enum and here.
    CFileConverter* converters[] = {&text, &text, &plt, &wpt, &nmea};
    CFileConverter& converter = *converters[reader];
    // The owner has to be set before the read, since its m_Texts is where LastText looks for the
    // notice.
    converter.SetOwner(&m_Owner);
    std::vector<double> latitudes;
    // Waypoints and track points arrive in different containers; both branches reduce them to
    // latitudes in file order, so the tests can check every format alike.
    if (reader == kTextWaypoints || reader == kWpt) {
      gnx::CPtrArray<CWaypoint> list;
      ReadWaypoints(converter, bytes, &list);
      // The latitudes are copied out while the list still holds its waypoints; it is emptied just
      // after.
      for (uint32_t i = 0; i < list.GetCount(); ++i) latitudes.push_back(list.GetAt(i)->m_Latitude);
      list.Clear();
    } else {
      CTrack track;
      ReadTrack(converter, bytes, &track);
      for (uint32_t i = 0; i < Count(&track); ++i) latitudes.push_back(At(&track, i)->m_Latitude);
    }
    return latitudes;
  }
  // Calling back() on an empty vector is undefined, so a read without a notice gives "(none)", a
  // text no case expects, and the failure message then shows plainly that nothing was said.
  std::string LastText() const { return m_Owner.m_Texts.empty() ? "(none)" : m_Owner.m_Texts.back(); }
};

// Three point lines of each format, the second one's given field replaced.
std::string TextTrack(const std::string& latitude) {
  return "Datum,WGS 84\n"
         "TP,D,   50.450000,  30.520000,05/23/2005,12:30:05.000,0,-9999,1, , , , \n"
         "TP,D,   " +
         latitude +
         ",  30.520000,05/23/2005,12:30:06.000,0,-9999,1, , , , \n"
         "TP,D,   50.450100,  30.520100,05/23/2005,12:30:07.000,0,-9999,1, , , , \n";
}
std::string TextWaypoints(const std::string& second) {
  return "Datum,WGS 84\nWP,D, Market,50.450000,  30.520000,05/23/2005,12:30:05,,A,N,-9999\n" + second +
         "\nWP,D, Station,50.460000,  30.530000,05/23/2005,12:30:05,,A,N,-9999\n";
}
std::string Plt(const std::string& line) {
  // The day numbers agree with the dates beside them: 38495 is 23 May 2005 and .5208333 of a day
  // is 12:30:00. One second is about 0.0000116 of a day, hence .5208449 for the replaced point and
  // .5208565 for the last one.
  return "OziExplorer Track Point File Version 2.1\nWGS 84\nAltitude is in Feet\nReserved 3\n"
         "0,2,255,Walk,0,0,2,0\n3\n"
         "50.450000,  30.520000,1,100,38495.5208333,23-May-05, 12:30:00\n" +
         line +
         "\n"
         "50.451000,  30.521000,0,102,38495.5208565,23-May-05, 12:30:02\n";
}
std::string Wpt(const std::string& line) {
  return "OziExplorer Waypoint File Version 1.1\nWGS 84\nReserved 2\ngarmin\n"
         "1,Market,50.450000,  30.520000,38495.5208333, 0, 1, 3, 0,  65535,Square, 0, 0, 0, 328,6, 0, 17 \n" +
         line + "\n3,Station,50.460000,  30.530000,38495.5208333, 0, 1, 3, 0,  65535,, 0, 0, 0, -777,6, 0, 17 \n";
}
std::string Nmea(const std::string& gga, const std::string& rmc) {
  return Sentence("GPGGA,123000,5027.000,N,03031.000,E,1,08,0.9,150.0,M,,M,,") +
         Sentence("GPRMC,123000,A,5027.000,N,03031.000,E,0.5,54.7,230505,,") + Sentence(gga) + Sentence(rmc) +
         Sentence("GPGGA,123004,5027.060,N,03031.000,E,1,08,0.9,150.0,M,,M,,") +
         Sentence("GPRMC,123004,A,5027.060,N,03031.000,E,0.5,54.7,230505,,");
}
// The sound halves of the middle moment. Their time, 123002, matches that of the damaged sentences
// they are paired with, and their latitude 5027.030 is 50 + 27.030 / 60 = 50.4505 degrees.
const std::string kGoodGga = "GPGGA,123002,5027.030,N,03031.000,E,1,08,0.9,150.0,M,,M,,";
const std::string kGoodRmc = "GPRMC,123002,A,5027.030,N,03031.000,E,0.5,54.7,230505,,";

// A point stays out when its own line is refused, so text, plt and wpt files keep 2 of 3. An NMEA
// moment has two sentences: with one refused the other still gives the point and 3 remain; with
// both refused 2 remain. The notice names the first refused line and field, then counts all the
// refused lines.
TEST_F(RefusalTest, AFieldThatIsNoNumberLeavesItsLineOut) {
  // Some bad values are look-alikes and must stay so: 3O.525000, 1O1 and 23O505 hold the letter O,
  // 3849S.5208449 the letter S. Control bytes before digits are written in octal, because an octal
  // escape ends after three digits while a hexadecimal one would swallow the digits that follow.
  const struct {
    const char* what;
    TReader reader;
    std::string file;
    size_t points;
    const char* notice;
  } cases[] = {
      {"text: a latitude with a letter", kTextTrack, TextTrack("5x5.753900"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"text: a latitude of two points", kTextTrack, TextTrack("50.45.1"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"text: a waypoint's longitude", kTextWaypoints,
       TextWaypoints("WP,D, Hill,50.455000,  3O.525000,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the longitude field cannot be read, lines left out: 1"},
      {"text: a waypoint's minutes", kTextWaypoints,
       TextWaypoints("WP,DMX, Hill,50,27x.3,30,31.5,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"plt: a latitude with a letter", kPlt, Plt("4x7.466150,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: a latitude of two points", kPlt, Plt("47.46.6150,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: a sign alone", kPlt, Plt("-,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: an exponent", kPlt, Plt("1e2,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: nan", kPlt, Plt("nan,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: a line of words", kPlt, Plt("zz,yy,xx,ww,vv,,"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: an altitude", kPlt, Plt("50.450500,  30.520500,0,1O1,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the altitude field cannot be read, lines left out: 1"},
      {"plt: a day number", kPlt, Plt("50.450500,  30.520500,0,101,3849S.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the day number field cannot be read, lines left out: 1"},
      {"wpt: a latitude", kWpt, Wpt("2,Hill,4x7.4,  30.525000,, 0, 1, 3, 0,  65535,, 0, 0, 0, -777,6, 0, 17 "), 2,
       "Line 6: the latitude field cannot be read, lines left out: 1"},
      {"wpt: a day number", kWpt,
       Wpt("2,Hill,50.455000,  30.525000,38495x, 0, 1, 3, 0,  65535,, 0, 0, 0, -777,6, 0, 17 "), 2,
       "Line 6: the day number field cannot be read, lines left out: 1"},
      {"wpt: an altitude", kWpt, Wpt("2,Hill,50.455000,  30.525000,, 0, 1, 3, 0,  65535,, 0, 0, 0, 1e2,6, 0, 17 "), 2,
       "Line 6: the altitude field cannot be read, lines left out: 1"},
      // A control byte beside a number is no blank: the tokenizer takes it for one,
      // and "\0240.47" (octal 024, then 0.47) read as 0.47.
      {"text: a control byte before a latitude", kTextTrack, TextTrack("\0240.47"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"text: a control byte after a longitude", kTextWaypoints,
       TextWaypoints("WP,D, Hill,50.455000,  30.525000\x01,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the longitude field cannot be read, lines left out: 1"},
      {"text: a control byte before a waypoint's minutes", kTextWaypoints,
       TextWaypoints("WP,DMX, Hill,50,\02427.3,30,31.5,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      // Minutes and seconds between 0 and 60 only: 75 minutes read as 51.25 degrees.
      {"text: minutes above 60", kTextWaypoints,
       TextWaypoints("WP,DMX, Hill,50,75.0,30,31.5,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"text: negative minutes", kTextWaypoints,
       TextWaypoints("WP,DMX, Hill,50,27.3,30,-30.0,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the longitude field cannot be read, lines left out: 1"},
      {"text: seconds above 60", kTextWaypoints,
       TextWaypoints("WP,DMSX, Hill,50,27,61,30,31,30,05/23/2005,12:30:05,,A,N,-9999"), 2,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"plt: a control byte before a latitude", kPlt,
       Plt("\0240.47,  30.520500,0,101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"plt: a control byte before an altitude", kPlt,
       Plt("50.450500,  30.520500,0,\024101,38495.5208449,23-May-05, 12:30:01"), 2,
       "Line 8: the altitude field cannot be read, lines left out: 1"},
      {"plt: a control byte after a day number", kPlt,
       Plt("50.450500,  30.520500,0,101,38495.5208449\x02,23-May-05, 12:30:01"), 2,
       "Line 8: the day number field cannot be read, lines left out: 1"},
      {"wpt: a control byte before a latitude", kWpt,
       Wpt("2,Hill,\0240.47,  30.525000,, 0, 1, 3, 0,  65535,, 0, 0, 0, -777,6, 0, 17 "), 2,
       "Line 6: the latitude field cannot be read, lines left out: 1"},
      {"wpt: a control byte before a day number", kWpt,
       Wpt("2,Hill,50.455000,  30.525000,\03238495.5, 0, 1, 3, 0,  65535,, 0, 0, 0, -777,6, 0, 17 "), 2,
       "Line 6: the day number field cannot be read, lines left out: 1"},
      {"nmea: a latitude", kNmea, Nmea("GPGGA,123002,5x27.030,N,03031.000,E,1,08,0.9,150.0,M,,M,,", kGoodRmc), 3,
       "Line 3: the latitude field cannot be read, lines left out: 1"},
      {"nmea: both sentences of a moment", kNmea,
       Nmea("GPGGA,123002,5027.030,N,03031.000,E,1a,08,0.9,150.0,M,,M,,",
            "GPRMC,123002,A,5027.030,N,03031.000,E,1e2,54.7,230505,,"),
       2, "Line 3: the fix quality field cannot be read, lines left out: 2"},
      {"nmea: a date", kNmea, Nmea(kGoodGga, "GPRMC,123002,A,5027.030,N,03031.000,E,0.5,54.7,23O505,,"), 3,
       "Line 4: the date field cannot be read, lines left out: 1"},
      {"nmea: a line of words", kNmea, Nmea("GPGGA,zz,yy,xx,ww,vv,uu,tt,ss,rr,qq,pp,oo,nn,mm", kGoodRmc), 3,
       "Line 3: the time field cannot be read, lines left out: 1"},
  };
  // The checks in the loop do not stop the test, so one failing case still lets the rest run, and
  // the trace tells which case a failure belongs to.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> latitudes = Read(c.reader, c.file);
    // The count catches what the range check below cannot: "50.45.1" cut to its leading digits
    // gives 50.45, a believable latitude, and a bad longitude, altitude or day number does not
    // show in the latitudes at all.
    EXPECT_EQ(latitudes.size(), c.points);
    // The good points lie between 50.45 and 50.46, within 0.005 of the middle. A latitude made
    // from leading digits, such as 5 from "5x5.753900" or 47.46 from "47.46.6150", falls far
    // outside.
    for (double latitude : latitudes) EXPECT_NEAR(latitude, 50.455, 0.01) << "no point elsewhere";
    EXPECT_EQ(LastText(), c.notice);
  }
}

// Covers the ways a file can end with no point: sentences without a usable position, a header
// alone, a first line of another format, and no content. Each must give an empty result together
// with its own reason.
TEST_F(RefusalTest, AFileThatGivesNothingSaysWhy) {
  // Shared by the three NMEA cases: a file of waypoint sentences, a fix with empty coordinates and
  // plain text all get this same reason.
  const std::string noPosition = "The file has no GGA, RMC or GLL sentence with a position";
  const struct {
    const char* what;
    TReader reader;
    std::string file;
    std::string notice;
  } cases[] = {
      {"waypoint sentences only", kNmea,
       Sentence("GPWPL,4807.038,N,01131.000,E,WPTNME") + Sentence("GPWPL,4807.100,N,01131.100,E,HOME"), noPosition},
      {"fixes without a position", kNmea, Sentence("GPGGA,123519,,,,,0,00,,,M,,M,,"), noPosition},
      {"no sentence at all", kNmea, "hello\n", noPosition},
      {"a datum and no point", kTextTrack, "Datum,WGS 84\n", "The file holds no point"},
      {"a track header and no point", kPlt,
       "OziExplorer Track Point File Version 2.1\nWGS 84\nAltitude is in Feet\nReserved 3\n0,2,255,Walk,0,0,2,0\n0\n",
       "The file holds no point"},
      {"a waypoint header and no point", kWpt, "OziExplorer Waypoint File Version 1.1\nWGS 84\nReserved 2\ngarmin\n",
       "The file holds no point"},
      {"another format", kTextWaypoints, "name;lat;lon\nMarket;50.45;30.52\n",
       "Line 1 does not follow the format: it and the lines after it are not read"},
      {"an empty file", kPlt, "", "The file is empty"},
      {"a UTF-16 file of its mark alone", kPlt, "\xFF\xFE", "The file is empty"},
      {"a UTF-16 file of its mark and half a unit", kTextWaypoints, std::string("\xFE\xFF\x00", 3),
       "The file is empty"},
  };
  // The expected texts are English, so these cases rely on the interface language being English
  // when the test starts; it is switched only after the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Read(c.reader, c.file).empty());
    EXPECT_EQ(LastText(), c.notice);
  }
  // In the interface language.
  const gnx::TLangID language = gnx::CAnyObject::GetLangID();
  // Language 0 gives the Russian texts and language 1, set further down, the Ukrainian ones. A
  // different notice is checked in each.
  gnx::CAnyObject::SetLangID(0);
  // Reuses the file of waypoint sentences from the table. The points are ignored here, as the loop
  // has already checked that there are none; only the wording matters.
  Read(kNmea, cases[0].file);
  EXPECT_EQ(LastText(), "В файле нет предложений GGA, RMC или GLL с координатами");
  gnx::CAnyObject::SetLangID(1);
  Read(kTextTrack, "Datum,WGS 84\n");
  EXPECT_EQ(LastText(), "У файлі немає жодної точки");
  // The language is set through a static call and outlives this test, so it is put back for the
  // tests that expect English. The checks above are EXPECT, not ASSERT, so a mismatch does not
  // return early and skip this line.
  gnx::CAnyObject::SetLangID(language);
}

}  // namespace
}  // namespace qrl
