// The OziExplorer formats: header fields, point lines with and without dates, day
// numbers, the writers' exact lines, and gpsbabel as the oracle both ways.
#include "tracks/ozi_file_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "converter_support.h"
#include "open_track_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/pen.h"

namespace qrl {
namespace {

using testing::Text;

class OpenWaypoint : public CWaypoint {
 public:
  using CWaypoint::m_Elevation;
};

class OziConverterTest : public testing::ConverterTest {
 protected:
  static std::string Plt(const std::string& line5, const std::string& points) {
    return "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" + line5 +
           "\r\n1\r\n" + points;
  }
  static int32_t PenWidth(CTrack* track) {
    auto* tool = static_cast<gnx::CLineTool*>(CFileConverter::GetTrackTools(track)->GetTool(gnx::CGeoTools::kLine, false));
    return tool ? tool->GetPen()->GetWidth() : -1;
  }
  // Runs gpsbabel; false when it fails or is missing.
  static bool Babel(const std::string& arguments) {
    std::string command = "gpsbabel " + arguments + " 2>&1";
    return std::system(command.c_str()) == 0;
  }
};

TEST_F(OziConverterTest, TrackLines) {
  struct TCase {
    const char* line5;
    const char* point;
    int32_t width;
    double elevation;  // < -1000: none
    const char* time;
  } cases[] = {
      {"0,45,255,My  walk,0,0,2,0", "50.45,30.52,1,328\r\n", 30, 99.9744, "none"},
      {"0,2,255,My walk,0,0,2,0", "50.45,30.52,1,-777, 0,23-May-05, 12:30:05\r\n", 2, -2000, "2005-05-23 12:30:05"},
      {"0,2,255,,0", "50.45,30.52,1,100, 0,23-\xCC\xC0\xC9-05, 12:30:05\r\n", 2, 30.48, "2005-05-23 12:30:05"},
      // Another program's line: the day number gives the time, fields 6 and 7 empty.
      {"0,2,255,My trk,0,0,2,8421376", "50.45,30.52,1,328.1,38495.5208912,,\r\n", 2, 328.1 * 0.3048,
       "2005-05-23 12:30:05"},
  };
  for (const TCase& c : cases) {
    CPltFileConverter converter;
    CTrack track;
    converter.SetOwner(&m_Owner);
    ASSERT_TRUE(ReadTrack(converter, Plt(c.line5, c.point), &track)) << c.point << ::testing::PrintToString(m_Owner.m_Texts);
    ASSERT_EQ(Count(&track), 1u);
    CTrackPoint* point = At(&track, 0);
    EXPECT_DOUBLE_EQ(point->m_Latitude, 50.45);
    EXPECT_DOUBLE_EQ(point->m_Longitude, 30.52);
    EXPECT_EQ(PenWidth(&track), c.width) << c.line5;
    if (c.elevation < -1000) EXPECT_EQ(Elevation(point), FLT_MAX);
    else EXPECT_NEAR(Elevation(point), c.elevation, 1e-4) << c.point;
    EXPECT_EQ(Time(point), c.time) << c.point;
  }
  // The name is joined with single blanks.
  CPltFileConverter converter;
  CTrack named;
  ASSERT_TRUE(ReadTrack(converter, Plt("0,2,255,My   long  walk,0,0,2,0", "50.45,30.52,1,328\r\n"), &named));
  EXPECT_EQ(Text(named.m_Name), "My long walk");
  // A header without its altitude line, or with too few fields before the name.
  CTrack refused;
  EXPECT_FALSE(ReadTrack(converter, "OziExplorer Track Point File Version 2.1\nWGS 84\nReserved 3\n0,2,255,x,0\n1\n50,30,1,0\n", &refused));
  EXPECT_FALSE(ReadTrack(converter, Plt("0,2", "50.45,30.52,1,328\r\n"), &refused));
  EXPECT_EQ(Count(&refused), 0u);
}

TEST_F(OziConverterTest, TrackWriterLines) {
  CPltFileConverter converter;
  CTrack track;
  track.m_Name = u"Walk, north";
  track.AppendPoint(NewPoint(false, 50.45, 30.52, 2005, 5, 23, 12, 30, 5), nullptr);
  EXPECT_EQ(WriteTrack(converter, &track),
            "OziExplorer Track Point File Version 2.1\nWGS 84\nAltitude is in Feet\nReserved 3\n"
            "0,1,0,Walk  north,0,0,2,0\n1\n50.450000,  30.520000,1,-777,38495.5208912,23-May-05, 12:30:05\n");
  track.AppendPoint(NewPoint(false, -1.5, -2.25, 2005, 5, 23, 12, 30, 15), nullptr);
  std::string two = WriteTrack(converter, &track);
  EXPECT_NE(two.find("\n2\n50.450000,  30.520000,1,"), std::string::npos) << two;
  EXPECT_NE(two.find("\n-1.500000,  -2.250000,0,"), std::string::npos) << two;
  CTrack back;
  ASSERT_TRUE(ReadTrack(converter, two, &back));
  ASSERT_EQ(Count(&back), 2u);
  EXPECT_EQ(Time(At(&back, 1)), "2005-05-23 12:30:15");
  EXPECT_DOUBLE_EQ(At(&back, 1)->m_Longitude, -2.25);
  // Every line has its seven fields: a point without a date has day number 0 (and its
  // time of day when it has one); each reads back as written.
  CTrack undated;
  auto* clock = new testing::OpenTrackPoint;
  clock->SetGeoPosition(30.52, 50.45);
  clock->m_Time.SetValue(-1, -1, -1, 12, 30, 5, 0, true);
  clock->m_Elevation = 150.0f;
  undated.AppendPoint(clock, nullptr);
  auto* bare = new testing::OpenTrackPoint;
  bare->SetGeoPosition(30.53, 50.46);
  undated.AppendPoint(bare, nullptr);
  const std::string lines = WriteTrack(converter, &undated);
  EXPECT_NE(lines.find("\n50.450000,  30.520000,1,492,0,, 12:30:05\n50.460000,  30.530000,0,-777,0,,\n"),
            std::string::npos)
      << lines;
  CTrack read;
  ASSERT_TRUE(ReadTrack(converter, lines, &read));
  ASSERT_EQ(Count(&read), 2u);
  int32_t y, mo, d, h, mi, sec, ms;
  At(&read, 0)->m_Time.GetValue(y, mo, d, h, mi, sec, ms, true);
  EXPECT_FALSE(At(&read, 0)->m_Time.IsDateExist());
  EXPECT_EQ(h * 3600 + mi * 60 + sec, 12 * 3600 + 30 * 60 + 5) << "the time of day";
  EXPECT_EQ(Time(At(&read, 1)), "none");
  EXPECT_NEAR(Elevation(At(&read, 0)), 492 * 0.3048, 1e-4);
}

TEST_F(OziConverterTest, WaypointLines) {
  const std::string header = "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n";
  // The moment and the altitude (feet, -777 none) as the line gives them; a line cut
  // after its comment or its altitude still reads.
  struct TCase {
    std::string text;
    int count;
    const char* time;
    double elevation;  // < -1000: none
  } cases[] = {
      {header + "2,Home,50.45,30.52,38495.75,0,1,3,0,65535,old mill,0,0,0,328,6,0,17\r\n", 1, "2005-05-23 18:00:00",
       328 * 0.3048},
      {header + "2,Home,50.45,30.52,,0,1,3,0,65535,old mill,0,0,0,-777,6,0,17\r\n", 1, "none", -2000},
      // Another program's line 4.
      {"OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n"
       "1,Home,50.450000,30.520000,38495.5208912,0,1,3,0,65535,old mill,0,0,0,-33,6,0,17\r\n",
       1, "2005-05-23 12:30:05", -33 * 0.3048},
      {header + "2,Home,50.45,30.52,38495.75,0,1,3,0,65535,old mill\r\n", 1, "2005-05-23 18:00:00", -2000},
      {header + "2,Home,50.45,30.52,38495.75,0,1,3,0,65535,old mill,0,0,0,100\r\n", 1, "2005-05-23 18:00:00",
       30.48},
      {header + "2,Home,50.45,30.52\r\n", 0, "", 0},
  };
  for (const TCase& c : cases) {
    CWptFileConverter converter;
    gnx::CPtrArray<CWaypoint> list;
    EXPECT_EQ(ReadWaypoints(converter, c.text, &list), c.count > 0) << c.text;
    ASSERT_EQ(static_cast<int>(list.GetCount()), c.count) << c.text;
    if (!c.count) continue;
    EXPECT_EQ(Text(list.GetAt(0)->m_Name), "Home");
    EXPECT_EQ(Text(list.GetAt(0)->m_Comment), "old mill");
    EXPECT_DOUBLE_EQ(list.GetAt(0)->m_Latitude, 50.45);
    EXPECT_EQ(Time(list.GetAt(0)), c.time) << c.text;
    if (c.elevation < -1000) EXPECT_EQ(Elevation(list.GetAt(0)), FLT_MAX) << c.text;
    else EXPECT_NEAR(Elevation(list.GetAt(0)), c.elevation, 1e-4) << c.text;
  }
  // Two lines: the second's number is no field of the first.
  CWptFileConverter converter;
  gnx::CPtrArray<CWaypoint> two;
  ASSERT_TRUE(ReadWaypoints(converter,
                            header + "1,A,50.45,30.52,38495.75,0,1,3,0,65535,x,0,0,0,100\r\n"
                                     "2,B,50.46,30.53,38495.5,0,1,3,0,65535,y,0,0,0,200,6,0,17\r\n",
                            &two));
  ASSERT_EQ(two.GetCount(), 2u);
  EXPECT_EQ(Text(two.GetAt(1)->m_Name), "B");
  EXPECT_NEAR(Elevation(two.GetAt(0)), 30.48, 1e-4);
  EXPECT_NEAR(Elevation(two.GetAt(1)), 60.96, 1e-4);
  EXPECT_EQ(Time(two.GetAt(1)), "2005-05-23 12:00:00");
}

// A line ends at its line end, whatever its fields: OziExplorer's own layout of 24
// fields ends in empty ones, which ran on into the next line (five waypoints read as
// one, and a damaged line after one went unsaid). gpsbabel reads as many.
TEST_F(OziConverterTest, WaypointLinesEndingInEmptyFieldsEachGiveTheirWaypoint) {
  const std::string header = "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\ngarmin\r\n";
  // Waypoint i (from 1) at 50.4i, 30.5i; its fields after the altitude as the layout
  // has them.
  auto line = [](int i, const char* tail) {
    char text[160];
    std::snprintf(text, sizeof text, "%d,P%d,50.4%d,30.5%d,38495.75,0,1,3,0,65535,mark %d,0,0,0,-777%s\r\n", i, i, i, i,
                  i, tail);
    return std::string(text);
  };
  auto lines = [&](const char* tail) {
    std::string text;
    for (int i = 1; i <= 5; ++i) text += line(i, tail);
    return text;
  };
  const struct {
    const char* what;
    std::string points;
    int count;
    const char* notice;  // the last text, when it is not the progress
  } cases[] = {
      {"24 fields, the last three empty", lines(",6,0,17,0,10.0,2,,,"), 5, nullptr},
      {"22 fields, the last empty", lines(",6,0,17,0,10.0,"), 5, nullptr},
      {"16 fields, the last empty", lines(","), 5, nullptr},
      {"24 fields and no line end after the last",
       lines(",6,0,17,0,10.0,2,,,").substr(0, lines(",6,0,17,0,10.0,2,,,").size() - 2), 5, nullptr},
      {"a line cut after its longitude after one of 24 fields",
       line(1, ",6,0,17,0,10.0,2,,,") + line(2, ",6,0,17,0,10.0,2,,,") + "3,P3,50.43,30.53\r\n" +
           line(4, ",6,0,17,0,10.0,2,,,"),
       2, "Line 7 does not follow the format: it and the lines after it are not read"},
      {"a damaged latitude after one of 24 fields",
       line(1, ",6,0,17,0,10.0,2,,,") + "2,P2,5x0.42,30.52,38495.75,0,1,3,0,65535,,0,0,0,-777,6,0,17,0,10.0,2,,,\r\n" +
           line(3, ",6,0,17,0,10.0,2,,,"),
       2, "Line 6: the latitude field cannot be read, lines left out: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Owner.m_Texts.clear();
    CWptFileConverter converter;
    converter.SetOwner(&m_Owner);
    gnx::CPtrArray<CWaypoint> list;
    ASSERT_TRUE(ReadWaypoints(converter, header + c.points, &list));
    ASSERT_EQ(static_cast<int>(list.GetCount()), c.count) << ::testing::PrintToString(m_Owner.m_Texts);
    for (uint32_t k = 0; k < list.GetCount(); ++k) {
      // Each from its own line: its number's name, latitude and comment.
      const std::string name = Text(list.GetAt(k)->m_Name);
      ASSERT_EQ(name.size(), 2u);
      const int i = name[1] - '0';
      EXPECT_NEAR(list.GetAt(k)->m_Latitude, 50.4 + i / 100.0, 1e-9) << name;
      EXPECT_NEAR(list.GetAt(k)->m_Longitude, 30.5 + i / 100.0, 1e-9) << name;
      EXPECT_EQ(Text(list.GetAt(k)->m_Comment), "mark " + std::to_string(i));
    }
    ASSERT_FALSE(m_Owner.m_Texts.empty());
    EXPECT_EQ(m_Owner.m_Texts.back(), c.notice ? c.notice : std::to_string(c.count) + " points have been processed");
  }

  // gpsbabel, with no option, reads each layout's five waypoints where we do.
  for (const char* tail : {",6,0,17,0,10.0,2,,,", ",6,0,17,0,10.0,"}) {
    WriteFile(Path("layout.wpt"), header + lines(tail));
    ASSERT_TRUE(Babel("-i ozi -f " + Path("layout.wpt") + " -o unicsv -F " + Path("layout.csv")));
    std::istringstream csv(ReadFile(Path("layout.csv")));
    std::vector<std::string> rows;
    for (std::string row; std::getline(csv, row);)
      if (!row.empty() && row.find("Latitude") == std::string::npos) rows.push_back(row);
    CWptFileConverter converter;
    gnx::CPtrArray<CWaypoint> list;
    ASSERT_TRUE(ReadWaypoints(converter, header + lines(tail), &list));
    ASSERT_EQ(list.GetCount(), rows.size()) << tail;
    for (uint32_t k = 0; k < list.GetCount(); ++k) {
      char position[64];
      std::snprintf(position, sizeof position, "%.6f,%.6f,", list.GetAt(k)->m_Latitude, list.GetAt(k)->m_Longitude);
      EXPECT_NE(rows[k].find(position), std::string::npos) << rows[k];
    }
  }
}

TEST_F(OziConverterTest, WaypointWriterLines) {
  CWptFileConverter converter;
  gnx::CPtrArray<CWaypoint> list;
  auto* point = static_cast<CWaypoint*>(NewPoint(true, 50.45, 30.52, 2005, 5, 23, 12, 30, 5));
  point->m_Name = u"Home, sweet";
  point->m_Comment = u"0123456789,123456789,123456789,123456789,123456789";
  list.Append(point);
  EXPECT_EQ(WriteWaypoints(converter, &list),
            "OziExplorer Waypoint File Version 1.1\nWGS 84\nReserved 2\ngarmin\n"
            "1,Home  sweet,50.450000,  30.520000,38495.5208912, 0, 1, 3, 0,  65535,"
            "0123456789 123456789 123456789 123456789, 0, 0, 0, -777,6, 0, 17 \n");
  EXPECT_EQ(converter.GetFilterCount(true), 0u);
  EXPECT_EQ(CPltFileConverter().GetFilterCount(false), 0u);
}

// gpsbabel reads our files with the same points, and we read what it writes.
TEST_F(OziConverterTest, GpsbabelReadsAndWritesTheSameData) {
  CPltFileConverter plt;
  CTrack track;
  track.m_Name = u"Walk";
  auto* first = new testing::OpenTrackPoint;
  first->SetGeoPosition(30.52, 50.45);
  first->m_Time.SetValue(2005, 5, 23, 12, 30, 5, 0, true);
  first->m_Elevation = 100.0f;
  track.AppendPoint(first, nullptr);
  track.AppendPoint(NewPoint(false, 50.4612345, 30.5298765, 2005, 5, 23, 12, 31, 7), nullptr);
  WriteFile(Path("ours.plt"), WriteTrack(plt, &track));
  ASSERT_TRUE(Babel("-t -i ozi -f " + Path("ours.plt") + " -o unicsv,utc=0 -F " + Path("ours.csv")));
  std::string csv = ReadFile(Path("ours.csv"));
  EXPECT_NE(csv.find("50.461235,30.529877"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2005/05/23,12:31:07"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",100.0,"), std::string::npos) << csv;  // 328 ft, within a foot of 100 m

  CWptFileConverter ours;
  gnx::CPtrArray<CWaypoint> marks;
  auto* mark = new OpenWaypoint;
  mark->SetGeoPosition(151.125, -33.25);
  mark->m_Time.SetValue(2005, 5, 23, 12, 30, 5, 0, true);
  mark->m_Elevation = -10.0f;
  mark->m_Name = u"Bay";
  mark->m_Comment = u"north side";
  marks.Append(mark);
  WriteFile(Path("ours.wpt"), WriteWaypoints(ours, &marks));
  ASSERT_TRUE(Babel("-i ozi -f " + Path("ours.wpt") + " -o unicsv,utc=0 -F " + Path("wpt.csv")));
  std::string wcsv = ReadFile(Path("wpt.csv"));
  // -32 ft: within a foot of -10 m.
  EXPECT_NE(wcsv.find("-33.250000,151.125000,\"Bay\",-9.8,\"north side\""), std::string::npos) << wcsv;
  // gpsbabel reads a day number to within a second (its own files come back so too).
  size_t at = wcsv.find("2005/05/23,12:30:");
  ASSERT_NE(at, std::string::npos) << wcsv;
  EXPECT_NEAR(std::atof(wcsv.c_str() + at + 17), 5.0, 1.0) << wcsv;

  WriteFile(Path("t.gpx"),
            "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<wpt lat=\"50.45\" lon=\"30.52\"><ele>100</ele><time>2005-05-23T12:30:05Z</time><name>Home</name></wpt>\n"
            "<trk><name>T</name><trkseg>"
            "<trkpt lat=\"50.45\" lon=\"30.52\"><ele>100</ele><time>2005-05-23T12:30:05Z</time></trkpt>"
            "<trkpt lat=\"-50.46\" lon=\"-30.53\"><ele>101</ele><time>2005-05-23T12:30:15Z</time></trkpt>"
            "</trkseg></trk></gpx>\n");
  ASSERT_TRUE(Babel("-t -i gpx -f " + Path("t.gpx") + " -o ozi -F " + Path("babel.plt")));
  ASSERT_TRUE(Babel("-i gpx -f " + Path("t.gpx") + " -o ozi -F " + Path("babel.wpt")));
  CTrack read;
  ASSERT_TRUE(ReadTrack(plt, ReadFile(Path("babel.plt")), &read));
  ASSERT_EQ(Count(&read), 2u);
  EXPECT_NEAR(At(&read, 1)->m_Latitude, -50.46, 1e-6);
  EXPECT_NEAR(At(&read, 1)->m_Longitude, -30.53, 1e-6);
  EXPECT_NEAR(Elevation(At(&read, 1)), 101.0, 0.05);
  EXPECT_EQ(Time(At(&read, 1)), "2005-05-23 12:30:15");
  CWptFileConverter wpt;
  gnx::CPtrArray<CWaypoint> list;
  ASSERT_TRUE(ReadWaypoints(wpt, ReadFile(Path("babel.wpt")), &list));
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(Text(list.GetAt(0)->m_Name), "Home");
  EXPECT_EQ(Time(list.GetAt(0)), "2005-05-23 12:30:05") << "the moment, not its day";
  EXPECT_NEAR(Elevation(list.GetAt(0)), 100.0, 0.31) << "in whole feet";
}

// gpsbabel writes a track's name with its commas into line 5: the points read, and the
// name up to its first comma. 1,200 points, as a walk of twenty minutes.
TEST_F(OziConverterTest, ATrackNameWithCommasFromGpsbabelReads) {
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<trk><name>Walk, north, and back</name><trkseg>\n";
  for (int i = 0; i < 1200; ++i) {
    char point[200];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.6f\" lon=\"30.52\"><ele>100</ele><time>2005-05-23T12:%02d:%02dZ</time></trkpt>\n",
                  50.45 + i * 1e-5, 30 + i / 60 % 30, i % 60);
    gpx += point;
  }
  gpx += "</trkseg></trk></gpx>\n";
  WriteFile(Path("named.gpx"), gpx);
  ASSERT_TRUE(Babel("-t -i gpx -f " + Path("named.gpx") + " -o ozi -F " + Path("named.plt")));
  const std::string plt = ReadFile(Path("named.plt"));
  ASSERT_NE(plt.find(",Walk, north, and back,"), std::string::npos) << plt.substr(0, 200);
  CPltFileConverter converter;
  CTrack track;
  ASSERT_TRUE(ReadTrack(converter, plt, &track));
  EXPECT_EQ(Count(&track), 1200u);
  EXPECT_EQ(Text(track.m_Name), "Walk");
  EXPECT_NEAR(At(&track, 1199)->m_Latitude, 50.45 + 1199 * 1e-5, 1e-6);
  // A name that is only commas leaves the track's own name (the file's, in the program).
  CTrack unnamed;
  unnamed.m_Name = u"from the file";
  ASSERT_TRUE(ReadTrack(converter, Plt("0,2,255,,,,0,0,2,8421376", "50.45,30.52,1,328\r\n"), &unnamed));
  EXPECT_EQ(Count(&unnamed), 1u);
  EXPECT_EQ(Text(unnamed.m_Name), "from the file");
  // Fuzz-style: line 5 with any number of commas anywhere never crashes and never
  // loses the point when the eight fields can be found.
  for (int extra = 0; extra < 12; ++extra) {
    std::string line5 = "0,2,255,A" + std::string(extra, ',') + "B,0,0,2,0";
    CTrack fuzz;
    EXPECT_TRUE(ReadTrack(converter, Plt(line5, "50.45,30.52,1,328\r\n"), &fuzz)) << line5;
    EXPECT_EQ(Count(&fuzz), 1u) << line5;
  }
  for (const char* line5 : {",,,,,,,,,,,,", "", ",", "0,2,255"}) {
    CTrack odd;
    ReadTrack(converter, Plt(line5, "50.45,30.52,1,328\r\n"), &odd);
    EXPECT_LE(Count(&odd), 1u) << line5;
  }
}

// A track written in another locale, and lines that cannot be read: a day number gives
// the moment whatever the date text says; a line that cannot be read is left out with
// its line number and field named in the interface language, and the others are read.
// Line numbers count from the file's first line; the points begin on line 7.
TEST_F(OziConverterTest, LinesThatCannotBeReadAreLeftOut) {
  const std::string line5 = "0,2,255,Promenade,0,0,2,8421376";
  // 2007-08-13 10:00:00 UTC and every 10 s after.
  auto point = [](int i, const char* date = "13-ao\xFBt-07", const char* day = nullptr) {
    char text[128], number[32];
    std::snprintf(number, sizeof number, "%.7f", 39307.0 + (36000.0 + 10 * i) / 86400);
    std::snprintf(text, sizeof text, "%.6f,%.6f,0,1234,%s,%s, 10:00:%02d\r\n", 47.46615 + i * 1e-4, 7.123456 + i * 1e-4,
                  day ? day : number, date, 10 * i % 60);
    return std::string(text);
  };
  struct Case {
    const char* what;
    std::string points;
    std::vector<int> kept;  // the points read, by their index in the lines
    std::string report;     // the last progress text: empty for a file read whole
  };
  const Case cases[] = {
      {"French dates with day numbers", point(0) + point(1) + point(2) + point(3), {0, 1, 2, 3}, ""},
      {"a latitude missing",
       point(0) + point(1).substr(point(1).find(',')) + point(2),
       {0, 2},
       "Line 8: the latitude field cannot be read, lines left out: 1"},
      {"too few fields, then too many",
       point(0) + "47.5,7.1\r\n" + point(2) + "47.5,7.1,0,1,2,3,4,5,6\r\n" + point(4),
       {0, 2, 4},
       "Line 8: the new segment field cannot be read, lines left out: 2"},
      {"a French date and no day number",
       point(0) + point(1, "13-ao\xFBt-07", "0") + point(2),
       {0, 2},
       "Line 8: the date field cannot be read, lines left out: 1"},
      {"an English date and no day number reads", point(0, "13-Aug-07", "0") + point(1), {0, 1}, ""},
      {"a bad last line",
       point(0) + point(1) + "x,y,z",
       {0, 1},
       "Line 9: the altitude field cannot be read, lines left out: 1"},
      {"a time that is none",
       point(0) + point(1).replace(point(1).find(" 10:00:10"), 9, " 10h00m") + point(2),
       {0, 2},
       "Line 8: the time field cannot be read, lines left out: 1"},
      {"too many fields",
       point(0) + "47.5,7.1,0,1,2,3,4,5,6\r\n" + point(2),
       {0, 2},
       "Line 8: the extra field cannot be read, lines left out: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Owner.m_Texts.clear();
    CPltFileConverter converter;
    converter.SetOwner(&m_Owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, Plt(line5, c.points), &track)) << ::testing::PrintToString(m_Owner.m_Texts);
    ASSERT_EQ(Count(&track), c.kept.size()) << ::testing::PrintToString(m_Owner.m_Texts);
    for (size_t k = 0; k < c.kept.size(); ++k) {
      const int i = c.kept[k];
      EXPECT_NEAR(At(&track, k)->m_Latitude, 47.46615 + i * 1e-4, 1e-6) << k;
      char time[32];
      std::snprintf(time, sizeof time, "2007-08-13 10:%02d:%02d", 10 * i / 60, 10 * i % 60);
      EXPECT_EQ(Time(At(&track, k)), time) << k;
    }
    if (!c.report.empty()) {
      ASSERT_FALSE(m_Owner.m_Texts.empty());
      EXPECT_EQ(m_Owner.m_Texts.back(), c.report);
    }
  }
}

// A point is made of its own line's fields: a "3" in a line's date field, its time
// empty, became the latitude of a point whose longitude was the next line's latitude.
TEST_F(OziConverterTest, FieldsOfTwoLinesNeverMakeOnePoint) {
  const struct {
    const char* what;
    std::string points;
    std::vector<double> latitudes;
    const char* notice;
  } cases[] = {
      {"a number in the date field, the time empty",
       "50.450000,30.520000,0,100,38495.5208912,3,\r\n50.410000,30.500000,0,100,38495.5210069\r\n",
       {50.41},
       "Line 7: the date field cannot be read, lines left out: 1"},
      {"a number in the time field",
       "50.450000,30.520000,0,100,38495.5208912,,3\r\n50.410000,30.500000,0,100,38495.5210069\r\n",
       {50.41},
       "Line 7: the time field cannot be read, lines left out: 1"},
      {"a short line of four fields, then one of four",
       "50.450000,30.520000,0,100\r\n50.410000,30.500000,0,100\r\n",
       {50.45, 50.41},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Owner.m_Texts.clear();
    CPltFileConverter converter;
    converter.SetOwner(&m_Owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, Plt("0,2,255,Walk,0,0,2,0", c.points), &track));
    ASSERT_EQ(Count(&track), c.latitudes.size()) << ::testing::PrintToString(m_Owner.m_Texts);
    for (uint32_t k = 0; k < Count(&track); ++k) {
      EXPECT_DOUBLE_EQ(At(&track, k)->m_Latitude, c.latitudes[k]);
      EXPECT_NEAR(At(&track, k)->m_Longitude, c.latitudes[k] == 50.41 ? 30.5 : 30.52, 1e-9);
    }
    ASSERT_FALSE(m_Owner.m_Texts.empty());
    if (c.notice) EXPECT_EQ(m_Owner.m_Texts.back(), c.notice);
    else EXPECT_EQ(m_Owner.m_Texts.back(), std::to_string(c.latitudes.size()) + " points have been processed");
  }
}

// The report in each interface language, and a file with more bad lines than are left
// out one by one: the lines before the one past the limit stay, the rest is counted.
TEST_F(OziConverterTest, TheReportOfLinesLeftOut) {
  const std::string good = "47.466150,7.123456,0,1234,39307.4166667,13-ao\xFBt-07, 10:00:00\r\n";
  const std::string file = Plt("0,2,255,P,0,0,2,0", good + "47.5\r\n" + good);
  const int32_t language = gnx::CAnyObject::GetLangID();
  const char* texts[] = {"Строка 8: поле «долгота» не читается, пропущено строк: 1",
                         "Рядок 8: поле «довгота» не читається, пропущено рядків: 1",
                         "Line 8: the longitude field cannot be read, lines left out: 1"};
  for (int32_t id = 0; id < 3; ++id) {
    gnx::CAnyObject::SetLangID(id);
    m_Owner.m_Texts.clear();
    CPltFileConverter converter;
    converter.SetOwner(&m_Owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, file, &track));
    EXPECT_EQ(Count(&track), 2u);
    ASSERT_FALSE(m_Owner.m_Texts.empty());
    EXPECT_EQ(m_Owner.m_Texts.back(), texts[id]);
  }
  gnx::CAnyObject::SetLangID(language);

  std::string many;
  const uint32_t bad = CFileConverter::kMaxLinesLeftOut + 6;
  // Lines of the right shape that the grammar refuses (no latitude).
  for (uint32_t i = 0; i < bad; ++i) many += good + ",7.1,0,1234\r\n";
  CPltFileConverter converter;
  converter.SetOwner(&m_Owner);
  CTrack track;
  ASSERT_TRUE(ReadTrack(converter, Plt("0,2,255,P,0,0,2,0", many), &track));
  EXPECT_EQ(Count(&track), CFileConverter::kMaxLinesLeftOut + 1);
  char expected[96];
  std::snprintf(expected, sizeof expected, "Line 8: the latitude field cannot be read, lines left out: %u",
                static_cast<unsigned>(bad * 2 - CFileConverter::kMaxLinesLeftOut - 1));
  ASSERT_FALSE(m_Owner.m_Texts.empty());
  EXPECT_EQ(m_Owner.m_Texts.back(), expected);

  // Every line without a day number and with a date no month list knows: each left out
  // (and counted in one pass over the text), none read.
  std::string foreign;
  for (int i = 0; i < 3000; ++i) foreign += "47.466150,7.123456,0,1234,0,13-ao\xFBt-07, 10:00:00\r\n";
  CTrack none;
  EXPECT_FALSE(ReadTrack(converter, Plt("0,2,255,P,0,0,2,0", foreign), &none));
  EXPECT_EQ(Count(&none), 0u);
  ASSERT_FALSE(m_Owner.m_Texts.empty());
  EXPECT_EQ(m_Owner.m_Texts.back(), "Line 7: the date field cannot be read, lines left out: 3000");
}

}  // namespace
}  // namespace qrl
