// The hyperlink attached to the platform's static control: set-up from the control,
// taps that mark it visited (and open nothing), colours by pixels in test-font mode,
// the error boxes, cursors, fonts and sizing to the text.
#include "gnxforms/hyperlink.h"

#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/debug_output.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/settings.h"

namespace {

using gnx::CHyperLinkCtrl;
using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// Attaches the hyperlink wrapper to static controls and checks what it takes from them, what a tap
// changes and how it sizes the window. The fixture makes a shown parent of 200 x 100 at the
// screen's corner; Attach puts a 100 x 20 control into it and the link onto that. Colour checks
// depend on where the stylus rests, since hovering hides the link and visited colours, so tests
// move it away before reading them. TextPixel forces a repaint first, so it reads the present
// state.
class HyperLinkTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    // Switched on before the fixture and the windows are set up, and taken back after both are
    // gone, so it does not leak into later tests.
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
    m_Parent = new CWindow;
    const CRect top(0, 0, 200, 100);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Parent->Show(true);
  }
  void TearDown() override {
    // The link is let go before its window is destroyed with the parent.
    m_Link = nullptr;
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // A static control of the platform at (10, 10) 100 x 20, with the link attached.
  HWND Attach(const char16_t* title, const char16_t* address = nullptr, DWORD style = 0) {
    const HWND hwnd = CreateWindowExW(0, u"STATIC", title, WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 20,
                                      m_Parent->GetHandle(), 8, 0, nullptr);
    m_Link = new CHyperLinkCtrl;
    // The address must be set before Attach, which takes the control's title as the address when
    // there is none and shows the address when the title is empty.
    if (address) {
      gnx::CString a;
      a.SetBuffer(address);
      m_Link->SetURL(a);
    }
    // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(m_Link->Attach(hwnd));
    return hwnd;
  }
  // The stylus rests at a screen point outside the link.
  void StylusAway() {
    // Inside the parent but clear of the link, which covers 10 to 110 across and 10 to 30 down.
    platform::InjectStylusMove(190, 90);
    platform::PumpMessages();
  }
  COLORREF TextPixel(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // Paints at once, so the pixel below is already in the new colour.
    UpdateWindow(hwnd);
    const HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, 3, 5);  // inside the first character's box
    ReleaseDC(hwnd, dc);
    return c;
  }
  std::u16string Title() {
    gnx::CString t;
    m_Link->GetTitle(t);
    return t.GetBuffer();
  }

  CPtr<CWindow> m_Parent;
  CPtr<CHyperLinkCtrl> m_Link;
};

TEST_F(HyperLinkTest, TheTitleAndTheAddressStandInForEachOther) {
  HWND hwnd = Attach(u"http://a.example");
  EXPECT_EQ(std::u16string(m_Link->GetURL().GetBuffer()), u"http://a.example");
  // The control was made without this bit, so Attach added it; a static control without it lets
  // the mouse pass through to its parent.
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY);
  EXPECT_EQ(m_Link->GetLinkCursor(), LoadCursorW(0, IDC_HAND));
  // Detached first, so the wrapper no longer holds the window when it is destroyed.
  m_Link->Detach();
  DestroyWindow(hwnd);
  Attach(u"", u"http://b.example");
  EXPECT_EQ(Title(), u"http://b.example");
  EXPECT_TRUE(m_Link->GetTipText().IsEmpty());
}

TEST_F(HyperLinkTest, TheFirstTapMarksItVisitedAndOpensNothing) {
  const HWND hwnd = Attach(u"Link");
  StylusAway();
  EXPECT_EQ(TextPixel(hwnd), COLORREF{CHyperLinkCtrl::kLinkColour});
  // Leaves just the output of the tap to be searched below.
  platform::ClearRecentDebugOutput();
  POINT p{20, 15};
  // Taps are injected in screen coordinates; (20, 15) in the parent lies inside the link.
  ClientToScreen(m_Parent->GetHandle(), &p);
  platform::InjectTap(p.x, p.y);
  platform::PumpMessages();
  EXPECT_TRUE(m_Link->IsVisited());
  // Under the stylus it shows the hover colour; away from it the visited one.
  EXPECT_EQ(TextPixel(hwnd), GetSysColor(COLOR_HIGHLIGHT));
  StylusAway();
  EXPECT_EQ(TextPixel(hwnd), COLORREF{CHyperLinkCtrl::kVisitedColour});
  for (const std::u16string& line : platform::RecentDebugOutput()) {
    EXPECT_EQ(line.find(u"ShellExecuteEx open"), std::u16string::npos) << std::string(line.begin(), line.end());
  }
  // Colours of its own; a hover of -1 is the system highlight.
  m_Link->SetColours(0x0000FF, 0x00FF00, -1);
  EXPECT_EQ(m_Link->GetHoverColour(), GetSysColor(COLOR_HIGHLIGHT));
  // Still visited, so the second colour shows; clearing the mark brings back the first.
  EXPECT_EQ(TextPixel(hwnd), COLORREF{0x00FF00});
  m_Link->SetVisited(false);
  EXPECT_EQ(TextPixel(hwnd), COLORREF{0x0000FF});
}

