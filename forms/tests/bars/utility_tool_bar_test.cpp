// The command-list tool bar over recording commands: ids, taps, tool tips, the idle
// state, refused commands and pictures, and the icons that stay the commands'.
#include "gnxforms/utility_tool_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnx/any_command.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/object.h"
#include "platform/input.h"
#include "platform/toolbar.h"

namespace {

using gnx::CControlBar;
using gnx::CPtr;
using gnx::CUtilityToolBar;

constexpr uint32_t kVisibleChild = WS_CHILD | WS_VISIBLE;

// Stands in for a real command and only counts its runs. The fields are public so that a test can
// change name, icon or state between two messages and see what the bar makes of it.
class CRecordingCommand : public gnx::CAnyCommand {
 public:
  bool GetName(gnx::CString& text) override {
    text = m_Name.c_str();
    return true;
  }
  bool GetHotKey(gnx::CString& text) override {
    text = m_HotKey.c_str();
    // False for an empty key means the command has none. The tip for Alpha is then the bare name,
    // while Zoom in with the key "&F4" gives "Zoom in (F4)", without the ampersand.
    return !m_HotKey.empty();
  }
  int32_t GetDefaultIcon() override { return static_cast<int32_t>(m_Icon); }
  bool IsEnabled() override { return m_Enabled; }
  bool IsChecked() override { return m_Checked; }
  bool DoExecute(gnx::CAnyObject*) override {
    ++m_Runs;
    return true;
  }
  std::u16string m_Name, m_HotKey;
  HBITMAP m_Icon = 0;
  bool m_Enabled = true, m_Checked = false;
  int m_Runs = 0;
};

class UtilityToolBarTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InitCommonControls();
    std::vector<uint32_t> pixels(16 * 16, 0x00FF0000);
    // One bitmap serves both commands. The fixture owns it and deletes it in TearDown; the
    // commands carry only its handle.
    m_Icon = ::CreateBitmap(16, 16, 1, 32, pixels.data());
    m_A = MakeCommand(u"Alpha", u"");
    m_B = MakeCommand(u"Zoom in", u"&F4");
  }
  void TearDown() override {
    // The commands go before the bitmap whose handle they carry, and both go before the base
    // fixture closes down.
    m_A.Remove();
    m_B.Remove();
    ::DeleteObject(m_Icon);
    FrameTest::TearDown();
  }
  CPtr<CRecordingCommand> MakeCommand(const char16_t* name, const char16_t* hotKey) {
    CPtr<CRecordingCommand> command(new CRecordingCommand);
    command->m_Name = name;
    command->m_HotKey = hotKey;
    command->m_Icon = m_Icon;
    return command;
  }
  // A bar of the frame over the entries (null: a separator); the window maps hold it.
  CUtilityToolBar* MakeBar(const std::vector<gnx::CAnyCommand*>& entries, bool created = true) {
    CPtr<CUtilityToolBar> bar(new CUtilityToolBar);
    bar->SetBarCaption(u"Tools");
    // The list is filled before Create, which needs at least one command with a picture: a list of
    // separators alone gives no window, and the caller then passes created as false.
    for (gnx::CAnyCommand* entry : entries) bar->AppendCommand(entry);
    EXPECT_EQ(bar->Create(m_Frame.Get(), kVisibleChild | CControlBar::BarAlignTop, 0xE810), created);
    if (created) m_Frame->RecalcLayout(true);
    return bar.Get();
  }
  static TBBUTTON Button(CUtilityToolBar* bar, int index) {
    TBBUTTON record{};
    bar->SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record));
    return record;
  }
  // Works in three steps: the control gives the button's rectangle in client coordinates, its
  // centre is turned into a screen point, and the injected tap is pumped through. The command has
  // therefore run by the time this returns.
  static void Tap(CUtilityToolBar* bar, int index) {
    RECT r{};
    bar->SendMessageW(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(bar->GetHandle(), &centre);
    platform::InjectTap(centre.x, centre.y);
    platform::PumpMessages();
  }
  HBITMAP m_Icon = 0;
  CPtr<CRecordingCommand> m_A, m_B;
};

