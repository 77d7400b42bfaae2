// CMenu: one platform menu handle as a kernel object, found again from a handle the
// platform reports (menu messages, sub-menus, command-bar menus).
//
// The menu map (created by InitializeLibrary) binds each attached handle to exactly one
// object and holds that object counted, so an object attached to a handle lives at
// least as long as the binding; hold menu objects in CPtr. Attaching, detaching and
// destroying a CMenu never destroy its platform menu: only DestroyMenu (and DeleteMenu
// for a sub-menu) do. When the library shuts down, every object still bound is detached
// first, so the platform menus survive for whoever made them (a menu bar, a parent
// menu). User-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/string.h"
#include "platform/controls.h"
#include "platform/menu.h"

namespace gnx {

class CBitmap;

class CMenu : public CAnyObject {
 public:
  // Holds no menu.
  CMenu();
  // Bound to its handle: detached (the platform menu stays). Otherwise the platform
  // menu it still names is destroyed. Nothing at all once the library has shut down.
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // Owner-drawn items of the menu; the base draws and measures nothing (false).
  virtual bool DrawItem(DRAWITEMSTRUCT* item);
  virtual bool MeasureItem(MEASUREITEMSTRUCT* item);

  // --- handle management ---
  // The object bound to the handle, or null.
  static CMenu* FromHandle(HMENU menu);
  // False for 0, changing nothing. Otherwise moves the binding: the handle's previous
  // object and this object's previous handle are detached first.
  bool Attach(HMENU menu);
  // Ends the binding; the platform menu is not destroyed.
  void Detach();
  // Detaches and destroys the platform menu; false when the object holds none.
  bool DestroyMenu();
  // True for every handle that is not 0.
  static bool IsValidMenu(HMENU menu);
  HMENU GetHandle() const { return m_Handle; }
  // 0 for a null object.
  static HMENU GetHandle(const CMenu* menu) { return menu ? menu->m_Handle : 0; }

  // --- creation ---
  // An empty menu bar or pop-up menu, attached.
  bool CreateMenu();
  bool CreatePopupMenu();
  // The named menu of the window library's module in the user's language; the system
  // layer loads no menus, so this is false. unused has no effect.
  bool LoadMenuW(const char16_t* name, int32_t unused);

  // --- items (the platform's answers) ---
  bool AddMenu(uint32_t flags, uint32_t id, const char16_t* text);
  // The bitmap forms add MF_BITMAP and pass the bitmap's handle (0 for null).
  bool AddMenu(uint32_t flags, uint32_t id, CBitmap* bitmap);
  bool InsertMenuW(uint32_t position, uint32_t flags, uint32_t id, const char16_t* text);
  bool InsertMenuW(uint32_t position, uint32_t flags, uint32_t id, CBitmap* bitmap);
  // Through the toolkit's substitute (delete and insert again).
  bool ModifyMenu(uint32_t position, uint32_t flags, uint32_t id, const char16_t* text);
  bool ModifyMenu(uint32_t position, uint32_t flags, uint32_t id, CBitmap* bitmap);
  // DeleteMenu destroys an item's sub-menu; RemoveMenu keeps it.
  bool DeleteMenu(uint32_t position, uint32_t flags);
  bool RemoveMenu(uint32_t position, uint32_t flags);
  // The previous state.
  uint32_t CheckMenuItem(uint32_t id, uint32_t check);
  uint32_t EnableMenuItem(uint32_t id, uint32_t enable);
  bool CheckMenuRadioItem(uint32_t first, uint32_t last, uint32_t item, uint32_t flags);
  uint32_t GetMenuItemCount();
  uint32_t GetMenuState(uint32_t id, uint32_t flags);
  // The command id at position, read through the item information.
  uint32_t GetMenuItemID(int position);
  int GetMenuString(uint32_t id, char16_t* buffer, int size, uint32_t flags);
  // The item's text into text (emptied when the item has none); its length.
  int GetMenuString(uint32_t id, CString& text, uint32_t flags);
  bool GetMenuItemInfoW(uint32_t item, MENUITEMINFOW* info, bool byPosition);
  bool SetMenuItemInfoW(uint32_t item, MENUITEMINFOW* info, bool byPosition);
  // The object of the sub-menu at position; made and attached when none is bound (the
  // menu map holds it from then on). A position without a sub-menu gives a new object
  // that holds no menu.
  CMenu* GetSubMenu(int position);

 private:
  HMENU m_Handle;
  bool m_Dying;  // the destructor runs: the map's hold lets go without freeing
};

}  // namespace gnx
