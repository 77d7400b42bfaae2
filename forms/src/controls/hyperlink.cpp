// The hyperlink label: colours by state, the link font, sizing to the text, and the
// shell's document opener.
#include "gnxforms/hyperlink.h"

#include <cstdio>
#include <string>

#include "controls/control_support.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

constexpr int kSystemFont = 13;  // the stock object
constexpr int kNullBrush = 5;    // the stock object
constexpr uint32_t kNotifyBit = 0x100;
constexpr uint32_t kCentreImageBit = 0x200;
constexpr uint32_t kCentreBit = 0x1;
constexpr uint32_t kRightBit = 0x2;
constexpr int kShowNormal = 5;

// Null for a code outside the list tells ReportError to print the number instead.
const char16_t* ErrorText(int code) {
  switch (code) {
    case 0: return u"The operating system is out\nof memory or resources.";
    case 2: return u"The specified file was not found.";
    case 3: return u"The specified path was not found.";
    case 5: return u"The operating system denied\naccess to the specified file.";
    case 8: return u"There was not enough memory to complete the operation.";
    case 11: return u"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26: return u"A sharing violation occurred. ";
    case 27: return u"The filename association is\nincomplete or invalid.";
    case 28: return u"The DDE transaction could not\nbe completed because the request timed out.";
    case 29: return u"The DDE transaction failed.";
    case 30:
      return u"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31: return u"There is no application associated\nwith the given filename extension.";
    case 32: return u"The specified dynamic-link library was not found.";
    default: return nullptr;
  }
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CHyperLinkCtrl, CTextLabel)
  GNX_ON_MESSAGE(kReflectBase + WM_CTLCOLOR, kSigCtlColorReflect, CtlColor)
  GNX_ON_MESSAGE(WM_TIMER, kSigTimer, OnTimer)
GNX_END_MESSAGE_MAP()

CHyperLinkCtrl::CHyperLinkCtrl()
    : m_LinkColour(kLinkColour), m_VisitedColour(kVisitedColour), m_HoverColour(::GetSysColor(COLOR_HIGHLIGHT)) {}

bool CHyperLinkCtrl::PreTranslateMessage(MSG* message) { return CWindow::PreTranslateMessage(message); }

// The handle is stored first because the style, title and font calls below work through it.
// Address, font, cursor and flags set before the window existed are put to use here.
void CHyperLinkCtrl::PreSubclassWindow(HWND hwnd) {
  // The static control reports clicks.
  SetHandle(hwnd);
  ModifyStyle(0, kNotifyBit);
  // The address and the title stand for each other when one is missing.
  CString title;
  GetTitle(title);
  // With title "Home" and no address, the address becomes "Home"; with an address and no title,
  // the address is shown as the text. If both are empty, both stay so.
  if (m_Address.IsEmpty()) m_Address = title;
  m_TipText.SetBuffer(u"");
  if (title.IsEmpty() && !m_Address.IsEmpty()) SetText(m_Address.GetBuffer());
  // The link font: the window's own, underlined as the flag says.
  auto font = static_cast<uint32_t>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
  // A control that was given no font answers 0 and draws with the system font, so that one is
  // taken as the base.
  if (!font) font = static_cast<uint32_t>(::GetStockObject(kSystemFont));
  m_LinkFont = new CFont;
  m_LinkFont->FromHandle(font, nullptr);
  m_LinkFont->SetUnderlined(m_Underline != 0);
  // A window does not own the font it is given, so m_LinkFont has to hold it for as long as the
  // control draws with it.
  SetFont(m_LinkFont.Get());
  SetDefaultCursor();
  CTextLabel::PreSubclassWindow(hwnd);
}

// Only the hover colour treats -1 specially, as the system's highlight colour; the other two are
// stored as given. Before the window exists the values are just kept for the first paint.
void CHyperLinkCtrl::SetColours(int32_t link, int32_t visited, int32_t hover) {
  m_LinkColour = static_cast<uint32_t>(link);
  m_VisitedColour = static_cast<uint32_t>(visited);
  m_HoverColour = hover == -1 ? ::GetSysColor(COLOR_HIGHLIGHT) : static_cast<uint32_t>(hover);
  if (IsValidWindow()) Refresh(true, static_cast<TLongRect*>(nullptr));
}

