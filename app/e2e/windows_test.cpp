// The program's windows as a person meets them, at both screen sizes: the interface in
// the desktop's language, the title strip naming the tool at once, the command menus
// rising above their button without covering the bar.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "platform/gdi/sys_color.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "screen_places.h"
#include "screen_text.h"
#include "texts_file.h"

using namespace gnx_e2e;

namespace {

class WindowsTest : public ProgramTest {
 protected:
  void UseScreen(const TScreen& screen, const std::string& more = std::string()) {
    std::ofstream(m_Folder + "/platform.ini") << "ScreenWidth = " << screen.width << "\nScreenHeight = " << screen.height
                                               << "\nDpi = " << screen.dpi << "\n"
                                               << more;
  }
  // Runs the script to its last shot; false when it never came.
  bool Play(const std::string& script, const std::string& last) {
    const pid_t pid = Start(script);
    const bool shot = WaitFor(last, 120);
    kill(pid, SIGTERM);
    EXPECT_EQ(Exit(pid, 60), 0);
    return shot;
  }
  TPicture Read(const std::string& path) {
    TPicture p;
    EXPECT_TRUE(ReadPng(path, p)) << path;
    return p;
  }
};

// --- the interface language ---

// The texts looked for: the frame's caption at the start, the legend's title.
constexpr char16_t kProgram[] = u"Кворлан;Кворлан;Quorlan";
constexpr char16_t kLegend[] = u"Легенда карты;Легенда карти;Map legend";

struct TLanguageCase {
  const char* name;
  TScreen screen;
  const char* variable;  // the desktop's language as the environment gives it
  const char* value;
  const char* setting;   // or the folder's platform.ini
  const char* switchTo;  // a map made in English, then switched with --set-language
  int language;
};

void PrintTo(const TLanguageCase& c, std::ostream* os) { *os << c.name; }

class InterfaceLanguageTest : public WindowsTest, public ::testing::WithParamInterface<TLanguageCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
};

// A fresh folder's town made under the desktop's language, the program started there
// under the same desktop: the frame's caption and the legend's title in that language
// and in no other.
TEST_P(InterfaceLanguageTest, AFreshFolderShowsTheDesktopsLanguage) {
  const TLanguageCase& c = GetParam();
  UseScreen(c.screen, c.setting);
  const std::string desktop = std::string(c.variable) + "=" + c.value;
  const std::string bare = "env -u LANG -u LC_ALL -u LC_MESSAGES -u GNX_LANGUAGE ";
  const std::string tool = std::string("'") + GNX_DEMOMAP_TOOL + "' --grid";
  ASSERT_EQ(std::system((bare + (*c.switchTo ? "" : desktop) + " " + tool + " '" + m_Folder + "' 2>/dev/null").c_str()), 0);
  if (*c.switchTo) {
    ASSERT_EQ(std::system((bare + tool + " --set-language " + c.switchTo + " '" + m_Folder + "'").c_str()), 0);
  }
  m_Unset = {"LANG", "LC_ALL", "LC_MESSAGES", "GNX_LANGUAGE"};
  if (*c.variable) m_Environment.emplace_back(c.variable, c.value);
  const std::string start = m_Folder + "/language-start.png", legend = m_Folder + "/language-legend.png";
  const std::string texts = m_Folder + "/language-start.txt";
  const TScreen& s = c.screen;
  // The legend's title is in the case's language: the legend's own drawing tells it came.
  ASSERT_TRUE(
      Play(CScript(s).Started().Line("texts " + texts).Shot(start).Menu(kMapButton, kLegendItem).Shot(legend), legend));
  const TPicture first = Read(start), shown = Read(legend);
  EXPECT_TRUE(TitleShows(first, PartOf(kProgram, c.language))) << "the program's name";
  for (int other = 0; other < 3; ++other) {
    const std::u16string title = PartOf(kLegend, other);
    EXPECT_EQ(TitleShows(shown, title), other == c.language) << "the legend's title in language " << other;
  }
  // The town's names on the map in the language it was made in (a switch changes the
  // interface only): each name drawn is its form of that language.
  const int made = *c.switchTo ? demomap::kLanguage : c.language;
  int names = 0;
  for (const TLine& l : ReadLines(texts)) {
    if (l.kind != "drawn" || l.window_class != "CMapUtilWnd") continue;
    for (const char16_t* forms : demomap::kNameForms)
      for (int language = 0; language < 3; ++language)
        if (PartOf(forms, language) == l.text) {
          ++names;
          EXPECT_EQ(l.text, PartOf(forms, made)) << l.utf8;
        }
  }
  EXPECT_GT(names, 0) << "the town's names on the map";
}

