// The program's windows as a person meets them, at both screen sizes: the interface in
// the desktop's language, the title strip naming the tool at once, the command menus
// rising above their button without covering the bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "program_harness.h"
#include "screen_text.h"

using namespace gnx_e2e;

namespace {

struct TScreen {
  const char* name;
  int width, height, dpi;
  int S(int v96) const { return v96 * dpi / 96; }
  // The command bar along the bottom and the task bar along the top.
  int BarTop() const { return height - S(26); }
  int TaskBarBottom() const { return S(26); }
  // A tap on the bar's button at index (its buttons S(24) wide from S(0)... at the
  // left: the first button's middle at S(10)).
  std::string TapButton(int index) const {
    return "tap " + std::to_string(S(10) + index * S(24)) + " " + std::to_string(BarTop() + S(10)) +
           "\nwait 800\nwait_idle\n";
  }
  // A tap on the open menu's item (0 the first), counted at S(30) an item from its top,
  // with no separator above it.
  std::string TapItem(int item) const {
    return "tap_menu " + std::to_string(S(50)) + " " + std::to_string(1 + item * S(30) + S(15)) +
           "\nwait 1500\nwait_idle\n";
  }
};
constexpr TScreen kLarge{"480x640", 480, 640, 192}, kSmall{"240x320", 240, 320, 96};

// The bar buttons of the map tool, by index.
constexpr int kMenuButton = 0, kMapButton = 1, kFindButton = 5, kNotepadButton = 6, kSelectedButton = 7,
              kRouteButton = 8, kGpsButton = 9;
// "Map legend..." is the fifth item of the map button's menu.
constexpr int kLegendItem = 4;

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
  const std::string tool = std::string("'") + GNX_DEMOMAP_TOOL + "'";
  ASSERT_EQ(std::system((bare + (*c.switchTo ? "" : desktop) + " " + tool + " '" + m_Folder + "' 2>/dev/null").c_str()), 0);
  if (*c.switchTo)
    ASSERT_EQ(std::system((bare + tool + " --set-language " + c.switchTo + " '" + m_Folder + "'").c_str()), 0);
  m_Unset = {"LANG", "LC_ALL", "LC_MESSAGES", "GNX_LANGUAGE"};
  if (*c.variable) m_Environment.emplace_back(c.variable, c.value);
  const std::string start = m_Folder + "/language-start.png", legend = m_Folder + "/language-legend.png";
  const TScreen& s = c.screen;
  ASSERT_TRUE(Play("wait 2000\nwait_idle\nshot " + start + "\n" + s.TapButton(kMapButton) + s.TapItem(kLegendItem) +
                       "shot " + legend + "\n",
                   legend));
  const TPicture first = Read(start), shown = Read(legend);
  EXPECT_TRUE(TitleShows(first, PartOf(kProgram, c.language))) << "the program's name";
  for (int other = 0; other < 3; ++other) {
    const std::u16string title = PartOf(kLegend, other);
    EXPECT_EQ(TitleShows(shown, title), other == c.language) << "the legend's title in language " << other;
  }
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
