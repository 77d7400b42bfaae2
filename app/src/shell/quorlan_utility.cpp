#include "shell/quorlan_utility.h"

namespace qrl {

CQuorlanUtility::~CQuorlanUtility() = default;

bool CQuorlanUtility::IsFullScreen() { return false; }

bool CQuorlanUtility::OnCommand(CQuorlanCommand*, gnx::CAnyObject*) { return false; }

bool CQuorlanUtility::OnUpdateCommand(CQuorlanCommand*) { return false; }

bool CQuorlanUtility::GetSettingName(gnx::CString&) { return false; }

gnx::CString CQuorlanUtility::GetHelpFile() { return gnx::CString(u"help/quor001.htm"); }

void CQuorlanUtility::CreateCommands() {}

}  // namespace qrl
