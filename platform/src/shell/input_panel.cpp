// The shell's soft input panel: a keyboard drawn over the bottom of the screen, just
// above the menu bar, whose taps type into the focus window.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "controls/control_support.h"
#include "platform/focus.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/painting.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "window_hooks.h"

namespace platform {
namespace {

constexpr char16_t kInputPanelClass[] = u"ShellInputPanel";
// The panel is twelve key widths across; a key's width is counted in halves of one.
constexpr int kColumns = 12;
constexpr int kRows = 5;
constexpr COLORREF kPanelColour = RGB(0xB8, 0xBC, 0xC4);
constexpr COLORREF kKeyColour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kPressedColour = RGB(0x50, 0x64, 0xA0);
constexpr COLORREF kTextColour = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kPressedTextColour = RGB(0xFF, 0xFF, 0xFF);

// One layout's letters, each row lower case and upper case key by key, and the name
// its switch key shows.
struct Layout {
  const char16_t* name;
  const char16_t* lower[3];
  const char16_t* upper[3];
};

constexpr Layout kRussian{
    u"Рус", {u"йцукенгшщзхъ", u"фывапролджэ", u"ячсмитьбюё"}, {u"ЙЦУКЕНГШЩЗХЪ", u"ФЫВАПРОЛДЖЭ", u"ЯЧСМИТЬБЮЁ"}};
constexpr Layout kUkrainian{
    u"Укр", {u"йцукенгшщзхї", u"фівапролджє", u"ґячсмитьбю'"}, {u"ЙЦУКЕНГШЩЗХЇ", u"ФІВАПРОЛДЖЄ", u"ҐЯЧСМИТЬБЮ'"}};
constexpr Layout kEnglish{
    u"Eng", {u"qwertyuiop", u"asdfghjkl'", u"zxcvbnm"}, {u"QWERTYUIOP", u"ASDFGHJKL'", u"ZXCVBNM"}};

enum class Action { kChar, kBackspace, kEnter, kSpace, kShift, kSwitch };

struct Key {
  Action action;
  std::u16string caption;  // the character it types for kChar
  int halves;              // its width
  RECT place{};
};

struct Panel {
  std::vector<const Layout*> layouts;  // the device's language's first
  size_t layout = 0;
  bool shift = false;  // the next letter is a capital
  int pressed = -1;    // the key the stylus went down on
};

Panel& State() {
  static Panel* panel = new Panel;
  return *panel;
}

std::atomic<HWND> g_panel{0};

HWND LivePanel() {
  HWND h = g_panel.load();
  return h != 0 && IsWindow(h) ? h : 0;
}

// The device's language (the setting "language", else the locale's variables) as the
// order of the layouts.
std::vector<const Layout*> LayoutsForDevice() {
  std::string language = GetSetting("language");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!language.empty()) break;
    const char* value = std::getenv(name);
    if (value && *value) language = value;
  }
  const std::string code = language.substr(0, 2);
  if (code == "ru" || language == "1049") return {&kRussian, &kUkrainian, &kEnglish};
  if (code == "uk" || language == "1058") return {&kUkrainian, &kRussian, &kEnglish};
  return {&kEnglish, &kRussian, &kUkrainian};
}

void AddLetters(std::vector<Key>& row, const char16_t* letters) {
  for (const char16_t* c = letters; *c; ++c) row.push_back(Key{Action::kChar, std::u16string(1, *c), 2});
}

// The keys of the layout, row by row, each row centred in the panel.
std::vector<Key> KeysOf(const Panel& p, const RECT& client) {
  const Layout& layout = *p.layouts[p.layout];
  const char16_t* const* letters = p.shift ? layout.upper : layout.lower;
  std::vector<std::vector<Key>> rows(kRows);
  AddLetters(rows[0], u"1234567890");
  rows[0].push_back(Key{Action::kBackspace, u"⌫", 4});
  AddLetters(rows[1], letters[0]);
  AddLetters(rows[2], letters[1]);
  std::vector<Key>& third = rows[3];
  const int third_letters = static_cast<int>(std::char_traits<char16_t>::length(letters[2]));
  third.push_back(Key{Action::kShift, u"⇧", third_letters >= 11 ? 2 : 3});
  AddLetters(third, letters[2]);
  rows[4] = {Key{Action::kSwitch, layout.name, 4}, Key{Action::kChar, u"-", 2}, Key{Action::kSpace, u" ", 10},
             Key{Action::kChar, u",", 2},          Key{Action::kChar, u".", 2}, Key{Action::kEnter, u"↵", 4}};
  const int width = client.right - client.left, height = client.bottom - client.top;
  std::vector<Key> keys;
  for (int r = 0; r < kRows; ++r) {
    int halves = 0;
    for (const Key& k : rows[static_cast<size_t>(r)]) halves += k.halves;
    int at = (kColumns * 2 - halves);  // in quarters of a key: the row's margin, twice
    const int top = client.top + height * r / kRows, bottom = client.top + height * (r + 1) / kRows;
    for (Key k : rows[static_cast<size_t>(r)]) {
      const int left = client.left + width * at / (kColumns * 4);
      at += k.halves * 2;
      k.place = RECT{left, top, client.left + width * at / (kColumns * 4), bottom};
      keys.push_back(std::move(k));
    }
  }
  return keys;
}

