// Menu handles and their items.
#include "menu_model.h"

#include <algorithm>

#include "platform/utf16.h"

namespace platform {
namespace {

// The flag bits kept in an item's state; ItemFrom puts the kind of item in type instead.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

HMENU NewMenu(bool popup) { return RegisterHandle(std::make_shared<Menu>(popup)); }

// The item at position or with id (searching sub-menus first found), with the menu
// that holds it.
struct Found {
  // Shared ownership keeps the menu object alive while index is in use. The index holds only until
  // the items change, so callers keep MenuLock from Locate to their last use.
  std::shared_ptr<Menu> menu;
  size_t index = 0;
};
// The caller must hold MenuLock. By position only this menu is looked at; by id its own commands
// come first, then its sub-menus in order, each searched to its full depth. The depth limit ends
// the search when a menu hangs inside itself. out is written only on success.
bool Locate(HMENU handle, UINT item, bool by_position, Found* out, int depth = 0) {
  std::shared_ptr<Menu> m = FindMenu(handle);
  if (!m || depth > 16) return false;
  if (by_position) {
    if (item >= m->items.size()) return false;
    *out = {m, item};
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    // Separators and sub-menu items are passed over, since their id is often 0 and would answer a
    // search for command 0.
    if (m->items[i].submenu == 0 && m->items[i].id == item && !(m->items[i].type & MFT_SEPARATOR)) {
      *out = {m, i};
      return true;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].submenu != 0 && Locate(m->items[i].submenu, item, false, out, depth + 1)) return true;
  }
  // A sub-menu item can be named by its handle as its id.
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (m->items[i].submenu == item) {
      *out = {m, i};
      return true;
    }
  }
  return false;
}

// The meaning of item and text depends on flags: item is a menu handle with MF_POPUP and a command
// id otherwise.
MenuItem ItemFrom(UINT flags, UINT_PTR item, LPCWSTR text) {
  MenuItem it;
  it.state = flags & kStateBits;
  // An owner-drawn separator is measured and drawn by the owner like other items.
  it.type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_RADIOCHECK);
  if (flags & MF_OWNERDRAW) {
    // For an owner-drawn item the pointer is the owner's own value and is stored without being
    // read as a string.
    it.data = reinterpret_cast<ULONG_PTR>(text);
  } else if (flags & MF_BITMAP) {
    // The bitmap handle travels in the pointer argument, so it is converted back and not read as
    // text.
    it.bitmap = static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(text));
  } else if (text != nullptr && !(flags & MF_SEPARATOR)) {
    it.text = text;
  }
  if (flags & MF_POPUP) it.submenu = static_cast<HMENU>(item);
  else it.id = static_cast<UINT>(item);
  return it;
}

// Without MF_BYPOSITION, position is a command id and the new item goes in front of that command.
// Nothing is inserted when the id is not found or when a pop-up's handle is not a menu.
bool Insert(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  std::lock_guard<std::mutex> guard(MenuLock());
  std::shared_ptr<Menu> m = FindMenu(menu);
  if (!m) return false;
  if ((flags & MF_POPUP) && !FindMenu(static_cast<HMENU>(item))) return false;
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    // A position at or past the end appends: position 5 in a menu of 3 items leaves at as 3.
    if (position < m->items.size()) at = position;
  } else if (position != static_cast<UINT>(-1)) {
    Found f;
    if (!Locate(menu, position, false, &f)) return false;
    // The command may have been found in a sub-menu, so the item goes into the menu that holds it,
    // not necessarily the one passed in.
    f.menu->items.insert(f.menu->items.begin() + static_cast<long>(f.index), ItemFrom(flags, item, text));
    return true;
  }
  m->items.insert(m->items.begin() + static_cast<long>(at), ItemFrom(flags, item, text));
  return true;
}

// The handle is closed before the sub-menus are visited; gone keeps the object, and so its items,
// alive for the loop.
void DestroyTree(HMENU menu, int depth) {
  std::shared_ptr<HandleObject> gone = CloseHandleEntry(menu);
  auto m = std::static_pointer_cast<Menu>(gone);
  if (!m || m->kind() != HandleKind::kMenu || depth > 16) return;
  for (const MenuItem& it : m->items) {
    if (it.submenu != 0) DestroyTree(it.submenu, depth + 1);
  }
}

// DeleteMenu and RemoveMenu share this and differ only in destroy: without it the sub-menu is
// detached but its handle stays open for the caller.
bool Take(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU sub = 0;
  {
    std::lock_guard<std::mutex> guard(MenuLock());
    Found f;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &f)) return false;
    // The handle is copied out before erase, which destroys the item holding it.
    sub = f.menu->items[f.index].submenu;
    f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
  }
  if (destroy && sub != 0) DestroyMenu(sub);
  return true;
}

}  // namespace

std::mutex& MenuLock() {
  // Allocated once and never freed, so the lock still exists while other static objects are
  // destroyed at exit.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::shared_ptr<Menu> FindMenu(HMENU menu) { return LookupAs<Menu>(menu, HandleKind::kMenu); }

}  // namespace platform

