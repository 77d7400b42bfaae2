// The tab window: pages, the strip's geometry and drawing, switching by tap and key.
#include "gnxforms/tab_window.h"

#include <algorithm>
#include <limits>

#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "gnxforms/window_library.h"
#include "gnx/message.h"
#include "gnxgraphics/rect.h"
#include "gnxforms/text_fit.h"
#include "platform/common_controls.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Shows one of several page windows at a time, with a strip of tabs above or below them once there
// are two. Records and widths are parallel arrays, and m_Active is an index into both, or -1 for
// none. Taps and Ctrl+Tab go through SetActiveTab, which may refuse, swaps the pages and then
// tells the parent. RecalcTabWidths measures the captions, and TabRect turns the widths into the
// rectangles that drawing and hit testing share. ResizePages and PlacePages fit the pages into the
// room the strip leaves.
constexpr int32_t kFirstPageId = 123;
constexpr int32_t kImageSide = 16;
constexpr int32_t kImageRoom = 20;  // an image and the gap after it
constexpr int32_t kTabTop = 4;
constexpr int32_t kFontHeight = 8;
constexpr UINT kClassStyle = 8;  // double clicks
constexpr char16_t kClassName[] = u"CTabWindow";

int32_t g_ResolutionY = 0;  // read once, with the first tab window

int32_t BarHeight() { return CTabWindow::Scale(22); }
int32_t TabHeight() { return CTabWindow::Scale(18); }
int32_t TextSpacing() { return CTabWindow::Scale(8); }
int32_t WidestTab() { return CTabWindow::Scale(200); }

void Line(HDC dc, uint32_t pen, int x1, int y1, int x2, int y2) {
  // The previous pen goes back afterwards, so the window's own pens are not left selected by this
  // helper.
  const HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
  ::SelectObject(dc, old);
}

}  // namespace

// --- the tab record ---

CTabRecord::CTabRecord(CWindow* page, const char16_t* caption) : m_Page(page) {
  m_Caption.SetBuffer(caption ? caption : u"");
}

// The base is built fresh and the fields come through the assignment, so a new field needs adding
// there alone.
CTabRecord::CTabRecord(const CTabRecord& other) : CAnyObject() { *this = other; }

CTabRecord& CTabRecord::operator=(const CTabRecord& other) {
  if (this == &other) return *this;
  m_Page = other.m_Page;
  m_Enabled = other.m_Enabled;
  m_Visible = other.m_Visible;
  // An index into the window's image array, not a bitmap, so a copy has a meaning only within the
  // same window.
  m_Image = other.m_Image;
  m_Caption = other.m_Caption;
  m_Description = other.m_Description;
  return *this;
}

// --- construction ---

GNX_BEGIN_MESSAGE_MAP(CTabWindow, CWindow)
  GNX_ON_MESSAGE(WM_LBUTTONUP, kSigMouse, OnLButtonUp)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
GNX_END_MESSAGE_MAP()

CTabWindow::CTabWindow()
    : m_TabColor(kDefaultTabColor),
      m_Active(-1),
      m_TabPos(kTabsTop),
      m_HighlightPen(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT))),
      m_BlackPen(::CreatePen(PS_SOLID, 1, 0)),
      m_ShadowPen(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW))),
      m_Resizing(false) {
  // Scale depends on this value: while it is 0, 22 would scale to (0 + 48) / 96 = 0 and the strip
  // would have no height.
  if (g_ResolutionY == 0) {
    const HDC screen = ::GetDC(0);
    g_ResolutionY = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(0, screen);
  }
}

CTabWindow::~CTabWindow() {
  DeleteGdiObject(&m_HighlightPen);
  DeleteGdiObject(&m_BlackPen);
  DeleteGdiObject(&m_ShadowPen);
}

// Converts from 96 dpi units, with 48 added to round to the nearest: at 120 dpi 22 becomes (2640 +
// 48) / 96 = 28, at 96 dpi it stays 22.
int32_t CTabWindow::Scale(int32_t v) { return (v * g_ResolutionY + 48) / 96; }

