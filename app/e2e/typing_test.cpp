// Typing in the interface's language: a settlement's and a street's first letters typed
// through the soft input panel's keys (in each language, at both screens) and on the
// desktop's keyboard with a Ukrainian layout, the rows they select shown above the
// panel, and a tap into the name edit that lets the next letters replace its text; the
// waypoint dialog's name typed over the same way.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/xvfb.h"
#include "program_harness.h"
#include "screen_places.h"
#include "texts_file.h"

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
  const char* row;                // the first settlement of that name: its row in the list
  const char* addresses;          // the address search's tab
  std::vector<const char*> streetKeys;
  const char* street;  // what the street edit then reads, the start of its row
  std::vector<const char*> againKeys;
  const char* again;     // what the name edit reads once they replaced its text
  const char* againRow;  // the settlement they select
};

void PrintTo(const TTyping& t, std::ostream* os) { *os << t.language << "-" << t.screen.name; }

// The cases' texts in each language; the screens come with the cases.
// clang-format off
const TTyping kLanguages[] = {
    {"ru", kLarge, "Поиск населенного пункта", {"⇧", "С", "о", "с"}, "Сос", "Сосновка (Боровой - Северная)", "Адреса",
     {"⇧", "С", "а", "д"}, "Сад", {"⇧", "Л", "у"}, "Лу", "Луговое (Приречный - Южная)"},
    {"uk", kLarge, "Пошук населеного пункту", {"⇧", "С", "о", "с"}, "Сос", "Соснівка (Боровий - Північна)", "Адреси",
     {"⇧", "С", "а", "д"}, "Сад", {"⇧", "Л", "у"}, "Лу", "Лугове (Прирічний - Південна)"},
    {"en", kLarge, "Settlement search", {"⇧", "S", "o", "s"}, "Sos", "Sosnivka (Borovyi - Northern)", "Addresses",
     {"⇧", "S", "a", "d"}, "Sad", {"⇧", "L", "u"}, "Lu", "Luhove (Pryrichnyi - Southern)"},
};
// clang-format on

std::vector<TTyping> EachLanguageOnBothScreens() {
  std::vector<TTyping> cases;
  for (const TScreen& screen : {kLarge, kSmall})
    for (TTyping t : kLanguages) {
      t.screen = screen;
      cases.push_back(t);
    }
  return cases;
}

// The control ids of the settlement list and of the address search's street list.
constexpr int kSettlementListID = 519, kStreetListID = 257;

// The colours of a search list in a shot: its frame, the chosen row, a check box's
// frame and inside.
constexpr uint32_t kListFrame = 0x000000, kChosenRow = 0xC0C0C0, kBoxFrame = 0x404040, kBoxInside = 0xFFFFFE;

// A search list as a shot shows it above a line (the input panel's top): between the
// two black lines of its frame down the column of its rows' left margin, how many rows
// fit whole (their pitch from the tops of their check boxes) and whether the chosen row
// is among them whole.
struct TListShown {
  int rows = 0;
  bool chosenWhole = false;
};

TListShown ListShown(const TPicture& p, const TScreen& s, int above, int left = 0) {
  const int x = left + s.S(5), box = left + s.S(13);
  int bottom = above - 1;
  while (bottom > 0 && p.At(x, bottom) != kListFrame) --bottom;
  int top = bottom - 1;
  while (top > 0 && p.At(x, top) != kListFrame) --top;
  std::vector<int> boxes;
  for (int y = top + 1; y + s.S(2) < bottom; ++y)
    if (p.At(box, y) == kBoxFrame && p.At(box, y - 1) != kBoxFrame && p.At(box, y + s.S(2)) == kBoxInside)
      boxes.push_back(y);
  TListShown shown;
  if (boxes.size() < 2) return shown;
  const int pitch = boxes[1] - boxes[0];
  shown.rows = (bottom - top - 1) / pitch;
  int first = -1, last = -1;
  for (int y = top + 1; y < bottom; ++y)
    if (p.At(x, y) == kChosenRow) {
      if (first < 0) first = y;
      last = y;
    }
  shown.chosenWhole = first >= 0 && last - first + 1 == pitch;
  return shown;
}

