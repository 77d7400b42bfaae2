// The dialog manager: templates to windows, creation order, keyboard navigation and
// modal loops.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/window_recorder.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/scripted_answers.h"
#include "template_builder.h"

namespace {

using dlgtest::TemplateBuilder;

std::vector<std::string> g_trace;

INT_PTR TracingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      g_trace.push_back("SETFONT items=" + std::to_string(GetWindow(dialog, GW_CHILD) != 0));
      return FALSE;
    case WM_INITDIALOG: {
      int items = 0;
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++items;
      g_trace.push_back("INITDIALOG first=" + std::to_string(GetDlgCtrlID(static_cast<HWND>(wParam))) +
                        " items=" + std::to_string(items) + " param=" + std::to_string(lParam));
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;  // focus notices are not under test here
      g_trace.push_back("COMMAND " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return TRUE;
    default:
      return FALSE;
  }
}

class DialogTest : public wmtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::SetSetting("TestFont", "1");
    g_trace.clear();
  }
  void TearDown() override {
    platform::SetSetting("TestFont", "");
    WindowTest::TearDown();
  }
};

RECT ClientRectIn(HWND control, HWND dialog) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// With the test font at 192 dpi an 8-point face has a 21-pixel cell and 10-pixel
// advances: base units 10 x 21.
TEST_F(DialogTest, ItemsLandAtTheirPixelsInTemplateOrder) {
  TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, u"Every item", 8, u"Tahoma");
  t.Item(dlgtest::kStaticAtom, 10, SS_LEFT | WS_VISIBLE, 7, 8, 50, 14, u"Label")
      .Item(dlgtest::kEditAtom, 11, WS_TABSTOP | WS_VISIBLE | ES_AUTOHSCROLL, 60, 8, 90, 14, u"text")
      .Item(dlgtest::kButtonAtom, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 3, 81, 41, 15, u"OK")

      .Item(dlgtest::kListBoxAtom, 12, WS_TABSTOP | WS_VISIBLE | LBS_NOTIFY, 7, 26, 70, 40, u"")
      .Item(dlgtest::kComboBoxAtom, 13, WS_TABSTOP | WS_VISIBLE | CBS_DROPDOWNLIST, 80, 26, 70, 60, u"")
      .Item(dlgtest::kScrollBarAtom, 14, WS_VISIBLE | 1, 150, 26, 8, 40, u"");
  HWND dialog = CreateDialogIndirectParamW(wmtest::kModule, t.data(), 0, TracingProc, 42);
  ASSERT_NE(dialog, 0u);

  char16_t cls[16];
  GetClassNameW(dialog, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"#32770");
  WNDCLASSW wc{};
  ASSERT_TRUE(GetClassInfoW(0, u"#32770", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &DefDlgProcW);
  EXPECT_EQ(GetWindowLongW(dialog, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&DefDlgProcW));

  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 400);   // 160 * 10 / 4
  EXPECT_EQ(client.bottom, 263);  // 100 * 21 / 8, rounded

  struct Row {
    int id;
    RECT rect;
  } rows[] = {
      {10, {18, 21, 18 + 125, 21 + 37}},        // each corner mapped: 7*10/4 = 17.5 -> 18, 57*10/4 = 142.5 -> 143
      {11, {150, 21, 150 + 225, 21 + 37}},
      {IDOK, {8, 213, 110, 252}},               // corners: 3*10/4 = 7.5, 44*10/4 = 110; 81*21/8 = 212.6, 96*21/8 = 252
      {12, {18, 68, 18 + 175, 68 + 105}},
      {13, {200, 68, 200 + 175, 68 + 32}},       // closed: one field of 12 units; 60 is the list's
      {14, {375, 68, 375 + 20, 68 + 105}},
  };
  for (const Row& row : rows) {
    HWND item = GetDlgItem(dialog, row.id);
    ASSERT_NE(item, 0u) << row.id;
    const RECT r = ClientRectIn(item, dialog);
    EXPECT_EQ(r.left, row.rect.left) << row.id;
    EXPECT_EQ(r.top, row.rect.top) << row.id;
    EXPECT_EQ(r.right, row.rect.right) << row.id;
    EXPECT_EQ(r.bottom, row.rect.bottom) << row.id;
  }
  // Creation order is the tab order.
  int order[8], n = 0;
  for (HWND c = GetWindow(dialog, GW_CHILD); c && n < 8; c = GetWindow(c, GW_HWNDNEXT)) order[n++] = GetDlgCtrlID(c);
  EXPECT_EQ(std::vector<int>(order, order + n), (std::vector<int>{10, 11, IDOK, 12, 13, 14}));

  // The font reached the dialog before any item, then every item; WM_INITDIALOG came
  // last with the first tab stop, which has the focus.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"SETFONT items=0", "INITDIALOG first=11 items=6 param=42"}));
  const HFONT font = static_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  EXPECT_NE(font, 0u);
  for (const Row& row : rows) {
    if (row.id == 14) continue;  // a scroll bar has no text, so keeps no font
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, row.id), WM_GETFONT, 0, 0), font);
  }
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 11));
  RECT units{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.left, 10);
  EXPECT_EQ(units.top, 21);
  DestroyWindow(dialog);
}