bool CTabWindow::PreCreateWindow(CREATESTRUCTW& cs) {
  WinRegisterWndClass(kClassName, kClassStyle, GetArrowCursor(), 0, 0);
  // Keeps the strip's painting off the pages; the extended style below lets dialog keyboard
  // navigation go into them.
  cs.style |= WS_CLIPCHILDREN;
  cs.dwExStyle |= WS_EX_CONTROLPARENT;
  cs.lpszClass = kClassName;
  return true;
}

LRESULT CTabWindow::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  CPtr<CFont> system(CreateSystemFont());
  m_TabFont.ApplyFont(system.Get());
  m_TabFont.SetHeight(kFontHeight);
  m_TabFont.SetBold(false);
  // Taken from the finished tab font, so the two differ in weight alone; applied earlier it would
  // miss the height set above.
  m_ActiveFont.ApplyFont(&m_TabFont);
  m_ActiveFont.SetBold(true);
  return 0;
}

bool CTabWindow::DoMessage(CMessage* message) {
  // The active page gets messages first; the window handles them itself just when there is no such
  // page.
  if (CWindow* page = GetActiveTab()) return page->DoMessage(message);
  return CWindow::DoMessage(message);
}

void CTabWindow::SetFont(CFont* font) {
  CWindow::SetFont(font);
  if (font) m_TabFont.ApplyFont(font);
  InvalidateTabArea();
}

// --- tabs ---

int CTabWindow::AppendTab(CWindow* page, const char16_t* caption, const char16_t* description, uint32_t bitmap) {
  const uint32_t count = m_Tabs.GetCount();
  // A page made with an id of its own keeps it: its owner finds it by that id. One
  // without gets 123 as the first page, else the largest id among the pages.
  if (page && page->GetID() <= 0) {
    int32_t id = kFirstPageId;
    if (count > 0) {
      id = std::numeric_limits<int32_t>::min();
      for (uint32_t i = 0; i < count; ++i) {
        if (CWindow* p = Tab(i)->m_Page.Get()) id = std::max(id, p->GetID());
      }
    }
    page->SetID(id);
  }
  // Below the strip when one shows; later pages start disabled and hidden.
  CRect place(0, 0, static_cast<TCoord>(GetClientWidth()), static_cast<TCoord>(GetClientHeight()));
  // The first page has the whole client area, since a single tab shows no strip.
  if (count > 0) {
    if (m_TabPos == kTabsTop) {
      place.SetMinY(static_cast<TCoord>(BarHeight()));
    } else {
      place.SetMaxY(static_cast<TCoord>(place.GetMaxY() - BarHeight()));
    }
  }
  if (page) {
    page->SetParent(this);
    page->Move(&place, true);
    if (count > 0) {
      page->Enable(false);
      page->Show(false);
    }
  }
  // The first tab becomes active directly, without SetActiveTab: no CanSetActiveTab question, no
  // new window text and no notice to the parent.
  if (count == 0) m_Active = 0;
  CPtr<CTabRecord> record(new CTabRecord(page, caption));
  record->m_Description.SetBuffer(description ? description : u"");
  if (bitmap) {
    CPtr<CBitmap> image(new CBitmap);
    image->AttachHandle(bitmap);
    if (image->GetWidth() != kImageSide || image->GetHeight() != kImageSide) {
      CPtr<CBitmap> stretched(image->Stretch(kImageSide, kImageSide));
      // When the stretch yields nothing, the image stays at its own size.
      if (stretched) image = stretched;
    }
    // Taken before the append, so it is the new image's position. The mask colour is appended in
    // step and is found by the same index.
    record->m_Image = static_cast<int32_t>(m_Images.GetCount());
    m_Images.Append(image.Get());
    m_MaskColors.Append(static_cast<uint32_t>(image->GetBitmapMaskColor()));
  }
  m_Tabs.Append(record.Get());
  // A placeholder: RecalcTabWidths sets widths by index and needs the slot to exist.
  m_Widths.Append(0);
  RecalcTabWidths();
  // The second tab brings the strip up, so the first page, which filled the client area until now,
  // has to make room.
  if (m_Tabs.GetCount() == 2) PlacePages(true);
  InvalidateTabArea();
  return static_cast<int>(count);
}

