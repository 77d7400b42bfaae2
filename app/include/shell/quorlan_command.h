// CQuorlanCommand: one button of a tool's command bar or one item of a command menu. Its
// command id gives its displayed name (the program's string of that id, in the interface
// language) and its icon (the program's bitmap of that id); its enabled and checked
// state and its execution are the owner tool's (CQuorlanUtility::OnUpdateCommand,
// OnCommand). Ids outside the program's command table have neither name nor icon.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/any_command.h"
#include "gnx/string.h"

namespace qrl {

class CQuorlanCommand : public gnx::CAnyCommand {
 public:
  // The kernel command from owner, object and target, then id, enabled, not checked.
  CQuorlanCommand(gnx::CAnyUtility* owner, gnx::CAnyObject* object, int32_t commandId, gnx::CAnyUtility* target);
  // The icon stays: bitmaps of the program's resources live as long as the program.
  ~CQuorlanCommand() override;

  // The name in the interface language, loaded once; false (and empty) for an id
  // outside the table.
  bool GetName(gnx::CString& name) override;
  bool GetDescription(gnx::CString& text) override { return GetName(text); }
  bool GetRoot(gnx::CString&) override { return false; }
  bool GetHotKey(gnx::CString&) override { return false; }
  // The icon (a bitmap handle), loaded on first use; 0 without one (a failed load is
  // tried again next time).
  // The program's icon of the command id (loaded once, shared, never to be freed by
  // the caller); 0 for an id without one.
  int32_t GetDefaultIcon() override;
  // Frees the shared icons (at the program's end); commands made later load them again.
  static void FreeIcons();
  bool IsReserved() override { return true; }
  // The owner's OnUpdateCommand first, then the state it left.
  bool IsEnabled() override;
  bool IsChecked() override;
  // The target's run or stop; when that does not take it, the owner's OnCommand.
  bool DoExecute(gnx::CAnyObject* object) override;

  int32_t GetCommandId() const { return m_CommandId; }
  // A state machine passes the same command on as another (its state entry).
  void SetCommandId(int32_t commandId) { m_CommandId = commandId; }
  // A name of the tool's own in place of the id's (a menu entry named after a tool).
  void SetName(const gnx::CString& name) { m_Name = name; }
  void SetEnabled(bool enabled) { m_Enabled = enabled; }
  void SetChecked(bool checked) { m_Checked = checked; }

  // The string and bitmap ids of a command id; false for an id outside the table.
  static bool FindCommand(int32_t commandId, uint32_t& stringId, int32_t& bitmapId);

 private:
  uint32_t m_Bitmap = 0;
  int32_t m_CommandId;
  bool m_Enabled = true;
  bool m_Checked = false;
  gnx::CString m_Name;
};

}  // namespace qrl
