// The frame window: its bar list, the layout pass over bars and pane, showing and
// hiding bars, the idle update and the update of pop-up menus as they open.
#include "gnxforms/frame_window.h"

#include <cstdio>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxforms/bars.h"
#include "gnxforms/cmd_ui.h"
#include "gnxforms/dock_bar.h"
#include "gnxforms/menu.h"
#include "gnxforms/substitutes.h"
#include "gnxforms/window_library.h"
#include "gnxsys/string.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/message_queue.h"
#include "platform/resources.h"

namespace gnx {

namespace {

// Keeps the frame from painting over its bars and pane, which are child windows.
constexpr uint32_t kClipChildren = 0x02000000;
constexpr uint32_t kCaptionOkNoDrag = 0xC0000000;
constexpr uint32_t kSnapToBars = 0x2000;
constexpr uint32_t kQueryPass = 1;
constexpr uint32_t kExtraBorderPass = 2;
constexpr UINT kResizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
constexpr UINT kShowHideFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
// Tested against GetFlags in OnPopMessageString; while the bit is set, requests to restore the
// message text are swallowed.
constexpr uint32_t kFlagIgnorePopMessage = 0x40;
// Command ids from here up are the platform's system commands. OnInitMenuPopup leaves their
// enabling alone, whatever m_AutoMenuEnable says.
constexpr uint32_t kFirstSystemCommand = 0xF000;
// Stands in for the id of an item that opens a sub-menu, so that such an item can be told from a
// command by its id alone.
constexpr uint32_t kPopupItem = 0xFFFFFFFF;
constexpr WPARAM kSizeMinimized = 1;

// A combo box of the kind (low 4 bits of its style): 2 drop-down, 3 drop-down list.
bool IsComboBox(HWND hwnd, uint32_t kind) {
  if (!hwnd) return false;
  // The low four bits give the combo kind, so a style of 0x50210003 yields 3. Other window classes
  // use the same bits for other things, which is why the class name is checked as well.
  if ((static_cast<uint32_t>(::GetWindowLongW(hwnd, GWL_STYLE)) & 0xF) != kind) return false;
  char16_t name[32] = {};
  ::GetClassNameW(hwnd, name, 32);
  return CString(name).IsEqual(u"combobox", false);
}

}  // namespace

// The three bar ids share one pair of handlers, which find the bar through GetControlBar, so a
// further bar needs two more entries here and no new code. The key indicator ids work the same
// way, but OnUpdateKeyIndicator must also know each id in its switch.
GNX_BEGIN_MESSAGE_MAP(CFrameWindow, CWindow)
  GNX_ON_COMMAND(1, OnOK)
  GNX_ON_MESSAGE(WM_INITMENUPOPUP, kSigInitMenuPopup, OnInitMenuPopup)
  GNX_ON_MESSAGE(kPopMessageString, kSigResultWL, OnPopMessageString)
  GNX_ON_MESSAGE(kIdleUpdateCmdUI, kSigResultWL, OnIdleUpdateCmdUI)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ACTIVATE, kSigActivate, OnActivate)
  GNX_ON_UPDATE_COMMAND_UI(kFrameStatusBarID, OnUpdateControlBarMenu)
  GNX_ON_COMMAND_EX(kFrameStatusBarID, OnBarCheck)
  GNX_ON_UPDATE_COMMAND_UI(kFrameToolBarID, OnUpdateControlBarMenu)
  GNX_ON_COMMAND_EX(kFrameToolBarID, OnBarCheck)
  GNX_ON_UPDATE_COMMAND_UI(kFrameBarID3, OnUpdateControlBarMenu)
  GNX_ON_COMMAND_EX(kFrameBarID3, OnBarCheck)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_MOVE, kSigMove, OnMove)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_UPDATE_COMMAND_UI(0xE701, OnUpdateKeyIndicator)
  GNX_ON_UPDATE_COMMAND_UI(0xE702, OnUpdateKeyIndicator)
  GNX_ON_UPDATE_COMMAND_UI(0xE703, OnUpdateKeyIndicator)
  GNX_ON_UPDATE_COMMAND_UI(0xE706, OnUpdateKeyIndicator)
GNX_END_MESSAGE_MAP()

