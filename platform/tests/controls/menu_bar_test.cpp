// The shell's menu bar and task bar.
#include <cstring>
#include <random>
#include <vector>

#include "controls_fixture.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/libraries.h"
#include "platform/message_box.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/scripted_answers.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "shell/menu_bar_data.h"

// Declared at global scope rather than in ctltest, so that EXPECT_EQ, which compares inside
// gtest's own namespace, finds it through RECT's namespace.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest calls this to print a rectangle when a comparison fails; otherwise it would show raw
// bytes.
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace ctltest {
namespace {

// Runs each test on a 240 by 320 screen at 96 dpi, which the literal pixel sizes in the tests rely
// on.
class MenuBarTest : public CommonControlsTest {
 protected:
  void SetUp() override {
    CommonControlsTest::SetUp();
    platform::SetSetting("ScreenWidth", "240");
    platform::SetSetting("ScreenHeight", "320");
    platform::SetSetting("Dpi", "96");
  }
  // The scripted answers, the idle hook and the full-screen state outlive a single window, so they
  // are put back here for the next test. The module is freed last, after the base class has
  // finished its own teardown.
  void TearDown() override {
    platform::ClearAnswers();
    platform::SetIdleHook({});
    SHFullScreen(parent, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
    CommonControlsTest::TearDown();
    if (module_ != 0) FreeLibrary(module_);
  }
  // Loads the module on first use and keeps it for the rest of the test, so tests that need no
  // resources never load it. A failed load gives 0 and is tried again on the next call, so callers
  // check the result.
  HMODULE FixtureModule() {
    if (module_ == 0) module_ = LoadLibraryW(platform::FromUtf8(GNX_FIXTURE_MODULE).c_str());
    return module_;
  }
  SHMENUBARINFO Info(UINT id, HINSTANCE module, DWORD flags = 0) {
    SHMENUBARINFO info{};
    info.cbSize = sizeof(SHMENUBARINFO);
    info.hwndParent = parent;
    info.dwFlags = flags;
    info.nToolBarId = id;
    info.hInstRes = module;
    return info;
  }
  // A menu with the pop-ups &File (Open 601, Close 602) and &Edit (Copy 611).
  HMENU TwoPopups() {
    // Appending a pop-up with MF_POPUP hands it to the menu: destroying the top menu destroys both
    // pop-ups too. The caller owns the returned menu.
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 601, u"Open");
    AppendMenuW(file, MF_STRING, 602, u"Close");
    HMENU edit = CreatePopupMenu();
    AppendMenuW(edit, MF_STRING, 611, u"Copy");
    AppendMenuW(menu, MF_POPUP, file, u"&File");
    AppendMenuW(menu, MF_POPUP, edit, u"&Edit");
    return menu;
  }
  // The tool bar answers in its own client coordinates, while the injected taps need screen ones.
  // The rectangle is mapped as two points, its top left and bottom right corners.
  RECT ScreenRectOfButton(HWND tool_bar, int index) {
    RECT r{};
    SendMessageW(tool_bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tool_bar, 0, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  HMODULE module_ = 0;
};

TEST_F(MenuBarTest, TemplateMakesABarOnTheStripWithItsToolBar) {
  HMODULE module = FixtureModule();
  ASSERT_NE(module, 0u);
  // Hiding the input-panel button leaves the whole width of 240 to the tool bar, which is checked
  // below.
  SHMENUBARINFO info = Info(28700, module, SHCMBF_HIDESIPBUTTON);
  ASSERT_TRUE(SHCreateMenuBar(&info));
  const HWND bar = info.hwndMB;
  ASSERT_NE(bar, 0u);
  RECT r{};
  GetWindowRect(bar, &r);
  EXPECT_EQ(r, platform::MenuBarRect());
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(GetActiveWindow(), parent);  // the bar never takes the activation

  const HWND tool_bar = GetWindow(bar, GW_CHILD);
  ASSERT_EQ(tool_bar, platform::MenuBarToolBar(bar));
  EXPECT_EQ(GetDlgCtrlID(tool_bar), kMenuBarToolBarId);
  char16_t cls[32] = {};
  GetClassNameW(tool_bar, cls, 32);
  EXPECT_EQ(std::u16string(cls), TOOLBARCLASSNAMEW);
  RECT inner{};
  GetClientRect(tool_bar, &inner);
  EXPECT_EQ(inner.right, 240);  // no input-panel button: the whole strip

  // This template describes a single button, with command 10; the same number must come back as
  // the command when the button is tapped.
  ASSERT_EQ(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0), 1);
  TBBUTTON b{};
  ASSERT_TRUE(SendMessageW(tool_bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(b.idCommand, 10);
  EXPECT_EQ(b.fsStyle, TBSTYLE_AUTOSIZE);
  EXPECT_EQ(b.fsState, TBSTATE_ENABLED);
  EXPECT_EQ(b.iBitmap, -2);
  EXPECT_GE(b.iString, 0);  // the template's string 1 of the module

  const HMENU menu = static_cast<HMENU>(SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
  // Two routes to the same menu: the message to the bar and the CommandBar call. An index past the
  // end gives 0.
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), menu);
  EXPECT_EQ(CommandBar_GetMenu(bar, 5), 0u);
  ASSERT_NE(menu, 0u);
  char16_t text[32] = {};
  GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"&Temp");
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), 100u);

  // A tap on the button reaches the bar's owner as its command.
  const RECT button = ScreenRectOfButton(tool_bar, 0);
  platform::InjectTap(button.left + 2, button.top + 2);
  platform::PumpMessages();
  EXPECT_EQ(Commands(), std::vector<int>{10});
  EXPECT_EQ(GetActiveWindow(), parent);

  // The toolkit deletes the placeholder: the bar is then empty.
  EXPECT_TRUE(SendMessageW(tool_bar, TB_DELETEBUTTON, 0, 0));
  EXPECT_EQ(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0), 0);
  // The bar goes with its owner.
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(bar));
}

