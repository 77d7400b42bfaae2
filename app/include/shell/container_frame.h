// CContainerFrame: the program's only top-level window. It hosts the windows
// manager's background window as its client pane, in which one tool window is shown
// at a time, observes both managers, and closes only when the application object's
// PrepareExit lets every tool stop; its destruction ends the message loop.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/window.h"
#include "shell/container_unit.h"

namespace gnx {

class CContainerFrame : public CWindow, public IContainerUnit {
 public:
  // The window class the program entry looks for to refuse a second start.
  static constexpr const char16_t* kWindowClass = u"quorlanpda";
  static constexpr int32_t kClientPaneID = 0xE900;

  explicit CContainerFrame(CContainerApp* container);
  ~CContainerFrame() override;

  // Creates the frame window over the whole screen, makes it the main window and
  // observes the windows manager, then the utility manager; false when the window
  // cannot be made.
  bool Init() override;
  // Creates window as the client pane (id 0xE900, child window, border kind 5) over
  // the frame's client area; false when that fails.
  bool CreateClientWindow(CWindow* window);

  // Only the application object's PrepareExit closes the frame.
  bool OnClose() override;
  void PostNcDestroy() override;
};

}  // namespace gnx
