#include "shell/container_frame.h"

#include "gnx/rect.h"
#include "platform/metrics.h"
#include "shell/container_app.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace gnx {

namespace {

constexpr TBorderStyle kPaneBorder = static_cast<TBorderStyle>(5);

}  // namespace

CContainerFrame::CContainerFrame(CContainerApp* container) : IContainerUnit(container) {}

CContainerFrame::~CContainerFrame() = default;

bool CContainerFrame::Init() {
  const CRect screen(0, 0, static_cast<TCoord>(GetSystemMetrics(SM_CXSCREEN)),
                     static_cast<TCoord>(GetSystemMetrics(SM_CYSCREEN)));
  if (!Create(u"Quorlan", &screen, static_cast<HWND>(0), 0, kTopLevelWindow, kNoBorder)) return false;
  SetMainWnd(this);
  if (qrl::CWindowsManager* windows = m_Container->GetWindowsManager()) windows->AddObserver(this);
  if (qrl::CUtilityManager* utilities = m_Container->GetUtilityManager()) utilities->AddObserver(this);
  return true;
}

bool CContainerFrame::CreateClientWindow(CWindow* window) {
  if (!window) return false;
  CRect client;
  GetClientRect(&client);
  return window->Create(nullptr, &client, this, kClientPaneID, kChildWindow, kPaneBorder);
}

bool CContainerFrame::OnClose() { return m_Container->PrepareExit(); }

void CContainerFrame::PostNcDestroy() {
  CWindow::PostNcDestroy();
  // The program ends with its main frame.
  ::PostQuitMessage(0);
}

}  // namespace gnx
