// What the administration tool's pages share: the transaction their changes run in,
// the right to administer that every change needs, and the boxes they raise.
#pragma once

#include <cstdint>

#include "gnx/named_transaction.h"
#include "platform/types.h"

namespace gnx {
class CGridCtrl;
}  // namespace gnx

namespace gnx::dba {

// The client's transaction "qrl".
CNamedTransaction* Transaction();
// The connected user may administer the server (the right 0x10); false without a
// connected client or user.
bool MayAdminister();
// The window that holds this one at the top: modal boxes need a top-level parent.
HWND TopLevel(HWND window);
// Tells the user that the connected user lacks the right, in a message box over owner.
void ShowNoRights(HWND owner);
// The pages' grid colours: the header on the button face with black text, its lines
// those of the cells.
void SetHeaderColours(CGridCtrl& grid);

}  // namespace gnx::dba
