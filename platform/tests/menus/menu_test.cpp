// Menus: items by position and id, states, item information and pop-up menus answered
// by the test script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/screen_settings.h"
#include "platform/testing/window_recorder.h"
#include "platform/controls.h"
#include "platform/libraries.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/shell.h"
#include "platform/resources.h"
#include "platform/scripted_answers.h"
#include "platform/screen.h"
#include "platform/utf16.h"

namespace {

// Scripted answers and the idle hook are set through free functions and outlive a test body, so
// TearDown clears both before the base class takes the windows down. Without that, an unused
// answer or a leftover hook would act on the next test's menus.
class MenuTest : public wmtest::WindowTest {
 protected:
  void TearDown() override {
    platform::ClearAnswers();
    // Several tests install lambdas that capture their locals by reference. Those locals are gone
    // by now, so the hook has to be emptied before anything can idle again.
    platform::SetIdleHook({});
    WindowTest::TearDown();
  }
};

TEST_F(MenuTest, ItemsStatesAndInformation) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 100, u"Open"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, sub, u"More"));
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING | MF_GRAYED, 200, u"Deep"));
  // Inserting at position 0 shifts the rest down by one: First 99, Open 100, the separator, then
  // More. That is why the sub-menu is looked for at position 3 below.
  ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_CHECKED, 99, u"First"));
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 0), 99u);
  EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));  // the sub-menu
  EXPECT_EQ(GetSubMenu(menu, 3), sub);

  // Previous states, -1 for an item that is not there; ids reach into sub-menus.
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_UNCHECKED), MF_CHECKED);
  // The call above took the mark off, so the previous state is now unchecked, and this call puts
  // the mark back.
  EXPECT_EQ(CheckMenuItem(menu, 99, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 555, MF_CHECKED), static_cast<DWORD>(-1));
  // Item 200 exists only in sub and was appended grayed, so a call on the outer menu has to search
  // downwards to return MF_GRAYED.
  EXPECT_EQ(EnableMenuItem(menu, 200, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 555, MF_GRAYED), -1);
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 101, u"A"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 102, u"B"));
  // The first two ids give the group and the third the item to mark, so 102 gets the mark and 101
  // has to be without one.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 101, 102, 102, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(menu, 101, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // Item information by position, with a capacity, failing past the last item.
  char16_t text[4];
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
  info.dwTypeData = text;
  // The capacity counts the terminating zero: four units hold three characters and the zero. On
  // return the field holds the full text length instead, so a caller can tell that the text was
  // cut.
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 1, TRUE, &info));
  EXPECT_EQ(info.wID, 100u);
  EXPECT_EQ(info.cch, 4u);  // "Open": four units, copied as "Ope"
  EXPECT_EQ(std::u16string(text), u"Ope");
  info.dwTypeData = text;
  // cch is capacity on the way in and length on the way out, so the buffer and its size are set
  // again before the structure is reused.
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 3, TRUE, &info));
  EXPECT_EQ(info.hSubMenu, sub);
  const int count = GetMenuItemCount(menu);
  // Positions run from 0 to count - 1, so count itself is the first one that must fail. The next
  // check passes FALSE, which makes 777 an id, and no item has it.
  EXPECT_FALSE(GetMenuItemInfoW(menu, static_cast<UINT>(count), TRUE, &info));
  EXPECT_FALSE(GetMenuItemInfoW(menu, 777, FALSE, &info));
  MENUITEMINFOW set{};
  set.cbSize = sizeof(set);
  // The mask names the item data alone, so the zeroed id, state and text fields of this structure
  // are not applied to the item.
  set.fMask = MIIM_DATA;
  set.dwItemData = 0xABCD;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 100, FALSE, &set));
  info.fMask = MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 100, FALSE, &info));
  EXPECT_EQ(info.dwItemData, 0xABCDu);

  // RemoveMenu keeps the sub-menu for the caller; DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // The sub-menu survived its removal and goes back to the same position, so that DeleteMenu can
  // be tried on the very same handle.
  ASSERT_TRUE(InsertMenuW(menu, 3, MF_BYPOSITION | MF_POPUP, sub, u"More"));
  ASSERT_TRUE(DeleteMenu(menu, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  HMENU sub2 = CreatePopupMenu();
  // Attaching sub2 hands it to menu: destroying the outer menu must take it along, and destroying
  // the outer menu a second time must fail.
  AppendMenuW(menu, MF_POPUP, sub2, u"Again");
  ASSERT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(sub2));
  EXPECT_FALSE(DestroyMenu(menu));
}