// Answers the number of tabs left; an index out of range removes nothing and gives the present
// count.
int CTabWindow::RemoveTab(int index) {
  const int count = GetTabCount();
  if (index < 0 || index >= count) return count;
  // A page that stays a tab but loses the activation is put away as a switch would,
  // so two pages never show at once.
  CPtr<CWindow> before(index != m_Active ? GetActiveTab() : nullptr);
  ReleasePage(static_cast<uint32_t>(index));
  // The tab's image and mask colour stay in their arrays, because taking them out would shift the
  // indices other records hold.
  m_Tabs.DoDelete(static_cast<uint32_t>(index));
  m_Widths.Delete(static_cast<uint32_t>(index));
  // The old index may now name another tab. With -1, SetActiveTab cannot mistake its target for
  // the one already active; it also finds no current page to hide, which is why before is put away
  // below.
  m_Active = -1;
  // The last remaining tab is chosen: of 3 tabs 2 are left, and index 3 - 2 = 1 is the second.
  if (count - 1 > 0) SetActiveTab(count - 2, false);
  if (before && before.Get() != GetActiveTab()) {
    before->Enable(false);
    before->Show(false);
  }
  // One tab is left and the strip goes, so its page gets the whole client area back.
  if (count == 2) PlacePages(false);
  InvalidateTabArea();
  return count - 1;
}

int CTabWindow::RemoveTab(CWindow* page) {
  // Searches from the end, so a page added twice loses its later tab. An unknown page gives -1,
  // unlike the count that an index out of range gives.
  for (int i = GetTabCount() - 1; i >= 0; --i) {
    if (Tab(static_cast<uint32_t>(i))->m_Page.Get() == page) return RemoveTab(i);
  }
  return -1;
}

void CTabWindow::ReleasePage(uint32_t index) {
  // Letting go of a record does not free it, so its page would stay counted (and with
  // it whatever object holds the page) for ever: the record lets go of the page first.
  if (CTabRecord* tab = index < m_Tabs.GetCount() ? Tab(index) : nullptr) tab->m_Page = nullptr;
}

void CTabWindow::RemoveAllTabs() {
  // The pages must be released while the records can still be reached through the array.
  for (uint32_t i = 0; i < m_Tabs.GetCount(); ++i) ReleasePage(i);
  m_Tabs.Clear();
  m_Widths.Clear();
  m_Active = -1;
}

CWindow* CTabWindow::GetActiveTab() const {
  if (m_Active < 0 || m_Active >= GetTabCount()) return nullptr;
  return Tab(static_cast<uint32_t>(m_Active))->m_Page.Get();
}

CWindow* CTabWindow::GetTabWnd(uint32_t index) const {
  if (index >= m_Tabs.GetCount()) return nullptr;
  CWindow* page = Tab(index)->m_Page.Get();
  // Stricter than GetActiveTab: a page without a live window counts as none.
  return page && page->IsValidWindow() ? page : nullptr;
}

CString CTabWindow::GetTabDiscription(uint32_t index) const {
  if (index >= m_Tabs.GetCount()) return CString();
  const CTabRecord* tab = Tab(index);
  return tab->m_Description.IsEmpty() ? tab->m_Caption : tab->m_Description;
}

void CTabWindow::SetTabDiscription(uint32_t index, const char16_t* text) {
  if (index < m_Tabs.GetCount()) Tab(index)->m_Description.SetBuffer(text ? text : u"");
}

void CTabWindow::Enable(uint32_t index, bool on) {
  // Sets the flag SetActiveTab checks; the page window itself is neither enabled nor disabled
  // here.
  if (index < m_Tabs.GetCount()) Tab(index)->m_Enabled = on;
}

void CTabWindow::ShowTab(uint32_t index, bool show) {
  if (index >= m_Tabs.GetCount()) return;
  if (!show && static_cast<int>(index) == m_Active && m_Tabs.GetCount() >= 2) {
    // The switch comes before the tab is hidden and goes to the left neighbour, or from the first
    // tab to the second: hiding 3 activates 2, hiding 0 activates 1.
    SetActiveTab(index == 0 ? 1 : static_cast<int>(index) - 1, false);
  }
  Tab(index)->m_Visible = show;
  RecalcTabWidths();
  InvalidateTabArea();
}

