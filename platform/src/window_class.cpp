// Window classes and registered messages.
#include <map>
#include <mutex>

#include "case_fold.h"
#include "platform/utf16.h"
#include "window_tree.h"

namespace platform {
namespace {

// Process-wide tables, read and written under lock from whichever thread calls. Class atoms and
// message numbers count up separately, both from 0xC000.
struct ClassTable {
  std::mutex lock;
  ATOM next_atom = 0xC000;
  // (module, folded name) -> class; system classes under module 0 with system set.
  std::map<std::pair<HINSTANCE, std::u16string>, std::shared_ptr<WindowClass>> classes;
  std::map<std::u16string, UINT> messages;
  UINT next_message = 0xC000;
};

// The table is never deleted, so it stays usable while static objects are destroyed at exit.
ClassTable& Classes() {
  static ClassTable* table = new ClassTable;
  return *table;
}

// Copies the description into a new class, so the caller's strings need not outlive the call.
// Returns 0 without a procedure or a name, or when the key is taken.
ATOM Register(const WNDCLASSW* wc, bool system) {
  if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
      wc->lpszClassName[0] == 0) {
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->class_extra = wc->cbClsExtra < 0 ? 0 : wc->cbClsExtra;
  cls->window_extra = wc->cbWndExtra < 0 ? 0 : wc->cbWndExtra;
  cls->module = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  if (wc->lpszMenuName) cls->menu_name = wc->lpszMenuName;
  // CS_GLOBALCLASS makes an application's class a system one: it is filed under module 0, found
  // from every module, and refused by UnregisterClassW.
  cls->system = system || (wc->style & CS_GLOBALCLASS) != 0;
  ClassTable& t = Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  const HINSTANCE key_module = cls->system ? 0 : cls->module;
  auto key = std::make_pair(key_module, FoldCase(cls->name.c_str()));
  // A duplicate leaves the first class in place and uses up no atom.
  if (t.classes.count(key)) return 0;
  cls->atom = t.next_atom++;
  t.classes.emplace(key, cls);
  return cls->atom;
}

}  // namespace

// The module's own class wins over a system class of the same name. The fallback to module 0
// accepts system classes only, so an ordinary class registered with module 0 stays hidden from
// other modules.
std::shared_ptr<WindowClass> FindClass(HINSTANCE module, LPCWSTR name) {
  if (name == nullptr) return nullptr;
  ClassTable& t = Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  const std::u16string folded = FoldCase(name);
  auto it = t.classes.find({module, folded});
  if (it != t.classes.end() && !it->second->system) return it->second;
  it = t.classes.find({0, folded});
  if (it != t.classes.end() && (it->second->system || module == 0)) return it->second;
  return nullptr;
}

ATOM RegisterSystemClass(const WNDCLASSW* wc) { return Register(wc, true); }

}  // namespace platform

ATOM RegisterClassW(const WNDCLASSW* wc) { return platform::Register(wc, false); }

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE module) {
  if (name == nullptr) return FALSE;
  platform::ClassTable& t = platform::Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.classes.find({module, platform::FoldCase(name)});
  // CreateWindowExW raises live_windows and Forget lowers it; the class cannot go while the count
  // is above zero.
  if (it == t.classes.end() || it->second->system || it->second->live_windows > 0) return FALSE;
  t.classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE module, LPCWSTR name, WNDCLASSW* wc) {
  std::shared_ptr<platform::WindowClass> cls = platform::FindClass(module, name);
  // FindClass applies the same lookup order as window creation, so this describes the class that
  // CreateWindowExW would pick.
  if (!cls || wc == nullptr) return FALSE;
  wc->style = cls->style;
  wc->lpfnWndProc = cls->proc;
  wc->cbClsExtra = cls->class_extra;
  wc->cbWndExtra = cls->window_extra;
  wc->hInstance = cls->module;
  wc->hIcon = cls->icon;
  wc->hCursor = cls->cursor;
  wc->hbrBackground = cls->background;
  wc->lpszMenuName = cls->menu_name.empty() ? nullptr : cls->menu_name.c_str();
  wc->lpszClassName = cls->name.c_str();  // lives as long as the class
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
  platform::WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || !w->cls || buffer == nullptr || capacity <= 0) return 0;
  return static_cast<int>(
      platform::Utf16Copy(buffer, static_cast<size_t>(capacity), w->cls->name.c_str()));
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return 0;
  platform::ClassTable& t = platform::Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  // emplace keeps an existing entry, so a repeated name gets its first number back. The first name
  // gets 0xC000, a second one 0xC001, and the counter moves only when a name was added.
  auto [it, added] = t.messages.emplace(platform::FoldCase(name), t.next_message);
  if (added) ++t.next_message;
  return it->second;
}