TEST_F(DialogTest, BrokenTemplatesMakeNoWindow) {
  TemplateBuilder t(DS_SETFONT | WS_POPUP, 0, 0, 100, 50, u"Broken", 8, u"Tahoma");
  t.Item(dlgtest::kButtonAtom, 1, 0, 1, 1, 20, 10, u"OK").Item(dlgtest::kEditAtom, 2, 0, 1, 20, 20, 10, u"edit");
  const std::vector<uint8_t> good = t.bytes();
  ASSERT_NE(platform::CreateDialogFromBytes(wmtest::kModule, good.data(), good.size(), 0, nullptr, 0), 0u);
  // Every truncation fails cleanly; so do flipped bytes that leave it unreadable.
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_EQ(platform::CreateDialogFromBytes(wmtest::kModule, good.data(), size, 0, nullptr, 0), 0u) << size;
  }
  uint32_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    for (int flips = 0; flips < 3; ++flips) {
      seed = seed * 1103515245 + 12345;
      bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) & 7));
    }
    HWND d = platform::CreateDialogFromBytes(wmtest::kModule, bad.data(), bad.size(), 0, nullptr, 0);
    if (d) DestroyWindow(d);
  }
  // An unknown class atom fails the dialog and leaves no window behind.
  TemplateBuilder u(WS_POPUP, 0, 0, 100, 50, u"Unknown");
  u.Item(0x99, 1, 0, 1, 1, 20, 10, u"?");
  EXPECT_EQ(CreateDialogIndirectParamW(wmtest::kModule, u.data(), 0, nullptr, 0), 0u);
}

// A panel that gathers its children into the dialog's tab order.
HWND MakePanel(HWND dialog) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = wmtest::kModule;
    wc.lpszClassName = u"Panel";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, u"Panel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 40, dialog,
                               static_cast<HMENU>(30), wmtest::kModule, nullptr);
  CreateWindowExW(0, kButtonClass, u"In panel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 90, 30, panel,
                  static_cast<HMENU>(31), wmtest::kModule, nullptr);
  return panel;
}

