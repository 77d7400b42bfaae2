// The command-bar calls on the shell's menu bar.
#include <algorithm>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/menu_bar.h"
#include "platform/painting.h"
#include "platform/window_position.h"

namespace platform {
namespace {

int ButtonCount(HWND tool_bar) { return static_cast<int>(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0)); }

}  // namespace
}  // namespace platform

// With no module, id is itself a bitmap handle; otherwise it names a bitmap resource. Returns the
// tool bar's answer, the index of the first added image, or -1 on failure.
int CommandBar_AddBitmap(HWND bar, HINSTANCE module, int id, int count, int cx, int cy) {
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  if (tool_bar == 0 || count <= 0) return -1;
  const HBITMAP images = module == 0 ? static_cast<HBITMAP>(id) : LoadBitmapW(module, MAKEINTRESOURCEW(id));
  if (images == 0) return -1;
  // The size must be set before the bitmap is added, since the tool bar cuts the strip into images
  // by it.
  if (cx > 0 && cy > 0) SendMessageW(tool_bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
  TBADDBITMAP add{0, static_cast<UINT_PTR>(images)};
  return static_cast<int>(SendMessageW(tool_bar, TB_ADDBITMAP, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(&add)));
}

HWND CommandBar_InsertComboBox(HWND bar, HINSTANCE module, int width, UINT style, WORD id,
                               WORD index) {
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  if (tool_bar == 0 || width <= 0) return 0;
  // An index past the end appends: 9 on a bar of 3 buttons becomes 3.
  const int at = std::min<int>(index, platform::ButtonCount(tool_bar));
  // Created with height 0; the real place is known only once its slot is in the bar.
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, 0,
                               tool_bar, static_cast<HMENU>(id), module, nullptr);
  if (combo == 0) return 0;
  // The combo box sits on a separator of its width that names it.
  TBBUTTON slot{};
  // For a separator, iBitmap is the width in pixels and not an image index.
  slot.iBitmap = width;
  slot.idCommand = id;
  slot.fsState = TBSTATE_ENABLED;
  slot.fsStyle = TBSTYLE_SEP;
  slot.dwData = static_cast<DWORD_PTR>(combo);
  if (!SendMessageW(tool_bar, TB_INSERTBUTTONW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&slot))) {
    // Without a slot the combo box would float over the buttons, so it goes too.
    DestroyWindow(combo);
    return 0;
  }
  RECT r{};
  // Asked after the insertion, because the slot's left edge depends on the buttons before it.
  SendMessageW(tool_bar, TB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r));
  MoveWindow(combo, r.left, r.top, width, r.bottom - r.top, TRUE);
  return combo;
}

HMENU CommandBar_GetMenu(HWND bar, WORD button) {
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  if (tool_bar == 0) return 0;
  // Callers may pass the menu bar or its tool bar; the message below must go to the menu bar, so a
  // tool bar is traded for its parent. The next check confirms that this parent really owns the
  // tool bar.
  const HWND menu_bar = tool_bar == bar ? GetParent(tool_bar) : bar;
  if (platform::MenuBarToolBar(menu_bar) != tool_bar) return 0;
  // The button is checked for range only; the message carries no index.
  if (button >= platform::ButtonCount(tool_bar)) return 0;
  return static_cast<HMENU>(SendMessageW(menu_bar, SHCMBM_GETMENU, 0, 0));
}

BOOL CommandBar_DrawMenuBar(HWND bar, WORD button) {
  const HWND tool_bar = platform::MenuBarToolBar(bar);
  if (tool_bar == 0) return FALSE;
  RECT r{};
  // Repaints one button if its rectangle can be had, otherwise the whole bar.
  if (button < platform::ButtonCount(tool_bar) &&
      SendMessageW(tool_bar, TB_GETITEMRECT, button, reinterpret_cast<LPARAM>(&r)))
    InvalidateRect(tool_bar, &r, TRUE);
  else
    InvalidateRect(tool_bar, nullptr, TRUE);
  // Paints now, so the change is visible before the call returns.
  UpdateWindow(tool_bar);
  return TRUE;
}
