// The edit control's auto-completion: the rebuild of the offered strings as the user
// types, and the pop-up list that shows them under the field.
#include "gnxforms/text_ctrl.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"

namespace gnx {

namespace {

constexpr const char16_t* kListTitle = u"Auto-completion";
// The list is ten field heights high.
constexpr int kListHeightInFields = 10;
constexpr int32_t kHighlightColour = 0x923716;  // red 22, green 55, blue 146
constexpr int32_t kHighlightTextColour = 0xFFFFFF;
constexpr int32_t kTextColour = 0;
constexpr int32_t kTextLeft = 1;

bool Contains(const CString& candidate, const CString& typed) {
  if (typed.IsEmpty()) return false;
  CAnyDomain::TIterator it;
  return candidate.FindFirst(it, typed.GetBuffer());
}

void AppendCopies(CPtrArray<CString>* to, CPtrArray<CString>* from) {
  for (uint32_t i = 0; i < from->GetCount(); ++i) {
    if (CString* s = from->GetAt(i)) to->Append(new CString(*s));
  }
}

}  // namespace

void CTextCtrl::ShowAutoCompleteList() {
  // 1.
  if (!m_AutoCompletion) return;
  // 2. Directly below the field, as wide, ten field heights high, on the screen.
  CRect client;
  GetClientRect(&client);
  const int h = client.GetMaxY() - client.GetMinY();
  CRect list(client.GetMinX(), static_cast<TCoord>(client.GetMinY() + h), client.GetMaxX(),
             static_cast<TCoord>(client.GetMaxY() + kListHeightInFields * h));
  ClientToScreen(&list);
  // 3.
  if (!m_ListWindow) m_ListWindow = new CAutoCompleteWnd(this);
  // 4.
  const HWND parent = ::GetParent(GetHandle());
  if (!parent) return;
  // 5. The parent's candidates when it answers with some, else the control's own.
  CPtr<CPtrArray<CString>> answered(
      reinterpret_cast<CPtrArray<CString>*>(::SendMessageW(parent, kAutoCompleteQuery, 0, 0)));
  CPtrArray<CString>* candidates = answered ? answered.Get() : &m_Candidates;
  const CString typed = GetValue();
  m_Strings.Clear();
  for (uint32_t i = 0; i < candidates->GetCount(); ++i) {
    CString* candidate = candidates->GetAt(i);
    if (candidate && Contains(*candidate, typed)) m_Strings.Append(new CString(*candidate));
  }
  // 7. With nothing to offer an open list stays as it is.
  if (m_Strings.GetCount() == 0) return;
  // 6. The list shows exactly the strings offered now, so a line's index is the index
  // of its string whichever list was open before.
  CPtrArray<CString>* shown = m_ListWindow->GetShownStrings();
  shown->Clear();
  AppendCopies(shown, &m_Strings);
  // 8.
  if (!m_ListWindow->IsValidWindow()) {
    m_ListWindow->Create(kListTitle, &list, GetHandle(), 0, kPopupWindow, kThinBorder);
  } else {
    m_ListWindow->Show(true);
    m_ListWindow->Invalidate(true, static_cast<const TLongRect*>(nullptr));
  }
}

GNX_BEGIN_MESSAGE_MAP(CAutoCompleteWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_KILLFOCUS, kSigFocus, OnKillFocus)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_MOUSEMOVE, kSigMouse, OnMouseMove)
GNX_END_MESSAGE_MAP()

CAutoCompleteWnd::CAutoCompleteWnd(CTextCtrl* edit) : m_Edit(edit), m_Highlighted(-1) {}

int CAutoCompleteWnd::GetLineHeight() {
  // Measured in the font the lines are drawn with, so that the line under the stylus is
  // the line drawn there.
  const HDC dc = ::GetDC(GetHandle());
  if (!dc) return 1;
  int h = 0;
  {
    CCanvas canvas;
    canvas.AttachToDevice(dc, false, false, false);
    if (m_Edit) canvas.GetFont()->ApplyFont(m_Edit->GetCanvas()->GetFont());
    h = canvas.GetTextHeight(u"T", 1);
    canvas.Release(false);
  }
  ::ReleaseDC(GetHandle(), dc);
  return h > 0 ? h : 1;
}

