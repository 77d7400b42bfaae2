// The root map's own behaviour: control colours chosen by the control, the canvas and
// font of a window, the layout made at creation and its focus memory, and painting.
#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/debug_output.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"

namespace {

using gnx::CCanvas;
using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

// COLORREF keeps red in its low byte, so this is red 0x99, green 0x66, blue 0x33. The test first
// asserts that the platform's edit colour differs from it; otherwise a match would prove nothing.
constexpr COLORREF kOwnColour = 0x00336699;

// A control class that chooses its own colours through its reflected entry.
class CColouredControl : public CWindow {
 public:
  // Answers the reflected colour message: the device gets the background colour and the returned
  // brush fills the control. The brush is made at the first call and kept, because the caller uses
  // it after this method has returned; the destructor deletes it.
  HBRUSH OnOwnColour(CCanvas* canvas, uint32_t type) {
    m_Type = type;
    SetBkColor(canvas->GetDevice(), kOwnColour);
    if (!m_Brush) m_Brush = CreateSolidBrush(kOwnColour);
    return m_Brush;
  }
  ~CColouredControl() override {
    if (m_Brush) DeleteObject(m_Brush);
  }
  HBRUSH m_Brush = 0;
  // Starts at a value that no test here expects as a type, so reading 6 later shows that the
  // handler ran and was given the static's type.
  uint32_t m_Type = 99;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CColouredControl, CWindow)
  GNX_ON_MESSAGE(0xBC19, gnx::kSigCtlColorReflect, OnOwnColour)
GNX_END_MESSAGE_MAP()

// A window with a layout map (the records are not laid out yet).
class CLaidOut : public CWindow {
 public:
  // The records are static because the caller gets a bare pointer that must stay valid after the
  // return.
  const gnx::TWinrect* GetLayoutMap() override {
    static const gnx::TWinrect map[] = {
        {nullptr, nullptr, {}, 0x14, 0, 0, true},
        {nullptr, nullptr, {}, 0xF0, 0, 0, true},
        {nullptr, nullptr, {}, 0, 0, 0, false},
    };
    return map;
  }
};

// A window that answers WM_GETFONT with a font of its own.
HFONT g_AnsweredFont = 0;
// Reads the global at the moment of the message, so a test must set g_AnsweredFont before it
// creates the window, and it owns and deletes the font itself.
class CFontAnswer : public CWindow {
 public:
  LRESULT OnGetFont(WPARAM, LPARAM) { return static_cast<LRESULT>(g_AnsweredFont); }
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CFontAnswer, CWindow)
  GNX_ON_MESSAGE(WM_GETFONT, gnx::kSigResultWL, OnGetFont)
GNX_END_MESSAGE_MAP()

class CPainter : public CWindow {
 public:
  // Counts each call before it decides whether to draw, so m_Draws also shows the calls in which
  // nothing was drawn. With m_Draw off, the base class's answer is passed on, and the platform's
  // own painting follows.
  bool OnDraw(CCanvas* canvas) override {
    ++m_Draws;
    if (!m_Draw) return CWindow::OnDraw(canvas);
    canvas->SetPixel(3, 3, 0x0000FF);
    canvas->SetPixel(60, 3, 0x0000FF);  // outside the paint rectangle: clipped
    return true;
  }
  int m_Draws = 0;
  bool m_Draw = true;
};

// Erases through a canvas over the message's device context.
class CEraser : public CWindow {
 public:
  // Keeps the device handle of the canvas it is given, so the test can compare it with the one
  // sent in the message's wParam. The bool it returns becomes the message's result, 1 or 0.
  bool OnErase(CCanvas* canvas) {
    m_Device = canvas->GetDevice();
    return m_Answer;
  }
  uint32_t m_Device = 0;
  bool m_Answer = true;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CEraser, CWindow)
  GNX_ON_MESSAGE(WM_ERASEBKGND, gnx::kSigEraseBkgnd, OnErase)
GNX_END_MESSAGE_MAP()

class CoreHandlersTest : public gnx::testing::FormsTest {
 protected:
  // The size goes through int16_t, so it must fit that range. A failed creation is reported with
  // EXPECT, since gtest's fatal ASSERT needs a void function, and the pointer is returned all the
  // same. A caller that passes a fresh object must keep the result, which holds the reference; one
  // that already has a CPtr may drop it.
  CPtr<CWindow> MakeTop(CWindow* w, int width = 120, int height = 80) {
    const CRect rect(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
    EXPECT_TRUE(w->Create(u"Top", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    return CPtr<CWindow>(w);
  }
  // UpdateWindow sends a pending WM_PAINT at once, so the pixel read afterwards is the painted one
  // and not what was there before.
  static COLORREF PixelOf(HWND hwnd, int x, int y) {
    UpdateWindow(hwnd);
    const HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  // For a child window the menu parameter carries the control's id. Controls are 40 wide, so x
  // values of 0, 50 and 100 keep them apart, and pixel (5, 5) lies inside each.
  static HWND MakeControl(const char16_t* cls, DWORD style, HWND parent, int id, int x) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, 0, 40, 20, parent,
                           static_cast<HMENU>(id), gnx::GetInstanceHandle(), nullptr);
  }
};

TEST_F(CoreHandlersTest, AControlChoosesItsOwnColoursAndItsSiblingsKeepThePlatforms) {
  // What the platform's controls paint under a parent that is no toolkit window.
  const HWND plainParent = wmtest::Make(u"Plain", WS_POPUP | WS_VISIBLE, 0, 100, 120, 40);
  // These two readings are the reference for the toolkit parent below: the same classes must come
  // out in the same colours there.
  const COLORREF editColour = PixelOf(MakeControl(kEditClass, 0, plainParent, 1, 0), 5, 5);
  const COLORREF staticColour = PixelOf(MakeControl(kStaticClass, 0, plainParent, 2, 50), 5, 5);
  ASSERT_NE(editColour, kOwnColour);

  // Wider than the default 120, because the sibling at x 100 reaches to 140.
  CPtr<CWindow> top = MakeTop(new CWindow, 160);
  const HWND edit = MakeControl(kEditClass, 0, top->GetHandle(), 1, 0);
  const HWND own = MakeControl(kStaticClass, 0, top->GetHandle(), 2, 50);
  const HWND sibling = MakeControl(kStaticClass, 0, top->GetHandle(), 3, 100);
  // Taken before any painting under the toolkit window, so the comparison at the end shows that
  // the edit's window procedure is the same after its colour message was handled.
  const LONG_PTR editProc = GetWindowLongW(edit, GWL_WNDPROC);
  CPtr<CColouredControl> coloured(new CColouredControl);
  // Attached before the first pixel is read, so the paint which that reading forces already finds
  // the object and its colour entry.
  ASSERT_TRUE(coloured->Attach(own));

  EXPECT_EQ(PixelOf(own, 5, 5), kOwnColour);
  EXPECT_EQ(coloured->m_Type, 6u) << "a static's type";
  EXPECT_EQ(PixelOf(edit, 5, 5), editColour);
  EXPECT_EQ(PixelOf(sibling, 5, 5), staticColour);
  // The edit's temporary object went again.
  EXPECT_EQ(CWindow::FromHandle(edit), nullptr);
  EXPECT_EQ(GetWindowLongW(edit, GWL_WNDPROC), editProc);
  top->DestroyWindow();
}

TEST_F(CoreHandlersTest, GrayColoursOnlyTheListOfADropDownCombo) {
  CPtr<CWindow> top = MakeTop(new CWindow);
  const HWND parent = top->GetHandle();
  // Style 2 is a drop-down combo and style 3 a drop-down list. Windows compares class names
  // without regard to case, so the lower-case spelling still makes a combo box.
  const HWND dropDown = MakeControl(u"combobox", 2, parent, 1, 0);
  const HWND dropList = MakeControl(kComboBoxClass, 3, parent, 2, 0);
  const HWND list = MakeControl(kListBoxClass, 0, parent, 3, 0);
  CPtr<CWindow> control(new CWindow);
  const HBRUSH brush = CreateSolidBrush(0x00123456);
  CCanvas canvas;
  canvas.AttachToDevice(GetDC(parent), false, true, false);
  const HDC dc = canvas.GetDevice();
  struct Case {
    HWND hwnd;
    uint32_t type;
    HBRUSH brush;
    uint32_t text;
    bool answer;
  };
  // A text colour of 0xFFFFFFFF asks for the window-text colour. The two type 2 rows for dropDown
  // differ only in the brush, so the missing brush alone causes the refusal; dropList with the
  // same type and brush is refused for its style.
  const Case cases[] = {
      {list, 0, brush, 0xFFFFFFFF, false},      // message box
      {list, 1, brush, 0xFFFFFFFF, false},      // edit
      {list, 2, brush, 0xFFFFFFFF, false},      // a plain list box
      {dropList, 2, brush, 0xFFFFFFFF, false},  // a drop-down list's list
      {dropDown, 2, 0, 0xFFFFFFFF, false},      // no brush
      {dropDown, 2, brush, 0xFFFFFFFF, true},   // the window-text colour
      {list, 6, brush, 0x00ABCDEF, true},       // a static with a colour given
  };
  for (const Case& c : cases) {
    // Both colours are reset for each case, since the device context is shared and would otherwise
    // still hold what an earlier accepted case had set.
    SetBkColor(dc, 0);
    SetTextColor(dc, 0);
    ASSERT_TRUE(control->Attach(c.hwnd));
    EXPECT_EQ(CWindow::GrayCtlColor(&canvas, control.Get(), c.type, c.brush, c.text), c.answer) << c.type;
    if (c.answer) {
      // Only the brush handle was passed in, so the background has to be read back from the brush:
      // it was made with 0x00123456.
      EXPECT_EQ(GetBkColor(dc), 0x00123456u);
      // The window-text colour goes to the device as the flagged system colour.
      EXPECT_EQ(GetTextColor(dc), c.text == 0xFFFFFFFF ? (kSysColorFlag | COLOR_WINDOWTEXT) : c.text);
    } else {
      EXPECT_EQ(GetBkColor(dc), 0u);
    }
    // One object serves all the cases, so it must let go of this window before it attaches to the
    // next.
    control->Detach();
  }
  // The canvas gives up the device context first; only then does it go back to the window through
  // the handle saved in dc.
  canvas.Release(true);
  ReleaseDC(parent, dc);

  // Emptied first, so the last entry found below comes from this call. The check for an empty list
  // must precede back(), which has no meaning on an empty container.
  platform::ClearRecentDebugOutput();
  CCanvas detached;
  EXPECT_FALSE(CWindow::GrayCtlColor(&detached, control.Get(), 6, brush, 0));
  ASSERT_FALSE(platform::RecentDebugOutput().empty());
  EXPECT_EQ(platform::RecentDebugOutput().back(),
            u"Warning: Canvas is NULL or invalid in CWindow::GrayCtlColor; WM_CTLCOLOR not processed.\n");
  DeleteObject(brush);
}

TEST_F(CoreHandlersTest, EraseHandlersGetACanvasOverTheMessagesDeviceContext) {
  // Held as a CEraser because the test reads and sets its own members; MakeTop returns only a
  // CWindow pointer.
  CPtr<CEraser> eraser(new CEraser);
  MakeTop(eraser.Get());
  const HDC dc = GetDC(eraser->GetHandle());
  EXPECT_EQ(SendMessageW(eraser->GetHandle(), WM_ERASEBKGND, dc, 0), 1);
  EXPECT_EQ(eraser->m_Device, dc);
  eraser->m_Answer = false;
  EXPECT_EQ(SendMessageW(eraser->GetHandle(), WM_ERASEBKGND, dc, 0), 0);
  ReleaseDC(eraser->GetHandle(), dc);
}

TEST_F(CoreHandlersTest, TheCanvasHoldsTheWindowsDeviceContextWhileAttached) {
  CPtr<CWindow> top = MakeTop(new CWindow);
  EXPECT_EQ(top->GetCanvas()->GetDevice(), 0u) << "a created window draws through paint contexts";
  const HWND edit = MakeControl(kEditClass, 0, top->GetHandle(), 1, 0);
  CPtr<CWindow> control(new CWindow);
  ASSERT_TRUE(control->Attach(edit));
  // Unlike the created window above, an attached one has a device context in its canvas for as
  // long as the attachment lasts.
  EXPECT_NE(control->GetCanvas()->GetDevice(), 0u);
  control->Detach();
  EXPECT_EQ(control->GetCanvas()->GetDevice(), 0u);
  // Destroyed while attached: the destroy handler releases the canvas too.
  ASSERT_TRUE(control->Attach(edit));
  // Destroyed through the platform and not through the object, so the canvas can only be released
  // by the messages that the window receives on its way out.
  DestroyWindow(edit);
  EXPECT_EQ(control->GetCanvas()->GetDevice(), 0u);
}

TEST_F(CoreHandlersTest, TheFontMemberTakesTheFontTheWindowAnswers) {
  LOGFONTW description{};
  // A negative height asks for the character height rather than the cell height; the font object
  // must still report a positive one. The weight of 700 is what GetBold has to recognise.
  description.lfHeight = -24;
  description.lfWeight = 700;
  // Seven characters: the six of the name and its terminator.
  std::char_traits<char16_t>::copy(description.lfFaceName, u"Tahoma", 7);
  g_AnsweredFont = CreateFontIndirectW(&description);
  CPtr<CWindow> answering = MakeTop(new CFontAnswer);
  EXPECT_EQ(std::u16string(answering->GetFont()->GetName()), u"Tahoma");
  EXPECT_TRUE(answering->GetFont()->GetBold());
  EXPECT_GT(answering->GetFont()->GetHeight(), 0);
  DeleteObject(g_AnsweredFont);

  CPtr<CWindow> plain = MakeTop(new CWindow);
  // This window has no font answer of its own, and its font then equals the one its canvas holds.
  EXPECT_TRUE(plain->GetFont()->IsEqualSettings(plain->GetCanvas()->GetFont()));
}

TEST_F(CoreHandlersTest, AWindowWithALayoutMapGetsItsLayoutAtCreation) {
  CPtr<CWindow> plain = MakeTop(new CWindow);
  EXPECT_EQ(plain->GetLayout(), nullptr);
  EXPECT_EQ(plain->GetStyle() & WS_CLIPCHILDREN, 0u);

  CPtr<CWindow> laid = MakeTop(new CLaidOut);
  ASSERT_NE(laid->GetLayout(), nullptr);
  EXPECT_EQ(laid->GetLayout()->GetOwner(), laid.Get());
  EXPECT_NE(laid->GetStyle() & WS_CLIPCHILDREN, 0u);
}

TEST_F(CoreHandlersTest, TheFocusedTabStopChildIsRememberedAndGivenBack) {
  CPtr<CWindow> laid = MakeTop(new CLaidOut);
  CPtr<CWindow> first(new CWindow), second(new CWindow), plain(new CWindow);
  const CRect a(0, 0, 20, 20), b(30, 0, 50, 20);
  ASSERT_TRUE(first->Create(u"1", &a, laid.Get(), 11, gnx::kChildWindow, gnx::kNoBorder));
  ASSERT_TRUE(second->Create(u"2", &b, laid.Get(), 12, gnx::kChildWindow, gnx::kNoBorder));
  ASSERT_TRUE(plain->Create(u"3", &b, laid.Get(), 13, gnx::kChildWindow, gnx::kNoBorder));
  first->SetTabStop(true);
  second->SetTabStop(true);
  CPtr<CWindow> elsewhere = MakeTop(new CWindow);

  // The second child is a tab stop, so its id 12 is remembered. Focus then moves to the plain
  // child, which must leave the 12 in place.
  SetFocus(second->GetHandle());
  SetFocus(plain->GetHandle());  // no tab stop: not remembered
  EXPECT_EQ(laid->GetLayout()->GetFocusId(), 12);
  // Focus has to leave the laid-out window altogether before it is set on that window again; the
  // layout then passes it to the remembered child.
  SetFocus(elsewhere->GetHandle());
  SetFocus(laid->GetHandle());
  EXPECT_EQ(GetFocus(), second->GetHandle());
}

TEST_F(CoreHandlersTest, PaintingGoesThroughOnDrawClippedToThePaintRectangle) {
  CPtr<CPainter> painter(new CPainter);
  // The first update uses up the paint left over from creation. Without it, the later update
  // region would cover the whole window and the pixel at x 60 would not be clipped.
  painter->m_Draw = false;
  MakeTop(painter.Get());
  UpdateWindow(painter->GetHandle());
  painter->m_Draw = true;
  // The right edge is exclusive, so x 3 is inside and x 60 is not, although both lie within the
  // 120 wide window.
  const RECT part{0, 0, 50, 50};
  InvalidateRect(painter->GetHandle(), &part, FALSE);
  painter->m_Draws = 0;
  UpdateWindow(painter->GetHandle());
  EXPECT_EQ(painter->m_Draws, 1);
  const HDC dc = GetDC(painter->GetHandle());
  EXPECT_EQ(GetPixel(dc, 3, 3), 0x0000FFu);
  EXPECT_NE(GetPixel(dc, 60, 3), 0x0000FFu);
  ReleaseDC(painter->GetHandle(), dc);

  // Nothing drew: the platform's painting runs and the area is validated.
  painter->m_Draw = false;
  // TRUE asks for the background to be erased, which must remove the pixel drawn at (3, 3) above.
  InvalidateRect(painter->GetHandle(), nullptr, TRUE);
  UpdateWindow(painter->GetHandle());
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(painter->GetHandle(), &left, FALSE));
  // One call from the clipped paint and one from this one: OnDraw is asked even when it then
  // leaves the drawing to the platform. It is checked before PixelOf, which updates the window
  // again.
  EXPECT_EQ(painter->m_Draws, 2);
  EXPECT_NE(PixelOf(painter->GetHandle(), 3, 3), 0x0000FFu) << "the background was erased";
}

}  // namespace