// The rows a list (its control id) drew in a fresh paint, from the texts recorded.
std::vector<std::string> RowsDrawn(const std::string& texts, int id) {
  std::vector<std::string> rows;
  for (const TLine& l : ReadLines(texts))
    if (l.kind == "drawn" && l.window_class == "CGridCtrl2" && l.id == id) rows.push_back(l.utf8);
  return rows;
}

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
  // The bar's input-panel button, at its right end.
  static TPlace PanelButton(const TScreen& s) { return {s.width - s.S(13), s.BarTop() + s.S(13)}; }
  // The panel's top, over the screen's bottom above the bar.
  static int PanelTop(const TScreen& s) { return s.BarTop() - s.S(80); }
  static CScript& TypeOnPanel(CScript& script, const std::vector<const char*>& keys) {
    for (const char* key : keys) script.Line(std::string("tap_text ") + key + "\nwait_idle");
    return script;
  }
  // The texts drawn from here on go to the record the next Look keeps.
  CScript& Mark(CScript& script, const std::string& name) {
    return script.Line("texts " + m_Folder + "/before-" + name + ".txt");
  }
  // The screen into a shot, and the texts drawn since the Mark into a record (a list's
  // rows are drawn when it is filled, scrolled or laid out anew, not when it is shown
  // again: a fresh paint copies the list's picture and brings no texts).
  std::string Look(CScript& script, const TTyping& t, const std::string& name) {
    const std::string at = m_Folder + "/typing-" + t.language + "-" + t.screen.name + "-" + name;
    script.Shot(at + ".png").Line("texts " + at + ".txt");
    return at;
  }
  // A list above the panel shows the row chosen whole and at least two more.
  void ExpectChosenInView(const std::string& at, const TTyping& t, int id, const std::string& row, int left = 0) {
    SCOPED_TRACE(at);
    TPicture shot;
    ASSERT_TRUE(ReadPng(at + ".png", shot));
    const TListShown shown = ListShown(shot, t.screen, PanelTop(t.screen), left);
    EXPECT_GE(shown.rows, 3) << "whole rows in view";
    EXPECT_TRUE(shown.chosenWhole) << "the chosen row";
    const std::vector<std::string> rows = RowsDrawn(at + ".txt", id);
    EXPECT_GE(rows.size(), 3u);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(row, 0) == 0; }))
        << row << " among the rows drawn";
  }
};

class TypingTest : public TypingProgramTest, public ::testing::WithParamInterface<TTyping> {};

// The panel comes up over the screen's bottom at the bar's button, its keys type the
// letters into the name edit, and the list, laid out anew above the panel, shows the
// settlement's row whole with two more; so it does again once the panel went down and
// came up again.
TEST_P(TypingTest, ASettlementsFirstLettersTypedOnTheInputPanelSelectIt) {
  const TTyping& t = GetParam();
  MakeTown(t);
  const TScreen& s = t.screen;
  const std::string panel = m_Folder + "/typing-" + t.language + "-" + s.name + "-panel.png",
                    hidden = m_Folder + "/typing-" + t.language + "-" + s.name + "-hidden.png";
  CScript script = SearchOpened(t).Tap(PanelButton(s)).Shot(panel);
  TypeOnPanel(Mark(script, "typed"), t.keys).Shows(t.typed);
  const std::string typed = Look(script, t, "typed");
  script.Tap(PanelButton(s)).Shot(hidden);
  Mark(script, "raised").Tap(PanelButton(s));
  const std::string raised = Look(script, t, "raised");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(raised + ".txt", 120)) << "no picture";
  TPicture up, down;
  ASSERT_TRUE(ReadPng(panel, up) && ReadPng(hidden, down));
  // The panel over the screen's bottom above the bar while it is up, gone once it is down.
  auto keys = [&](const TPicture& p) { return p.Count(0xFFFFFF, PanelTop(s), s.BarTop()); };
  EXPECT_GT(keys(up), s.width * s.S(80) / 4) << "the panel's keys";
  EXPECT_LT(keys(down), keys(up) / 4) << "the panel is gone";
  for (const std::string& at : {typed, raised}) ExpectChosenInView(at, t, kSettlementListID, t.row);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// The address search with the panel up: a street's first letters typed into the street
