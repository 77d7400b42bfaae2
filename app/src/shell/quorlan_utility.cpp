#include "shell/quorlan_utility.h"

#include "shell/quorlan_command.h"

namespace qrl {

CQuorlanUtility::~CQuorlanUtility() = default;

bool CQuorlanUtility::IsFullScreen() { return false; }

bool CQuorlanUtility::OnCommand(CQuorlanCommand*, gnx::CAnyObject*) { return false; }

bool CQuorlanUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (!command) return false;
  switch (command->GetCommandId()) {
    case 144:  // Menu
    case 145:  // Selected objects
    case 146:  // GPS
    case 147:  // Find routes
    case 148:  // Map
      command->SetEnabled(true);
      command->SetChecked(false);
      return true;
    default:
      return false;
  }
}

bool CQuorlanUtility::GetSettingName(gnx::CString&) { return false; }

gnx::CString CQuorlanUtility::GetHelpFile() { return gnx::CString(u"help/quor001.htm"); }

void CQuorlanUtility::CreateCommands() {}

}  // namespace qrl