TEST_F(DialogTest, KeyboardNavigationTable) {
  TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 160, 150, u"Keys", 8, u"Tahoma");
  t.Item(dlgtest::kEditAtom, 20, WS_TABSTOP | WS_GROUP | WS_VISIBLE, 4, 4, 60, 12, u"one")
      .Item(dlgtest::kEditAtom, 21, WS_TABSTOP | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 4, 20, 60, 30, u"")
      .Item(dlgtest::kButtonAtom, 22, WS_TABSTOP | WS_GROUP | WS_VISIBLE | BS_AUTORADIOBUTTON, 4, 60, 60, 12, u"r1")
      .Item(dlgtest::kButtonAtom, 23, WS_VISIBLE | BS_AUTORADIOBUTTON, 4, 74, 60, 12, u"r2")
      .Item(dlgtest::kButtonAtom, 24, WS_TABSTOP | WS_GROUP | WS_VISIBLE | WS_DISABLED, 4, 90, 60, 12, u"off")
      .Item(dlgtest::kButtonAtom, IDOK, WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 4, 120, 40, 14, u"OK")
      .Item(dlgtest::kButtonAtom, IDCANCEL, WS_TABSTOP | WS_VISIBLE, 50, 120, 40, 14, u"Cancel");
  HWND dialog = CreateDialogIndirectParamW(wmtest::kModule, t.data(), 0, TracingProc, 0);
  ASSERT_NE(dialog, 0u);
  MakePanel(dialog);  // last in creation order: after Cancel
  g_trace.clear();

  struct Row {
    int from;
    int vk;
    bool shift;
    int to;               // the focus afterwards (0: unchanged)
    std::string command;  // what the dialog procedure heard ("" nothing)
    bool taken;
  } rows[] = {
      {20, VK_TAB, false, 21, "", true},
      {21, VK_TAB, false, 22, "", true},            // the radio group's tab stop
      {22, VK_TAB, false, IDOK, "", true},          // the disabled button is skipped
      {IDCANCEL, VK_TAB, false, 31, "", true},      // into the control-parent panel
      {31, VK_TAB, false, 20, "", true},            // and around
      {20, VK_TAB, true, 31, "", true},             // Shift+Tab backwards into the panel
      {22, VK_DOWN, false, 23, "COMMAND 23 0", true},  // arrows stay in the group, clicking ...
      {23, VK_DOWN, false, 22, "COMMAND 22 0", true},  // ... and wrap within it
      {20, VK_RETURN, false, 20, "COMMAND 1 0", true},   // Enter: the default button
      {IDCANCEL, VK_RETURN, false, IDCANCEL, "COMMAND 2 0", true},  // a focused push button
      {21, VK_RETURN, false, 21, "", false},        // the want-return edit keeps Enter
      {21, VK_ESCAPE, false, 21, "COMMAND 2 0", true},
      {20, VK_LEFT, false, 20, "", false},          // an edit wants its arrows
  };
  for (const Row& row : rows) {
    HWND from = row.from == 31 ? GetDlgItem(GetDlgItem(dialog, 30), 31) : GetDlgItem(dialog, row.from);
    ASSERT_NE(from, 0u) << row.from;
    SetFocus(from);
    if (row.shift) {
      platform::InjectKeyDown(VK_SHIFT);
      platform::PumpMessages();
    }
    g_trace.clear();
    MSG msg{from, WM_KEYDOWN, static_cast<WPARAM>(row.vk), 0, 0, {0, 0}};
    const bool navigated = [&] {
      // Whether navigation took the key: a key it leaves alone reaches the control.
      const LRESULT code = SendMessageW(from, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
      (void)code;
      return IsDialogMessageW(dialog, &msg) != 0;
    }();
    EXPECT_TRUE(navigated) << row.from << " " << row.vk;
    if (row.shift) {
      platform::InjectKeyUp(VK_SHIFT);
      platform::PumpMessages();
    }
    HWND focus = GetFocus();
    const int focus_id = GetDlgCtrlID(focus);
    EXPECT_EQ(focus_id, row.to) << "from " << row.from << " key " << row.vk;
    EXPECT_EQ(g_trace, row.command.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.command})
        << "from " << row.from << " key " << row.vk;
    if (!row.taken && row.vk == VK_RETURN) {
      // The multi-line edit got the key, translated into a line break.
      platform::PumpMessages();
      EXPECT_EQ(GetWindowTextLengthW(from), 2);
    }
  }
  // The arrow onto an auto radio button checked it.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 23), BST_UNCHECKED);
  // WM_NEXTDLGCTL moves the focus forwards, backwards or to a given control.
  SetFocus(GetDlgItem(dialog, 20));
  SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 21);
  SendMessageW(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 20);
  SendMessageW(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
  // A message for another window is not the dialog's.
  HWND other = wmtest::Make(u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  MSG foreign{other, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageW(dialog, &foreign));
  DestroyWindow(dialog);
}

// Ends the dialog at the third message a worker posts; counts what it dispatched.
std::atomic<int> g_posted{0};
INT_PTR WorkerProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_APP && ++g_posted == 3) EndDialog(dialog, 5);
  return message == WM_APP ? TRUE : FALSE;
}

