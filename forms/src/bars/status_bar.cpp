// The status bar: panes, their edges and texts, the window text of pane 0, the height,
// and the idle update through the status-pane update object.
#include "gnxforms/status_bar.h"

#include <algorithm>
#include <new>
#include <vector>

#include "gnxforms/cmd_ui.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Bar-style bits kept in m_BarStyle; the rest of the bar style is window style.
constexpr uint32_t kBarStyleMask = 0x0040FFFF;
// No parent alignment, no vertical move, no divider, no resize.
constexpr uint32_t kControlBits = 0x4E;
// The border bits that PreCreateWindow takes away from a bar at the bottom.
constexpr uint32_t kBorderBits = CControlBar::BarBorderAny | CControlBar::BarBorder3D;
constexpr TBorderStyle kControlBorder = static_cast<TBorderStyle>(5);
// The room the control takes around a pane's text.
constexpr int kPaneMargin = 6;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  GNX_ON_MESSAGE(WM_PAINT, kSigPaint, OnPaint)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_SETTEXT, kSigCreate, OnSetText)
  GNX_ON_MESSAGE(WM_GETTEXT, kSigResultWL2, OnGetText)
  GNX_ON_MESSAGE(WM_GETTEXTLENGTH, kSigResult, OnGetTextLength)
  GNX_ON_MESSAGE(SB_SETMINHEIGHT, kSigResultWL2, OnSetMinHeight)
GNX_END_MESSAGE_MAP()

CStatusBar::CStatusBar() {
  m_TopBorder = 2;
  m_LeftBorder = 0;
  m_RightBorder = 0;
  m_BottomBorder = 0;
}

// Asking for no elements runs the destructors of the pane texts and then frees the records. The
// records are raw memory, so freeing the block alone would leak the texts.
CStatusBar::~CStatusBar() { AllocElements(0, 0); }

// --- creation ---

bool CStatusBar::Create(CWindow* parent, uint32_t barStyle, uint32_t id) { return CreateEx(parent, 0, barStyle, id); }

bool CStatusBar::CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, uint32_t id) {
  // The style word is split in two. With 0x50008200 the bar keeps 0x8200 in m_BarStyle, and
  // 0x50000000 goes on as window style together with kControlBits.
  m_BarStyle = barStyle & kBarStyleMask;
  uint32_t style = (barStyle & ~kBarStyleMask) | kControlBits | controlStyle;
  // The size grip makes sense only where the parent has a sizing frame.
  if (parent && (parent->GetStyle() & WS_THICKFRAME)) style |= SBARS_SIZEGRIP;
  RegisterFormsWindowClasses(kBarReg);
  const CRect none(0, 0, 0, 0);
  return DoCreateWnd(style, 0, STATUSCLASSNAMEW, u"", &none, parent, static_cast<int32_t>(id), kControlBorder);
}

bool CStatusBar::PreCreateWindow(CREATESTRUCTW& record) {
  // The comparison takes the whole 0xFF00 byte, so a further bit in that byte beside BarBottom
  // leaves the borders in place.
  if ((m_BarStyle & 0xFF00) == BarBottom) m_BarStyle &= ~kBorderBits;
  return CControlBar::PreCreateWindow(record);
}

// --- panes ---

bool CStatusBar::SetIndicators(const uint32_t* ids, int count) {
  // On failure the former panes are still there with their ids and texts.
  if (!AllocElements(count, sizeof(TStatusPane))) return false;
  if (ids) {
    for (int i = 0; i < m_ElementCount; ++i) {
      Pane(i)->ID = ids[i];
      // A new pane has an empty text, which SetPaneText would take as unchanged. The pending flag
      // makes UpdateAllPanes send it all the same.
      Pane(i)->Flags |= PaneUpdatePending;
    }
  }
  // Both steps are needed: the control must have its parts before it can take texts for them, and
  // UpdateAllPanes does them in that order.
  UpdateAllPanes(true, true);
  return true;
}

