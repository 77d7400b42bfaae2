// The main frame: the program's top-level window, its bars and the closing question.
#include "shell/container_frame.h"

#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxforms/ce_utility_tool_bar.h"
#include "gnxgraphics/font.h"
#include "gnxforms/menu.h"
#include "gnx/message.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/rect.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "platform/controls.h"
#include "platform/icons.h"
#include "platform/gdi/sys_color.h"
#include "platform/menu.h"
#include "platform/metrics.h"
#include "platform/shell.h"
#include "platform/toolbar.h"
#include "shell/container_app.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/quorlan_utility.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

#include "gnx/message_param.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

// Runs the top-level window: closing with a question, the active tool's command bar, and
// owner-drawn command menus. When a tool starts, an event from the utility manager reaches the
// frame, which drops the old bar and builds a new one from the tool's own. A menu's command list
// is stored before the menu opens, because measuring, drawing and executing an item each look the
// command up there by its id. Size messages are passed on to the background window and the tools'
// windows. Init must run before the start utility does, or the frame would miss its event.
constexpr uint32_t kOwnerDrawItem = 0x100, kOwnerDrawSeparator = 0x900;
constexpr uint32_t kBottomAlign = 0x20;
constexpr uint32_t kSizeParent = 0x361;
constexpr int kButtonFaceIndex = 15;

// The shell's activation record, one for the process.
SHACTIVATEINFO g_ActivateInfo{};

// The bar's button that runs the command of that id: the bar numbers its buttons by
// their place in its list (the first 255, then 2, 3, ...) while a tool asks for a
// menu by its command's own id. The id itself when no command of the bar has it.
uint32_t ButtonOfCommand(CCeUtilityToolBar* bar, uint32_t id) {
  constexpr uint32_t kFirstButtonId = 255;
  for (int i = 0; i < bar->GetCount(); ++i) {
    // An entry that is null or of another type is skipped but still counts as a place. With
    // commands 40, null, 41 in the bar, asking for 40 gives 255 and asking for 41 gives 3.
    auto* own = dynamic_cast<qrl::CQuorlanCommand*>(bar->GetCommand(i));
    if (own && static_cast<uint32_t>(own->GetCommandId()) == id)
      return i == 0 ? kFirstButtonId : static_cast<uint32_t>(i) + 1;
  }
  return id;
}

// Half of a difference cut to 16 signed bits.
int32_t HalfOf16(int32_t difference) { return static_cast<int16_t>(difference) / 2; }

}  // namespace

// The signature constant settles how wParam and lParam are unpacked for the handler.
// WM_EXITMENULOOP uses the timer's, since its handler also takes a single WPARAM.
GNX_BEGIN_MESSAGE_MAP(CContainerFrame, CFrameWindow)
  GNX_ON_MESSAGE(WM_ACTIVATE, kSigActivate, OnActivate)
  GNX_ON_MESSAGE(WM_SETTINGCHANGE, kSigSettingChange, OnSettingChange)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_EXITMENULOOP, kSigTimer, OnExitMenuLoop)
  GNX_ON_MESSAGE(WM_MEASUREITEM, kSigItem, OnMeasureItem)
  GNX_ON_MESSAGE(WM_DRAWITEM, kSigItem, OnDrawItem)
GNX_END_MESSAGE_MAP()

CContainerFrame::CContainerFrame(CContainerApp* container) : IContainerUnit(container) {}

// RemoveUtilityToolBar leaves a bar alone when no command bar handle is recorded, so whatever is
// still in m_Bar is taken down here. The window is destroyed before its object is released.
CContainerFrame::~CContainerFrame() {
  RemoveUtilityToolBar();
  m_CommandBar = nullptr;
  if (m_Bar.IsExist()) {
    if (m_Bar->IsValidWindow()) m_Bar->DestroyWindow();
    m_Bar.Remove();
  }
  if (m_PopupCommands.IsExist()) m_PopupCommands.Remove();
}

// Runs after the container has created both managers, so the frame can register with them here
// although their own Init comes later. False ends the program's start.
bool CContainerFrame::Init() {
  // The record is cleared and sized before the window exists, because the activation and setting
  // handlers hand it to the shell, which needs cbSize filled in.
  g_ActivateInfo = SHACTIVATEINFO{};
  g_ActivateInfo.cbSize = sizeof(SHACTIVATEINFO);
  // The program's name in the interface language; the English one when the kernel
  // has no user to give the language (the string table cannot be read then).
  CString caption(u"Quorlan");
  try {
    caption = qrl::LoadProgramString(qrl::kStrQuorlan);
  } catch (const gnxsys::CException&) {
  }
  if (!CFrameWindow::Create(caption.GetBuffer(), nullptr, kNoBorder)) return false;
  SetMainWnd(this);
  if (qrl::CWindowsManager* windows = m_Container->GetWindowsManager()) windows->AddObserver(this);
  if (qrl::CUtilityManager* utilities = m_Container->GetUtilityManager()) utilities->AddObserver(this);
  return true;
}