void CHyperLinkCtrl::SetVisited(bool on) {
  m_Visited = on ? 1 : 0;
  if (IsValidWindow()) Refresh(true, static_cast<TLongRect*>(nullptr));
}

void CHyperLinkCtrl::SetDefaultCursor() { m_LinkCursor = ::LoadCursorW(0, IDC_HAND); }

void CHyperLinkCtrl::SetLinkCursor(HCURSOR cursor) {
  // A null cursor brings back the hand.
  m_LinkCursor = cursor;
  if (!cursor) SetDefaultCursor();
}

// Before the window exists only the flag is stored, and PreSubclassWindow applies it later.
// Afterwards a new font is built from the one in use and replaces it.
void CHyperLinkCtrl::SetUnderline(bool on) {
  m_Underline = on ? 1 : 0;
  if (!IsValidWindow()) return;
  const auto font = static_cast<uint32_t>(SendMessageW(WM_GETFONT));
  CPtr<CFont> made(new CFont);
  if (font) made->FromHandle(font, nullptr);
  made->SetUnderlined(on);
  m_LinkFont = made;
  SetFont(m_LinkFont.Get());
  Refresh(true, static_cast<TLongRect*>(nullptr));
}

// Null is ignored, so a picture can not be removed this way. Owner drawing is switched on because
// DrawItem is what paints the picture; CtlColor just sets colours for the standard drawing.
void CHyperLinkCtrl::SetImage(CBitmap* image) {
  if (!image) return;
  SetOwnerDraw(true);
  m_Image = image;
}

uint32_t CHyperLinkCtrl::StateColour() {
  // Hovering wins over visited. The pointer is looked up on each call, not remembered, so the
  // colour is right only for the moment of painting.
  if (IsOverControl()) return m_HoverColour;
  return m_Visited ? m_VisitedColour : m_LinkColour;
}

HBRUSH CHyperLinkCtrl::CtlColor(CCanvas* canvas, uint32_t type) {
  HBRUSH brush = CTextLabel::CtlColor(canvas, type);
  // The null brush paints nothing, which together with the transparent mode lets the parent's
  // background show behind the text. The colours are set after the base call so that they override
  // what it chose.
  if (!brush) brush = static_cast<HBRUSH>(::GetStockObject(kNullBrush));
  const HDC dc = canvas->GetDevice();
  ::SetTextColor(dc, StateColour());
  ::SetBkMode(dc, TRANSPARENT);
  return brush;
}

bool CHyperLinkCtrl::IsOverControl() {
  POINT p{};
  ::GetCursorPos(&p);
  const HWND parent = ::GetParent(GetHandle());
  RECT w{};
  ::GetWindowRect(GetHandle(), &w);
  // The pointer and the window's corners start in screen coordinates and are converted together,
  // so the comparison uses one system. The edges count as inside: for a window from x 10 to 110,
  // both 10 and 110 match. Just the rectangle is tested, so a window lying on top makes no
  // difference.
  POINT corners[3] = {p, {w.left, w.top}, {w.right, w.bottom}};
  ::MapWindowPoints(0, parent, corners, 3);
  return corners[0].x >= corners[1].x && corners[0].x <= corners[2].x && corners[0].y >= corners[1].y &&
         corners[0].y <= corners[2].y;
}

bool CHyperLinkCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Code 0 is the static control's click. The message goes on to the base class even after a
  // click, and the base's answer is the one returned.
  if (message == WM_COMMAND && controls::Hi(wParam) == 0) OnClicked();
  return CTextLabel::OnChildNotify(message, wParam, lParam, result);
}

void CHyperLinkCtrl::OnClicked() {
  // The link is marked before the opening is tried, so it turns to the visited colour even if
  // opening fails or is switched off.
  if (!m_Visited) SetVisited(true);
  if (m_OpenOnClick) GotoURL(m_Address.GetBuffer());
}

int32_t CHyperLinkCtrl::GotoURL(const char16_t* text) {
  // The opener gets the text as one argument and starts nothing through a shell.
  SHELLEXECUTEINFOW record{};
  record.cbSize = sizeof record;
  record.lpVerb = u"open";
  record.lpFile = text;
  record.nShow = kShowNormal;
  record.hInstApp = GetFormsModule();
  // Nonzero means that the opener started. A failure shows no message here, and OnClicked drops
  // the answer; a caller that wants to tell the user can pass a code to ReportError.
  return ::ShellExecuteExW(&record);
}

