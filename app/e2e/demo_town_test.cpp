// The demo town a person is shown, opened by the program as scripts/run opens it (the
// builder program without --grid), at both screen sizes and in the three languages:
// the map is on screen with its avenues, river, park and districts, and the region
// map around it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demomap/town_plan.h"
#include "label_ink.h"
#include "overlay_ink.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "screen_places.h"
#include "screen_text.h"
#include "texts_file.h"

using namespace gnx_e2e;

namespace {

struct TDemoCase {
  const char* name;
  int width, height, dpi;
  const char* language;
  const char* adminTitle;  // the administration tool's title in the language
  const char* ringStreet;  // an outer ring street's name in the language
  int32_t languageIndex;   // of the language's part in the town's names
  size_t streetsNamed;     // the streets the whole town names at least (as many as since
                           // names along one line keep a few letters apart: Russian and
                           // Ukrainian names are longer)
};
void PrintTo(const TDemoCase& c, std::ostream* os) { *os << c.language << "-" << c.width << "x" << c.height; }

class DemoTownTest : public ProgramTest, public ::testing::WithParamInterface<TDemoCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  // Where a map point of the town shows at the start: the town's 3000 map units fit the
  // screen's width, map point (0, 0) at the map window's middle.
  static TPlace TownPlace(const TScreen& s, demomap::TIntersection p) {
    return {s.width / 2 + p.x * s.width / 3000, s.S(159) - p.y * s.width / 3000};
  }
  // The case's screen in platform.ini, the town made in its language.
  void MakeTown() {
    const TDemoCase& c = GetParam();
    std::ofstream(m_Folder + "/platform.ini") << "ScreenWidth = " << c.width << "\nScreenHeight = " << c.height
                                               << "\nDpi = " << c.dpi << "\n";
    const std::string make =
        std::string("'") + GNX_DEMOMAP_TOOL + "' --language " + c.language + " '" + m_Folder + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
};

TEST_P(DemoTownTest, TheProgramOpensTheTownWithItsAvenuesRiverAndPark) {
  const TDemoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTown());
  const std::string shot = m_Folder + "/demo-town-" + c.name + ".png";
  const std::string texts = m_Folder + "/demo-town-" + c.name + ".txt";
  const std::string places = m_Folder + "/demo-town-" + c.name + ".places";
  const std::string closer = m_Folder + "/demo-town-closer-" + c.name + ".png";
  const std::string closerPlaces = m_Folder + "/demo-town-closer-" + c.name + ".places";
  // The texts are written whole before the shot begins; then a scale closer in, the
  // zoom tool's tap on the middle of the map.
  const TScreen screen{c.name, c.width, c.height, c.dpi};
  const pid_t pid = Start(CScript(screen)
                              .Started()
                              .Line("texts " + texts)
                              .Line("places " + places)
                              .Shot(shot)
                              .Press(kZoomInButton)
                              .Tap(screen.Middle())
                              .MapDrawn()
                              .Line("places " + closerPlaces)
                              .Shot(closer));
  ASSERT_TRUE(WaitFor(closer, 120));
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  // The whole town names its outer ring streets along them, and a fair share of all
  // its streets, those on the rings' arcs as well (a name set glyph by glyph is
  // drawn as one text).
  std::set<std::string> streets;
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets)
    streets.insert(platform::ToUtf8(demomap::LanguagePart(street.name, c.languageIndex)));
  bool named = false;
  std::set<std::string> named_streets;
  for (const TLine& l : ReadLines(texts)) {
    if (l.kind != "drawn" || l.window_class != "CMapUtilWnd") continue;
    named |= l.utf8 == c.ringStreet;
    if (streets.count(l.utf8)) named_streets.insert(l.utf8);
  }
  EXPECT_TRUE(named) << c.ringStreet;
  EXPECT_GE(named_streets.size(), c.streetsNamed);
  TPicture picture;
  ASSERT_TRUE(ReadPng(shot, picture)) << shot;
  // Between the task bar and the command bar, in proportion to the screen.
  const int bar = 26 * c.dpi / 96, area = picture.width * (picture.height - 2 * bar);
  EXPECT_GT(picture.Count(Rgb(demomap::kMainStreetPen), bar, picture.height - bar), area / 100);
  EXPECT_GT(picture.Count(Rgb(demomap::kWaterFill), bar, picture.height - bar), area / 200);
  // A name over the park lays its halo's band on it.
  EXPECT_GT(picture.Count(Rgb(demomap::kParkFill), bar, picture.height - bar), area / 250);
  EXPECT_GT(picture.Count(Rgb(demomap::kTownFill), bar, picture.height - bar), area / 20);
  // Every street's name lies on its halo's band, at the whole town and closer in: no
  // street's line shows between its letters or words (with the rings round the glyphs
  // alone, 9 to 38 pixels of a ring road's name at 480x640). A pixel or two where a line
  // meets the band's edge between two letters is no line read through the name.
  const std::vector<uint32_t> lines = {Rgb(demomap::kMainStreetPen), Rgb(demomap::kStreetPen), Rgb(demomap::kLanePen),
                                       Rgb(demomap::kRoadPen)};
  for (const auto& [view, placed] : {std::pair{shot, places}, std::pair{closer, closerPlaces}}) {
    SCOPED_TRACE(view);
    TPicture seen;
    ASSERT_TRUE(ReadPng(view, seen));
    int labels = 0;
    for (const TPlaced& label : ReadPlaces(placed)) {
      if (!streets.count(label.text)) continue;
      ++labels;
      EXPECT_LE(LineBetweenLetters(seen, label, lines, Rgb(demomap::kStreetLabel), 4 * c.dpi / 96), 4)
          << label.text << " at " << label.left << "," << label.top;
    }
    EXPECT_GT(labels, 3);
  }
}

