// Geometry, text, painting helpers, scrolling, the bar layout and the size value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "gnxforms/size.h"
#include "gnx/stream.h"
#include "gnxsys/message_record.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/gdi/object.h"
#include "platform/icons.h"
#include "platform/metrics.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// Stands for "leave this value as it is" when passed as a position or a size to Move and
// SetWindowPos.
constexpr int kKeep = 0x7FFFFFFF;

class GeometryTest : public gnx::testing::FormsTest {
 protected:
  // Takes a raw pointer so that a test can pass a derived window. The count lives in the object,
  // so a caller that already holds it in a CPtr may ignore the result. The rectangle stores 16-bit
  // edges, so x + width and y + height must fit in them.
  CPtr<CWindow> Top(CWindow* w, int x, int y, int width, int height) {
    const CRect rect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                     static_cast<int16_t>(y + height));
    EXPECT_TRUE(w->Create(u"T", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    return CPtr<CWindow>(w);
  }
  CPtr<CWindow> Child(CWindow* parent, int x, int y, int width, int height, int id = 1) {
    CPtr<CWindow> w(new CWindow);
    const CRect rect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                     static_cast<int16_t>(y + height));
    EXPECT_TRUE(w->Create(u"C", &rect, parent, id, gnx::kChildWindow, gnx::kNoBorder));
    return w;
  }
  // GetWindowRect answers in screen coordinates; converting both corners to the parent's client
  // area gives numbers that compare directly with what was passed to Move.
  static RECT InParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(GetParent(hwnd), &a);
    ScreenToClient(GetParent(hwnd), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
};

TEST_F(GeometryTest, MovingWithKeptValues) {
  CPtr<CWindow> top = Top(new CWindow, 20, 30, 200, 150);
  CPtr<CWindow> child = Child(top.Get(), 5, 5, 40, 30);
  // The child was made 40 by 30 and its size is kept, so moving it to (10, 20) puts its right and
  // bottom edges at 50 and 50.
  child->Move(10, 20, kKeep, kKeep, true);
  RECT r = InParent(child->GetHandle());
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{10, 20, 50, 50}));

  // Only x kept: the left edge is taken and the window still moves.
  RECT before{};
  GetWindowRect(top->GetHandle(), &before);
  ASSERT_TRUE(top->SetWindowPos(kKeep, 40, 100, 90, nullptr, 0, 0));
  GetWindowRect(top->GetHandle(), &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
            (std::vector<LONG>{before.left, 40, 100, 90}));
  // Both positions kept: no move, only the size.
  ASSERT_TRUE(top->SetWindowPos(kKeep, kKeep, 60, 50, nullptr, 0, 0));
  GetWindowRect(top->GetHandle(), &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
            (std::vector<LONG>{before.left, 40, 60, 50}));

  // A null parent changes nothing: the child stays under top, and its position is still measured
  // from there.
  child->SetParent(nullptr);
  EXPECT_EQ(child->GetParent(), top.Get());
  int x = 0, y = 0;
  child->GetPosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(GeometryTest, CentringWithoutATopLevelAncestorUsesTheScreen) {
  // Odd sizes make the rounding visible: on a screen 1024 wide the left edge would be (1024 - 61)
  // / 2 = 481, with the half pixel dropped.
  CPtr<CWindow> orphan = Top(new CWindow, 0, 0, 61, 41);
  orphan->CenterOnParent();
  int width = 0, height = 0;
  CWindow::DisplaySize(width, height);
  RECT r{};
  GetWindowRect(orphan->GetHandle(), &r);
  EXPECT_EQ(r.left, (width - 61) / 2);
  EXPECT_EQ(r.top, (height - 41) / 2);
  EXPECT_EQ(r.right - r.left, 61);
}

TEST_F(GeometryTest, BorderSizesAndGuardsOnDeadWindows) {
  CPtr<CWindow> top = Top(new CWindow, 0, 0, 100, 100);
  CPtr<CWindow> child = Child(top.Get(), 0, 0, 20, 20);
  child->ModifyStyle(0, WS_BORDER);
  EXPECT_EQ(child->GetBorderSize(), gnx::TSize(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)));
  // WS_BORDER is still set here, so the result also shows that the client edge takes precedence
  // over the plain border.
  child->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  EXPECT_EQ(child->GetBorderSize(), gnx::TSize(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)));
  // A hidden window reports no border, although both styles remain.
  child->Show(false);
  EXPECT_EQ(child->GetBorderSize(), gnx::TSize(0, 0));

  const HWND dead = child->GetHandle();
  DestroyWindow(dead);
  // Puts the stale handle back by hand, so that Show meets a handle that is not zero but no longer
  // names a window.
  child->SetHandle(dead);
  child->Show(true);  // nothing happens
  EXPECT_FALSE(IsWindow(dead));
  // Clears the stale handle before the object is released.
  child->SetHandle(0);
}