// The event's parameter is the started tool's pointer carried as an integer. Other events are
// ignored.
void CContainerFrame::OnEvent(IEventSource*, int32_t code, intptr_t parameter) {
  if (code == kUtilityStartedEvent) ShowUtilityToolBar(reinterpret_cast<qrl::CQuorlanUtility*>(parameter));
}

SHACTIVATEINFO* CContainerFrame::GetActivateInfo() { return &g_ActivateInfo; }

// The class query is answered by a temporary plain CFrameWindow, so the sender gets the base
// class's result and not one for CContainerFrame. Other messages take the normal path.
bool CContainerFrame::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    CFrameWindow plain;
    int64_t result = 0;
    if (!plain.RunMessage(kClassQueryMessage, nullptr, &result)) return false;
    message->SetResult(result);
    return true;
  }
  return CWindow::DoMessage(message);
}

bool CContainerFrame::PreCreateWindow(CREATESTRUCTW& record) {
  const HICON icon = ::LoadIconW(qrl::GetResourceInstance(), MAKEINTRESOURCEW(kIconID));
  // The class has to be registered before the record names it, since the window is created from
  // that name right after this call.
  WinRegisterWndClass(kWindowClass, 0, 0, 0, icon);
  record.style |= 0x02000000;
  record.lpszClass = kWindowClass;
  // The extended style is replaced outright, while the normal style above only gains a bit.
  record.dwExStyle = 0xC0000000;
  return true;
}

void CContainerFrame::RecalcLayout(bool notify) {
  // The flag is read before the base layout runs, so the decision rests on the state at entry even
  // if the base call changes it. Only a layout that was pending for idle time also asks the
  // current window to resize.
  const bool delayed = (m_IdleFlags & kIdleLayout) != 0;
  CFrameWindow::RecalcLayout(notify);
  if (!delayed) return;
  if (qrl::CWindowsManager* windows = m_Container->GetWindowsManager())
    if (CWindow* window = windows->GetCurrentWindow()) window->SendMessageW(kSizeParent, 0, 0);
}

bool CContainerFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A non-zero lParam means that a control sent the command, not a menu or an accelerator, so the
  // ids below do not apply to it.
  if (lParam != 0) return CWindow::OnCommand(wParam, lParam);
  const uint32_t id = static_cast<uint32_t>(wParam & 0xFFFF);
  if (id == 1 || id == kExitCommand) {
    CQuorlanMsgBox box(CQuorlanMsgBox::kQuestion, kExitQuestion);
    // The template is a numeric resource id passed in the pointer argument. If the box cannot be
    // created, the command counts as handled and the program stays open.
    if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanMsgBox::kTemplate}), GetHandle(), 0,
                   CDialog::kTopLevelDialog, qrl::GetResourceInstance())) {
      box.SetOwner(GetOwner());
      box.CenterOnScreen();
      const int32_t answer = box.ShowModal();
      if (box.IsValidWindow()) box.DestroyWindow();
      if (answer == 1) {
        // Must be set before WM_CLOSE is sent: OnClose refuses while it is false.
        m_ExitConfirmed = true;
        SendMessageW(WM_CLOSE, 0, 0);
      }
    }
    return true;
  }
  // Handled by the start utility. The command is consumed even when there is no manager or start
  // utility, and the result is not looked at.
  if (id == kAdministratorCommand) {
    if (qrl::CUtilityManager* utilities = m_Container->GetUtilityManager())
      if (CAnyUtility* start = utilities->GetStartUtility()) {
        int64_t result = 0;
        start->RunMessage(qrl::msg::kRunDBA, nullptr, &result);
      }
    return true;
  }
  // Searches the list of the menu shown last. An id not found there, or a command that declines to
  // execute, goes on to the base class.
  if (qrl::CQuorlanCommand* command = FindMenuCommand(id))
    if (command->DoExecute(nullptr)) return true;
  return CWindow::OnCommand(wParam, lParam);
}

// The order matters: PrepareExit stops the tools and deletes the route points file, so it must not
// run before the person has confirmed.
bool CContainerFrame::OnClose() { return m_ExitConfirmed && m_Container->PrepareExit(); }

