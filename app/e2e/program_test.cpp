// The program end to end: the real binary started in a program folder of its own, where
// the builder program made the town, driven by a test script; its screen shots read back
// from the PNG files it wrote, and under Xvfb its window read by a peer X client.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb.h"
#include "program_harness.h"
#include "screen_places.h"
#include "second_database.h"
#include "shell/program_ids.h"
#include "texts_file.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace gnx_e2e;

namespace {

// A case that holds on both screens: the folder's platform.ini names the screen, and the
// case's places and counts come from it (screen_places.h).
class ProgramOnEachScreenTest : public ProgramTest, public ::testing::WithParamInterface<TScreen> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const TScreen& s = GetParam();
    std::ofstream(m_Folder + "/platform.ini") << "ScreenWidth = " << s.width << "\nScreenHeight = " << s.height
                                               << "\nDpi = " << s.dpi << "\n";
  }
  static const TScreen& Screen() { return GetParam(); }
  // A count of pixels that fill a part of the screen, given for the large screen.
  static int Area(int onLarge) { return static_cast<int>(int64_t{onLarge} * Screen().width * Screen().height / (480 * 640)); }
  // A count of pixels along a line, given for the large screen.
  static int Length(int onLarge) { return onLarge * Screen().width / 480; }
  // A pixel of text: smoothed text on the small screen has few pure black pixels.
  static bool Dark(uint32_t c) { return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 200; }
  // The text's pixels in the rows from top to bottom.
  static int Ink(const TPicture& p, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < p.width; ++x) n += Dark(p.At(x, y));
    return n;
  }
};