// What OwnerProc received, in order of arrival. Tests clear it before opening a menu and compare
// it after pumping messages.
std::vector<std::string> g_trace;
RECT g_drawn_first{};
// Starts at -1 so that an item that was not drawn cannot pass for one drawn in state 0.
int g_drawn_state = -1;

// Plays the menu owner for three tests: it answers the measuring and drawing messages and writes
// the menu messages to g_trace as text. Other messages go to DefWindowProcW and leave no trace, so
// the expected lists hold nothing but menu traffic.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP: g_trace.push_back("INITMENUPOPUP"); return 0;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_trace.push_back("MEASUREITEM " + std::to_string(mis->itemID) + " data=" + std::to_string(mis->itemData));
      mis->itemWidth = static_cast<UINT>(platform::ScaleToScreen(200));
      // The separator is appended with a null data pointer, so it arrives with itemData 0 and
      // becomes 8 units high. The real items carry 11, 12 and so on and become 30 high. An item
      // added with data 0 would be measured as a separator.
      mis->itemHeight = static_cast<UINT>(platform::ScaleToScreen(mis->itemData == 0 ? 8 : 30));
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (dis->CtlType != ODT_MENU) return FALSE;
      g_trace.push_back("DRAWITEM " + std::to_string(dis->itemID));
      // Keeps the rectangle and state of item 1 from its latest drawing, for the checks that
      // follow the loop over the cases.
      if (dis->itemID == 1) {
        g_drawn_first = dis->rcItem;
        g_drawn_state = static_cast<int>(dis->itemState);
      }
      return TRUE;
    }
    case WM_COMMAND: g_trace.push_back("COMMAND " + std::to_string(LOWORD(wParam))); return 0;
    case WM_EXITMENULOOP: g_trace.push_back("EXITMENULOOP " + std::to_string(wParam)); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

TEST_F(MenuTest, OwnerDrawnPopupAnsweredByTheScript) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = wmtest::kModule;
  wc.lpszClassName = u"MenuOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 600, 0, 0,
                               wmtest::kModule, nullptr);
  HMENU menu = CreatePopupMenu();
  // For an owner-drawn item the last argument is not text but a value handed back as itemData,
  // which is why the trace shows data=11 for item 1.
  AppendMenuW(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(uintptr_t{11}));
  AppendMenuW(menu, MF_OWNERDRAW | MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_OWNERDRAW | MF_GRAYED, 2, reinterpret_cast<LPCWSTR>(uintptr_t{12}));

  // One answer for the pop-up and the messages that must follow the drawing. The answer is a
  // command id, or 0 to dismiss the menu.
  struct Case {
    UINT answer;
    std::vector<std::string> after;  // what follows the drawing
  } cases[] = {
      {1, {"COMMAND 1", "EXITMENULOOP 1"}},
      {0, {"EXITMENULOOP 1"}},  // dismissed: no command
      {2, {"EXITMENULOOP 1"}},  // a grayed item cannot be chosen
  };
  // One hook serves all the cases, while the answer it gives is queued anew before each pop-up.
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  for (const Case& c : cases) {
    g_trace.clear();
    platform::AnswerNextPopupMenu(c.answer);
    const int bottom = 500;
    ASSERT_TRUE(TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_LEFTALIGN, 10, bottom, 0, owner, nullptr));
    // Delivers whatever is still queued, so that the trace is complete before it is compared.
    platform::PumpMessages();
    std::vector<std::string> expected = {"INITMENUPOPUP", "MEASUREITEM 1 data=11", "MEASUREITEM 0 data=0",
                                         "MEASUREITEM 2 data=12", "DRAWITEM 1", "DRAWITEM 0", "DRAWITEM 2"};
    // The opening part is the same for every answer: all three items are measured and then drawn
    // in menu order, the grayed one included. The answer changes only the tail.
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(g_trace, expected) << c.answer;
  }
  // The items are the sizes measured; the menu's bottom edge sits at y.
  EXPECT_EQ(g_drawn_first.right - g_drawn_first.left, platform::ScaleToScreen(200));
  EXPECT_EQ(g_drawn_first.bottom - g_drawn_first.top, platform::ScaleToScreen(30));
  EXPECT_EQ(g_drawn_state, 0);
  // The rectangle counts from the menu's own window and not from the screen, where this menu ends
  // at y = 500.
  EXPECT_EQ(g_drawn_first.top, 1);  // inside the menu's one-pixel border
  DestroyMenu(menu);
}

