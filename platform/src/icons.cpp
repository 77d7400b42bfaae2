/*
 * Loads icons and cursors from module resources by name and destroys them again. Both loaders turn
 * the name into a resource key and leave decoding and registration to LoadModuleImage, and both
 * give 0 for a null or empty name. Cursors have a second source: a numeric name without a module
 * is tried as a system cursor first, and destroying one of those reports success while leaving it
 * in place.
 */
#include "platform/icons.h"

#include "platform/images.h"
#include "platform/resource_blob.h"

namespace platform {
HCURSOR SystemCursor(uint16_t id);  // system_images.cpp
bool IsSystemCursor(HCURSOR cursor);
}  // namespace platform

namespace {

platform::ResourceKey KeyOf(LPCWSTR name) {
  // The number test must come first: such a pointer carries the id in its own value and cannot be
  // read as a string.
  if (IS_INTRESOURCE(name))
    return platform::ResourceKey::Number(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
  return platform::ResourceKey::Text(std::u16string(name));
}

}  // namespace

HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
  if (name == nullptr || (!IS_INTRESOURCE(name) && name[0] == 0)) return 0;
  return platform::LoadModuleImage(module, platform::kResGroupIcon, KeyOf(name));
}

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
  if (name == nullptr || (!IS_INTRESOURCE(name) && name[0] == 0)) return 0;
  if (module == 0 && IS_INTRESOURCE(name)) {
    if (const HCURSOR system = platform::SystemCursor(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name))))
      return system;
  }
  return platform::LoadModuleImage(module, platform::kResGroupCursor, KeyOf(name));
}

BOOL DestroyIcon(HICON icon) { return platform::DestroyImage(icon, platform::HandleKind::kIcon) ? TRUE : FALSE; }

BOOL DestroyCursor(HCURSOR cursor) {
  if (platform::IsSystemCursor(cursor)) return TRUE;
  return platform::DestroyImage(cursor, platform::HandleKind::kCursor) ? TRUE : FALSE;
}