// Counts WM_SETTEXT and sees the text when the set-text event fires.
std::vector<std::string> g_Seen;
// Counts the WM_SETTEXT messages that reach the window, which tells a skipped text change from one
// that sets the same text again.
class CTextProbe : public CWindow {
 public:
  LRESULT OnSetText(WPARAM, LPARAM) {
    ++m_Sets;
    return 0;  // default processing stores the text
  }
  int m_Sets = 0;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CTextProbe, CWindow)
  GNX_ON_MESSAGE(WM_SETTEXT, gnx::kSigResultWL, OnSetText)
GNX_END_MESSAGE_MAP()

class CTextEvent : public gnx::CWindowEventEx {
 public:
  // Reads the title from inside the event and joins it to the new text as "current->new", so one
  // string shows whether the window had already changed. Copying 16-bit characters into a narrow
  // string works here because the texts are ASCII.
  void OnSetText(CWindow* window, const char16_t* text) override {
    gnx::CString current;
    window->GetTitle(current);
    g_Seen.push_back(std::string(current.GetBuffer(), current.GetBuffer() + current.GetLength()) + "->" +
                     std::string(text, text + std::char_traits<char16_t>::length(text)));
  }
};

TEST_F(GeometryTest, TextsAndNames) {
  CPtr<CTextProbe> probe(new CTextProbe);
  // The returned pointer is dropped at once; probe holds the object, so the window stays. Its
  // first title, "T", comes from this helper.
  Top(probe.Get(), 0, 0, 50, 50);
  CTextEvent events;
  probe->GetEventSource()->AttachEvent(&events);
  probe->m_Sets = 0;
  g_Seen.clear();
  probe->SetText(u"ab");
  EXPECT_EQ(g_Seen, std::vector<std::string>{"T->ab"}) << "the event comes before the change";

  probe->m_Sets = 0;
  // The text is equal, so no WM_SETTEXT may be sent; the next call differs in case alone and must
  // send one.
  CWindow::SetWindowTextIfChanged(probe->GetHandle(), u"ab");
  EXPECT_EQ(probe->m_Sets, 0);
  CWindow::SetWindowTextIfChanged(probe->GetHandle(), u"AB");
  EXPECT_EQ(probe->m_Sets, 1) << "case counts";
  probe->GetEventSource()->DetachEvent(&events);

  CPtr<CWindow> fresh(new CWindow);
  EXPECT_TRUE(fresh->GetName().IsEmpty());
  fresh->SetName(u"label");
  EXPECT_TRUE(fresh->GetName().IsEqual(u"label", true));
}

// Refuses the first m_Refusals calls and then agrees: with 5 refusals, the sixth call is the first
// to succeed.
class CLocking : public CWindow {
 public:
  bool LockUpdate() override { return ++m_Calls > m_Refusals; }
  int m_Calls = 0;
  int m_Refusals = 0;
};

