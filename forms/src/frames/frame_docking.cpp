// The frame's docking: its four dock bars, docking, re-docking and floating bars, the
// dock bar under a dragged rectangle, a tool bar's saved place, the docking layout
// through a dock state, and the float status of its floating windows.
#include <memory>

#include "gnx/client.h"
#include "gnxforms/dock_bar.h"
#include "gnxforms/dock_context.h"
#include "gnxforms/dock_state.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/mini_frame.h"
#include "gnxforms/tool_bar.h"
#include "gnxforms/utility_tool_bar.h"
#include "platform/painting.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Moves control bars between a frame's four sides and small floating frames. A bar is placed by a
// CDockBar, which is either one of the four that EnableDocking makes, found again by ID, or the
// one inside a CMiniDockFrameWindow. Docking picks a dock bar, hands the control bar over and then
// lays the frame out again; floating does the same with a newly made frame. EnableDocking has to
// run first, since docking without a matching dock bar does nothing. GetDockState and SetDockState
// carry the whole layout through one info record for each bar.
struct TDockSide {
  uint32_t m_ID;
  uint32_t m_Style;
};

// Walked in this order by EnableDocking, DockControlBar and ReDockControlBar.
constexpr TDockSide kDockSides[] = {{0xE81B, CControlBar::BarTop},
                                    {0xE81E, CControlBar::BarBottom},
                                    {0xE81C, CControlBar::BarLeft},
                                    {0xE81D, CControlBar::BarRight}};
// The mask for the side part of a style. Two styles are compared under it, so their other bits
// play no part.
constexpr uint32_t kAlignBits = 0xF000;
constexpr uint32_t kVerticalBits = 0x5000;
constexpr uint32_t kDockBarWindowStyle = 0x56000000;
// Size, order and activation stay as they are, so the zeros passed for them to SetWindowPos are
// ignored.
constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr uint32_t kNoActivationRules = 0x200;

CRect ToRect(const RECT& r) {
  return CRect(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
               static_cast<TCoord>(r.bottom));
}

// One step up: a window object's parent, else a child's parent or a top-level window's owner.
HWND ParentOrOwner(HWND hwnd) {
  if (CWindow* window = CWindow::FromHandle(hwnd)) {
    CWindow* parent = window->GetParent();
    return parent ? parent->GetHandle() : 0;
  }
  if (::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) return ::GetParent(hwnd);
  return ::GetWindow(hwnd, GW_OWNER);
}

// The dock bar is a member of the floating frame, so the pointer is good only as long as the
// frame.
CDockBar* FloatingDockBarOf(CMiniDockFrameWindow* frame) { return frame ? &frame->m_FloatDockBar : nullptr; }

}  // namespace

void CFrameWindow::EnableDocking(uint32_t style) {
  for (const TDockSide& side : kDockSides) {
    // Sides not asked for, and IDs that already have a bar, are passed over. A second call
    // therefore adds only what is still absent.
    if (!(style & side.m_Style & kAlignBits) || GetControlBar(side.m_ID)) continue;
    CPtr<CDockBar> dockBar(new CDockBar(false));
    if (!dockBar->Create(this, side.m_Style | kDockBarWindowStyle, side.m_ID)) {
      // The first failure ends the loop. Dock bars made in earlier rounds stay.
      CClient::RaiseException(this, u"internal.gnx.extension.forms.CFrameWindow", u"%S", u"EnableDocking");
      return;
    }
  }
}

void CFrameWindow::DockControlBar(CControlBar* bar, uint32_t dockBarID, const RECT* screenRect, RECT* clientRect) {
  // An ID of 0, an unknown one, or one belonging to a bar that is no dock bar all become null, and
  // the other overload then chooses the side from the bar's own style.
  CControlBar* found = dockBarID ? GetControlBar(dockBarID) : nullptr;
  DockControlBar(bar, found && found->IsDockBar() ? static_cast<CDockBar*>(found) : nullptr, screenRect,
                 clientRect);
}

