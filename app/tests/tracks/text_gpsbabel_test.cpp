// gpsbabel as the text format's oracle: it has no reader of its own for the format, so
// xcsv styles kept beside this test describe the D lines (the date and the time are
// read through two styles, since one style cannot take both from two fields). Our
// files read by gpsbabel, and gpsbabel's files read here, give the same data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter_support.h"
#include "tracks/text_file_converter.h"

namespace qrl {
namespace {

using testing::Text;

// Both directions run the real gpsbabel through the shell. The converter's output is saved to disk
// and comes back as unicsv text to search, and GPX written here is turned into text files that the
// converter then reads. gpsbabel has to be on the path, since a run that fails also fails the
// test.
class TextGpsbabelTest : public testing::ConverterTest {
 protected:
  static std::string Style(const std::string& name) {
    return (std::filesystem::path(GNX_APP_TEST_DATA) / "tracks" / "data" / ("text_" + name + ".style")).string();
  }
  // gpsbabel's unicsv of the file read with the style; empty when gpsbabel fails.
  std::string Babel(const std::string& flags, const std::string& style, const std::string& file) {
    // Each call writes the same babel.csv, so the content is returned as a string before the next
    // call replaces it.
    std::string out = Path("babel.csv");
    // With utc=0 the times are written at UTC, so the machine's time zone cannot shift 12:30:05.
    std::string command = "gpsbabel " + flags + " -i xcsv,style=" + Style(style) + " -f " + file +
                          " -o unicsv,utc=0 -F " + out + " 2>&1";
    // An empty result holds none of the texts searched for, so a failed run shows up in the
    // caller's EXPECT_NE.
    if (std::system(command.c_str()) != 0) return "";
    return ReadFile(out);
  }
};

TEST_F(TextGpsbabelTest, BothWays) {
  CTextFileConverter converter;
  CTrack track;
  // The writer keeps six decimals: 50.4512344 goes out as 50.451234, the value searched for below.
  track.AppendPoint(NewPoint(false, 50.4512344, 30.5212344, 2005, 5, 23, 12, 30, 5), nullptr);
  // Both degrees are negative and the time is 00:00:59, so a lost sign or a lost leading zero
  // would show.
  track.AppendPoint(NewPoint(false, -50.46, -30.53, 2005, 5, 24, 0, 0, 59), nullptr);
  WriteFile(Path("ours_tp.txt"), WriteTrack(converter, &track));
  // The -t flag selects tracks; the waypoint calls below pass no flag, because waypoints are
  // gpsbabel's default.
  std::string dates = Babel("-t", "tp_date", Path("ours_tp.txt"));
  std::string times = Babel("-t", "tp_time", Path("ours_tp.txt"));
  EXPECT_NE(dates.find("50.451234,30.521234,2005/05/23"), std::string::npos) << dates;
  EXPECT_NE(dates.find("-50.460000,-30.530000,2005/05/24"), std::string::npos) << dates;
  EXPECT_NE(times.find("12:30:05"), std::string::npos) << times;
  EXPECT_NE(times.find("00:00:59"), std::string::npos) << times;

  gnx::CPtrArray<CWaypoint> list;
  auto* home = static_cast<CWaypoint*>(NewPoint(true, 50.45, 30.52, 2005, 5, 23, 12, 30, 5));
  home->m_Name = u"Home";
  home->m_Comment = u"old mill";
  list.Append(home);
  WriteFile(Path("ours_wp.txt"), WriteWaypoints(converter, &list));
  std::string wp = Babel("", "wp_date", Path("ours_wp.txt"));
  EXPECT_NE(wp.find("50.450000,30.520000,\"Home\",\"old mill\",2005/05/23"), std::string::npos) << wp;
  EXPECT_NE(Babel("", "wp_time", Path("ours_wp.txt")).find("12:30:05"), std::string::npos);

  // This file holds a waypoint beside the track. The count of 2 checked below means that it must
  // not turn up as a third track point.
  WriteFile(Path("t.gpx"),
            "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<wpt lat=\"50.45\" lon=\"30.52\"><time>2005-05-23T12:30:05Z</time><name>Home</name><desc>old mill</desc></wpt>\n"
            "<trk><name>T</name><trkseg>"
            "<trkpt lat=\"50.45\" lon=\"30.52\"><time>2005-05-23T12:30:05Z</time></trkpt>"
            "<trkpt lat=\"-50.46\" lon=\"-30.53\"><time>2005-05-23T12:30:15Z</time></trkpt>"
            "</trkseg></trk></gpx>\n");
  WriteFile(Path("w.gpx"),
            "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<wpt lat=\"50.45\" lon=\"30.52\"><time>2005-05-23T12:30:05Z</time><name>Home</name><desc>old mill</desc></wpt>\n"
            "</gpx>\n");
  // The two runs are joined by &&, so one exit status covers both: the second starts only if the
  // first succeeded.
  std::string command = "gpsbabel -t -i gpx -f " + Path("t.gpx") + " -o xcsv,style=" + Style("tp") + " -F " +
                        Path("babel_tp.txt") + " && gpsbabel -i gpx -f " + Path("w.gpx") + " -o xcsv,style=" +
                        Style("wp") + " -F " + Path("babel_wp.txt");
  ASSERT_EQ(std::system(command.c_str()), 0);
  CTrack read;
  ASSERT_TRUE(ReadTrack(converter, ReadFile(Path("babel_tp.txt")), &read));
  ASSERT_EQ(Count(&read), 2u);
  // The second point is checked because its negative degrees and its time, ten seconds later,
  // differ from the first point's.
  EXPECT_DOUBLE_EQ(At(&read, 1)->m_Latitude, -50.46);
  EXPECT_EQ(Time(At(&read, 1)), "2005-05-23 12:30:15");
  gnx::CPtrArray<CWaypoint> points;
  ASSERT_TRUE(ReadWaypoints(converter, ReadFile(Path("babel_wp.txt")), &points));
  ASSERT_EQ(points.GetCount(), 1u);
  EXPECT_EQ(Text(points.GetAt(0)->m_Name), "Home");
  EXPECT_EQ(Text(points.GetAt(0)->m_Comment), "old mill");
  EXPECT_EQ(Time(points.GetAt(0)), "2005-05-23 12:30:05");
}

}  // namespace
}  // namespace qrl
