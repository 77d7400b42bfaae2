// The command-list tool bar: buttons from commands, their pictures, tips, taps and the
// idle update.
#include "gnx/utility_tool_bar.h"

#include <algorithm>

#include "gnx/any_command.h"
#include "gnx/bitmap.h"
#include "gnx/cmd_ui.h"
#include "platform/image_list.h"
#include "platform/toolbar.h"
#include "platform/window_messages.h"

namespace gnx {

namespace {

// The command's picture: its default bitmap, else its icon handle, which the command
// keeps (borrowed: give it back with DetachHandle before the wrapper goes).
bool ReadPicture(CAnyCommand* command, CBitmap& picture, bool& borrowed) {
  borrowed = false;
  if (command->GetDefaultBitmap(&picture) && picture.GetHandle()) return true;
  picture.AttachHandle(static_cast<uint32_t>(command->GetDefaultIcon()));
  borrowed = true;
  return picture.GetHandle() != 0;
}

bool HasPicture(CAnyCommand* command) {
  CBitmap picture;
  bool borrowed = false;
  const bool found = ReadPicture(command, picture, borrowed);
  if (borrowed) picture.DetachHandle();
  return found;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CUtilityToolBar, CToolBar)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

CUtilityToolBar::CUtilityToolBar() {
  m_SavedDockBarID = -1;
  m_SavedFloating = false;
  m_FloatStyle = 0;
}

CUtilityToolBar::~CUtilityToolBar() = default;

bool CUtilityToolBar::LoadState(CStream* stream) {
  CToolBar::LoadState(stream);
  return true;
}

// --- the list ---

int CUtilityToolBar::AppendCommand(CAnyCommand* command) {
  if (command && !HasPicture(command)) return -1;
  m_Commands.Append(CPtr<CAnyCommand>(command));
  const uint32_t count = m_Commands.GetCount();
  if (GetHandle()) AddCommandButton(command, count);
  return static_cast<int>(count) - 1;
}

CAnyCommand* CUtilityToolBar::GetCommand(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Commands.GetCount()) return nullptr;
  return m_Commands[static_cast<uint32_t>(index)].Get();
}

bool CUtilityToolBar::SetCommand(CAnyCommand* command, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Commands.GetCount()) return false;
  CPtr<CAnyCommand>& entry = m_Commands[static_cast<uint32_t>(index)];
  if (entry.Get() == command) return true;
  entry = command;
  if (!command) return true;
  CBitmap picture;
  bool borrowed = false;
  if (ReadPicture(command, picture, borrowed)) CToolBar::SetBitmap(&picture, index);
  if (borrowed) picture.DetachHandle();
  return true;
}

void CUtilityToolBar::Clear() {
  if (GetHandle())
    for (int i = GetCount() - 1; i >= 0; --i) SendMessageW(TB_DELETEBUTTON, static_cast<WPARAM>(i));
  m_Commands.RemoveAll();
}

CString CUtilityToolBar::GetToolTipText(uint32_t id) {
  m_ToolTip = CString();
  if (CAnyCommand* command = GetCommand(static_cast<int>(id) - 1)) {
    CString name, hotKey;
    command->GetName(name);
    command->GetHotKey(hotKey);
    m_ToolTip = name;
    if (!name.IsEmpty() && !hotKey.IsEmpty()) {
      hotKey.Replace(u"&", u"");
      m_ToolTip += u" (";
      m_ToolTip += hotKey;
      m_ToolTip += u")";
    }
  }
  return m_ToolTip;
}

// --- commands and updates ---

bool CUtilityToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_COMMAND) return CToolBar::OnChildNotify(message, wParam, lParam, result);
  if (CAnyCommand* command = GetCommand(static_cast<int>(LOWORD(wParam)) - 1)) command->DoExecute(nullptr);
  return true;
}

void CUtilityToolBar::OnUpdateCmdUI(CWindow*, bool) {
  CToolCmdUI ui;
  ui.m_Other = this;
  ui.m_IndexMax = static_cast<uint32_t>(SendMessageW(TB_BUTTONCOUNT));
  for (uint32_t index = 0; index < ui.m_IndexMax; ++index) {
    TBBUTTON record{};
    ReadButton(static_cast<int>(index), &record);
    if (record.fsStyle & TBSTYLE_SEP) continue;
    CAnyCommand* command = GetCommand(record.idCommand - 1);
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

// --- buttons ---

void CUtilityToolBar::AddCommandButton(CAnyCommand* command, uint32_t id) {
  TBBUTTON record{};
  record.fsState = TBSTATE_ENABLED;
  if (command) {
    CBitmap picture;
    bool borrowed = false;
    record.iBitmap = ReadPicture(command, picture, borrowed) ? AppendBitmap(&picture) : -1;
    if (borrowed) picture.DetachHandle();
    record.idCommand = static_cast<int>(id);
  } else {
    record.fsStyle = TBSTYLE_SEP;
  }
  SendMessageW(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record));
}

LRESULT CUtilityToolBar::OnCreate(LPARAM createStruct) {
  for (uint32_t i = 0; i < m_Commands.GetCount(); ++i) AddCommandButton(m_Commands[i].Get(), i + 1);
  const auto list = static_cast<HIMAGELIST>(SendMessageW(TB_GETIMAGELIST));
  if (!list) return -1;
  int w = 0, h = 0;
  ImageList_GetIconSize(list, &w, &h);
  SendMessageW(TB_SETBITMAPSIZE, 0, static_cast<LPARAM>((h << 16) | (w & 0xFFFF)));
  SendMessageW(TB_SETBUTTONSIZE, 0, static_cast<LPARAM>(((h + 7) << 16) | ((w + 7) & 0xFFFF)));
  const LRESULT result = CToolBar::OnCreate(createStruct);
  SetText(m_Caption.GetBuffer());
  return result;
}

}  // namespace gnx