// --- the tool's command bar ---

CCeUtilityToolBar* CContainerFrame::GetUtilityToolBar() const {
  // Gives the bar only while the plain pointer and the holder agree. With no bar both are null,
  // and so is the result.
  return m_CommandBar == m_Bar.Get() ? m_Bar.Get() : nullptr;
}

// Called for each started tool. The old bar goes first, and the new one is filled before its
// window is created. A null tool gets an empty bar.
void CContainerFrame::ShowUtilityToolBar(qrl::CQuorlanUtility* utility) {
  RemoveUtilityToolBar();
  // A bar that was never made is replaced here.
  if (m_Bar.IsExist()) m_Bar.Remove();
  m_CommandBar = nullptr;
  CPtr<CCeUtilityToolBar> bar(new CCeUtilityToolBar);
  FillUtilityToolBar(utility, bar.Get());
  int64_t sip = 0;
  // The tool decides whether its bar has the input panel button: any non-zero answer adds the
  // style.
  if (utility) utility->RunMessage(qrl::msg::kGetSipBtn, this, &sip);
  const uint32_t style = kBarStyle | (sip != 0 ? kSipButtonStyle : 0);
  if (!bar->CreateEx(this, kBarControlStyle, style, CRect(0, 0, 0, 0), kBarID)) {
    // Neither member has been set yet, so the frame is left without a bar and command menus open
    // centred.
    bar.Remove();
    return;
  }
  m_Bar = bar.Get();
  m_CommandBar = bar.Get();
  bar->Show(true);
  bar->UpdateWindow();
  RecalcLayout(true);
}

// Copies the commands of the tool's first bar; further bars are not used. With no tool or no bars
// the target stays empty.
void CContainerFrame::FillUtilityToolBar(qrl::CQuorlanUtility* utility, CCeUtilityToolBar* bar) {
  if (!utility || !bar) return;
  CArray<CCeUtilityToolBar> bars;
  if (!utility->GetToolBars(&bars) || bars.GetCount() == 0) return;
  CCeUtilityToolBar* first = bars.GetAt(0);
  if (!first) return;
  for (int i = 0; i < first->GetCount(); ++i) {
    CAnyCommand* command = first->GetCommand(i);
    auto* own = dynamic_cast<qrl::CQuorlanCommand*>(command);
    // A command with id 0 becomes a null entry instead of being left out. This keeps the later
    // commands in their places, which ButtonOfCommand turns into button ids.
    bar->AppendCommand(own && own->GetCommandId() == 0 ? nullptr : command);
  }
}

void CContainerFrame::RemoveUtilityToolBar() {
  // A bar without a recorded handle is left as it is; the destructor and ShowUtilityToolBar each
  // drop it themselves after this call.
  if (!m_CommandBar || !m_CommandBarHandle) return;
  CCeUtilityToolBar* bar = GetUtilityToolBar();
  bar->ResetCommandBar();
  // The reset gave the bar a new shell window; it goes with the bar.
  if (bar->IsValidWindow()) bar->DestroyWindow();
  // The handle is tested again because destroying the bar may already have taken this window with
  // it.
  if (m_CommandBarHandle && ::IsWindow(m_CommandBarHandle)) ::DestroyWindow(m_CommandBarHandle);
  m_CommandBar = nullptr;
  m_CommandBarHandle = 0;
  m_Bar.Remove();
}

// --- command menus ---

int32_t CContainerFrame::IndexOfMenuCommand(uint32_t id) {
  CArray<qrl::CQuorlanCommand>* commands = m_PopupCommands.Get();
  if (!commands) return -1;
  for (uint32_t i = 0; i < commands->GetCount(); ++i) {
    qrl::CQuorlanCommand* command = commands->GetAt(i);
    if (command && static_cast<uint32_t>(command->GetCommandId()) == id) return static_cast<int32_t>(i);
  }
  return -1;
}

qrl::CQuorlanCommand* CContainerFrame::FindMenuCommand(uint32_t id) {
  const int32_t index = IndexOfMenuCommand(id);
  return index < 0 ? nullptr : m_PopupCommands->GetAt(static_cast<uint32_t>(index));
}

