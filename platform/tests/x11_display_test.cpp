// The X11 backend against an Xvfb server the test starts: pixels out, events in.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gdi/dc.h"
#include "gdi/surface.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/testing/window_recorder.h"
#include "platform/testing/xvfb.h"
#include "platform/utf16.h"
#include "platform/window_messages.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "display/x11_keys.h"

namespace {

using platform::testing::Xvfb;

class X11DisplayTest : public wmtest::WindowTest {
 protected:
  static void SetUpTestSuite() {
    if (system("command -v Xvfb >/dev/null 2>&1") == 0) server_ = new Xvfb;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    wmtest::WindowTest::SetUp();
    if (!server_ || server_->name().empty()) GTEST_SKIP() << "Xvfb is not available";
    platform::SetSetting("ScreenWidth", "240");
    platform::SetSetting("ScreenHeight", "320");
    platform::ResetScreenSurface();
    ASSERT_TRUE(platform::OpenX11Display(server_->name()));
    peer_ = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(peer_, nullptr);
    window_ = static_cast<Window>(platform::X11WindowId());
  }
  void TearDown() override {
    if (peer_) XCloseDisplay(peer_);
    platform::CloseDisplay();
    platform::ResetScreenSurface();
    wmtest::WindowTest::TearDown();
  }

  // Sends e from the peer connection and lets the backend read it. Once the peer's sync
  // returns the server has queued e for the backend, so the backend's pump reads it
  // (events the window had already, its Expose, come with it).
  void Send(XEvent e, long mask) {
    e.xany.window = window_;
    XSendEvent(peer_, window_, False, mask, &e);
    XSync(peer_, False);
    platform::PumpDisplay(0);
    platform::PumpMessages();
  }
  XEvent Button(int type, unsigned button, int x, int y) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = peer_;
    e.xbutton.root = DefaultRootWindow(peer_);
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.same_screen = True;
    return e;
  }
  XEvent Key(int type, KeySym sym) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = peer_;
    e.xkey.root = DefaultRootWindow(peer_);
    e.xkey.keycode = XKeysymToKeycode(peer_, sym);
    e.xkey.same_screen = True;
    return e;
  }

  static Xvfb* server_;
  Display* peer_ = nullptr;
  Window window_ = 0;
};
Xvfb* X11DisplayTest::server_ = nullptr;

// Compares the window's pixels with the screen surface's. The backend's pump has
// finished its puts when it returns, so the peer's read comes after them.
int Mismatches(Display* peer, Window window, const platform::Surface& screen) {
  XImage* image = XGetImage(peer, window, 0, 0, static_cast<unsigned>(screen.width()),
                            static_cast<unsigned>(screen.height()), AllPlanes, ZPixmap);
  if (!image) return -1;
  int bad = 0;
  for (int y = 0; y < screen.height(); ++y) {
    const uint8_t* row = screen.row(y);
    for (int x = 0; x < screen.width(); ++x) {
      const unsigned long want = (static_cast<unsigned long>(row[x * 4 + 2]) << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != want) ++bad;
    }
  }
  XDestroyImage(image);
  return bad;
}

