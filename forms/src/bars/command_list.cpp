// The command-list bars' shared part: pictures, tips, buttons and the idle update.
#include "bars/command_list.h"

#include "gnx/any_command.h"
#include "gnxforms/cmd_ui.h"
#include "platform/image_list.h"
#include "platform/toolbar.h"

namespace gnx::bars {

// Keeps a list of commands and the buttons of a tool bar in step. Commands enter through
// AppendToList and are swapped by ReplaceCommand, while AddButton turns one into a button with its
// picture. UpdateButtons later goes from each button's id back to its command and copies the
// enabled and checked state. A picture is a bitmap of its own or a borrowed icon handle, and the
// destructor must detach the borrowed one.
CCommandPicture::CCommandPicture(CAnyCommand* command) {
  if (command->GetDefaultBitmap(&m_Picture) && m_Picture.GetHandle()) {
    m_Found = true;
    return;
  }
  m_Picture.AttachHandle(static_cast<uint32_t>(command->GetDefaultIcon()));
  m_Borrowed = true;
  m_Found = m_Picture.GetHandle() != 0;
}

CCommandPicture::~CCommandPicture() {
  if (m_Borrowed) m_Picture.DetachHandle();
}

CAnyCommand* CommandAt(CommandList& list, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= list.GetCount()) return nullptr;
  return list[static_cast<uint32_t>(index)].Get();
}

int AppendToList(CWindow& bar, CommandList& list, CAnyCommand* command,
                 const std::function<void(CAnyCommand*, uint32_t)>& addButton) {
  // Appending comes first, so the count is already the 1-based position: the first command gives
  // addButton 1 and the caller 0.
  list.Append(CPtr<CAnyCommand>(command));
  const uint32_t count = list.GetCount();
  if (bar.GetHandle()) addButton(command, count);
  return static_cast<int>(count) - 1;
}

bool ReplaceCommand(CToolBar& bar, CommandList& list, CAnyCommand* command, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= list.GetCount()) return false;
  CPtr<CAnyCommand>& entry = list[static_cast<uint32_t>(index)];
  if (entry.Get() == command) return true;
  entry = command;
  // A null command empties the entry but leaves the button's image as it was.
  if (!command) return true;
  CCommandPicture picture(command);
  if (picture.Found()) bar.CToolBar::SetBitmap(&picture.Get(), index);
  return true;
}

void ClearCommands(CToolBar& bar, CommandList& list) {
  // Deleting from the last button down keeps the remaining indexes valid.
  if (bar.GetHandle())
    for (int i = bar.GetCount() - 1; i >= 0; --i) bar.SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(i));
  list.RemoveAll();
}

CString CommandToolTip(CAnyCommand* command) {
  CString name, hotKey;
  command->GetName(name);
  command->GetHotKey(hotKey);
  CString tip = name;
  // "Open" with "Ctrl+&O" gives "Open (Ctrl+O)"; a hot key without a name gives an empty tip.
  if (!name.IsEmpty() && !hotKey.IsEmpty()) {
    hotKey.Replace(u"&", u"");
    tip += u" (";
    tip += hotKey;
    tip += u")";
  }
  return tip;
}

void AddButton(CToolBar& bar, CAnyCommand* command, uint32_t id) {
  TBBUTTON record{};
  record.fsState = TBSTATE_ENABLED;
  if (command) {
    CCommandPicture picture(command);
    // A command without a picture still gets a button, with -1 in place of an image index.
    record.iBitmap = picture.Found() ? bar.AppendBitmap(&picture.Get()) : -1;
    record.idCommand = static_cast<int>(id);
  } else {
    record.fsStyle = TBSTYLE_SEP;
  }
  bar.SendMessageW(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record));
}

void UpdateButtons(CToolBar& bar, const std::function<CAnyCommand*(uint32_t)>& commandOfID) {
  CToolCmdUI ui;
  ui.m_Other = &bar;
  ui.m_IndexMax = static_cast<uint32_t>(bar.SendMessageW(TB_BUTTONCOUNT));
  for (uint32_t index = 0; index < ui.m_IndexMax; ++index) {
    TBBUTTON record{};
    bar.ReadButton(static_cast<int>(index), &record);
    if (record.fsStyle & TBSTYLE_SEP) continue;
    // The id comes from the button itself, because the button's position need not match the
    // command's place in the list.
    CAnyCommand* command = commandOfID(static_cast<uint32_t>(record.idCommand));
    if (!command) continue;
    ui.m_Index = index;
    ui.m_ID = static_cast<uint32_t>(record.idCommand);
    if (command->IsEnabled()) {
      ui.Enable(true);
      ui.SetCheck(command->IsChecked() ? 1 : 0);
    } else {
      ui.SetCheck(0);
      ui.Enable(false);
    }
  }
}

LRESULT FinishCreate(CToolBar& bar, LPARAM createStruct, CString& caption) {
  const auto list = static_cast<HIMAGELIST>(bar.SendMessageW(TB_GETIMAGELIST));
  if (!list) return -1;
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  bar.SendMessageW(TB_SETBITMAPSIZE, 0, static_cast<LPARAM>((h << 16) | (w & 0xFFFF)));
  // Buttons are 7 pixels larger than the image each way: a 16 by 15 image gives 23 by 22, height
  // in the high word.
  bar.SendMessageW(TB_SETBUTTONSIZE, 0, static_cast<LPARAM>(((h + 7) << 16) | ((w + 7) & 0xFFFF)));
  const LRESULT result = bar.CToolBar::OnCreate(createStruct);
  bar.SetText(caption.GetBuffer());
  return result;
}

}  // namespace gnx::bars
