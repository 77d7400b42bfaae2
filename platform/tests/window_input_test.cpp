#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/metrics.h"
#include "platform/screen.h"
#include "platform/settings.h"
#include "platform/test_script.h"
#include "platform/timers.h"
#include "platform/testing/window_recorder.h"

namespace {

using wmtest::Make;
using wmtest::TakeTrace;
using Lines = std::vector<std::string>;

class WindowInput : public wmtest::WindowTest {
 protected:
  // Runs the queue and answers the trace it made, without paint lines.
  Lines Run() {
    platform::PumpMessages();
    return TakeTrace();
  }
};

TEST_F(WindowInput, TapsReachTheTopmostEnabledWindowUnderThePoint) {
  // P at (0,100) 200x200; A and B overlap in [60,100) x [0,100) of P's client area;
  // A was created first and so lies above B.
  const HWND p = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 100, 200, 200);
  const HWND a = Make(u"A", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, p);
  const HWND b = Make(u"B", WS_CHILD | WS_VISIBLE, 60, 0, 100, 100, p);
  const HWND d = Make(u"D", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 150, 50, 50, p);
  (void)a;
  (void)d;
  Run();
  struct Case {
    int x, y;
    Lines trace;
  };
  const Case cases[] = {
      {70, 150, {"A DOWN 70,50 mk1", "A UP 70,50 mk0"}},      // overlap: the upper one
      {150, 150, {"B DOWN 90,50 mk1", "B UP 90,50 mk0"}},     // B alone
      {10, 260, {"P DOWN 10,160 mk1", "P UP 10,160 mk0"}},    // disabled child: its parent
      {190, 290, {"P DOWN 190,190 mk1", "P UP 190,190 mk0"}},  // nothing else there
      {300, 150, {}},                                          // off every window
  };
  for (const Case& k : cases) {
    platform::InjectTap(k.x, k.y);
    EXPECT_EQ(Run(), k.trace) << k.x << "," << k.y;
  }
  // Hidden windows take nothing.
  ShowWindow(b, SW_HIDE);
  Run();
  platform::InjectTap(150, 150);
  EXPECT_EQ(Run(), (Lines{"P DOWN 150,50 mk1", "P UP 150,50 mk0"}));
  // The capture window gets every tap, in its own client coordinates.
  SetCapture(a);
  platform::InjectTap(150, 250);
  EXPECT_EQ(Run(), (Lines{"A DOWN 150,150 mk1", "A UP 150,150 mk0"}));
  ReleaseCapture();
  TakeTrace();
  // A disabled top-level window (a modal dialog's owner) gets nothing at all.
  EnableWindow(p, FALSE);
  Run();
  platform::InjectTap(70, 150);
  EXPECT_EQ(Run(), Lines{});
  EXPECT_EQ(WindowFromPoint(POINT{70, 150}), a);
}

TEST_F(WindowInput, ATapActivatesAnInactiveTopLevelWindow) {
  const HWND x = Make(u"X", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  const HWND c = Make(u"C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, x);
  const HWND y = Make(u"Y", WS_POPUP | WS_VISIBLE, 200, 100, 100, 100);
  (void)c;
  ASSERT_EQ(GetActiveWindow(), y);
  Run();
  platform::InjectTap(10, 110);
  EXPECT_EQ(Run(), (Lines{"Y NCACTIVATE 0", "Y ACTIVATE 0 X", "Y KILLFOCUS -", "X NCACTIVATE 1",
                          "X ACTIVATE 2 Y", "X SETFOCUS -", "C DOWN 10,10 mk1", "C UP 10,10 mk0"}));
  EXPECT_EQ(GetActiveWindow(), x);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), x);
}