TEST_F(ProgramTest, StartsWithTheTownAndEndsOnASignal) {
  const std::string first = m_Folder + "/first.png", about = m_Folder + "/about.png";
  // The town; then the Menu button, "About..." in its pop-up (the default 480 x 640
  // screen's places) and the About page.
  const std::string errors = m_Folder + "/first.err";
  const std::string raised = m_Folder + "/raised.png", back = m_Folder + "/back.png";
  const std::string brought = m_Folder + "/brought.flag";
  const pid_t pid = Start(CScript()
                              .Started()
                              .Shot(first)
                              .Menu(kMenuButton, {0})
                              .Titled("Quorlan")
                              .Shot(about)
                              // The test has seen the second start bring it forward.
                              .File(brought)
                              .Shot(raised)
                              // The About page's "Map..." button brings the map back.
                              .Press(kMapButton)
                              .MapDrawn()
                              .Shot(back),
                          "", errors);
  ASSERT_TRUE(WaitFor(first, 90)) << "no picture";
  CheckTown(first);
  {
    TPicture fresh;
    ASSERT_TRUE(ReadPng(first, fresh));
    CheckDemoContent(fresh);
  }
  ASSERT_TRUE(WaitFor(about, 30)) << "no About picture";
  TPicture page;
  ASSERT_TRUE(ReadPng(about, page));
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), page.height / 12, page.height * 11 / 12), 100000) << "the About page";
  EXPECT_EQ(page.Count(Rgb(demomap::kStreetPen), 0, page.height), 0) << "the map is gone";
  // The About page is in the work area between the caption and the command bar, and
  // the caption names the About tool instead of the map.
  TPicture town;
  ASSERT_TRUE(ReadPng(first, town));
  const int bar = page.height / 12;
  EXPECT_EQ(page.Count(Rgb(0xD6BEB5), 0, bar / 2), 0) << "the caption strip is not the page";
  int captionChanges = 0;
  for (int y = 0; y < bar / 2; ++y)
    for (int x = 0; x < page.width; ++x) captionChanges += page.At(x, y) != town.At(x, y);
  EXPECT_GT(captionChanges, 20) << "the caption changed";

  // A second copy on the same folder leaves at once, asks the first forward and
  // touches no database file.
  const std::vector<std::string> before = DatabaseFiles(m_Folder);
  ASSERT_FALSE(before.empty());
  const auto started = std::chrono::steady_clock::now();
  const pid_t second = Start("", "", m_Folder + "/second.err");
  EXPECT_EQ(Exit(second, 20), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_NE(ReadText(m_Folder + "/second.err").find("asked to come forward"), std::string::npos);
  for (int i = 0; i < 50 && CountOf(ReadText(errors), "brought forward") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(CountOf(ReadText(errors), "brought forward at a second start's request (1)"), 1) << ReadText(errors);
  std::ofstream(brought) << "seen";
  EXPECT_EQ(DatabaseFiles(m_Folder), before);
  // The frame stayed the active window when the About tool's command bar came, so its
  // caption showed at once; brought forward, it stays as it was.
  ASSERT_TRUE(WaitFor(raised, 30)) << "no picture after the second start";
  TPicture forward;
  ASSERT_TRUE(ReadPng(raised, forward));
  int forwardChanges = 0;
  for (int y = 0; y < bar / 2; ++y)
    for (int x = 0; x < page.width; ++x) forwardChanges += forward.At(x, y) != page.At(x, y);
  EXPECT_EQ(forwardChanges, 0) << "the caption was there before";
  int namedChanges = 0;
  for (int y = 0; y < bar / 2; ++y)
    for (int x = 0; x < page.width; ++x) namedChanges += forward.At(x, y) != town.At(x, y);
  EXPECT_GT(namedChanges, 20) << "the caption names the About tool, not the map";
  ASSERT_TRUE(WaitFor(back, 30)) << "no picture after \"Map...\"";
  CheckTown(back);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  // The start utility's state: the length, then "the administration tool was not
  // active" (the demo folder's one map opened without it).
  EXPECT_EQ(ReadText(m_Folder + "/setting/qrldbastartutility.cnf"), std::string("\x08\0\0\0\0\0\0\0", 8));
  EXPECT_TRUE(Exists(m_Folder + "/gnxkernel.gnx"));
  EXPECT_FALSE(Exists(m_Folder + "/setting/qrlroutepoints.cnf"));
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The second run reuses the folder and shows the same town; the caption's OK button
  // asks; "No" keeps it running, and asked again "Yes" ends it (the default 480 x 640
  // screen's places: the question's buttons side by side, centred, 10 pixels apart).
  std::ofstream(m_Folder + "/setting/qrlroutepoints.cnf") << "points";
  const std::string again = m_Folder + "/again.png", asked = m_Folder + "/asked.png", kept = m_Folder + "/kept.png";
  const TScreen& s = kLarge;
  const TPlace yes = s.P(75, 213), no = s.P(162, 213);
  const pid_t next = Start(CScript()
                               .Started()
                               .Shot(again)
                               .Tap(s.TitleOk())
                               .DialogShown()
                               .Shot(asked)
                               .Tap(no)
                               .DialogGone()
                               .Shot(kept)
                               .Tap(s.TitleOk())
                               .DialogShown()
                               .Tap(yes)
                               .Line("bogus line"));
  ASSERT_TRUE(WaitFor(again, 90));
  CheckTown(again);
  ASSERT_TRUE(WaitFor(asked, 30));
  TPicture question;
  ASSERT_TRUE(ReadPng(asked, question));
  CheckQuestion(question);
  ASSERT_TRUE(WaitFor(kept, 30)) << "\"No\" keeps the program running";
  CheckTown(kept);
  TPicture after;
  ASSERT_TRUE(ReadPng(kept, after));
  EXPECT_EQ(after.Count(0x000080, 168, 208), 0) << "the question is gone";
  EXPECT_EQ(Exit(next, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/setting/qrlroutepoints.cnf"));
}

TEST_P(ProgramOnEachScreenTest, TheOverviewShowsTheSchemeAndATapMovesTheMap) {
  const std::string start = m_Folder + "/start.png", overview = m_Folder + "/overview.png",
                    moved = m_Folder + "/moved.png";
  // The Map button's pop-up, its "Map browsing..."; the rectangle, the whole town at first, made smaller three times ("Zoom
  // in", the third button); then a tap on the overview's upper-left part.
  // Three taps on one button: each a tap of its own, not a double tap.
  const pid_t pid = Start(CScript(Screen())
                              .Started()
                              .Shot(start)
                              .Menu(kMapButton, kBrowsingItem)
                              .Titled("Map browsing")
                              .Press(kZoomInButton)
                              .Apart()
                              .Press(kZoomInButton)
                              .Apart()
                              .Press(kZoomInButton)
                              .Shot(overview)
                              // The overview's upper-left part.
                              .Tap(Screen().P(60, 80))
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(moved));
  ASSERT_TRUE(WaitFor(overview, 90)) << "no picture";
  TPicture scheme;
  ASSERT_TRUE(ReadPng(overview, scheme));
  const int bar = scheme.height / 12;
  // The scheme on the overview's background: the districts' fill and the main streets,
  // and none of the other streets; the rectangle of the main map in exclusive or.
  EXPECT_GT(scheme.Count(Rgb(0xE7F3F7), bar, scheme.height - bar), Area(1000)) << "the overview's background";
  EXPECT_GT(scheme.Count(Rgb(demomap::kDistrictFill), bar, scheme.height - bar), Area(5000));
  EXPECT_GT(scheme.Count(Rgb(demomap::kMainStreetPen), bar, scheme.height - bar), Length(300));
  EXPECT_EQ(scheme.Count(Rgb(demomap::kStreetPen), bar, scheme.height - bar), 0);
  EXPECT_GT(scheme.Count(Rgb(demomap::kDistrictFill ^ 0x2E2E2E), bar, scheme.height - bar), Area(1000)) << "the rectangle";

  ASSERT_TRUE(WaitFor(moved, 30)) << "no picture after the tap";
  TPicture map;
  ASSERT_TRUE(ReadPng(moved, map));
  // The main map is back, on another place than the whole town it started with.
  EXPECT_EQ(map.Count(Rgb(demomap::kDistrictFill ^ 0x2E2E2E), bar, map.height - bar), 0) << "the overview is gone";
  EXPECT_GT(map.Count(Rgb(demomap::kStreetPen), bar, map.height - bar), Area(1000)) << "the main map's streets";
  TPicture town;
  ASSERT_TRUE(ReadPng(start, town));
  int changed = 0;
  for (int y = bar; y < map.height - bar; ++y)
    for (int x = 0; x < map.width; ++x) changed += map.At(x, y) != town.At(x, y);
  EXPECT_GT(changed, map.width * map.height / 10) << "the map moved";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

TEST_P(ProgramOnEachScreenTest, TheLegendShowsItsHeadingsAndTheSamplesOfTheLayersOnScreen) {
  const std::string legend = m_Folder + "/legend.png";
  // The Map button's pop-up and its "Map legend...".
  const pid_t pid =
      Start(CScript(Screen()).Started().Menu(kMapButton, kLegendItem).Titled("Map legend").Shot(legend));
  ASSERT_TRUE(WaitFor(legend, 90)) << "no picture";
  TPicture picture;
  ASSERT_TRUE(ReadPng(legend, picture));
  const int bar = picture.height / 12;
  // The samples' column ((55 x dpi + 48) / 96 wide): the districts' fill and the
  // streets' pen, at the left only.
  const int column = (55 * Screen().dpi + 48) / 96;
  int fill = 0, streets = 0, rightOfColumn = 0;
  for (int y = bar; y < picture.height - bar; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      const bool sample = c == Rgb(demomap::kDistrictFill) || c == Rgb(demomap::kStreetPen);
      if (x < column + 2) {
        fill += c == Rgb(demomap::kDistrictFill);
        streets += c == Rgb(demomap::kStreetPen);
      } else {
        rightOfColumn += sample;
      }
    }
  EXPECT_GT(fill, Area(200)) << "the area sample";
  EXPECT_GT(streets, Length(50)) << "the line sample";
  EXPECT_EQ(rightOfColumn, 0) << "no map behind the legend";
  // The headings' dark text in the name column, in four rows of text.
  int textRows = 0;
  bool inText = false;
  for (int y = bar; y < picture.height - bar; ++y) {
    int dark = 0;
    for (int x = column + 4; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      dark += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 200;
    }
    if (dark > 3 && !inText) ++textRows;
    inText = dark > 3;
  }
  EXPECT_GE(textRows, 4) << "a heading per group";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

TEST_P(ProgramOnEachScreenTest, WithASecondMapDatabaseTheAdministrationToolShows) {
  ASSERT_TRUE(RegisterSecondDatabase(m_Folder));
  const std::string shot = m_Folder + "/admin.png";
  const pid_t pid = Start(CScript(Screen()).Started(false).Titled("Administrator").Shot(shot));
  ASSERT_TRUE(WaitFor(shot, 90)) << "no picture";
  TPicture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  const int bar = picture.height / 12;
  // No map: the administration tool's one page (the tree's tab alone shows no tab
  // strip) fills the work area in one colour, but for the tree's frame and rows (on the
  // small screen their text and icons take some 6 per cent of it).
  EXPECT_EQ(picture.Count(Rgb(demomap::kStreetPen), 0, picture.height), 0) << "no map opened";
  EXPECT_EQ(picture.Count(Rgb(0xC8E6C8), 0, picture.height), 0) << "no districts";
  const uint32_t page = picture.At(picture.width / 2, picture.height / 2);
  EXPECT_GT(picture.Count(page, bar, picture.height - bar), picture.width * (picture.height - 2 * bar) * 90 / 100);
  // Its command bar: the tool's buttons and, at the right, the input panel's. With "My
  // computer" selected the buttons that cannot act are etched in the bar's own shades.
  std::vector<uint32_t> colours;
  for (int x = 0; x < picture.width; ++x) {
    const uint32_t c = picture.At(x, picture.height - bar / 2);
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  EXPECT_GE(colours.size(), 4u);
  int panelButton = 0;
  for (int y = picture.height - bar; y < picture.height; ++y)
    for (int x = picture.width - Screen().S(20); x < picture.width; ++x) panelButton += picture.At(x, y) == 0;
  EXPECT_GT(panelButton, Area(20)) << "the input panel's button (the tool asks for it)";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// A tree row on the default screen: a line of the system font at 192 dpi and two pixels.
constexpr int kTreeRow = 31;

// The administration tool's tree on the default screen: rows a line of the tree's text
// apart (kTreeRow) from y 57 (101 once the tab strip shows; the computer, the town with its two maps and the centre under the town, the
// second database), "SchemeMap" not among them. "Delete" on the centre answered "No"
// keeps it; a double tap on the region opens it in the map window. The region is
// selected first: a selection fills the map's pages, and on a loaded machine the second
// tap of a pair that also selects may come too late to make a double tap.
TEST_F(ProgramTest, TheAdministrationTreeListsTheMapsAndADoubleTapOpensOne) {
  ASSERT_TRUE(RegisterSecondDatabase(m_Folder));
  const std::string tree = m_Folder + "/tree.png", asked = m_Folder + "/delete_asked.png",
                    kept = m_Folder + "/delete_kept.png", opened = m_Folder + "/opened.png";
  // The centre's row (row 3 from y 57), the tool's "Delete" button, the question's "No";
  // the region's row (row 4 from y 101, under the tab strip).
  const TPlace centre{125, 57 + 3 * kTreeRow + kTreeRow / 2}, region{110, 101 + 4 * kTreeRow + kTreeRow / 2},
      no = kLarge.P(162, 213);
  constexpr int kDeleteButton = 6;
  const pid_t pid = Start(CScript()
                              .Started(false)
                              .Titled("Administrator")
                              .Shot(tree)
                              .Tap(centre)
                              .Press(kDeleteButton)
                              .DialogShown()
                              .Shot(asked)
                              .Tap(no)
                              .DialogGone()
                              .Shot(kept)
                              .Tap(region)
                              .Apart()
                              .DoubleTap(region)
                              .MapDrawn()
                              .Shot(opened));
  ASSERT_TRUE(WaitFor(tree, 90)) << "no picture";
  TPicture picture;
  ASSERT_TRUE(ReadPng(tree, picture));
  const uint32_t page = picture.At(picture.width / 2, picture.height / 2);
  // Something other than the page in each of the six rows, nothing below them.
  // With a map selected the tab strip shows and the rows start 44 pixels lower.
  auto rowUsed = [&](const TPicture& p, int row, int top = 57) {
    int marks = 0;
    for (int y = top + row * kTreeRow + 3; y < top + row * kTreeRow + kTreeRow - 3; ++y)
      for (int x = 20; x < 300; ++x) marks += p.At(x, y) != page;
    return marks > 20;
  };
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(rowUsed(picture, row)) << "row " << row;
  EXPECT_FALSE(rowUsed(picture, 6)) << "six items: \"SchemeMap\" is not listed";
  ASSERT_TRUE(WaitFor(asked, 30));
  TPicture question;
  ASSERT_TRUE(ReadPng(asked, question));
  CheckQuestion(question);
  ASSERT_TRUE(WaitFor(kept, 30));
  TPicture after;
  ASSERT_TRUE(ReadPng(kept, after));
  // Only the selected item's navy highlight is left of the question's strip.
  EXPECT_LT(after.Count(0x000080, 168, 208), 2000) << "the question is gone";
  for (int row = 0; row < 6; ++row) EXPECT_TRUE(rowUsed(after, row, 101)) << "\"No\" keeps every item, row " << row;
  EXPECT_FALSE(rowUsed(after, 6, 101));
  ASSERT_TRUE(WaitFor(opened, 30));
  TPicture map;
  ASSERT_TRUE(ReadPng(opened, map));
  const int bar = map.height / 12;
  EXPECT_GT(map.Count(Rgb(demomap::kRoadPen), bar, map.height - bar), 300) << "the region's roads";
  EXPECT_GT(map.Count(Rgb(demomap::kRegionFill), bar, map.height - bar), 10000) << "the region's fill";
  EXPECT_LT(map.Count(page, bar, map.height - bar), map.width * map.height / 20) << "the tree's page is gone";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// The administration tool's "Attributes" and "Layers" pages on the default screen
// (two-database folder): under the tab strip (y 57 to 101) the fact grids' rows are 43
// pixels apart from y 101, the row header's picture at x 4 to 22, the value from x 205;
// the tree's rows kTreeRow apart from y 101. The database shows five facts, "Key" empty; the
// town's map its name (image 1) and four corners; the map's name typed into its cell
// renames the tree item, also after a restart; the layers list the town's views, the
// settlements opened out over their kinds.
TEST_F(ProgramTest, TheAdministrationPagesShowTheFactsAndATypedNameRenamesTheMap) {
  ASSERT_TRUE(RegisterSecondDatabase(m_Folder));
  const std::string database = m_Folder + "/attributes_database.png", before = m_Folder + "/rename_before.png",
                    map = m_Folder + "/attributes_map.png", layers = m_Folder + "/layers.png",
                    renamed = m_Folder + "/rename_after.png", restarted = m_Folder + "/rename_restarted.png";
  const TScreen& s = kLarge;
  // The town's database (row 1 from y 57), then its map (row 2 under the tab strip).
  const TPlace database_{100, 57 + kTreeRow + kTreeRow / 2}, townMap{100, 101 + 2 * kTreeRow + kTreeRow / 2};
  const TPlace mapsTab = s.P(27, 36), attributesTab = s.P(90, 36), nameCell = s.P(170, 61), layersTab = s.P(155, 36),
               settlementsBox = s.P(8, 168);
  const pid_t pid = Start(CScript()
                              .Started(false)
                              .Titled("Administrator")
                              .Tap(database_)
                              // The selection brings the tab strip; its "Attributes" tab
                              // shows the database's facts.
                              .Tap(attributesTab)
                              .Shot(database)
                              .Tap(mapsTab)
                              .Tap(townMap)
                              .Shot(before)
                              .Tap(attributesTab)
                              .Shot(map)
                              // Two taps on the name (not a double tap) open its editor;
                              // "villa" and Enter.
                              .Tap(nameCell)
                              .Apart()
                              .Tap(nameCell)
                              .Type("VILLA")
                              .Key(13)
                              .Tap(layersTab)
                              .Tap(settlementsBox)
                              .Shot(layers)
                              .Tap(mapsTab)
                              .Shot(renamed));
  ASSERT_TRUE(WaitFor(renamed, 90)) << "no picture";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);

  auto count = [](const TPicture& p, uint32_t colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += p.At(x, y) == colour;
    return n;
  };
  constexpr uint32_t lock = 0xC09000, star = 0x20A040, ink = 0x000000, navy = 0x000080;
  auto factRow = [&](const TPicture& p, int row, uint32_t image, bool value) {
    const int top = 101 + row * 43 + 4, bottom = top + 35;
    EXPECT_GT(count(p, image, 4, top, 22, bottom), 3) << "the picture of row " << row;
    if (value)
      EXPECT_GT(count(p, ink, 210, top, 470, bottom), 20) << "a value in row " << row;
    else
      EXPECT_EQ(count(p, ink, 210, top, 470, bottom), 0) << "no value in row " << row;
  };
  TPicture picture;
  ASSERT_TRUE(ReadPng(database, picture));
  for (int row = 0; row < 5; ++row) factRow(picture, row, lock, row != 2);
  ASSERT_TRUE(ReadPng(map, picture));
  factRow(picture, 0, star, true);
  for (int row = 1; row < 5; ++row) factRow(picture, row, lock, true);

  // The layers: four views, then the settlements selected and opened out, a kind
  // indented under them.
  ASSERT_TRUE(ReadPng(layers, picture));
  for (int row = 0; row < 4; ++row) EXPECT_GT(count(picture, ink, 25, 150 + row * 43, 250, 180 + row * 43), 20) << row;
  EXPECT_GT(count(picture, 0x163792, 6, 322, 440, 352), 3000) << "the settlements' row selected";
  EXPECT_GT(count(picture, ink, 45, 366, 250, 396), 20) << "a kind under the settlements";
  EXPECT_EQ(count(picture, ink, 6, 366, 44, 396), 0) << "indented";

  // The selected map item's highlight grew with its name, and is as wide after a restart.
  TPicture town, villa;
  ASSERT_TRUE(ReadPng(before, town));
  ASSERT_TRUE(ReadPng(renamed, villa));
  const int mapTop = 101 + 2 * kTreeRow + 2, mapBottom = 101 + 3 * kTreeRow - 2;
  const int short_ = count(town, navy, 60, mapTop, 300, mapBottom), long_ = count(villa, navy, 60, mapTop, 300, mapBottom);
  EXPECT_GT(long_, short_ + 200) << "the tree item reads the new name";
  // The town's map, row 2 from y 57, where the tree shows it first (no tab strip yet).
  const TPlace townMapFirst{100, 57 + 2 * kTreeRow + kTreeRow / 2};
  const pid_t again = Start(CScript().Started(false).Titled("Administrator").Tap(townMapFirst).Shot(restarted));
  ASSERT_TRUE(WaitFor(restarted, 90)) << "no picture";
  ASSERT_TRUE(ReadPng(restarted, picture));
  EXPECT_NEAR(count(picture, navy, 60, mapTop, 300, mapBottom), long_, 60) << "the name survived the restart";
  kill(again, SIGTERM);
  EXPECT_EQ(Exit(again, 60), 0);
}

// The windows a peer sees on the server's root that are mapped.
std::vector<Window> MappedWindows(Display* peer) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> mapped;
  if (!XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count)) return mapped;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(peer, children[i], &attributes) && attributes.map_state == IsViewable)
      mapped.push_back(children[i]);
  }
  if (children) XFree(children);
  return mapped;
}

// The window's pixels as the server holds them.
bool ReadWindow(Display* peer, Window window, TPicture& picture) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(peer, window, &attributes)) return false;
  XImage* image = XGetImage(peer, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return true;
}

TEST_F(ProgramTest, OnADesktopItsWindowShowsTheTownAndItsCloseRequestAsks) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not available";
  platform::testing::Xvfb server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  Display* peer = XOpenDisplay(server.name().c_str());
  ASSERT_NE(peer, nullptr);
  // The shot tells when the town is drawn; the second is taken while the question the
  // close request asked is open, and "Yes" is then tapped (the default screen's place).
  const std::string drawn = m_Folder + "/drawn.png", asked = m_Folder + "/asked.png";
  const pid_t pid =
      Start(CScript().Started().Shot(drawn).DialogShown().Shot(asked).Tap(kLarge.P(75, 213)), server.name());
  ASSERT_TRUE(WaitFor(drawn, 90)) << "no picture";

  const std::vector<Window> windows = MappedWindows(peer);
  ASSERT_EQ(windows.size(), 1u) << "one window on the desktop";
  TPicture seen;
  ASSERT_TRUE(ReadWindow(peer, windows[0], seen));
  EXPECT_EQ(seen.width, 480);
  EXPECT_EQ(seen.height, 640);
  CheckTown(seen);

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = windows[0];
  request.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  XSendEvent(peer, windows[0], False, NoEventMask, &request);
  XSync(peer, False);
  ASSERT_TRUE(WaitFor(asked, 30)) << "no picture of the question";
  TPicture question;
  ASSERT_TRUE(ReadPng(asked, question));
  TPicture before;
  ASSERT_TRUE(ReadPng(drawn, before));
  int changed = 0;
  for (size_t i = 0; i < before.pixels.size() && i < question.pixels.size(); ++i)
    changed += before.pixels[i] != question.pixels[i];
  EXPECT_GT(changed, 5000) << "the question is on the screen";
  // Only the question's "Yes" ends it: without the question the tap lands on the map.
  EXPECT_EQ(Exit(pid, 60), 0);
  XCloseDisplay(peer);
}

// Measuring: the ruler button (qrl::kCmdDistance), a tap on two intersections of the town's
// southern street one grid step apart, a double tap; then the button again.
TEST_P(ProgramOnEachScreenTest, MeasuresADistanceOnTheMapAndTheStopClearsIt) {
  const std::string before = m_Folder + "/before.png", measured = m_Folder + "/measured.png",
                    after = m_Folder + "/after.png", tapped = m_Folder + "/tapped.png";
  // The script waits for the test to have read the measurement before it stops the tool.
  const std::string seen = m_Folder + "/seen.flag";
  const TScreen& s = Screen();
  const demomap::TIntersection from = Crossing(u"Parkway", u"Tsentralna"),
                               to = Crossing(u"Shevchenka Street", u"Tsentralna");
  const TPlace a = s.Town(from.x, from.y), b = s.Town(to.x, to.y);
  const pid_t pid = Start(CScript(s)
                              .Started()
                              .Shot(before)
                              .Press(kDistanceButton)
                              .TapTown(from)
                              .TapTown(to)
                              .Shot(tapped)
                              .Apart()
                              .DoubleTap(b)
                              .Shot(measured)
                              .File(seen)
                              .Press(kDistanceButton)
                              .MapDrawn()
                              .Shot(after));
  ASSERT_TRUE(WaitFor(measured, 120)) << "no picture of the measurement";
  TPicture first, line, last;
  ASSERT_TRUE(ReadPng(before, first));
  ASSERT_TRUE(ReadPng(measured, line));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_FALSE(Exists(after)) << "the script waits for the file";
  std::ofstream(seen) << "seen";
  ASSERT_TRUE(WaitFor(after, 60)) << "no picture after the stop";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  ASSERT_TRUE(ReadPng(after, last));
  CheckTown(first);
  // The second tap alone shows its leg's running total at once, before any drag or
  // double tap: the white label box at the tapped point.
  TPicture leg;
  ASSERT_TRUE(ReadPng(tapped, leg));
  int box = 0;
  for (int y = b.y + s.S(2); y < b.y + s.S(16); ++y)
    for (int x = b.x + s.S(2); x < b.x + s.S(40); ++x) box += leg.At(x, y) == 0xFFFFFF && first.At(x, y) != 0xFFFFFF;
  EXPECT_GT(box, Area(300)) << "the live label at the second tap";
  const int bar = first.height / 12;
  auto count = [](const TPicture& p, uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == rgb;
    return n;
  };
  // The line between the two crossings in the measurement's colour, the magenta marker
  // on both vertices, and the white label box at the leg's end.
  const int r = s.S(2);
  EXPECT_GT(count(line, Rgb(0xF00F55), a.x + r + 1, a.y - r, b.x - r - 1, a.y + r + 1), Length(60));
  EXPECT_EQ(count(first, Rgb(0xF00F55), 0, bar, first.width, first.height - bar), 0);
  EXPECT_GT(count(line, Rgb(0xFF00FF), a.x - r, a.y - r, a.x + r + 1, a.y + r + 1), 0) << "marker on the first vertex";
  EXPECT_GT(count(line, Rgb(0xFF00FF), b.x - r, b.y - r, b.x + r + 1, b.y + r + 1), 0) << "marker on the second vertex";
  EXPECT_GT(count(line, 0xFFFFFF, b.x + r, b.y + r, b.x + s.S(40), b.y + s.S(16)), Area(500)) << "the label box";
  // Stopped: the map as it was.
  int changed = 0;
  for (int y = bar; y < first.height - bar; ++y)
    for (int x = 0; x < first.width; ++x) changed += first.At(x, y) != last.At(x, y);
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// A menu item by its id: the Menu button's pop-up closed again (Escape), then the About
// item's command (qrl::kCmdAbout) as the pop-up would send it.
TEST_P(ProgramOnEachScreenTest, AScriptSendsAMenuCommandById) {
  const std::string about = m_Folder + "/about.png";
  const pid_t pid = Start(CScript(Screen())
                              .Started()
                              .OpenMenu(kMenuButton)
                              .Key(27)
                              .Line("wait_gone #32768")
                              .Command(qrl::kCmdAbout)
                              .Titled("Quorlan")
                              .Shot(about));
  ASSERT_TRUE(WaitFor(about, 120)) << "no picture";
  TPicture page;
  ASSERT_TRUE(ReadPng(about, page));
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), page.height / 12, page.height * 11 / 12), Area(100000)) << "the About page";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

