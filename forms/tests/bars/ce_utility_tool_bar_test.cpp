// The command-list bar over recording commands: ids, tool tips, taps, the idle update,
// the custom drawing of the pictures at 96 and 192 dpi and repeated rebuilds.
#include "gnxforms/ce_utility_tool_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnx/any_command.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/window_dc.h"
#include "platform/handles.h"
#include "platform/image_list.h"
#include "platform/input.h"
#include "platform/testing/screen_settings.h"
#include "platform/toolbar.h"

namespace {

using gnx::CCeUtilityToolBar;
using gnx::CPtr;

// COLORREF keeps red in its lowest byte, so kInk is 0x0000FF here while the same red is 0x00FF0000
// in the bitmap's pixels. Read the same way, kBrush is red 0xB5, green 0xBE, blue 0xD6.
constexpr COLORREF kInk = RGB(255, 0, 0);
constexpr COLORREF kKey = RGB(255, 255, 255);
constexpr COLORREF kBrush = 0xD6BEB5;
constexpr COLORREF kPen = 0xB46446;

// A 16 x 16 picture of ink with the key colour in its first row.
HBITMAP MakePicture() {
  std::vector<uint32_t> pixels(16 * 16, 0x00FF0000);  // memory order B, G, R: red
  // Pixels 0 to 15 form the top row, since CreateBitmap takes rows from the top down. One white
  // row above fifteen red ones shows where the picture starts and whether its key colour is left
  // out.
  for (int x = 0; x < 16; ++x) pixels[static_cast<size_t>(x)] = 0x00FFFFFF;
  return ::CreateBitmap(16, 16, 1, 32, pixels.data());
}

// Tests set the fields, let the bar ask, then compare the counters. GetDefaultIcon hands out the
// bitmap handle itself, not a copy, so both commands of the fixture share one picture.
class CRecordingCommand : public gnx::CAnyCommand {
 public:
  bool GetName(gnx::CString& text) override {
    text = m_Name.c_str();
    return true;
  }
  // The return value tells whether there is a hot key at all. Alpha answers false and its tip is
  // the bare name; Beta answers true and its tip gains the key in brackets.
  bool GetHotKey(gnx::CString& text) override {
    text = m_HotKey.c_str();
    return !m_HotKey.empty();
  }
  int32_t GetDefaultIcon() override { return static_cast<int32_t>(m_Icon); }
  bool IsEnabled() override {
    ++m_EnabledAsked;
    return m_Enabled;
  }
  bool IsChecked() override {
    ++m_CheckedAsked;
    return m_Checked;
  }
  bool DoExecute(gnx::CAnyObject*) override {
    ++m_Runs;
    return true;
  }
  std::u16string m_Name, m_HotKey;
  HBITMAP m_Icon = 0;
  bool m_Enabled = true, m_Checked = false;
  int m_EnabledAsked = 0, m_CheckedAsked = 0, m_Runs = 0;
};

class UtilityBarTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The picture comes before the commands because MakeCommand copies m_Picture into m_Icon; made
    // later, it would leave them with a null icon.
    m_Picture = MakePicture();
    m_A = MakeCommand(u"Alpha", u"");
    m_B = MakeCommand(u"Beta", u"Ctrl+&B");
  }
  void TearDown() override {
    // The bar goes first, while its parent frame, its commands and their shared picture still
    // exist. The reverse order would leave a live bar with a deleted bitmap.
    DropBar();
    m_A.Remove();
    m_B.Remove();
    ::DeleteObject(m_Picture);
    FrameTest::TearDown();
  }
  CPtr<CRecordingCommand> MakeCommand(const char16_t* name, const char16_t* hotKey) {
    CPtr<CRecordingCommand> command(new CRecordingCommand);
    command->m_Name = name;
    command->m_HotKey = hotKey;
    command->m_Icon = m_Picture;
    return command;
  }
  // A bar of the frame over the entries (null: a separator).
  CCeUtilityToolBar* MakeBar(const std::vector<gnx::CAnyCommand*>& entries) {
    // The list is filled before the window exists, so creation itself has to turn the entries into
    // buttons. A previous bar's window is not destroyed here; a test that builds several calls
    // DropBar in between.
    m_Bar = new CCeUtilityToolBar;
    for (gnx::CAnyCommand* entry : entries) m_Bar->AppendCommand(entry);
    const gnx::CRect none(0, 0, 0, 0);
    // EXPECT is used because ASSERT returns void and would not compile in a function that returns
    // a pointer.
    EXPECT_TRUE(m_Bar->CreateEx(m_Frame.Get(), 0x800, 0, none, 0xE800));
    return m_Bar.Get();
  }
  void DropBar() {
    // The window is destroyed before the hold is given up. The checks let TearDown call this for a
    // test that made no bar, or whose bar has no window.
    if (m_Bar && m_Bar->IsValidWindow()) m_Bar->DestroyWindow();
    if (m_Bar) m_Bar.Remove();  // the last hold: the object goes now
  }
  TBBUTTON Button(int index) {
    TBBUTTON record{};
    m_Bar->SendMessageW(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&record));
    return record;
  }
  HWND Inner() { return m_Bar->m_MenuToolBar->GetHandle(); }
  RECT ItemRect(int index) {
    RECT r{};
    ::SendMessageW(Inner(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // The inner control's pixel after a fresh paint.
  COLORREF Pixel(int x, int y) {
    ::InvalidateRect(Inner(), nullptr, TRUE);
    ::UpdateWindow(Inner());
    // The forced paint has finished by now, so the read sees button states that were set just
    // before the call.
    const HDC dc = ::GetDC(Inner());
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(Inner(), dc);
    return c;
  }
  HBITMAP m_Picture = 0;
  CPtr<CRecordingCommand> m_A, m_B;
  CPtr<CCeUtilityToolBar> m_Bar;
};

TEST_F(UtilityBarTest, ButtonsTipsAndTapsFollowTheList) {
  CCeUtilityToolBar* bar = MakeBar({m_A.Get(), nullptr, m_B.Get()});
  ASSERT_EQ(bar->GetNumButtons(), 3);
  EXPECT_EQ(bar->GetCount(), 3);
  // A button's id is its index plus one, except that index 0 has 255. Index 2 therefore has id 3,
  // and the separator at index 1 uses up id 2.
  EXPECT_EQ(Button(0).idCommand, 255);
  EXPECT_EQ(Button(1).fsStyle, TBSTYLE_SEP);
  EXPECT_EQ(Button(2).idCommand, 3);
  EXPECT_EQ(bar->m_ToolTipTexts, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  EXPECT_EQ(bar->m_ToolTipCount, 2u);
  EXPECT_EQ(bar->m_MaxBitmapSize.GetWidth(), 16);
  struct Tip {
    uint32_t id;
    const char16_t* text;
  };
  // Id 3 shows that the ampersand of "Ctrl+&B" is dropped. Id 2 is the separator and id 9 has no
  // button; both give an empty text.
  for (const Tip t : {Tip{255, u"Alpha"}, Tip{3, u"Beta (Ctrl+B)"}, Tip{2, u""}, Tip{9, u""}}) {
    SCOPED_TRACE(t.id);
    EXPECT_TRUE(bar->GetToolTipText(t.id).IsEqual(t.text, true));
  }
  EXPECT_EQ(bar->GetCommand(0), m_A.Get());
  EXPECT_EQ(bar->GetCommand(1), nullptr);
  EXPECT_EQ(bar->GetCommand(3), nullptr);

  // A tap on the first button runs the first command; every command message is taken.
  const RECT item = ItemRect(0);
  // The item rectangle is in the inner control's client coordinates, while the tap is injected in
  // screen coordinates, so the centre has to be converted first.
  POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ::ClientToScreen(Inner(), &centre);
  platform::InjectTap(centre.x, centre.y);
  platform::PumpMessages();
  EXPECT_EQ(m_A->m_Runs, 1);
  EXPECT_EQ(m_B->m_Runs, 0);
  ::SendMessageW(bar->GetHandle(), WM_COMMAND, 3, 0);
  ::SendMessageW(bar->GetHandle(), WM_COMMAND, 77, 0);
  EXPECT_EQ(m_B->m_Runs, 1);
  // Id 77 belongs to no button: no command runs for it, yet the bar still reports the message as
  // handled.
  EXPECT_TRUE(bar->OnCommand(77, 0));

  // Appended later: a button at once; Clear empties both.
  EXPECT_EQ(bar->AppendCommand(m_B.Get()), 3);
  EXPECT_EQ(Button(3).idCommand, 4);
  bar->Clear();
  EXPECT_EQ(bar->GetNumButtons(), 0);
  EXPECT_EQ(bar->GetCount(), 0);
}

TEST_F(UtilityBarTest, TheListStopsBeforeIdsCollide) {
  CPtr<CCeUtilityToolBar> list(new CCeUtilityToolBar);
  // Null entries are separators, and they use up ids like commands do. Index 253 has id 254, so
  // index 254 would get 255, the id the first button already has; the list refuses before that.
  for (uint32_t i = 0; i < CCeUtilityToolBar::kMaxCommands; ++i) EXPECT_EQ(list->AppendCommand(nullptr), static_cast<int>(i));
  EXPECT_EQ(list->AppendCommand(m_A.Get()), -1);
  EXPECT_EQ(CCeUtilityToolBar::ButtonIDOfIndex(0), 255u);
  EXPECT_EQ(CCeUtilityToolBar::ButtonIDOfIndex(253), 254u);
  EXPECT_FALSE(list->SetCommand(m_A.Get(), 254));
  EXPECT_TRUE(list->SetCommand(m_A.Get(), 0));
  EXPECT_EQ(list->GetCommand(0), m_A.Get());
  list.Remove();
}

TEST_F(UtilityBarTest, AtIdleEveryButtonFollowsItsCommand) {
  CCeUtilityToolBar* bar = MakeBar({m_A.Get(), nullptr, m_B.Get()});
  m_A->m_Checked = true;
  m_B->m_Enabled = false;
  m_B->m_Checked = true;
  // The message below goes to the frame, not to the bar, so the bar has to be known to the frame
  // before it is sent.
  m_Frame->m_CommandBar = bar;  // as the main frame keeps it
  ::SendMessageW(m_Frame->GetHandle(), 0x0363, TRUE, 0);
  EXPECT_EQ(m_A->m_EnabledAsked, 1);
  EXPECT_EQ(m_A->m_CheckedAsked, 1);
  EXPECT_EQ(m_B->m_EnabledAsked, 1);
  EXPECT_EQ(Button(0).fsState & (TBSTATE_ENABLED | TBSTATE_CHECKED), TBSTATE_ENABLED | TBSTATE_CHECKED);
  // Beta says it is checked but is disabled, and its button shows neither state: a disabled
  // command clears the check as well. Alpha goes the same way after the second update.
  EXPECT_EQ(Button(2).fsState & (TBSTATE_ENABLED | TBSTATE_CHECKED), 0);
  m_A->m_Enabled = false;
  m_B->m_Enabled = true;
  m_B->m_Checked = false;
  bar->OnUpdateCmdUI(m_Frame.Get(), true);
  EXPECT_EQ(Button(0).fsState & (TBSTATE_ENABLED | TBSTATE_CHECKED), 0);
  EXPECT_EQ(Button(2).fsState & (TBSTATE_ENABLED | TBSTATE_CHECKED), TBSTATE_ENABLED);
}

TEST_F(UtilityBarTest, PicturesAreDrawnAtTheDisplaysResolution) {
  for (const int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    // A new screen, library and frame.
    m_Frame->DestroyWindow();
    m_Frame = nullptr;
    // The old frame is gone before the screen changes, and the new one is made after the library
    // restarts, so frame and bar are both created at the resolution under test.
    platform::testing::ScreenSettings screen(dpi == 96 ? 240 : 480, dpi == 96 ? 320 : 640, dpi);
    ::FinalizeLibrary();
    ::InitializeLibrary();
    m_Frame = new gnx::CFrameWindow;
    const gnx::CRect place(0, 0, 240, 300);
    ASSERT_TRUE(m_Frame->Create(u"Frame", &place, gnx::kNoBorder));
    const int scale = dpi / 96;
    MakeBar({m_A.Get(), m_B.Get()});
    int w = 0, h = 0;
    ImageList_GetIconSize(static_cast<HIMAGELIST>(m_Bar->SendMessageW(TB_GETIMAGELIST)), &w, &h);
    EXPECT_EQ(w, 16 * scale);
    EXPECT_EQ(h, 16 * scale);

    // Normal: the picture at (left + 4, top + 4) at its scale, its key row left out.
    const RECT first = ItemRect(0);
    // The key row grows with the picture, to 1 row at 96 dpi and 2 at 192, so the first ink row
    // lies at top + 4 + scale.
    EXPECT_EQ(Pixel(first.left + 4, first.top + 4 + scale), kInk);
    EXPECT_EQ(Pixel(first.left + 4 + 16 * scale - 1, first.top + 4 + 16 * scale - 1), kInk);
    EXPECT_NE(Pixel(first.left + 4, first.top + 4), kInk);
    EXPECT_NE(Pixel(first.left + 2, first.top + 2), kBrush);

    // Checked: the pen-and-brush rectangle under the picture.
    ::SendMessageW(Inner(), TB_CHECKBUTTON, 255, TRUE);
    EXPECT_EQ(Pixel(first.left, first.top), kPen);
    // The rectangle's last pen pixel lies at right - 2 and bottom - 2, so the item's outermost
    // column and row stay outside it.
    EXPECT_EQ(Pixel(first.right - 2, first.bottom - 2), kPen);
    EXPECT_EQ(Pixel(first.left + 2, first.top + 2), kBrush);
    EXPECT_EQ(Pixel(first.left + 4, first.top + 4 + scale), kInk);

    // A checked drop-down button: both parts framed, the arrow centred in its part.
    ::SendMessageW(Inner(), TB_SETBUTTONWIDTH, 0, MAKELPARAM(60 * scale, 60 * scale));
    m_Bar->SetButtonStyle(1, m_Bar->GetButtonStyle(1) | TBSTYLE_DROPDOWN | CCeUtilityToolBar::kStyleChecked);
    const RECT second = ItemRect(1);
    const int arrowLeft = second.left + LOWORD(::SendMessageW(Inner(), TB_GETBUTTONSIZE, 0, 0)) + 2;
    // The checks below need an arrow part wide enough to hold both edges, the brush and the arrow;
    // the buttons were widened to 60 * scale for that.
    ASSERT_LT(arrowLeft + 12, static_cast<int>(second.right));
    EXPECT_EQ(Pixel(arrowLeft - 2, second.top), kPen);   // the button part's right edge
    EXPECT_EQ(Pixel(arrowLeft, second.top), kPen);       // the arrow part's left edge
    EXPECT_EQ(Pixel(arrowLeft + 1, second.top + 1), kBrush);
    EXPECT_EQ(Pixel(second.right - 2, second.top + 1), kPen);
    const int middle = (arrowLeft + static_cast<int>(second.right)) / 2;
    const int row = (static_cast<int>(second.top) + static_cast<int>(second.bottom)) / 2 - 1;
    EXPECT_EQ(Pixel(middle, row), RGB(0, 0, 0));
    // The bar has to go before the next pass destroys the frame that is its parent.
    DropBar();
  }
}

TEST_F(UtilityBarTest, RebuildsKeepTheHandlesFlatAndTheIconsValid) {
  using platform::HandleKind;
  const HandleKind kinds[] = {HandleKind::kWindow, HandleKind::kBitmap, HandleKind::kDC,
                              HandleKind::kPen,    HandleKind::kBrush,  HandleKind::kImageList};
  auto rebuild = [&] {
    MakeBar({m_A.Get(), nullptr, m_B.Get()});
    ::SendMessageW(Inner(), TB_CHECKBUTTON, 3, TRUE);
    ::InvalidateRect(Inner(), nullptr, TRUE);
    ::UpdateWindow(Inner());
    DropBar();
  };
  // One rebuild runs before the count, so whatever is created once and then kept is part of the
  // baseline. After that, one handle lost per rebuild would show as 200.
  rebuild();
  std::vector<size_t> before;
  for (const HandleKind kind : kinds) before.push_back(platform::CountHandles(kind));
  for (int i = 0; i < 200; ++i) rebuild();
  for (size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(static_cast<int>(kinds[k]));
    EXPECT_EQ(platform::CountHandles(kinds[k]), before[k]);
  }
  BITMAP info{};
  // GetObject returns 0 for a deleted bitmap. The picture belongs to the fixture, so dropping a
  // bar must not delete it, even after 201 rebuilds.
  EXPECT_NE(::GetObjectW(m_Picture, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
}

}  // namespace