CFrameWindow::CFrameWindow() : m_BorderRect(0, 0, 0, 0) {}

// --- creation ---

bool CFrameWindow::Create(const char16_t* title, const CRect* rect, TBorderStyle border) {
  // A frame made this way has no parent. Success is judged by whether a window exists afterwards,
  // not by the result of the base call.
  CWindow::Create(title, rect, HWND{0}, 0, kTopLevelWindow, border);
  return IsValidWindow();
}

// The class must be registered before its name goes into the record, or the window could not be
// created. Style bits are added to what the caller asked for; CMiniFrameWindow calls this in the
// middle of its own changes to the record.
bool CFrameWindow::PreCreateWindow(CREATESTRUCTW& record) {
  RegisterFormsWindowClasses(kFrameOrViewReg);
  record.lpszClass = u"GNXFrameOrView";
  record.style |= kClipChildren;
  record.dwExStyle |= kCaptionOkNoDrag;
  return true;
}

// Returning -1 from WM_CREATE makes the platform give up the window. The first frame to get here
// while no main window is set becomes the main window, which later decides in OnDestroy whether
// the program ends.
LRESULT CFrameWindow::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  if (!GetMainWnd()) SetMainWnd(this);
  // CMiniDockFrameWindow::Create holds m_InRecalcLayout at 1 during creation, so for that frame
  // this call returns at once.
  RecalcLayout(true);
  return 0;
}

void CFrameWindow::OnDestroy() {
  // Only the process's main window ends the message loop: a floating frame or a second
  // frame may go while the program runs on.
  if (GetMainWnd() == this) ::PostQuitMessage(0);
  // PostQuitMessage only marks the queue, so the base clean-up still runs in full after it.
  CWindow::OnDestroy();
}

bool CFrameWindow::OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info) {
  return CWindow::OnCmdMsg(id, code, extra, info);
}

bool CFrameWindow::SaveState(CStream* stream) { return CWindow::SaveState(stream); }
bool CFrameWindow::LoadState(CStream* stream) { return CWindow::LoadState(stream); }

// --- bars ---

void CFrameWindow::AddControlBar(CControlBar* bar) { m_ControlBars.Append(bar); }

// Takes out the first entry that matches and stops, because the indexes after it shift once it is
// deleted. A bar that is not in the list changes nothing.
void CFrameWindow::RemoveControlBar(CControlBar* bar) {
  for (uint32_t i = 0; i < m_ControlBars.GetCount(); ++i) {
    if (m_ControlBars.GetAt(i) == bar) {
      m_ControlBars.DoDelete(i);
      return;
    }
  }
}

CControlBar* CFrameWindow::GetControlBar(uint32_t id) {
  // GetDlgCtrlID answers 0 when it fails, so a search for 0 could match a bar that has no window.
  if (id == 0) return nullptr;
  for (uint32_t i = 0; i < m_ControlBars.GetCount(); ++i) {
    CControlBar* bar = m_ControlBars.GetAt(i);
    if (bar && static_cast<uint32_t>(::GetDlgCtrlID(bar->GetHandle())) == id) return bar;
  }
  return nullptr;
}