INSTANTIATE_TEST_SUITE_P(BothScreens, ProgramOnEachScreenTest, ::testing::Values(kLarge, kSmall),
                         [](const ::testing::TestParamInfo<TScreen>& info) {
                           return std::string(info.param.width == 480 ? "Large" : "Small");
                         });

}  // namespace

TEST_P(ProgramOnEachScreenTest, ARouteByTapsFromTheRouteMenuIsShownAndKeptInRoutes) {
  const std::string route = m_Folder + "/route.png", later = m_Folder + "/later.png", kept = m_Folder + "/kept.png";
  // The route tool's button, "Start on map" in its menu and a tap on the south street;
  // then "Finish on map" and a tap on the north street, which calculates the route.
  const demomap::TIntersection south = Between(Crossing(u"Park Street", u"Tsentralna"),
                                               Crossing(u"Parkway", u"Tsentralna")),
                               north = Between(Crossing(u"apple Lane", u"Zelena"), Crossing(u"Birch Road", u"Zelena"));
  const pid_t pid = Start(CScript(Screen())
                              .Started()
                              .Menu(kRouteButton, {0})
                              .TapTown(south)
                              .Menu(kRouteButton, {1})
                              .TapTown(north)
                              .MapDrawn()
                              .Shot(route)
                              .MapDrawn()
                              .Shot(later));
  ASSERT_TRUE(WaitFor(later, 120)) << "no picture";
  // The route's pen along the streets between the two taps; on a loaded machine the
  // first picture may catch the map still drawing or the route blinking.
  int drawn = 0;
  TPicture picture;
  for (const std::string& shot : {route, later}) {
    ASSERT_TRUE(ReadPng(shot, picture));
    drawn = std::max(drawn, picture.Count(Rgb(0xFF7E40), picture.height / 12, picture.height * 11 / 12));
  }
  const int bar = picture.height / 12;
  EXPECT_GT(drawn, Length(300)) << "the route on the map";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_TRUE(Exists(m_Folder + "/setting/qrlgraphutil.cnf"));
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The next run shows it without a tap: it was stored in the layer "ROUTES".
  const pid_t next = Start(CScript(Screen()).Started().Shot(kept));
  ASSERT_TRUE(WaitFor(kept, 90));
  TPicture again;
  ASSERT_TRUE(ReadPng(kept, again));
  EXPECT_GT(again.Count(Rgb(0xFF7E40), bar, again.height - bar), Length(300)) << "the stored route";
  kill(next, SIGTERM);
  EXPECT_EQ(Exit(next, 60), 0);
}