TEST_F(GeometryTest, ScrollInformationAndLocking) {
  CPtr<CWindow> top = Top(new CWindow, 0, 0, 100, 100);
  top->ModifyStyle(0, WS_VSCROLL | WS_HSCROLL);
  // The fields after the mask are minimum 0, maximum 50, page 10 and position 30.
  SCROLLINFO start{sizeof start, SIF_ALL, 0, 50, 10, 30, 0};
  SetScrollInfo(top->GetHandle(), SB_HORZ, &start, FALSE);
  // Here -1 keeps the position and 0xFFFFFFFF keeps the page; the range 0 to 100 is new. The bar
  // must then read 0, 100, 10, 30.
  ASSERT_TRUE(top->SetScrollInfo(gnx::kHorizontal, -1, 0, 100, 0xFFFFFFFF, false));
  SCROLLINFO info{};
  ASSERT_TRUE(top->GetScrollInfo(gnx::kHorizontal, &info, SIF_ALL));
  EXPECT_EQ((std::vector<int>{info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos}),
            (std::vector<int>{0, 100, 10, 30}));

  // 12 reads the vertical bar's position and sets the horizontal bar's information.
  SCROLLINFO vertical{sizeof vertical, SIF_ALL, 0, 80, 5, 7, 0};
  SetScrollInfo(top->GetHandle(), SB_VERT, &vertical, FALSE);
  // The horizontal bar stands at 30 at this moment, so an answer of 7 can have come from the
  // vertical bar alone.
  EXPECT_EQ(top->GetScrollPos(gnx::kBothBars, false), 7);
  // With -1 for both ends of the range, the call sets the position, and it does so on the
  // horizontal bar; the vertical one stays at 7.
  ASSERT_TRUE(top->SetScrollInfo(gnx::kBothBars, 44, -1, -1, 0xFFFFFFFF, false));
  EXPECT_EQ(GetScrollPos(top->GetHandle(), SB_HORZ), 44);
  EXPECT_EQ(GetScrollPos(top->GetHandle(), SB_VERT), 7);

  top->ZeroScrollInfo();
  ASSERT_TRUE(top->GetScrollInfo(gnx::kVertical, &info, SIF_ALL));
  // The vertical maximum was 80 before the reset.
  EXPECT_EQ(info.nMax, 0);

  CPtr<CLocking> locking(new CLocking);
  // Zero attempts means failure without asking even once, which the call count confirms.
  EXPECT_FALSE(locking->TryLockUpdate(0));
  EXPECT_EQ(locking->m_Calls, 0);
  locking->m_Refusals = 5;
  // Three attempts against five refusals: each is used up and the lock is not obtained.
  EXPECT_FALSE(locking->TryLockUpdate(3));
  EXPECT_EQ(locking->m_Calls, 3);
  locking->m_Calls = 0;
  // With a practically unlimited number of attempts the loop must end at the first success, the
  // sixth call.
  EXPECT_TRUE(locking->TryLockUpdate(0xFFFFFFFF));
  EXPECT_EQ(locking->m_Calls, 6);
  EXPECT_TRUE(top->LockUpdate());
  EXPECT_TRUE(top->UnlockUpdate());
}

// A control bar double: takes a strip of its height from the top (or the bottom) of
// what is left.
class CBarDouble : public CWindow {
 public:
  CBarDouble(int height, bool bottom) : m_Height(height), m_Bottom(bottom) {}
  // The layout travels from bar to bar through the message's pointer. Each bar cuts its strip off
  // m_Rect, so the next bar, and finally the view, see just what is left.
  LRESULT OnSizeParent(WPARAM, LPARAM l) {
    auto* layout = reinterpret_cast<gnx::TSizeParentParams*>(l);
    ++m_Asked;
    // The strip is worked out before m_Rect shrinks; the other order would place the bar one
    // height too far in.
    RECT strip{layout->m_Rect.MinX, layout->m_Rect.MinY, layout->m_Rect.MaxX, layout->m_Rect.MinY + m_Height};
    if (m_Bottom) {
      strip = RECT{layout->m_Rect.MinX, layout->m_Rect.MaxY - m_Height, layout->m_Rect.MaxX, layout->m_Rect.MaxY};
      layout->m_Rect.MaxY -= m_Height;
    } else {
      layout->m_Rect.MinY += m_Height;
    }
    // Adds heights and keeps the widest width, at least 100. Bars of 20 and 15 give 100 by 35, the
    // size the query expects.
    layout->m_Total.SetValue(std::max(layout->m_Total.GetWidth(), 100), layout->m_Total.GetHeight() + m_Height);
    // Three outcomes: a zeroed deferral plays the failed DeferWindowPos, an existing one gets the
    // bar's new place, and without one the bar was only asked for its size and must not move.
    if (m_FailDeferral) {
      layout->m_Deferral = 0;
    } else if (layout->m_Deferral) {
      RepositionWindow(layout, GetHandle(), &strip);
    }
    return 1;
  }
  int m_Height;
  bool m_Bottom;
  bool m_FailDeferral = false;
  int m_Asked = 0;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CBarDouble, CWindow)
  GNX_ON_MESSAGE(gnx::kSizeParentMessage, gnx::kSigResultWL, OnSizeParent)
GNX_END_MESSAGE_MAP()

