/*
 * Presents a target utility as a command: texts, icon and enabled state come from the target, or
 * from defaults when there is none. Executing does not call the target but sends a message about
 * it, stop if it is active and run if it is not, so repeated execution toggles it. The check mark
 * follows the same active state.
 */
#include "gnx/any_command.h"

#include <cstdint>

namespace gnx {

CAnyCommand::CAnyCommand() = default;

CAnyCommand::CAnyCommand(CAnyUtility* owner, CAnyObject* instance, CAnyUtility* target)
    : CAnyUtility(owner, instance) {
  m_Target = target;
  // A target that already has an owner keeps it; only an ownerless one is attached to this
  // command.
  if (target && !target->GetOwner()) target->SetOwner(this);
}

CAnyCommand::~CAnyCommand() = default;

bool CAnyCommand::GetName(CString& text) {
  return m_Target ? m_Target->GetName(text) : CAnyUtility::GetName(text);
}
bool CAnyCommand::GetDescription(CString& text) {
  return m_Target ? m_Target->GetDescription(text) : CAnyUtility::GetDescription(text);
}
bool CAnyCommand::GetRoot(CString& text) {
  return m_Target ? m_Target->GetRoot(text) : CAnyUtility::GetRoot(text);
}
bool CAnyCommand::GetHotKey(CString& text) {
  return m_Target ? m_Target->GetHotKey(text) : CAnyUtility::GetHotKey(text);
}
int32_t CAnyCommand::GetDefaultIcon() { return m_Target ? m_Target->GetDefaultIcon() : 0; }
bool CAnyCommand::IsEnabled() { return m_Target ? m_Target->IsEnabled() : true; }

bool CAnyCommand::DoPreExecute(CScriptContext*) { return true; }

bool CAnyCommand::DoExecute(CAnyObject*) {
  CAnyUtility* target = m_Target.Get();
  if (!target) return false;
  // The message parameter is an integer, so the target travels as its address widened to 64 bits.
  const int64_t whole = static_cast<int64_t>(reinterpret_cast<intptr_t>(target));
  if (target->IsActive()) return RunMessage(kStopMessage, this, nullptr, whole, 0, 0, 0);
  return RunMessage(kRunMessage, this, nullptr, whole, 1, 0, 0);
}

bool CAnyCommand::IsChecked() { return m_Target && m_Target->IsActive(); }

}  // namespace gnx
