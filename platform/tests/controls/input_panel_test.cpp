// The soft input panel: its window over the panel's rectangle, its keys found by their
// captions and what their taps type into the focus window.
#include <set>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/surface.h"
#include "platform/display.h"
#include "platform/gdi/text_record.h"
#include "platform/metrics.h"
#include "platform/shell.h"
#include "platform/testing/window_recorder.h"
#include "platform/utf16.h"

namespace {

class InputPanelTest : public wmtest::WindowTest {
 protected:
  void TearDown() override {
    SHSipPreference(0, SIP_DOWN);
    platform::SetTextRecord(false);
    for (const char* key : {"ScreenWidth", "ScreenHeight", "Dpi", "language"}) platform::SetSetting(key, "");
    platform::ResetScreenSurface();
    wmtest::WindowTest::TearDown();
  }
  void UseScreen(const char* width, const char* height, const char* dpi) {
    platform::SetSetting("ScreenWidth", width);
    platform::SetSetting("ScreenHeight", height);
    platform::SetSetting("Dpi", dpi);
    platform::ResetScreenSurface();
  }
  // The middle of the key whose caption is text, as last drawn.
  static bool KeyCentre(const std::u16string& text, POINT& at) {
    RECT ink{};
    if (!platform::TextPlace(text, ink)) return false;
    at = POINT{(ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2};
    return true;
  }
  static void Tap(const std::u16string& caption) {
    POINT at{};
    ASSERT_TRUE(KeyCentre(caption, at)) << platform::ToUtf8(caption);
    platform::InjectTap(at.x, at.y);
    platform::PumpMessages();
  }
  // The messages the focus window got, key-ups aside.
  static std::vector<std::string> Typed() {
    std::vector<std::string> got;
    for (const std::string& line : wmtest::TakeTrace())
      if (line.find(" CHAR ") != std::string::npos || line.find(" KEYDOWN ") != std::string::npos) got.push_back(line);
    return got;
  }
};

TEST_F(InputPanelTest, TapsOnItsKeysTypeIntoTheFocusWindowInEachLayout) {
  struct Case {
    const char* language;
    const char* width;
    const char* height;
    const char* dpi;
    std::vector<std::u16string> taps;  // captions, in the order tapped
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"uk",
       "240",
       "320",
       "96",
       {u"⇧", u"С", u"о", u"с", u"і", u"ї", u"є", u"ґ", u"'", u"⌫", u"↵"},
       {"A CHAR С", "A CHAR о", "A CHAR с", "A CHAR і", "A CHAR ї", "A CHAR є", "A CHAR ґ", "A CHAR '", "A KEYDOWN 8",
        "A CHAR \b", "A KEYDOWN 13", "A CHAR \r"}},
      // The switch key shows the layout's name: Russian, then Ukrainian, then English.
      {"ru",
       "480",
       "640",
       "192",
       {u"ы", u"ъ", u"Рус", u"ї", u"Укр", u"q", u"7", u"Eng", u"ё"},
       {"A CHAR ы", "A CHAR ъ", "A CHAR ї", "A CHAR q", "A CHAR 7", "A CHAR ё"}},
      {"en",
       "480",
       "640",
       "192",
       {u"⇧", u"S", u"o", u"-", u"Eng", u"ж"},
       {"A CHAR S", "A CHAR o", "A CHAR -", "A CHAR ж"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    UseScreen(c.width, c.height, c.dpi);
    platform::SetSetting("language", c.language);
    const RECT desktop = platform::VisibleDesktopRect();
    const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 0, desktop.top, 100, 100);
    SetActiveWindow(a);
    SetFocus(a);
    platform::SetTextRecord(true);
    ASSERT_TRUE(SHSipPreference(a, SIP_UP));
    platform::PumpMessages();
    const HWND panel = platform::InputPanelWindow();
    ASSERT_NE(panel, 0u);
    EXPECT_TRUE(IsWindowVisible(panel));
    RECT place{}, want = platform::InputPanelRect();
    GetWindowRect(panel, &place);
    EXPECT_TRUE(EqualRect(&place, &want));
    wmtest::TakeTrace();
    for (const std::u16string& caption : c.taps) Tap(caption);
    EXPECT_EQ(Typed(), c.want);
    // The taps leave the focus and the activation where they were.
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(GetActiveWindow(), a);
    ASSERT_TRUE(SHSipPreference(a, SIP_DOWN));
    EXPECT_FALSE(IsWindowVisible(panel));
    DestroyWindow(a);
    platform::SetTextRecord(false);
  }
}

// A language's alphabet on its layout of the panel, lower case and capitals.
struct TAlphabet {
  const char* language;
  std::u16string lower, upper;
};

class InputPanelAlphabetTest : public InputPanelTest, public ::testing::WithParamInterface<TAlphabet> {
 protected:
  // The letters of a text, each once, in code order.
  static std::string Letters(const std::u16string& text) {
    const std::set<char16_t> letters(text.begin(), text.end());
    return platform::ToUtf8(std::u16string(letters.begin(), letters.end()));
  }
};

// Every letter key of the device language's layout, tapped in lower case and after
// "⇧", types its caption, and the captions are the language's alphabet in that case:
// none missing, none doubled, none of another case or alphabet.
TEST_P(InputPanelAlphabetTest, EveryLetterKeyTypesTheAlphabetInBothCases) {
  const TAlphabet& c = GetParam();
  // The one-character captions that are no letters.
  const std::u16string others = u"0123456789-,.⌫⇧↵";
  UseScreen("240", "320", "96");
  platform::SetSetting("language", c.language);
  const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 0, platform::VisibleDesktopRect().top, 100, 100);
  SetFocus(a);
  platform::SetTextRecord(true);
  ASSERT_TRUE(SHSipPreference(a, SIP_UP));
  platform::PumpMessages();
  for (const bool capitals : {false, true}) {
    SCOPED_TRACE(capitals ? "capitals" : "lower case");
    if (capitals) {
      platform::TakeTextRecord();
      Tap(u"⇧");
    }
    // The letters the panel shows now (a doubled key leaves a letter out).
    std::u16string shown;
    for (const platform::TextRecordEntry& e : platform::TakeTextRecord())
      if (e.window_class == "ShellInputPanel" && e.text.size() == 1 && others.find(e.text) == std::u16string::npos)
        shown += e.text;
    const std::u16string& alphabet = capitals ? c.upper : c.lower;
    EXPECT_EQ(Letters(shown), Letters(alphabet));
    wmtest::TakeTrace();
    std::vector<std::string> want;
    for (const char16_t letter : alphabet) {
      // A letter types one capital: the shift goes again before each.
      if (capitals && letter != alphabet.front()) Tap(u"⇧");
      Tap(std::u16string(1, letter));
      want.push_back("A CHAR " + platform::ToUtf8(std::u16string(1, letter)));
    }
    EXPECT_EQ(Typed(), want);
  }
  ASSERT_TRUE(SHSipPreference(a, SIP_DOWN));
  DestroyWindow(a);
}

INSTANTIATE_TEST_SUITE_P(
    EachLayout, InputPanelAlphabetTest,
    ::testing::Values(TAlphabet{"uk", u"'абвгґдеєжзиіїйклмнопрстуфхцчшщьюя", u"'АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯ"},
                      TAlphabet{"ru", u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя", u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
                      TAlphabet{"en", u"'abcdefghijklmnopqrstuvwxyz", u"'ABCDEFGHIJKLMNOPQRSTUVWXYZ"}),
    [](const ::testing::TestParamInfo<TAlphabet>& info) { return std::string(info.param.language); });

// A key for a fingertip: a fifth of an inch wide and a sixth high at both screens (the
// panel's height is the shell's); and the key the
// stylus is down on shows pressed until it lifts, typing only then.
TEST_F(InputPanelTest, KeysAreFingerSizedAndShowTheirPress) {
  for (const char* size : {"240x320x96", "480x640x192"}) {
    SCOPED_TRACE(size);
    const bool small = size[0] == '2';
    UseScreen(small ? "240" : "480", small ? "320" : "640", small ? "96" : "192");
    platform::SetSetting("language", "uk");
    const HWND a = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 0, 60, 100, 100);
    SetFocus(a);
    platform::SetTextRecord(true);
    ASSERT_TRUE(SHSipPreference(a, SIP_UP));
    platform::PumpMessages();
    POINT k{}, l{}, next_row{};
    ASSERT_TRUE(KeyCentre(u"к", k));
    ASSERT_TRUE(KeyCentre(u"е", l));
    ASSERT_TRUE(KeyCentre(u"а", next_row));
    const int fifth = platform::Screen().dpi / 5;
    EXPECT_GE(l.x - k.x, fifth);
    EXPECT_GE(next_row.y - k.y, platform::Screen().dpi / 6);

    auto screen = platform::ScreenSurface();
    auto pixel = [&](int x, int y) {
      const uint8_t* p = screen->row(y) + x * 4;
      return RGB(p[2], p[1], p[0]);
    };
    // Beside the caption's ink, inside the key's face.
    const int x = k.x - fifth / 3, y = k.y;
    const COLORREF before = pixel(x, y);
    wmtest::TakeTrace();
    platform::InjectStylusDown(k.x, k.y);
    platform::PumpMessages();
    EXPECT_NE(pixel(x, y), before);
    EXPECT_TRUE(Typed().empty());
    platform::InjectStylusUp(k.x, k.y);
    platform::PumpMessages();
    EXPECT_EQ(pixel(x, y), before);
    EXPECT_EQ(Typed(), std::vector<std::string>{"A CHAR к"});
    SHSipPreference(a, SIP_DOWN);
    DestroyWindow(a);
    platform::SetTextRecord(false);
  }
}

// A window that spans the visible desktop is fitted to the room the panel leaves as it
// rises and falls; a smaller one stays as it is.
TEST_F(InputPanelTest, SettingChangeFitsDesktopWindowsToThePanel) {
  UseScreen("240", "320", "96");
  const RECT desktop = platform::VisibleDesktopRect();
  const int menu = GetSystemMetrics(SM_CYMENU);
  const HWND frame = wmtest::Make(u"F", WS_VISIBLE, 0, desktop.top, 240, desktop.bottom - desktop.top - menu);
  const HWND small = wmtest::Make(u"S", WS_POPUP | WS_VISIBLE, 10, 40, 100, 100);
  auto height = [](HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r.bottom - r.top;
  };
  ASSERT_TRUE(SHSipPreference(frame, SIP_UP));
  for (HWND h : {frame, small}) SHHandleWMSettingChange(h, SPI_SETSIPINFO, 0, nullptr);
  EXPECT_EQ(height(frame), platform::InputPanelRect().top - desktop.top);
  EXPECT_EQ(height(small), 100);
  ASSERT_TRUE(SHSipPreference(frame, SIP_DOWN));
  SHHandleWMSettingChange(frame, SPI_SETSIPINFO, 0, nullptr);
  EXPECT_EQ(height(frame), desktop.bottom - desktop.top - menu);
}

// The panel a dialog raised for its edits goes down when the window under it is active
// again; the one raised by the window itself (or a window it owns) stays up.
TEST_F(InputPanelTest, ActivationLowersThePanelAnotherWindowRaised) {
  const HWND frame = wmtest::Make(u"F", WS_POPUP | WS_VISIBLE, 0, 26, 100, 100);
  SHACTIVATEINFO info{sizeof(SHACTIVATEINFO), 0, 0};
  ASSERT_TRUE(SHSipPreference(frame, SIP_UP));
  SHHandleWMActivate(frame, WA_INACTIVE, 0, &info, 0);
  SHHandleWMActivate(frame, WA_ACTIVE, 0, &info, 0);
  EXPECT_TRUE(platform::IsInputPanelUp());
  ASSERT_TRUE(SHSipPreference(frame, SIP_DOWN));
  const HWND bar = wmtest::Make(u"B", WS_POPUP | WS_VISIBLE, 0, 294, 100, 26, frame);
  ASSERT_TRUE(SHSipPreference(bar, SIP_UP));
  SHHandleWMActivate(frame, WA_ACTIVE, 0, &info, 0);
  EXPECT_TRUE(platform::IsInputPanelUp()) << "raised by the frame's own bar";
  ASSERT_TRUE(SHSipPreference(frame, SIP_DOWN));
  const HWND dialog = wmtest::Make(u"D", WS_POPUP | WS_VISIBLE, 0, 26, 100, 100);
  ASSERT_TRUE(SHSipPreference(dialog, SIP_UP));
  SHHandleWMActivate(frame, WA_INACTIVE, 0, &info, 0);
  SHHandleWMActivate(frame, WA_ACTIVE, 0, &info, 0);  // the dialog ends: the frame is active first
  EXPECT_FALSE(platform::IsInputPanelUp());
  DestroyWindow(dialog);
}

}  // namespace