void CFrameWindow::DockControlBar(CControlBar* bar, CDockBar* dockBar, const RECT* screenRect, RECT* clientRect) {
  if (!bar) return;
  if (!dockBar) {
    for (const TDockSide& side : kDockSides) {
      // The side bits must match exactly, so a bar whose style names several sides finds none
      // here. The first match ends the search even if that side has no dock bar.
      if ((bar->m_BarStyle & kAlignBits) != (side.m_Style & kAlignBits)) continue;
      CControlBar* found = GetControlBar(side.m_ID);
      if (found && found->IsDockBar()) dockBar = static_cast<CDockBar*>(found);
      break;
    }
  }
  // No side for the bar: nothing to dock into.
  if (!dockBar) return;
  CRect screen, client;
  if (screenRect) screen = ToRect(*screenRect);
  if (clientRect) client = ToRect(*clientRect);
  // The dock bar gets copies, or null where the caller gave no rectangle, and nothing is written
  // back to clientRect.
  dockBar->DockControlBar(bar, screenRect ? &screen : nullptr, clientRect ? &client : nullptr);
  RecalcLayout(true);
}

void CFrameWindow::ReDockControlBar(CControlBar* bar, CDockBar* dockBar, const RECT* screenRect) {
  if (!bar) return;
  if (!dockBar) {
    // The first dock bar of the bar's own side, kept as a fallback for when no dock bar holds its
    // place holder.
    CDockBar* ownSide = nullptr;
    for (const TDockSide& side : kDockSides) {
      CControlBar* found = GetControlBar(side.m_ID);
      if (!found || !found->IsDockBar()) continue;
      auto* candidate = static_cast<CDockBar*>(found);
      // A place holder marks where the bar was docked before, so it wins over the side named in
      // the style. Only an index above 0 counts as found.
      if (candidate->FindBar(CDockBar::PlaceHolderOf(bar)) > 0) {
        dockBar = candidate;
        break;
      }
      if (!ownSide && (bar->m_BarStyle & kAlignBits) == (side.m_Style & kAlignBits)) ownSide = candidate;
    }
    if (!dockBar) dockBar = ownSide;
  }
  if (!dockBar) return;
  CRect rect;
  if (screenRect) rect = ToRect(*screenRect);
  dockBar->ReDockControlBar(bar, screenRect ? &rect : nullptr);
  RecalcLayout(true);
}

CMiniDockFrameWindow* CFrameWindow::CreateFloatingFrame(uint32_t style) {
  CPtr<CMiniDockFrameWindow> frame(new CMiniDockFrameWindow);
  if (!frame->Create(this, style)) {
    // A half-made floating frame goes at once: its dock bar may have joined this frame.
    if (frame->m_FloatDockBar.IsValidWindow()) frame->m_FloatDockBar.DestroyWindow();
    if (frame->IsValidWindow()) frame->DestroyWindow();
    // Callers have to check for null; FloatControlBar then leaves the bar where it is.
    return nullptr;
  }
  return frame.Get();
}

void CFrameWindow::FloatControlBar(CControlBar* bar, CPoint point, uint32_t style) {
  if (!bar) return;
  CDockBar* current = bar->m_DockBar.Get();
  // The bar is already alone in a floating frame whose side bits share one with the style asked
  // for, so that frame is moved and no new one is made.
  if (bar->m_DockSite && current && current->m_Floating && current->GetDockedCount() == 1 &&
      (style & current->m_BarStyle & kAlignBits)) {
    if (CWindow* floating = current->GetParent()) {
      ::SetWindowPos(floating->GetHandle(), 0, point.GetX(), point.GetY(), 0, 0, kMoveOnly);
      floating->RecalcLayout(true);
      ::UpdateWindow(floating->GetHandle());
    }
    return;
  }
  if (bar->m_BarStyle & CControlBar::BarSizeDynamic) {
    style |= CControlBar::BarSizeDynamic;
    // A bar that sizes itself is floated lying flat: left or right in the style is replaced by
    // top, and the other bits are kept.
    if (style & kVerticalBits) style = (style & ~kAlignBits) | CControlBar::BarAlignTop;
  }
  CMiniDockFrameWindow* floating = CreateFloatingFrame(style);
  if (!floating) return;
  ::SetWindowPos(floating->GetHandle(), 0, point.GetX(), point.GetY(), 0, 0, kMoveOnly);
  // The frame is put in place before it takes the bar, and shown only after its layout, so it does
  // not appear elsewhere or at a wrong size.
  FloatingDockBarOf(floating)->DockControlBar(bar, nullptr, nullptr);
  floating->RecalcLayout(true);
  // A hidden bar gets its floating frame too, but the frame stays hidden with it.
  if (::GetWindowLongW(bar->GetHandle(), GWL_STYLE) & WS_VISIBLE) {
    floating->Show(true);
    ::UpdateWindow(floating->GetHandle());
  }
  if (auto* toolBar = dynamic_cast<CUtilityToolBar*>(bar)) toolBar->m_FloatPoint = point;
  // The side the bar left takes its new size now.
  RecalcLayout(true);
}