TEST_F(GeometryTest, BarsTakeTheirStripsAndTheViewGetsTheRest) {
  CPtr<CWindow> frame = Top(new CWindow, 0, 0, 200, 160);
  // The first two get ids inside the range 0xE800 to 0xE8FF used below; the third gets 0x100 and
  // must never be asked.
  CPtr<CBarDouble> top(new CBarDouble(20, false)), bottom(new CBarDouble(15, true)), outside(new CBarDouble(5, false));
  const CRect small(0, 0, 10, 10);
  ASSERT_TRUE(top->Create(u"top", &small, frame.Get(), 0xE800, gnx::kChildWindow, gnx::kNoBorder));
  ASSERT_TRUE(bottom->Create(u"bottom", &small, frame.Get(), 0xE801, gnx::kChildWindow, gnx::kNoBorder));
  ASSERT_TRUE(outside->Create(u"outside", &small, frame.Get(), 0x100, gnx::kChildWindow, gnx::kNoBorder));
  CPtr<CWindow> view = Child(frame.Get(), 0, 0, 10, 10, 0xE900);
  const LONG W = frame->GetClientWidth(), H = frame->GetClientHeight();

  // Query: the total size at the origin, nothing moved.
  RECT query{};
  // In mode 1 the last argument chooses the answer: false gives the total size of the bars, true
  // the rectangle left between them. The view keeps its width of 10, so neither bars nor view are
  // placed.
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 1, &query, nullptr, false);
  EXPECT_EQ((std::vector<LONG>{query.left, query.top, query.right, query.bottom}), (std::vector<LONG>{0, 0, 100, 35}));
  RECT r = InParent(view->GetHandle());
  EXPECT_EQ(r.right, 10);
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 1, &query, nullptr, true);
  EXPECT_EQ((std::vector<LONG>{query.left, query.top, query.right, query.bottom}), (std::vector<LONG>{0, 20, W, H - 15}));

  // Empties the record so that the check after this layout proves that a successful one reports
  // nothing.
  gnxsys::ClearRecentMessages();
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 0, nullptr, nullptr, false);
  r = InParent(view->GetHandle());
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 20, W, H - 15}));
  r = InParent(bottom->GetHandle());
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, H - 15, W, H}));
  EXPECT_EQ(outside->m_Asked, 0) << "outside the id range";
  EXPECT_TRUE(gnxsys::RecentMessages().empty());

  // Extra border: the rest shrinks by the parameter rectangle.
  RECT border{4, 3, 2, 1};
  // The view had {0, 20, W, H - 15}. The border takes 4 from the left, 3 from the top, 2 from the
  // right and 1 from the bottom, which gives {4, 23, W - 2, H - 16}.
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 2, &border, nullptr, false);
  r = InParent(view->GetHandle());
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{4, 23, W - 2, H - 16}));
  // 0x8000 leaves the view alone.
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 0x8000, nullptr, nullptr, false);
  // Left edge 4 is the place from the border layout; an ordinary layout would have put the view
  // back at 0.
  r = InParent(view->GetHandle());
  EXPECT_EQ(r.left, 4);

  bottom->m_FailDeferral = true;
  frame->RepositionBars(0xE800, 0xE8FF, 0xE900, 0, nullptr, nullptr, false);
  // The bar zeroed the deferral during its turn; the frame notices the loss and reports it once.
  const auto messages = gnxsys::RecentMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].key, u"internal.gnx.CWindow.RepositionBars");
  EXPECT_EQ(messages[0].text, u"Warning: DeferWindowPos failed - low system resources.\n");
}

TEST_F(GeometryTest, InvalidationTextMeasuresFontsAndCursors) {
  CPtr<CWindow> top = Top(new CWindow, 0, 0, 80, 60);
  // Paints what is pending from creation, so that the update rectangle read below stems from
  // Invalidate alone.
  UpdateWindow(top->GetHandle());
  // The cast picks the overload that takes a rectangle; null there means the whole client area.
  top->Invalidate(false, static_cast<const CRect*>(nullptr));
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(top->GetHandle(), &update, FALSE));
  RECT client{};
  GetClientRect(top->GetHandle(), &client);
  EXPECT_EQ((std::vector<LONG>{update.left, update.top, update.right, update.bottom}),
            (std::vector<LONG>{client.left, client.top, client.right, client.bottom}));
  top->Refresh(false, static_cast<CRect*>(nullptr));
  EXPECT_FALSE(GetUpdateRect(top->GetHandle(), &update, FALSE)) << "painted before it returned";

  // Values of -1 cannot be real measures, so an output that was never written would fail the
  // checks.
  int width = -1, height = -1, descent = -1, leading = -1;
  top->GetTextExtent(u"Hello", &width, &height, &descent, &leading, nullptr);
  const HDC dc = GetDC(top->GetHandle());
  SIZE expected{};
  GetTextExtentPoint32W(dc, u"Hello", 5, &expected);
  ReleaseDC(top->GetHandle(), dc);
  EXPECT_EQ(width, expected.cx);
  EXPECT_EQ(height, expected.cy);
  EXPECT_GE(descent, 0);

  // There is no platform window behind this object, and SetFont then leaves the stored font as it
  // was.
  CPtr<CWindow> unmade(new CWindow);
  gnx::CFont font;
  font.SetHeight(33);
  unmade->SetFont(&font);
  EXPECT_NE(unmade->GetFont()->GetHeight(), 33) << "no handle: not even the copy";
  top->SetFont(&font);
  EXPECT_EQ(top->GetFont()->GetHeight(), 33);

  // The class cursor, for every window of the class.
  CPtr<CWindow> sibling = Top(new CWindow, 0, 0, 10, 10);
  const HCURSOR hand = LoadCursorW(0, IDC_SIZEWE);
  // The cursor belongs to the window class, so setting it through one window changes what the
  // sibling reports.
  top->SetCursor(hand);
  EXPECT_EQ(sibling->GetCursor(), hand);

  const HCURSOR first = ::GetCursor();
  {
    // A wait cursor restores the one it found when it was made. The hand is set between the two,
    // so the inner object must bring back the hand, and the outer one the cursor from before both.
    gnx::CWaitCursor outer;
    const HCURSOR wait = ::GetCursor();
    EXPECT_EQ(wait, LoadCursorW(0, IDC_WAIT));
    ::SetCursor(hand);
    {
      gnx::CWaitCursor inner;
    }
    EXPECT_EQ(::GetCursor(), hand);
  }
  EXPECT_EQ(::GetCursor(), first);
}