TEST_F(MenuBarTest, RefusedRequestsMakeNoBar) {
  HMODULE module = FixtureModule();
  // Each case spoils one thing in a request that otherwise succeeds, so a refusal can be put down
  // to that one field. A bitmap id of 0 asks for no bitmap, so only the last case looks one up.
  struct Case {
    const char* what;
    DWORD size;
    bool parent;
    UINT id;
    int bitmap;
  } cases[] = {
      {"record size", 40, true, 28700, 0},
      {"no parent", sizeof(SHMENUBARINFO), false, 28700, 0},
      {"no template", sizeof(SHMENUBARINFO), true, 4321, 0},
      {"no bitmap", sizeof(SHMENUBARINFO), true, 28700, 4321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SHMENUBARINFO info = Info(c.id, module);
    info.cbSize = c.size;
    info.nBmpId = c.bitmap;
    info.cBmpImages = 1;
    if (!c.parent) info.hwndParent = 0;
    // A value that is no result, so that finding 0 afterwards proves the refused call cleared the
    // field rather than left it alone.
    info.hwndMB = 99;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(info.hwndMB, 0u);
  }
  EXPECT_FALSE(SHCreateMenuBar(nullptr));
  int windows = 0;
  // Counts the top-level windows to show that no refused call left a half-made bar behind. The
  // comma expression adds one, then returns TRUE to go on to the next window.
  EnumWindows([](HWND, LPARAM n) { return ++*reinterpret_cast<int*>(n), TRUE; },
              reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);  // the fixture's own
}

TEST_F(MenuBarTest, DropDownButtonsOpenTheirMenuAboveThemselves) {
  HMENU menu = TwoPopups();
  // With SHCMBF_HMENU the id field carries the menu handle itself, so no module is needed.
  SHMENUBARINFO info = Info(menu, 0, SHCMBF_HMENU);
  ASSERT_TRUE(SHCreateMenuBar(&info));
  const HWND bar = info.hwndMB;
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  ASSERT_EQ(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0), 2);
  std::vector<int> ids;
  for (int i = 0; i < 2; ++i) {
    TBBUTTON b{};
    SendMessageW(tool_bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    ids.push_back(b.idCommand);
    EXPECT_EQ(b.fsStyle & TBSTYLE_DROPDOWN, TBSTYLE_DROPDOWN);
  }
  // Buttons made from a menu handle get ids counted up from 0xF000 in menu order. The sub-menu
  // messages take such an id, so 0xF001 names the second pop-up, &Edit.
  EXPECT_EQ(ids, (std::vector<int>{0xF000, 0xF001}));
  EXPECT_EQ(static_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 0xF001)), GetSubMenu(menu, 1));
  // Text buttons are as wide as their text needs, and side by side.
  const RECT file = ScreenRectOfButton(tool_bar, 0);
  const RECT edit = ScreenRectOfButton(tool_bar, 1);
  EXPECT_EQ(edit.left, file.right);
  EXPECT_GE(file.right - file.left, platform::ScaleToScreen(24));

  // Tapping "Edit" opens its pop-up with its bottom at the button's top; the choice goes
  // to the bar's owner.
  RECT shown{};
  // The open pop-up runs its own message loop, so it can be inspected only from the idle hook,
  // which must be in place before the tap. A window other than the tool bar that holds the capture
  // is taken as the pop-up. Its rectangle is stored once, while shown.right is still 0, and then
  // the choice of 611 is queued so that the menu closes.
  platform::SetIdleHook([&] {
    if (HWND popup = GetCapture(); popup != 0 && popup != tool_bar && shown.right == 0) {
      GetWindowRect(popup, &shown);
      platform::AnswerNextPopupMenu(611);
      return platform::AnswerPending();
    }
    return false;
  });
  platform::InjectTap(edit.left + 2, edit.top + 2);
  platform::PumpMessages();
  EXPECT_EQ(shown.bottom, edit.top);
  EXPECT_EQ(shown.left, edit.left);
  EXPECT_EQ(Commands(), std::vector<int>{611});
  // The button was held down while its menu was open and must come up again when the menu closes.
  EXPECT_FALSE(SendMessageW(tool_bar, TB_ISBUTTONPRESSED, 0xF001, 0));

  // Without a sub-menu the owner hears of the drop-down instead.
  notices.clear();
  // Passing 0 detaches the pop-up from button 0xF000 and returns the one it had.
  EXPECT_EQ(static_cast<HMENU>(SendMessageW(bar, SHCMBM_SETSUBMENU, 0xF000, 0)), GetSubMenu(menu, 0));
  platform::InjectTap(file.left + 2, file.top + 2);
  platform::PumpMessages();
  // Read as a bare NMHDR because this fixture keeps the default record size; asking for a larger
  // type here would return no records.
  auto drops = Records<NMHDR>(TBN_DROPDOWN);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].hwndFrom, tool_bar);
  EXPECT_TRUE(Commands().empty());
  DestroyWindow(bar);
  DestroyMenu(menu);  // given by the caller: the bar leaves it alone
}

