// The application's message box on its template: texts in the interface language, one
// or two buttons by kind, placed by the layout, and the modal result of the button
// pressed.
#include <string>

#include "gnxforms/label.h"
#include "gnxgraphics/font.h"
#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class QuorlanMsgBoxTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    m_Language = gnx::CAnyObject::GetLangID();
  }
  void TearDown() override {
    gnx::CAnyObject::SetLangID(m_Language);
    ShellKernelTest::TearDown();
  }
  static RECT ItemRect(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  static std::string ItemText(HWND dialog, int id) {
    char16_t buffer[128] = {};
    GetWindowTextW(GetDlgItem(dialog, id), buffer, 128);
    return platform::ToUtf8(buffer);
  }
  int32_t m_Language = 0;
};

// The client of the message box on the tests' screen is 393 pixels wide and its
// buttons 163 (the template's dialog units at that screen's font): one button sits at
// (393 - 163) / 2 = 115; two leave 393 - 2 * 163 - 10 = 57 pixels, halved with
// truncation to 28, the second at 28 + 163 + 10 = 201.
TEST_F(QuorlanMsgBoxTest, KindsTextsButtonsAndResults) {
  struct Case {
    uint32_t kind;
    int32_t language;
    const char16_t* message;
    int press;
    const char* title;
    const char* text;
    const char* first;
    bool second;  // the second button shown
    int firstX, secondX;
    int result;
    const char* secondText = nullptr;  // the second button's, where it matters
  };
  const Case cases[] = {
      {gnx::CQuorlanMsgBox::kQuestion, 2, u"Выйти?;Вийти?;Quit?", 1004, "Attention!", "Quit?", "Yes", true, 29, 201, 1},
      {gnx::CQuorlanMsgBox::kQuestion, 0, u"Выйти?;Вийти?;Quit?", 1006, "Внимание!", "Выйти?", "Да", true, 29, 201, 2},
      {gnx::CQuorlanMsgBox::kQuestion, 1, u"Выйти?;Вийти?;Quit?", 1006, "Увага!", "Вийти?", "Так", true, 29, 201, 2},
      {gnx::CQuorlanMsgBox::kError, 1, u"Выйти?;Вийти?;Quit?", 1004, "Помилка!", "Вийти?", "Закрити", false, 115, 0, 1},
      {gnx::CQuorlanMsgBox::kError, 0, u"Выйти?;Вийти?;Quit?", 1004, "Ошибка!", "Выйти?", "Закрыть", false, 115, 0, 1},
      {gnx::CQuorlanMsgBox::kAttention, 2, u"Выйти?;Вийти?;Quit?", 1004, "Attention!", "Quit?", "Close", false, 115, 0,
       1},
      // A text with no part for the interface language (plain, or already cut to one
      // language by its caller) shows whole rather than empty.
      {gnx::CQuorlanMsgBox::kAttention, 0, u"Только", 1004, "Внимание!", "Только", "Закрыть", false, 115, 0, 1},
      {gnx::CQuorlanMsgBox::kAttention, 2, u"Only \"Town\"?", 1004, "Attention!", "Only \"Town\"?", "Close", false, 115,
       0, 1},
      // A confirmation answers in the chooser's words.
      {gnx::CQuorlanMsgBox::kConfirm, 2, u"Заменить?;Замінити?;Replace?", 1006, "Attention!", "Replace?", "OK", true,
       29, 201, 2, "Cancel"},
      {gnx::CQuorlanMsgBox::kConfirm, 0, u"Заменить?;Замінити?;Replace?", 1004, "Внимание!", "Заменить?", "OK", true,
       29, 201, 1, "Отменить"},
      {gnx::CQuorlanMsgBox::kConfirm, 1, u"Заменить?;Замінити?;Replace?", 1006, "Увага!", "Замінити?", "OK", true, 29,
       201, 2, "Відмінити"},
      // Another kind keeps the template's texts and places.
      {7, 2, u"Выйти?;Вийти?;Quit?", 1006, "", "Quit?", "Ok", true, -1, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.text + " " + std::to_string(c.kind));
    gnx::CAnyObject::SetLangID(c.language);
    gnx::CQuorlanMsgBox box(c.kind, c.message);
    ASSERT_TRUE(box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}),
                           static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
    box.CenterOnScreen();
    std::string title, text, first, secondText;
    bool second = false;
    RECT client{}, button1{}, button2{}, strip{};
    uint32_t textColor = 0, textBack = 0;
    bool bold = false;
    platform::SetIdleHook([&]() {
      HWND dialog = box.GetHandle();
      title = ItemText(dialog, gnx::CQuorlanMsgBox::kTitleItem);
      text = ItemText(dialog, gnx::CQuorlanMsgBox::kTextItem);
      first = ItemText(dialog, gnx::CQuorlanMsgBox::kFirstButton);
      secondText = ItemText(dialog, gnx::CQuorlanMsgBox::kSecondButton);
      second = IsWindowVisible(GetDlgItem(dialog, gnx::CQuorlanMsgBox::kSecondButton));
      GetClientRect(dialog, &client);
      button1 = ItemRect(dialog, gnx::CQuorlanMsgBox::kFirstButton);
      button2 = ItemRect(dialog, gnx::CQuorlanMsgBox::kSecondButton);
      strip = ItemRect(dialog, gnx::CQuorlanMsgBox::kTitleItem);
      if (auto* label = dynamic_cast<gnx::CTextLabel*>(
              gnx::CWindow::FromHandle(GetDlgItem(dialog, gnx::CQuorlanMsgBox::kTextItem)))) {
        textColor = label->GetTextColor();
        textBack = label->GetBackgroundColor();
        if (gnx::CFont* font = label->GetFont()) bold = font->GetBold();
      }
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
      return true;
    });
    EXPECT_EQ(box.ShowModal(), c.result);
    platform::SetIdleHook({});
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    if (c.secondText) { EXPECT_EQ(secondText, c.secondText); }
    EXPECT_EQ(textColor, 0x800000u);
    EXPECT_EQ(textBack, 0xD8E9ECu);
    EXPECT_TRUE(bold);
    // The strip spans the top from the start.
    EXPECT_EQ(strip.left, 0);
    EXPECT_EQ(strip.top, 0);
    EXPECT_EQ(strip.right, client.right + 1);
    EXPECT_EQ(client.right, 393);
    // The template's button, its corners mapped from dialog units: 162 pixels wide.
    EXPECT_EQ(button1.right - button1.left, 162);
    if (c.firstX >= 0) { EXPECT_EQ(button1.left, c.firstX); }
    if (c.secondX > 0) {
      EXPECT_EQ(button2.left, c.secondX);
      EXPECT_EQ(button2.top, button1.top);
      EXPECT_EQ(button2.right - button2.left, 162);
    } else if (!c.second) {
      EXPECT_EQ(button2.right - button2.left, 0) << "hidden with no size";
    }
    box.DestroyWindow();
  }
}

}  // namespace
}  // namespace shelltest
