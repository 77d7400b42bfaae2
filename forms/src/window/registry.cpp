// The window core's registries: handle and attached maps, the top-level list, the main
// and pending windows, and their release at shutdown.
#include <vector>

#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "window/registries.h"

namespace gnx {

namespace forms {

// Owns the single process-wide set of registries and the rules for entering and leaving them.
// Lookups return borrowed pointers, while the maps, the list and the main window entry hold their
// objects. Removal follows one order: take a hold, delete the entry, then release the hold, since
// the release may run a destructor that looks at the same registry. ClearWindowMaps applies this
// to everything at shutdown, after which lookups find no map and return null.
TRegistries& Registries() {
  static TRegistries registries;
  return registries;
}

void DeleteFromMap(TWindowMap* map, HWND hwnd) {
  if (!map || !map->IsExistKey(hwnd)) return;
  // Without this hold, Delete could free the window while the map is still being changed.
  CAnyPtr hold(map->GetAt(hwnd));
  map->Delete(hwnd);
  ReleaseHold(hold);
}

namespace {

// Empties the map first and only then lets go of what it held, so that a destructor
// that runs meanwhile finds its entry gone.
template <class M, class Release>
void EmptyMap(M* map, Release release) {
  if (!map) return;
  std::vector<CAnyPtr> holds;
  holds.reserve(map->GetCount());
  for (uint32_t i = 0; i < map->GetCount(); ++i) holds.emplace_back(map->GetValueAt(i));
  map->Clear();
  for (CAnyPtr& hold : holds) release(hold);
}

void ReleaseWindow(CAnyPtr& hold) { ReleaseHold(hold); }
// The map's entry is gone already: Detach only forgets the handle, so the destructor
// leaves the platform menu to whoever made it.
void ReleaseMenu(CAnyPtr& hold) {
  // With its handle at zero, the destructor reaches DestroyMenu, which returns false before
  // touching the platform.
  if (auto* menu = static_cast<CMenu*>(hold.DoGetInstance())) menu->Detach();
  hold.Remove();
}

}  // namespace
}  // namespace forms

void ReleaseHold(CAnyPtr& hold) {
  // The hold is untyped, so it must refer to a CWindow; menus go through ReleaseMenu instead.
  auto* window = static_cast<CWindow*>(hold.DoGetInstance());
  if (window && window->m_Dying) {
    // Forgets the pointer without releasing it, because the object is already being destroyed.
    hold.DoSetInstance(nullptr);
  } else {
    hold.Remove();
  }
}

void CWindow::AddToHandlesMap(HWND hwnd, CWindow* window) {
  forms::TWindowMap* map = forms::Registries().m_Handles;
  // The first entry wins: adding another window for the same handle changes nothing until the old
  // entry is deleted.
  if (!map || map->GetAt(hwnd)) return;
  map->SetAt(hwnd, CPtr<CWindow>(window));
}

void CWindow::AddToAttachedMap(HWND hwnd, CWindow* window) {
  forms::TWindowMap* map = forms::Registries().m_Attached;
  if (!map || map->GetAt(hwnd)) return;
  map->SetAt(hwnd, CPtr<CWindow>(window));
}

CWindow* CWindow::FromHandle(HWND hwnd) {
  forms::TWindowMap* map = forms::Registries().m_Handles;
  // A handle whose window is gone gives null even if its entry is still in the map.
  if (!map || !::IsWindow(hwnd)) return nullptr;
  return map->GetAt(hwnd).Get();
}

CWindow* CWindow::AttachedFromHandle(HWND hwnd) {
  forms::TWindowMap* map = forms::Registries().m_Attached;
  if (!map || !::IsWindow(hwnd)) return nullptr;
  return map->GetAt(hwnd).Get();
}

void CWindow::AddToTopLevelWindows(CWindow* window) {
  CPtrArray<CWindow>* list = forms::Registries().m_TopLevel;
  // Each window is listed once, so a single removal is enough.
  if (!list || !window || list->IsExist(window)) return;
  list->Append(window);
}

void CWindow::DeleteFromTopLevelWindows(CWindow* window) {
  CPtrArray<CWindow>* list = forms::Registries().m_TopLevel;
  if (!list || !window || !list->IsExist(window)) return;
  CAnyPtr hold(window);
  list->Remove(window);
  ReleaseHold(hold);
}

bool CWindow::IsInTopLevelWindows(const CWindow* window) {
  CPtrArray<CWindow>* list = forms::Registries().m_TopLevel;
  return list && window && list->IsExist(const_cast<CWindow*>(window));
}

void CWindow::SetMainWnd(CWindow* window) { forms::Registries().m_MainWindow = window; }

CWindow* CWindow::GetMainWnd() { return forms::Registries().m_MainWindow.Get(); }

// This is a copy of the record that SendChildNotifyLastMsg reflects, so later messages do not
// change it.
MSG CWindow::GetLastSentMessage() { return forms::Registries().m_Current; }

void CWindow::ClearWindowMaps() {
  forms::TRegistries& r = forms::Registries();
  TFormsModuleState& state = FormsModuleState();
  for (CPtr<CControlBar>& bar : state.m_Bars) ReleaseHold(bar);

  forms::EmptyMap(r.m_Handles.Get(), forms::ReleaseWindow);
  forms::EmptyMap(r.m_Attached.Get(), forms::ReleaseWindow);
  forms::EmptyMap(r.m_Menus.Get(), forms::ReleaseMenu);
  if (CPtrArray<CWindow>* list = r.m_TopLevel) {
    std::vector<CAnyPtr> holds;
    for (uint32_t i = 0; i < list->GetCount(); ++i) holds.emplace_back(list->GetAt(i));
    list->Clear();
    for (CAnyPtr& hold : holds) ReleaseHold(hold);
  }

  // The registries are dropped only after they were emptied, so destructors run above still find
  // them in place. Menus freed from here on, such as the last pop-up, find no map and return
  // early.
  r.m_Handles.Remove();
  r.m_Attached.Remove();
  r.m_Menus.Remove();
  ReleaseHold(r.m_MainWindow);
  state.m_PopupMenu.Remove();
  r.m_TopLevel.Remove();
  ReleaseHold(state.m_CommandBar);
  if (r.m_Pending) ReleaseHold(r.m_Pending);
  if (state.m_ReleaseGridImages) state.m_ReleaseGridImages();
}

}  // namespace gnx