// The region map: the town and the villages around it, joined by roads, across the
// river. With one map database the program opens the town itself and no menu leads to
// another map; with a second one the administration tool comes first, and a double
// tap on the region's name in its tree opens the region (selected first, as a person
// taps an item before its double tap). Before a map is open the tool is in the town's
// language (the system database's) and its tree names the maps by their stored names;
// the map opened this way shows its title and its settlements' icons.
TEST_P(DemoTownTest, TheRegionMapShowsTheTownAndItsVillages) {
  const TDemoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTown());
  ASSERT_TRUE(RegisterSecondDatabase(m_Folder));
  const std::string shot = m_Folder + "/demo-region-" + c.name + ".png";
  const std::string tap = "tap_text " + platform::ToUtf8(demomap::kRegionMap) + "\n";
  // The administration tool in the town's language before any map is open (the
  // system database's, which the builder gives the map's).
  const std::string admin = m_Folder + "/demo-admin-" + c.name + ".png";
  const pid_t pid = Start(CScript()
                              .Started(false)
                              .Titled(c.adminTitle)
                              .Shot(admin)
                              .Line(tap + "wait_idle")
                              .Apart()
                              .Line(tap + tap + "wait_idle")
                              .MapDrawn()
                              .Shot(shot));
  ASSERT_TRUE(WaitFor(shot, 120));
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  TPicture picture;
  ASSERT_TRUE(ReadPng(admin, picture)) << admin;
  EXPECT_TRUE(TitleShown(picture, c.dpi)) << "the administration tool's title strip";
  ASSERT_TRUE(ReadPng(shot, picture)) << shot;
  const int bar = 26 * c.dpi / 96, area = picture.width * (picture.height - 2 * bar);
  EXPECT_GT(picture.Count(Rgb(demomap::kRegionFill), bar, picture.height - bar), area / 4) << "the region's fill";
  EXPECT_GT(picture.Count(Rgb(demomap::kWaterFill), bar, picture.height - bar), 0) << "the river";
  EXPECT_GT(picture.Count(Rgb(demomap::kRoadPen), bar, picture.height - bar), 0) << "the roads";
  EXPECT_GT(picture.Count(Rgb(demomap::kTownFill), bar, picture.height - bar), area / 1000) << "the town's patch";
  // The settlements' icons, from the resource database.
  int icons = 0;
  for (const uint32_t colour : demomap::kIconColours) icons += picture.Count(Rgb(colour), bar, picture.height - bar);
  EXPECT_GT(icons, 0) << "the settlements' icons";
  EXPECT_TRUE(TitleShown(picture, c.dpi)) << "an empty title strip";
}