TEST_P(ProgramOnEachScreenTest, TheSelectedObjectsButtonPopsUpTheManagersMenuAndShowsTheList) {
  const std::string town = m_Folder + "/town.png", menu = m_Folder + "/selection-menu.png",
                    list = m_Folder + "/selection-list.png";
  // The map tool's "Selected objects" button, then the only item with nothing selected,
  // "Selected objects...", in its pop-up.
  const TScreen& s = Screen();
  const pid_t pid = Start(CScript(s)
                              .Started()
                              .Shot(town)
                              .OpenMenu(kSelectedButton)
                              .Shot(menu)
                              .Choose({0})
                              .Titled("Selected objects")
                              .Shot(list));
  ASSERT_TRUE(WaitFor(list, 90)) << "no picture";
  TPicture before, popped, shown;
  ASSERT_TRUE(ReadPng(town, before) && ReadPng(menu, popped) && ReadPng(list, shown));
  // The pop-up: one item rising from the button's left (pushed left to fit the screen),
  // its text in navy on grey.
  auto band = [&](const TPicture& p, uint32_t colour) {
    int n = 0;
    for (int y = s.S(264); y < s.S(292); ++y)
      for (int x = s.S(40); x < s.S(238); ++x) n += p.At(x, y) == colour;
    return n;
  };
  EXPECT_GT(band(popped, 0xC0C0C0), Area(10000)) << "the menu's face";
  EXPECT_GT(band(popped, 0x000080), Area(200)) << "its text";
  EXPECT_EQ(band(before, 0xC0C0C0), 0);
  EXPECT_LT(popped.Count(0xC0C0C0, s.S(30), s.S(261)), Area(100)) << "one item only";
  // The list tool's window fills the work area: its empty grid inside a margin of the
  // tool background; the map is gone.
  EXPECT_GT(shown.Count(Rgb(0xD6BEB5), shown.height / 12, shown.height * 11 / 12), Area(2000)) << "the margin";
  EXPECT_GT(shown.Count(shown.At(s.S(120), s.S(150)), shown.height / 12, shown.height * 11 / 12), Area(150000)) << "the grid";
  EXPECT_EQ(shown.Count(Rgb(demomap::kStreetPen), shown.height / 12, shown.height * 11 / 12), 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

TEST_P(ProgramOnEachScreenTest, AWaypointMarkedByATapIsListedAgainByASecondRun) {
  const std::string menu = m_Folder + "/notepad-menu.png", dialog = m_Folder + "/waypoint-dialog.png",
                    marked = m_Folder + "/waypoint-marked.png", shown = m_Folder + "/waypoint-shown.png",
                    list = m_Folder + "/waypoint-list.png";
  // The map tool's "Notepad" button, "Waypoint on map", a tap on the town; the dialog
  // offers the time as the name, Enter takes it.
  const std::string town = m_Folder + "/town.png";
  // The tap: on Shevchenka Street, a little north of Tsentralna.
  const demomap::TIntersection tapped{demomap::kColumnX[Street(u"Shevchenka Street").line], -510};
  const TScreen& s = Screen();
  const TPlace at = s.Town(tapped.x, tapped.y);
  pid_t pid = Start(CScript(s)
                        .Started()
                        .Shot(town)
                        .OpenMenu(kNotepadButton)
                        .Shot(menu)
                        .Choose({0})
                        .TapTown(tapped)
                        .DialogShown()
                        .Shot(dialog)
                        .Key(13)
                        .DialogGone()
                        .MapDrawn()
                        .Shot(marked));
  ASSERT_TRUE(WaitFor(marked, 90)) << "no picture";
  TPicture popped, asked;
  ASSERT_TRUE(ReadPng(menu, popped) && ReadPng(dialog, asked));
  EXPECT_GT(popped.Count(0xC0C0C0, s.S(188), s.S(292)), Area(50000)) << "the notepad's menu: marking, showing, the list";
  // The dialog: its navy strip, the name edit holding a text, the white description.
  EXPECT_GT(asked.Count(0x000080, s.S(28), s.S(48)), Area(10000)) << "the title strip";
  EXPECT_GT(Ink(asked, s.S(65), s.S(83)), Area(100)) << "the name offered";
  EXPECT_GT(asked.Count(0xFFFFFF, s.S(102), s.S(188)), Area(50000)) << "the description";
  kill(pid, SIGTERM);
  ASSERT_EQ(Exit(pid, 60), 0);

  // A second run: "Show waypoints" draws it where it was tapped, "Notepad..." lists it,
  // its row current.
  pid = Start(CScript(s)
                  .Started()
                  .Menu(kNotepadButton, {1, 1})
                  .MapDrawn()
                  .Shot(shown)
                  .Menu(kNotepadButton, {2, 2})
                  .Titled("Waypoints")
                  .Shot(list));
  ASSERT_TRUE(WaitFor(list, 90)) << "no picture";
  TPicture before, after, listed;
  ASSERT_TRUE(ReadPng(marked, before) && ReadPng(shown, after) && ReadPng(list, listed));
  // Its name (in the labels' red, colour 215) to the lower right of the tap, in both
  // runs: there the pictures differ from the town before it, and the text is reddish.
  TPicture plain;
  ASSERT_TRUE(ReadPng(town, plain));
  for (const TPicture* p : {&before, &after}) {
    int changed = 0, reddish = 0;
    for (int y = at.y - s.S(10); y < at.y + s.S(20); ++y)
      for (int x = at.x - s.S(5); x < at.x + s.S(115); ++x) {
        const uint32_t c = p->At(x, y);
        if (c == plain.At(x, y)) continue;
        ++changed;
        reddish += (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 120 && (c & 0xFF) < 120;
      }
    EXPECT_GT(changed, Area(300)) << "the waypoint's label";
    EXPECT_GT(reddish, Area(150)) << "in red";
    EXPECT_LT(changed, Area(240 * 60 / 2)) << "nothing else moved";
  }
  EXPECT_EQ(listed.Count(Rgb(demomap::kStreetPen), s.S(26), s.S(293)), 0) << "the list in the map's place";
  // The browser: its tabs, the search field holding the chosen row's name, the grid's
  // header, one record row in the selection's colour (the search field keeps the
  // focus), the grid's empty rest.
  EXPECT_GT(listed.Count(0xF7F3E7, s.S(128), s.S(260)), Area(100000)) << "the list";
  EXPECT_GT(Ink(listed, s.S(63), s.S(81)), Area(200)) << "the name in the search field";
  EXPECT_GT(listed.Count(0xC0C0C0, s.S(106), s.S(125)), Area(10000)) << "the waypoint's row, chosen";
  EXPECT_GT(Ink(listed, s.S(106), s.S(125)), Area(200)) << "its name";
  EXPECT_GT(Ink(listed, s.S(277), s.S(293)), Area(250)) << "the switch's text, in the list's font";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// Black pixels of after that are not black in before, between the title and the bar.
int NewBlack(const TPicture& before, const TPicture& after) {
  int n = 0;
  for (int y = 52; y < 586; ++y)
    for (int x = 0; x < after.width; ++x) n += after.At(x, y) == 0 && before.At(x, y) != 0;
  return n;
}

// On the large screen only: at 240 x 320 the file chooser's list lies lower than the large
// screen's places scale to, so a tap by place misses the file.
TEST_F(ProgramTest, ATrackFileGpsbabelWroteIsLoadedFromTheTrackListAndDrawnOnTheMap) {
  // A zigzag across the town, in the town's plane (metres), turned into degrees by PROJ
  // and written as an OziExplorer track by gpsbabel: a point every second along its four
  // legs, 2,401 points, a file beyond the handheld's old 100 KB limit.
  const std::string plane = m_Folder + "/plane.txt", degrees = m_Folder + "/degrees.txt";
  {
    const double corners[5][2] = {{6498000, 5481400}, {6499200, 5482800}, {6500000, 5483600}, {6501000, 5482600},
                                  {6502000, 5484400}};
    std::ofstream out(plane);
    out.precision(10);
    for (int leg = 0; leg < 4; ++leg)
      for (int k = 0; k < (leg == 3 ? 601 : 600); ++k) {
        const double t = k / 600.0;
        out << corners[leg][0] + t * (corners[leg + 1][0] - corners[leg][0]) << " "
            << corners[leg][1] + t * (corners[leg + 1][1] - corners[leg][1]) << "\n";
      }
  }
  ASSERT_EQ(std::system(("invproj -f %.7f " + std::string(demomap::kProjDefinition) + " < '" + plane + "' > '" +
                         degrees + "'").c_str()), 0) << "scripts/setup installs proj-bin";
  std::ifstream in(degrees);
  std::string csv = "lat,lon,date,time\n";
  int second = 0;
  for (std::string lon, lat; in >> lon >> lat; ++second) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", 12 + second / 3600, second / 60 % 60, second % 60);
    csv += lat + "," + lon + ",2026/05/17," + time + "\n";
  }
  ASSERT_EQ(second, 2401);
  const std::string points = m_Folder + "/walk.csv", track = m_Folder + "/gpstraces/walk.plt";
  std::ofstream(points) << csv;
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  ASSERT_EQ(std::system(("gpsbabel -i unicsv -f '" + points + "' -x transform,trk=wpt,del -x track,title=Walk -o ozi -F '" +
                         track + "'").c_str()), 0) << "scripts/setup installs gpsbabel";
  // As OziExplorer writes it in another locale: a French date text beside each day
  // number ("17-mai-26", which no month list here knows), and one line that cannot be
  // read in the middle, which is left out while the lines after it load.
  {
    std::string text;
    {
      std::ifstream original(track, std::ios::binary);
      std::stringstream bytes;
      bytes << original.rdbuf();
      text = bytes.str();
    }
    std::string french;
    int line = 0;
    for (size_t at = 0; at < text.size(); ++line) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      std::string row = text.substr(at, end - at);
      at = end;
      const size_t blank = row.rfind(",,");
      if (line >= 6 && blank != std::string::npos) row.replace(blank, 2, ",17-mai-26, 12:00:00");
      if (line == 1200) french += ",30.5,0,-777.0,46159.5,17-mai-26, 12:00:00\r\n";
      french += row;
    }
    std::ofstream(track, std::ios::binary) << french;
  }
  struct stat written {};
  ASSERT_EQ(stat(track.c_str(), &written), 0);
  ASSERT_GT(written.st_size, 102400) << "beyond the old limit";

  // The GPS button's "Tracks...", its "Load track from file...", the chooser's type
  // "Track Point File (*.plt)", the file, OK; then the map button (the town's tracks
  // are shown already: "Show tracks" would hide them).
  const std::string town = m_Folder + "/track-town.png", list = m_Folder + "/track-list.png",
                    map = m_Folder + "/track-map.png", again = m_Folder + "/track-again.png";
  // The tracks tool's button of the file commands; in the chooser its type list, the
  // type "Track Point File (*.plt)" in it, the file and OK.
  constexpr int kTrackFileButton = 8;
  const TScreen& s = kLarge;
  const TPlace typeList = s.P(206, 181), plotType = s.P(80, 211), walkFile = s.P(100, 92), chooserOk = s.P(71, 202);
  pid_t pid = Start(CScript()
                        .Started()
                        .Shot(town)
                        .Menu(kGpsButton, {0})
                        .Titled("Tracks")
                        .Menu(kTrackFileButton, {0})
                        .DialogShown()
                        .Tap(typeList)
                        .Tap(plotType)
                        .Tap(walkFile)
                        .Tap(chooserOk)
                        // The line left out is named until the notice is closed.
                        .Shows("Line 1201: the latitude field cannot be read, lines left out: 1")
                        .Line("tap_text Close\nwait_idle")
                        .DialogGone()
                        // The loaded track is the chosen row, named in the search field.
                        .Shows("Walk")
                        .Shot(list)
                        .Press(kMapButton)
                        .MapDrawn()
                        .Shot(map));
  ASSERT_TRUE(WaitFor(map, 120)) << "no picture";
  TPicture plain, listed, drawn;
  ASSERT_TRUE(ReadPng(town, plain) && ReadPng(list, listed) && ReadPng(map, drawn));
  // The list: the search field and the second row (chosen, in the selection's colour)
  // name it; the town's sample track is the first row.
  EXPECT_GT(listed.Count(0x000000, 127, 162), 60) << "the track's name in the search field";
  EXPECT_LT(listed.Count(0xC0C0C0, 212, 250), 10000) << "the sample's row, not chosen";
  EXPECT_GT(listed.Count(0xC0C0C0, 254, 294), 10000) << "its row, chosen";
  EXPECT_GT(listed.Count(0x000000, 254, 294), 100) << "its name in the row";
  EXPECT_GT(listed.Count(0xF7F3E7, 298, 520), 90000) << "no third row";
  // The map: the town as before, and the track's black line across it.
  CheckTown(drawn);
  EXPECT_GT(NewBlack(plain, drawn), 800) << "the track's line";
  kill(pid, SIGTERM);
  ASSERT_EQ(Exit(pid, 60), 0);

  // A second run draws the kept track at once: the layer stayed shown.
  pid = Start(CScript().Started().Shot(again));
  ASSERT_TRUE(WaitFor(again, 90)) << "no picture";
  TPicture kept;
  ASSERT_TRUE(ReadPng(again, kept));
  EXPECT_GT(NewBlack(plain, kept), 800) << "the track kept and shown";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// Black pixels between the title and the bar, on a screen of height.
int BlackOnMap(const TPicture& p) {
  const int top = p.height * 52 / 640, bottom = p.height * 586 / 640;
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < p.width; ++x) n += p.At(x, y) == 0;
  return n;
}

// A track of five and a half hours at 1 Hz, 20,000 points in loops of 150 m drifting
// across the town, drawn on the large screen after its import and on the small one in
// the next run: at the town and zoomed in, the map drawn afresh (a redraw of every
// window) is the map as the track's drawing left it, and so is the map a return from
// the Tracks tool leaves once the track's blink is over.
TEST_F(ProgramTest, AnAfternoonsTrackIsTheSameOnEveryRedrawAndReturnAtBothScalesAndSizes) {
  ASSERT_TRUE(WriteLoopingTrack(m_Folder, 20000)) << "scripts/setup installs proj-bin";
  // On each screen: the map, a redraw, two zoom taps in the middle, a redraw, the GPS
  // button's "Tracks..." and its "Map...", a redraw. The first run loads the track first
  // (on the large screen: the chooser's places are the large screen's).
  const auto steps = [&](const TScreen& s, const std::string& name, bool load) {
    CScript script(s);
    script.Started();
    if (load) LoadLoopingTrack(script).Press(kMapButton).MapDrawn();
    script.Shot(m_Folder + "/" + name + "-town.png")
        .Line("redraw\nwait_idle")
        .Shot(m_Folder + "/" + name + "-town-again.png")
        .Press(kZoomInButton)
        .Tap(s.Middle())
        .MapDrawn()
        .Tap(s.Middle())
        .MapDrawn()
        .Press(kZoomInButton)
        .Shot(m_Folder + "/" + name + "-zoomed.png")
        .Line("redraw\nwait_idle")
        .Shot(m_Folder + "/" + name + "-zoomed-again.png")
        .Menu(kGpsButton, {0})
        .Titled("Tracks")
        .Press(kMapButton)
        .MapDrawn()
        .Shot(m_Folder + "/" + name + "-back.png")
        .Line("redraw\nwait_idle")
        .Shot(m_Folder + "/" + name + "-back-again.png");
    return script.Text();
  };
  for (const TScreen* s : {&kLarge, &kSmall}) {
    SCOPED_TRACE(s->name);
    std::ofstream(m_Folder + "/platform.ini")
        << "ScreenWidth = " << s->width << "\nScreenHeight = " << s->height << "\nDpi = " << s->dpi << "\n";
    const std::string name = s == &kLarge ? "large" : "small";
    const pid_t pid = Start(steps(*s, name, s == &kLarge));
    ASSERT_TRUE(WaitFor(m_Folder + "/" + name + "-back-again.png", 120)) << "no picture";
    kill(pid, SIGTERM);
    ASSERT_EQ(Exit(pid, 60), 0);
    const auto area = [s](int onLarge) {
      return static_cast<int>(int64_t{onLarge} * s->width * s->height / (480 * 640));
    };
    for (const char* view : {"town", "zoomed", "back"}) {
      TPicture drawn, again;
      ASSERT_TRUE(ReadPng(m_Folder + "/" + name + "-" + view + ".png", drawn));
      ASSERT_TRUE(ReadPng(m_Folder + "/" + name + "-" + view + "-again.png", again));
      EXPECT_GT(BlackOnMap(drawn), area(20000)) << view << ": the track's loops";
      EXPECT_TRUE(drawn.pixels == again.pixels) << view << ": drawn afresh, the map differs";
    }
    TPicture town, zoomed;
    ASSERT_TRUE(ReadPng(m_Folder + "/" + name + "-town.png", town));
    ASSERT_TRUE(ReadPng(m_Folder + "/" + name + "-zoomed.png", zoomed));
    EXPECT_FALSE(town.pixels == zoomed.pixels) << "the zoom taps zoomed";
  }
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// Pixels of that colour inside the rectangle.
int CountIn(const TPicture& p, uint32_t colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += p.At(x, y) == colour;
  return n;
}

TEST_F(ProgramTest, TheGpsStartToolStartsAReplayAndShowsItsFix) {
  // A fix a second, for a minute, in the town.
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  {
    std::ofstream replay(m_Folder + "/gpstraces/walk.nmea", std::ios::binary);
    const auto sentence = [&](const char* body) {
      unsigned sum = 0;
      for (const char* c = body; *c; ++c) sum ^= static_cast<unsigned char>(*c);
      char line[120];
      std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
      replay << line;
    };
    for (int second = 0; second < 60; ++second) {
      char body[100];
      // A receiver's pair a second: the height from GGA, speed and course from RMC.
      std::snprintf(body, sizeof body, "GPGGA,1200%02d.00,4928.700,N,03300.000,E,1,3,,150.00,M,,M,, ", second);
      sentence(body);
      std::snprintf(body, sizeof body, "GPRMC,1200%02d,A,4928.700,N,03300.000,E,10.0,90.0,170526,,", second);
      sentence(body);
      // From the fourth second, while the satellite page shows: four satellites in view,
      // 05 and 12 in the fix; the signal changes each second (the service passes on only a
      // list that changed). A receiver of two frequencies: the group once under signal 1
      // (L1) and again under signal 8 (L5), weaker, with a blank line after each; the
      // fix's marks stay the first signal's.
      if (second < 4 || second > 9) continue;
      sentence("GPGSA,A,3,05,12,,,,,,,,,,,2.0,1.0,1.5");
      std::snprintf(body, sizeof body, "GPGSV,1,1,04,05,90,000,%02d,17,00,090,30,12,45,180,40,24,30,270,35,1",
                    40 + second);
      sentence(body);
      replay << "\r\n";
      sentence("GPGSV,1,1,04,05,90,000,21,17,00,090,12,12,45,180,18,24,30,270,15,8");
      replay << "\r\n";
    }
  }
  // The GPS button's "Start GPS...", "Emulation", the replay's "...", the file (third in
  // the chooser, after the town's two drives), OK, "Start GPS"; then the "GPS data" tab.
  const std::string stopped = m_Folder + "/gps-page.png", running = m_Folder + "/gps-running.png",
                    data = m_Folder + "/gps-data.png", sky = m_Folder + "/gps-satellites.png";
  // On the receiver page: "Emulation", the reading file's "...", the file in the
  // chooser and its OK, "Start GPS"; the tabs "GPS data" and "Satellites".
  const TScreen& s = kLarge;
  const TPlace emulation = s.P(20, 143), readingFile = s.P(226, 163), replayFile = s.P(35, 152),
               startButton = s.P(73, 223), dataTab = s.P(60, 35), satellitesTab = s.P(115, 35);
  pid_t pid = Start(CScript()
                        .Started()
                        .Menu(kGpsButton, {3, 1})
                        .Titled("Start GPS")
                        .Shot(stopped)
                        .Tap(emulation)
                        .Tap(readingFile)
                        .DialogShown()
                        .Tap(replayFile)
                        .Line("tap_text OK\nwait_idle")
                        .DialogGone()
                        .Tap(startButton)
                        .Shows("Stop GPS")
                        .Event("gps_position")
                        .Shot(running)
                        .Tap(dataTab)
                        .Event("gps_position")
                        .Shot(data)
                        .Tap(satellitesTab)
                        .Event("gps_satellites")
                        .Shot(sky));
  ASSERT_TRUE(WaitFor(sky, 120)) << "no picture";
  TPicture page, started, values;
  ASSERT_TRUE(ReadPng(stopped, page) && ReadPng(running, started) && ReadPng(data, values));
  // The receiver page on the tool's colour: the lists' white fields, the state frame
  // with the button and the small satellite; no green before the start.
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), 92, 586), 100000) << "the page";
  EXPECT_GT(CountIn(page, 0xFFFFFF, 260, 145, 436, 220), 8000) << "port and rate";
  EXPECT_GT(CountIn(page, 0xC0C0C0, 48, 425, 246, 470), 5000) << "the start button";
  EXPECT_EQ(CountIn(page, 0x20A020, 370, 415, 440, 475), 0);
  // Receiving: the picture's green signal; the replay's name in its field.
  EXPECT_GT(CountIn(started, 0x20A020, 370, 415, 440, 475), 10) << "the receiving picture";
  EXPECT_GT(CountIn(started, 0x000000, 48, 425, 246, 470), 100) << "\"Stop GPS\"";
  // The data page: latitude, longitude, height and time in the value column.
  for (const auto& row :
       {std::pair<int, const char*>{110, "latitude"}, {146, "longitude"}, {182, "height"}, {218, "time"}})
    EXPECT_GT(CountIn(values, 0x000000, 160, row.first, 440, row.first + 30), 100) << row.second;
  // The satellite page: the sky plot left, the bar area below, and the dial turned by
  // the replay's course of 90 degrees, east at its top.
  TPicture satellites;
  ASSERT_TRUE(ReadPng(sky, satellites));
  EXPECT_GT(CountIn(satellites, 0xF4F8FC, 10, 100, 230, 330), 20000) << "the sky plot";
  EXPECT_GT(CountIn(satellites, 0xF7F3E7, 4, 436, 476, 585), 50000) << "the bar area";
  EXPECT_GT(CountIn(satellites, 0x000000, 350, 115, 370, 135), 20) << "east at the top of the dial";
  // The satellites: 05 and 12 in the fix on blue, 17 and 24 on grey, on the plot and in bars.
  EXPECT_GT(CountIn(satellites, 0x0000C0, 4, 436, 120, 585), 1000) << "blue bars";
  EXPECT_GT(CountIn(satellites, 0x808080, 60, 436, 200, 585), 1000) << "grey bars";
  EXPECT_GT(CountIn(satellites, 0x0000C0, 90, 190, 150, 240), 50) << "05 at the zenith";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// A replay's end is the data's end: the box that tracing ends for want of data comes up
// at once, over the GPS start tool the replay was started in, with no other tool opened.
TEST_F(ProgramTest, AReplaysEndShowsTheNoDataBoxAtOnce) {
  mkdir((m_Folder + "/gpstraces").c_str(), 0755);
  {
    std::ofstream replay(m_Folder + "/gpstraces/walk.nmea", std::ios::binary);
    for (int second = 0; second < 3; ++second) {
      char body[100];
      std::snprintf(body, sizeof body, "GPRMC,1200%02d,A,4928.700,N,03300.000,E,10.0,90.0,170526,,", second);
      replay << NmeaSentence(body);
    }
  }
  const std::string box = m_Folder + "/replay-end.png", texts = m_Folder + "/replay-end.txt";
  const TScreen& s = kLarge;
  // On the receiver page: "Emulation", the reading file's "...", the file in the
  // chooser (third, after the town's two drives) and its OK, "Start GPS".
  const TPlace emulation = s.P(20, 143), readingFile = s.P(226, 163), replayFile = s.P(35, 152),
               startButton = s.P(73, 223);
  const pid_t pid = Start(CScript()
                              .Started()
                              .Menu(kGpsButton, {3, 1})
                              .Titled("Start GPS")
                              .Tap(emulation)
                              .Tap(readingFile)
                              .DialogShown()
                              .Tap(replayFile)
                              .Line("tap_text OK\nwait_idle")
                              .DialogGone()
                              .Tap(startButton)
                              .Shows("Stop GPS")
                              .DialogShown()
                              .Shot(box)
                              .Line("texts " + texts));
  ASSERT_TRUE(WaitFor(texts, 120)) << "no box at the replay's end";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  // The box's text in its lines, over the start tool's receiver page.
  const std::string drawn = ReadText(texts);
  EXPECT_NE(drawn.find("\"Cancel  tracing: not GPS\""), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\"data.\""), std::string::npos);
  TPicture shot;
  ASSERT_TRUE(ReadPng(box, shot));
  EXPECT_GT(CountIn(shot, 0xECE9D8, 43, 168, 436, 471), 50000) << "the box's face";
  EXPECT_GT(shot.Count(Rgb(0xD6BEB5), 92, 160), 10000) << "the start tool under it";
}

