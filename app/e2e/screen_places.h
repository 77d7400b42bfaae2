// What an end-to-end script taps, by name, and what it waits for after each step.
//
// A place is given in pixels of the 96-dpi screen (240 x 320) and scaled to the screen
// the case runs on (480 x 640 at 192 dpi is twice that), as the program's own layout
// scales; a point of the town comes from the demo town's inventory and the scale the
// start shows it at. A script is written as a person uses the program: the button
// pressed, the menu item chosen, the tool that comes up, and each step waits for the
// moment it needs (a menu open, a dialog gone, the title of the tool, the map drawn)
// instead of for a fixed time.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "demomap/inventory.h"
#include "platform/input.h"

namespace gnx_e2e {

struct TPlace {
  int x, y;
};

struct TScreen {
  const char* name;
  int width, height, dpi;
  int S(int v96) const { return v96 * dpi / 96; }
  TPlace P(int x96, int y96) const { return {S(x96), S(y96)}; }
  // The command bar along the bottom and the task bar along the top.
  int BarTop() const { return height - S(26); }
  int TaskBarBottom() const { return S(26); }
  // The bar's button at index: the buttons are S(24) wide from the left edge.
  TPlace Button(int index) const { return {S(10) + index * S(24), BarTop() + S(10)}; }
  // The middle of the work area between the two bars (of the map window on the map).
  TPlace Middle() const { return {width / 2, (TaskBarBottom() + BarTop()) / 2}; }
  // A tool's first tab, at the left end of the tab strip under the task bar.
  TPlace FirstTab() const { return P(20, 37); }
  // The task bar's OK button, at its right end.
  TPlace TitleOk() const { return {width - S(15), S(12)}; }
  // Where a map point of the town shows at the start: the town's scaler fits the town
  // into the map window, map point (0, 0) at its middle, 10 map units to a 96-dpi pixel.
  TPlace Town(int32_t x, int32_t y) const { return {width / 2 + x * dpi / 960, S(159) - y * dpi / 960}; }
  // The same for the town scripts/run makes: its 3000 map units fit the screen's width.
  TPlace DemoTown(demomap::TIntersection p) const {
    return {width / 2 + p.x * width / 3000, S(159) - p.y * width / 3000};
  }
};
constexpr TScreen kLarge{"480x640", 480, 640, 192}, kSmall{"240x320", 240, 320, 96};
// A case on a screen reads by the screen's name in the test list, not as its bytes.
inline void PrintTo(const TScreen& screen, std::ostream* os) { *os << screen.name; }

// The map tool's bar buttons, by index; every other tool has its "Map..." at kMapButton.
constexpr int kMenuButton = 0, kMapButton = 1, kZoomInButton = 2, kZoomOutButton = 3, kDistanceButton = 4,
              kFindButton = 5, kNotepadButton = 6, kSelectedButton = 7, kRouteButton = 8, kGpsButton = 9;

// An item of a command menu: its index among the items (0 the first) and how many
// separators lie above it.
struct TMenuItem {
  int index;
  int separators = 0;
};

// The GPS start tool's start/stop button in its state box. The rows above it keep their
// fonts' heights, which do not scale with the screen, so each screen has its own place.
inline TPlace StartGpsButton(const TScreen& s) { return s.dpi == kLarge.dpi ? s.P(73, 223) : TPlace{74, 242}; }

// The map button's menu: "Base scale", "Redraw", "Full screen", a separator, "Map
// browsing...", "Map legend...".
constexpr TMenuItem kFullScreenItem{2}, kBrowsingItem{3, 1}, kLegendItem{4, 1};

// The town's streets by name (a column street runs north, a row street east).
inline const demomap::TStreet& Street(const char16_t* name) {
  for (const demomap::TStreet& street : demomap::kStreets)
    if (std::u16string(street.name) == name) return street;
  return demomap::kStreets[0];
}
// Where two streets of the town cross, in map units.
inline demomap::TIntersection Crossing(const char16_t* column, const char16_t* row) {
  return demomap::Intersection(Street(column).line, Street(row).line);
}
// The middle of a stretch between two crossings.
inline demomap::TIntersection Between(demomap::TIntersection a, demomap::TIntersection b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// A script, step by step, for one screen.
class CScript {
 public:
  explicit CScript(const TScreen& screen = kLarge) : m_Screen(screen) {}
  const TScreen& Screen() const { return m_Screen; }
  std::string Text() const { return m_Text; }
  operator std::string() const { return m_Text; }

  // The program is up: its frame shows, the start-up logo over it is gone and it has
  // nothing left to do. OnMap: and the map is drawn.
  CScript& Started(bool onMap = true) {
    m_Text += "wait_window quorlanpda\nwait_gone Logo\nwait_idle\n";
    return onMap ? MapDrawn() : *this;
  }
  CScript& MapDrawn() { return Event("map_drawn"); }
  // A moment the program announces, after the last step that acted: "map_drawn",
  // "gps_position" (a fix handed to the tools), "gps_satellites".
  CScript& Event(const std::string& name) { return Line("wait_event " + name + "\nwait_idle"); }
  // Some shown window reads the text (a button's caption, an edit's contents).
  CScript& Shows(const std::string& text) { return Line("wait_text " + text + "\nwait_idle"); }
  CScript& Idle() { return Line("wait_idle"); }
  CScript& Shot(const std::string& path) { return Line("shot " + path); }
  CScript& Tap(TPlace p) { return Line("tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait_idle"); }
  // Two taps at one point in the same moment: a double tap.
  CScript& DoubleTap(TPlace p) {
    const std::string tap = "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    return Line(tap + tap + "wait_idle");
  }
  CScript& TapTown(demomap::TIntersection point) { return Tap(m_Screen.Town(point.x, point.y)); }
  CScript& Press(int button) { return Tap(m_Screen.Button(button)); }
  // A bar button whose menu pops up.
  CScript& OpenMenu(int button) { return Press(button).Line("wait_window #32768\nwait_idle"); }
  // An item of the open menu, chosen: the menu's items are S(30) high, its separators
  // S(8), under a one-pixel border.
  CScript& Choose(TMenuItem item) {
    const int y = 1 + item.index * m_Screen.S(30) + item.separators * m_Screen.S(8) + m_Screen.S(15);
    return Line("tap_menu " + std::to_string(m_Screen.S(50)) + " " + std::to_string(y) +
                "\nwait_gone #32768\nwait_idle");
  }
  CScript& Menu(int button, TMenuItem item) { return OpenMenu(button).Choose(item); }
  // The active window's title reads so: the tool or the dialog has come up.
  CScript& Titled(const std::string& title) { return Line("wait_title " + title + "\nwait_idle"); }
  CScript& DialogShown() { return Line("wait_window #32770\nwait_idle"); }
  CScript& DialogGone() { return Line("wait_gone #32770\nwait_idle"); }
  CScript& Key(int vk) { return Line("key " + std::to_string(vk) + "\nwait_idle"); }
  // Letters and digits typed, as their keys.
  CScript& Type(const std::string& keys) {
    for (const char c : keys) m_Text += "key " + std::to_string(static_cast<int>(c)) + "\n";
    return Idle();
  }
  CScript& Command(int id) { return Line("command " + std::to_string(id) + "\nwait_idle"); }
  CScript& File(const std::string& path) { return Line("wait_file " + path + "\nwait_idle"); }
  // Longer than a double tap's gap: the next tap at the same point is a tap of its own.
  CScript& Apart() { return Line("wait " + std::to_string(platform::kDoubleTapMs + 100)); }
  // A fixed time, for a check that nothing changes meanwhile.
  CScript& Meanwhile(int ms) { return Line("wait " + std::to_string(ms)); }
  CScript& Line(const std::string& line) {
    m_Text += line + "\n";
    return *this;
  }

 private:
  TScreen m_Screen;
  std::string m_Text;
};

}  // namespace gnx_e2e
