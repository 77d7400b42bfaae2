// Typing in the interface's language: a settlement's first letters typed into the
// settlement search through the soft input panel's keys (in each language, at both
// screens) and on the desktop's keyboard with a Ukrainian layout, and the settlement
// they select.
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/xvfb.h"
#include "program_harness.h"
#include "screen_places.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace gnx_e2e {
namespace {

struct TTyping {
  const char* language;
  TScreen screen;
  const char* title;              // the settlement search's
  std::vector<const char*> keys;  // the panel's keys tapped, by their captions
  const char* typed;              // what the name edit then reads
  const char* settlement;         // the first settlement of that name
  const char* row;                // its row in the list
};

void PrintTo(const TTyping& t, std::ostream* os) { *os << t.language << "-" << t.screen.name; }

// A town in the case's language at the case's screen, the program to be started in it.
class TypingProgramTest : public ProgramTest {
 protected:
  bool MakesItsOwnTown() const override { return true; }

  void MakeTown(const TTyping& t) {
    std::ofstream(m_Folder + "/platform.ini")
        << "ScreenWidth = " << t.screen.width << "\nScreenHeight = " << t.screen.height << "\nDpi = " << t.screen.dpi
        << "\n";
    const std::string bare = "env -u LANG -u LC_ALL -u LC_MESSAGES -u GNX_LANGUAGE ";
    ASSERT_EQ(
        std::system(
            (bare + "'" + GNX_DEMOMAP_TOOL + "' --language " + t.language + " '" + m_Folder + "' 2>/dev/null").c_str()),
        0);
    m_Unset = {"LANG", "LC_ALL", "LC_MESSAGES"};
    m_Environment.emplace_back("GNX_LANGUAGE", t.language);
  }

  // The settlement search, its name edit tapped.
  static CScript SearchOpened(const TTyping& t) {
    const TScreen& s = t.screen;
    return CScript(s).Started().Menu(kFindButton, {0}).Titled(t.title).Tap(s.P(120, 157));
  }
};

class TypingTest : public TypingProgramTest, public ::testing::WithParamInterface<TTyping> {};

// The panel comes up over the screen's bottom at the bar's button, its keys type the
// letters into the name edit, and once it is down again the list, laid out anew below
// the edit, shows the settlement's row.
TEST_P(TypingTest, ASettlementsFirstLettersTypedOnTheInputPanelSelectIt) {
  const TTyping& t = GetParam();
  MakeTown(t);
  const TScreen& s = t.screen;
  const std::string panel = m_Folder + "/typing-" + t.language + "-" + s.name + "-panel.png",
                    typed = m_Folder + "/typing-" + t.language + "-" + s.name + "-typed.png",
                    hidden = m_Folder + "/typing-" + t.language + "-" + s.name + "-hidden.png";
  // The bar's input-panel button, at its right end.
  const TPlace button{s.width - s.S(13), s.BarTop() + s.S(13)};
  CScript script = SearchOpened(t).Tap(button).Shot(panel);
  script.Line("texts " + m_Folder + "/opened.txt");
  for (const char* key : t.keys) script.Line(std::string("tap_text ") + key + "\nwait_idle");
  script.Shows(t.typed).Shot(typed).Tap(button).Shot(hidden);
  script.Line("texts " + m_Folder + "/lowered.txt");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(m_Folder + "/lowered.txt", 120)) << "no picture";
  TPicture up, down;
  ASSERT_TRUE(ReadPng(panel, up) && ReadPng(hidden, down));
  // The panel over the screen's bottom above the bar while it is up, gone once it is down.
  const int panelTop = s.BarTop() - s.S(80);
  auto keys = [&](const TPicture& p) { return p.Count(0xFFFFFF, panelTop, s.BarTop()); };
  EXPECT_GT(keys(up), s.width * s.S(80) / 4) << "the panel's keys";
  EXPECT_LT(keys(down), keys(up) / 4) << "the panel is gone";
  EXPECT_NE(ReadText(m_Folder + "/lowered.txt").find(std::string("\"") + t.row + "\""), std::string::npos);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, TypingTest,
                         ::testing::Values(TTyping{"ru",
                                                   kLarge,
                                                   "Поиск населенного пункта",
                                                   {"⇧", "С", "о", "с"},
                                                   "Сос",
                                                   "Сосновка",
                                                   "Сосновка (Боровой - Северная)"},
                                           TTyping{"uk",
                                                   kLarge,
                                                   "Пошук населеного пункту",
                                                   {"⇧", "С", "о", "с"},
                                                   "Сос",
                                                   "Соснівка",
                                                   "Соснівка (Боровий - Північна)"},
                                           TTyping{"en",
                                                   kLarge,
                                                   "Settlement search",
                                                   {"⇧", "S", "o", "s"},
                                                   "Sos",
                                                   "Sosnivka",
                                                   "Sosnivka (Borovyi - Northern)"},
                                           TTyping{"ru",
                                                   kSmall,
                                                   "Поиск населенного пункта",
                                                   {"⇧", "С", "о", "с"},
                                                   "Сос",
                                                   "Сосновка",
                                                   "Сосновка (Боровой - Северная)"},
                                           TTyping{"uk",
                                                   kSmall,
                                                   "Пошук населеного пункту",
                                                   {"⇧", "С", "о", "с"},
                                                   "Сос",
                                                   "Соснівка",
                                                   "Соснівка (Боровий - Північна)"},
                                           TTyping{"en",
                                                   kSmall,
                                                   "Settlement search",
                                                   {"⇧", "S", "o", "s"},
                                                   "Sos",
                                                   "Sosnivka",
                                                   "Sosnivka (Borovyi - Northern)"}),
                         [](const ::testing::TestParamInfo<TTyping>& info) {
                           return std::string(info.param.language) +
                                  (info.param.screen.width == 480 ? "Large" : "Small");
                         });