HMENU CreateMenu() { return platform::NewMenu(false); }
HMENU CreatePopupMenu() { return platform::NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  // Checked first so that a handle of another kind is refused and not closed by DestroyTree.
  if (!platform::FindMenu(menu)) return FALSE;
  platform::DestroyTree(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return platform::FindMenu(menu) != nullptr; }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
  // The position -1 is the largest UINT, past the end of the items, so Insert appends.
  return platform::Insert(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  return platform::Insert(menu, position, flags, item, text);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, position, (flags & MF_BYPOSITION) != 0, &f)) return FALSE;
  // The whole item is replaced, so a check mark or owner data not given again in flags and text is
  // lost.
  f.menu->items[f.index] = platform::ItemFrom(flags, item, text);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return platform::Take(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return platform::Take(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  // -1 means not found; otherwise the answer is MF_CHECKED or 0, as it was before the change.
  if (!platform::Locate(menu, item, (flags & MF_BYPOSITION) != 0, &f)) return static_cast<DWORD>(-1);
  platform::MenuItem& it = f.menu->items[f.index];
  const DWORD previous = it.state & MF_CHECKED;
  it.state = (it.state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, item, (flags & MF_BYPOSITION) != 0, &f)) return -1;
  platform::MenuItem& it = f.menu->items[f.index];
  // Both bits are replaced together, so flags with neither of them enable the item. The old pair
  // is returned, and 0 means it was enabled.
  const UINT previous = it.state & (MF_GRAYED | MF_DISABLED);
  it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(previous);
}

// Works on this menu's own items only, with first and last included. For the range 10 to 12 and
// item 11, it unchecks 10 and 12 and checks 11. If item is not in the range, the range ends up
// unchecked and the result is FALSE.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT item, UINT flags) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  std::shared_ptr<platform::Menu> m = platform::FindMenu(menu);
  if (!m) return FALSE;
  const bool by_position = (flags & MF_BYPOSITION) != 0;
  bool found = false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    platform::MenuItem& it = m->items[i];
    const UINT key = by_position ? static_cast<UINT>(i) : it.id;
    if (key < first || key > last || it.submenu != 0) continue;
    if (key == item) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return found ? TRUE : FALSE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, item, (flags & MF_BYPOSITION) != 0, &f)) return static_cast<UINT>(-1);
  const platform::MenuItem& it = f.menu->items[f.index];
  UINT answer = it.state | it.type;
  if (it.submenu != 0) {
    auto sub = platform::FindMenu(it.submenu);
    // The item count of a sub-menu sits above the low byte: 3 items add 0x300. A sub-menu whose
    // handle is no longer a menu counts as 0.
    answer |= MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
  }
  return answer;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  auto m = platform::FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  auto m = platform::FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const platform::MenuItem& it = m->items[static_cast<size_t>(position)];
  // A sub-menu item has no command id to report, so it gives -1 just as a bad position does.
  return it.submenu != 0 ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  auto m = platform::FindMenu(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
  return m->items[static_cast<size_t>(position)].submenu;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags) {
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, item, (flags & MF_BYPOSITION) != 0, &f)) return 0;
  const std::u16string& text = f.menu->items[f.index].text;
  // Without a usable buffer the call answers the text's length in UTF-16 units, not counting the
  // terminating zero.
  if (buffer == nullptr || capacity <= 0) return static_cast<int>(text.size());
  return static_cast<int>(platform::Utf16Copy(buffer, static_cast<size_t>(capacity), text.c_str()));
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, MENUITEMINFOW* info) {
  if (info == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, item, by_position != 0, &f)) return FALSE;
  const platform::MenuItem& it = f.menu->items[f.index];
  // Only the fields named in fMask are written; the others keep what the caller had in them.
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.submenu;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_TYPE) {
    info->fType = it.type;
    if ((it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) == 0) {
      if (info->dwTypeData != nullptr && info->cch > 0) {
        platform::Utf16Copy(info->dwTypeData, info->cch, it.text.c_str());
      }
      // On entry cch is the buffer's capacity, so it is overwritten only after the copy. It then
      // holds the full length even if the buffer was null or too small, which lets a caller ask
      // for the size first.
      info->cch = static_cast<UINT>(it.text.size());
    } else if ((it.type & MFT_BITMAP) != 0) {
      info->dwTypeData = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(it.bitmap));
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info) {
  if (info == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(platform::MenuLock());
  platform::Found f;
  if (!platform::Locate(menu, item, by_position != 0, &f)) return FALSE;
  platform::MenuItem& it = f.menu->items[f.index];
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.submenu = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if (info->fMask & MIIM_TYPE) {
    // The type is replaced as a whole, so a radio mark stays only if fType repeats it.
    it.type = info->fType;
    if ((it.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP)) == 0) it.text = info->dwTypeData ? info->dwTypeData : u"";
    if (it.type & MFT_BITMAP) it.bitmap = static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(info->dwTypeData));
  }
  return TRUE;
}

// Inserts a bare item, then fills it in through SetMenuItemInfoW. Both calls take MenuLock
// themselves, so it must not be held here: the mutex is not recursive.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info) {
  if (info == nullptr) return FALSE;
  UINT flags = by_position ? MF_BYPOSITION : MF_BYCOMMAND;
  if (!InsertMenuW(menu, item, flags | ((info->fMask & MIIM_SUBMENU) && info->hSubMenu ? MF_POPUP : 0),
                   (info->fMask & MIIM_SUBMENU) && info->hSubMenu ? info->hSubMenu : info->wID, u"")) {
    return FALSE;
  }
  // The new item now stands where item was asked for; fill in the rest.
  if (!by_position) return SetMenuItemInfoW(menu, info->wID, FALSE, info);
  const int count = GetMenuItemCount(menu);
  // Insert appends when item is past the end, so the position is limited to the last one. With 4
  // items after the insertion, item 2 stays 2 and item 9 becomes 3.
  const UINT at = item < static_cast<UINT>(count) - 1 ? item : static_cast<UINT>(count - 1);
  return SetMenuItemInfoW(menu, at, TRUE, info);
}