TEST_F(MenuBarTest, InputPanelButtonRaisesAndLowersThePanel) {
  SHMENUBARINFO info = Info(0, 0, SHCMBF_EMPTYBAR);
  ASSERT_TRUE(SHCreateMenuBar(&info));
  const HWND tool_bar = platform::MenuBarToolBar(info.hwndMB);
  RECT inner{};
  GetClientRect(tool_bar, &inner);
  // The input-panel button takes 26 pixels at the right end, which leaves the tool bar 214.
  EXPECT_EQ(inner.right, 240 - 26);
  const RECT strip = platform::MenuBarRect();
  // Five pixels in from the right edge is x = 235, within the 26 pixels of the button and outside
  // the tool bar. The same tap repeated below undoes the first.
  platform::InjectTap(strip.right - 5, strip.top + 5);
  platform::PumpMessages();
  EXPECT_TRUE(platform::IsInputPanelUp());
  platform::InjectTap(strip.right - 5, strip.top + 5);
  platform::PumpMessages();
  EXPECT_FALSE(platform::IsInputPanelUp());
  EXPECT_EQ(GetActiveWindow(), parent);
}

TEST_F(MenuBarTest, CommandBarCallsAddImagesAndComboBoxes) {
  SHMENUBARINFO info = Info(0, 0, SHCMBF_EMPTYBAR | SHCMBF_HIDESIPBUTTON);
  ASSERT_TRUE(SHCreateMenuBar(&info));
  const HWND bar = info.hwndMB;
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  TBBUTTON buttons[2] = {};
  buttons[0].idCommand = 1;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[1].idCommand = 2;
  buttons[1].fsState = TBSTATE_ENABLED;
  SendMessageW(tool_bar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
  // Tool-bar messages to the bar reach its tool bar.
  EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 2, 0), 1);

  // Three images of 16 by 16 side by side.
  HBITMAP strip = CreateBitmap(48, 16, 1, 32, nullptr);
  // The result is the index of the first image added: 0 for the first call, then 3, since three
  // images are already there. Both the bar and its tool bar are accepted as the target and share
  // one count; a plain window gets -1.
  EXPECT_EQ(CommandBar_AddBitmap(bar, 0, static_cast<int>(strip), 3, 16, 16), 0);
  EXPECT_EQ(CommandBar_AddBitmap(tool_bar, 0, static_cast<int>(strip), 2, 0, 0), 3);
  EXPECT_EQ(CommandBar_AddBitmap(parent, 0, static_cast<int>(strip), 2, 0, 0), -1);

  // A combo box between the two buttons, on a separator as wide as itself.
  const HWND combo = CommandBar_InsertComboBox(bar, 0, 60, CBS_DROPDOWNLIST, 0xE409, 1);
  ASSERT_NE(combo, 0u);
  EXPECT_EQ(GetParent(combo), tool_bar);
  EXPECT_EQ(GetDlgCtrlID(combo), 0xE409);
  ASSERT_EQ(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0), 3);
  TBBUTTON sep{};
  SendMessageW(tool_bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&sep));
  EXPECT_EQ(sep.fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(sep.idCommand, 0xE409);
  // The separator keeps the combo box's handle in its dwData, which ties the slot to the window
  // standing on it.
  EXPECT_EQ(static_cast<HWND>(sep.dwData), combo);
  RECT slot{}, box{};
  SendMessageW(tool_bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&slot));
  GetWindowRect(combo, &box);
  // The combo box's rectangle comes in screen coordinates and the slot's in the tool bar's, so one
  // is mapped before they are compared.
  MapWindowPoints(0, tool_bar, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(slot.right - slot.left, 60);
  EXPECT_EQ(box.left, slot.left);
  EXPECT_EQ(box.right - box.left, 60);
  // Past the end: at the end.
  const HWND last = CommandBar_InsertComboBox(bar, 0, 40, CBS_DROPDOWN, 7, 0xFFFF);
  ASSERT_NE(last, 0u);
  // Two buttons and the first separator hold indexes 0 to 2, so an insertion past the end lands at
  // 3.
  EXPECT_EQ(SendMessageW(tool_bar, TB_COMMANDTOINDEX, 7, 0), 3);
  EXPECT_EQ(CommandBar_InsertComboBox(parent, 0, 40, CBS_DROPDOWN, 8, 0), 0u);

  // The index does not have to name a button: 0xFFFF succeeds as well, and only the missing bar is
  // refused.
  EXPECT_TRUE(CommandBar_DrawMenuBar(bar, 0));
  EXPECT_TRUE(CommandBar_DrawMenuBar(bar, 0xFFFF));
  EXPECT_FALSE(CommandBar_DrawMenuBar(0, 0));
  DestroyWindow(bar);
  DeleteObject(strip);
}