void CContainerFrame::ShowCommandMenu(uint32_t id, CArray<qrl::CQuorlanCommand>* commands) {
  // The same list may be shown twice in a row. It is then kept, since removing it would let go of
  // the very list about to be used.
  if (m_PopupCommands.IsExist() && !m_PopupCommands.IsEqual(commands)) m_PopupCommands.Remove();
  m_PopupCommands = commands;
  m_PopupCommandId = id;
  auto* menu = new CMenu;
  menu->CreatePopupMenu();
  if (commands) {
    for (uint32_t i = 0; i < commands->GetCount(); ++i) {
      qrl::CQuorlanCommand* command = commands->GetAt(i);
      if (!command) continue;
      const uint32_t commandId = static_cast<uint32_t>(command->GetCommandId());
      if (commandId != 0)
        menu->AddMenu(kOwnerDrawItem, commandId, reinterpret_cast<const char16_t*>(command));
      else
        menu->AddMenu(kOwnerDrawSeparator, 0, static_cast<const char16_t*>(nullptr));
    }
  }
  CCeUtilityToolBar* bar = GetUtilityToolBar();
  if (id != 0 && bar && bar->m_MenuToolBar && bar->m_MenuToolBar->IsValidWindow()) {
    RECT button{};
    // TB_GETRECT takes a button id, not a position, hence the translation. It returns zero for an
    // unknown button, and the menu is then centred.
    if (bar->m_MenuToolBar->SendMessageW(TB_GETRECT, ButtonOfCommand(bar, id), reinterpret_cast<LPARAM>(&button))) {
      CRect rect(button.left, button.top, button.right, button.bottom);
      bar->m_MenuToolBar->ClientToScreen(&rect);
      ScreenToClient(&rect);
      // The menu's bottom edge is set one pixel above the button, so it opens upwards from the
      // bar.
      PopupMenu(menu, rect.GetMinX(), rect.GetMinY() - 1, kBottomAlign, nullptr);
      KeepMenu(menu);
      return;
    }
  }
  // Id 0, or no button of that id: centred for a 200 x 70 menu.
  const int32_t x = HalfOf16(GetSystemMetrics(SM_CXSCREEN) - ScaleX(kMenuWidth));
  // On a screen 640 high with a scaled menu height of 70, this is 570 / 2 - 1 = 284.
  const int32_t y = HalfOf16(GetSystemMetrics(SM_CYSCREEN) - ScaleY(kMenuHeight)) - 1;
  // PopupMenu is given client coordinates, as in the button case, so the client area's screen
  // origin is subtracted from the centred point.
  CPoint origin(0, 0);
  ClientToScreen(&origin);
  PopupMenu(menu, x - origin.GetX(), y - origin.GetY(), 0, nullptr);
  KeepMenu(menu);
}

// Call it after PopupMenu. One menu is kept at a time, and it lives until the next one replaces
// it.
void CContainerFrame::KeepMenu(CMenu* menu) {
  // The window core now holds the new menu: the one before it has no holder but this.
  if (m_LastMenu.IsExist()) m_LastMenu.Remove();
  m_LastMenu = menu;
}

// --- handlers ---

void CContainerFrame::OnActivate(uint32_t state, CWindow* other, bool minimized) {
  CWindow::OnActivate(state, other, minimized);
  // The shell call needs the message's raw wParam and lParam, which the unpacked arguments no
  // longer carry.
  const MSG current = GetLastSentMessage();
  ::SHHandleWMActivate(GetHandle(), current.wParam, current.lParam, &g_ActivateInfo, 0);
}

void CContainerFrame::OnSettingChange(WPARAM flags, LPARAM section) {
  ::SHHandleWMSettingChange(GetHandle(), flags, section, &g_ActivateInfo);
}

// Puts the frame in full screen first if the active tool wants it, then lays out the background
// window, the tools' windows and the base frame.
void CContainerFrame::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  qrl::CUtilityManager* utilities = m_Container->GetUtilityManager();
  if (!m_FullScreen && utilities) {
    int64_t active = 0;
    utilities->RunMessage(qrl::msg::kGetActiveUtility, this, &active);
    auto* tool = PointerParam<qrl::CQuorlanUtility>(active);
    if (tool && tool->IsFullScreen()) {
      const int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
      ::SHFullScreen(GetHandle(), kFullScreenFlags);
      // Set before Move because Move can re-enter this handler. The inner call sees true, skips
      // this block, clears the flag and does the layout; without it each call would move the frame
      // again.
      m_FullScreen = true;
      const CRect screen(0, 0, width, height);
      Move(&screen, true);
      // The move's own size message laid the windows out; a frame that had the
      // screen's size already got none, and lays them out now, or the tool's window
      // would keep the bars' strips uncovered.
      if (!m_FullScreen) return;
    }
  }
  m_FullScreen = false;
  if (qrl::CWindowsManager* windows = m_Container->GetWindowsManager())
    if (CWindow* background = windows->GetBackgroundWnd(); background && background->IsValidWindow()) {
      const CRect pane(0, 0, static_cast<TCoord>(cx), static_cast<TCoord>(cy));
      background->Move(&pane, true);
    }
  if (utilities) utilities->MoveUtilityWindows(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
  CFrameWindow::OnSize(type, cx, cy);
}