INSTANTIATE_TEST_SUITE_P(
    DesktopLanguages, InterfaceLanguageTest,
    ::testing::Values(TLanguageCase{"RussianLang", kLarge, "LANG", "ru_RU.UTF-8", "", "", 0},
                      TLanguageCase{"UkrainianLcAll", kSmall, "LC_ALL", "uk_UA.UTF-8", "", "", 1},
                      TLanguageCase{"EnglishLang", kLarge, "LANG", "en_US.UTF-8", "", "", 2},
                      TLanguageCase{"RussianSetting", kSmall, "GNX_LANGUAGE", "ru", "", "", 0},
                      TLanguageCase{"UkrainianPlatformIni", kLarge, "LANG", "en_US.UTF-8", "language = uk\n", "", 1},
                      TLanguageCase{"SwitchedToUkrainian", kSmall, "", "", "", "uk", 1}),
    [](const ::testing::TestParamInfo<TLanguageCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class WindowsScreenTest : public WindowsTest, public ::testing::WithParamInterface<TScreen> {};

// --- the title strip ---

// Each tool started from a menu names itself in the shell's strip at once, with the OK
// button beside it: the command bar that comes with the tool never takes the
// activation from the frame. Placing a waypoint asks in a dialog under the
// waypoint's own title.
TEST_P(WindowsScreenTest, EveryToolFromAMenuNamesItselfInTheTitleStripAtOnce) {
  const TScreen& s = GetParam();
  UseScreen(s);
  const struct {
    const char* shot;
    int button;
    TMenuItem item;
    std::u16string title;
  } tools[] = {
      {"about", kMenuButton, {0}, u"Quorlan"},           {"legend", kMapButton, kLegendItem, u"Map legend"},
      {"browsing", kMapButton, kBrowsingItem, u"Map browsing"}, {"search", kFindButton, {0}, u"Settlement search"},
      {"selected", kSelectedButton, {0}, u"Selected objects"}, {"points", kRouteButton, {2}, u"Route points"},
  };
  // Each tool's second button is "Map...", which brings the map tool back. The shot is
  // taken once the tool's choice has been handled, without waiting for its title: the
  // title showing at once is what is checked.
  CScript script(s);
  script.Started();
  for (const auto& t : tools)
    script.Menu(t.button, t.item).Shot(m_Folder + "/title-" + t.shot + ".png").Press(kMapButton).MapDrawn();
  const std::string waypoint = m_Folder + "/title-waypoint.png";
  script.Menu(kNotepadButton, {0}).Tap(s.Middle()).DialogShown().Shot(waypoint).Key(27).DialogGone();
  ASSERT_TRUE(Play(script, waypoint));
  for (const auto& t : tools) {
    SCOPED_TRACE(t.shot);
    const TPicture shot = Read(m_Folder + "/title-" + t.shot + ".png");
    EXPECT_TRUE(TitleShows(shot, t.title)) << "the tool's name";
    EXPECT_TRUE(TitleHasOk(shot)) << "the OK button";
  }
  const TPicture asked = Read(waypoint);
  EXPECT_TRUE(TitleShows(asked, u"Waypoint attributes"));
  EXPECT_FALSE(TitleShows(asked, u"Start by current object"));
}

// --- menus by their button ---

struct TBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

// Where two shots differ between rows top and bottom.
TBox Differing(const TPicture& a, const TPicture& b, int top, int bottom) {
  TBox box;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// Each command menu of the map tool rises from just above the button pressed, at that
// button's left (or as far left as it must to stay on the screen), stays below the
// task bar and leaves the command bar as it was but for the pressed button; the route
// menu, taller than the room above most buttons, slides down beside the bar instead
// of covering it.
TEST_P(WindowsScreenTest, EachCommandMenuRisesAboveItsButtonAndNeverCoversTheBars) {
  const TScreen& s = GetParam();
  UseScreen(s);
  const int buttons[] = {kMenuButton, kMapButton, kFindButton, kNotepadButton, kSelectedButton, kRouteButton, kGpsButton};
  const std::string start = m_Folder + "/menu-start.png";
  CScript script(s);
  script.Started().Shot(start);
  for (int b : buttons)
    script.OpenMenu(b).Shot(m_Folder + "/menu-" + std::to_string(b) + ".png").Key(27).Line("wait_gone #32768\nwait_idle");
  const std::string last = m_Folder + "/menu-" + std::to_string(kGpsButton) + ".png";
  ASSERT_TRUE(Play(script, last));
  const TPicture before = Read(start);
  for (int b : buttons) {
    SCOPED_TRACE(b);
    const TPicture shot = Read(m_Folder + "/menu-" + std::to_string(b) + ".png");
    const TBox menu = Differing(before, shot, 0, s.BarTop());
    ASSERT_FALSE(menu.Empty()) << "a menu";
    const int x = s.S(10) + b * s.S(24);
    EXPECT_GE(menu.top, s.TaskBarBottom()) << "below the task bar";
    EXPECT_GE(menu.bottom, s.BarTop() - s.S(3)) << "down to the bar";
    EXPECT_LE(menu.left, x) << "from the button's left";
    EXPECT_TRUE(menu.left >= x - s.S(24) || menu.right >= s.width - 2)
        << "at the button, or pushed onto the screen (its last column may match the map's)";
    EXPECT_GT(menu.right - menu.left, s.S(150)) << "a menu's width";
    const TBox bar = Differing(before, shot, s.BarTop(), s.height);
    EXPECT_TRUE(bar.Empty() || (bar.left >= x - s.S(24) && bar.right <= x + s.S(24))) << "only the pressed button changed";
  }
}

// --- modes that show ---

constexpr uint32_t kCheckedFill = 0xB5BED6;  // a checked bar button's face
constexpr uint32_t kBarFace = 0xC0C0C0, kTaskBarBlue = kTaskBarNavy;

// The bar buttons drawn checked, by index.
std::vector<int> CheckedButtons(const TPicture& shot, const TScreen& s) {
  std::vector<int> checked;
  for (int i = 0; i * s.S(24) < s.width; ++i) {
    int fill = 0;
    for (int y = s.BarTop(); y < s.height; ++y)
      for (int x = i * s.S(24); x < std::min(s.width, (i + 1) * s.S(24)); ++x) fill += shot.At(x, y) == kCheckedFill;
    if (fill > s.S(24) * s.S(26) / 4) checked.push_back(i);
  }
  return checked;
}

// The zoom buttons show the mode in force, one at most: each tap checks its own and
// takes the other's check, a second tap on the checked one leaves both unchecked.
// Full screen leaves no bar and no strip of the closed menu behind, and a double tap
// on the map brings both bars back.
TEST_P(WindowsScreenTest, TheModeInForceShowsAloneAndFullScreenLeavesNothingBehind) {
  const TScreen& s = GetParam();
  UseScreen(s);
  auto shot = [&](const char* name) { return "shot " + m_Folder + "/mode-" + name + ".png\n"; };
  const std::string last = m_Folder + "/mode-back.png";
  // The zoom out button twice: two taps of their own, not a double tap.
  ASSERT_TRUE(Play(CScript(s)
                       .Started()
                       .Press(kZoomInButton)
                       .Line(shot("in"))
                       .Press(kZoomOutButton)
                       .Line(shot("out"))
                       .Apart()
                       .Press(kZoomOutButton)
                       .Line(shot("none"))
                       .Menu(kMapButton, kFullScreenItem)
                       .MapDrawn()
                       .Line(shot("full"))
                       .DoubleTap(s.Middle())
                       .MapDrawn()
                       .Line(shot("back")),
                   last));
  auto read = [&](const char* name) { return Read(m_Folder + "/mode-" + name + ".png"); };
  EXPECT_EQ(CheckedButtons(read("in"), s), std::vector<int>{kZoomInButton});
  EXPECT_EQ(CheckedButtons(read("out"), s), std::vector<int>{kZoomOutButton});
  EXPECT_EQ(CheckedButtons(read("none"), s), std::vector<int>{});
  const TPicture full = read("full"), back = read("back");
  // The frame's own one-pixel border round the screen aside, nothing of the bars or
  // of the menu is left in their strips.
  auto inside = [&](uint32_t colour, int top, int bottom) {
    int n = 0;
    for (int y = std::max(top, 1); y < std::min(bottom, s.height - 1); ++y)
      for (int x = 1; x < s.width - 1; ++x) n += full.At(x, y) == colour;
    return n;
  };
  EXPECT_EQ(inside(kBarFace, s.BarTop(), s.height), 0) << "no bar, no menu strip";
  EXPECT_EQ(inside(kTaskBarBlue, 0, s.TaskBarBottom()), 0) << "no task bar";
  EXPECT_GT(full.Count(Rgb(demomap::kStreetPen), 0, s.height), 100) << "the map";
  EXPECT_GT(back.Count(kBarFace, s.BarTop(), s.height), s.width * s.S(26) / 3) << "the command bar is back";
  EXPECT_GT(back.Count(kTaskBarBlue, 0, s.TaskBarBottom()), s.width * s.S(26) / 2) << "the task bar is back";
}

// --- pictures ---

// The map tool's first screen: each bar button shows its theme icon in its tool
// family's colour (tools/art/src/theme_table.cpp), the start button the project's
// compass rose (resources/platform/art.txt) and nothing of a vendor's four panes.
TEST_P(WindowsScreenTest, TheFirstScreenShowsTheThemesIconsAndTheProjectsCompass) {
  const TScreen& s = GetParam();
  UseScreen(s);
  const std::string first = m_Folder + "/first-" + s.name + ".png";
  ASSERT_TRUE(Play(CScript(s).Started().Shot(first), first));
  const TPicture shot = Read(first);
  constexpr uint32_t kProgramGrey = 0x303030, kMapBlue = 0x1F4FA8, kSelectionPurple = 0x7030A0,
                     kRoutesGreen = 0x207030, kGpsAmber = 0xA04E00;
  // Menu, Map, Zoom in, Zoom out, Distance, Find objects, Notepad, Selected objects,
  // Find routes, GPS.
  const uint32_t tints[] = {kProgramGrey, kMapBlue,         kMapBlue,     kMapBlue,  kMapBlue,
                            kMapBlue,     kGpsAmber,        kSelectionPurple, kRoutesGreen, kGpsAmber};
  for (int i = 0; i < 10; ++i) {
    int n = 0, white = 0;
    for (int y = s.BarTop(); y < s.height; ++y)
      for (int x = i * s.S(24); x < (i + 1) * s.S(24); ++x) {
        n += shot.At(x, y) == tints[i];
        white += shot.At(x, y) == 0xFFFFFF;
      }
    // An icon of 16 pixels drawn at the screen's density: a shape of some pixels, and
    // no white initials on a tile (the key colour white is never drawn).
    EXPECT_GE(n, 12 * s.S(1) * s.S(1)) << "button " << i << "'s icon";
    EXPECT_LT(white, 2 * s.S(24)) << "button " << i;
  }
  int red = 0, rose = 0, vendor = 0;
  for (int y = 0; y < s.TaskBarBottom(); ++y)
    for (int x = 0; x < s.S(26); ++x) {
      const uint32_t c = shot.At(x, y);
      red += c == 0xE04040;
      rose += c == 0xFFFFFF || c == 0xF0F0F0;
      vendor += c == 0xF05022 || c == 0x7FBA00 || c == 0x00A4EF || c == 0xFFB900;
    }
  EXPECT_GE(red, 6 * s.S(1) * s.S(1)) << "the compass needle's north";
  EXPECT_GE(rose, 20 * s.S(1) * s.S(1)) << "the compass ring";
  EXPECT_EQ(vendor, 0) << "no vendor's panes";
}

INSTANTIATE_TEST_SUITE_P(BothScreens, WindowsScreenTest, ::testing::Values(kLarge, kSmall),
                         [](const ::testing::TestParamInfo<TScreen>& info) {
                           return std::string(info.param.name[0] == '4' ? "Large" : "Small");
                         });

// --- the administration tool ---

// A folder without any map: the program opens the administration tool.
class AdministrationScreenTest : public WindowsTest, public ::testing::WithParamInterface<TScreen> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  // The computer is the tree's first row, just below the task bar.
 public:
  static std::string TapComputer(const TScreen& s) { return CScript(s).Tap(s.P(50, 26 + 7)); }
};

// The administration tool's bar buttons, by index (each S(24) wide from the left).
constexpr int kOpenMapButton = 1, kRegisterButton = 2, kNewMapButton = 3, kNewLayerButton = 4,
              kPropertiesButton = 5, kDeleteButton = 6;

// How many pixels of the bar button at index are none of the shades the bar draws a
// face, an edge or an etched picture in: a button that cannot act has none.
int OwnColours(const TPicture& p, const TScreen& s, int index) {
  const uint32_t shades[] = {Rgb(GetSysColor(COLOR_BTNFACE)), Rgb(GetSysColor(COLOR_BTNSHADOW)),
                             Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)), Rgb(GetSysColor(COLOR_3DDKSHADOW)),
                             Rgb(GetSysColor(COLOR_3DLIGHT))};
  int n = 0;
  for (int y = s.BarTop(); y < s.height; ++y)
    for (int x = index * s.S(24); x < (index + 1) * s.S(24); ++x)
      n += std::find(std::begin(shades), std::end(shades), p.At(x, y)) == std::end(shades);
  return n;
}