TEST(MenuBarTemplate, DamagedTemplatesAreRefusedAndNeverReadPastTheirEnd) {
  const std::vector<uint8_t> good = {0x1C, 0x70, 2, 0,                         // menu, count
                                     0xFE, 0xFF, 10, 0, 4, 0, 0x10, 0, 1, 0, 0xFF, 0xFF,
                                     1, 0, 0, 0xF0, 4, 0, 0x18, 0, 2, 0, 0, 0};
  auto t = platform::ReadMenuBarTemplate(good.data(), good.size());
  // Stops the test here if the read failed, since the checks that follow dereference the result.
  ASSERT_TRUE(t);
  EXPECT_EQ(t->menu, 28700);
  ASSERT_EQ(t->buttons.size(), 2u);
  EXPECT_EQ(t->buttons[0].image, platform::kMenuBarNoImage);
  EXPECT_EQ(t->buttons[0].command, 10);
  EXPECT_EQ(t->buttons[0].style, 0x10);
  EXPECT_EQ(t->buttons[0].sub_menu, platform::kMenuBarNoSubMenu);
  EXPECT_EQ(t->buttons[1].command, 0xF000);
  EXPECT_EQ(t->buttons[1].sub_menu, 0);
  // Every truncation is refused; copies hold exactly the bytes given, so ASan sees any
  // read past them.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_FALSE(platform::ReadMenuBarTemplate(cut.data(), cut.size())) << n;
  }
  // A fixed seed gives the same 300 damaged copies in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good;
    // Flips exactly one bit of one byte, leaving the length as it was.
    bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    auto read = platform::ReadMenuBarTemplate(bytes.data(), bytes.size());
    // A damaged template may still be readable, but it must not claim more buttons than its bytes
    // can hold at 12 each after the first 4. The good one is full with two, 2 * 12 + 4 = 28, so a
    // count raised to three would need 40 and has to be refused.
    if (read) { EXPECT_LE(read->buttons.size() * 12 + 4, bytes.size()); }
  }
  // A null pointer is refused even when the size given with it is not 0.
  EXPECT_FALSE(platform::ReadMenuBarTemplate(nullptr, 10));
}

