// The command-update objects: menu items and control windows, and tool-bar buttons.
#include "gnxforms/cmd_ui.h"

#include "gnxforms/substitutes.h"
#include "gnxforms/tool_bar.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/focus.h"

namespace gnx {

namespace {

// Routes a command update to a target and applies the answer to a menu item, a control window or a
// tool-bar button. DoUpdate passes the object itself through the target's OnCmdMsg, where Enable,
// SetCheck or SetText can be called on it; these try the menu first and the control window second.
// Enable leaves its mark in m_EnableChanged, which tells DoUpdate whether it still has to settle
// the enabled state itself.
constexpr UINT kMenuEnabled = MF_BYPOSITION;
constexpr UINT kMenuGrayed = MF_BYPOSITION | MF_GRAYED;
constexpr UINT kMenuChecked = MF_BYPOSITION | MF_CHECKED;
// Bitmap, owner-draw and separator bits of an item's state.
constexpr UINT kNonStringBits = 0x904;
constexpr UINT kButtonCode = 0x2000;  // the dialog-code answer of a button

}  // namespace

bool CCmdUI::DoUpdate(CWindow* target, int disableIfNoHandler) {
  // An id of 0 or with a low word of 0xFFFF, such as 0x1FFFF, counts as handled without any
  // routing.
  if (m_ID == 0 || (m_ID & 0xFFFF) == 0xFFFF) return true;
  m_EnableChanged = 0;
  const bool handled = target->OnCmdMsg(m_ID, -1, this, nullptr);
  if (disableIfNoHandler && !m_EnableChanged) {
    // With a handler record the routing only says whether a command handler exists.
    TCmdHandlerInfo info{nullptr, nullptr};
    Enable(target->OnCmdMsg(m_ID, 0, this, &info));
  }
  return handled;
}

void CCmdUI::Enable(bool on) {
  if (CMenu* menu = m_Menu.Get()) {
    // This return leaves m_EnableChanged at 0, so an item with a sub-menu is never marked as
    // settled.
    if (m_SubMenu) return;
    ::EnableMenuItem(menu->GetHandle(), m_Index, on ? kMenuEnabled : kMenuGrayed);
  } else if (CWindow* control = m_Other.Get()) {
    const HWND hwnd = control->GetHandle();
    // Move the focus on first: a disabled window that kept it would leave the keyboard without a
    // receiver.
    if (!on && ::GetFocus() == hwnd) ::SendMessageW(::GetParent(hwnd), WM_NEXTDLGCTL, 0, 0);
    ::EnableWindow(hwnd, on ? TRUE : FALSE);
  }
  m_EnableChanged = 1;
}

void CCmdUI::SetCheck(int check) {
  if (CMenu* menu = m_Menu.Get()) {
    if (m_SubMenu) return;
    ::CheckMenuItem(menu->GetHandle(), m_Index, check != 0 ? kMenuChecked : kMenuEnabled);
  } else if (CWindow* control = m_Other.Get()) {
    const HWND hwnd = control->GetHandle();
    // Only a control that calls itself a button gets the check. It receives the value unchanged,
    // while a menu item shows any non-zero value as checked.
    if (::SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & kButtonCode)
      ::SendMessageW(hwnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
  }
}

void CCmdUI::SetRadio(bool on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(const char16_t* text) {
  if (CMenu* menu = m_Menu.Get()) {
    if (m_SubMenu) return;
    const HMENU h = menu->GetHandle();
    // ModifyMenu sets the whole state anew, so the grayed and checked bits are carried over: 0x809
    // becomes 0x009.
    const UINT state = gnx::GetMenuState(h, m_Index, MF_BYPOSITION) & ~kNonStringBits;
    gnx::ModifyMenu(h, m_Index, MF_BYPOSITION | MF_STRING | state, m_ID, text);
  } else if (CWindow* control = m_Other.Get()) {
    ::SetWindowTextW(control->GetHandle(), text);
  }
}

// --- tool-bar buttons ---

CToolBar* CToolCmdUI::Bar() const { return static_cast<CToolBar*>(m_Other.Get()); }

void CToolCmdUI::Enable(bool on) {
  m_EnableChanged = 1;
  CToolBar* bar = Bar();
  uint32_t style = bar->GetButtonStyle(static_cast<int>(m_Index)) & ~CToolBar::kStyleDisabled;
  // Disabling also lifts a pressed button, which would otherwise stay down.
  if (!on) style = (style | CToolBar::kStyleDisabled) & ~CToolBar::kStylePressed;
  bar->SetButtonStyle(static_cast<int>(m_Index), style);
}

void CToolCmdUI::SetCheck(int check) {
  CToolBar* bar = Bar();
  uint32_t style =
      bar->GetButtonStyle(static_cast<int>(m_Index)) & ~(CToolBar::kStyleChecked | CToolBar::kStyleIndeterminate);
  if (check == 1) style |= CToolBar::kStyleChecked;
  if (check == 2) style |= CToolBar::kStyleIndeterminate;
  // TBSTYLE_CHECK is added even for 0, so the button is a check button from the first call on.
  bar->SetButtonStyle(static_cast<int>(m_Index), style | TBSTYLE_CHECK);
}

}  // namespace gnx