// With nothing selected and with "My computer" selected, the buttons that cannot act
// there (open map, new map, new layer, properties, delete) are drawn disabled, their
// pictures etched in the bar's shades; "Register database" can act on the computer
// and shows its picture's own colours then.
TEST_P(AdministrationScreenTest, ButtonsThatCannotActOnTheComputerAreDrawnDisabled) {
  const TScreen& s = GetParam();
  UseScreen(s);
  const std::string start = m_Folder + "/admin-start.png", computer = m_Folder + "/admin-computer.png";
  ASSERT_TRUE(
      Play(CScript(s).Started(false).Shot(start).Text() + TapComputer(s) + CScript(s).Shot(computer).Text(), computer));
  const TPicture before = Read(start), after = Read(computer);
  for (int b : {kOpenMapButton, kRegisterButton, kNewMapButton, kNewLayerButton, kPropertiesButton, kDeleteButton})
    EXPECT_EQ(OwnColours(before, s, b), 0) << "nothing selected: button " << b;
  for (int b : {kOpenMapButton, kNewMapButton, kNewLayerButton, kPropertiesButton, kDeleteButton})
    EXPECT_EQ(OwnColours(after, s, b), 0) << "the computer: button " << b;
  EXPECT_GT(OwnColours(after, s, kRegisterButton), 20) << "registering can act on the computer";
}

