// CAnyCommand: a command of the application's user interface. It targets a tool (held
// by a counted in-memory pointer), reports the target's name, description, root, hot
// key, icon, enabled and checked state, and runs or stops the target when executed.
//
// Executing sends a message to the command itself, which climbs the owner chain to
// the utility manager: "StopUtility" when the target is active, "RunUtility" when it
// is not, with the target in the first parameter (the whole pointer), the run switch
// (0 stop, 1 run) in the second and 0 in the third and fourth.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/utility.h"

namespace gnx {

class CScriptContext;

class CAnyCommand : public CAnyUtility {
 public:
  CAnyCommand();
  // The tool part from owner and instance; target becomes the target, and the command
  // becomes the target's owner when the target has none yet.
  CAnyCommand(CAnyUtility* owner, CAnyObject* instance, CAnyUtility* target);
  ~CAnyCommand() override;

  CAnyUtility* GetTarget() const { return m_Target.Get(); }
  // Replaces the target; the owner chain is not changed.
  void SetTarget(CAnyUtility* target) { m_Target = target; }

  // The target's answers; the tool defaults without a target.
  bool GetName(CString& text) override;
  bool GetDescription(CString& text) override;
  bool GetRoot(CString& text) override;
  bool GetHotKey(CString& text) override;
  int32_t GetDefaultIcon() override;
  bool IsEnabled() override;

  // --- command slots, in slot order ---
  // Whether the command may run in that script context; the default agrees.
  virtual bool DoPreExecute(CScriptContext* context);
  // Runs or stops the target (see above) and answers the message's result; false
  // without a target. The argument is not used.
  virtual bool DoExecute(CAnyObject* argument);
  // The target's IsActive; false without a target.
  virtual bool IsChecked();

  static constexpr const char16_t* kRunMessage = u"RunUtility";
  static constexpr const char16_t* kStopMessage = u"StopUtility";

 private:
  CPtr<CAnyUtility> m_Target;
};

}  // namespace gnx
