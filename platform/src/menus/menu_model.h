// Menus as the platform keeps them (internal): handle-table objects holding items.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/menu.h"

namespace platform {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_STRING, MFT_BITMAP, MFT_OWNERDRAW, MFT_SEPARATOR (+ MFT_RADIOCHECK)
  UINT state = 0;          // MFS_GRAYED, MFS_CHECKED, MFS_HILITE
  UINT id = 0;
  HMENU submenu = 0;
  ULONG_PTR data = 0;
  HBITMAP bitmap = 0;
  std::u16string text;
};

struct Menu : HandleObject {
  explicit Menu(bool popup) : HandleObject(HandleKind::kMenu), is_popup(popup) {}
  bool is_popup;
  std::vector<MenuItem> items;
};

// Menus are used by the UI thread; the lock keeps a stray caller from tearing one.
std::mutex& MenuLock();
std::shared_ptr<Menu> FindMenu(HMENU menu);

}  // namespace platform
