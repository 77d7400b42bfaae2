// The application's message box on its template: texts in the interface language, one
// or two buttons by kind, and the modal result of the button pressed.
#include <string>

#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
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
  static std::string ItemText(HWND dialog, int id) {
    char16_t buffer[128] = {};
    GetWindowTextW(GetDlgItem(dialog, id), buffer, 128);
    return platform::ToUtf8(buffer);
  }
  int32_t m_Language = 0;
};

TEST_F(QuorlanMsgBoxTest, KindsTextsAndResults) {
  struct Case {
    uint32_t kind;
    int32_t language;
    int press;
    const char* title;
    const char* first;
    bool second;  // the second button shown
    int result;
  };
  const Case cases[] = {
      {gnx::CQuorlanMsgBox::kQuestion, 2, 1004, "Attention!", "Yes", true, 1},
      {gnx::CQuorlanMsgBox::kQuestion, 0, 1006, "Внимание!", "Да", true, 2},
      {gnx::CQuorlanMsgBox::kError, 1, 1004, "Помилка!", "Закрити", false, 1},
      {gnx::CQuorlanMsgBox::kAttention, 2, 1004, "Attention!", "Close", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    gnx::CAnyObject::SetLangID(c.language);
    gnx::CQuorlanMsgBox box(c.kind, u"Выйти?;Вийти?;Quit?");
    ASSERT_TRUE(box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}),
                           static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
    box.CenterOnScreen();
    std::string title, text, first;
    bool second = false;
    platform::SetIdleHook([&]() {
      HWND dialog = box.GetHandle();
      title = ItemText(dialog, gnx::CQuorlanMsgBox::kTitleItem);
      text = ItemText(dialog, gnx::CQuorlanMsgBox::kTextItem);
      first = ItemText(dialog, gnx::CQuorlanMsgBox::kFirstButton);
      second = IsWindowVisible(GetDlgItem(dialog, gnx::CQuorlanMsgBox::kSecondButton));
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
      return true;
    });
    EXPECT_EQ(box.ShowModal(), c.result);
    platform::SetIdleHook({});
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    const char* texts[] = {"Выйти?", "Вийти?", "Quit?"};
    EXPECT_EQ(text, texts[c.language]);
    box.DestroyWindow();
  }
}

}  // namespace
}  // namespace shelltest