TEST_F(GeometryTest, SolidAndThreeDimensionalRectangles) {
  gnx::CCanvas canvas;
  canvas.CreateMemoryCanvas();
  // The drawing needs a bitmap of known size in the canvas; the previous one is kept so that it
  // can be selected again before this one is deleted.
  const HBITMAP bitmap = CreateCompatibleBitmap(0, 20, 20);
  const HGDIOBJ old = SelectObject(canvas.GetDevice(), bitmap);
  gnx::FillSolidRect(&canvas, 0, 0, 20, 20, 0x00FFFFFF);
  // Starting at (2, 2), 10 wide and 8 high, the frame covers columns 2 to 11 and rows 2 to 9. The
  // first colour goes to the top and left, the second to the right and bottom.
  gnx::Draw3dRect(&canvas, 2, 2, 10, 8, 0x000000FF, 0x00FF0000);
  const HDC dc = canvas.GetDevice();
  EXPECT_EQ(GetPixel(dc, 2, 2), 0x000000FFu);
  EXPECT_EQ(GetPixel(dc, 2, 8), 0x000000FFu);
  EXPECT_EQ(GetPixel(dc, 11, 5), 0x00FF0000u) << "the right edge is column x + width - 1";
  EXPECT_EQ(GetPixel(dc, 5, 9), 0x00FF0000u);
  EXPECT_EQ(GetPixel(dc, 12, 5), 0x00FFFFFFu);
  EXPECT_EQ(GetPixel(dc, 5, 5), 0x00FFFFFFu);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  canvas.Release(true);
}

TEST_F(GeometryTest, TheSizeValuesStoredForm) {
  gnx::CSize size(-2, 0x01020304);
  gnx::CStream stream;
  ASSERT_TRUE(size.ObjectToBuffer(&stream));
  // Width comes first, then height, both as 32-bit values with the low byte in front: -2 is
  // 0xFFFFFFFE and becomes FE FF FF FF.
  const std::vector<uint8_t> golden{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
  ASSERT_EQ(stream.GetSize(), golden.size());
  EXPECT_EQ(std::memcmp(stream.GetBuffer(), golden.data(), golden.size()), 0);
  EXPECT_EQ(size.GetPreferredSize(), 8u);

  stream.Seek(0);
  gnx::CSize back(7, 7);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetWidth(), -2);
  EXPECT_EQ(back.GetHeight(), 0x01020304);

  // Cuts of 4 to 7 bytes contain a complete width, yet the object must keep 7 and 9. Reading
  // therefore has to succeed for both values before either is stored.
  for (uint32_t cut = 0; cut < golden.size(); ++cut) {
    gnx::CStream shortStream;
    shortStream.Write(golden.data(), cut);
    shortStream.Seek(0);
    gnx::CSize untouched(7, 9);
    EXPECT_FALSE(untouched.ObjectFromBuffer(&shortStream)) << cut;
    EXPECT_EQ(untouched.GetWidth(), 7) << cut;
    EXPECT_EQ(untouched.GetHeight(), 9) << cut;
  }
}

}  // namespace
