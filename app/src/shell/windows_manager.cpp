#include "shell/windows_manager.h"

#include "gnx/message.h"
#include "gnx/rect.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/quorlan_utility.h"
#include "shell/utility_manager.h"

namespace qrl {

namespace {

constexpr gnx::TBorderStyle kToolWindowBorder = static_cast<gnx::TBorderStyle>(5);

CQuorlanUtility* ToolOf(const gnx::CMessage* message) {
  return reinterpret_cast<CQuorlanUtility*>(static_cast<intptr_t>(message->GetParam1()));
}

}  // namespace

gnx::CWindow* UtilityWindow(gnx::CAnyUtility* tool) {
  return tool ? dynamic_cast<gnx::CWindow*>(tool->GetWindow()) : nullptr;
}

CWindowsManager::CWindowsManager(gnx::CContainerApp* container) : IContainerUnit(container) {}

CWindowsManager::~CWindowsManager() {
  m_CurrentUtility = nullptr;
  m_BackgroundWnd.Remove();
}

bool CWindowsManager::Init() {
  gnx::CContainerFrame* frame = m_Container->GetMainFrame();
  if (!frame) return false;
  m_BackgroundWnd = new CBackgroundWnd;
  if (!frame->CreateClientWindow(m_BackgroundWnd.Get())) return false;
  if (CUtilityManager* manager = m_Container->GetUtilityManager()) manager->AddObserver(this);
  return true;
}

gnx::CWindow* CWindowsManager::GetCurrentWindow() const { return UtilityWindow(m_CurrentUtility.Get()); }

bool CWindowsManager::DoMessage(gnx::CMessage* message) {
  if (message->GetCode() == kRunCode || message->IsName(u"RunUtility")) return RunUtility(message);
  if (message->GetCode() == kStopCode || message->IsName(u"StopUtility")) return StopUtility(message);
  return gnx::CAnyObject::DoMessage(message);
}

bool CWindowsManager::RunUtility(gnx::CMessage* message) {
  CQuorlanUtility* tool = ToolOf(message);
  if (!tool) return false;
  if (tool->IsActive()) return true;
  gnx::CPtr<CQuorlanUtility> hold(tool);
  switch (tool->GetStyle()) {
    case 0: {
      // One window tool at a time: the one shown now goes first, through the utility
      // manager so that it saves its state.
      if (CQuorlanUtility* current = m_CurrentUtility.Get(); current && current != tool) {
        int64_t result = 0;
        CUtilityManager* manager = m_Container->GetUtilityManager();
        if (!manager || !manager->RunMessage(u"StopUtility", this, &result, reinterpret_cast<intptr_t>(current)))
          return false;
      }
      if (!tool->Activate()) return false;
      if (gnx::CWindow* window = UtilityWindow(tool)) {
        if (!window->IsValidWindow() && m_BackgroundWnd.Get()) {
          gnx::CRect client;
          m_BackgroundWnd->GetClientRect(&client);
          // A window that refuses its creation leaves nothing to show: the run fails.
          if (!window->Create(nullptr, &client, m_BackgroundWnd.Get(), kToolWindowID, gnx::kChildWindow,
                              kToolWindowBorder)) {
            tool->Deactivate();
            return false;
          }
        }
        window->Show(true);
      }
      gnx::CString name;
      tool->GetName(name);
      if (gnx::CContainerFrame* frame = m_Container->GetMainFrame()) frame->SetText(name.GetBuffer());
      m_CurrentUtility = tool;
      Notify(gnx::kUtilityStartedEvent, reinterpret_cast<intptr_t>(tool));
      return true;
    }
    case 1:
      return tool->Activate();
    default:
      return false;
  }
}

bool CWindowsManager::StopUtility(gnx::CMessage* message) {
  CQuorlanUtility* tool = ToolOf(message);
  if (!tool) return false;
  gnx::CPtr<CQuorlanUtility> hold(tool);
  const bool close = message->GetParam3() != 0;
  if (tool->GetStyle() == 0) {
    gnx::CWindow* window = UtilityWindow(tool);
    if (window && window->IsValidWindow()) {
      // Asked before anything changes, so a refusal leaves the tool as it was.
      if (close && !window->OnClose()) return false;
    }
    tool->Deactivate();
    if (window && window->IsValidWindow()) {
      if (close)
        window->DestroyWindow();
      else
        window->Show(false);
    }
    if (m_CurrentUtility.Get() == tool) m_CurrentUtility = nullptr;
    if (m_BackgroundWnd.Get()) m_BackgroundWnd->UpdateWindow();
  } else {
    tool->Deactivate();
  }
  Notify(gnx::kUtilityStoppedEvent, reinterpret_cast<intptr_t>(tool));
  return true;
}

}  // namespace qrl