void CContainerFrame::OnExitMenuLoop(WPARAM popup) {
  if (popup) m_PopupCommandId = 0;
}

// Each item has the same scaled width. Only a found command with id 0 gets the separator height;
// an unknown id is measured as a normal item.
void CContainerFrame::OnMeasureItem(WPARAM id, LPARAM item) {
  auto* record = reinterpret_cast<MEASUREITEMSTRUCT*>(item);
  if (!record || record->CtlType != ODT_MENU) {
    CWindow::OnMeasureItem(id, item);
    return;
  }
  record->itemWidth = static_cast<UINT>(ScaleX(kMenuWidth));
  qrl::CQuorlanCommand* command = FindMenuCommand(record->itemID);
  const bool separator = command && command->GetCommandId() == 0;
  record->itemHeight = static_cast<UINT>(ScaleY(separator ? kSeparatorHeight : kItemHeight));
}

void CContainerFrame::OnDrawItem(WPARAM id, LPARAM item) {
  auto* record = reinterpret_cast<DRAWITEMSTRUCT*>(item);
  if (!record || record->CtlType != ODT_MENU) {
    CWindow::OnDrawItem(id, item);
    return;
  }
  const RECT& r = record->rcItem;
  CCanvas canvas;
  canvas.AttachToDevice(static_cast<uint32_t>(record->hDC), false, false, false);
  const int32_t margin = r.left + ScaleX(kTextMargin);
  CBrush fill;
  fill.SetType(CBrush::kSolid);
  fill.SetColor(static_cast<int32_t>(::GetSysColor(kButtonFaceIndex)));
  // The whole row is painted first. The selected or disabled fill then starts at the margin, so
  // the icon strip keeps the button face colour.
  canvas.FillRect(r.left, r.top, r.right, r.bottom, &fill);
  const bool selected = (record->itemState & ODS_SELECTED) != 0;
  if (selected || (record->itemState & ODS_DISABLED) != 0) {
    // Selection wins when an item is both selected and disabled.
    fill.SetColor(selected ? kSelectedFill : 0);
    canvas.FillRect(margin, r.top, r.right, r.bottom, &fill);
  }
  const int32_t index = IndexOfMenuCommand(record->itemID);
  qrl::CQuorlanCommand* command = index < 0 ? nullptr : m_PopupCommands->GetAt(static_cast<uint32_t>(index));
  if (command && command->GetCommandId() != 0) {
    CBitmap icon;
    icon.AttachHandle(static_cast<uint32_t>(command->GetDefaultIcon()));
    if (icon.GetHandle()) {
      const int32_t w = icon.GetWidth(), h = icon.GetHeight();
      // The size is scaled by its magnitude and the sign put back afterwards, so ScaleX and ScaleY
      // get no negative values.
      const int32_t sw = w < 0 ? -ScaleX(-w) : ScaleX(w), sh = h < 0 ? -ScaleY(-h) : ScaleY(h);
      // Centred in the row: with top 40, bottom 60 and a scaled height of 16, the icon starts at
      // 40 + (20 - 16) / 2 = 42.
      icon.Transparent(&canvas, 2, r.top + (r.bottom - r.top - sh) / 2, sw, sh, 0, 0, w, h,
                       icon.GetBitmapMaskColor());
    }
    // The icon stays the program's.
    icon.DetachHandle();
    canvas.GetFont()->Create(u"Tahoma", -9, selected ? kSelectedText : kItemText, 0);
    canvas.GetFont()->SetBold(true);
    canvas.SetTextColor(selected ? kSelectedText : kItemText);
    CString name;
    command->GetName(name);
    // Measured only after the font is set, since the height that centres the name depends on it.
    const int32_t textHeight = canvas.GetTextHeight(&name);
    canvas.OutText(&name, margin + 2, r.top + (r.bottom - r.top - textHeight) / 2);
  } else if (command) {
    const int32_t middle = r.top + (r.bottom - r.top) / 2;
    canvas.GetPen()->SetType(CPen::kSolid);
    canvas.GetPen()->SetColor(kSeparatorLine);
    canvas.MoveTo(r.left + ScaleX(kSeparatorInset), middle);
    canvas.LineTo(r.right - ScaleX(kSeparatorInset), middle);
  }
  canvas.Release(false);
}

}  // namespace gnx
