// The text and image labels over the platform's static control.
#include "gnxforms/label.h"

#include "controls/control_support.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/painting.h"

namespace gnx {

namespace {

constexpr int64_t kTextLabelStyle = 0x5400000C;   // child, visible, clip siblings, SS_LEFTNOWORDWRAP
constexpr int64_t kImageLabelStyle = 0x5400000E;  // child, visible, clip siblings, SS_BITMAP
constexpr int kSystemFont = 13;                   // the stock object

// Deletes the brush held and stores the next, so a label owns at most one brush at a time. The two
// handles must differ, because storing the brush already held would delete the handle being kept.
// Passing 0 just releases it.
void ReplaceBrush(HBRUSH& brush, HBRUSH with) {
  if (brush) ::DeleteObject(brush);
  brush = with;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CTextLabel, CWindow)
  GNX_ON_MESSAGE(kReflectBase + WM_CTLCOLOR, kSigCtlColorReflect, CtlColor)
GNX_END_MESSAGE_MAP()

GNX_MEMBER_TABLE(CTextLabel) { return {}; }  // its descriptor lists no fields

// Starts with the system's window text colour and no brush, the state in which CtlColor leaves the
// device context untouched and answers 0.
CTextLabel::CTextLabel() : m_TextColor(::GetSysColor(COLOR_WINDOWTEXT)), m_Brush(0) {}

CTextLabel::~CTextLabel() { ReplaceBrush(m_Brush, 0); }

bool CTextLabel::Create(const CRect* rect, const char16_t* text, HWND parent, int32_t id, bool notify,
                        TBorderStyle border) {
  // Both overloads return to the starting colours before the window is made, so a text colour or
  // brush chosen earlier is dropped here. Colours have to be set after Create.
  m_TextColor = ::GetSysColor(COLOR_WINDOWTEXT);
  ReplaceBrush(m_Brush, 0);
  return DoCreateWnd(kTextLabelStyle | (notify ? SS_NOTIFY : 0), 0, kStaticClass, text, rect, parent, id, border);
}

bool CTextLabel::Create(const CRect* rect, const char16_t* text, CWindow* parent, int32_t id, bool notify,
                        TBorderStyle border) {
  m_TextColor = ::GetSysColor(COLOR_WINDOWTEXT);
  ReplaceBrush(m_Brush, 0);
  return DoCreateWnd(kTextLabelStyle | (notify ? SS_NOTIFY : 0), 0, kStaticClass, text, rect, parent, id, border);
}

// Changes the caption, repaints the label, then repaints the parent's area beneath it. SetValue
// changes the caption alone.
void CTextLabel::SetText(const char16_t* text) {
  CWindow::SetText(text);
  Refresh(true, static_cast<TLongRect*>(nullptr));
  // The strip of the parent behind the label, so a transparent label leaves nothing of
  // the old text.
  const HWND parent = ::GetParent(GetHandle());
  if (!parent) return;
  RECT r{};
  ::GetWindowRect(GetHandle(), &r);
  // GetWindowRect answers in screen coordinates, while both repaint routes below want the parent's
  // client coordinates. With the parent's client origin at (100, 50) on the screen, a label from
  // (120, 80) to (220, 100) gives the strip (20, 30) to (120, 50).
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::ScreenToClient(parent, &corners[0]);
  ::ScreenToClient(parent, &corners[1]);
  TLongRect strip(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  // A parent with a wrapper object is refreshed through it. A bare window gets the same strip
  // through the platform, erased and painted at once.
  if (CWindow* object = FromHandle(parent)) {
    object->Refresh(true, &strip);
  } else {
    const RECT area{strip.MinX, strip.MinY, strip.MaxX, strip.MaxY};
    ::InvalidateRect(parent, &area, TRUE);
    ::UpdateWindow(parent);
  }
}

void CTextLabel::SetValue(const char16_t* text) { ::SetWindowTextW(GetHandle(), text ? text : u""); }

CString CTextLabel::GetValue() {
  CString text;
  GetWindowTextW(GetHandle(), text);
  return text;
}

void CTextLabel::SetAlignment(TAlignment alignment) {
  // The type field holds one kind of static: centre and right replace the left text
  // that Create put there (or-ed into 0xC they would name no text, or a bitmap).
  DWORD type = SS_LEFTNOWORDWRAP;
  // An alignment that is neither right nor centre keeps the left type. For right, a style of
  // 0x5400000C loses its type bits and becomes 0x54000002.
  if (alignment == kAlignRight) type = SS_RIGHT;
  if (alignment == kAlignCentre) type = SS_CENTER;
  ModifyStyle(SS_TYPEMASK, type);
  Invalidate(true, static_cast<const TLongRect*>(nullptr));
}

void CTextLabel::SetNotify(bool on) { ModifyStyle(on ? 0 : SS_NOTIFY, on ? SS_NOTIFY : 0); }

bool CTextLabel::GetNotify() { return (GetStyle() & SS_NOTIFY) != 0; }

void CTextLabel::SetBackgroundColor(uint32_t colour) {
  ReplaceBrush(m_Brush, ::CreateSolidBrush(colour));
  CWindow::SetBackgroundColor(colour);
}

HBRUSH CTextLabel::CtlColor(CCanvas* canvas, uint32_t) {
  const HDC dc = canvas->GetDevice();
  if (m_TextColor != ::GetSysColor(COLOR_WINDOWTEXT)) {
    ::SetTextColor(dc, m_TextColor);
    // A changed text colour with no background chosen makes a button-face brush once and keeps it
    // for later paints.
    if (!m_Brush) m_Brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  }
  // With a brush in use, the text is drawn without its own background box, which would otherwise
  // cover the brush's colour.
  if (m_Brush) ::SetBkMode(dc, TRANSPARENT);
  return m_Brush;
}

CFont* CTextLabel::GetFont() {
  if (!IsValidWindow()) return nullptr;
  auto font = static_cast<uint32_t>(SendMessageW(WM_GETFONT));
  // WM_GETFONT answers 0 while the control draws with the system font, so the stock object stands
  // in for it. The wrapper made from the handle stays in m_ReadFont and is only lent to the
  // caller, and the next call replaces it.
  if (!font) font = static_cast<uint32_t>(::GetStockObject(kSystemFont));
  m_ReadFont = new CFont;
  m_ReadFont->FromHandle(font, GetCanvas());
  return m_ReadFont.Get();
}

void CTextLabel::SetFont(CFont* font) {
  if (!font) return;
  // WM_SETFONT carries no colour, so the font's text colour is kept here for CtlColor to apply.
  // The 1 in the message asks for a redraw.
  if (static_cast<uint32_t>(font->GetTextColor()) != m_TextColor) m_TextColor = static_cast<uint32_t>(font->GetTextColor());
  SendMessageW(WM_SETFONT, font->GetHandle(GetCanvas(), false), 1);
}

bool CTextLabel::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

GNX_BEGIN_MESSAGE_MAP(CImageLabel, CWindow)
  GNX_ON_MESSAGE(kReflectBase + WM_CTLCOLOR, kSigCtlColorReflect, CtlColor)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

GNX_MEMBER_TABLE(CImageLabel) { return {}; }  // its descriptor lists no fields

CImageLabel::CImageLabel() : m_Brush(0), m_Colour(0) {}

CImageLabel::~CImageLabel() { ReplaceBrush(m_Brush, 0); }

bool CImageLabel::Create(const CRect* rect, const char16_t* bitmap, HWND parent, int32_t id, bool,
                         TBorderStyle border) {
  // For a static of the bitmap type, the window text names a bitmap resource and is not a caption.
  return DoCreateWnd(kImageLabelStyle, 0, kStaticClass, bitmap, rect, parent, id, border);
}

bool CImageLabel::Create(const CRect* rect, const char16_t* bitmap, CWindow* parent, int32_t id, bool,
                         TBorderStyle border) {
  return DoCreateWnd(kImageLabelStyle, 0, kStaticClass, bitmap, rect, parent, id, border);
}

void CImageLabel::SetBitmap(const char16_t* name) { ::SetWindowTextW(GetHandle(), name ? name : u""); }

void CImageLabel::SetBitmap(uint32_t bitmap) {
  SendMessageW(STM_SETIMAGE, IMAGE_BITMAP_TYPE, static_cast<LPARAM>(bitmap));
}

void CImageLabel::SetBackgroundColor(uint32_t colour) {
  // CtlColor hands out the brush while OnEraseBkgnd builds its own from the number, so both have
  // to change together.
  ReplaceBrush(m_Brush, ::CreateSolidBrush(colour));
  m_Colour = colour;
}

HBRUSH CImageLabel::CtlColor(CCanvas*, uint32_t) {
  if (!m_Brush) m_Brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  return m_Brush;
}

bool CImageLabel::OnEraseBkgnd(CCanvas* canvas) {
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  const HBRUSH brush = ::CreateSolidBrush(m_Colour);
  ::FillRect(canvas->GetDevice(), &client, brush);
  ::DeleteObject(brush);
  // True reports the background as erased, which keeps the default erase from painting over the
  // fill.
  return true;
}

}  // namespace gnx