TEST_F(MenuTest, PopupStaysOnTheScreenAndTapsChoose) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = wmtest::kModule;
  wc.lpszClassName = u"MenuOwner2";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"MenuOwner2", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 600, 0, 0,
                               wmtest::kModule, nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(uintptr_t{11}));
  AppendMenuW(menu, MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(uintptr_t{12}));
  // Bottom-aligned at y = 300: the menu spans 300 - height .. 300. A tap on the second
  // item (just above y) chooses it.
  const int item = platform::ScaleToScreen(30);
  int step = 0;
  // The hook returns true when it has injected input and false when it has nothing more to offer.
  // The tap goes in on the first call, when the menu is already open.
  platform::SetIdleHook([&] {
    ++step;
    if (step == 1) {
      // From the bottom edge, one pixel skips the border and half a row reaches the middle of the
      // last item. With rows of 60 pixels that is 300 - 1 - 30 = 269.
      platform::InjectTap(20, 300 - 1 - item / 2);
      return true;
    }
    return false;
  });
  g_trace.clear();
  ASSERT_TRUE(TrackPopupMenu(menu, TPM_BOTTOMALIGN, 10, 300, 0, owner, nullptr));
  platform::PumpMessages();
  // Guards the index below: with fewer than two entries, size() - 2 would wrap round. The command
  // stands directly before the closing EXITMENULOOP.
  ASSERT_GE(g_trace.size(), 2u);
  EXPECT_EQ(g_trace[g_trace.size() - 2], "COMMAND 2");
  // A request far off the screen is pulled back onto it, and Escape dismisses.
  step = 0;
  platform::SetIdleHook([&] {
    if (++step > 1) return false;
    platform::InjectKey(VK_ESCAPE);
    return true;
  });
  g_trace.clear();
  ASSERT_TRUE(TrackPopupMenu(menu, TPM_BOTTOMALIGN, 5000, -100, 0, owner, nullptr));
  platform::PumpMessages();
  EXPECT_EQ(g_trace.back(), "EXITMENULOOP 1");
  // rfind with start 0 yields 0 only for a line that begins with COMMAND, so this rejects any
  // command after the Escape.
  for (const std::string& line : g_trace) EXPECT_NE(line.rfind("COMMAND", 0), 0u) << line;
  DestroyMenu(menu);
}

