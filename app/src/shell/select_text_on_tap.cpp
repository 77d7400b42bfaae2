// A tap that selects an edit's whole text.
#include "shell/select_text_on_tap.h"

#include "platform/window_messages.h"

namespace qrl {

void SelectTextOnTap(const MSG* message, gnx::CTextCtrl& edit) {
  if (message && message->message == WM_LBUTTONUP && edit.IsValidWindow() && message->hwnd == edit.GetHandle())
    edit.SetSelection(0, -1);
}

}  // namespace qrl
