#include "gdi/object.h"

#include "platform/gdi/object.h"

namespace platform {

HandleKind GdiKindOf(uint32_t handle) {
  static constexpr HandleKind kKinds[] = {HandleKind::kDC,    HandleKind::kBitmap,
                                          HandleKind::kPen,   HandleKind::kBrush,
                                          HandleKind::kFont,  HandleKind::kRegion,
                                          HandleKind::kPalette};
  for (HandleKind kind : kKinds)
    if (LookupHandle(handle, kind)) return kind;
  return HandleKind::kOther;
}

}  // namespace platform

BOOL DeleteObject(HGDIOBJ object) {
  using platform::HandleKind;
  const HandleKind kind = platform::GdiKindOf(object);
  if (kind == HandleKind::kOther || kind == HandleKind::kDC) return FALSE;
  auto gdi = platform::LookupAs<platform::GdiObject>(object, kind);
  if (!gdi || gdi->is_stock() || gdi->selections() > 0) return FALSE;
  platform::CloseHandleEntry(object);
  return TRUE;
}