uint32_t CFrameWindow::CanDock(CRect rect, uint32_t style, CDockBar** dockBar) {
  if (dockBar) *dockBar = nullptr;
  // Leaves the side bits and the one bit 0x40, which limits both the test for floating dock bars
  // and the bits that can be returned.
  style &= 0xF040;
  for (uint32_t i = 0; i < m_ControlBars.GetCount(); ++i) {
    CControlBar* bar = m_ControlBars.GetAt(i);
    if (!bar || !bar->IsDockBar() || !bar->IsVisible() || !(bar->m_BarStyle & style & kAlignBits)) continue;
    auto* candidate = static_cast<CDockBar*>(bar);
    // A floating dock bar takes further bars only if it and the dragged bar both carry
    // BarFloatMulti.
    if (candidate->m_Floating && !((candidate->m_BarStyle & style) & CControlBar::BarFloatMulti)) continue;
    RECT r{};
    ::GetWindowRect(candidate->GetHandle(), &r);
    // A dock bar holding nothing can have no height or width, and IntersectRect finds no overlap
    // with an empty rectangle. One from y 50 to 50 is taken as 50 to 51, so it can still be hit.
    if (r.right == r.left) ++r.right;
    if (r.bottom == r.top) ++r.bottom;
    const RECT dragged{rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY()};
    RECT common{};
    if (!::IntersectRect(&common, &r, &dragged)) continue;
    if (dockBar) *dockBar = candidate;
    // The first hit in the order of m_ControlBars wins. The answer can't be 0, since a shared side
    // bit was required above; 0 is left to mean no dock bar.
    return candidate->m_BarStyle & style;
  }
  return 0;
}

