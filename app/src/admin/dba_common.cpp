// What the administration pages share: transaction, right to administer, boxes.
#include "dba_common.h"

#include "gnx/client.h"
#include "gnx/user.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window.h"
#include "gnxsys/exception.h"
#include "platform/gdi/sys_color.h"
#include "platform/window.h"
#include "shell/program_ids.h"
#include "shell/quorlan_dlg.h"
#include "shell/resource_instance.h"

namespace gnx::dba {

namespace {

constexpr const char16_t* kTransaction = u"qrl";
// The user's right to administer, which registering and changing maps asks for.
constexpr uint32_t kAdministerRight = 0x10;
// No string of the table says it: the three texts live here.
constexpr const char16_t* kNoRightMessage = u"Недостаточно прав;Недостатньо прав;Not enough rights";
constexpr uint32_t kAttentionText = qrl::kStrAttention;

}  // namespace

CNamedTransaction* Transaction() { return CAnyObject::GetClient()->GetTransaction(kTransaction, nullptr); }

bool MayAdminister() {
  CClient* client = CAnyObject::GetClient();
  if (!client || !client->IsConnected()) return false;
  try {
    CUser* user = client->GetUser();
    return user && user->CheckRights(nullptr, kAdministerRight);
  } catch (const gnxsys::CException&) {
    return false;
  }
}

HWND TopLevel(HWND window) {
  for (HWND parent = window; parent && (::GetWindowLongW(parent, GWL_STYLE) & WS_CHILD);) {
    parent = ::GetParent(parent);
    if (parent) window = parent;
  }
  return window;
}

void ShowNoRights(HWND owner) {
  const CString message = InterfaceLanguagePart(CString(kNoRightMessage));
  const CString caption = qrl::LoadProgramString(kAttentionText);
  CWindow::MsgBox(message.GetBuffer(), caption.GetBuffer(), TopLevel(owner), 0);
}

void SetHeaderColours(CGridCtrl& grid) {
  TGridColor colours;
  grid.GetGridColor(colours);
  colours.HeaderBackColor = ::GetSysColor(COLOR_BTNFACE);
  colours.HeaderTextColor = 0;
  colours.HeaderLineColor = colours.GridLineColor;
  grid.SetGridColor(colours);
}

}  // namespace gnx::dba