bool CTabWindow::IsTabVisible(uint32_t index) const { return index < m_Tabs.GetCount() && Tab(index)->m_Visible; }

CBitmap* CTabWindow::GetTabImage(uint32_t index) const {
  if (index >= m_Tabs.GetCount()) return nullptr;
  const int32_t image = Tab(index)->m_Image;
  return image >= 0 ? m_Images.GetAt(static_cast<uint32_t>(image)) : nullptr;
}

bool CTabWindow::SetActiveTab(int index, bool) {
  if (index < 0 || index >= GetTabCount()) return false;
  // Asking for the active tab succeeds at once, with no focus change and no notice to the parent.
  if (index == m_Active) return true;
  CTabRecord* next = Tab(static_cast<uint32_t>(index));
  if (!next->m_Enabled || !next->m_Visible) return false;
  CWindow* current = GetActiveTab();
  // The last chance to refuse. Nothing has changed up to here, so a false leaves the old page
  // shown and active.
  if (!CanSetActiveTab(current, next->m_Page.Get())) return false;
  if (current) {
    current->Enable(false);
    current->Show(false);
  }
  if (CWindow* page = next->m_Page.Get()) {
    page->Enable(true);
    page->Show(true);
    page->SetFocus();
  }
  m_Active = index;
  // Must follow the new m_Active: the active caption is measured in the bold font, so both the old
  // and the new tab change width.
  RecalcTabWidths();
  InvalidateTabArea();
  OnSetActiveTab(next->m_Page.Get());
  // The parent hears of it before this returns.
  TTabSwitch record{};
  record.m_Header.hwndFrom = GetHandle();
  record.m_Header.idFrom = static_cast<UINT_PTR>(static_cast<uint32_t>(GetID()));
  record.m_Header.code = kSwitchCode;
  record.m_Index = index;
  // SendMessageW returns after the parent has handled the notice, so the record can live on the
  // stack. The parent must copy what it wants to keep.
  if (const HWND parent = ::GetParent(GetHandle())) {
    ::SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(static_cast<uint32_t>(GetID())),
                   reinterpret_cast<LPARAM>(&record));
  }
  return true;
}

void CTabWindow::OnSetActiveTab(CWindow* page) {
  for (uint32_t i = 0; i < m_Tabs.GetCount(); ++i) {
    if (Tab(i)->m_Page.Get() == page) {
      // The window's own text follows the active tab: its description, or its caption when that is
      // empty.
      CString text = GetTabDiscription(i);
      SetText(text.GetBuffer());
      return;
    }
  }
}

// --- sizes ---

TSize CTabWindow::GetTabBarSize() const { return m_Tabs.GetCount() < 2 ? TSize(0, 0) : TSize(0, BarHeight()); }

bool CTabWindow::GetSizeInfo(TSizeinfo& info, int32_t id) {
  CWindow* page = GetActiveTab();
  // Only the question about the window itself, id -1, goes to the page; other ids, or no active
  // page, are left to the base.
  if (id != -1 || !page) return CWindow::GetSizeInfo(info, id);
  TSizeinfo own = info;
  const bool answered = page->GetSizeInfo(own, -1);
  info.m_Minimum = own.m_Minimum;
  info.m_Maximum = own.m_Maximum;
  if (m_Tabs.GetCount() >= 2) {
    const int64_t bar = BarHeight();
    // Added in 64 bits and capped, so an unlimited maximum of 0x7FFFFFFF stays that instead of
    // wrapping to a negative number.
    info.m_Minimum.cy = static_cast<int32_t>(std::min<int64_t>(info.m_Minimum.cy + bar, 0x7FFFFFFF));
    info.m_Maximum.cy = static_cast<int32_t>(std::min<int64_t>(info.m_Maximum.cy + bar, 0x7FFFFFFF));
  }
  return answered;
}

