// The panel control: a collapsible frame around one child, and the group control.
#include "gnxforms/panel_ctrl.h"

#include "gnx/stream.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Frames one child window with a caption strip and folds it away when the strip is tapped.
// OnCreate needs the child to be set already and measures the strip's height, on which the later
// geometry rests. A tap flips m_Expanded and has the parent lay out again; GetSizeInfo then
// answers for the new state and records the layout's direction in m_Stacked, and OnSize puts the
// child inside the margins. Hit testing, glyph choice and drawing read those same fields.
// CGroupControl shares only the forwarding of notifications.
constexpr UINT kClassStyle = 8;  // double clicks
constexpr char16_t kClassName[] = u"CPanelCtrl";
constexpr uint32_t kBorderBit = 0x800000;
constexpr int kSystemFont = 13;  // the stock object
constexpr uint32_t kCaptionCursor = 105;
constexpr int32_t kUpwards = 900;  // tenths of a degree
constexpr int kGlyphPlace = 5;
constexpr int kCaptionGap = 15;

// LineTo leaves out its end pixel, but the next line starts there, so the closed path has no gaps.
// The right and bottom coordinates are themselves drawn on, unlike those of FillRect.
void Outline(HDC dc, int left, int top, int right, int bottom) {
  ::MoveToEx(dc, left, top, nullptr);
  ::LineTo(dc, left, bottom);
  ::LineTo(dc, right, bottom);
  ::LineTo(dc, right, top);
  ::LineTo(dc, left, top);
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CPanelCtrl, CWindow)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_SETCURSOR, kSigSetCursor, OnSetCursor)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CPanelCtrl::CPanelCtrl(const CPanelCtrl& other)
    : CWindow(),
      m_HMargin(other.m_HMargin),
      m_VMargin(other.m_VMargin),
      m_CaptionHeight(other.m_CaptionHeight),
      m_Expanded(other.m_Expanded),
      m_Collapsible(other.m_Collapsible),
      m_Stacked(other.m_Stacked) {}

// The border bit goes because OnDraw draws its own frame. WS_CLIPCHILDREN keeps the full-client
// fill in OnEraseBkgnd from painting over the child.
bool CPanelCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
  WinRegisterWndClass(kClassName, kClassStyle, 0, 0, 0);
  cs.style = static_cast<LONG>((static_cast<uint32_t>(cs.style) & ~kBorderBit) | WS_CLIPCHILDREN);
  cs.lpszClass = kClassName;
  return true;
}

// Returning -1 makes the platform abandon the window, so a panel without a child cannot be
// created. The child first gets the panel's full size; OnSize moves it below the strip once the
// height is known.
LRESULT CPanelCtrl::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  if (CWindow* parent = GetParent()) SetBackgroundColor(parent->GetBackgroundColor());
  if (!m_Child) return -1;
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  const CRect place(0, 0, static_cast<TCoord>(cs ? cs->cx : 0), static_cast<TCoord>(cs ? cs->cy : 0));
  if (!m_Child->Create(nullptr, &place, this, GetID(), kChildWindow, kNoBorder)) return -1;
  ::ShowWindow(m_Child->GetHandle(), m_Expanded ? SW_SHOW : SW_HIDE);
  // The system font, not bold; the strip is one and a half of its text's height.
  const HDC dc = ::GetDC(GetHandle());
  // This is the font of the panel's own canvas, and the settings made here last: OnDraw copies
  // them to the canvas it paints on. The second canvas serves only to measure.
  CFont* font = GetCanvas()->GetFont();
  CCanvas measure;
  measure.AttachToDevice(dc, false, false, false);
  font->FromHandle(static_cast<uint32_t>(::GetStockObject(kSystemFont)), &measure);
  font->SetBold(false);
  measure.GetFont()->ApplyFont(font);
  const int32_t t = measure.GetTextHeight(u"A", 1);
  measure.Release(false);
  ::ReleaseDC(GetHandle(), dc);
  // Integer halves round down: a text height of 13 gives a strip of 13 + 6 = 19.
  m_CaptionHeight = static_cast<int16_t>(t + t / 2);
  return 1;
}

// The strip runs along the top unless the panel is collapsed in a side-by-side layout, where it
// runs down the left and the caption height becomes its width. For a 200 by 100 client and a
// height of 19 that is 200 by 19 or 19 by 100.
RECT CPanelCtrl::GetCaptionStrip() const {
  if (m_Stacked || m_Expanded) return RECT{0, 0, GetClientWidth(), m_CaptionHeight};
  return RECT{0, 0, m_CaptionHeight, GetClientHeight()};
}