TEST_F(UtilityToolBarTest, ButtonsTipsAndTapsFollowTheList) {
  CUtilityToolBar* bar = MakeBar({m_A.Get(), nullptr, m_B.Get()});
  ASSERT_EQ(bar->SendMessageW(TB_BUTTONCOUNT), 3);
  EXPECT_EQ(bar->GetCount(), 3);
  // A button's id is its index in the list plus one, so entries 0 and 2 have the ids 1 and 3. The
  // separator takes up a place in the count but its own id is 0.
  EXPECT_EQ(Button(bar, 0).idCommand, 1);
  EXPECT_EQ(Button(bar, 1).fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(Button(bar, 1).idCommand, 0);
  EXPECT_EQ(Button(bar, 2).idCommand, 3);
  // Both commands return the same bitmap handle, yet each button has an image of its own.
  EXPECT_NE(Button(bar, 0).iBitmap, Button(bar, 2).iBitmap);
  char16_t caption[16] = {};
  ::GetWindowTextW(bar->GetHandle(), caption, 16);
  EXPECT_EQ(std::u16string(caption), u"Tools");

  struct Tip {
    uint32_t id;
    const char16_t* text;
  };
  // Ids 1 and 3 name commands. Id 0 is below the first, 2 falls on the separator and 9 lies past
  // the end; these three give an empty text, not a failure.
  for (const Tip t : {Tip{1, u"Alpha"}, Tip{3, u"Zoom in (F4)"}, Tip{0, u""}, Tip{2, u""}, Tip{9, u""}}) {
    SCOPED_TRACE(t.id);
    EXPECT_TRUE(bar->GetToolTipText(t.id).IsEqual(t.text, true));
  }

  Tap(bar, 2);
  EXPECT_EQ(m_B->m_Runs, 1);
  EXPECT_EQ(m_A->m_Runs, 0);
  Tap(bar, 0);
  EXPECT_EQ(m_A->m_Runs, 1);
  // A command id without a command is taken without effect.
  LRESULT result = 0;
  // True means the message counts as handled, although 77 matches none of the three entries. The
  // run total below stays at the two taps.
  EXPECT_TRUE(bar->OnChildNotify(WM_COMMAND, 77, 0, &result));
  EXPECT_EQ(m_A->m_Runs + m_B->m_Runs, 2);

  // The list: reads and replacements inside it only; appended later, a button at once.
  EXPECT_EQ(bar->GetCommand(1), nullptr);
  EXPECT_EQ(bar->GetCommand(3), nullptr);
  // Index 3 equals the count, so it is already outside: replacing never lengthens the list. Index
  // 2 is the last one accepted.
  EXPECT_FALSE(bar->SetCommand(m_A.Get(), 3));
  EXPECT_TRUE(bar->SetCommand(m_A.Get(), 2));
  EXPECT_EQ(bar->GetCommand(2), m_A.Get());
  // The answer is the new entry's index, 3, and its button appears in the live window with the id
  // 3 + 1 = 4.
  EXPECT_EQ(bar->AppendCommand(m_B.Get()), 3);
  EXPECT_EQ(Button(bar, 3).idCommand, 4);

  bar->Clear();
  EXPECT_EQ(bar->SendMessageW(TB_BUTTONCOUNT), 0);
  EXPECT_EQ(bar->GetCount(), 0);
  bar->DestroyWindow();
}

TEST_F(UtilityToolBarTest, AtIdleEveryButtonFollowsItsCommand) {
  CUtilityToolBar* bar = MakeBar({m_A.Get(), nullptr, m_B.Get()});
  // Masks the two bits under test, so other state bits of a button cannot upset the comparison.
  constexpr BYTE kShown = TBSTATE_ENABLED | TBSTATE_CHECKED;
  struct Case {
    bool aEnabled, aChecked, bEnabled, bChecked;
    BYTE a, b;
  };
  const Case cases[] = {
      {true, true, false, true, kShown, 0},  // disabled though checked: unchecked
      {false, false, true, false, 0, TBSTATE_ENABLED},
      {true, false, true, true, TBSTATE_ENABLED, kShown},
  };
  // The rows run in turn on one bar, so bits must be cleared as well as set: the first button goes
  // from enabled and checked to neither, then to enabled only.
  for (const Case& c : cases) {
    m_A->m_Enabled = c.aEnabled;
    m_A->m_Checked = c.aChecked;
    m_B->m_Enabled = c.bEnabled;
    m_B->m_Checked = c.bChecked;
    ::SendMessageW(bar->GetHandle(), gnx::kIdleUpdateCmdUI, TRUE, 0);
    EXPECT_EQ(Button(bar, 0).fsState & kShown, c.a);
    EXPECT_EQ(Button(bar, 2).fsState & kShown, c.b);
    EXPECT_EQ(Button(bar, 1).fsStyle, TBSTYLE_SEP);
  }
  bar->DestroyWindow();
}

TEST_F(UtilityToolBarTest, CommandsWithoutPicturesAreRefusedAndIconsStayTheCommands) {
  CPtr<CRecordingCommand> bare = MakeCommand(u"Bare", u"");
  bare->m_Icon = 0;
  CPtr<CUtilityToolBar> list(new CUtilityToolBar);
  // A refused command answers -1 where an accepted one answers its index, and the count stays at
  // 0.
  EXPECT_EQ(list->AppendCommand(bare.Get()), -1);
  EXPECT_EQ(list->GetCount(), 0);
  list.Remove();
  // No command gave a picture: no window.
  CUtilityToolBar* none = MakeBar({nullptr}, false);
  EXPECT_FALSE(none->IsValidWindow());
  CPtr<CUtilityToolBar> keep(none);
  keep.Remove();

  // Built, filled, emptied and destroyed many times, the commands' icon stays valid.
  for (int round = 0; round < 20; ++round) {
    CUtilityToolBar* bar = MakeBar({m_A.Get(), m_B.Get()});
    // Puts the second command in the first one's place, so each round also covers replacing a
    // picture in a live bar.
    bar->SetCommand(m_B.Get(), 0);
    bar->Clear();
    bar->DestroyWindow();
  }
  BITMAP info{};
  // GetObjectW answers 0 for a handle that has been deleted, so an answer other than 0 and the
  // width of 16 show that no round freed the bitmap.
  EXPECT_NE(::GetObjectW(m_Icon, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
}

}  // namespace