// The address search of the town, its street list as it opens: a street whose name
// another street of the town shares shows its zone after it in brackets, and where the
// row is too narrow for both, the name gives way ("Bazar… (Dibrivka)"), never the zone:
// every zone in view is drawn whole, so the rows of one name read apart.
TEST_P(DemoTownTest, TheAddressListShowsTheZonesThatTellSameNamedStreetsApartWhole) {
  const TDemoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTown());
  const std::string shot = m_Folder + "/demo-addresses-" + c.name + ".png";
  const std::string texts = m_Folder + "/demo-addresses-" + c.name + ".txt";
  const std::string tab = platform::ToUtf8(PartOf(u"Адреса;Адреси;Addresses", c.languageIndex));
  const TScreen screen{c.name, c.width, c.height, c.dpi};
  const pid_t pid =
      Start(CScript(screen)
                .Started()
                .Menu(kFindButton, {0})
                .Titled(platform::ToUtf8(
                    PartOf(u"Поиск населенного пункта;Пошук населеного пункту;Settlement search", c.languageIndex)))
                .Line("tap_text " + tab + "\nwait_idle\ntexts " + texts)
                .Shot(shot));
  ASSERT_TRUE(WaitFor(shot, 120));
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  // The rows of streets that have a zone, as the builder writes them: "name (zone)".
  std::set<std::string> rows;
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets) {
    std::u16string zone = street.zone.empty() ? u"" : demomap::LanguagePart(street.zone, c.languageIndex);
    if (street.zoneNumber > 0) {
      const std::string number = std::to_string(street.zoneNumber);
      zone += (zone.empty() ? u"" : u" ") + std::u16string(number.begin(), number.end());
    }
    const std::string name = platform::ToUtf8(demomap::LanguagePart(street.name, c.languageIndex));
    if (!zone.empty()) rows.insert(name + " (" + platform::ToUtf8(zone) + ")");
  }
  // Each row of the street list drawn (window 257) with a part in brackets: a zoned
  // street's whole row, or its name's start, "…" and the zone whole.
  int zonedRows = 0;
  const std::string ellipsis = "\u2026";
  for (const TLine& l : ReadLines(texts)) {
    if (l.kind != "drawn" || l.window_class != "CGridCtrl2" || l.id != 257) continue;
    const std::string& text = l.utf8;
    SCOPED_TRACE(text);
    const size_t bracket = text.rfind(" (");
    if (bracket == std::string::npos) continue;
    ++zonedRows;
    const std::string start = text.substr(0, bracket), end = text.substr(bracket);
    const bool shortened = start.size() > ellipsis.size() && start.ends_with(ellipsis);
    const std::string stem = shortened ? start.substr(0, start.size() - ellipsis.size()) : start;
    const bool whole = std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.ends_with(end) && (shortened ? row.rfind(stem, 0) == 0 : row == text);
    });
    EXPECT_TRUE(whole) << "the zone drawn whole after the name or its start";
  }
  EXPECT_GE(zonedRows, 2) << "streets of shared names in view";
}

// A street of the town's plan by its English name.
const demomap::TPlanStreet* PlanStreet(const std::u16string& english) {
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets)
    if (demomap::LanguagePart(street.name, 2) == english) return &street;
  return nullptr;
}

// The point of the street's plan nearest to p.
demomap::TIntersection NearestOn(const demomap::TPlanStreet& street, demomap::TIntersection p) {
  demomap::TIntersection best = street.points.front();
  auto distance = [&](demomap::TIntersection q) { return std::hypot(q.x - p.x, q.y - p.y); };
  for (const demomap::TIntersection& q : street.points)
    if (distance(q) < distance(best)) best = q;
  return best;
}

