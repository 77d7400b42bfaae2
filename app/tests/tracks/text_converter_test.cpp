// The text format: exact writer lines, a table of lines in every notation read into
// points, the shared field rules (datum, names, elevations, literals) and the limits
// of a file.
#include "tracks/text_file_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "converter_support.h"
#include "platform/settings.h"

namespace qrl {
namespace {

using testing::Text;

class TextConverterTest : public testing::ConverterTest {};

TEST_F(TextConverterTest, WritesExactLinesThatReadBack) {
  CTextFileConverter converter;
  CTrack track;
  track.AppendPoint(NewPoint(false, 50.45, 30.52, 2005, 5, 23, 12, 30, 5), nullptr);
  std::string text = WriteTrack(converter, &track);
  EXPECT_EQ(text, "Datum,WGS 84\nTP,D,   50.450000,  30.520000,05/23/2005,12:30:05.000,0,-9999,1, , , , \n");

  gnx::CPtrArray<CWaypoint> list;
  auto* home = static_cast<CWaypoint*>(NewPoint(true, 50.45, 30.52, 2005, 5, 23, 12, 30, 5));
  home->m_Name = u"Home";
  home->m_Comment = u"note";
  list.Append(home);
  std::string wpt = WriteWaypoints(converter, &list);
  EXPECT_EQ(wpt, "Datum,WGS 84\nWP,D, Home,50.450000,  30.520000,05/23/2005,12:30:05,note,A,N,-9999\n");

  CTrack back;
  converter.SetOwner(&m_Owner);
  ASSERT_TRUE(ReadTrack(converter, text, &back));
  EXPECT_EQ(m_Owner.m_Texts, std::vector<std::string>{"1 points have been processed"});
  ASSERT_EQ(Count(&back), 1u);
  EXPECT_DOUBLE_EQ(At(&back, 0)->m_Latitude, 50.45);
  EXPECT_DOUBLE_EQ(At(&back, 0)->m_Longitude, 30.52);
  EXPECT_EQ(Time(At(&back, 0)), "2005-05-23 12:30:05");

  gnx::CPtrArray<CWaypoint> read;
  ASSERT_TRUE(ReadWaypoints(converter, wpt, &read));
  ASSERT_EQ(read.GetCount(), 1u);
  EXPECT_EQ(Text(read.GetAt(0)->m_Name), "Home");
  EXPECT_EQ(Text(read.GetAt(0)->m_Comment), "note");
  EXPECT_EQ(Time(read.GetAt(0)), "2005-05-23 12:30:05");
}

// One line read into a waypoint list: the points it gives (name, comment, degrees), or
// none at all.
struct TLineCase {
  const char* line;
  int count;
  const char* name;
  const char* comment;
  double latitude, longitude;
};

TEST_F(TextConverterTest, LinesInEveryNotationGiveTheirPoints) {
  const TLineCase cases[] = {
      {"WP,D, Home,50.45,  30.52,05/23/2005,12:30:05,note,A,N,-9999\n", 1, "Home", "note", 50.45, 30.52},
      {"WP,DMX, Home,50,27.0, 30,31.2,05/23/2005,12:30:05,\n", 1, "Home", "", 50.45, 30.52},
      {"WP,DMSX, Home,50,27,0, 30,31,12,05/23/2005,12:30:05,\n", 1, "Home", "", 50.45, 30.52},
      // The degrees' sign is the value's.
      {"WP,DMX, S,-50,27.0, -0,30.0,05/23/2005,12:30:05,\n", 1, "S", "", -50.45, -0.5},
      {"WP,DMSX, S,-50,27,0, 30,31,12,05/23/2005,12:30:05,\n", 1, "S", "", -50.45, 30.52},
      // D allows an empty name, DMX requires one.
      {"WP,D, ,50.45,30.52,05/23/2005,12:30:05,\n", 1, "", "", 50.45, 30.52},
      {"WP,DMX, ,50,27.0,30,31.2,05/23/2005,12:30:05,\n", 0, "", "", 0, 0},
      // Spacing inside a name and comment is kept; blanks around fields separate nothing.
      {"WP,D,  Old   Mill ,50.45,30.52,05/23/2005,12:30:05, by  the river ,B\n", 1, "Old   Mill", "by  the river",
       50.45, 30.52},
      // Literal words are never field words.
      {"WP,D, A,50.45,30.52,05/23/2005,12:30:05,\n", 0, "", "", 0, 0},
      {"WP,D, TP,50.45,30.52,05/23/2005,12:30:05,\n", 0, "", "", 0, 0},
      // A track point in a waypoint list is a waypoint without a name.
      {"TP,D,   50.45,  30.52,05/23/2005,12:30:05.000,0,-9999,1, , , , \n", 1, "", "", 50.45, 30.52},
      {"Datum,WGS 84\n", 0, "", "", 0, 0},
      {"Datum,wgs 84\nWP,D, Home,50.45,30.52,05/23/2005,12:30:05,\n", 0, "", "", 0, 0},
      {"WP,D, Home,50.45,,05/23/2005,12:30:05,\n", 0, "", "", 0, 0},
      {"WP,D, Home,50.45,30.52,13/45/2005,12:30:05,\n", 1, "Home", "", 50.45, 30.52},
  };
  for (const TLineCase& c : cases) {
    CTextFileConverter converter;
    gnx::CPtrArray<CWaypoint> list;
    bool read = ReadWaypoints(converter, c.line, &list);
    ASSERT_EQ(static_cast<int>(list.GetCount()), c.count) << c.line;
    EXPECT_EQ(read, c.count > 0) << c.line;
    if (c.count == 0) continue;
    CWaypoint* point = list.GetAt(0);
    EXPECT_EQ(Text(point->m_Name), c.name) << c.line;
    EXPECT_EQ(Text(point->m_Comment), c.comment) << c.line;
    EXPECT_NEAR(point->m_Latitude, c.latitude, 1e-12) << c.line;
    EXPECT_NEAR(point->m_Longitude, c.longitude, 1e-12) << c.line;
  }
}

// A point is made of its own line's fields: a line that ends after its latitude's
// comma took its longitude from the next line. Such a line is where the read ends,
// named; the points before it stay.
TEST_F(TextConverterTest, ALineThatEndsEarlyTakesNothingOfTheNext) {
  const std::string first = "Datum,WGS 84\nTP,D,   50.450000,  30.520000,05/23/2005,12:30:05.000,0\n";
  for (const std::string& cut : {
           std::string("TP,D,   50.460000,\n30.530000,05/23/2005,12:30:15.000,0\n"),
           std::string("TP,DMX,50,27.6,\n30,31.8,05/23/2005,12:30:15.000,0\n"),
           std::string("WP,D, Mill,50.460000,\n30.530000,05/23/2005,12:30:15,,A\n"),
           std::string("TP,D,   50.460000,  30.530000,05/23/2005,\n12:30:15.000,0\n"),
       }) {
    SCOPED_TRACE(cut);
    m_Owner.m_Texts.clear();
    CTextFileConverter converter;
    converter.SetOwner(&m_Owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, first + cut, &track));
    ASSERT_EQ(Count(&track), 1u);
    EXPECT_DOUBLE_EQ(At(&track, 0)->m_Latitude, 50.45);
    ASSERT_FALSE(m_Owner.m_Texts.empty());
    EXPECT_EQ(m_Owner.m_Texts.back(), "Line 3 does not follow the format: it and the lines after it are not read");
  }
}

// Minutes and seconds hold 0 to 60: beyond, or below 0, the line is refused (75
// minutes once read as a degree and a quarter more).
TEST_F(TextConverterTest, MinutesAndSecondsOutsideSixtyRefuseTheLine) {
  constexpr double kRefused = -999;
  const struct {
    const char* latitude;  // the notation, the name and the latitude's parts
    double degrees;
  } cases[] = {
      {"DMX, Hill,50,0", 50},           {"DMX, Hill,50,59.94", 50.999},
      {"DMX, Hill,50,60", 51},          {"DMX, Hill,50,60.06", kRefused},
      {"DMX, Hill,50,75.0", kRefused},  {"DMX, Hill,50,-30.0", kRefused},
      {"DMX, Hill,50,-0", kRefused},    {"DMX, Hill,-50,30", -50.5},
      {"DMSX, Hill,50,30,36", 50.51},   {"DMSX, Hill,50,30,60.5", kRefused},
      {"DMSX, Hill,50,61,0", kRefused}, {"DMSX, Hill,50,30,-1", kRefused},
  };
  for (const auto& c : cases) {
    const bool seconds = std::string(c.latitude).rfind("DMSX", 0) == 0;
    const std::string line =
        std::string("WP,") + c.latitude + (seconds ? ",30,31,12" : ",30,31.2") + ",05/23/2005,12:30:05,,A\n";
    SCOPED_TRACE(line);
    m_Owner.m_Texts.clear();
    CTextFileConverter converter;
    converter.SetOwner(&m_Owner);
    gnx::CPtrArray<CWaypoint> list;
    EXPECT_EQ(ReadWaypoints(converter, line, &list), c.degrees != kRefused);
    if (c.degrees == kRefused) {
      EXPECT_EQ(list.GetCount(), 0u);
      ASSERT_FALSE(m_Owner.m_Texts.empty());
      EXPECT_EQ(m_Owner.m_Texts.back(), "Line 1: the latitude field cannot be read, lines left out: 1");
      continue;
    }
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_NEAR(list.GetAt(0)->m_Latitude, c.degrees, 1e-9);
    EXPECT_NEAR(list.GetAt(0)->m_Longitude, 30.52, 1e-9);
  }
}

TEST_F(TextConverterTest, SharedFieldRules) {
  CTextFileConverter converter;
  converter.SetOwner(&m_Owner);
  // A bad line stops the read there; the points before it stay, and the notice names
  // the line.
  const std::string text =
      "Datum,WGS 84\n"
      "TP,D,   50.45,  30.52,05/23/2005,12:30:05.000,0\n"
      "TP,D,   50.46,  30.53,05/23/2005,12:30:15.000,0\n"
      "TP,D,   garbage here\n"
      "TP,D,   50.47,  30.54,05/23/2005,12:30:25.000,0\n";
  CTrack track;
  ASSERT_TRUE(ReadTrack(converter, text, &track)) << ::testing::PrintToString(m_Owner.m_Texts);
  EXPECT_EQ(Count(&track), 2u);
  ASSERT_FALSE(m_Owner.m_Texts.empty());
  EXPECT_EQ(m_Owner.m_Texts.back(), "Line 4 does not follow the format: it and the lines after it are not read");
  EXPECT_EQ(Time(At(&track, 1)), "2005-05-23 12:30:15");
  // Read twice: the same result.
  CTrack again;
  ASSERT_TRUE(ReadTrack(converter, text, &again));
  EXPECT_EQ(Count(&again), 2u);
  EXPECT_DOUBLE_EQ(At(&again, 1)->m_Latitude, 50.46);

  // The empty file and the size limit: far above the handheld's 100 KB by default, and
  // lowered here by the setting to 1 MB so that the test reads little.
  m_Owner.m_Texts.clear();
  CTrack empty;
  EXPECT_FALSE(ReadTrack(converter, "", &empty));
  EXPECT_EQ(CFileConverter::GetFileLimitMB(), 64u);
  platform::SetSetting(CFileConverter::kFileLimitSetting, "1");
  EXPECT_EQ(CFileConverter::GetFileLimitMB(), 1u);
  std::string line = "TP,D,   50.45,  30.52,05/23/2005,12:30:05.000,0\n";
  std::string big;
  while (big.size() + line.size() <= 300000) big += line;
  CTrack full;
  EXPECT_TRUE(ReadTrack(converter, big, &full)) << "three times the old limit";
  EXPECT_EQ(Count(&full), big.size() / line.size());
  // A file of exactly the limit is read; a byte more is not.
  CTrack exactly;
  const std::string limit = big + std::string((1u << 20) - big.size(), '\n');
  ASSERT_EQ(limit.size(), 1u << 20);
  EXPECT_TRUE(ReadTrack(converter, limit, &exactly)) << "a file of exactly the limit";
  EXPECT_EQ(Count(&exactly), big.size() / line.size());
  CTrack over;
  EXPECT_FALSE(ReadTrack(converter, big + std::string((1u << 20) - big.size(), ' ') + " ", &over));
  EXPECT_EQ(Count(&over), 0u);
  ASSERT_GE(m_Owner.m_Texts.size(), 2u);
  EXPECT_EQ(m_Owner.m_Texts.front(), "The file is empty") << "in the language";
  EXPECT_EQ(m_Owner.m_Texts.back(), "The file is larger than 1 MB and is not read") << "the limit, in the language";
  // A setting above the limit, or no number, keeps 64 MB (one beyond an int is no
  // wrapped 1); a file of 64 MB and a byte (sparse: nothing is written) is refused
  // before anything is read.
  for (const char* setting : {"65", "0", "x", "", "4294967297", "-4294967295"}) {
    platform::SetSetting(CFileConverter::kFileLimitSetting, setting);
    EXPECT_EQ(CFileConverter::GetFileLimitMB(), 64u) << setting;
  }
  {
    WriteFile(Path("huge"), "");
    std::filesystem::resize_file(Path("huge"), (64u << 20) + 1);
    gnxsys::CTextFile file;
    ASSERT_TRUE(OpenRead(file, Path("huge")));
    const int32_t language = gnx::CAnyObject::GetLangID();
    const char* texts[] = {"Файл больше 64 МБ: такой файл не читается", "Файл більше 64 МБ: такий файл не читається",
                           "The file is larger than 64 MB and is not read"};
    for (int32_t id = 0; id < 3; ++id) {
      gnx::CAnyObject::SetLangID(id);
      CTrack huge;
      EXPECT_FALSE(converter.ReadTrack(&file, &huge));
      EXPECT_EQ(m_Owner.m_Texts.back(), texts[id]);
    }
    gnx::CAnyObject::SetLangID(language);
  }

  // Cancelled while loading: nothing read.
  m_Owner.m_Running = false;
  CTrack cancelled;
  EXPECT_FALSE(ReadTrack(converter, line, &cancelled));
  EXPECT_EQ(Count(&cancelled), 0u);
}

TEST_F(TextConverterTest, CommasInNamesAreWrittenAsBlanks) {
  CTextFileConverter converter;
  gnx::CPtrArray<CWaypoint> list;
  auto* point = static_cast<CWaypoint*>(NewPoint(true, -33.5, -70.25, 2005, 5, 23, 0, 0, 0));
  point->m_Name = u"Дом, север";
  point->m_Comment = u"x,y";
  list.Append(point);
  std::string text = WriteWaypoints(converter, &list);
  EXPECT_EQ(text, "Datum,WGS 84\nWP,D, \xC4\xEE\xEC  \xF1\xE5\xE2\xE5\xF0,-33.500000,  -70.250000,05/23/2005,00:00:00,x y,A,N,-9999\n");
  gnx::CPtrArray<CWaypoint> back;
  converter.SetOwner(&m_Owner);
  ASSERT_TRUE(ReadWaypoints(converter, text, &back)) << ::testing::PrintToString(m_Owner.m_Texts);
  EXPECT_EQ(Text(back.GetAt(0)->m_Name), "Дом  север");
  EXPECT_EQ(Text(back.GetAt(0)->m_Comment), "x y");
  EXPECT_DOUBLE_EQ(back.GetAt(0)->m_Longitude, -70.25);
}

}  // namespace
}  // namespace qrl
