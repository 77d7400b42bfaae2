// Menus as kernel objects: the binding to platform menu handles through the menu map,
// and the item operations over the held menu.
#include "gnxforms/menu.h"

#include <vector>

#include "gnxforms/substitutes.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxsys/locale.h"
#include "gnxsys/module_resources.h"
#include "window/registries.h"

namespace gnx {

namespace {

// Pairs platform menu handles with CMenu objects through the shared menu map: the map holds the
// object, the object remembers its handle, and Attach and Detach change both sides together.
// Creating or loading a menu, or fetching a submenu not yet bound, ends in Attach; the item
// operations then pass the held handle to the platform. Once CWindow::ClearWindowMaps has dropped
// the map, Attach fails, lookups give null and the destructor returns early.
forms::TMenuMap* Map() { return forms::Registries().m_Menus.Get(); }

// A bitmap item carries its bitmap's handle where a text item carries its text.
LPCWSTR BitmapHandle(CBitmap* bitmap) {
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(bitmap ? bitmap->GetHandle() : 0));
}

}  // namespace

CMenu::CMenu() : m_Handle(0), m_Dying(false) {}

CMenu::~CMenu() {
  // Set before Detach, which then forgets its hold instead of releasing it and so does not start a
  // second destruction.
  m_Dying = true;
  forms::TMenuMap* map = Map();
  if (!map) return;
  // A bound object only unbinds and leaves the platform menu alive; to end that menu too,
  // DestroyMenu has to be called beforehand.
  if (m_Handle && map->GetAt(m_Handle).Get() == this) {
    Detach();
  } else {
    DestroyMenu();
  }
}

// False tells CWindow::OnDrawItem that nothing was drawn, so it offers the message to the item's
// window and then to Default.
bool CMenu::DrawItem(DRAWITEMSTRUCT*) { return false; }

bool CMenu::MeasureItem(MEASUREITEMSTRUCT*) { return false; }

// --- handle management ---

CMenu* CMenu::FromHandle(HMENU menu) {
  forms::TMenuMap* map = Map();
  return map && menu ? map->GetAt(menu).Get() : nullptr;
}

bool CMenu::Attach(HMENU menu) {
  forms::TMenuMap* map = Map();
  if (!menu || !map) return false;
  // Detaching may let go of the map's last hold on this object.
  CPtr<CMenu> self(this);
  // Both old pairings are undone before the new one is made, so a handle never has two objects.
  // Attaching the handle already held skips this step, then takes the entry out and puts it back.
  if (CMenu* other = FromHandle(menu); other && other != this) other->Detach();
  if (IsValidMenu(m_Handle)) Detach();
  map->SetAt(menu, self);
  m_Handle = menu;
  self.DoSetInstance(nullptr);  // the map holds it now
  return true;
}

void CMenu::Detach() {
  const HMENU menu = m_Handle;
  m_Handle = 0;
  forms::TMenuMap* map = Map();
  // The entry is removed only while it names this object; one that has passed to another object
  // stays.
  if (!map || !menu || map->GetAt(menu).Get() != this) return;
  // Taken before Delete, so the object outlives its map entry until the last step.
  CAnyPtr hold(map->GetAt(menu));
  map->Delete(menu);
  // Last: an object only the map held is freed here.
  if (m_Dying) {
    hold.DoSetInstance(nullptr);
  } else {
    hold.Remove();
  }
}

bool CMenu::DestroyMenu() {
  // Copied first, since Detach zeroes the member and may free this object.
  const HMENU menu = m_Handle;
  if (!menu) return false;
  Detach();
  return ::DestroyMenu(menu) != 0;
}

bool CMenu::IsValidMenu(HMENU menu) {
  if (menu) return true;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  return ::GetMenuItemInfoW(menu, 0, TRUE, &info) != 0;
}

// --- creation ---

bool CMenu::CreateMenu() { return Attach(::CreateMenu()); }

bool CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

bool CMenu::LoadMenuW(const char16_t* name, int32_t) {
  // The name is an integer resource id carried in a pointer, not text: only the low 16 bits count,
  // so 0x00010081 gives 0x81, which is 129.
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name) & 0xFFFF);
  return Attach(gnxsys::_LoadMenu(GetFormsModule(), id, gnxsys::CLocale::GetUserDefaultLanguage()));
}

// --- items ---

bool CMenu::AddMenu(uint32_t flags, uint32_t id, const char16_t* text) {
  return ::AppendMenuW(m_Handle, flags, id, text) != 0;
}

bool CMenu::AddMenu(uint32_t flags, uint32_t id, CBitmap* bitmap) {
  return ::AppendMenuW(m_Handle, flags | MF_BITMAP, id, BitmapHandle(bitmap)) != 0;
}

bool CMenu::InsertMenuW(uint32_t position, uint32_t flags, uint32_t id, const char16_t* text) {
  // The position is a command id unless the flags contain MF_BYPOSITION.
  return ::InsertMenuW(m_Handle, position, flags, id, text) != 0;
}

