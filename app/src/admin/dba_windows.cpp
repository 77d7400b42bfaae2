#include "admin/dba_windows.h"

namespace gnx {

CQuorlanDBAWnd::~CQuorlanDBAWnd() = default;
bool CQuorlanDBAWnd::HandleCommand(uint32_t) { return false; }
CQuorlanDBPropertyWnd::~CQuorlanDBPropertyWnd() = default;
CQuorlanMapviewPropertyWnd::~CQuorlanMapviewPropertyWnd() = default;
CQuorlanLayersWnd::~CQuorlanLayersWnd() = default;
bool CQuorlanLayersWnd::HandleCommand(uint32_t) { return false; }

}  // namespace gnx
