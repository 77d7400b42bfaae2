/*
 * Tells stock handles from made ones by comparing them with what the platform hands out, so that
 * DeleteMade can be called on either kind, and restores selections and mix modes when a scope
 * ends.
 */
#include "drawing/device.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/window_dc.h"
#include "platform/gdi/sys_color.h"

namespace gnx::graphics {

bool IsStockObject(uint32_t object) {
  // Answered before the loops, so a lookup that yields 0 cannot count as a match.
  if (object == 0) return false;
  for (int index = WHITE_BRUSH; index <= DEFAULT_PALETTE; ++index)
    if (GetStockObject(index) == object) return true;
  for (int index = 0; index < kSysColorCount; ++index)
    if (GetSysColorBrush(index) == object) return true;
  return false;
}

void DeleteMade(uint32_t object) {
  if (object != 0 && !IsStockObject(object)) DeleteObject(object);
}

CScopedSelect::CScopedSelect(uint32_t dc, uint32_t object) : m_Dc(dc), m_Previous(0) {
  if (dc != 0 && object != 0) m_Previous = SelectObject(dc, object);
}

CScopedSelect::~CScopedSelect() {
  // A 0 here means nothing was selected, through a zero argument or a failed SelectObject.
  if (m_Previous != 0) SelectObject(m_Dc, m_Previous);
}

CScopedRop2::CScopedRop2(uint32_t dc, int mode) : m_Dc(dc), m_Previous(0) {
  if (dc != 0) m_Previous = SetROP2(dc, mode);
}

CScopedRop2::~CScopedRop2() {
  if (m_Previous != 0) SetROP2(m_Dc, m_Previous);
}

CScreenDC::CScreenDC() : m_Dc(GetDC(0)) {}
CScreenDC::~CScreenDC() { ReleaseDC(0, m_Dc); }

}  // namespace gnx::graphics