bool CStatusBar::AllocElements(int count, int size) {
  // The new block first: when it cannot be had, the old panes stay as they were.
  void* const oldBlock = m_Elements;
  // The fields are emptied before the base class allocates, so it finds no old block to free. The
  // old pointer and count live on in the locals until the outcome is known.
  const int oldCount = m_ElementCount;
  m_Elements = nullptr;
  m_ElementCount = 0;
  // Every element is a pane record, whatever size the caller names.
  const int elementSize = std::max(size, static_cast<int>(sizeof(TStatusPane)));
  if (!CControlBar::AllocElements(count, elementSize)) {
    m_Elements = oldBlock;
    m_ElementCount = oldCount;
    return false;
  }
  void* const newBlock = m_Elements;
  // The block holds raw memory, so the texts are destroyed by hand. The loop runs over the old
  // count, because m_ElementCount already has the new one.
  for (int i = 0; i < oldCount; ++i) static_cast<TStatusPane*>(oldBlock)[i].Text.~CString();
  // The old block is put back for a moment because FreeElements works on m_Elements. The new one
  // takes its place straight after.
  m_Elements = oldBlock;
  FreeElements();
  m_Elements = newBlock;
  // Constructs the texts in place. Assigning to Text before this would work on a string that was
  // never constructed.
  for (int i = 0; i < m_ElementCount; ++i) new (&Pane(i)->Text) CString();
  return true;
}

// The first pane with the id wins, and -1 means none. The window-text handlers below search for id
// 0 with it.
int CStatusBar::CommandToIndex(uint32_t id) {
  for (int i = 0; i < m_ElementCount; ++i)
    if (Pane(i)->ID == id) return i;
  return -1;
}

uint32_t CStatusBar::GetItemID(int index) { return Pane(index)->ID; }