void DrawKey(HDC dc, const Key& key, bool pressed, bool lit) {
  const int gap = ScaleToScreen(1);
  RECT face{key.place.left + gap, key.place.top + gap, key.place.right - gap, key.place.bottom - gap};
  HBRUSH brush = CreateSolidBrush(pressed || lit ? kPressedColour : kKeyColour);
  FillRect(dc, &face, brush);
  DeleteObject(brush);
  DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (key.action == Action::kSpace) return;
  SetTextColor(dc, pressed || lit ? kPressedTextColour : kTextColour);
  // The caption has the key's whole place: a small screen's keys are a line high.
  controls::DrawLine(dc, key.place, key.caption, 1, true);
}

void Paint(HWND hwnd, HDC dc) {
  const Panel& p = State();
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH back = CreateSolidBrush(kPanelColour);
  FillRect(dc, &client, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  const std::vector<Key> keys = KeysOf(p, client);
  for (size_t i = 0; i < keys.size(); ++i)
    DrawKey(dc, keys[i], static_cast<int>(i) == p.pressed, keys[i].action == Action::kShift && p.shift);
}

int KeyAt(HWND hwnd, LPARAM point) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  const std::vector<Key> keys = KeysOf(State(), client);
  for (size_t i = 0; i < keys.size(); ++i)
    if (PtInRect(&keys[i].place, at)) return static_cast<int>(i);
  return -1;
}

// What the key does, as the desktop's keyboard would: characters as WM_CHAR, the keys
// that are none by their codes.
void Press(HWND hwnd, int index) {
  Panel& p = State();
  RECT client{};
  GetClientRect(hwnd, &client);
  const std::vector<Key> keys = KeysOf(p, client);
  if (index < 0 || index >= static_cast<int>(keys.size())) return;
  const Key& key = keys[static_cast<size_t>(index)];
  switch (key.action) {
    case Action::kChar:
      for (char16_t c : key.caption) InjectChar(c);
      p.shift = false;
      break;
    case Action::kBackspace:
      InjectKey(VK_BACK);
      break;
    case Action::kEnter:
      InjectKey(VK_RETURN);
      break;
    case Action::kSpace:
      InjectKey(VK_SPACE);
      break;
    case Action::kShift:
      p.shift = !p.shift;
      break;
    case Action::kSwitch:
      p.layout = (p.layout + 1) % p.layouts.size();
      p.shift = false;
      break;
  }
}

LRESULT InputPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Panel& p = State();
  switch (message) {
    case WM_PAINT:
      return controls::PaintControl(hwnd, Paint);
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      p.pressed = KeyAt(hwnd, lParam);
      if (p.pressed >= 0) SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      const int pressed = p.pressed;
      p.pressed = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (pressed >= 0 && KeyAt(hwnd, lParam) == pressed) Press(hwnd, pressed);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (p.pressed >= 0) {
        p.pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_DESTROY: {
      HWND expected = hwnd;
      g_panel.compare_exchange_strong(expected, 0);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterInputPanelClass() {
  static std::once_flag once;
  std::call_once(once, [] { controls::RegisterControlClass(kInputPanelClass, InputPanelProc, CS_DBLCLKS); });
}

}  // namespace

HWND InputPanelWindow() { return LivePanel(); }

void ShowInputPanelWindow(bool up) {
  HWND panel = LivePanel();
  if (panel != 0 && wm::WindowThread(panel) != CurrentThreadId()) return;
  const RECT place = InputPanelRect();
  if (up) {
    // The layout a person switched to stays while the device's language does.
    Panel& p = State();
    std::vector<const Layout*> layouts = LayoutsForDevice();
    if (layouts != p.layouts) p = Panel{std::move(layouts)};
  }
  if (up && panel == 0) {
    RegisterInputPanelClass();
    // Never the activation nor the focus: the keys type into the window that has it.
    panel = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kInputPanelClass, u"", WS_POPUP, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, 0, 0, 0, nullptr);
    if (panel == 0) return;
    g_panel = panel;
  }
  if (panel == 0) return;
  if (up) {
    SetWindowPos(panel, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ShowWindow(panel, SW_HIDE);
  }
}

}  // namespace platform
