// The windows manager: which tool's window the work area shows.
#include "shell/windows_manager.h"

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/tool_messages.h"
#include "shell/utility_manager.h"

namespace gnx {

namespace {

// Shows one tool at a time in a child window of the main frame. Run, stop and close requests
// arrive as messages, and the tool's style decides the path: style 0 tools take the work area
// through AttachUtility and DetachUtility, style 1 tools are just switched on and off. Both
// replacing a tool and a close click go out to the utility manager first, and the stop comes back
// here. The shared state is m_Current, which changes at the end of a successful attach or detach,
// and m_Busy, which blocks replacement.
constexpr TBorderStyle kNoBorderAdded = static_cast<TBorderStyle>(5);
constexpr uint32_t kBorderStyle = 0x00800000;      // WS_BORDER
constexpr uint32_t kClipChildrenStyle = 0x02000000;  // WS_CLIPCHILDREN

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CBackgroundWnd, CWindow)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBackground)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
GNX_END_MESSAGE_MAP()

// Every field is set here: the window may live outside the zero-filled kernel heap
// (it is a member of the windows manager).
CBackgroundWnd::CBackgroundWnd() : m_FocusID(0) {}

CBackgroundWnd::~CBackgroundWnd() = default;

bool CBackgroundWnd::PreCreateWindow(CREATESTRUCTW& record) {
  WinRegisterWndClass(kClassName, kClassStyle, 0, 0, 0);
  record.style &= ~kBorderStyle;
  // Keeps the background's own painting out of the area its children cover, so an erase does not
  // wipe over the tool's window.
  record.style |= kClipChildrenStyle;
  record.lpszClass = kClassName;
  SetBackgroundColor(kColor);
  return true;
}

bool CBackgroundWnd::CreateChild(CWindow* window, int32_t id) {
  return window && window->Create(nullptr, nullptr, this, id, kChildWindow, kNoBorderAdded);
}

// Hands the focus on to the child whose id is m_FocusID. If that child is absent or disabled, or
// the background is hidden, the focus stays here and the default id is tried at the next
// WM_SETFOCUS.
void CBackgroundWnd::OnSetFocus(CWindow* previous) {
  CWindow::OnSetFocus(previous);
  const HWND child = IsValidWindow() ? ::GetDlgItem(GetHandle(), m_FocusID) : 0;
  if (child && ::IsWindow(child) && ::IsWindowEnabled(child) && ::IsWindowVisible(GetHandle())) {
    ::SetFocus(child);
    return;
  }
  m_FocusID = kDefaultFocusID;
}

bool CBackgroundWnd::OnEraseBackground(CCanvas*) { return Default() != 0; }

}  // namespace gnx

