// The panel control inside a window layout: collapsing and expanding by taps in stacked
// and side-by-side groups, its strip, glyph, caption and cursor by pixels, the state
// stream, notifications passed on; and the tab control's wrapper on the platform's one.
#include "gnxforms/panel_ctrl.h"

#include <gtest/gtest.h>

#include <string>

#include "gnx/stream.h"
#include "gnxforms/tab_ctrl.h"
#include "layout/layout_fixture.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"
#include "platform/window_messages.h"

namespace {

using gnx::CPanelCtrl;
using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;
using gnx::TLongRect;
using gnx::testing::CLayoutOwner;
using gnx::testing::MakeControl;
using gnx::testing::PlaceOf;
using gnx::kWinrectHorizontal;
using gnx::kWinrectRest;
using gnx::kWinrectVertical;
using namespace gnx::layout;
using gnx::testing::Show;

// A handler that notes the mouse-down events of the window it is attached to.
class CDownCounter : public gnx::CWindowEventEx {
 public:
  bool OnMouseDown(CWindow*, uint32_t, gnx::CPoint&) override {
    ++m_Downs;
    return false;
  }
  int m_Downs = 0;
};

class PanelTest : public gnx::testing::LayoutTest {
 protected:
  void SetUp() override {
    platform::SetSetting("TestFont", "1");
    LayoutTest::SetUp();
  }
  void TearDown() override {
    m_Panel = nullptr;
    LayoutTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // A panel (id 5, its child titled "Title") and a rest control (id 6) in a group of
  // the direction, 200 x 200.
  void MakePanel(uint32_t direction) {
    m_Panel = new CPanelCtrl;
    CPtr<CWindow> child(new CWindow);
    m_Panel->SetChild(child.Get());
    CPanelCtrl* panel = m_Panel.Get();
    m_Owner = MakeOwner({Record(direction | kWinrectRest), ToFit(5), Rest(6), End(), Last()}, 200, 200,
                        [panel](HWND parent) {
                          const CRect place(0, 0, 100, 100);
                          ASSERT_TRUE(panel->Create(nullptr, &place, CWindow::FromHandle(parent), 5,
                                                    gnx::kChildWindow, gnx::kNoBorder));
                          MakeControl(parent, u"R", 6);
                        });
    m_Panel->GetChild()->SetText(u"Title");
    m_Rest = GetDlgItem(m_Owner->GetHandle(), 6);
  }
  void TapPanel(int x, int y) {
    POINT p{x, y};
    ClientToScreen(m_Panel->GetHandle(), &p);
    platform::InjectTap(p.x, p.y);
    platform::PumpMessages();
  }
  COLORREF Pixel(int x, int y) {
    InvalidateRect(m_Panel->GetHandle(), nullptr, TRUE);
    UpdateWindow(m_Panel->GetHandle());
    const HDC dc = GetDC(m_Panel->GetHandle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(m_Panel->GetHandle(), dc);
    return c;
  }
  int GlyphSide() const { return m_Panel->GetGlyphId() > 200 ? 18 : 9; }
  // The extent of text in the system font, measured on the panel.
  SIZE SystemTextSize(const std::u16string& text) const {
    const HDC dc = GetDC(m_Panel->GetHandle());
    const HGDIOBJ old = SelectObject(dc, GetStockObject(13));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(m_Panel->GetHandle(), dc);
    return size;
  }

  CPtr<CPanelCtrl> m_Panel;
  CLayoutOwner* m_Owner = nullptr;
  HWND m_Rest = 0;
};

TEST_F(PanelTest, CreationMeasuresTheCaptionAndNeedsAChild) {
  MakePanel(kWinrectVertical);
  char16_t name[32] = {};
  GetClassNameW(m_Panel->GetHandle(), name, 32);
  EXPECT_EQ(std::u16string(name), u"CPanelCtrl");
  EXPECT_TRUE(m_Panel->GetStyle() & WS_CLIPCHILDREN);
  // One and a half of the height of "A" in the system font.
  const SIZE size = SystemTextSize(u"A");
  EXPECT_EQ(m_Panel->GetCaptionHeight(), size.cy + size.cy / 2);

  CPtr<CPanelCtrl> lonely(new CPanelCtrl);
  const CRect place(0, 0, 50, 50);
  EXPECT_FALSE(lonely->Create(nullptr, &place, m_Owner, 9, gnx::kChildWindow, gnx::kNoBorder));
  EXPECT_FALSE(lonely->IsValidWindow());
}

TEST_F(PanelTest, ATapOnTheStripCollapsesAStackedPanelToItsCaption) {
  MakePanel(kWinrectVertical);
  const int cap = m_Panel->GetCaptionHeight();
  // Expanded: the frame around the child, the child inside the margins.
  EXPECT_EQ(Show(PlaceOf(m_Panel->GetHandle())), "0,0,200," + std::to_string(cap + 21));
  EXPECT_EQ(Show(PlaceOf(m_Panel->GetChild()->GetHandle())),
            "10," + std::to_string(cap + 10) + ",190," + std::to_string(cap + 21 - 11));
  EXPECT_EQ(m_Panel->GetGlyphId(), GlyphSide() == 9 ? 109u : 266u);

  // A tap outside the strip: nothing, not even the window's own mouse event.
  CDownCounter downs;
  m_Panel->GetEventSource()->AttachEvent(&downs);
  TapPanel(3, cap + 5);
  EXPECT_TRUE(m_Panel->IsExpanded());
  EXPECT_EQ(downs.m_Downs, 0);
  m_Panel->GetEventSource()->DetachEvent(&downs);

  TapPanel(100, 2);
  EXPECT_FALSE(m_Panel->IsExpanded());
  EXPECT_FALSE(IsWindowVisible(m_Panel->GetChild()->GetHandle()));
  EXPECT_EQ(Show(PlaceOf(m_Panel->GetHandle())), "0,0,200," + std::to_string(cap));
  EXPECT_EQ(Show(PlaceOf(m_Rest)), "0," + std::to_string(cap) + ",200,200");
  EXPECT_EQ(m_Panel->GetGlyphId(), GlyphSide() == 9 ? 110u : 268u);

  TapPanel(150, 2);  // far enough from the first tap to be no double tap
  EXPECT_TRUE(m_Panel->IsExpanded());
  EXPECT_TRUE(IsWindowVisible(m_Panel->GetChild()->GetHandle()));
  EXPECT_EQ(Show(PlaceOf(m_Rest)), "0," + std::to_string(cap + 21) + ",200,200");
}

TEST_F(PanelTest, TheStripGlyphAndCaptionAreDrawnInThePanelsColours) {
  MakePanel(kWinrectVertical);
  const int cap = m_Panel->GetCaptionHeight();
  const int side = GlyphSide();
  EXPECT_EQ(Pixel(0, 0), COLORREF{CPanelCtrl::kCaptionInk});                   // the outline
  EXPECT_EQ(Pixel(198, cap / 2), COLORREF{CPanelCtrl::kCaptionFill});          // the strip
  EXPECT_EQ(Pixel(5 + side / 2, 5 + side * 6 / 10), COLORREF{CPanelCtrl::kCaptionInk});  // the glyph
  EXPECT_EQ(Pixel(5, 5), COLORREF{CPanelCtrl::kCaptionFill});                  // its key colour
  // The caption from 15 pixels after the glyph, in the test font's boxes.
  EXPECT_EQ(Pixel(side + 15 + 2, cap / 6 - 1 + 3), COLORREF{CPanelCtrl::kCaptionInk});

  // The caption's cursor comes from the library's module, in the strip only.
  const HWND hwnd = m_Panel->GetHandle();
  POINT in{50, 2};
  ClientToScreen(hwnd, &in);
  platform::InjectStylusMove(in.x, in.y);
  platform::PumpMessages();
  SetCursor(0);
  SendMessageW(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  ASSERT_NE(LoadCursorW(gnx::GetFormsModule(), MAKEINTRESOURCEW(105)), HCURSOR{0});
  EXPECT_NE(GetCursor(), HCURSOR{0});
  EXPECT_NE(GetCursor(), LoadCursorW(0, IDC_ARROW));
  POINT out{50, cap + 5};
  ClientToScreen(hwnd, &out);
  platform::InjectStylusMove(out.x, out.y);
  platform::PumpMessages();
  SetCursor(0);
  SendMessageW(hwnd, WM_SETCURSOR, hwnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), HCURSOR{0});
}

TEST_F(PanelTest, SideBySideACollapsedPanelIsItsCaptionWideAndWritesUpwards) {
  MakePanel(kWinrectHorizontal);
  const int cap = m_Panel->GetCaptionHeight();
  TapPanel(2, 2);
  ASSERT_FALSE(m_Panel->IsExpanded());
  EXPECT_EQ(Show(PlaceOf(m_Panel->GetHandle())), "0,0," + std::to_string(cap) + ",200");
  EXPECT_EQ(Show(PlaceOf(m_Rest)), std::to_string(cap) + ",0,200,200");
  EXPECT_EQ(m_Panel->GetGlyphId(), GlyphSide() == 9 ? 112u : 267u);
  // The strip runs down the left side; a tap low on it expands the panel again.
  const RECT strip = m_Panel->GetCaptionStrip();
  EXPECT_EQ(strip.right, cap);
  EXPECT_EQ(strip.bottom, 200);

  // "Title" upwards: a box of 5 cells, centred across the strip, from 15 pixels below
  // the glyph.
  const SIZE cell = SystemTextSize(u"Title");
  const int side = GlyphSide();
  EXPECT_EQ(Pixel(cap / 2, side + 15 + cell.cx / 2), COLORREF{CPanelCtrl::kCaptionInk});
  EXPECT_EQ(Pixel(cap / 2, side + 15 + cell.cx + 3), COLORREF{CPanelCtrl::kCaptionFill});

  TapPanel(cap / 2, 150);
  EXPECT_TRUE(m_Panel->IsExpanded());
  EXPECT_EQ(Show(PlaceOf(m_Panel->GetHandle())), "0,0,20,200");
}

TEST_F(PanelTest, TheGlyphFollowsTheStateAndTheScreensResolution) {
  struct Case {
    uint32_t direction;
    bool collapse;
    uint32_t at96, at192;
  };
  const Case cases[] = {{kWinrectVertical, false, 109, 266},
                       {kWinrectVertical, true, 110, 268},
                       {kWinrectHorizontal, false, 111, 265},
                       {kWinrectHorizontal, true, 112, 267}};
  for (const int dpi : {96, 192}) {
    platform::testing::ScreenSettings screen(dpi == 96 ? 240 : 480, dpi == 96 ? 320 : 640, dpi);
    FinalizeLibrary();
    InitializeLibrary();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, group " + std::to_string(c.direction) + (c.collapse ? " collapsed" : ""));
      MakePanel(c.direction);
      if (c.collapse) TapPanel(2, 2);
      EXPECT_EQ(m_Panel->GetGlyphId(), dpi == 96 ? c.at96 : c.at192);
      // The glyph at its own size: the triangle's middle in ink, past its side the strip.
      const int side = dpi == 96 ? 9 : 18;
      EXPECT_EQ(Pixel(5 + side / 2, 5 + side / 2), COLORREF{CPanelCtrl::kCaptionInk});
      EXPECT_NE(Pixel(5 + side + 1, 5 + side / 2), COLORREF{CPanelCtrl::kCaptionInk});
      m_Panel = nullptr;
      DropLastOwner();
    }
  }
}

TEST_F(PanelTest, TheStateStreamKeepsTheCollapsedState) {
  MakePanel(kWinrectVertical);
  TapPanel(100, 2);
  gnx::CStream stream;
  ASSERT_TRUE(m_Panel->SaveState(&stream));
  EXPECT_EQ(stream.GetSize(), 4u);
  CPtr<CPanelCtrl> fresh(new CPanelCtrl);
  EXPECT_TRUE(fresh->IsExpanded());
  stream.Seek(0);
  EXPECT_TRUE(fresh->LoadState(&stream));
  EXPECT_FALSE(fresh->IsExpanded());
  // A cut state is refused and changes nothing.
  gnx::CStream cut;
  const uint8_t three[3] = {1, 0, 0};
  cut.Write(three, 3);
  cut.Seek(0);
  EXPECT_FALSE(fresh->LoadState(&cut));
  EXPECT_FALSE(fresh->IsExpanded());
}

TEST_F(PanelTest, AChildsNotificationReachesThePanelsParent) {
  MakePanel(kWinrectVertical);
  m_Owner->m_NotifyAnswer = 55;
  NMHDR header{m_Panel->GetChild()->GetHandle(), 5, 0xFFFFFF10u};
  EXPECT_EQ(SendMessageW(m_Panel->GetHandle(), WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&header)), LRESULT{55});
  EXPECT_EQ(m_Owner->m_Notified, 0xFFFFFF10u);
  LRESULT result = -1;
  gnx::CGroupControl group;
  result = -1;
  EXPECT_TRUE(group.OnNotify(5, reinterpret_cast<LPARAM>(&header), &result));
  EXPECT_EQ(result, LRESULT{0});  // without a window it has no parent to ask
}

// --- the tab control ---

class TabCtrlTest : public gnx::testing::FormsTest {};

TEST_F(TabCtrlTest, TheWrapperSpeaksThePlatformsTabMessages) {
  CPtr<CWindow> parent(new CWindow);
  const CRect top(0, 0, 200, 100);
  ASSERT_TRUE(parent->Create(u"P", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  CPtr<gnx::CTabCtrl> tabs(new gnx::CTabCtrl);
  const CRect place(0, 0, 180, 40);
  ASSERT_TRUE(tabs->Create(&place, parent.Get(), 3, gnx::kNoBorder));
  EXPECT_TRUE(gnx::GetRegisteredFormsClasses() & gnx::kTabReg);
  EXPECT_EQ(tabs->GetStyle() & 0xFFFF0000u, 0x54000000u);

  EXPECT_EQ(tabs->InsertItem(0, u"One"), 0);
  EXPECT_EQ(tabs->InsertItem(1, u"Two", 4), 1);
  EXPECT_EQ(tabs->InsertItem(TCIF_TEXT | TCIF_PARAM, 2, u"Three", 0, 99), 2);
  EXPECT_EQ(tabs->GetItemCount(), 3);
  char16_t text[16] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = text;
  item.cchTextMax = 16;
  ASSERT_TRUE(tabs->GetItem(1, &item));
  EXPECT_EQ(std::u16string(text), u"Two");
  EXPECT_EQ(item.iImage, 4);
  ASSERT_TRUE(tabs->GetItem(2, &item));
  EXPECT_EQ(item.lParam, LPARAM{99});
  EXPECT_EQ(tabs->SetCurSel(1), 0);
  EXPECT_EQ(tabs->GetCurSel(), 1);

  // The size before comes back unpacked.
  const gnx::CSize before = tabs->SetItemSize(gnx::CSize(70, 25));
  EXPECT_EQ(before.GetWidth(), platform::kTabWidth);
  EXPECT_EQ(before.GetHeight(), platform::kTabHeight);
  const gnx::CSize now = tabs->SetItemSize(gnx::CSize(50, 20));
  EXPECT_EQ(now.GetWidth(), 70);
  EXPECT_EQ(now.GetHeight(), 25);
  RECT r{};
  EXPECT_TRUE(tabs->GetItemRect(1, &r));
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_TRUE(tabs->DeleteItem(0));
  EXPECT_EQ(tabs->GetItemCount(), 2);
  EXPECT_TRUE(tabs->DeleteAllItems());
  EXPECT_EQ(tabs->GetItemCount(), 0);
  parent->DestroyWindow();
}

}  // namespace