void CTabWindow::RecalcTabWidths() {
  const uint32_t count = m_Tabs.GetCount();
  if (count == 0) return;
  const HDC dc = ::GetDC(GetHandle());
  CCanvas canvas;
  canvas.AttachToDevice(dc, false, false, false);
  int64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    CTabRecord* tab = Tab(i);
    // Must match the font DrawTabContent picks, or the caption would not fit the width measured
    // for it.
    CFont* font = static_cast<int>(i) == m_Active ? &m_ActiveFont : &m_TabFont;
    canvas.GetFont()->ApplyFont(font);
    int32_t width = canvas.GetTextWidth(&tab->m_Caption) + TextSpacing();
    if (tab->m_Image >= 0) width += kImageRoom;
    width = std::min(width, WidestTab());
    m_Widths.SetAt(i, width);
    sum += width;
  }
  canvas.Release(false);
  ::ReleaseDC(GetHandle(), dc);
  // Too wide together: each gives up its share of the excess, rounded up.
  const int64_t excess = sum - GetClientWidth();
  if (excess > 0) {
    // Three tabs of 100 in a client width of 250 have an excess of 50: the cut is (50 + 2) / 3 =
    // 17, leaving 83 each and 249 together. Rounding down would leave 252, still too wide.
    const int32_t cut = static_cast<int32_t>((excess + count - 1) / count);
    for (uint32_t i = 0; i < count; ++i) m_Widths.SetAt(i, m_Widths.GetAt(i) - cut);
  }
}

void CTabWindow::ResizePages(int cx, int cy) {
  // The guard stops a resize that arrives while the pages are being moved from starting the work
  // over.
  if (m_Resizing || cx == -1 || cy == -1) return;
  m_Resizing = true;
  RecalcTabWidths();
  const int bar = BarHeight();
  CRect place(0, 0, static_cast<TCoord>(cx), static_cast<TCoord>(cy));
  if (m_Tabs.GetCount() > 1) {
    // At 96 dpi a client area of 300 by 200 gives the pages y from 22 to 200 below the strip, or
    // from 0 to 178 above it.
    if (m_TabPos == kTabsTop) {
      place.SetValue(0, static_cast<TCoord>(bar), static_cast<TCoord>(cx), static_cast<TCoord>(cy), false);
    } else {
      place.SetValue(0, 0, static_cast<TCoord>(cx), static_cast<TCoord>(cy - bar), false);
    }
  }
  // Hidden pages are moved too, so SetActiveTab can show one without placing it first.
  for (uint32_t i = m_Tabs.GetCount(); i-- > 0;) {
    if (CWindow* page = Tab(i)->m_Page.Get()) page->Move(&place, true);
  }
  InvalidateTabArea();
  m_Resizing = false;
}

void CTabWindow::PlacePages(bool stripShown) {
  const int cx = GetClientWidth(), cy = GetClientHeight();
  if (stripShown) {
    // As a resize of the present size does it, without the guard's say.
    const bool resizing = m_Resizing;
    m_Resizing = false;
    ResizePages(cx, cy);
    m_Resizing = resizing;
    return;
  }
  const CRect place(0, 0, static_cast<TCoord>(cx), static_cast<TCoord>(cy));
  for (uint32_t i = m_Tabs.GetCount(); i-- > 0;) {
    if (CWindow* page = Tab(i)->m_Page.Get()) page->Move(&place, true);
  }
}

void CTabWindow::InvalidateTabArea() {
  if (!IsValidWindow()) return;
  const int bar = BarHeight();
  // The fixed width of 32000 stands for the full width of the strip, whatever the client area
  // measures.
  const TLongRect strip = m_TabPos == kTabsTop ? TLongRect(0, 0, 32000, bar)
                                               : TLongRect(0, GetClientHeight() - bar, GetClientWidth(),
                                                           GetClientHeight());
  Invalidate(true, &strip);
}

// --- the strip ---