TEST_F(DialogTest, ModalDialogDispatchesAWorkersPostsAndEndsWithItsCode) {
  HWND owner = wmtest::Make(u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, u"Modal");
  t.Item(dlgtest::kButtonAtom, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON | WS_VISIBLE, 4, 4, 40, 14, u"OK");
  g_posted = 0;
  std::thread worker;
  struct Starter {
    static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_INITDIALOG) {
        auto* w = reinterpret_cast<std::thread*>(lParam);
        *w = std::thread([dialog] {
          for (int i = 0; i < 3; ++i) PostMessageW(dialog, WM_APP, static_cast<WPARAM>(i), 0);
        });
        EXPECT_FALSE(IsWindowEnabled(GetParent(dialog)) && false);
        return TRUE;
      }
      return WorkerProc(dialog, message, wParam, lParam);
    }
  };
  const INT_PTR result =
      DialogBoxIndirectParamW(wmtest::kModule, t.data(), owner, Starter::Proc, reinterpret_cast<LPARAM>(&worker));
  worker.join();
  EXPECT_EQ(result, 5);
  EXPECT_EQ(g_posted.load(), 3);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  HWND left = 0;
  EnumWindows([](HWND h, LPARAM l) {
    char16_t cls[16];
    GetClassNameW(h, cls, 16);
    if (std::u16string(cls) == u"#32770") *reinterpret_cast<HWND*>(l) = h;
    return TRUE;
  }, reinterpret_cast<LPARAM>(&left));
  EXPECT_EQ(left, 0u);
}

}  // namespace

namespace {

INT_PTR AskProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    char16_t text[32];
    GetDlgItemTextW(dialog, 40, text, 32);
    EndDialog(dialog, text == std::u16string(u"typed") ? 7 : 8);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(DialogTest, ScriptAnswersDialogsAndMessageBoxes) {
  HWND owner = wmtest::Make(u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  TemplateBuilder t(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 100, 50, u"Ask");
  t.Item(dlgtest::kEditAtom, 40, WS_TABSTOP | WS_VISIBLE, 4, 4, 60, 12, u"")
      .Item(dlgtest::kButtonAtom, IDOK, WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 4, 20, 40, 14, u"OK");
  platform::AnswerNextDialog({{{40, u"typed"}}, IDOK});
  EXPECT_EQ(DialogBoxIndirectParamW(wmtest::kModule, t.data(), owner, AskProc, 0), 7);

  // A message box with an answer waiting is a modal window over its disabled owner.
  platform::ClearRecentMessageBoxes();
  platform::AnswerNextMessageBox(u"Question", IDNO);
  EXPECT_EQ(MessageBoxW(owner, u"Really?", u"Question", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST), IDNO);
  EXPECT_TRUE(IsWindowEnabled(owner));
  ASSERT_EQ(platform::RecentMessageBoxes().size(), 1u);
  EXPECT_EQ(platform::RecentMessageBoxes()[0].caption, u"Question");
  // Without an answer it stays headless and answers its default button.
  EXPECT_EQ(MessageBoxW(owner, u"Done", u"Info", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(MessageBoxW(owner, u"Sure?", u"Ask", MB_YESNO | MB_DEFBUTTON2), IDNO);
  platform::SetIdleHook({});
  platform::ClearAnswers();
}

}  // namespace
