// CWindowsManager: shows and hides the tool windows inside the background window, the
// main frame's client pane, one window tool at a time. The utility manager forwards
// "RunUtility" (code 20) and "StopUtility" (code 25) to it:
//
//   run: an active tool answers true at once. A window tool (style 0) waits until the
//     current window tool is stopped through the utility manager (a refusal fails the
//     run), is activated, gets its window (created in the background window on first
//     use: control id 1929, child window, border kind 5) shown, names the main frame
//     and becomes the current tool; observers get event 5 with the tool. A windowless
//     tool (style 1) is only activated. Other styles fail.
//   stop: parameter 3 set asks the tool's window to close (its OnClose may refuse,
//     which fails the stop and changes nothing) and destroys it; otherwise the window
//     is hidden. The tool is deactivated, is no longer current, and observers get
//     event 6.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/window.h"
#include "shell/container_unit.h"
#include "shell/quorlan_utility.h"

namespace qrl {

// The pane the tool windows live in.
class CBackgroundWnd : public gnx::CWindow {
 public:
  CBackgroundWnd() = default;
};

class CWindowsManager : public gnx::CAnyObject, public gnx::IContainerUnit {
 public:
  static constexpr int32_t kToolWindowID = 1929;
  static constexpr int32_t kRunCode = 20;
  static constexpr int32_t kStopCode = 25;

  explicit CWindowsManager(gnx::CContainerApp* container);
  ~CWindowsManager() override;

  // Creates the background window as the main frame's client pane and observes the
  // utility manager; false when the pane cannot be made.
  bool Init() override;

  CBackgroundWnd* GetBackgroundWnd() const { return m_BackgroundWnd.Get(); }
  CQuorlanUtility* GetCurrentUtility() const { return m_CurrentUtility.Get(); }
  // The current tool's window; null without a current tool.
  gnx::CWindow* GetCurrentWindow() const;

 protected:
  bool DoMessage(gnx::CMessage* message) override;

 private:
  bool RunUtility(gnx::CMessage* message);
  bool StopUtility(gnx::CMessage* message);

  gnx::CPtr<CBackgroundWnd> m_BackgroundWnd;
  gnx::CPtr<CQuorlanUtility> m_CurrentUtility;
};

// The tool's window as a window object; null when it has none.
gnx::CWindow* UtilityWindow(gnx::CAnyUtility* tool);

}  // namespace qrl