// A route planned across the town's middle, from the northern avenue down through the
// market square and out to the ring road in the south-south-west, where the town's
// names lie thickest (the market's, the hospital's, the centre's, the ring road's along
// its arc): no name nor its band lies over the route, at the whole town and two steps
// closer, so its line shows in one piece along its whole length, and both its flags
// show where they were set. The names find their places beside it.
TEST_P(DemoTownTest, ARouteAcrossTheCentreShowsWholeWithItsFlagsBesideTheNames) {
  const TDemoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeTown());
  const demomap::TPlanStreet *avenue = PlanStreet(u"Svobody Avenue"), *south = PlanStreet(u"Heroiv Avenue"),
                             *southWest = PlanStreet(u"Nauky Avenue");
  ASSERT_TRUE(avenue && south && southWest);
  const demomap::TIntersection start = avenue->points[avenue->points.size() / 2];
  // On the ring road halfway between where the southern and the south-western avenues
  // meet it.
  const demomap::TIntersection between = Between(south->points.back(), southWest->points.back());
  demomap::TIntersection finish = between;
  double nearest = 1e9;
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets) {
    if (demomap::LanguagePart(street.name, 2) != u"Ring Road") continue;
    const demomap::TIntersection p = NearestOn(street, between);
    if (const double d = std::hypot(p.x - between.x, p.y - between.y); d < nearest) nearest = d, finish = p;
  }
  const TScreen screen{c.name, c.width, c.height, c.dpi};
  const std::string whole = m_Folder + "/route-" + c.name + ".png", places = m_Folder + "/route-" + c.name + ".places";
  const std::string closer = m_Folder + "/route-closer-" + c.name + ".png",
                    closest = m_Folder + "/route-closest-" + c.name + ".png";
  const pid_t pid = Start(CScript(screen)
                              .Started()
                              .Menu(kRouteButton, {0})
                              .Tap(TownPlace(screen, start))
                              .Menu(kRouteButton, {1})
                              .Tap(TownPlace(screen, finish))
                              .MapDrawn()
                              .Line("places " + places)
                              .Shot(whole)
                              .Press(kZoomInButton)
                              .Tap(TownPlace(screen, Between(start, finish)))
                              .MapDrawn()
                              .Shot(closer)
                              .Tap(screen.Middle())
                              .MapDrawn()
                              .Shot(closest));
  ASSERT_TRUE(WaitFor(closest, 120));
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  constexpr uint32_t kRoute = Rgb(0xFF7E40), kStartFlag = 0x30B040, kFinishFlag = 0xE02828;
  // A track along the route or across it (three pixels) parts no piece; a label's band,
  // a line of text high and more, would. A flag has more pixels of its colour than the
  // dot (4 x 4) that marks where the route's end really lies.
  const int bar = screen.S(26), bridge = screen.S(5), flag = 15 * c.dpi * c.dpi / (96 * 96);
  for (const std::string& shot : {whole, closer, closest}) {
    SCOPED_TRACE(shot);
    TPicture picture;
    ASSERT_TRUE(ReadPng(shot, picture));
    EXPECT_GT(picture.Count(kRoute, bar, picture.height - bar), screen.S(100)) << "the route";
    EXPECT_EQ(Pieces(picture, kRoute, bar, picture.height - bar, bridge), 1) << "the route in one piece";
    if (shot != whole) continue;
    for (const auto& [point, colour] : {std::pair{start, kStartFlag}, std::pair{finish, kFinishFlag}}) {
      const TPlace at = TownPlace(screen, point);
      EXPECT_GT(CountNear(picture, colour, at.x, at.y, screen.S(12)), flag) << "a flag at " << at.x << "," << at.y;
    }
  }
  std::set<std::string> streets;
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets)
    streets.insert(platform::ToUtf8(demomap::LanguagePart(street.name, c.languageIndex)));
  const std::vector<TPlaced> placed = ReadPlaces(places);
  EXPECT_GE(std::count_if(placed.begin(), placed.end(), [&](const TPlaced& p) { return streets.count(p.text) > 0; }), 3)
      << "streets named beside the route";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DemoTownTest,
    ::testing::Values(TDemoCase{"480x640_en", 480, 640, 192, "en", "Administrator", "Yahidna Street", 2, 8},
                      TDemoCase{"480x640_ru", 480, 640, 192, "ru", "Администратор", "Ягодная улица", 0, 6},
                      TDemoCase{"480x640_uk", 480, 640, 192, "uk", "Адміністратор", "Ягідна вулиця", 1, 5},
                      TDemoCase{"240x320_en", 240, 320, 96, "en", "Administrator", "Yahidna Street", 2, 8},
                      TDemoCase{"240x320_ru", 240, 320, 96, "ru", "Администратор", "Ягодная улица", 0, 4},
                      TDemoCase{"240x320_uk", 240, 320, 96, "uk", "Адміністратор", "Ягідна вулиця", 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
