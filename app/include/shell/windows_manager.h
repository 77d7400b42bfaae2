// CWindowsManager: decides which tool's window the work area shows. The work area is
// the background window, a child of the main frame that the frame's layout gives the
// space its bars leave (id 59648). At most one windowed tool is current:
//
//   "RunUtility" (code 20 or the name; p1 the tool): an active tool answers true at
//     once. A windowed tool (style 0) is attached: the current one is first stopped
//     through the utility manager (a refusal, or the busy flag, fails the run), the
//     tool is activated, its window shown or created over the work area (id 1929) and
//     its name put in the frame's caption; it becomes current and observers get event
//     5. A windowless tool (style 1) is only activated; other styles fail.
//   "StopUtility" (code 25 or the name; p1 the tool, p3 0: hide, else close): the
//     current windowed tool is deactivated, then its window hidden or, when it agrees
//     to close, destroyed, and it is no longer current; a windowed tool that is not
//     current is left alone; a windowless one is deactivated. Success sends event 6,
//     and the focus goes back to the work area after the current tool.
//   "OnCloseClick" (by name; the sender a tool window): the window names its tool by
//     answering code 0x1000000, which is stopped unless it is the start utility.
//     Always true.
//
// Events 3 and 4 from an observed source set and clear the busy flag. Names compare
// exactly. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/utility.h"
#include "gnxforms/window.h"
#include "shell/container_unit.h"

namespace gnx {

class CRect;
class CStream;

// The work area: tool windows are its children. Its focus goes on to the child
// m_FocusID while that exists, is enabled and the work area is shown.
class CBackgroundWnd : public CWindow {
 public:
  static constexpr const char16_t* kClassName = u"CBackgroundWnd";
  static constexpr uint32_t kClassStyle = 8;  // CS_DBLCLKS
  static constexpr uint32_t kColor = 0xC0C0C0;
  // The child the focus goes to when m_FocusID names none.
  static constexpr int32_t kDefaultFocusID = 257;

  CBackgroundWnd();
  ~CBackgroundWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // Registers the class (double clicks, no cursor, brush or icon), takes the border
  // off, clips the children and sets the grey background; the base is not asked.
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // Creates window as a child shown at once with id, no title, the default rectangle
  // and no border added; the creation's result.
  bool CreateChild(CWindow* window, int32_t id);

  void OnSetFocus(CWindow* previous);
  // The platform's default erasing; handled when it answers non-zero.
  bool OnEraseBackground(CCanvas* canvas);

  int32_t m_FocusID;
};

}  // namespace gnx

namespace qrl {

class CWindowsManager : public gnx::CAnyObject, public gnx::IContainerUnit {
 public:
  static constexpr int32_t kBackgroundID = 59648;
  static constexpr int32_t kToolWindowID = 1929;
  static constexpr int32_t kRunCode = 20;
  static constexpr int32_t kStopCode = 25;
  // The question to a tool window for its tool (the result names it).
  static constexpr int32_t kOwnerToolCode = 0x1000000;
  static constexpr int32_t kBusyEvent = 3, kIdleEvent = 4;

  // The owner is the application object; the manager owns the background window.
  explicit CWindowsManager(gnx::CContainerApp* container);
  ~CWindowsManager() override;

  // Creates the background window in the main frame and lays the frame out (only when
  // the creation succeeded), then observes the utility manager. Always true.
  bool Init() override;
  // 3 sets the busy flag, 4 clears it; other codes are ignored.
  void OnEvent(gnx::IEventSource* source, int32_t code, intptr_t parameter) override;

  gnx::CBackgroundWnd* GetBackgroundWnd() { return &m_Background; }
  gnx::CAnyUtility* GetCurrentUtility() const { return m_Current.Get(); }
  // The current tool's window; null without a current tool.
  gnx::CWindow* GetCurrentWindow() const;
  // With a current tool that has a window: the background's client rectangle into
  // rect, true; otherwise false and rect untouched.
  bool GetUtilityRect(gnx::CRect& rect);
  bool IsBusy() const { return m_Busy; }
  // The background window's state.
  bool SaveState(gnx::CStream* stream);
  bool LoadState(gnx::CStream* stream);

 protected:
  bool DoMessage(gnx::CMessage* message) override;

 private:
  bool RunUtility(gnx::CAnyUtility* tool);
  bool StopUtility(gnx::CAnyUtility* tool, int64_t close);
  bool OnCloseClick(gnx::CAnyObject* sender);
  bool AttachUtility(gnx::CAnyUtility* tool);
  bool DetachUtility(gnx::CAnyUtility* tool, int64_t close);

  bool m_Busy;
  gnx::CBackgroundWnd m_Background;
  gnx::CPtr<gnx::CAnyUtility> m_Current;
};

// The tool's window as a window object; null when it has none.
gnx::CWindow* UtilityWindow(gnx::CAnyUtility* tool);

}  // namespace qrl