void CStatusBar::GetItemRect(int index, CRect* rect) {
  RECT r{};
  if (SendMessageW(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
    rect->SetValue(TLongRect(r.left, r.top, r.right, r.bottom));
  else
    rect->SetValue(TLongRect(0, 0, 0, 0));
}

uint32_t CStatusBar::GetPaneStyle(int index) { return Pane(index)->Style; }

// A change of the stretch bit moves the pane edges, so the layout runs first and must already see
// the new style. Then the text is sent again, since the drawing style travels with it.
void CStatusBar::SetPaneStyle(int index, uint32_t style) {
  TStatusPane* pane = Pane(index);
  if (pane->Style == style) return;
  if ((pane->Style ^ style) & PaneStretch) {
    pane->Style = style;
    UpdateAllPanes(true, false);
  }
  pane->Style = style;
  // The text itself has not changed; without this flag SetPaneText would return before the new
  // style reached the control.
  pane->Flags |= PaneUpdatePending;
  SetPaneText(index, pane->Text.GetBuffer(), true);
}

void CStatusBar::GetPaneInfo(int index, uint32_t& id, uint32_t& style, int& width) {
  const TStatusPane* pane = Pane(index);
  id = pane->ID;
  style = pane->Style;
  width = pane->Width;
}

// Changes are gathered so that the edges are computed once at the end, even when both the stretch
// bit and the width differ. An equal style and width cause no traffic to the control.
void CStatusBar::SetPaneInfo(int index, uint32_t id, uint32_t style, int width) {
  TStatusPane* pane = Pane(index);
  bool layout = false;
  pane->ID = id;
  if (pane->Style != style) {
    if ((pane->Style ^ style) & PaneStretch) {
      layout = true;
    } else {
      // Stored before the call, because SetPaneText builds its message from the pane's style.
      pane->Style = style;
      pane->Flags |= PaneUpdatePending;
      SetPaneText(index, pane->Text.GetBuffer(), true);
    }
    pane->Style = style;
  }
  if (pane->Width != width) {
    pane->Width = width;
    layout = true;
  }
  if (layout) UpdateAllPanes(true, false);
}

void CStatusBar::GetPaneText(int index, CString& text) { text = Pane(index)->Text; }

CString CStatusBar::GetPaneText(int index) { return Pane(index)->Text; }

// Stores the text and, with update set, sends it to the control at once. Without update the pane
// is marked pending, and UpdateAllPanes sends the text later, for instance at the next paint.
bool CStatusBar::SetPaneText(int index, const char16_t* text, bool update) {
  TStatusPane* pane = Pane(index);
  if (!(pane->Flags & PaneUpdatePending)) {
    // A null text counts as empty. Skipping equal texts spares a redraw, since the idle update may
    // set the same text over and over.
    const bool same = text ? pane->Text.IsEqual(text, true) : pane->Text.IsEmpty();
    if (same) return true;
  }
  // The pane's own text passed back in (a pending update) is not copied onto itself.
  if (text != pane->Text.GetBuffer()) pane->Text = text ? text : u"";
  if (!update) {
    pane->Flags |= PaneUpdatePending;
    return true;
  }
  pane->Flags &= ~PaneUpdatePending;
  // The low byte is the part's index and the byte above it the drawing style: style 0x0100 on pane
  // 2 gives 0x0102. An index of 256 or more would run into the style bits.
  const WPARAM part = static_cast<WPARAM>((pane->Style & 0xFFFF) | static_cast<uint32_t>(index));
  // A disabled pane is shown blank but keeps its text, so enabling it brings the text back.
  const char16_t* shown = (pane->Style & PaneDisabled) ? nullptr : pane->Text.GetBuffer();
  SendMessageW(SB_SETTEXTW, part, reinterpret_cast<LPARAM>(shown));
  return true;
}

void CStatusBar::UpdateAllPanes(bool rectangles, bool texts) {
  // The edges can only be worked out for an existing window. A call before creation leaves them to
  // a later WM_SIZE.
  if (rectangles && GetHandle()) {
    RECT window{};
    ::GetWindowRect(GetHandle(), &window);
    CRect inside(0, 0, static_cast<TCoord>(window.right - window.left), static_cast<TCoord>(window.bottom - window.top));
    CalcInsideRect(inside, true);
    int borders[3] = {0, 0, 0};
    SendMessageW(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    const int gap = borders[2];
    // One gap is added because the loop takes one off per pane, although n panes have n - 1 gaps
    // between them. Inside width 300, gap 2 and panes of 50 and 100 leave 302 - 58 - 108 = 136.
    int free = inside.GetMaxX() - inside.GetMinX() + gap;
    int stretchy = 0;
    for (int i = 0; i < m_ElementCount; ++i) {
      if (Pane(i)->Style & PaneStretch) ++stretchy;
      free -= Pane(i)->Width + kPaneMargin + gap;
    }
    std::vector<int> edges(static_cast<size_t>(m_ElementCount));
    int right = borders[0];
    for (int i = 0; i < m_ElementCount; ++i) {
      right += Pane(i)->Width + kPaneMargin;
      // With no room left over, a stretching pane gets its own width like the others. Stretchy
      // cannot be zero in the division, as this pane was counted above and has not been taken off
      // yet.
      if ((Pane(i)->Style & PaneStretch) && free >= 1) {
        // Dividing what remains by the panes still to come loses no pixel: 10 over three panes
        // gives 3, then 7 / 2 = 3, then 4.
        const int share = free / stretchy;
        right += share;
        --stretchy;
        free -= share;
      }
      // The control wants the right edge of each part, not its width. In the example above, with a
      // left border of 0, the edges are 56 and, if the second pane stretches, 58 + 106 + 136 =
      // 300.
      edges[static_cast<size_t>(i)] = right;
      right += gap;
    }
    SendMessageW(SB_SETPARTS, static_cast<WPARAM>(m_ElementCount), reinterpret_cast<LPARAM>(edges.data()));
  }
  if (texts) {
    for (int i = 0; i < m_ElementCount; ++i)
      if (Pane(i)->Flags & PaneUpdatePending) SetPaneText(i, Pane(i)->Text.GetBuffer(), true);
  }
}

// --- layout ---

CSize CStatusBar::CalcFixedLayout(bool, bool horz) {
  // Stays zero when no device context can be had; the minimum height below then still holds.
  TEXTMETRICW metrics{};
  const auto font = static_cast<HGDIOBJ>(SendMessageW(WM_GETFONT));
  if (const HDC dc = ::GetDC(0)) {
    const HGDIOBJ previous = font ? ::SelectObject(dc, font) : 0;
    ::GetTextMetricsW(dc, &metrics);
    // The former font goes back before the context is released, so the control's font is not left
    // selected in it.
    if (previous) ::SelectObject(dc, previous);
    ::ReleaseDC(0, dc);
  }
  // An empty rectangle shrunk by the borders gets a negative height, and subtracting that below
  // adds the borders to the result.
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, horz);
  int borders[3] = {0, 0, 0};
  SendMessageW(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  // With text height 16, leading 3, a vertical border of 2, a system border of 1 and bar borders
  // that take 2, this gives 16 - 3 - 1 + 4 + 2 + 2 = 20.
  int height = metrics.tmHeight - metrics.tmInternalLeading - 1 + 2 * borders[1] +
               2 * ::GetSystemMetrics(SM_CYBORDER) - (inside.GetMaxY() - inside.GetMinY());
  // The height last asked for with SB_SETMINHEIGHT is the lower bound.
  height = std::max(height, static_cast<int>(m_MinHeight));
  return CSize(32767, static_cast<TCoord>(height));
}

void CStatusBar::OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) {
  // The borders belong to the window's non-client area. SWP_FRAMECHANGED makes the system compute
  // it again, without moving or resizing the window.
  if (GetHandle() && ((oldStyle ^ newStyle) & BarBorderAny))
    ::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool CStatusBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// --- idle update ---

void CStatusBar::OnUpdateCmdUI(CWindow* target, bool) {
  // One update object serves the panes in turn, so its index and id must be set anew before each
  // lookup.
  CStatusCmdUI ui;
  ui.m_Other = this;
  ui.m_IndexMax = static_cast<uint32_t>(m_ElementCount);
  for (int i = 0; i < m_ElementCount; ++i) {
    ui.m_Index = static_cast<uint32_t>(i);
    ui.m_ID = Pane(i)->ID;
    // The bar's own maps first (the window core's lookup, not an override of it).
    if (CWindow::OnCmdMsg(ui.m_ID, -1, &ui, nullptr)) continue;
    // The second argument is 0 whatever the caller asked for: a pane without a handler is not
    // disabled, which would blank its text.
    ui.DoUpdate(target, 0);
  }
}

// --- handlers ---

void CStatusBar::OnPaint() {
  // Pending texts reach the control before it paints, so this paint already shows them.
  UpdateAllPanes(false, true);
  Default();
}

void CStatusBar::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  // A new width moves the edges of stretching panes. The texts are untouched and need not be sent
  // again.
  UpdateAllPanes(true, false);
}

// The window text is the text of the pane with id 0, wherever it stands in the bar. Without such a
// pane the answer is -1.
LRESULT CStatusBar::OnSetText(LPARAM text) {
  const int index = CommandToIndex(0);
  if (index < 0) return -1;
  return SetPaneText(index, reinterpret_cast<const char16_t*>(text), true) ? 0 : -1;
}

LRESULT CStatusBar::OnGetText(WPARAM length, LPARAM buffer) {
  auto* out = reinterpret_cast<char16_t*>(buffer);
  // The length includes the terminator, so with 0 there is no room to write even that.
  if (length == 0 || !out) return 0;
  uint32_t copied = 0;
  const int index = CommandToIndex(0);
  if (index >= 0) {
    const CString& text = Pane(index)->Text;
    // One place is kept for the terminator: length 5 and the text Status copy four characters,
    // Stat. The limit to 32 bits comes before the cast, so a huge length is not cut down to a
    // small one.
    copied = std::min(text.GetLength(), static_cast<uint32_t>(std::min<WPARAM>(length - 1, 0xFFFFFFFFu)));
    std::copy(text.GetBuffer(), text.GetBuffer() + copied, out);
  }
  // Written even when there is no pane with id 0; the caller then gets an empty string.
  out[copied] = 0;
  // The get-text convention: the characters copied, the terminator not counted.
  return static_cast<LRESULT>(copied);
}

LRESULT CStatusBar::OnGetTextLength() {
  const int index = CommandToIndex(0);
  return index < 0 ? 0 : static_cast<LRESULT>(Pane(index)->Text.GetLength());
}

LRESULT CStatusBar::OnSetMinHeight(WPARAM height, LPARAM) {
  // The control handles the message first. The height is kept here as well, because
  // CalcFixedLayout works out the bar's height itself.
  const LRESULT result = Default();
  m_MinHeight = static_cast<int32_t>(height);
  return result;
}

void CStatusBar::OnWindowPosChanging(LPARAM position) {
  const uint32_t saved = m_BarStyle;
  // The base handler runs with the border bits switched off. The saved word is then put back
  // whole, so the bar's style is the same before and after.
  m_BarStyle &= ~BarBorderAny;
  CWindow::OnWindowPosChanging(position);
  m_BarStyle = saved;
}

// --- the status-pane update object ---

CStatusBar* CStatusCmdUI::Bar() const { return static_cast<CStatusBar*>(m_Other.Get()); }

// Works on the style word: the disabled bit is cleared and set again if needed. SetPaneStyle
// returns at once when the result equals the old style, so repeated idle updates cost little.
void CStatusCmdUI::Enable(bool on) {
  m_EnableChanged = 1;
  CStatusBar* bar = Bar();
  const int index = static_cast<int>(m_Index);
  uint32_t style = bar->GetPaneStyle(index) & ~CStatusBar::PaneDisabled;
  if (!on) style |= CStatusBar::PaneDisabled;
  bar->SetPaneStyle(index, style);
}

void CStatusCmdUI::SetCheck(int check) {
  CStatusBar* bar = Bar();
  const int index = static_cast<int>(m_Index);
  uint32_t style = bar->GetPaneStyle(index) & ~CStatusBar::PanePopOut;
  // A pane has no check mark, so a raised border stands for it. Any nonzero value counts,
  // including 2 for the undecided state.
  if (check != 0) style |= CStatusBar::PanePopOut;
  bar->SetPaneStyle(index, style);
}

void CStatusCmdUI::SetText(const char16_t* text) { Bar()->SetPaneText(static_cast<int>(m_Index), text, true); }

}  // namespace gnx