// Where a bottom-aligned pop-up opened at (x, y) lies while it is open.
RECT OpenedRect(HMENU menu, HWND owner, int x, int y) {
  // Stays all zero if no menu window is found while the pop-up is open.
  RECT placed{};
  platform::SetIdleHook([&] {
    // The callback has to convert to a plain function pointer and so cannot capture; the result
    // travels through the LPARAM. "#32768" is the system's window class for menus.
    EnumWindows([](HWND h, LPARAM l) {
      char16_t cls[16];
      GetClassNameW(h, cls, 16);
      if (std::u16string(cls) == u"#32768") GetWindowRect(h, reinterpret_cast<RECT*>(l));
      return TRUE;
    }, reinterpret_cast<LPARAM>(&placed));
    // Removes the hook from within its own call, so the position is read once and one Escape is
    // injected. The lines after this use no captured variable, since the hook's captures may be
    // gone by then.
    platform::SetIdleHook({});
    platform::InjectKey(VK_ESCAPE);
    return true;
  });
  TrackPopupMenu(menu, TPM_BOTTOMALIGN, x, y, 0, owner, nullptr);
  platform::PumpMessages();
  return placed;
}

// A menu taller than the room above the menu bar slides down into the work area
// between the task bar and the menu bar instead of covering either; one taller than
// the whole area starts at the area's top. Without the bars the whole screen is the
// area.
TEST_F(MenuTest, PopupsStayInsideTheWorkAreaBetweenTheShellsBars) {
  for (const auto& size : {std::pair{480, 640}, std::pair{240, 320}}) {
    SCOPED_TRACE(size.first);
    // Declared inside the loop body so that it holds for one pass. The windows of the pass are
    // destroyed by hand at its end, before this object goes out of scope.
    const platform::testing::ScreenSettings screenSize(size.first, size.second, size.first == 480 ? 192 : 96);
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = wmtest::kModule;
    wc.lpszClassName = u"MenuOwner3";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, u"MenuOwner3", u"", WS_POPUP | WS_VISIBLE, 0, 0, size.first, size.second, 0, 0,
                                 wmtest::kModule, nullptr);
    // Read before either bar has been created, and used later as the limits once they exist.
    const RECT screen = platform::ScreenRect(), task = platform::TaskBarRect(), strip = platform::MenuBarRect();
    const int item = platform::ScaleToScreen(30);
    const int room = strip.top - task.bottom;
    auto items = [&](int n) {
      HMENU menu = CreatePopupMenu();
      // Data starts at 11, so no item has data 0 and OwnerProc gives each one the full row height.
      for (int i = 1; i <= n; ++i) AppendMenuW(menu, MF_OWNERDRAW, i, reinterpret_cast<LPCWSTR>(uintptr_t(10 + i)));
      return menu;
    };
    // The division rounds down, so two extra rows make the menu taller than the area. With a room
    // of 530 and rows of 60 that is 8 + 2 = 10 rows, or 600 pixels.
    HMENU eight = items(8), many = items(room / item + 2);
    const RECT bare = OpenedRect(eight, owner, 5, strip.top - 1);
    EXPECT_EQ(bare.bottom, strip.top - 1) << "no bars: it rises from the point";

    ASSERT_NE(platform::StartTaskBar(), 0u);
    SHMENUBARINFO info{};
    info.cbSize = sizeof info;
    info.hwndParent = owner;
    info.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    // Pressed from a button low on the bar's strip: the room above is too small.
    const RECT low = OpenedRect(eight, owner, 5, task.bottom + 3 * item);
    // The point lies three rows below the task bar, but the menu has eight, so rising from it
    // would put the top more than five rows too high. The menu has to slide down until its top
    // meets the task bar.
    EXPECT_EQ(low.top, task.bottom) << "below the task bar";
    EXPECT_LE(low.bottom, strip.top) << "above the menu bar";
    const RECT fits = OpenedRect(eight, owner, 5, strip.top - 1);
    EXPECT_EQ(fits.bottom, strip.top - 1) << "with room it still rises from the point";
    const RECT tall = OpenedRect(many, owner, 5, strip.top - 1);
    EXPECT_EQ(tall.top, task.bottom) << "taller than the area";
    ShowWindow(info.hwndMB, SW_HIDE);
    // The hidden bar still exists as a window, so this shows that visibility decides whether its
    // strip is kept free.
    const RECT hidden = OpenedRect(eight, owner, 5, screen.bottom);
    EXPECT_EQ(hidden.bottom, screen.bottom) << "a hidden bar takes no room";
    DestroyMenu(eight);
    DestroyMenu(many);
    // Both bars must go before the next pass, which begins by checking a pop-up with no bars
    // present.
    DestroyWindow(info.hwndMB);
    DestroyWindow(platform::TaskBarWindow());
    DestroyWindow(owner);
  }
}