// Shows or hides a bar now, or with delay records the wish and leaves the layout to idle time. The
// bar must not be null, but it may have no docking frame. For a floating bar the frame around it
// is then shown, hidden or laid out according to how many bars remain visible in it.
void CFrameWindow::ShowControlBar(CControlBar* bar, bool show, bool delay) {
  CFrameWindow* frame = bar->GetDockingFrame();
  if (!delay) {
    ::SetWindowPos(bar->GetHandle(), 0, 0, 0, 0, 0, kShowHideFlags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    bar->DelayShow(show);
    // A floating bar that is being hidden skips this layout: the count below decides whether its
    // frame goes away or is laid out again for the bars that are left.
    if ((show || !bar->IsFloating()) && frame) frame->RecalcLayout(false);
  } else {
    bar->DelayShow(show);
    if (frame) frame->DelayRecalcLayout(true);
  }
  // A floating bar's frame appears with its first visible bar and goes with its last.
  if (!frame || !bar->IsFloating()) return;
  // The bar may itself be the dock bar; otherwise the dock bar holding it is asked. With neither,
  // the bar counts as alone, so the count is simply 1 for show and 0 for hide.
  CDockBar* dockBar = bar->IsDockBar() ? static_cast<CDockBar*>(bar) : bar->m_DockBar.Get();
  const int visible = dockBar ? dockBar->GetDockedVisibleCount() : (show ? 1 : 0);
  if (visible == 1 && show) {
    // Any show or hide still pending for the frame is cancelled first. The delayed branches then
    // leave 8 for a pending show or 0 for a pending hide, while the immediate ones leave -1.
    frame->m_ShowDelay = -1;
    if (!delay) {
      frame->Show(true);
    } else {
      frame->m_ShowDelay = 8;
      frame->RecalcLayout(false);
    }
  } else if (visible == 0) {
    frame->m_ShowDelay = -1;
    if (!delay)
      frame->Show(false);
    else
      frame->m_ShowDelay = 0;
  } else if (!delay) {
    // Other bars remain visible, so the frame stays and is laid out again. Hiding one of three
    // floating bars immediately gives a count of 2 and ends here.
    frame->RecalcLayout(false);
  }
}

// Sets bits and does no layout itself. RecalcLayout clears both bits, so a direct layout in the
// meantime also settles the delayed request.
void CFrameWindow::DelayRecalcLayout(bool notify) {
  m_IdleFlags |= kIdleLayout;
  if (notify) m_IdleFlags |= kIdleNotify;
}

// --- layout ---

void CFrameWindow::RecalcLayout(bool) {
  RECT border{m_BorderRect.GetMinX(), m_BorderRect.GetMinY(), m_BorderRect.GetMaxX(), m_BorderRect.GetMaxY()};
  // Resizing the window further down sends WM_SIZE, and OnSize calls back into this method.
  // Without the flag the layout would recurse.
  if (m_InRecalcLayout) return;
  m_InRecalcLayout = 1;
  m_IdleFlags &= ~(kIdleNotify | kIdleLayout);
  // With this style the frame takes its size from its contents instead of fitting the contents to
  // its size. The floating frames in mini_frame.cpp carry the bit.
  if (GetStyle() & kSnapToBars) {
    // The query pass starts from an area far larger than needed and leaves its result in r. The
    // second pass then works within r, so the order of the two calls matters.
    RECT r{0, 0, 32767, 32767};
    RepositionBars(0, 0xFFFF, kFramePaneID, kQueryPass, &r, &r, false);
    RepositionBars(0, 0xFFFF, kFramePaneID, kExtraBorderPass, &border, &r, true);
    CRect outer(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                static_cast<TCoord>(r.bottom));
    // The passes work in client coordinates while SetWindowPos takes the outer size, so caption
    // and borders are added here.
    CalcWindowRect(&outer, 0);
    ::SetWindowPos(GetHandle(), 0, 0, 0, outer.GetWidth(), outer.GetHeight(), kResizeOnly);
  } else {
    RepositionBars(0, 0xFFFF, kFramePaneID, kExtraBorderPass, &border, nullptr, true);
  }
  // No path past the guard returns early. A new return before this line would block every later
  // layout of the frame.
  m_InRecalcLayout = 0;
}

void CFrameWindow::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  // A minimized frame has no useful client area, and a layout for it would squeeze the bars and
  // the pane.
  if (type != kSizeMinimized) RecalcLayout(true);
}

void CFrameWindow::OnSetFocus(CWindow* old) {
  CWindow::OnSetFocus(old);
  // The frame hands the focus on to its pane, so keys typed after the frame is activated reach the
  // contents. Without a pane the focus stays on the frame.
  if (const HWND pane = ::GetDlgItem(GetHandle(), static_cast<int>(kFramePaneID))) ::SetFocus(pane);
}

// --- menus, accelerators, texts ---

void CFrameWindow::SetMenuBar(CMenu* menu) {
  gnx::CeSetMenu(GetHandle(), CMenu::GetHandle(menu));
  m_MenuBar = menu;
}

// A null menu brings back m_DefaultMenu. OnIdleUpdateCmdUI comes through here with m_IdleMenu, so
// a null there means the default menu too.
void CFrameWindow::OnUpdateFrameMenu(HMENU menu) { gnx::CeSetMenu(GetHandle(), menu ? menu : m_DefaultMenu); }