TEST_P(ProgramOnEachScreenTest, TheFindObjectsButtonOffersTheFirstSearchToolAndShowsATabPerTool) {
  const std::string menu = m_Folder + "/find-menu.png", window = m_Folder + "/find-window.png";
  // The map tool's "Find objects" button, then the one item of its pop-up, named after
  // the settlement search.
  const TScreen& s = Screen();
  const pid_t pid = Start(CScript(s)
                              .Started()
                              .OpenMenu(kFindButton)
                              .Shot(menu)
                              .Choose({0})
                              .Titled("Settlement search")
                              .Shot(window));
  ASSERT_TRUE(WaitFor(window, 90)) << "no picture";
  TPicture popped, shown;
  ASSERT_TRUE(ReadPng(menu, popped) && ReadPng(window, shown));
  // The menu's one item, risen above the bar.
  auto band = [&](const TPicture& p, uint32_t colour) {
    int n = 0;
    for (int y = s.S(264); y < s.S(292); ++y)
      for (int x = s.S(40); x < s.S(238); ++x) n += p.At(x, y) == colour;
    return n;
  };
  EXPECT_GT(band(popped, 0xC0C0C0), Area(10000)) << "the menu's face";
  EXPECT_GT(band(popped, 0x000080), Area(300)) << "its text";
  EXPECT_LT(popped.Count(0xC0C0C0, s.S(30), s.S(261)), Area(100)) << "one item only";
  // The object search fills the work area: the tool background behind its labels, the map gone.
  EXPECT_GT(shown.Count(Rgb(0xD6BEB5), shown.height / 6, shown.height * 11 / 12), Area(20000)) << "the search window";
  EXPECT_EQ(shown.Count(Rgb(demomap::kStreetPen), shown.height / 12, shown.height * 11 / 12), 0);
  // A strip of two tabs across the top, their captions in black (smoothed: the dark
  // pixels count): the settlement search (active, bold) on the left, the address
  // search beside it.
  auto black = [&](int x0, int x1) {
    int n = 0;
    for (int y = s.S(30); y < s.S(48); ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = shown.At(x, y);
        n += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) < 200;
      }
    return n;
  };
  EXPECT_GT(black(s.S(5), s.S(80)), Area(300)) << "the first caption";
  EXPECT_GT(black(s.S(85), s.S(145)), Area(100)) << "the second caption";
  EXPECT_EQ(black(s.S(150), s.S(235)), 0) << "two tabs only";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// On the large screen only: at 240 x 320 the search lists' rows are 21 pixels apart, not
