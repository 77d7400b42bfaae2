// The window layout as far as the window core needs it: the owner and the focus id.
#include "gnx/win_layout.h"

#include "gnx/window.h"

namespace gnx {

void CWinLayout::Init(CWindow* owner) {
  if (!owner || !owner->GetLayoutMap()) return;
  m_Owner = owner;
}

void CWinLayout::CalcLayout(const TLongRect&) {}

void CWinLayout::CalcLayout(int32_t width, int32_t height) { CalcLayout(TLongRect(0, 0, width, height)); }

void CWinLayout::SetWindowPositions() {}

void CWinLayout::Recalculate() {
  if (m_Owner && m_Owner->IsValidWindow()) CalcLayout(m_Owner->GetClientWidth(), m_Owner->GetClientHeight());
}

}  // namespace gnx