// The open pop-up windows, the deepest (newest, topmost) first.
std::vector<HWND> OpenMenus() {
  std::vector<HWND> found;
  EnumWindows([](HWND h, LPARAM l) {
    char16_t cls[16];
    GetClassNameW(h, cls, 16);
    // EnumWindows walks from the top of the z-order down, so the root menu ends up last. Callers
    // count levels from the back for that reason.
    if (std::u16string(cls) == u"#32768") reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The screen centre of row of an open menu whose rows are all text rows.
POINT RowCentre(HWND popup, int row, int rows) {
  RECT r;
  GetWindowRect(popup, &r);
  // Takes off the one-pixel border at the top and bottom and shares the rest equally, so rows must
  // be of one height. A two-row window from 0 to 82 has rows of 40, and row 1 is centred at 1 + 40
  // + 20 = 61.
  const int h = (r.bottom - r.top - 2) / rows;
  return POINT{(r.left + r.right) / 2, r.top + 1 + row * h + h / 2};
}

std::vector<std::string> g_sub_trace;

LRESULT SubOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The low word of lParam is the position of the item that opens the menu within its parent.
    // The root reports 0; More and Deeper both sit at position 1, so each reports "INIT 1".
    case WM_INITMENUPOPUP: g_sub_trace.push_back("INIT " + std::to_string(LOWORD(lParam))); return 0;
    case WM_COMMAND: g_sub_trace.push_back("COMMAND " + std::to_string(LOWORD(wParam))); return 0;
    case WM_EXITMENULOOP: g_sub_trace.push_back("EXIT"); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

TEST_F(MenuTest, SubMenusOpenBesideTheirRowByStylusAndKeys) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = SubOwnerProc;
  wc.hInstance = wmtest::kModule;
  wc.lpszClassName = u"SubMenuOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, u"SubMenuOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 600, 0, 0,
                               wmtest::kModule, nullptr);
  // Root: Open, More >; More: Deep, Deeper >; Deeper: Bottom.
  HMENU root = CreatePopupMenu(), more = CreatePopupMenu(), deeper = CreatePopupMenu();
  AppendMenuW(root, MF_STRING, 100, u"Open");
  AppendMenuW(root, MF_POPUP, more, u"More");
  AppendMenuW(more, MF_STRING, 200, u"Deep");
  AppendMenuW(more, MF_POPUP, deeper, u"Deeper");
  AppendMenuW(deeper, MF_STRING, 300, u"Bottom");

  using Script = std::vector<std::function<void()>>;
  // Builds a step that looks up the menu windows when it runs, since they do not exist while the
  // table is being filled. Level 0 is the root, the last entry: with two menus open, level 0 is
  // index 1 and level 1 is index 0.
  const auto hover = [](int level, int row, int rows) {
    return [=] {
      const std::vector<HWND> open = OpenMenus();
      const POINT p = RowCentre(open[open.size() - 1 - static_cast<size_t>(level)], row, rows);
      platform::InjectStylusMove(p.x, p.y);
    };
  };
  const auto tap = [](int level, int row, int rows) {
    return [=] {
      const std::vector<HWND> open = OpenMenus();
      const POINT p = RowCentre(open[open.size() - 1 - static_cast<size_t>(level)], row, rows);
      platform::InjectTap(p.x, p.y);
    };
  };
  const auto key = [](int vk) { return [=] { platform::InjectKey(vk); }; };
  // Each case is a list of input steps and the exact trace they must leave. In the keys case, two
  // Downs reach More and Right opens it with its first row selected. Down then reaches Deeper,
  // Right opens that, Left closes it, Up returns to Deep and Return sends command 200.
  struct Case {
    const char* name;
    int x;  // where the root opens
    Script script;
    std::vector<std::string> expect;
  } cases[] = {
      {"hover opens, tap chooses", 10, {hover(0, 1, 2), tap(1, 0, 2)}, {"INIT 0", "INIT 1", "COMMAND 200", "EXIT"}},
      {"a tap on a sub-menu row chooses nothing", 10,
       {tap(0, 1, 2), [] { platform::InjectTap(470, 590); }},
       {"INIT 0", "INIT 1", "EXIT"}},
      {"keys go down and back", 10,
       {key(VK_DOWN), key(VK_DOWN), key(VK_RIGHT), key(VK_DOWN), key(VK_RIGHT), key(VK_LEFT), key(VK_UP),
        key(VK_RETURN)},
       {"INIT 0", "INIT 1", "INIT 1", "COMMAND 200", "EXIT"}},
      {"escape closes one level at a time", 10,
       {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN), key(VK_ESCAPE), key(VK_ESCAPE)},
       {"INIT 0", "INIT 1", "EXIT"}},
      {"at the right edge the sub-menu hangs on the left", 470, {hover(0, 1, 2), tap(1, 0, 2)},
       {"INIT 0", "INIT 1", "COMMAND 200", "EXIT"}},
  };
  for (const Case& c : cases) {
    g_sub_trace.clear();
    size_t step = 0;
    RECT root_box{}, sub_box{};
    platform::SetIdleHook([&] {
      const std::vector<HWND> open = OpenMenus();
      // Taken before each step, so a sub-menu opened by one step is measured when the next begins.
      // The back is the root and the entry before it is More, even while Deeper is open too.
      if (open.size() >= 2) {
        GetWindowRect(open.back(), &root_box);
        GetWindowRect(open[open.size() - 2], &sub_box);
      }
      if (step >= c.script.size()) return false;
      // The index moves on before the step runs, so a further idle call made during the step would
      // not repeat it.
      c.script[step++]();
      return true;
    });
    ASSERT_TRUE(TrackPopupMenu(root, TPM_LEFTALIGN, c.x, 10, 0, owner, nullptr));
    platform::PumpMessages();
    EXPECT_EQ(g_sub_trace, c.expect) << c.name;
    EXPECT_TRUE(OpenMenus().empty()) << c.name;
    if (c.x > 400) {
      // The two windows share one pixel column, so their borders coincide instead of lying side by
      // side. At x = 470 the sub-menu hangs to the left; elsewhere it uses the root's right edge.
      EXPECT_EQ(sub_box.right, root_box.left + 1) << c.name;
    } else {
      EXPECT_EQ(sub_box.left, root_box.right - 1) << c.name;
    }
    // The root has two rows, so half its inner height is the offset of row 1. Both windows have
    // the same border, so the first sub-menu row lines up with the More row.
    EXPECT_EQ(sub_box.top, root_box.top + (c.expect.size() > 2 ? (root_box.bottom - root_box.top - 2) / 2 : 0))
        << c.name;
  }
  // The script may choose a command deep in a sub-menu.
  g_sub_trace.clear();
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  platform::AnswerNextPopupMenu(300);
  ASSERT_TRUE(TrackPopupMenu(root, TPM_LEFTALIGN, 10, 10, 0, owner, nullptr));
  platform::PumpMessages();
  // Just one INIT appears: the scripted command is sent without opening the sub-menus on the way
  // to it.
  EXPECT_EQ(g_sub_trace, (std::vector<std::string>{"INIT 0", "COMMAND 300", "EXIT"}));
  DestroyMenu(root);
}