TEST_F(X11DisplayTest, WindowShowsTheScreenSurface) {
  auto screen = platform::ScreenSurface();
  for (int y = 0; y < screen->height(); ++y) {
    uint8_t* row = screen->row(y);
    for (int x = 0; x < screen->width(); ++x) {
      row[x * 4] = static_cast<uint8_t>(x * 3);
      row[x * 4 + 1] = static_cast<uint8_t>(y * 5);
      row[x * 4 + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  platform::PumpDisplay(0);
  XWindowAttributes attributes{};
  XGetWindowAttributes(peer_, window_, &attributes);
  EXPECT_EQ(attributes.width, 240);
  EXPECT_EQ(attributes.height, 320);
  EXPECT_EQ(Mismatches(peer_, window_, *screen), 0);

  // A small change later: only it goes out, and the window still matches.
  for (int y = 100; y < 110; ++y) std::fill(screen->row(y) + 40, screen->row(y) + 80, uint8_t{0xEE});
  platform::PumpDisplay(0);
  EXPECT_EQ(Mismatches(peer_, window_, *screen), 0);

  // The wait cursor follows SetCursor (an X error here would end the test).
  SetCursor(static_cast<HCURSOR>(1));
  platform::PumpDisplay(0);
  SetCursor(0);
  platform::PumpDisplay(0);
  XSync(peer_, False);
}

TEST_F(X11DisplayTest, ButtonsAndKeysArriveAsMessages) {
  const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 10, 20, 100, 100);
  SetFocus(a);
  platform::PumpMessages();
  wmtest::TakeTrace();

  Send(Button(ButtonPress, Button1, 30, 50), ButtonPressMask);
  Send(Button(ButtonRelease, Button1, 32, 51), ButtonReleaseMask);
  Send(Key(KeyPress, XK_a), KeyPressMask);
  Send(Key(KeyRelease, XK_a), KeyReleaseMask);
  Send(Key(KeyPress, XK_comma), KeyPressMask);
  std::vector<std::string> want = {"A DOWN 20,30 mk1", "A UP 22,31 mk0", "A KEYDOWN 65", "A CHAR a",
                                   "A KEYUP 65",       "A KEYDOWN 188",  "A CHAR ,"};
  std::vector<std::string> got;
  for (const std::string& line : wmtest::TakeTrace()) {
    if (line.find(" MOVE_") == std::string::npos) got.push_back(line);
  }
  EXPECT_EQ(got, want);
}

// Keys typed on the server's keyboard (XTest presses them as a person does, through
// the layout the server has) reach the focus window as its layout's characters; keys
// that are no characters keep their codes alone.
TEST_F(X11DisplayTest, KeysTypeWhatTheDesktopsLayoutSays) {
  if (system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
  struct Press {
    KeySym symbol;
    bool shift;
  };
  struct Case {
    const char* layout;  // setxkbmap's arguments
    std::vector<Press> keys;
    std::vector<std::string> want;  // the messages of the presses, key-ups aside
  };
  const Case cases[] = {
      {"ua",
       {{XK_Cyrillic_es, true},
        {XK_Cyrillic_o, false},
        {XK_Ukrainian_i, false},
        {XK_Ukrainian_yi, false},
        {XK_Ukrainian_ie, true},
        {XK_Ukrainian_ghe_with_upturn, false},
        {XK_apostrophe, false},
        {XK_1, false}},
       {"A CHAR С", "A CHAR о", "A CHAR і", "A CHAR ї", "A CHAR Є", "A CHAR ґ", "A KEYDOWN 222", "A CHAR '",
        "A KEYDOWN 49", "A CHAR 1"}},
      {"ru",
       {{XK_Cyrillic_yeru, false}, {XK_Cyrillic_hardsign, true}, {XK_Cyrillic_io, false}, {XK_period, false}},
       {"A CHAR ы", "A CHAR Ъ", "A CHAR ё", "A KEYDOWN 190", "A CHAR ."}},
      // The second layout's letters on the letter keys' codes, once the group is switched.
      {"-layout us,ru -option grp:caps_toggle",
       {{XK_ISO_Next_Group, false}, {XK_Cyrillic_ef, false}},
       {"A KEYDOWN 65", "A CHAR ф"}},
      // A dead key and the letter after it: one composed character.
      {"-layout us -variant intl", {{XK_dead_acute, false}, {XK_e, false}}, {"A CHAR é"}},
      // Keys that are no characters: their codes (the loop types Enter and Backspace).
      {"ua",
       {{XK_Left, false}, {XK_Return, false}, {XK_BackSpace, false}, {XK_Delete, false}, {XK_Home, false}},
       {"A KEYDOWN 37", "A KEYDOWN 13", "A CHAR \r", "A KEYDOWN 8", "A CHAR \b", "A KEYDOWN 46", "A KEYDOWN 36"}},
  };
  const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 10, 20, 100, 100);
  SetFocus(a);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const std::string command = "setxkbmap -display " + server_->name() + " " + c.layout;
    ASSERT_EQ(system(command.c_str()), 0);
    // A connection made now knows the new layout's key codes; the backend reads the
    // server's notice of the change with its next events.
    Display* keyboard = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(keyboard, nullptr);
    XSetInputFocus(keyboard, window_, RevertToParent, CurrentTime);
    XSync(keyboard, False);
    platform::PumpDisplay(0);
    platform::PumpMessages();
    wmtest::TakeTrace();
    const KeyCode shift = XKeysymToKeycode(keyboard, XK_Shift_L);
    for (const Press& p : c.keys) {
      const KeyCode code = XKeysymToKeycode(keyboard, p.symbol);
      ASSERT_NE(code, 0) << p.symbol;
      if (p.shift) XTestFakeKeyEvent(keyboard, shift, True, CurrentTime);
      XTestFakeKeyEvent(keyboard, code, True, CurrentTime);
      XTestFakeKeyEvent(keyboard, code, False, CurrentTime);
      if (p.shift) XTestFakeKeyEvent(keyboard, shift, False, CurrentTime);
      XSync(keyboard, False);
      platform::PumpDisplay(0);
      platform::PumpMessages();
    }
    XCloseDisplay(keyboard);
    std::vector<std::string> got;
    for (const std::string& line : wmtest::TakeTrace()) {
      const bool shift_key = line == "A KEYDOWN 16";
      if (line.find(" KEYUP ") == std::string::npos && line.find(" MOVE_") == std::string::npos && !shift_key)
        got.push_back(line);
    }
    EXPECT_EQ(got, c.want);
  }
  ASSERT_EQ(system(("setxkbmap -display " + server_->name() + " us").c_str()), 0);
}

// The alphabets of the desktop's layouts, lower case then capitals.
struct TAlphabet {
  const char* layout;  // setxkbmap's
  std::u16string lower, upper;
};
const TAlphabet kAlphabets[] = {
    {"ua", u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя", u"АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ"},
    {"ru", u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
    {"us", u"abcdefghijklmnopqrstuvwxyz", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
};

// Without an input method the backend types what Xlib's own lookup gives a key and its
// Shift: every key of each layout, pressed plain and shifted, types the whole alphabet
// in both cases.
TEST_F(X11DisplayTest, WithoutAnInputMethodEveryKeyOfALayoutTypesItsAlphabetInBothCases) {
  if (system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
  for (const TAlphabet& a : kAlphabets) {
    SCOPED_TRACE(a.layout);
    ASSERT_EQ(system(("setxkbmap -display " + server_->name() + " " + a.layout).c_str()), 0);
    Display* keyboard = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(keyboard, nullptr);
    int first = 0, last = 0;
    XDisplayKeycodes(keyboard, &first, &last);
    std::u16string lower, upper;
    for (int code = first; code <= last; ++code)
      for (const unsigned state : {0u, static_cast<unsigned>(ShiftMask)}) {
        XKeyEvent key{};
        key.type = KeyPress;
        key.display = keyboard;
        key.keycode = static_cast<unsigned>(code);
        key.state = state;
        key.same_screen = True;
        (state ? upper : lower) += platform::x11_keys::LookupText(key);
      }
    XCloseDisplay(keyboard);
    for (char16_t c : a.lower) EXPECT_NE(lower.find(c), std::u16string::npos) << platform::ToUtf8(std::u16string(1, c));
    for (char16_t c : a.upper) EXPECT_NE(upper.find(c), std::u16string::npos) << platform::ToUtf8(std::u16string(1, c));
  }
  ASSERT_EQ(system(("setxkbmap -display " + server_->name() + " us").c_str()), 0);
}

TEST_F(X11DisplayTest, CloseRequestTapsTheCaptionOkButton) {
  constexpr DWORD kCaptionOk = 0x80000000u;
  const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, kCaptionOk);
  SetActiveWindow(a);
  platform::PumpMessages();
  int commands = 0;
  wmtest::Behaviours()["A"] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND && w == IDOK) ++commands;
    return false;
  };
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
  Send(e, NoEventMask);
  EXPECT_EQ(commands, 1);
  EXPECT_TRUE(IsWindow(a));
}

// On a person's desktop a message box is a window that waits for its button, even
// without a script's answer (headless it would be a line on stderr, unseen).
TEST_F(X11DisplayTest, AMessageBoxIsShownAndWaitsForItsButton) {
  const HWND owner = wmtest::Make(u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  SetActiveWindow(owner);
  platform::PumpMessages();
  std::u16string seen;
  platform::SetIdleHook([&] {
    const HWND box = GetActiveWindow();
    if (!box || box == owner || !IsWindowVisible(box)) return false;
    char16_t caption[32] = {};
    GetWindowTextW(box, caption, 32);
    seen = caption;
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    return true;
  });
  EXPECT_EQ(MessageBoxW(owner, u"Really?", u"Question", MB_YESNO), IDNO);
  platform::SetIdleHook({});
  EXPECT_EQ(seen, u"Question");
}

// The key symbols of the plain lookup as text and virtual keys: the layouts' own
// letters (legacy Cyrillic symbols and Unicode ones), a character beyond the basic
// plane, and keys that type nothing (controls, dead keys, modifiers).
TEST(X11Keys, KeySymbolsAsTextAndVirtualKeys) {
  struct Case {
    unsigned long symbol;
    std::u16string text;
    int vk;
  };
  const Case cases[] = {
      {XK_Cyrillic_es, u"с", 0},
      {XK_Cyrillic_ES, u"С", 0},
      {XK_Ukrainian_i, u"і", 0},
      {XK_Ukrainian_I, u"І", 0},
      {XK_Ukrainian_yi, u"ї", 0},
      {XK_Ukrainian_YI, u"Ї", 0},
      {XK_Ukrainian_ie, u"є", 0},
      {XK_Ukrainian_IE, u"Є", 0},
      {XK_Ukrainian_ghe_with_upturn, u"ґ", 0},
      {XK_Ukrainian_GHE_WITH_UPTURN, u"Ґ", 0},
      {XK_Cyrillic_io, u"ё", 0},
      {XK_Cyrillic_IO, u"Ё", 0},
      {XK_Cyrillic_hardsign, u"ъ", 0},
      {XK_Cyrillic_HARDSIGN, u"Ъ", 0},
      {0x10002BC, u"ʼ", 0},  // the Ukrainian apostrophe as a Unicode symbol
      {XK_apostrophe, u"'", 0xDE},
      {XK_a, u"a", 'A'},
      {XK_A, u"A", 'A'},
      {XK_7, u"7", '7'},
      {XK_KP_7, u"7", 0x67},
      {0x101F600, u"\U0001F600", 0},  // two code units
      {XK_Return, u"", VK_RETURN},
      {XK_KP_Enter, u"", VK_RETURN},
      {XK_BackSpace, u"", VK_BACK},
      {XK_Delete, u"", VK_DELETE},
      {XK_Escape, u"", VK_ESCAPE},
      {XK_Tab, u"", VK_TAB},
      {XK_Left, u"", VK_LEFT},
      {XK_F1, u"", 0x70},
      {XK_Shift_L, u"", VK_SHIFT},
      {XK_dead_acute, u"", 0},
      {NoSymbol, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    char16_t units[2] = {};
    const int n = platform::x11_keys::Utf16Of(c.symbol, units);
    EXPECT_EQ(std::u16string(units, static_cast<size_t>(n)), c.text);
    EXPECT_EQ(platform::x11_keys::VirtualKey(c.symbol), c.vk);
  }
}

// Which backend the settings and environment choose; libX11 is never asked here.
TEST(DisplayChoice, HeadlessUnlessADesktopAndAPersonAreThere) {
  struct Case {
    const char* setting;
    const char* display;
    const char* interactive;
    platform::DisplayBackend want;
  };
  using platform::DisplayBackend;
  const char* old_display = std::getenv("DISPLAY");
  const std::string saved = old_display ? old_display : "";
  for (const Case& c : {Case{"", ":9", "1", DisplayBackend::kHeadless},
                        Case{"headless", ":9", "1", DisplayBackend::kHeadless},
                        Case{"auto", nullptr, "1", DisplayBackend::kHeadless},
                        Case{"auto", ":9", nullptr, DisplayBackend::kHeadless},
                        Case{"auto", ":9", "1", DisplayBackend::kX11},
                        Case{"x11", nullptr, nullptr, DisplayBackend::kHeadless},
                        Case{"x11", ":9", nullptr, DisplayBackend::kX11}}) {
    platform::SetSetting("display_backend", c.setting);
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.interactive ? setenv("GNX_INTERACTIVE", c.interactive, 1) : unsetenv("GNX_INTERACTIVE");
    EXPECT_EQ(platform::ChosenDisplayBackend(), c.want) << c.setting << " " << (c.display ? c.display : "-");
  }
  platform::SetSetting("display_backend", "");
  unsetenv("GNX_INTERACTIVE");
  saved.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", saved.c_str(), 1);
  // With no DISPLAY the program's start stays headless.
  unsetenv("DISPLAY");
  platform::StartDisplay();
  EXPECT_FALSE(platform::IsX11DisplayOpen());
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