bool CFrameWindow::LoadAccelTable(const char16_t* name) {
  const HMODULE module = FindResourceModule(name, RT_ACCELERATOR);
  const HRSRC found = ::FindResourceW(module, name, RT_ACCELERATOR);
  // A failed search stores 0, so the frame then holds no table, even if an earlier call had found
  // one.
  m_AccelTable = found ? ::LoadResource(module, found) : 0;
  return m_AccelTable != 0;
}

CStatusBarCtrl* CFrameWindow::GetStatusBar() { return m_StatusBar.Get(); }

// The text travels by pointer in a sent message, so it has to live only until this call returns.
// Turning the send into a post would break callers that pass a temporary string.
void CFrameWindow::SetMessageText(const char16_t* text) {
  SendMessageW(kSetMessageString, 0, reinterpret_cast<LPARAM>(text));
}

// The other form of the same message: the id goes in wParam with a zero lParam, where the text
// form has a zero wParam.
void CFrameWindow::SetMessageText(uint32_t id) { SendMessageW(kSetMessageString, id, 0); }

// --- handlers ---

void CFrameWindow::OnOK() { SendMessageW(WM_CLOSE); }

LRESULT CFrameWindow::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  if (GetFlags() & kFlagIgnorePopMessage) return 0;
  // wParam is passed on as the message id, so popping to an id takes the same route as
  // SetMessageText with that id.
  return SendMessageW(kSetMessageString, wParam, lParam);
}

LRESULT CFrameWindow::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (m_IdleFlags & kIdleMenu) {
    // The bit is cleared before the call, so a request raised while the menu is being changed is
    // not wiped by this line.
    m_IdleFlags &= ~kIdleMenu;
    OnUpdateFrameMenu(m_IdleMenu);
  }
  // The text is sent only when the tracked id differs from the last one shown, which saves a
  // redraw on each idle round.
  if (m_TrackingId != m_LastMessageId) SetMessageText(m_TrackingId);
  // A pending layout is dropped here; derived frames read the bits before.
  m_IdleFlags = 0;
  // The command bar is no child of the frame, so the broadcast misses it.
  if (m_CommandBar) m_CommandBar->SendMessageW(kIdleUpdateCmdUI, 1, 0);
  return 1;
}