// The task bar: the active window's title and its OK button.
TEST_F(MenuBarTest, TaskBarOkButtonSendsTheActiveWindowItsOkCommand) {
  const HWND bar = platform::StartTaskBar();
  ASSERT_NE(bar, 0u);
  // A second start returns the window that is already there instead of making another.
  EXPECT_EQ(platform::StartTaskBar(), bar);
  RECT r{};
  GetWindowRect(bar, &r);
  EXPECT_EQ(r, platform::TaskBarRect());
  EXPECT_EQ(GetActiveWindow(), parent);
  // The fixture's window has no OK style: no button, and the close request closes it.
  EXPECT_FALSE(platform::TaskBarShowsOk());
  EXPECT_EQ(platform::TaskBarOkRect(), (RECT{0, 0, 0, 0}));

  // Spans from y = 26 to 294 and so leaves 26 pixels free at the top and at the bottom of the
  // 320-pixel screen. Making it visible activates it, which is what gives the task bar its OK
  // button.
  const HWND frame = wmtest::Make(u"F", WS_VISIBLE, 0, 26, 240, 268, 0, platform::kCaptionOkStyle);
  ASSERT_EQ(GetActiveWindow(), frame);
  ASSERT_TRUE(platform::TaskBarShowsOk());
  const RECT ok = platform::TaskBarOkRect();
  EXPECT_EQ(ok.right, 240);
  EXPECT_EQ(ok.top, 0);
  std::vector<std::pair<UINT, WPARAM>> seen;
  // Records WM_CLOSE as well as WM_COMMAND, so the checks can tell an OK command from a close
  // request. Returning true marks both as handled.
  wmtest::Behaviours()["F"] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* result) {
    if (m != WM_COMMAND && m != WM_CLOSE) return false;
    seen.emplace_back(m, w);
    *result = 0;
    return true;
  };
  platform::InjectTap(ok.left + 3, ok.top + 10);
  platform::PumpMessages();
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, IDOK}}));
  EXPECT_EQ(GetActiveWindow(), frame);  // a tap on the strip keeps the activation
  // A press that leaves the button before it lifts does nothing.
  platform::InjectStylusDown(ok.left + 3, ok.top + 10);
  platform::InjectStylusMove(ok.left - 40, ok.top + 10);
  platform::InjectStylusUp(ok.left - 40, ok.top + 10);
  platform::PumpMessages();
  EXPECT_EQ(seen.size(), 1u);
  // The window manager's close request is the same tap.
  platform::TaskBarCloseRequest();
  platform::PumpMessages();
  EXPECT_EQ(seen.back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDOK}));
  SetActiveWindow(parent);
  // A copy taken before the other window is closed, to show that the request went to the active
  // window and nothing reached this one.
  std::vector<std::pair<UINT, WPARAM>> before = seen;
  platform::TaskBarCloseRequest();  // the fixture's window has no OK: WM_CLOSE destroys it
  platform::PumpMessages();
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_EQ(seen, before);

  // Full screen hides the strip and shows it again.
  ASSERT_TRUE(SHFullScreen(frame, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  EXPECT_FALSE(IsWindowVisible(bar));
  // With the strip hidden the button has no place, although the active window still has the OK
  // style.
  EXPECT_EQ(platform::TaskBarOkRect(), (RECT{0, 0, 0, 0}));
  ASSERT_TRUE(SHFullScreen(frame, SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON));
  EXPECT_TRUE(IsWindowVisible(bar));
}

// The OK button is the handheld's: "ok" in white on the bar's navy inside a white
// frame, the colours swapped while the stylus is down on it; never a white square.
TEST_F(MenuBarTest, TaskBarOkButtonShowsItsCaptionOnTheBarsColour) {
  const HWND bar = platform::StartTaskBar();
  const HWND frame = wmtest::Make(u"F", WS_VISIBLE, 0, 26, 240, 268, 0, platform::kCaptionOkStyle);
  ASSERT_EQ(GetActiveWindow(), frame);
  platform::PumpMessages();
  RECT ok = platform::TaskBarOkRect();
  // The button's rectangle is in screen coordinates, while GetPixel on the bar's DC takes client
  // ones.
  MapWindowPoints(0, bar, reinterpret_cast<POINT*>(&ok), 2);
  // Inside the frame: the face and the caption's ink, by colour.
  auto face = [&](int& navy, int& white) {
    // Paints what is pending first, or the pixels read could still show the state before the last
    // input.
    UpdateWindow(bar);
    HDC dc = GetDC(bar);
    navy = white = 0;
    for (int x = ok.left + 5; x < ok.right - 5; ++x)
      for (int y = ok.top + 6; y < ok.bottom - 6; ++y) {
        const COLORREF c = GetPixel(dc, x, y);
        // The comparison adds 1 for a match and 0 otherwise. Blended pixels at the edges of the
        // letters match neither colour, so the two counts need not add up to the area.
        navy += c == RGB(0x10, 0x24, 0x6A);
        white += c == RGB(0xFF, 0xFF, 0xFF);
      }
    ReleaseDC(bar, dc);
  };
  // The same insets as in the loops, 5 at each side and 6 at the top and bottom, so half of this
  // area is a fair threshold for which colour is the face.
  const int area = (ok.right - ok.left - 10) * (ok.bottom - ok.top - 12);
  int navy = 0, white = 0;
  face(navy, white);
  EXPECT_GT(navy, area / 2) << "the bar's colour as the face";
  EXPECT_GT(white, 4) << "the caption";
  // While pressed, the two colours change places, so the same two thresholds are checked the other
  // way round.
  platform::InjectStylusDown(ok.left + 3, ok.top + 10);
  platform::PumpMessages();
  face(navy, white);
  EXPECT_GT(white, area / 2) << "pressed: a white face";
  EXPECT_GT(navy, 4) << "pressed: the caption in the bar's colour";
  // Moves off the button before lifting, so the press ends without sending the frame an OK
  // command.
  platform::InjectStylusMove(ok.left - 40, ok.top + 10);
  platform::InjectStylusUp(ok.left - 40, ok.top + 10);
  platform::PumpMessages();
  DestroyWindow(frame);
}

TEST_F(MenuBarTest, TaskBarShowsTheActiveWindowsTitle) {
  const HWND bar = platform::StartTaskBar();
  // Counts light pixels in a fixed part of the bar where the title is drawn. The low byte is red,
  // and the bar's navy has only 0x10 there, so the background stays well under the limit of 0x80.
  auto title_pixels = [&] {
    UpdateWindow(bar);
    HDC dc = GetDC(bar);
    int light = 0;
    for (int x = 30; x < 200; ++x)
      for (int y = 4; y < 22; ++y)
        if ((GetPixel(dc, x, y) & 0xFF) > 0x80) ++light;
    ReleaseDC(bar, dc);
    return light;
  };
  // The empty title is the control measurement: a count of 0 shows that nothing else in the area
  // is light, so the pixels counted after the next change come from the new title.
  SetWindowTextW(parent, u"");
  platform::PumpMessages();
  EXPECT_EQ(title_pixels(), 0);
  SetWindowTextW(parent, u"Quorlan");
  platform::PumpMessages();
  EXPECT_GT(title_pixels(), 20);
}

}  // namespace
}  // namespace ctltest