bool CPanelCtrl::InStrip(int x, int y) const {
  const RECT s = GetCaptionStrip();
  return x >= s.left && x <= s.right && y >= s.top && y <= s.bottom;
}

void CPanelCtrl::SetText(const char16_t* text) {
  CWindow::SetText(text);
  Refresh(true, static_cast<TLongRect*>(nullptr));
}

// While expanded, the child gets what the strip and margins leave. At 200 by 100 with a strip of
// 19 and margins of 4, it sits at 4, 23 and measures 192 by 72. GetSizeInfo must subtract the same
// amounts.
void CPanelCtrl::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (!m_Expanded) {
    CWindow::OnSize(type, cx, cy);
    Refresh(true, static_cast<TLongRect*>(nullptr));
    return;
  }
  Refresh(true, static_cast<TLongRect*>(nullptr));
  if (!m_Child) return;
  const int left = m_HMargin, top = m_CaptionHeight + m_VMargin;
  const int right = static_cast<int>(cx) - m_HMargin, bottom = static_cast<int>(cy) - m_VMargin - 1;
  m_Child->Move(left, top, right - left, bottom - top, true);
}

void CPanelCtrl::OnSetFocus(CWindow*) {
  if (m_Child) m_Child->SetFocus();
}

// Returning true tells the platform that the background is done, so it does no erasing of its own.
bool CPanelCtrl::OnEraseBkgnd(CCanvas* canvas) {
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  const HBRUSH brush = ::CreateSolidBrush(GetBackgroundColor());
  ::FillRect(canvas->GetDevice(), &client, brush);
  ::DeleteObject(brush);
  return true;
}

bool CPanelCtrl::OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint cursor) {
  if (!m_Collapsible) return CWindow::OnSetCursor(window, hitTest, message, cursor);
  if (!InStrip(cursor.GetX(), cursor.GetY())) return false;
  ::SetCursor(::LoadCursorW(GetFormsModule(), MAKEINTRESOURCEW(kCaptionCursor)));
  return true;
}

void CPanelCtrl::OnLButtonDown(WPARAM, CPoint point) {
  // Only a tap on the strip of a collapsible panel does anything, not even the window's
  // own handling otherwise.
  if (!m_Collapsible || !InStrip(point.GetX(), point.GetY())) return;
  // The flag flips before the parent's layout because GetSizeInfo and OnSize read it. The child is
  // shown or hidden before the repaint because GetGlyphId goes by the child's visibility.
  m_Expanded = m_Expanded ? 0 : 1;
  if (m_Child) ::ShowWindow(m_Child->GetHandle(), m_Expanded ? SW_SHOW : SW_HIDE);
  if (CWindow* parent = GetParent()) parent->RecalcLayout(true);
  Refresh(true, static_cast<TLongRect*>(nullptr));
}

// The child's notifications go on to the panel's parent unchanged, as if the panel were not
// between them, and the parent's answer is handed back. The result pointer may be null.
bool CPanelCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const LRESULT answer = ::SendMessageW(::GetParent(GetHandle()), WM_NOTIFY, wParam, lParam);
  if (result) *result = answer;
  return true;
}

bool CGroupControl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const LRESULT answer = ::SendMessageW(::GetParent(GetHandle()), WM_NOTIFY, wParam, lParam);
  if (result) *result = answer;
  return true;
}

// Only id -1 is answered. The call also stores the layout direction, which decides where the strip
// lies. When collapsed, the size is fixed to the strip's thickness along that direction only; the
// other dimension is left as the caller gave it.
bool CPanelCtrl::GetSizeInfo(TSizeinfo& info, int32_t id) {
  if (id != -1) return false;
  m_Stacked = info.m_Vertical ? 1 : 0;
  if (!m_Expanded) {
    if (m_Stacked) {
      info.m_Desired.cy = info.m_Minimum.cy = m_CaptionHeight;
    } else {
      info.m_Desired.cx = info.m_Minimum.cx = m_CaptionHeight;
    }
    return true;
  }
  // With a strip of 19 and margins of 4 this is 28, the height OnSize withholds from the child.
  // The final 1 matches the extra pixel OnSize takes off the bottom, so the two must change
  // together.
  const int32_t e = m_CaptionHeight + 2 * m_VMargin + 1;
  info.m_Available.cy -= e;
  info.m_Available.cx -= 2 * m_HMargin;
  if (m_Child) m_Child->GetSizeInfo(info, -1);
  info.m_Desired.cy += e;
  info.m_Desired.cx += 2 * m_HMargin;
  info.m_Minimum.cy += m_CaptionHeight;
  return true;
}