// edit (which the tab gives the focus) select its row, shown whole with two more.
TEST_P(TypingTest, AStreetsFirstLettersTypedOnTheInputPanelShowItsRowWithTwoMore) {
  const TTyping& t = GetParam();
  MakeTown(t);
  const TScreen& s = t.screen;
  CScript script = CScript(s).Started().Menu(kFindButton, {0}).Titled(t.title);
  script.Line(std::string("tap_text ") + t.addresses + "\nwait_idle").Tap(PanelButton(s));
  TypeOnPanel(Mark(script, "street"), t.streetKeys).Shows(t.street);
  const std::string typed = Look(script, t, "street");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(typed + ".txt", 120)) << "no picture";
  ExpectChosenInView(typed, t, kStreetListID, t.street);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// A tap into the name edit selects the text it holds, though the edit has the focus
// already (the tab chosen again gave it), so the letters typed next replace it; the page
// shown again is drawn whole over the one it replaced.
TEST_P(TypingTest, ATapIntoTheNameEditSelectsItsTextSoTypingReplacesIt) {
  const TTyping& t = GetParam();
  MakeTown(t);
  const TScreen& s = t.screen;
  CScript script = SearchOpened(t).Tap(PanelButton(s));
  TypeOnPanel(script, t.keys).Shows(t.typed).Tap(PanelButton(s));
  const std::string back = m_Folder + "/typing-" + t.language + "-" + s.name + "-back.png";
  script.Line(std::string("tap_text ") + t.addresses + "\nwait_idle").Tap(s.FirstTab()).Shot(back);
  // Between the first letters of the name.
  script.Tap(s.P(12, 157)).Tap(PanelButton(s));
  TypeOnPanel(Mark(script, "again"), t.againKeys).Shows(t.again);
  const std::string again = Look(script, t, "again");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(again + ".txt", 120)) << "the name edit never read " << t.again;
  ExpectChosenInView(again, t, kSettlementListID, t.againRow);
  // The kind tree, back in view, covers what the address page showed there: nothing of
  // its street list's first check box (a box's inside is 9 by 9 at 96 dpi) is left.
  TPicture shot;
  ASSERT_TRUE(ReadPng(back, shot));
  EXPECT_LT(shot.Count(kBoxInside, s.S(60), s.S(130)), s.S(9) * s.S(9) / 3) << "the address page under the kind tree";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

// The waypoint dialog raises the panel itself and opens with the name it offers
// selected, so the letters typed replace it; a tap into the name selects what it holds
// again, and the next letters replace that too.
TEST_P(TypingTest, TheWaypointDialogsNameIsReplacedByTheLettersTyped) {
  const TTyping& t = GetParam();
  MakeTown(t);
  const TScreen& s = t.screen;
  const std::string at = m_Folder + "/typing-" + t.language + "-" + s.name + "-waypoint";
  // The notepad's "Waypoint on map", a tap on the town.
  CScript script = CScript(s).Started().Menu(kNotepadButton, {0}).Tap(s.Middle()).DialogShown();
  script.Shot(at + "-asked.png");
  TypeOnPanel(script, t.streetKeys).Shows(t.street).Shot(at + "-typed.png");
  script.Line(std::string("tap_text ") + t.street + "\nwait_idle");
  TypeOnPanel(script, t.againKeys).Shows(t.again).Shot(at + "-again.png");
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(at + "-again.png", 120)) << "the name never read " << t.street << ", then " << t.again;
  TPicture asked;
  ASSERT_TRUE(ReadPng(at + "-asked.png", asked));
  auto keys = [&](const TPicture& p) { return p.Count(0xFFFFFF, PanelTop(s), s.BarTop()); };
  EXPECT_GT(keys(asked), s.width * s.S(80) / 4) << "the panel raised with the dialog";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

INSTANTIATE_TEST_SUITE_P(EachLanguageBothScreens, TypingTest, ::testing::ValuesIn(EachLanguageOnBothScreens()),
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
  const TTyping& t = kLanguages[1];  // Ukrainian, on the large screen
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