TEST_F(WindowInput, DoubleTapsWithinTimeAndDistance) {
  const HWND dbl = Make(u"D", WS_POPUP | WS_VISIBLE, 0, 100, 200, 200, 0, 0, u"RecorderDbl");
  (void)dbl;
  Run();
  struct Case {
    DWORD gap;
    int dx, dy;
    bool double_tap;
  };
  const Case cases[] = {
      {499, 0, 0, true}, {500, 0, 0, true}, {501, 0, 0, false}, {0, 4, 0, true},
      {0, 5, 0, false},  {0, 0, 4, true},   {0, 0, -5, false},  {100, -4, 4, true},
  };
  for (const Case& k : cases) {
    platform::AdvanceClock(10000);  // far from any earlier tap
    platform::InjectTap(50, 150);
    platform::AdvanceClock(k.gap);
    platform::InjectTap(50 + k.dx, 150 + k.dy);
    const Lines t = Run();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[2].rfind(k.double_tap ? "D DBLCLK" : "D DOWN", 0), 0u)
        << k.gap << " ms " << k.dx << "," << k.dy << ": " << t[2];
  }
  // Three quick taps: the third starts again.
  platform::AdvanceClock(10000);
  for (int i = 0; i < 3; ++i) platform::InjectTap(50, 150);
  const Lines t = Run();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2].rfind("D DBLCLK", 0), 0u);
  EXPECT_EQ(t[4].rfind("D DOWN", 0), 0u);
  // Without CS_DBLCLKS there are only presses.
  const HWND plain = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 100, 200, 200);
  (void)plain;
  Run();
  platform::InjectTap(50, 150);
  platform::InjectTap(50, 150);
  const Lines p = Run();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[2].rfind("P DOWN", 0), 0u);
}

TEST_F(WindowInput, KeysStatesAndCharacters) {
  const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  ASSERT_EQ(GetFocus(), w);
  Run();
  platform::InjectKeyDown(VK_SHIFT);
  // Not read yet: only the asynchronous state knows.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  platform::InjectKey('A');
  platform::InjectTap(10, 110);
  platform::InjectKeyUp(VK_SHIFT);
  platform::InjectKey('B');
  MSG m;
  std::vector<SHORT> shift_states;
  Lines trace;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    shift_states.push_back(GetKeyState(VK_SHIFT));
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(TakeTrace(), (Lines{"W KEYDOWN 16", "W KEYDOWN 65", "W CHAR A", "W KEYUP 65",
                                "W DOWN 10,10 mk5", "W UP 10,10 mk4", "W KEYUP 16", "W KEYDOWN 66",
                                "W CHAR b", "W KEYUP 66"}));
  ASSERT_FALSE(shift_states.empty());
  EXPECT_LT(shift_states.front(), 0);  // high bit once the key-down was read
  EXPECT_GE(shift_states.back(), 0);
  // Toggle keys keep their low bit between presses.
  for (int vk : {VK_CONTROL, VK_CAPITAL, VK_KANA, VK_NUMLOCK, VK_SCROLL}) {
    EXPECT_EQ(GetKeyState(vk), 0) << vk;
    platform::InjectKeyDown(vk);
    Run();
    EXPECT_EQ(static_cast<uint16_t>(GetKeyState(vk)), 0xFF81u) << vk;
    platform::InjectKeyUp(vk);
    Run();
    EXPECT_EQ(GetKeyState(vk), 1) << vk;
    platform::InjectKey(vk);
    Run();
    EXPECT_EQ(GetKeyState(vk), 0) << vk;
  }
  // Control held: MK_CONTROL on the stylus.
  platform::InjectKeyDown(VK_LCONTROL);
  platform::InjectTap(20, 120);
  platform::InjectKeyUp(VK_LCONTROL);
  const Lines t = Run();
  EXPECT_NE(std::find(t.begin(), t.end(), "W DOWN 20,20 mk9"), t.end());
  // Typed characters from the input panel go to the focus window.
  platform::InjectChar(u'z');
  EXPECT_EQ(Run(), (Lines{"W CHAR z"}));
}

TEST_F(WindowInput, WheelNotchesGoToTheFocusWindow) {
  const HWND p = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  const HWND c = Make(u"C", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, p);
  SetFocus(c);
  Run();
  platform::InjectWheel(10, 110, 1);
  platform::InjectWheel(10, 110, -2);
  // The child lets default processing hand it to its parent.
  EXPECT_EQ(Run(), (Lines{"C WHEEL 120 mk0", "P WHEEL 120 mk0", "C WHEEL -240 mk0", "P WHEEL -240 mk0"}));
}