namespace qrl {

namespace {

constexpr gnx::TBorderStyle kNoBorderAdded = static_cast<gnx::TBorderStyle>(5);

using gnx::Whole;

// The message carries the tool as an integer in its first parameter; the pointer comes back
// without taking a reference.
gnx::CAnyUtility* ToolOf(const gnx::CMessage* message) {
  return reinterpret_cast<gnx::CAnyUtility*>(static_cast<intptr_t>(message->GetParam1()));
}

}  // namespace

// Null both for a null tool and for one whose window is not a CWindow, so callers test the result
// instead of the tool.
gnx::CWindow* UtilityWindow(gnx::CAnyUtility* tool) {
  return tool ? dynamic_cast<gnx::CWindow*>(tool->GetWindow()) : nullptr;
}

CWindowsManager::CWindowsManager(gnx::CContainerApp* container) : IContainerUnit(container), m_Busy(false) {
  m_Background.SetOwner(this);
}

CWindowsManager::~CWindowsManager() {
  m_Current = nullptr;
  // Win32 destroys child windows with their parent, so tool windows still created under the
  // background go with it.
  if (m_Background.IsValidWindow()) m_Background.DestroyWindow();
}

bool CWindowsManager::Init() {
  gnx::CContainerFrame* frame = m_Container->GetMainFrame();
  if (frame && m_Background.Create(nullptr, nullptr, frame, kBackgroundID, gnx::kChildWindow, kNoBorderAdded))
    frame->RecalcLayout(true);
  if (CUtilityManager* manager = m_Container->GetUtilityManager()) manager->AddObserver(this);
  return true;
}

// Busy matters just when a tool is current: AttachUtility then refuses to replace it, while a run
// into an empty work area still goes ahead.
void CWindowsManager::OnEvent(gnx::IEventSource*, int32_t code, intptr_t) {
  if (code == kBusyEvent) m_Busy = true;
  if (code == kIdleEvent) m_Busy = false;
}

gnx::CWindow* CWindowsManager::GetCurrentWindow() const { return UtilityWindow(m_Current.Get()); }

// The rectangle is the background's whole client area; it is left untouched when no tool window is
// current.
bool CWindowsManager::GetUtilityRect(gnx::CRect& rect) {
  if (!GetCurrentWindow()) return false;
  m_Background.GetClientRect(&rect);
  return true;
}

bool CWindowsManager::SaveState(gnx::CStream* stream) { return m_Background.SaveState(stream); }

bool CWindowsManager::LoadState(gnx::CStream* stream) { return m_Background.LoadState(stream); }

bool CWindowsManager::DoMessage(gnx::CMessage* message) {
  const int32_t code = message->GetCode();
  if (code == kRunCode || message->IsName(msg::kRunUtility)) return RunUtility(ToolOf(message));
  if (code == kStopCode || message->IsName(msg::kStopUtility))
    return StopUtility(ToolOf(message), message->GetParam3());
  if (message->IsName(msg::kOnCloseClick)) return OnCloseClick(message->GetSender());
  return false;
}

bool CWindowsManager::RunUtility(gnx::CAnyUtility* tool) {
  if (!tool) return false;
  if (tool->IsActive()) return true;
  // Holds a reference for the whole call, as activation and the stop of the earlier tool run other
  // code in between.
  gnx::CPtr<gnx::CAnyUtility> hold(tool);
  switch (tool->GetStyle()) {
    case 0:
      if (!AttachUtility(tool)) return false;
      Notify(gnx::kUtilityStartedEvent, Whole(tool));
      return true;
    case 1:
      return tool->Activate();
    default:
      return false;
  }
}

// The current tool is stopped before the new one is activated, so a refused activation does not
// bring the earlier tool back.
bool CWindowsManager::AttachUtility(gnx::CAnyUtility* tool) {
  if (tool == m_Current.Get()) return true;
  if (m_Current.IsExist()) {
    if (m_Busy) return false;
    // Through the utility manager, so that the current tool saves its state; it sends
    // the stop back here with the close flag it chooses.
    CUtilityManager* manager = m_Container->GetUtilityManager();
    int64_t result = 0;
    if (!manager || !manager->RunMessage(msg::kStopUtility, this, &result, Whole(m_Current.Get()))) return false;
  }
  if (!tool->Activate()) return false;
  if (gnx::CWindow* window = UtilityWindow(tool)) {
    // A window hidden by an earlier stop with close flag 0 still exists and is shown again with
    // its contents; otherwise it is created at the background's present size.
    if (window->IsValidWindow()) {
      window->Show(true);
    } else {
      gnx::CRect client;
      m_Background.GetClientRect(&client);
      // The tool stays activated and the current tool unchanged: the utility manager
      // does not list a tool whose run failed.
      if (!window->Create(nullptr, &client, &m_Background, kToolWindowID, gnx::kChildWindow, kNoBorderAdded))
        return false;
    }
    gnx::CString name;
    tool->GetName(name);
    if (gnx::CContainerFrame* frame = m_Container->GetMainFrame()) frame->SetText(name.GetBuffer());
  }
  m_Current = tool;
  return true;
}

bool CWindowsManager::StopUtility(gnx::CAnyUtility* tool, int64_t close) {
  if (!tool) return false;
  // DetachUtility clears m_Current, which may be the last other reference, and the tool is still
  // needed for the notification below.
  gnx::CPtr<gnx::CAnyUtility> hold(tool);
  // Must be read before the detach, which resets m_Current.
  const bool wasCurrent = m_Current.IsExist() && m_Current.Get() == tool;
  bool stopped = false;
  switch (tool->GetStyle()) {
    case 0: stopped = DetachUtility(tool, close); break;
    case 1: stopped = tool->Deactivate(); break;
    default: break;
  }
  if (stopped) Notify(gnx::kUtilityStoppedEvent, Whole(tool));
  if (wasCurrent && stopped && m_Background.IsValidWindow()) m_Background.SetFocus();
  return stopped;
}

bool CWindowsManager::DetachUtility(gnx::CAnyUtility* tool, int64_t close) {
  // A tool that does not hold the work area has nothing to detach and counts as stopped.
  if (tool != m_Current.Get()) return true;
  if (!tool->Deactivate()) return false;
  if (gnx::CWindow* window = UtilityWindow(tool); window && window->IsValidWindow()) {
    if (close != 0) {
      // The window can refuse to close; it then stays, and so does m_Current.
      if (!window->OnClose()) return false;
      window->DestroyWindow();
    } else {
      // Close flag 0 keeps the window alive but hidden, ready for the next AttachUtility.
      window->Show(false);
    }
  }
  if (m_Background.IsValidWindow()) m_Background.UpdateWindow();
  // A tool stopped directly (not replaced by a run) is no longer current either, so
  // the next run does not ask the utility manager to stop it again.
  m_Current = nullptr;
  return true;
}

// The click counts as handled whatever happens, hence true on each path. The sender is asked which
// tool owns it, and the start tool is left running.
bool CWindowsManager::OnCloseClick(gnx::CAnyObject* sender) {
  if (!sender) return true;
  int64_t result = 0;
  if (!sender->RunMessage(kOwnerToolCode, this, &result)) return true;
  auto* tool = reinterpret_cast<gnx::CAnyUtility*>(static_cast<intptr_t>(result));
  CUtilityManager* manager = m_Container->GetUtilityManager();
  if (!tool || !manager || tool == manager->GetStartUtility()) return true;
  int64_t answer = 0;
  manager->RunMessage(msg::kStopUtility, this, &answer, Whole(tool));
  return true;
}

}  // namespace qrl
