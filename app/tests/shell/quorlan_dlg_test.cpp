// The common dialog look and the layout functions of the application's dialogs: item
// texts in the interface language, items aligned, offset and fitted, and the title
// strip laid over the whole top at the screen's resolution.
#include <string>

#include "gnxforms/label.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

constexpr int kItem = gnx::CQuorlanMsgBox::kTextItem;

// A modeless dialog of the base class on the message box's template.
class QuorlanDlgTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    m_Language = gnx::CAnyObject::GetLangID();
    m_DpiX = gnx::g_ScreenDpiX;
    m_DpiY = gnx::g_ScreenDpiY;
  }
  void TearDown() override {
    if (m_Dialog.IsValidWindow()) m_Dialog.DestroyWindow();
    gnx::CAnyObject::SetLangID(m_Language);
    gnx::g_ScreenDpiX = m_DpiX;
    gnx::g_ScreenDpiY = m_DpiY;
    ShellKernelTest::TearDown();
  }
  void Make() {
    ASSERT_TRUE(m_Dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}),
                                static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
  }
  HWND Dialog() const { return m_Dialog.GetHandle(); }
  // The item's rectangle in the dialog's client coordinates.
  RECT ItemRect(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(Dialog(), id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(Dialog(), &a);
    ScreenToClient(Dialog(), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  void Place(int id, int x, int y, int width, int height) {
    MoveWindow(GetDlgItem(Dialog(), id), x, y, width, height, TRUE);
  }
  void SizeDialog(int width, int height) { SetWindowPos(Dialog(), 0, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE); }
  std::string Text(int id) const {
    char16_t buffer[128] = {};
    GetWindowTextW(GetDlgItem(Dialog(), id), buffer, 128);
    return platform::ToUtf8(buffer);
  }

  gnx::CQuorlanDlg m_Dialog;
  int32_t m_Language = 0, m_DpiX = 0, m_DpiY = 0;
};

TEST_F(QuorlanDlgTest, ItemTextsTakeThePartOfTheInterfaceLanguage) {
  Make();
  struct Case {
    const char16_t* text;
    int32_t language;
    const char* shown;
  };
  const Case cases[] = {
      {u"Да;Так;Yes", 0, "Да"}, {u"Да;Так;Yes", 1, "Так"},   {u"Да;Так;Yes", 2, "Yes"},
      // A text of one part is in one language already, or was cut before: it stays.
      {u"Только", 0, "Только"}, {u"Только", 1, "Только"},     {u"Только", 2, "Только"},
      {u"OK;OK;OK", 2, "OK"},   {u"Один;Два", 2, ""},         {u"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text) + " in " + std::to_string(c.language));
    gnx::CAnyObject::SetLangID(c.language);
    SetWindowTextW(GetDlgItem(Dialog(), kItem), c.text);
    gnx::LocalizeDlgItemText(Dialog(), kItem);
    EXPECT_EQ(Text(kItem), c.shown);
  }
}

// The dialog cuts every item of its template, also those its class never names (the
// register-database template's OK button), each once.
TEST_F(QuorlanDlgTest, EveryTemplateItemShowsItsInterfaceLanguagePart) {
  constexpr uintptr_t kRegisterDatabase = 808;
  const struct {
    int32_t language;
    const char *ok, *cancel, *name;
  } cases[] = {{0, "OK", "Отменить", "Название"}, {1, "OK", "Відмінити", "Назва"}, {2, "OK", "Cancel", "Name"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    gnx::CAnyObject::SetLangID(c.language);
    gnx::CQuorlanDlg dialog;
    ASSERT_TRUE(dialog.Create(reinterpret_cast<const char16_t*>(kRegisterDatabase), static_cast<HWND>(0), 0,
                              gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
    char16_t text[64] = {};
    const struct {
      int id;
      const char* shown;
    } items[] = {{IDOK, c.ok}, {IDCANCEL, c.cancel}, {1017, c.name}};
    for (const auto& item : items) {
      GetWindowTextW(GetDlgItem(dialog.GetHandle(), item.id), text, 64);
      EXPECT_EQ(platform::ToUtf8(text), item.shown) << item.id;
    }
    dialog.DestroyWindow();
  }
}

TEST_F(QuorlanDlgTest, LayoutFunctionsMoveAndFitItems) {
  Make();
  SizeDialog(300, 200);
  RECT client{};
  GetClientRect(Dialog(), &client);
  struct Case {
    const char* what;
    RECT start;  // x, y, width, height
    int op;      // 0 align, 1 offset, 2 fit
    int a, b;    // right and bottom, or dx and dy
    RECT expect;  // x, y, width, height
    int dx, dy;   // what align answers
  };
  const int fitWidth = static_cast<int>(client.right) - 2 * 5 + 1;
  const Case cases[] = {
      {"align nowhere", {10, 20, 40, 30}, 0, 0, 0, {10, 20, 40, 30}, 0, 0},
      {"align right", {110, 20, 40, 30}, 0, 200, 0, {160, 20, 40, 30}, 50, 0},
      {"align bottom", {10, 20, 40, 30}, 0, 0, 100, {10, 70, 40, 30}, 0, 50},
      {"align left and up", {110, 80, 40, 30}, 0, 100, 60, {60, 30, 40, 30}, -50, -50},
      {"offset", {10, 20, 40, 30}, 1, -4, 7, {6, 27, 40, 30}, 0, 0},
      {"fit", {5, 20, 40, 30}, 2, 0, 0, {5, 20, fitWidth, 30}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(kItem, c.start.left, c.start.top, c.start.right, c.start.bottom);
    int32_t dx = 99, dy = 99;
    if (c.op == 0) {
      gnx::AlignDlgItem(Dialog(), c.a, c.b, kItem, dx, dy);
      EXPECT_EQ(dx, c.dx);
      EXPECT_EQ(dy, c.dy);
    } else if (c.op == 1) {
      gnx::OffsetDlgItem(Dialog(), c.a, c.b, kItem);
    } else {
      gnx::FitDlgItemToClientWidth(Dialog(), kItem);
      gnx::FitDlgItemToClientWidth(Dialog(), kItem);  // a second fit changes nothing
    }
    const RECT r = ItemRect(kItem);
    EXPECT_EQ(r.left, c.expect.left);
    EXPECT_EQ(r.top, c.expect.top);
    EXPECT_EQ(r.right - r.left, c.expect.right);
    EXPECT_EQ(r.bottom - r.top, c.expect.bottom);
  }
  // A client of maximum x 239 gives an item at x 5 the width 230.
  SizeDialog(300, 200);
  RECT window{};
  GetWindowRect(Dialog(), &window);
  SizeDialog(window.right - window.left - (client.right - 239), 200);
  Place(kItem, 5, 20, 40, 30);
  gnx::FitDlgItemToClientWidth(Dialog(), kItem);
  EXPECT_EQ(ItemRect(kItem).right - ItemRect(kItem).left, 230);
}

TEST_F(QuorlanDlgTest, TheTitleIsANavyStripOverTheWholeTopAtTheScreensResolution) {
  Make();
  auto* title = dynamic_cast<gnx::CTextLabel*>(gnx::CWindow::FromHandle(GetDlgItem(Dialog(), 1005)));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetBackgroundColor(), 0x800000u);
  EXPECT_EQ(title->GetTextColor(), 0xFFFFFFu);
  EXPECT_EQ(m_Dialog.GetBackgroundColor(), 0xD8E9ECu);
  struct Case {
    int32_t dpi;
    int height;
  };
  const Case cases[] = {{96, 20}, {131, 27}, {192, 40}};
  int width = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    gnx::g_ScreenDpiX = gnx::g_ScreenDpiY = c.dpi;
    SizeDialog(width, 150);
    width += 10;  // every case is a new size
    RECT client{};
    GetClientRect(Dialog(), &client);
    const RECT r = ItemRect(1005);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, client.right + 1);
    EXPECT_EQ(r.bottom, c.height);
  }
}

}  // namespace
}  // namespace shelltest