TEST_F(WindowInput, FocusActivationAndCaptureTraces) {
  const HWND x = Make(u"X", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  const HWND a = Make(u"A", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, x);
  const HWND b = Make(u"B", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, x);
  const HWND y = Make(u"Y", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  TakeTrace();
  struct Step {
    std::function<void()> act;
    Lines trace;
  };
  const Step steps[] = {
      {[&] { SetFocus(a); },
       {"Y NCACTIVATE 0", "Y ACTIVATE 0 X", "Y KILLFOCUS -", "X NCACTIVATE 1", "X ACTIVATE 1 Y",
        "X SETFOCUS -", "X KILLFOCUS A", "A SETFOCUS X"}},
      {[&] { SetFocus(b); }, {"A KILLFOCUS B", "B SETFOCUS A"}},
      {[&] { SetFocus(b); }, {}},
      {[&] { ShowWindow(b, SW_HIDE); }, {"B SHOWWINDOW 0", "B KILLFOCUS -"}},
      {[&] { EXPECT_EQ(SetFocus(b), 0u); }, {}},  // hidden windows take no focus
      {[&] { SetFocus(a); }, {"A SETFOCUS -"}},
      {[&] { EnableWindow(a, FALSE); }, {"A KILLFOCUS -", "A ENABLE 0"}},
      {[&] { SetCapture(x); }, {}},
      {[&] { SetCapture(y); }, {"X CAPTURECHANGED Y"}},
      {[&] { ReleaseCapture(); }, {"Y CAPTURECHANGED -"}},
      {[&] { SetActiveWindow(y); },
       {"X NCACTIVATE 0", "X ACTIVATE 0 Y", "Y NCACTIVATE 1", "Y ACTIVATE 1 X", "Y SETFOCUS -"}},
      {[&] { DestroyWindow(y); },
       {"Y KILLFOCUS -", "Y NCACTIVATE 0", "Y ACTIVATE 0 X", "X NCACTIVATE 1", "X ACTIVATE 1 Y",
        "X SETFOCUS -", "Y DESTROY",
        "Y NCDESTROY"}},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(TakeTrace(), s.trace) << "step " << i;
    ++i;
  }
  EXPECT_EQ(GetFocus(), x);
  EXPECT_EQ(GetActiveWindow(), x);
}

TEST_F(WindowInput, ScreenModelAtBothSettings) {
  struct Case {
    int width, height, dpi;
    RECT task, menu, panel, desktop_down, desktop_up;
  };
  const Case cases[] = {
      {480, 640, 192, {0, 0, 480, 52}, {0, 588, 480, 640}, {0, 428, 480, 588}, {0, 52, 480, 640},
       {0, 52, 480, 428}},
      {240, 320, 96, {0, 0, 240, 26}, {0, 294, 240, 320}, {0, 214, 240, 294}, {0, 26, 240, 320},
       {0, 26, 240, 214}},
  };
  for (const Case& k : cases) {
    if (k.dpi == 96) {
      platform::SetSetting("ScreenWidth", "240");
      platform::SetSetting("ScreenHeight", "320");
      platform::SetSetting("Dpi", "96");
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), k.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), k.height);
    RECT r = platform::TaskBarRect();
    EXPECT_TRUE(EqualRect(&r, &k.task));
    r = platform::MenuBarRect();
    EXPECT_TRUE(EqualRect(&r, &k.menu));
    r = platform::InputPanelRect();
    EXPECT_TRUE(EqualRect(&r, &k.panel));
    for (bool up : {false, true}) {
      platform::SetInputPanelUp(up);
      SIPINFO info{};
      info.cbSize = kSipInfoSize32;
      ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
      EXPECT_EQ(info.fdwFlags, up ? SIPF_ON : SIPF_OFF);
      EXPECT_TRUE(EqualRect(&info.rcVisibleDesktop, up ? &k.desktop_up : &k.desktop_down));
      EXPECT_TRUE(EqualRect(&info.rcSipRect, &k.panel));
      // A plain top-level window at the default place starts at the desktop's top-left.
      const HWND w = Make(u"W", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
      GetWindowRect(w, &r);
      const RECT& desk = up ? k.desktop_up : k.desktop_down;
      EXPECT_TRUE(EqualRect(&r, &desk)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      DestroyWindow(w);
    }
    platform::SetInputPanelUp(false);
    SIPINFO bad{};
    bad.cbSize = 12;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &bad, 0));
    EXPECT_FALSE(SHSipInfo(0x1234, 0, &bad, 0));
  }
}

