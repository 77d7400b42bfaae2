// The platform's handle table.
//
// Windows, menus, modules, GDI objects, files and ports are named by 32-bit ids: 0 is
// null, and an id is never handed out twice within a run, so a stale handle names
// nothing. Objects are shared: a lookup keeps the object alive while the caller uses
// it, even if another thread closes the handle meanwhile. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

enum class HandleKind : uint8_t {
  kWindow, kMenu, kModule, kDC, kBitmap, kPen, kBrush, kFont, kRegion, kPalette,
  kIcon, kCursor, kImageList, kFile, kPort, kEvent, kThread, kFind, kResource, kOther,
};

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;
  HandleKind kind() const { return kind_; }

 private:
  HandleKind kind_;
};

// Registers object under a new id (never 0, never reused). REQUIRES: object != null.
uint32_t RegisterHandle(std::shared_ptr<HandleObject> object);

// The object behind handle, or null when the handle is 0, closed, or of another kind.
std::shared_ptr<HandleObject> LookupHandle(uint32_t handle, HandleKind kind);

// The object behind handle whatever its kind; null when the handle is 0 or closed.
std::shared_ptr<HandleObject> LookupAnyHandle(uint32_t handle);

// The kind of the object behind handle; kOther when the handle is 0 or closed.
HandleKind KindOfHandle(uint32_t handle);

template <class T>
std::shared_ptr<T> LookupAs(uint32_t handle, HandleKind kind) {
  return std::static_pointer_cast<T>(LookupHandle(handle, kind));
}

// Forgets handle; returns the object (null when unknown) so the caller may finish it.
std::shared_ptr<HandleObject> CloseHandleEntry(uint32_t handle);

// How many handles of kind are open now (stock objects included): tests compare it
// before and after to see that code gives back every object it made.
size_t CountHandles(HandleKind kind);

}  // namespace platform
