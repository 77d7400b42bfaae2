// CUtilityManager: the list of running tools, most recent first, and the address of
// the tool messages by name. Tools reach it through their owner chain (it owns the
// top-level tools) to run, stop or bring forward tools, to find the active tool or
// the map window tool, to reach the main frame and to share the current object.
// Running and stopping a tool also loads and saves the tool's state file; showing
// and hiding windows is the windows manager's, to which run and stop are forwarded.
//
// Messages (names compared exactly; a row matches by code or by name; pointers travel
// whole in the 64-bit parameters and results):
//   20 "RunUtility"   p1 tool                    -> RunUtility
//   25 "StopUtility"  p1 tool, p3 close for good -> StopUtility
//   26 "MoveToTop"    p1 tool                    -> MoveToTop
//      "GetMainFrame"                            result: the main frame
//      "SetCurrentObject" p1 object              the sender becomes its owner
//      "GetCurrentObject"                        result: the current object
//      "FindMapperUtility"                       result: the map window tool or 0
//      "GetActiveUtility"                        result: the first active tool or 0
// Anything else is answered false.
//
// Main thread only; the list is not locked.
#pragma once

#include <cstdint>

#include "gnx/any_command.h"
#include "gnx/ptr.h"
#include "gnx/vector.h"
#include "shell/container_unit.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CUtilityManager : public gnx::CAnyCommand, public gnx::IContainerUnit {
 public:
  static constexpr int32_t kRunCode = 20;
  static constexpr int32_t kStopCode = 25;
  static constexpr int32_t kMoveToTopCode = 26;
  // The class whose tools FindMapperUtility finds (exactly that class).
  static constexpr const char16_t* kMapperClass = u"CMapUtil";
  static constexpr const char16_t* kStartUtilityClass = u"CQuorlanDBAStartUtility";

  explicit CUtilityManager(gnx::CContainerApp* container);
  ~CUtilityManager() override;

  // The current object's inscription (empty without one); true.
  bool GetName(gnx::CString& name) override;
  // Observes the windows manager; true.
  bool Init() override;

  // Makes the start utility (by class name; none when its class is not registered),
  // owns it and runs it.
  void RunStartUtility();
  // Stops every tool, closing it, from index 0 on; false at the first refusal (that
  // tool and the ones after it keep running).
  bool StopAllUtilities();
  // Moves every running tool's live window to (0, 0, cx, cy).
  void MoveUtilityWindows(int32_t cx, int32_t cy);
  // The first running tool whose class is exactly kMapperClass; null when none.
  CQuorlanUtility* FindMapperUtility();

  bool RunUtility(gnx::CMessage* message);
  bool StopUtility(gnx::CMessage* message);
  bool MoveToTop(CQuorlanUtility* tool);
  void LoadToolState(CQuorlanUtility* tool);
  void SaveToolState(CQuorlanUtility* tool);
  bool StopSubTools(CQuorlanUtility* tool);
  void RestartSubTools(CQuorlanUtility* tool);

  uint32_t GetRunningCount() const { return m_RunningUtilities.GetCount(); }
  CQuorlanUtility* GetRunning(uint32_t index) const;
  gnx::CAnyUtility* GetStartUtility() const { return m_StartUtility.Get(); }
  gnx::CAnyObject* GetCurrentObject() const { return m_CurrentObject.Get(); }

 protected:
  bool DoMessage(gnx::CMessage* message) override;

 private:
  int32_t IndexOf(const gnx::CAnyUtility* tool) const;

  gnx::CVector<gnx::CPtr<CQuorlanUtility>> m_RunningUtilities;
  gnx::CPtr<gnx::CAnyUtility> m_StartUtility;
  gnx::CPtr<gnx::CAnyObject> m_CurrentObject;
  gnx::CPtr<gnx::CAnyObject> m_CurrentObjectOwner;
};

}  // namespace qrl