// Where the registration dialog, centred on the screen, has its list's first file and
// its OK button.
struct TRegistrationDialog {
  int fileX, fileY, okX, okY;
};
TRegistrationDialog RegistrationDialogOn(const TScreen& s) {
  return s.dpi == 192 ? TRegistrationDialog{120, 258, 110, 502} : TRegistrationDialog{60, 126, 50, 262};
}

struct TRefusalCase {
  const char* name;
  TScreen screen;
  const char* language;
  const char* caption;
  const char* text;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.name; }

class AdministrationRefusalTest : public WindowsTest, public ::testing::WithParamInterface<TRefusalCase> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
};

// A file of "db" made beside another system database (the town of another program
// folder), registered from the computer: the refusal says why in a message box in the
// interface language, which the headless screen reports on stderr.
TEST_P(AdministrationRefusalTest, RegisteringADatabaseOfAnotherSystemDatabaseSaysWhy) {
  const TScreen& s = GetParam().screen;
  UseScreen(s, std::string("language = ") + GetParam().language + "\n");
  const std::string other = m_Temp->path() + "/Other";
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(gnx::testing::LayOutProgramFolder(other, GNX_PROGRAM_BIN, {}, error)) << error;
  ASSERT_EQ(std::system(("'" + std::string(GNX_DEMOMAP_TOOL) + "' --language en '" + other + "' 2>/dev/null").c_str()), 0);
  ASSERT_EQ(mkdir((m_Folder + "/db").c_str(), 0755), 0);
  ASSERT_EQ(std::system(("cp '" + other + "/DemoTown.gnx' '" + m_Folder + "/db/Foreign.gnx'").c_str()), 0);
  const TRegistrationDialog d = RegistrationDialogOn(s);
  const std::string asked = m_Folder + "/register-asked.png", refused = m_Folder + "/register-refused.png";
  const std::string errors = m_Folder + "/errors.txt";
  // The refusal's box answers at once on the headless screen, inside OK's tap.
  const pid_t pid = Start(CScript(s).Started(false).Text() + AdministrationScreenTest::TapComputer(s) +
                              CScript(s)
                                  .Press(kRegisterButton)
                                  .DialogShown()
                                  .Tap({d.fileX, d.fileY})
                                  .Shot(asked)
                                  .Tap({d.okX, d.okY})
                                  .Shot(refused)
                                  .Text(),
                          "", errors);
  const bool shot = WaitFor(refused, 120);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  ASSERT_TRUE(shot);
  const std::string box = std::string("[") + GetParam().caption + "] " + GetParam().text + "\n";
  EXPECT_EQ(CountOf(ReadText(errors), box), 1) << ReadText(errors);
  EXPECT_EQ(CountOf(ReadText(errors), "] "), 1) << "one box, not the base identifier the copy shares";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AdministrationRefusalTest,
    ::testing::Values(
        TRefusalCase{"LargeEnglish", kLarge, "en", "Attention", "The database was made for another system database"},
        TRefusalCase{"SmallRussian", kSmall, "ru", "Внимание", "База данных создана для другой системной базы данных"},
        TRefusalCase{"SmallUkrainian", kSmall, "uk", "Увага", "База даних створена для іншої системної бази даних"}),
    [](const ::testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(BothScreens, AdministrationScreenTest, ::testing::Values(kLarge, kSmall),
                         [](const ::testing::TestParamInfo<TScreen>& info) {
                           return std::string(info.param.name[0] == '4' ? "Large" : "Small");
                         });

}  // namespace

namespace {

// --- help ---

struct THelpCase {
  const char* name;
  TScreen screen;
  const char* language;  // the town switched to it (made in English)
  bool inFile;           // the opener named in platform.ini, else in GNX_BROWSEROPENER
};

void PrintTo(const THelpCase& c, std::ostream* os) { *os << c.name; }

class HelpTest : public WindowsTest, public ::testing::WithParamInterface<THelpCase> {};

// "Help..." of the Menu button hands the browser opener the map window's help page in
// the interface language, as its one argument, and the program carries on.
TEST_P(HelpTest, HelpOpensTheMapWindowsPageInTheInterfaceLanguage) {
  const THelpCase& c = GetParam();
  const std::string opener = m_Folder + "/record-opener", opened = m_Folder + "/opened.txt";
  std::ofstream(opener) << "#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << opened
                        << ".part' && mv '" << opened << ".part' '" << opened << "'\n";
  ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
  UseScreen(c.screen, c.inFile ? "BrowserOpener = " + opener + "\n" : std::string());
  if (!c.inFile) m_Environment.emplace_back("GNX_BROWSEROPENER", opener);
  if (std::string(c.language) != "en") {
    ASSERT_EQ(std::system((std::string("'") + GNX_DEMOMAP_TOOL + "' --set-language " + c.language + " '" + m_Folder +
                           "' >/dev/null")
                              .c_str()),
              0);
  }
  const TScreen& s = c.screen;
  constexpr int kHelpItem = 1;  // the Menu button's menu: "About...", "Help...", "Exit"
  const std::string before = m_Folder + "/help-before.png", after = m_Folder + "/help-after.png";
  ASSERT_TRUE(Play(CScript(s).Started().Shot(before).Menu(kMenuButton, TMenuItem{kHelpItem}).File(opened).Shot(after),
                   after));
  // The page of the program folder (the case's own, a folder of links to the build),
  // not of the build's folder its program links to.
  const std::string page = m_Folder + "/help/" + c.language + "/quor210.htm";
  EXPECT_EQ(ReadText(opened), "1\n" + page + "\n");
  EXPECT_TRUE(Exists(page));
  // The menu closed, and the screen is as it was before the tap.
  const TPicture first = Read(before), last = Read(after);
  EXPECT_TRUE(first.pixels == last.pixels);
}

INSTANTIATE_TEST_SUITE_P(ScreensAndLanguages, HelpTest,
                         ::testing::Values(THelpCase{"LargeRussian", kLarge, "ru", true},
                                           THelpCase{"SmallUkrainian", kSmall, "uk", false},
                                           THelpCase{"LargeEnglish", kLarge, "en", false},
                                           THelpCase{"SmallEnglish", kSmall, "en", true}),
                         [](const ::testing::TestParamInfo<THelpCase>& info) { return std::string(info.param.name); });

}  // namespace