bool CMenu::InsertMenuW(uint32_t position, uint32_t flags, uint32_t id, CBitmap* bitmap) {
  return ::InsertMenuW(m_Handle, position, flags | MF_BITMAP, id, BitmapHandle(bitmap)) != 0;
}

bool CMenu::ModifyMenu(uint32_t position, uint32_t flags, uint32_t id, const char16_t* text) {
  return gnx::ModifyMenu(m_Handle, position, flags, id, text) != 0;
}

bool CMenu::ModifyMenu(uint32_t position, uint32_t flags, uint32_t id, CBitmap* bitmap) {
  return gnx::ModifyMenu(m_Handle, position, flags | MF_BITMAP, id, BitmapHandle(bitmap)) != 0;
}

bool CMenu::DeleteMenu(uint32_t position, uint32_t flags) { return ::DeleteMenu(m_Handle, position, flags) != 0; }

// Unlike DeleteMenu, this leaves a submenu opened by the item alive, so its handle can be used
// again.
bool CMenu::RemoveMenu(uint32_t position, uint32_t flags) { return ::RemoveMenu(m_Handle, position, flags) != 0; }

uint32_t CMenu::CheckMenuItem(uint32_t id, uint32_t check) { return ::CheckMenuItem(m_Handle, id, check); }

uint32_t CMenu::EnableMenuItem(uint32_t id, uint32_t enable) {
  // The platform answers -1 for an item that does not exist, which comes out here as 0xFFFFFFFF;
  // otherwise it is the previous state.
  return static_cast<uint32_t>(::EnableMenuItem(m_Handle, id, enable));
}

bool CMenu::CheckMenuRadioItem(uint32_t first, uint32_t last, uint32_t item, uint32_t flags) {
  return ::CheckMenuRadioItem(m_Handle, first, last, item, flags) != 0;
}

uint32_t CMenu::GetMenuItemCount() { return static_cast<uint32_t>(gnx::GetMenuItemCount(m_Handle)); }

uint32_t CMenu::GetMenuState(uint32_t id, uint32_t flags) { return gnx::GetMenuState(m_Handle, id, flags); }

uint32_t CMenu::GetMenuItemID(int position) { return CeGetMenuItemID(m_Handle, position); }

int CMenu::GetMenuString(uint32_t id, char16_t* buffer, int size, uint32_t flags) {
  return ::GetMenuStringW(m_Handle, id, buffer, size, flags);
}

int CMenu::GetMenuString(uint32_t id, CString& text, uint32_t flags) {
  // Without a buffer the call only reports the length, excluding the terminator: "Open" gives 4,
  // so five characters are reserved below.
  const int length = ::GetMenuStringW(m_Handle, id, nullptr, 0, flags);
  if (length < 1) {
    text.Clear();
    return length;
  }
  // The string's own buffer is read-only: read into a temporary one, then replace.
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, 0);
  ::GetMenuStringW(m_Handle, id, buffer.data(), length + 1, flags);
  text.SetBuffer(buffer.data());
  text.Modify();
  return length;
}

bool CMenu::GetMenuItemInfoW(uint32_t item, MENUITEMINFOW* info, bool byPosition) {
  return ::GetMenuItemInfoW(m_Handle, item, byPosition ? TRUE : FALSE, info) != 0;
}

bool CMenu::SetMenuItemInfoW(uint32_t item, MENUITEMINFOW* info, bool byPosition) {
  return ::SetMenuItemInfoW(m_Handle, item, byPosition ? TRUE : FALSE, info) != 0;
}

CMenu* CMenu::GetSubMenu(int position) {
  const HMENU sub = ::GetSubMenu(m_Handle, position);
  // Looking in the map first keeps one object per submenu handle. A new object is held by the map
  // after Attach, so callers borrow the pointer.
  if (CMenu* bound = FromHandle(sub)) return bound;
  auto* made = new CMenu;
  made->Attach(sub);
  return made;
}

// --- the window's menus ---

CMenu* CWindow::GetContextMenu() {
  // Made on first request and without a handle, which the caller has yet to create or attach.
  if (!m_ContextMenu) m_ContextMenu = new CMenu;
  return m_ContextMenu.Get();
}

int32_t CWindow::PopupMenu(CMenu* menu, int x, int y, uint32_t flags, const TPMPARAMS*) {
  // The caller gives client coordinates, while the platform tracks pop-ups in screen coordinates.
  POINT point{x, y};
  ::ClientToScreen(m_Handle, &point);
  // Kept until the next pop-up, so the menu lives while it is shown.
  FormsModuleState().m_PopupMenu = menu;
  return ::TrackPopupMenuEx(CMenu::GetHandle(menu), flags, point.x, point.y, m_Handle, nullptr);
}

}  // namespace gnx