void CFrameWindow::OnUpdateControlBarMenu(CCmdUI* ui) {
  CControlBar* bar = GetControlBar(ui->m_ID);
  if (!bar) {
    ui->ContinueRouting();
    return;
  }
  // Reads the bar's own style bit. A bar that is switched on but sits in a hidden frame still
  // shows a check mark, and OnBarCheck toggles by the same bit.
  ui->SetCheck((bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
}

// Flips the bar's visibility at once, without delay, so the style bit that OnUpdateControlBarMenu
// reads already holds the new state the next time the menu opens. An id without a bar reports
// false.
bool CFrameWindow::OnBarCheck(uint32_t id) {
  CControlBar* bar = GetControlBar(id);
  if (!bar) return false;
  ShowControlBar(bar, !(bar->GetStyle() & WS_VISIBLE), false);
  return true;
}

void CFrameWindow::OnUpdateKeyIndicator(CCmdUI* ui) {
  int key = 0;
  switch (ui->m_ID) {
    case 0xE701: key = 0x14; break;  // caps lock
    case 0xE702: key = 0x90; break;  // num lock
    case 0xE703: key = 0x91; break;  // scroll lock
    case 0xE706: key = 0x15; break;  // kana
    default: {
      char text[80];
      // The longest result, with eight hex digits, is 62 characters and a terminator, which fits
      // the 80 of the buffer.
      std::snprintf(text, sizeof(text), "Warning: OnUpdateKeyIndicator - unknown indicator 0x%04X.\n", ui->m_ID);
      gnxsys::CString::DebugOutput(CString(text).GetBuffer());
      ui->ContinueRouting();
      return;
    }
  }
  // The low bit of GetKeyState is the toggle state and the high bit tells whether the key is down.
  // For 0xE702 the key is 0x90, and the indicator is enabled while num lock is on, whether or not
  // the key is held.
  ui->Enable((::GetKeyState(key) & 1) != 0);
}

// Closes an open combo list before a menu appears. In a drop-down list (kind 3) the combo itself
// has the focus; in a drop-down with an edit field (kind 2) the field has it, so the parent is
// tried next. A focus elsewhere leaves everything as it is.
void CloseFocusedDropDown(CWindow* frame) {
  const HWND self = frame->GetHandle();
  const HWND focus = ::GetFocus();
  if (!focus || focus == self) return;
  HWND combo = focus;
  if (!IsComboBox(focus, 3)) {
    combo = ::GetParent(focus);
    if (combo == self || !IsComboBox(combo, 2)) return;
  }
  if ((frame->GetStyle() & WS_CHILD) && ::GetParent(self) == ::GetDesktopWindow()) return;
  ::SendMessageW(combo, CB_SHOWDROPDOWN, 0, 0);
}

void CFrameWindow::OnInitMenuPopup(CMenu* menu, uint32_t, bool system) {
  CloseFocusedDropDown(this);
  // The platform keeps the system menu up to date itself. An open combo list has been closed by
  // now in either case.
  if (system || !menu) return;
  CCmdUI ui;
  ui.m_Menu = menu;
  const HMENU popup = menu->GetHandle();
  if (GetMenu()) {
    // A pop-up of the menu bar: the menu above it is found among the bar's items.
    CWindow* top = FromHandle(GetTopLevelParent(GetHandle()));
    if (const HMENU bar = top ? top->GetMenu() : 0) {
      const int items = gnx::GetMenuItemCount(bar);
      for (int i = 0; i < items; ++i) {
        // Compared by handle. If no item of the bar opens this pop-up, as with a context menu,
        // m_ParentMenu keeps its initial value.
        if (::GetSubMenu(bar, i) != popup) continue;
        CMenu* parent = CMenu::FromHandle(bar);
        if (!parent) {
          CPtr<CMenu> made(new CMenu);
          made->Attach(bar);
          parent = made.Get();
        }
        ui.m_ParentMenu = parent;
        break;
      }
    }
  }
  int count = gnx::GetMenuItemCount(popup);
  ui.m_IndexMax = static_cast<uint32_t>(count);
  for (int index = 0; index < count; ++index) {
    ui.m_Index = static_cast<uint32_t>(index);
    // An item that opens a sub-menu counts as id 0xFFFFFFFF, whatever id the platform
    // keeps for it.
    uint32_t id = ::GetSubMenu(popup, index) ? kPopupItem : gnx::CeGetMenuItemID(popup, index);
    ui.m_ID = id;
    // Separators have id 0 and no handler to ask.
    if (id == 0) continue;
    if (id == kPopupItem) {
      CMenu* sub = menu->GetSubMenu(index);
      if (!sub || !sub->GetHandle()) continue;
      ui.m_SubMenu = sub;
      // A sub-menu has no command id of its own, so its first item's id is used to find the
      // handler. An empty sub-menu, or one that begins with a separator or with a further
      // sub-menu, is passed over.
      id = gnx::CeGetMenuItemID(sub->GetHandle(), 0);
      if (id == 0 || id == kPopupItem) continue;
      ui.m_ID = id;
      ui.DoUpdate(this, 0);
    } else {
      ui.m_SubMenu = nullptr;
      // The second argument is 1 only for ordinary commands in a frame with m_AutoMenuEnable. For
      // id 0xF060, which is not below 0xF000, it is 0.
      ui.DoUpdate(this, (m_AutoMenuEnable && id < kFirstSystemCommand) ? 1 : 0);
    }
    // A handler that removed items: go back by what went and past this item's id.
    const int now = gnx::GetMenuItemCount(popup);
    if (now < count) {
      // If the handler for index 4 cuts 10 items down to 8, index goes back to 2. The loop after
      // this steps over items still carrying the id just handled, and the for statement moves on
      // from there. Items that slid down are therefore not missed, though one already handled may
      // be updated again.
      index -= count - now;
      while (index < now && gnx::CeGetMenuItemID(popup, index) == id) ++index;
      count = now;
      ui.m_IndexMax = static_cast<uint32_t>(count);
    }
  }
}

}  // namespace gnx