// A compiled menu: Root > [File > [Open 10, separator, Grayed 11 (grayed, checked)], Quit 12].
std::vector<uint8_t> CompiledMenu() {
  std::vector<uint8_t> b;
  // Writes 16 bits with the low byte first, the byte order of the compiled format.
  const auto word = [&](uint16_t w) {
    b.push_back(static_cast<uint8_t>(w & 0xFF));
    b.push_back(static_cast<uint8_t>(w >> 8));
  };
  const auto text = [&](const std::u16string& t) {
    for (char16_t c : t) word(c);
    word(0);
  };
  word(0);  // version
  word(0);  // header size
  // A pop-up entry has no id word: its flags and text are followed at once by its children. Plain
  // items have flags, id and text.
  word(MF_POPUP);
  text(u"File");
  word(0);
  word(10);
  text(u"Open");
  word(MF_SEPARATOR);
  // A separator still carries an id and an empty text, so the reader has to consume both to stay
  // in step.
  word(0);
  text(u"");
  word(0x80 | MF_GRAYED | MF_CHECKED);  // the last of its level
  word(11);
  text(u"Grayed");
  // The 0x80 bit ends the level it stands in. On Grayed it closes File, so Quit lands in the root,
  // and here it closes the root itself.
  word(0x80);
  word(12);
  text(u"Quit");
  return b;
}