// A script's two taps at one point stay a double tap however long the program takes
// over the first: they are played in the same tick. Taps at two points are two taps.
TEST_F(WindowInput, AScriptsDoubleTapDoesNotDependOnTheLoad) {
  const HWND dbl = Make(u"D", WS_POPUP | WS_VISIBLE, 0, 100, 200, 200, 0, 0, u"RecorderDbl");
  (void)dbl;
  Run();
  // Named for the process: another run of the suite may play its own beside.
  const std::string path = ::testing::TempDir() + "double_tap_script_" + std::to_string(getpid()) + ".txt";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("tap 50 150\ntap 50 150\nwait 2000\ntap 50 150\ntap 60 150\n", file);
  std::fclose(file);
  platform::SetSetting("test_script", path);
  ASSERT_TRUE(platform::StartTestScript());
  platform::SetSetting("test_script", "");
  Lines trace;
  // Every tick finds the program a second slower, as on a loaded machine.
  for (int i = 0; i < 12; ++i) {
    platform::AdvanceClock(1000);
    for (const std::string& line : Run()) trace.push_back(line);
  }
  std::remove(path.c_str());
  Lines presses;
  for (const std::string& line : trace)
    if (line.rfind("D DOWN", 0) == 0 || line.rfind("D DBLCLK", 0) == 0) presses.push_back(line.substr(0, line.find(' ', 2)));
  EXPECT_EQ(presses, (Lines{"D DOWN", "D DBLCLK", "D DOWN", "D DOWN"}));
}

// A script's shot appears whole under its name (written beside it, then renamed), so
// a test that waits for the file never reads a picture still being written; a shot
// that cannot be written leaves nothing behind.
TEST_F(WindowInput, AScriptsShotAppearsWholeUnderItsName) {
  Make(u"S", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  Run();
  const std::string folder = ::testing::TempDir() + "script_shot_" + std::to_string(getpid()) + "_",
                    path = folder + "script.txt", shot = folder + "shot.png",
                    missing = folder + "no_such_folder/shot.png";
  std::remove(shot.c_str());
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fprintf(file, "shot %s\nshot %s\n", shot.c_str(), missing.c_str());
  std::fclose(file);
  platform::SetSetting("test_script", path);
  ASSERT_TRUE(platform::StartTestScript());
  platform::SetSetting("test_script", "");
  for (int i = 0; i < 4; ++i) {
    platform::AdvanceClock(100);
    Run();
  }
  std::remove(path.c_str());
  std::FILE* png = std::fopen(shot.c_str(), "rb");
  ASSERT_NE(png, nullptr) << "the shot under its name";
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, png), 8u);
  std::fseek(png, -12, SEEK_END);
  char tail[12] = {};
  EXPECT_EQ(std::fread(tail, 1, 12, png), 12u);
  std::fclose(png);
  EXPECT_EQ(signature[1], 'P');
  EXPECT_EQ(std::string(tail + 4, 4), "IEND") << "written to its end";
  EXPECT_EQ(access((shot + ".part").c_str(), F_OK), -1) << "nothing left beside it";
  EXPECT_EQ(access((missing + ".part").c_str(), F_OK), -1);
  std::remove(shot.c_str());
}

}  // namespace

TEST_F(WindowInput, CursorPositionFollowsTheStylusAsRead) {
  Make(u"W", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  Run();
  POINT p{-1, -1};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  platform::InjectStylusDown(30, 40);
  platform::InjectStylusMove(35, 45);
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 0) << "input not yet read does not move it";
  Run();
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 35);
  EXPECT_EQ(p.y, 45);
  platform::InjectStylusUp(60, 70);
  Run();
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 60);
  EXPECT_EQ(p.y, 70);
  EXPECT_FALSE(GetCursorPos(nullptr));
  platform::ResetInput();
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}
