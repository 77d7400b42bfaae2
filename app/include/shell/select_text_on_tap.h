// A tap into an edit whose text the next letters typed should replace (a search
// window's edits, the waypoint dialog's name) selects that whole text, whether the tap
// brought the focus or the edit had it already.
//
// Main thread only.
#pragma once

#include "gnxforms/text_ctrl.h"
#include "platform/message_queue.h"

namespace qrl {

// When the message ends a tap on the edit, the edit's whole text is selected. For a
// window's PreTranslateMessage: the edit still gets the message.
void SelectTextOnTap(const MSG* message, gnx::CTextCtrl& edit);

}  // namespace qrl