bool CPanelCtrl::SaveState(CStream* stream) {
  if (!stream) return false;
  stream->WriteI32(m_Expanded);
  return true;
}

// A failed read leaves the flag as it was. Loading changes only the flag; the child's visibility
// follows it in OnCreate.
bool CPanelCtrl::LoadState(CStream* stream) {
  int32_t expanded = 0;
  if (!stream || !stream->ReadI32(expanded)) return false;
  m_Expanded = expanded;
  return true;
}

// The choice rests on the child's actual visibility, which also requires its parents to be
// visible. Only a horizontal resolution of exactly 192 selects the second set: a visible child in
// a stacked panel gives 266 there and 109 otherwise.
uint32_t CPanelCtrl::GetGlyphId() const {
  const bool shown = m_Child && ::IsWindowVisible(m_Child->GetHandle());
  int x = 0, y = 0;
  GetDisplayResolution(x, y);
  const bool fine = x == 192;
  if (shown) return m_Stacked ? (fine ? 266 : 109) : (fine ? 265 : 111);
  return m_Stacked ? (fine ? 268 : 110) : (fine ? 267 : 112);
}

bool CPanelCtrl::OnDraw(CCanvas* canvas) {
  const HDC dc = canvas->GetDevice();
  CString caption;
  if (m_Child) m_Child->GetTitle(caption);
  const bool sideways = !m_Expanded && !m_Stacked;
  RECT r{};
  ::GetClientRect(GetHandle(), &r);
  // The client's right edge lies one past the last pixel, and Outline draws on the coordinate it
  // is given.
  r.right -= 1;
  RECT c = r;
  (sideways ? c.right : c.bottom) = m_CaptionHeight - 1;
  // The strip.
  const HBRUSH brush = ::CreateSolidBrush(kCaptionFill);
  ::FillRect(dc, &c, brush);
  ::DeleteObject(brush);
  const HPEN pen = ::CreatePen(PS_SOLID, 1, kCaptionInk);
  // The pen stays selected until the frame is drawn. The old pen must go back before the deletion,
  // since a pen still selected into a device context must not be deleted.
  const HGDIOBJ oldPen = ::SelectObject(dc, pen);
  Outline(dc, c.left, c.top, c.right, c.bottom);
  // The glyph.
  int32_t w = 0;
  if (m_Collapsible) {
    if (const HBITMAP glyph = ::LoadBitmapW(GetFormsModule(), MAKEINTRESOURCEW(GetGlyphId()))) {
      CPtr<CBitmap> picture(new CBitmap);
      picture->AttachHandle(glyph);
      w = picture->GetWidth();
      const int32_t h = picture->GetHeight();
      picture->Transparent(canvas, kGlyphPlace, kGlyphPlace, w, h, 0, 0, w, h, picture->GetBitmapMaskColor());
      // The bitmap object lets go of the handle here, which leaves the deletion below as the one
      // that frees it.
      picture->AttachHandle(0);
      ::DeleteObject(glyph);
    }
  }
  // The caption, upwards down the side strip.
  CFont* font = canvas->GetFont();
  font->ApplyFont(GetCanvas()->GetFont());
  font->SetTextColor(static_cast<int32_t>(kCaptionInk));
  if (sideways) font->SetAngle(kUpwards);
  int32_t tx = 0, ty = 0;
  canvas->GetTextSize(&caption, tx, ty);
  // Sideways text starts at the bottom and runs up. With a strip of 19, text 60 by 13 and a glyph
  // 12 wide, it starts at x 3, y 87 and ends near y 27, clear of the glyph at the top. Upright,
  // the same glyph puts the text at x 27, y 2.
  const int x = sideways ? (m_CaptionHeight - ty) / 2 : w + kCaptionGap;
  const int y = sideways ? tx + kCaptionGap + w : m_CaptionHeight / 6 - 1;
  const HGDIOBJ oldFont = ::SelectObject(dc, font->GetHandle(canvas, false));
  ::SetTextColor(dc, kCaptionInk);
  ::SetBkMode(dc, TRANSPARENT);
  ::ExtTextOutW(dc, x, y, 0, nullptr, caption.GetBuffer(), static_cast<UINT>(caption.GetLength()), nullptr);
  ::SelectObject(dc, oldFont);
  // The frame.
  Outline(dc, r.left, r.top, r.right, r.bottom - 1);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  return true;
}

}  // namespace gnx
