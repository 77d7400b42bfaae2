#include "gnx/bitmap.h"

#include <iterator>

#include "drawing/device.h"
#include "gnx/modificator.h"
#include "platform/gdi/blit.h"

namespace gnx {

GNX_MEMBER_TABLE(CBitmap) {
  static const TMemberOffset k[] = {GNX_MEMBER(CBitmap, m_Handle), GNX_MEMBER(CBitmap, m_Attached)};
  return {k, 2};
}

uint32_t CBitmap::GetRopCode(TRop rop) {
  static constexpr uint32_t kCodes[] = {SRCCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS, SRCAND, SRCINVERT};
  return rop >= 0 && rop < static_cast<int32_t>(std::size(kCodes)) ? kCodes[rop] : SRCCOPY;
}

CBitmap::~CBitmap() {
  if (!m_Attached) graphics::DeleteMade(m_Handle);
}

void CBitmap::Clear() {
  if (!m_Attached) graphics::DeleteMade(m_Handle);
  m_Attached = false;
  m_Handle = 0;
}

void CBitmap::AttachHandle(uint32_t handle) {
  Clear();
  if (handle == 0) return;
  m_Handle = handle;
  m_Attached = true;
}

uint32_t CBitmap::DetachHandle() {
  CModificator guard(this);
  const uint32_t handle = m_Handle;
  m_Handle = 0;
  m_Attached = false;
  return handle;
}

}  // namespace gnx