void CAutoCompleteWnd::Close() {
  m_Shown.Clear();
  DestroyWindow();
}

void CAutoCompleteWnd::OnKillFocus(CWindow* next) {
  Close();
  CWindow::OnKillFocus(next);
}

void CAutoCompleteWnd::OnLButtonDown(WPARAM flags, CPoint point) {
  // The line under the stylus: on a touch screen a tap comes without a move before it,
  // so the line the last move highlighted may be none or another.
  const int h = GetLineHeight();
  const int line = point.GetY() >= 0 ? point.GetY() / h : -1;
  if (m_Edit && line >= 0 && static_cast<uint32_t>(line) < m_Shown.GetCount()) {
    m_Highlighted = line;
    ::SendMessageW(m_Edit->GetHandle(), kAutoCompleteSelected, static_cast<WPARAM>(line), 0);
  }
  m_Highlighted = 0;
  m_Last.SetValue(0, 0);
  Close();
  CWindow::OnLButtonDown(flags, point);
}

void CAutoCompleteWnd::OnMouseMove(WPARAM flags, CPoint point) {
  const int h = GetLineHeight();
  m_Highlighted = point.GetY() / h;
  const int previous = m_Last.GetY() / h;
  if (m_Highlighted == previous) return;
  const int32_t width = GetClientWidth();
  const TLongRect now(0, m_Highlighted * h, width, m_Highlighted * h + h);
  const TLongRect before(0, previous * h, width, previous * h + h);
  Invalidate(true, &now);
  Invalidate(true, &before);
  m_Last.SetValue(point);
  CWindow::OnMouseMove(flags, point);
}

bool CAutoCompleteWnd::OnDraw(CCanvas* canvas) {
  // 1. The field's font.
  CFont* font = canvas->GetFont();
  CFont remembered;
  remembered.ApplyFont(font);
  if (m_Edit) {
    CFont* fieldFont = m_Edit->GetCanvas()->GetFont();
    font->ApplyFont(fieldFont);
    font->SetHeight(fieldFont->GetHeight());
  }
  // 2. The lines.
  const int h = GetLineHeight();
  const int32_t width = GetClientWidth();
  for (uint32_t i = 0; i < m_Shown.GetCount(); ++i) {
    const int32_t top = static_cast<int32_t>(i) * h;
    const int32_t textColour = font->GetTextColor();
    if (static_cast<int32_t>(i) == m_Highlighted) {
      CBrush* brush = canvas->GetBrush();
      const int32_t brushColour = brush->GetColor();
      brush->SetColor(kHighlightColour);
      canvas->FillRect(0, top, width, top + h);
      brush->SetColor(brushColour);
      font->SetTextColor(kHighlightTextColour);
    } else {
      font->SetTextColor(kTextColour);
    }
    canvas->OutText(m_Shown.GetAt(i), kTextLeft, top);
    font->SetTextColor(textColour);
  }
  // 3. The size grip at the bottom right, on a button-face strip.
  if (const HBITMAP grip = platform::LoadSystemBitmap(OBM_SIZE)) {
    BITMAP info{};
    ::GetObjectW(grip, sizeof info, &info);
    const int32_t W = width, H = GetClientHeight(), bw = info.bmWidth, bh = info.bmHeight;
    const HDC dc = canvas->GetDevice();
    const RECT strip{0, H - bh, W - bw, H};
    ::FillRect(dc, &strip, ::GetSysColorBrush(COLOR_BTNFACE));
    const HDC memory = ::CreateCompatibleDC(dc);
    const HGDIOBJ old = ::SelectObject(memory, grip);
    ::BitBlt(dc, W - bw, H - bh, bw, bh, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(grip);
  }
  // 4.
  font->ApplyFont(&remembered);
  return CWindow::OnDraw(canvas);
}

}  // namespace gnx