void CHyperLinkCtrl::ReportError(int code) {
  std::u16string message = u"Unable to open hyperlink:\n\n";
  if (const char16_t* text = ErrorText(code)) {
    message += text;
  } else {
    // The longest result, with -2147483648, takes 37 characters and a null, so 48 is enough. The
    // text is plain ASCII, which lets the loop below widen it one character at a time.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Unknown Error (%d) occurred.", code);
    for (const char* c = buffer; *c; ++c) message += static_cast<char16_t>(*c);
  }
  ::MessageBoxW(0, message.c_str(), u"Warning", MB_ICONEXCLAMATION);
}

void CHyperLinkCtrl::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item) return;
  CCanvas canvas;
  canvas.AttachToDevice(item->hDC, false, false, false);
  RECT r{};
  ::GetClientRect(GetHandle(), &r);
  // The picture is centred vertically at the left edge: in a client area 20 high, a 16-high
  // picture starts at 10 - 8 = 2. The text begins one unit to its right, or at 1 when there is no
  // picture.
  const int centre = r.top + (r.bottom - r.top) / 2;
  int32_t iw = 0;
  if (m_Image) {
    iw = m_Image->GetWidth();
    const int32_t ih = m_Image->GetHeight();
    m_Image->BitBlt(&canvas, 0, centre - ih / 2, iw, ih, 0, 0, CBitmap::kCopy);
  }
  CFont* font = canvas.GetFont();
  // The window's own font must be applied before its handle is selected below, or the text would
  // appear in the canvas's font.
  if (CFont* own = GetFont()) font->ApplyFont(own);
  font->SetTextColor(static_cast<int32_t>(StateColour()));
  const HDC dc = item->hDC;
  const HGDIOBJ old = ::SelectObject(dc, font->GetHandle(&canvas, false));
  ::SetTextColor(dc, StateColour());
  ::SetBkMode(dc, TRANSPARENT);
  CString title;
  GetTitle(title);
  ::ExtTextOutW(dc, iw + 1, 0, 0, nullptr, title.GetBuffer(), static_cast<UINT>(title.GetLength()), nullptr);
  ::SelectObject(dc, old);
  canvas.Release(false);
}

void CHyperLinkCtrl::PositionWindow() {
  // Sizing needs the option switched on, a live window and, as checked below, a parent that has a
  // wrapper object.
  if (!m_AutoSize || !IsValidWindow()) return;
  // The place in the parent.
  const HWND parent = ::GetParent(GetHandle());
  if (!GetParent() && !CWindow::FromHandle(parent)) return;
  RECT w{};
  ::GetWindowRect(GetHandle(), &w);
  // A child window is placed in its parent's coordinates, while GetWindowRect answers in screen
  // ones. Passing the corners on unconverted would shift the label by the parent's position.
  POINT c[2] = {{w.left, w.top}, {w.right, w.bottom}};
  ::MapWindowPoints(0, parent, c, 2);
  RECT r{c[0].x, c[0].y, c[1].x, c[1].y};
  // The title's size in the measuring font.
  CString title;
  GetTitle(title);
  int tx = 0, ty = 0;
  GetTextExtent(title.GetBuffer(), &tx, &ty, nullptr, nullptr, &m_MeasureFont);
  const uint32_t style = GetStyle();
  const int height = r.bottom - r.top, width = r.right - r.left;
  // Centred text grows or shrinks around the middle, so the label does not seem to move: with
  // height 20 and a text height of 30, top goes up 5 and bottom down 5. Otherwise the top edge
  // stays where it is.
  if (style & kCentreImageBit) {
    r.top -= (ty - height) / 2;
    r.bottom += (ty - height) / 2;
  } else {
    r.bottom = r.top + ty;
  }
  // The edge that the text is aligned to stays put: the right one for right-aligned text, the left
  // one by default. When centred, a width of 100 and a text of 80 give (80 - 100) / 2 = -10, which
  // moves both sides inwards by 10.
  if (style & kCentreBit) {
    r.left -= (tx - width) / 2;
    r.right += (tx - width) / 2;
  } else if (style & kRightBit) {
    r.left = r.right - tx;
  } else {
    r.right = r.left + tx;
  }
  ::SetWindowPos(GetHandle(), 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
}

}  // namespace gnx