bool CTabWindow::TabRect(uint32_t index, RECT* rect) {
  if (index >= m_Tabs.GetCount() || !Tab(index)->m_Visible) return false;
  int32_t x = 0;
  for (uint32_t i = 0; i < index; ++i) {
    // Hidden tabs take no room; each visible one is followed by a gap of one pixel.
    if (Tab(i)->m_Visible) x += m_Widths.GetAt(i) + 1;
  }
  const int32_t h = GetClientHeight();
  const int32_t top = m_TabPos == kTabsTop ? kTabTop : h - kTabTop - TabHeight();
  // The active tab starts a pixel early, over the gap. After a first tab 60 wide, a second of 80
  // spans 61 to 141, or 60 to 140 when active.
  const int32_t left = static_cast<int>(index) == m_Active ? x - 1 : x;
  *rect = RECT{left, top, left + m_Widths.GetAt(index), top + TabHeight()};
  return true;
}

int CTabWindow::HitTestTab(int x, int y) {
  for (uint32_t i = 0; i < m_Tabs.GetCount(); ++i) {
    RECT r{};
    // Right and bottom are exclusive, so a point belongs to one tab at most. The gap pixel between
    // two inactive tabs gives -1.
    if (TabRect(i, &r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

bool CTabWindow::OnDraw(CCanvas* canvas) {
  if (m_Tabs.GetCount() < 2) return false;
  const HDC dc = canvas->GetDevice();
  const int32_t right = GetClientWidth();
  for (uint32_t i = 0; i < m_Tabs.GetCount(); ++i) {
    RECT r{};
    if (!TabRect(i, &r)) continue;
    if (static_cast<int>(i) == m_Active) {
      const HBRUSH brush = ::CreateSolidBrush(m_TabColor);
      ::FillRect(dc, &r, brush);
      ::DeleteObject(brush);
      if (m_TabPos == kTabsTop) {
        // The last row of the strip: at 96 dpi 3 + 18 = 21 in a bar 22 high. The line runs along
        // it, up and around the active tab and on to the right edge, leaving the tab open towards
        // its page.
        const int32_t b = 3 + TabHeight();
        Line(dc, m_HighlightPen, 0, b, r.left, b);
        ::SelectObject(dc, m_HighlightPen);
        ::MoveToEx(dc, r.left, b, nullptr);
        ::LineTo(dc, r.left, 3);
        ::LineTo(dc, r.right, 3);
        ::SelectObject(dc, m_BlackPen);
        ::LineTo(dc, r.right, b);
        ::SelectObject(dc, m_HighlightPen);
        ::LineTo(dc, right, b);
      } else {
        // LineTo leaves out its end point, so bottom + 1 is needed to reach the row at r.bottom.
        Line(dc, m_HighlightPen, r.left, r.top, r.left, r.bottom + 1);
        Line(dc, m_BlackPen, r.right, r.top, r.right, r.bottom + 1);
        Line(dc, m_BlackPen, 0, r.top, r.left, r.top);
        Line(dc, m_BlackPen, r.left + 1, r.bottom, r.right + 1, r.bottom);
        Line(dc, m_BlackPen, r.right, r.top, right, r.top);
      }
    } else if (m_TabPos == kTabsTop) {
      Line(dc, m_ShadowPen, r.right, r.top + 2, r.right, r.bottom - 1);
    } else {
      Line(dc, m_ShadowPen, r.right, r.top, r.right, r.bottom);
    }
    DrawTabContent(canvas, i, r);
  }
  return true;
}

void CTabWindow::DrawTabContent(CCanvas* canvas, uint32_t index, const RECT& r) {
  const HDC dc = canvas->GetDevice();
  CTabRecord* tab = Tab(index);
  ::SetBkMode(dc, TRANSPARENT);
  int32_t x = r.left + TextSpacing() / 2 + 1;
  int32_t y = r.top + 2;
  CBitmap* image = GetTabImage(index);
  // A tab squeezed below the image's room drops the image and keeps what space it has for the
  // caption.
  if (r.right - r.left >= kImageRoom && image) {
    image->Transparent(canvas, x, y, kImageSide, kImageSide, 0, 0, kImageSide, kImageSide,
                       static_cast<int32_t>(m_MaskColors.GetAt(static_cast<uint32_t>(tab->m_Image))));
    x += kImageRoom;
    y += 1;
  }
  CFont* font = static_cast<int>(index) == m_Active ? &m_ActiveFont : &m_TabFont;
  // The canvas has one font for the whole strip, so it is set anew for each tab before its handle
  // is taken.
  canvas->GetFont()->ApplyFont(font);
  const HGDIOBJ old = ::SelectObject(dc, canvas->GetFont()->GetHandle(canvas, false));
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  // The width measured the caption from x on: its last column is the tab's, right of
  // the spacing's half. A tab squeezed by its neighbours ends its caption in "…".
  const RECT clip{x, y, r.right - TextSpacing() / 2 + 1, r.bottom};
  // At 96 dpi a tab from 61 to 121 starts its caption at 61 + 4 + 1 = 66 and clips it at 121 - 4 +
  // 1 = 118. That leaves 52, the 60 wide tab less its spacing of 8.
  const std::u16string text = FitText(dc, tab->m_Caption.GetBuffer(), tab->m_Caption.GetLength(), clip.right - x);
  ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  ::SelectObject(dc, old);
}

// --- messages ---

bool CTabWindow::OnEraseBkgnd(CCanvas* canvas) {
  // A lone page fills the client area, so there is nothing to erase. Otherwise just the strip is
  // filled, as the pages cover the rest, and true keeps the platform from erasing more.
  if (m_Tabs.GetCount() == 1) return true;
  const int bar = BarHeight();
  const RECT strip = m_TabPos == kTabsTop ? RECT{0, 0, GetClientWidth(), bar}
                                          : RECT{0, GetClientHeight() - bar, GetClientWidth(), GetClientHeight()};
  const HBRUSH brush = ::CreateSolidBrush(m_TabColor);
  ::FillRect(canvas->GetDevice(), &strip, brush);
  ::DeleteObject(brush);
  return true;
}

void CTabWindow::OnLButtonUp(WPARAM flags, CPoint point) {
  CWindow::OnLButtonUp(flags, point);
  const int index = HitTestTab(point.GetX(), point.GetY());
  if (index >= 0) SetActiveTab(index, false);
}

void CTabWindow::OnDestroy() {
  CWindow::OnDestroy();
  // As in RemoveAllTabs, the pages are let go before the records, here once the base has handled
  // the message.
  for (uint32_t i = 0; i < m_Tabs.GetCount(); ++i) ReleasePage(i);
  m_Tabs.Clear();
  m_Widths.Clear();
  m_Active = -1;
}

void CTabWindow::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  ResizePages(static_cast<int>(cx), static_cast<int>(cy));
}

void CTabWindow::OnSetFocus(CWindow* old) {
  CWindow::OnSetFocus(old);
  // The window does not keep the focus for itself, so typing goes to the page being shown.
  if (CWindow* page = GetActiveTab()) page->SetFocus();
}

bool CTabWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Notices from the pages go on to the parent unchanged, and its answer becomes theirs. True ends
  // the matter here, even if the parent did nothing with it.
  const LRESULT answer = ::SendMessageW(::GetParent(GetHandle()), WM_NOTIFY, wParam, lParam);
  if (result) *result = answer;
  return true;
}

bool CTabWindow::PreTranslateMessage(MSG* message) {
  // GetKeyState is negative while a key is down, so anything but Ctrl+Tab goes to the base.
  if (message->message != WM_KEYDOWN || message->wParam != VK_TAB || ::GetKeyState(VK_CONTROL) >= 0) {
    return CWindow::PreTranslateMessage(message);
  }
  const int count = GetTabCount();
  const bool backwards = ::GetKeyState(VK_SHIFT) < 0;
  // With no active tab the start lies just outside the range: a step forward from -1 gives 0, a
  // step back from 0 gives the last tab.
  const int start = m_Active < 0 ? (backwards ? 0 : -1) : m_Active;
  for (int step = 1; step <= count; ++step) {
    // The count is added because % keeps the sign in C++: back from 0 among 3 tabs, -1 % 3 is -1,
    // then 2. Tabs that refuse are passed over, and coming round to the active one ends the
    // search.
    const int index = ((start + (backwards ? -step : step)) % count + count) % count;
    if (index == m_Active || SetActiveTab(index, false)) break;
  }
  // The key is used up even when no tab could be switched to, so the page does not see it.
  return true;
}

}  // namespace gnx
