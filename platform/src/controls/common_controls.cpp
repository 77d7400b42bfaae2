/*
 * Gives the common controls two shared helpers, one for sending WM_NOTIFY and one for drawing a
 * label, and registers their window classes in a single pass per process.
 */
#include "platform/common_controls.h"

#include <mutex>

#include "controls/control_state.h"
#include "platform/gdi.h"

namespace platform {

LRESULT SendNotify(HWND hwnd, HWND target, UINT code, NMHDR* header) {
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  header->code = code;
  if (target == 0) target = GetParent(hwnd);
  if (target == 0) return 0;
  // SendMessageW returns only after the target has handled the message, so header may live on the
  // caller's stack.
  return SendMessageW(target, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void DrawLabel(HDC dc, const RECT& rect, const std::u16string& text) {
  if (text.empty()) return;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // A rect 20 pixels high and text 14 high put the text 3 pixels below the top.
  int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
  ExtTextOutW(dc, rect.left + 2, y, ETO_CLIPPED, &rect, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
}

void RegisterCommonControlClasses() {
  // Classes are registered for the whole process: once is enough, and a second
  // registration would only be refused.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterToolBarClass();
    RegisterStatusBarClass();
    RegisterProgressClass();
    RegisterTabControlClass();
    RegisterListViewClass();
    RegisterTreeViewClass();
  });
}

}  // namespace platform