// The program's one window on the desktop.
Window ProgramWindow(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// On a desktop whose keyboard has the Ukrainian layout, the keys of "Сос" typed on the
// program's window (as a person's keyboard presses them) reach the name edit.
TEST_F(TypingProgramTest, OnADesktopWithAUkrainianLayoutTheKeyboardTypesCyrillicIntoTheSearch) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v setxkbmap >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or setxkbmap is not available";
  const TTyping t{"uk", kLarge, "Пошук населеного пункту", {}, "Сос", "Соснівка", "Соснівка (Боровий - Північна)"};
  MakeTown(t);
  platform::testing::Xvfb server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  ASSERT_EQ(std::system(("setxkbmap -display " + server.name() + " ua").c_str()), 0);
  const std::string opened = m_Folder + "/desktop-opened.png", typed = m_Folder + "/desktop-typed.png",
                    pressed = m_Folder + "/keys-pressed";
  const pid_t pid = Start(SearchOpened(t).Shot(opened).File(pressed).Shows(t.typed).Shot(typed), server.name());
  ASSERT_TRUE(WaitFor(opened, 90)) << "no picture";
  Display* keyboard = XOpenDisplay(server.name().c_str());
  ASSERT_NE(keyboard, nullptr);
  const Window window = ProgramWindow(keyboard);
  ASSERT_NE(window, 0u);
  XSetInputFocus(keyboard, window, RevertToParent, CurrentTime);
  const KeyCode shift = XKeysymToKeycode(keyboard, XK_Shift_L), es = XKeysymToKeycode(keyboard, XK_Cyrillic_es),
                o = XKeysymToKeycode(keyboard, XK_Cyrillic_o);
  ASSERT_TRUE(es != 0 && o != 0) << "no Cyrillic keys in the layout";
  auto press = [&](KeyCode code) {
    XTestFakeKeyEvent(keyboard, code, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, code, False, CurrentTime);
  };
  XTestFakeKeyEvent(keyboard, shift, True, CurrentTime);
  press(es);
  XTestFakeKeyEvent(keyboard, shift, False, CurrentTime);
  press(o);
  press(es);
  XSync(keyboard, False);
  XCloseDisplay(keyboard);
  std::ofstream(pressed) << "pressed\n";
  EXPECT_TRUE(WaitFor(typed, 90)) << "the name edit never read " << t.typed;
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

}  // namespace
}  // namespace gnx_e2e