TEST_F(HyperLinkTest, ErrorsAreReportedInAWarningBox) {
  struct Case {
    int code;
    std::u16string text;
  };
  // A code without a text of its own, such as 99, is reported by its number.
  const Case cases[] = {
      {31, u"There is no application associated\nwith the given filename extension."},
      {99, u"Unknown Error (99) occurred."},
      {26, u"A sharing violation occurred. "},
  };
  for (const Case& c : cases) {
    platform::ClearRecentMessageBoxes();
    CHyperLinkCtrl::ReportError(c.code);
    // Stops the test if there is no record, as the next line reads the first one.
    ASSERT_EQ(platform::RecentMessageBoxes().size(), 1u);
    const platform::MessageBoxRecord box = platform::RecentMessageBoxes()[0];
    EXPECT_EQ(box.text, u"Unable to open hyperlink:\n\n" + c.text) << c.code;
    EXPECT_EQ(box.caption, u"Warning");
    EXPECT_EQ(box.type, 0x30u);
  }
}

TEST_F(HyperLinkTest, CursorsAndFonts) {
  const HWND hwnd = Attach(u"Link");
  const HCURSOR arrow = LoadCursorW(0, IDC_ARROW);
  m_Link->SetLinkCursor(arrow);
  EXPECT_EQ(m_Link->GetLinkCursor(), arrow);
  // Setting no cursor brings back the hand.
  m_Link->SetLinkCursor(0);
  EXPECT_EQ(m_Link->GetLinkCursor(), LoadCursorW(0, IDC_HAND));
  // Underlining is a font of its own each time.
  const auto before = SendMessageW(hwnd, WM_GETFONT, 0, 0);
  m_Link->SetUnderline(false);
  EXPECT_FALSE(m_Link->IsUnderline());
  const auto after = SendMessageW(hwnd, WM_GETFONT, 0, 0);
  EXPECT_NE(after, before);
  // WM_GETFONT answers 0 for the system font, so a differing value alone would not show that a
  // font was set.
  EXPECT_NE(after, 0);
}

TEST_F(HyperLinkTest, PositionWindowFitsTheWindowToItsTitle) {
  struct Case {
    DWORD style;
    const char* name;
  };
  for (const Case c : {Case{0, "left"}, Case{SS_CENTER, "centre"}, Case{SS_RIGHT, "right"},
                       Case{SS_CENTERIMAGE, "centred image"}}) {
    SCOPED_TRACE(c.name);
    const HWND hwnd = Attach(u"abcd", nullptr, c.style);
    // The title measured in the window's device context's own font.
    const HDC dc = GetDC(hwnd);
    // Measured before the window is fitted, since the expected place and size are worked out from
    // it.
    SIZE t{};
    GetTextExtentPoint32W(dc, u"abcd", 4, &t);
    ReleaseDC(hwnd, dc);
    m_Link->PositionWindow();
    RECT w{};
    GetWindowRect(hwnd, &w);
    POINT c0{w.left, w.top};
    ScreenToClient(m_Parent->GetHandle(), &c0);
    // Centring moves both edges by the same half difference. A text 16 high in the 20 high control
    // gives (16 - 20) / 2 = -2, so the top moves from 10 to 12 and the height becomes 16.
    const int top = c.style == SS_CENTERIMAGE ? 10 - (t.cy - 20) / 2 : 10;
    // For a text 40 wide, centred text starts at 10 + 30 = 40, right-aligned text at 110 - 40 = 70
    // with the right edge kept, and left-aligned text stays at 10.
    const int left = c.style == SS_CENTER ? 10 - (t.cx - 100) / 2 : c.style == SS_RIGHT ? 110 - t.cx : 10;
    EXPECT_EQ(c0.x, left);
    EXPECT_EQ(c0.y, top);
    // Halving drops the odd pixel: a width of 41 gives -59 / 2 = -29 and a window of 42, one more
    // than the text.
    EXPECT_EQ(w.right - w.left, c.style == SS_CENTER ? 100 + 2 * ((t.cx - 100) / 2) : t.cx);
    EXPECT_EQ(w.bottom - w.top, c.style == SS_CENTERIMAGE ? 20 + 2 * ((t.cy - 20) / 2) : t.cy);
    // With automatic sizing off, PositionWindow leaves the window as it is.
    m_Link->SetAutoSize(false);
    m_Link->PositionWindow();  // nothing
    RECT same{};
    GetWindowRect(hwnd, &same);
    EXPECT_EQ(same.right, w.right);
    m_Link->Detach();
    // The test destroys the window itself, so the next style starts with a fresh control at the
    // same place.
    DestroyWindow(hwnd);
  }
}

}  // namespace