TEST_F(MenuTest, MenusLoadFromModuleResources) {
  const HMODULE library = LoadLibraryW(platform::FromUtf8(GNX_FIXTURE_MODULE).c_str());
  ASSERT_NE(library, 0u);
  HMENU loaded = LoadMenuW(library, MAKEINTRESOURCEW(28700));
  ASSERT_NE(loaded, 0u);
  ASSERT_EQ(GetMenuItemCount(loaded), 1);
  HMENU temp = GetSubMenu(loaded, 0);
  char16_t text[16];
  // The count leaves out the terminating zero but includes the ampersand: "&Temp" is five units.
  EXPECT_EQ(GetMenuStringW(loaded, 0, text, 16, MF_BYPOSITION), 5);
  EXPECT_EQ(std::u16string(text), u"&Temp");
  EXPECT_EQ(GetMenuItemID(temp, 0), 100u);
  DestroyMenu(loaded);
  EXPECT_EQ(LoadMenuW(library, MAKEINTRESOURCEW(28701)), 0u);  // no such menu
  FreeLibrary(library);

  const std::vector<uint8_t> bytes = CompiledMenu();
  HMENU menu = platform::MenuFromBytes(bytes.data(), bytes.size());
  ASSERT_NE(menu, 0u);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 10u);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuState(file, 11, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_GRAYED | MF_CHECKED);
  EXPECT_EQ(GetMenuItemID(menu, 1), 12u);
  DestroyMenu(menu);

  // Damaged bytes give no menu or a menu, never a read past the end; nothing leaks.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // The last two bytes are the terminator of the final text, so every shorter length cuts an
    // entry or leaves a level unfinished and must be refused.
    EXPECT_EQ(platform::MenuFromBytes(bytes.data(), n), 0u) << n;
  }
  // A fixed seed repeats the same 300 damaged menus in each run, and the round that fails can be
  // found again.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = bytes;
    seed = seed * 1103515245u + 12345u;
    // Flips a single bit, with different parts of the seed choosing the byte and the bit. The
    // result may still be a valid menu, so either outcome is accepted and a menu that comes back
    // is destroyed.
    damaged[(seed >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
    if (HMENU m = platform::MenuFromBytes(damaged.data(), damaged.size())) DestroyMenu(m);
  }
  std::vector<uint8_t> deep = {0, 0, 0, 0};
  // Six bytes per entry: flags, the text "x" and its terminator. As children follow a pop-up's
  // text directly, each entry opens a level inside the one before, 100 deep.
  for (int i = 0; i < 100; ++i) deep.insert(deep.end(), {MF_POPUP, 0, 'x', 0, 0, 0});
  EXPECT_EQ(platform::MenuFromBytes(deep.data(), deep.size()), 0u);  // nested past any sense
}

}  // namespace