void CFrameWindow::PositionControlBar(CControlBar* bar) {
  auto* toolBar = dynamic_cast<CToolBar*>(bar);
  if (!toolBar) return;
  auto* parentFrame = static_cast<CFrameWindow*>(toolBar->GetParentFrame());
  if (!parentFrame || !parentFrame->IsValidWindow()) return;
  toolBar->EnableDocking(kAlignBits);
  const auto toRect = [](const int32_t (&v)[4]) { return RECT{v[0], v[1], v[2], v[3]}; };
  const RECT window = toRect(toolBar->m_SavedWindowRect);
  RECT parentRect = toRect(toolBar->m_SavedParentRect);
  parentFrame->DockControlBar(toolBar, static_cast<uint32_t>(toolBar->m_SavedDockBarID), &window, &parentRect);
  // The saved visibility counts only if a state was really loaded; otherwise the bar stays as
  // docking left it.
  if (toolBar->m_StateLoaded && !toolBar->m_SavedVisible) parentFrame->ShowControlBar(toolBar, false, false);
  if (toolBar->m_SavedDockBarID == -1 || !toolBar->GetParentFrame() || !toolBar->m_DockContext) return;
  if (toolBar->m_SavedFloating && toolBar->m_DockSite) {
    // A float point with a negative part is replaced by the top left corner of the dock rectangle,
    // turned from the parent's client coordinates into the screen coordinates FloatControlBar
    // needs.
    if (toolBar->m_FloatPoint.GetX() < 0 || toolBar->m_FloatPoint.GetY() < 0) {
      POINT p{toolBar->m_DockRect.GetMinX(), toolBar->m_DockRect.GetMinY()};
      ::ClientToScreen(::GetParent(toolBar->GetHandle()), &p);
      toolBar->m_FloatPoint.SetValue(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
    }
    toolBar->m_DockSite->FloatControlBar(toolBar, toolBar->m_FloatPoint, toolBar->m_FloatStyle);
    return;
  }
  parentFrame->DockControlBar(toolBar, static_cast<uint32_t>(toolBar->m_SavedDockBarID), &window, &parentRect);
}

void CFrameWindow::GetDockState(CDockState& state) {
  state.Clear();
  for (uint32_t i = 0; i < m_ControlBars.GetCount(); ++i) {
    CControlBar* bar = m_ControlBars.GetAt(i);
    if (!bar) continue;
    CPtr<CControlBarInfo> info(new CControlBarInfo);
    bar->GetBarInfo(info.Get());
    state.m_BarInfos.Append(info.Get());
  }
}

void CFrameWindow::SetDockState(CDockState& state) {
  const uint32_t count = state.m_BarInfos.GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    CControlBarInfo* info = state.m_BarInfos.GetAt(i);
    // Drops whatever bar an earlier use of the state left here, so that a failure below leaves
    // null and the later passes skip the record.
    info->m_Bar = nullptr;
    if (info->m_Floating) {
      CMiniDockFrameWindow* floating =
          CreateFloatingFrame(info->m_Horz ? CControlBar::BarAlignTop : CControlBar::BarAlignLeft);
      if (!floating) continue;
      // The 10 by 10 size is only a filler: CalcWindowRect needs a rectangle to turn the saved
      // position into a window position, and just its top left corner is used afterwards.
      CRect rect(info->m_Pos.GetX(), info->m_Pos.GetY(), static_cast<TCoord>(info->m_Pos.GetX() + 10),
                 static_cast<TCoord>(info->m_Pos.GetY() + 10));
      floating->CalcWindowRect(&rect, 0);
      ::SetWindowPos(floating->GetHandle(), 0, rect.GetMinX(), rect.GetMinY(), 0, 0, kMoveOnly);
      info->m_Bar = FloatingDockBarOf(floating);
    } else {
      info->m_Bar = GetControlBar(info->m_BarID);
    }
    if (info->m_Bar) info->m_Bar->m_MRUWidth = info->m_MRUWidth;
  }
  // A pass of its own, so that floating frames exist and records have been matched to their bars
  // before the first SetBarInfo runs.
  for (uint32_t i = 0; i < count; ++i) {
    CControlBarInfo* info = state.m_BarInfos.GetAt(i);
    if (info->m_Bar) info->m_Bar->SetBarInfo(info, this);
  }
  for (uint32_t i = 0; i < count; ++i) {
    CControlBarInfo* info = state.m_BarInfos.GetAt(i);
    if (!info->m_Bar || !info->m_Floating) continue;
    // The cast holds because the first pass gave each floating record the dock bar of a floating
    // frame.
    auto* dockBar = static_cast<CDockBar*>(info->m_Bar.Get());
    // Frames are shown last, once their bars are in, and one without a visible bar stays hidden.
    if (dockBar->GetDockedVisibleCount() > 0) {
      if (CWindow* floating = dockBar->GetParent()) {
        floating->RecalcLayout(true);
        floating->Show(true);
      }
    }
  }
  DelayRecalcLayout(true);
}

void CFrameWindow::NotifyFloatingWindows(uint32_t flags) {
  // A child frame acts as the parent itself; any other uses its top-level frame, and without one
  // there is nobody to tell.
  CWindow* parent = (GetStyle() & WS_CHILD) ? this : GetTopLevelFrame();
  if (!parent) return;
  if (flags & (kFloatActivate | kFloatDeactivate)) {
    // If both flags are set, deactivation wins. The flag is up only while WM_NCACTIVATE is being
    // sent, so it has to be taken down straight after.
    if (!(flags & kFloatDeactivate) && ::IsWindowEnabled(parent->GetHandle()) && parent != this) {
      SelectFlag(kNoActivationRules);
      parent->SendMessageW(WM_NCACTIVATE, 1, 0);
      UnselectFlag(kNoActivationRules);
    } else {
      parent->SendMessageW(WM_NCACTIVATE, 0, 0);
    }
  }
  const HWND parentHandle = parent->GetHandle();
  // The desktop's children are the top-level windows. Each is followed up through its parents or
  // owners, so a floating frame owned by the parent matches one step up. The climb starts at the
  // window itself, so a top-level parent gets the message too.
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top; top = ::GetWindow(top, GW_HWNDNEXT)) {
    for (HWND up = top; up; up = ParentOrOwner(up)) {
      if (up == parentHandle) {
        ::SendMessageW(top, kFloatStatusMessage, flags, 0);
        // Ends the climb at the first match, so that a window is told once.
        break;
      }
    }
  }
}

}  // namespace gnx