// the 18 or 19 the large screen's 37 scale to, so the rows are not where its places put them.
TEST_F(ProgramTest, TypingASettlementsFirstLettersSelectsTheFirstOfThatNameAndADoubleTapShowsItOnTheMap) {
  const std::string opened = m_Folder + "/settlement-opened.png", typed = m_Folder + "/settlement-typed.png",
                    mapped = m_Folder + "/settlement-mapped.png";
  // Find objects, its one item: the settlement tab with the whole layer listed and its
  // first row (Hlynne) restored; then a tap into the name edit and "sos" typed; then a
  // double tap on the row it selected.
  const TPlace nameEdit = kLarge.P(120, 157), secondRow = kLarge.P(100, 196);
  const pid_t pid = Start(CScript()
                              .Started()
                              .Menu(kFindButton, {0})
                              .Titled("Settlement search")
                              .Shot(opened)
                              .Tap(nameEdit)
                              .Type("SOS")
                              .Shot(typed)
                              .DoubleTap(secondRow)
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(mapped));
  ASSERT_TRUE(WaitFor(mapped, 90)) << "no picture";
  TPicture before, after;
  ASSERT_TRUE(ReadPng(opened, before) && ReadPng(typed, after));
  // The rows of the list, 37 pixels apart, right of their text: the restored first row
  // selected, the others on the cells' own background (read off the second row). With
  // the focus in the edit a selected row is drawn in another colour: it is told by
  // having none of the background.
  const uint32_t cell = before.At(400, 392);
  auto plain = [&](const TPicture& p, int n) {
    int count = 0;
    for (int y = 342 + 37 * n; y < 368 + 37 * n; ++y)
      for (int x = 350; x < 440; ++x) count += p.At(x, y) == cell;
    return count;
  };
  EXPECT_LT(plain(before, 0), 100) << "the restored row";
  EXPECT_GT(plain(before, 2), 2000);
  // The first of the two villages named Sosnivka, not the second.
  EXPECT_GT(plain(after, 0), 2000);
  EXPECT_LT(plain(after, 1), 100) << "the first Sosnivka";
  EXPECT_GT(plain(after, 2), 2000);
  // The map in place of the search, centred on the village: its icon (a village's
  // colour) in the middle of the map window.
  TPicture map;
  ASSERT_TRUE(ReadPng(mapped, map));
  const int bar = map.height / 12;
  EXPECT_EQ(map.Count(Rgb(0xD6BEB5), bar, map.height - bar), 0) << "the search window is gone";
  double dx = 0, dy = 0;
  ASSERT_TRUE(OffMapCentre(map, Rgb(demomap::kIconColours[2]), 30, dx, dy)) << "no village icon in the middle";
  EXPECT_LE(std::abs(dx), 3.0);
  EXPECT_LE(std::abs(dy), 3.0);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// On the large screen only: at 240 x 320 the search lists' rows are 21 pixels apart, not
// the 18 or 19 the large screen's 37 scale to, so the rows are not where its places put them.
TEST_F(ProgramTest, TypingAStreetsFirstLettersOnTheAddressTabSelectsItATapTicksItAndAHouseShowsOnTheMap) {
  const std::string typed = m_Folder + "/address-typed.png", ticked = m_Folder + "/address-ticked.png",
                    back = m_Folder + "/address-back.png", house = m_Folder + "/address-house.png";
  // Find objects, its one item, the address tab, "park" typed into the street edit; then
  // a tap on the tick box of the selected row (Park Street, the fifth); back to the map
  // by the search's Map button; Find objects again (the address tab as it was left) and
  // a double tap on Park Street's house 10 (the fifth row of the house list).
  // The address tab; the tick box of the fifth street row; the fifth row of the house list.
  const TPlace addressTab = kLarge.P(115, 38), streetTick = kLarge.P(12, 190), fifthHouse = kLarge.P(160, 190);
  const pid_t pid = Start(CScript()
                              .Started()
                              .Menu(kFindButton, {0})
                              .Titled("Settlement search")
                              .Tap(addressTab)
                              .Type("PARK")
                              .Shot(typed)
                              .Tap(streetTick)
                              .Shows("Park Street (Old Town)")
                              .Shot(ticked)
                              .Press(kMapButton)
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(back)
                              .Menu(kFindButton, {0})
                              .Titled("Settlement search")
                              .DoubleTap(fifthHouse)
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(house));
  ASSERT_TRUE(WaitFor(house, 90)) << "no picture";
  TPicture shown, after;
  ASSERT_TRUE(ReadPng(typed, shown) && ReadPng(ticked, after));
  auto count = [](const TPicture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == colour;
    return n;
  };
  // The typed text stays in the street edit; the fifth row is marked across its width,
  // the rows around it are not; the street's houses fill the house list.
  EXPECT_GT(count(shown, 0x000000, 10, 178, 80, 204), 50) << "the typed text";
  const uint32_t marked = shown.At(38, 368), plain = shown.At(38, 332);
  EXPECT_NE(marked, plain);
  EXPECT_EQ(shown.At(38, 405), plain);
  EXPECT_GT(count(shown, marked, 40, 365, 230, 371), 800) << "Park Street selected";
  EXPECT_GT(count(shown, 0x000000, 290, 225, 340, 505), 300) << "its house numbers";
  // The tap ticks the box (the manager now holds the street) and, a tap being no typing,
  // the street edit shows the street's whole name.
  int changed = 0;
  for (int y = 371; y < 392; ++y)
    for (int x = 14; x < 35; ++x) changed += shown.At(x, y) != after.At(x, y);
  EXPECT_GT(changed, 20) << "the tick";
  EXPECT_GT(count(after, 0x000000, 10, 178, 260, 204), 2 * count(shown, 0x000000, 10, 178, 260, 204))
      << "Park Street (Old Town)";
  // Back on the map the ticked street carries the selection mark: the map view's select
  // colour (red; the streets' own pen is duller) on Park Street alone, the town's west
  // column, along its length.
  TPicture town;
  ASSERT_TRUE(ReadPng(back, town));
  const int bar = town.height / 12;
  EXPECT_EQ(town.Count(Rgb(0xD6BEB5), bar, town.height - bar), 0) << "the search window is gone";
  int left = town.width, right = -1, rows = 0;
  for (int y = bar; y < town.height - bar; ++y) {
    bool inRow = false;
    for (int x = 0; x < town.width; ++x)
      if (town.At(x, y) == 0xFF0000) {
        left = std::min(left, x);
        right = std::max(right, x);
        inRow = true;
      }
    rows += inRow;
  }
  EXPECT_GT(rows, 150) << "the selection mark along Park Street";
  EXPECT_LE(right - left, 2 * demomap::kStreetWidth) << "one street marked";
  EXPECT_LT(right, town.width / 3) << "the west column";
  // The double tap: the map centred on the house (its icon in the middle), the marked
  // street beside it along the whole height in view.
  TPicture map;
  ASSERT_TRUE(ReadPng(house, map));
  EXPECT_EQ(map.Count(Rgb(0xD6BEB5), bar, map.height - bar), 0) << "the search window is gone";
  double dx = 0, dy = 0;
  ASSERT_TRUE(OffMapCentre(map, Rgb(demomap::kHouseIconColour), 30, dx, dy)) << "no house icon in the middle";
  EXPECT_LE(std::abs(dx), 3.0);
  EXPECT_LE(std::abs(dy), 3.0);
  int markedRows = 0;
  for (int y = bar + 5; y < map.height - bar - 5; ++y)
    for (int x = 120; x < 236; ++x)
      if (map.At(x, y) == 0xFF0000) {
        ++markedRows;
        break;
      }
  EXPECT_GT(markedRows, (map.height - 2 * bar) * 9 / 10) << "the selection mark along Park Street";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// The navigation settings from the GPS menu: the view page with its grid and the map
// buttons, the messages page, the recalculation page; a tap on "100 meters" there. The
// next run keeps both the value (with the GPS utility's state) and the open page (the
// tool's own state file).
// On the large screen only: at 240 x 320 the radio rows lie 19 pixels apart, not the 17
// the large screen's 34 scale to, so a tap or a look by place misses "100 meters".
TEST_F(ProgramTest, TheNavigationSettingsKeepTheirValueAndTheOpenPage) {
  const std::string view = m_Folder + "/nav-settings-view.png", messages = m_Folder + "/nav-settings-messages.png",
                    recalc = m_Folder + "/nav-settings-recalc.png", chosen = m_Folder + "/nav-settings-chosen.png",
                    again = m_Folder + "/nav-settings-again.png";
  // The GPS button, "Navigation settings..." in its menu; the tabs; "100 meters";
  // "Map..." closes the tool.
  // The tabs "Messages" and "Recalculation", and "100 meters" on the last.
  const TScreen& s = kLarge;
  const TPlace messagesTab = s.P(65, 36), recalculationTab = s.P(150, 36), hundredMetres = s.P(55, 110);
  const std::string open = CScript().Started().Menu(kGpsButton, {2, 1}).Titled("Navigation settings");
  const pid_t pid = Start(open + CScript()
                                     .Shot(view)
                                     .Tap(messagesTab)
                                     .Shot(messages)
                                     .Tap(recalculationTab)
                                     .Shot(recalc)
                                     .Tap(hundredMetres)
                                     .Shot(chosen)
                                     .Press(kMapButton)
                                     .MapDrawn()
                                     .Text());
  ASSERT_TRUE(WaitFor(chosen, 120)) << "no picture";
  TPicture page;
  ASSERT_TRUE(ReadPng(view, page));
  const int bar = page.height / 12;
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), bar, page.height - bar), 50000) << "the page colour";
  // The radio dots: 3D checked on the view page; 50 m, then 100 m on the last page.
  auto dot = [](const TPicture& p, int x, int y) { return p.At(x, y) == 0x000000; };
  EXPECT_TRUE(dot(page, 15, 361)) << "3D mapper";
  EXPECT_FALSE(dot(page, 15, 321)) << "2D mapper";
  ASSERT_TRUE(ReadPng(messages, page));
  EXPECT_TRUE(dot(page, 36, 478)) << "30 meters deviation";
  ASSERT_TRUE(ReadPng(recalc, page));
  EXPECT_TRUE(dot(page, 36, 187)) << "50 meters, the default";
  EXPECT_FALSE(dot(page, 36, 221));
  ASSERT_TRUE(ReadPng(chosen, page));
  EXPECT_FALSE(dot(page, 36, 187));
  EXPECT_TRUE(dot(page, 36, 221)) << "100 meters";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_TRUE(Exists(m_Folder + "/setting/qrlnavutil.cnf"));

  const pid_t next = Start(open + CScript().Shot(again).Text());
  ASSERT_TRUE(WaitFor(again, 120)) << "no picture";
  ASSERT_TRUE(ReadPng(again, page));
  EXPECT_TRUE(dot(page, 36, 221)) << "the recalculation page again, 100 meters kept";
  EXPECT_FALSE(dot(page, 36, 187));
  kill(next, SIGTERM);
  EXPECT_EQ(Exit(next, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

TEST_F(ProgramTest, OnTheSmallScreenTheAddressTabGivesTheHouseColumnItsLabelsWidth) {
  // The handheld's small screen at 96 dpi, where the house label's measured width is
  // doubled. Find objects, its one item, the address tab (that screen's places).
  std::ofstream(m_Folder + "/platform.ini") << "ScreenWidth = 240\nScreenHeight = 320\nDpi = 96\n";
  const std::string shot = m_Folder + "/small-address.png";
  const pid_t pid = Start(CScript(kSmall)
                              .Started()
                              .Menu(kFindButton, {0})
                              .Titled("Settlement search")
                              .Tap(kSmall.P(115, 38))
                              .Shot(shot));
  ASSERT_TRUE(WaitFor(shot, 90)) << "no picture";
  TPicture p;
  ASSERT_TRUE(ReadPng(shot, p));
  ASSERT_EQ(p.width, 240);
  ASSERT_EQ(p.height, 320);
  // The two edits side by side on the row below the labels: white runs.
  std::vector<std::pair<int, int>> edits;
  for (int x = 0, y = 95; x < p.width;) {
    if (p.At(x, y) != 0xFFFFFF) {
      ++x;
      continue;
    }
    int end = x;
    while (end < p.width && p.At(end, y) == 0xFFFFFF) ++end;
    if (end - x > 20) edits.emplace_back(x, end);
    x = end;
  }
  ASSERT_EQ(edits.size(), 2u) << "the street and the house edit";
  const auto [street0, street1] = edits[0];
  const auto [house0, house1] = edits[1];
  // The ink of "Number:" above the house edit.
  int ink0 = p.width, ink1 = -1;
  for (int y = 68; y < 88; ++y)
    for (int x = house0; x < house1; ++x) {
      const uint32_t c = p.At(x, y);
      if ((c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60) {
        ink0 = std::min(ink0, x);
        ink1 = std::max(ink1, x);
      }
    }
  ASSERT_GE(ink1, ink0) << "the house label's text";
  const int ink = ink1 - ink0 + 1, house = house1 - house0;
  // Twice the label's text (its advance a little wider than its ink), not once.
  EXPECT_GE(house, 2 * ink);
  EXPECT_LE(house, 2 * (ink + 10));
  // The street column takes the rest: from the window's left (the caret at the start of
  // its edit cuts off a few white pixels) to the house column.
  EXPECT_LE(street0, 10);
  EXPECT_LE(house0 - street1, 3);
  EXPECT_GT(street1 - street0, house);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// On the large screen only: at 240 x 320 the search lists' rows are 21 pixels apart, not
// the 18 or 19 the large screen's 37 scale to, so the rows are not where its places put them.
TEST_F(ProgramTest, TheSelectedObjectsListShowsEachTickedObjectUnderItsLayerAndDeleteTakesOneOut) {
  const std::string ticked = m_Folder + "/list-ticked.png", menu = m_Folder + "/list-menu.png",
                    list = m_Folder + "/list-shown.png", marked = m_Folder + "/list-marked.png",
                    deleted = m_Folder + "/list-deleted.png", map = m_Folder + "/list-map.png",
                    before = m_Folder + "/list-map-before.png";
  // Find objects, its one item: on the settlement tab the town's tick (Yasnohirsk, the
  // fourth row); the address tab, "park" typed and Park Street ticked; the map (its
  // marks), the Selected objects button and the last item of its menu; a tap on the
  // street's row, Delete, and the map again.
  // On the settlement tab the fourth row's tick box; on the address tab the street's;
  // in the list the street's row.
  const TPlace townTick = kLarge.P(12, 233), addressTab = kLarge.P(115, 38), streetTick = kLarge.P(12, 190),
               streetRow = kLarge.P(80, 102);
  const pid_t pid = Start(CScript()
                              .Started()
                              .Menu(kFindButton, {0})
                              .Titled("Settlement search")
                              .Tap(townTick)
                              .Tap(addressTab)
                              .Type("PARK")
                              .Tap(streetTick)
                              .Shot(ticked)
                              .Press(kMapButton)
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(before)
                              .OpenMenu(kSelectedButton)
                              .Shot(menu)
                              .Choose({3, 1})
                              .Titled("Selected objects")
                              .Shot(list)
                              .Tap(streetRow)
                              .Shot(marked)
                              .Key(46)
                              .Shot(deleted)
                              .Press(kMapButton)
                              .Titled("Quorlan - Yasnohirsk")
                              .MapDrawn()
                              .Shot(map));
  ASSERT_TRUE(WaitFor(map, 90)) << "no picture";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  TPicture shown, gone, marks, cleared;
  ASSERT_TRUE(ReadPng(list, shown) && ReadPng(deleted, gone) && ReadPng(before, marks) && ReadPng(map, cleared));
  auto count = [](const TPicture& p, auto test, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(p.At(x, y));
    return n;
  };
  auto black = [](uint32_t c) { return c == 0x000000; };
  auto blue = [](uint32_t c) { return (c & 0xFF) > 0x80 && (c >> 16) < 0x80; };
  // The longest run of black along a pixel row: an underline runs under a whole word.
  auto underline = [](const TPicture& p, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0, run = 0; x < x1; ++x) best = std::max(best, run = p.At(x, y) == 0 ? run + 1 : 0);
    return best;
  };
  // The list: two headers (the settlements', then the streets'), each with the layer
  // icon and its name in black, bold and underlined, each over its one record, which
  // has neither icon nor underline.
  for (const int top : {66, 152}) {
    EXPECT_GT(count(shown, black, 50, top, 300, top + 30), 300) << "the header at " << top;
    EXPECT_GT(underline(shown, 50, top + 18, 200, top + 32), 60) << "its underline";
    EXPECT_GT(count(shown, blue, 26, top, 52, top + 30), 100) << "its icon";
    EXPECT_GT(count(shown, black, 40, top + 38, 400, top + 70), 100) << "its record";
    EXPECT_LT(underline(shown, 40, top + 38, 400, top + 70), 30);
    EXPECT_EQ(count(shown, blue, 26, top + 38, 52, top + 70), 0);
  }
  EXPECT_EQ(shown.Count(Rgb(demomap::kStreetPen), shown.height / 12, shown.height * 11 / 12), 0) << "no map";
  // Deleted: the streets' group is gone, the settlement's stays.
  EXPECT_EQ(count(gone, black, 40, 150, 400, 230), 0);
  EXPECT_GT(count(gone, black, 50, 66, 300, 96), 300);
  // On the map: Park Street (the west column) was marked (or blinking in black), and is
  // plain street again; the town's mark at its centre stays.
  const uint32_t mark = 0xFF0000;
  auto markOrBlink = [&](uint32_t c) { return c == mark || c == 0x000000; };
  auto red = [&](uint32_t c) { return c == mark; };
  EXPECT_GT(count(marks, markOrBlink, 78, 210, 85, 300), 300) << "Park Street marked";
  EXPECT_EQ(count(cleared, markOrBlink, 78, 210, 85, 300), 0) << "its mark gone";
  EXPECT_GT(count(cleared, [](uint32_t c) { return c == Rgb(demomap::kStreetPen); }, 78, 210, 85, 300), 300);
  EXPECT_GT(count(marks, red, 232, 312, 249, 329), 20) << "the town's mark";
  EXPECT_GT(count(cleared, red, 232, 312, 249, 329), 20) << "the town's mark stays";
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// The route cases' taps: the start on Tsentralna between Park Street and Parkway, the
// finish on Zelena between apple Lane and Birch Road; the route menu's items with no
// route yet and with one calculated.
const demomap::TIntersection kRouteStart =
                                 Between(Crossing(u"Park Street", u"Tsentralna"), Crossing(u"Parkway", u"Tsentralna")),
                             kRouteFinish =
                                 Between(Crossing(u"apple Lane", u"Zelena"), Crossing(u"Birch Road", u"Zelena"));
constexpr TMenuItem kStartOnMapItem{0}, kFinishOnMapItem{1}, kRoutePointsItem{2}, kPassagesItem{5, 1}, kRoutesItem{6, 1},
    kRoutesItemWithRoute{7, 2};
// The "Find routes" button of the routes tool and of the route points window.
constexpr int kRoutesFindButton = 7, kPointsFindButton = 6;

TEST_F(ProgramTest, ASectionBlockedOnTheSegmentsPageSendsTheRecalculatedRouteAroundIt) {
  const std::string before = m_Folder + "/block-route.png", sections = m_Folder + "/block-sections.png",
                    ticked = m_Folder + "/block-ticked.png", after = m_Folder + "/block-after.png",
                    later = m_Folder + "/block-later.png", groups = m_Folder + "/block-groups.png",
                    settled = m_Folder + "/block-settled.png";
  // The route by taps (as above); then "Routes..." from the route menu, its "Segments"
  // tab and the block box of the third row (Parkway, north from the start); then the
  // route menu from the routes tool's "Find routes" button and "Recalculate route".
  // A shot may catch the route blinking: two are taken, the better one counts.
  const TPlace segmentsTab = kLarge.P(140, 35), thirdRowBlock = kLarge.P(100, 142);
  const pid_t pid = Start(CScript()
                              .Started()
                              .Menu(kRouteButton, kStartOnMapItem)
                              .TapTown(kRouteStart)
                              .Menu(kRouteButton, kFinishOnMapItem)
                              .TapTown(kRouteFinish)
                              .MapDrawn()
                              .Shot(before)
                              .Shot(settled)
                              .Menu(kRouteButton, kRoutesItemWithRoute)
                              .Titled("Routes")
                              .Tap(segmentsTab)
                              .Shot(sections)
                              .Tap(thirdRowBlock)
                              .Shot(ticked)
                              .OpenMenu(kRoutesFindButton)
                              .Key(27)
                              .Line("wait_gone #32768")
                              .Command(qrl::kCmdRecalculateRoute)
                              .MapDrawn()
                              .Shot(after)
                              .Shot(later));
  ASSERT_TRUE(WaitFor(later, 150)) << "no picture";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  TPicture route, still, listed, blocked, around, again;
  ASSERT_TRUE(ReadPng(before, route) && ReadPng(settled, still) && ReadPng(sections, listed) &&
              ReadPng(ticked, blocked) && ReadPng(after, around) && ReadPng(later, again));
  auto count = [](const TPicture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == colour;
    return n;
  };
  // The segments page: the route's rows with their street names in black, and the
  // passages grid below; the tick changes the box.
  EXPECT_GT(count(listed, 0x000000, 20, 150, 300, 340), 500) << "the sections' names";
  int changed = 0;
  for (int y = 270; y < 300; ++y)
    for (int x = 185; x < 215; ++x) changed += listed.At(x, y) != blocked.At(x, y);
  EXPECT_GT(changed, 50) << "the tick";
  // The first route runs north on Parkway (x 160) and never on the street east of it
  // (x 240) north of apple Lane (it takes the street further east there); the
  // recalculated one takes that street up to Zelena (both are drawn: the first stays
  // stored). South of apple Lane the town's sample track is drawn over that street, so
  // the new route is looked for north of it. A shot may catch the route blinking: the
  // better one counts.
  const uint32_t pen = Rgb(0xFF7E40);
  EXPECT_GT(std::max(count(route, pen, 150, 370, 170, 430), count(still, pen, 150, 370, 170, 430)), 100)
      << "the first route on Parkway";
  EXPECT_EQ(count(route, pen, 230, 210, 250, 270) + count(still, pen, 230, 210, 250, 270), 0);
  EXPECT_GT(std::max(count(around, pen, 230, 210, 250, 270), count(again, pen, 230, 210, 250, 270)), 100)
      << "the new route on the next street";

  // The next run's graph editing tool ("Passages..." in the route menu) lists the blocking
  // group beside "No blockings", named by the day and the time it was made (one colon in
  // the time), and its one blocked passage.
  const std::string groupTexts = m_Folder + "/block-groups.txt";
  const pid_t next =
      Start(CScript().Started().Menu(kRouteButton, kPassagesItem).Shot(groups).Line("texts " + groupTexts));
  ASSERT_TRUE(WaitFor(groupTexts, 90)) << "no picture";
  std::string named;
  for (const TLine& l : ReadLines(groupTexts))
    if (l.kind == "drawn" && l.utf8.rfind("Blocking ", 0) == 0) named = l.utf8;
  EXPECT_TRUE(std::regex_match(named, std::regex("Blocking \\d\\d-[A-Z][a-z][a-z]-\\d\\d \\d\\d:\\d\\d")))
      << "the group's name: " << named;
  kill(next, SIGTERM);
  EXPECT_EQ(Exit(next, 60), 0);
  TPicture shown;
  ASSERT_TRUE(ReadPng(groups, shown));
  EXPECT_GT(count(shown, 0x000000, 20, 92, 440, 122), 200) << "No blockings";
  EXPECT_GT(count(shown, 0x000000, 20, 134, 440, 164), 300) << "the blocking group";
  EXPECT_GT(count(shown, 0x000000, 90, 250, 380, 284), 300) << "its passage";
  EXPECT_LT(count(shown, 0x000000, 90, 292, 380, 326), 20) << "one passage only";
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

TEST_P(ProgramOnEachScreenTest, TheRoutePointsAndRoutesWindowsShowTheirRowsAndARenameIsKeptForTheNextRun) {
  const std::string points = m_Folder + "/points.png", list = m_Folder + "/routes-list.png",
                    attributes = m_Folder + "/routes-attributes.png", renamed = m_Folder + "/routes-renamed.png",
                    kept = m_Folder + "/routes-kept.png";
  // The start by a tap; "Route points..." from the route menu; the route menu again from
  // the points window's "Find routes" button for "Finish on map" and a tap, which
  // calculates the route; "Routes..."; its row selected, the attributes tab, a tap on
  // the name and "HOME" typed; back to the list.
  const TScreen& s = Screen();
  const TPlace routeRow = s.P(125, 112), listTab = s.P(22, 35), attributesTab = s.P(80, 35), nameCell = s.P(150, 59);
  const pid_t pid = Start(CScript(s)
                              .Started()
                              .Menu(kRouteButton, kStartOnMapItem)
                              .TapTown(kRouteStart)
                              .Menu(kRouteButton, kRoutePointsItem)
                              .Titled("Route points")
                              .Shot(points)
                              .OpenMenu(kPointsFindButton)
                              .Key(27)
                              .Line("wait_gone #32768")
                              .Command(qrl::kCmdFinishOnMap)
                              .TapTown(kRouteFinish)
                              .MapDrawn()
                              .Menu(kRouteButton, kRoutesItemWithRoute)
                              .Titled("Routes")
                              .Shot(list)
                              .Tap(routeRow)
                              .Tap(attributesTab)
                              .Shot(attributes)
                              .Tap(nameCell)
                              .Type("HOME")
                              .Key(13)
                              .Tap(listTab)
                              .Shot(renamed));
  ASSERT_TRUE(WaitFor(renamed, 150)) << "no picture";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  const pid_t next = Start(CScript(s).Started().Menu(kRouteButton, kRoutesItem).Titled("Routes").Shot(kept));
  ASSERT_TRUE(WaitFor(kept, 90)) << "no picture";
  kill(next, SIGTERM);
  EXPECT_EQ(Exit(next, 60), 0);
  TPicture planned, stored, named, again;
  ASSERT_TRUE(ReadPng(points, planned) && ReadPng(list, stored) && ReadPng(attributes, named) && ReadPng(kept, again));
  // The text's dark pixels (smoothed: few are pure black on the small screen) in a
  // rectangle given in the small screen's pixels.
  auto black = [&](const TPicture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = s.S(y0); y < s.S(y1); ++y)
      for (int x = s.S(x0); x < s.S(x1); ++x) n += Dark(p.At(x, y));
    return n;
  };
  // The points window: one row, the start's picture and its name.
  EXPECT_GT(black(planned, 65, 52, 220, 67), Area(200)) << "Start on map";
  EXPECT_NE(planned.At(s.S(58), s.S(60)), planned.At(s.S(150), s.S(80))) << "the start's picture";
  EXPECT_LT(black(planned, 45, 71, 220, 90), Area(20)) << "one row only";
  // The routes list: the route by the points' names; the attributes page: the four
  // headings and the route's values.
  const int longName = black(stored, 47, 102, 222, 172);
  EXPECT_GT(longName, Area(300)) << "the route's name";
  EXPECT_GT(black(named, 4, 52, 100, 122), Area(400)) << "the headings";
  EXPECT_GT(black(named, 104, 52, 235, 122), Area(600)) << "the values";
  // The next run lists the route by its new, shorter name.
  const int shortName = black(again, 47, 102, 222, 172);
  EXPECT_GT(shortName, Area(50)) << "home";
  EXPECT_LT(shortName, longName / 2);
}

// On the large screen only: at 240 x 320 the editing tool's grids keep rows near their
// 480 x 640 height (a 36-pixel header, 34-pixel rows), so its rows are not where they scale to.
TEST_F(ProgramTest, APassagePickedOnTheMapIsListedOnThePassagesPageOfTheEditingTool) {
  const std::string picked = m_Folder + "/passages-picked.png", locked = m_Folder + "/passages-locked.png",
                    page = m_Folder + "/passages-page.png";
  // The route menu once (it brings the route tool up) and closed; "Passages selection" and
  // a tap on Parkway between Mill Street and the square's south side; "Passages..." and
  // the tool's second tab.
  const demomap::TIntersection onParkway =
      Between(Crossing(u"Parkway", u"Tsentralna"), Crossing(u"Parkway", u"Mill Street"));
  const pid_t pid = Start(CScript()
                              .Started()
                              .OpenMenu(kRouteButton)
                              .Key(27)
                              .Line("wait_gone #32768")
                              .Command(qrl::kCmdSelectPassages)
                              .TapTown(onParkway)
                              .MapDrawn()
                              .Shot(picked)
                              .Command(qrl::kCmdPassages)
                              .Shot(locked)
                              .Tap(kLarge.P(137, 35))  // the passages tab
                              .Shot(page));
  ASSERT_TRUE(WaitFor(page, 90)) << "no picture";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  TPicture map, groups, shown;
  ASSERT_TRUE(ReadPng(picked, map) && ReadPng(locked, groups) && ReadPng(page, shown));
  auto black = [](const TPicture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == 0x000000;
    return n;
  };
  // The picked passage is drawn over its road, and only there.
  EXPECT_GT(black(map, 155, 365, 166, 435), 200) << "Parkway picked";
  EXPECT_LT(black(map, 315, 365, 326, 435), 20) << "the next road is not";
  // The tool opens on its first page: "No blockings" alone, no blocked passage; its
  // second tab lists the picked passage, one row, and is the bold one then.
  EXPECT_GT(black(groups, 20, 135, 440, 168), 150) << "No blockings";
  EXPECT_LT(black(groups, 90, 290, 380, 330), 20) << "nothing blocked";
  // The grid has the focus once the frame is the active window: its first row then
  // shows in the selection's colours, the name white.
  int white = 0;
  for (int y = 145; y < 180; ++y)
    for (int x = 90; x < 320; ++x) white += shown.At(x, y) == 0xFFFFFF;
  EXPECT_GT(std::max(black(shown, 90, 145, 320, 180), white), 250) << "Yasnohirsk Parkway";
  EXPECT_LT(black(shown, 90, 185, 320, 220), 20) << "one passage only";
  EXPECT_GT(black(shown, 200, 58, 322, 86), black(groups, 200, 58, 322, 86) + 100) << "the passages tab shown";
}
