// The remembered places of a dockable bar.
#include "gnx/dock_context.h"

#include "gnx/canvas.h"
#include "gnx/dock_bar.h"
#include "gnx/frame_window.h"

namespace gnx {

CDockContext::CDockContext(CControlBar* bar) : m_Bar(bar), m_DockSite(bar ? bar->m_DockSite.Get() : nullptr) {
  const uint32_t style = bar ? bar->GetBarStyle() : 0;
  if (style & CControlBar::BarSizeDynamic)
    m_MRUFloatStyle = style & (CControlBar::BarAlignTop | CControlBar::BarSizeDynamic);
  else if (style & CControlBar::BarOrientHorz)
    m_MRUFloatStyle = CControlBar::BarAlignTop | (style & CControlBar::BarFloatMulti);
  else
    m_MRUFloatStyle = CControlBar::BarAlignLeft | (style & CControlBar::BarFloatMulti);
}

CDockContext::~CDockContext() {
  if (CControlBar* bar = m_Bar.Get())
    if (CDockBar* dockBar = bar->m_DockBar.Get()) dockBar->RemoveControlBar(bar, -1, 0);
}

}  // namespace gnx
