// The command-list tool bar: buttons from commands, their pictures, tips, taps and the
// idle update.
#include "gnxforms/utility_tool_bar.h"

#include "bars/command_list.h"
#include "gnx/any_command.h"
#include "platform/window_messages.h"

namespace gnx {

// Turns a list of commands into tool bar buttons and routes taps, tips and idle updates back to
// them. The command list is the shared state: creating the window adds a button for each entry,
// and later calls find the command again from the button id.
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
  // A command whose picture is not found is refused with -1 before the list is touched; null skips
  // this test.
  if (command && !bars::CCommandPicture(command).Found()) return -1;
  return bars::AppendToList(*this, m_Commands, command,
                            [this](CAnyCommand* listed, uint32_t id) { AddCommandButton(listed, id); });
}

CAnyCommand* CUtilityToolBar::GetCommand(int index) { return bars::CommandAt(m_Commands, index); }

bool CUtilityToolBar::SetCommand(CAnyCommand* command, int index) {
  return bars::ReplaceCommand(*this, m_Commands, command, index);
}

void CUtilityToolBar::Clear() { bars::ClearCommands(*this, m_Commands); }

CString CUtilityToolBar::GetToolTipText(uint32_t id) {
  m_ToolTip = CString();
  if (CAnyCommand* command = GetCommand(static_cast<int>(id) - 1)) m_ToolTip = bars::CommandToolTip(command);
  return m_ToolTip;
}

// --- commands and updates ---

bool CUtilityToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_COMMAND) return CToolBar::OnChildNotify(message, wParam, lParam, result);
  // The low word of wParam is the button id, so id 3 runs the command at index 2. WM_COMMAND
  // counts as handled even when no command is found.
  if (CAnyCommand* command = GetCommand(static_cast<int>(LOWORD(wParam)) - 1)) command->DoExecute(nullptr);
  return true;
}

void CUtilityToolBar::OnUpdateCmdUI(CWindow*, bool) {
  bars::UpdateButtons(*this, [this](uint32_t id) { return GetCommand(static_cast<int>(id) - 1); });
}

// --- buttons ---

void CUtilityToolBar::AddCommandButton(CAnyCommand* command, uint32_t id) { bars::AddButton(*this, command, id); }

LRESULT CUtilityToolBar::OnCreate(LPARAM createStruct) {
  // Ids are the index plus one; the lookups by id subtract one, so both sides must change
  // together.
  for (uint32_t i = 0; i < m_Commands.GetCount(); ++i) AddCommandButton(m_Commands[i].Get(), i + 1);
  return bars::FinishCreate(*this, createStruct, m_Caption);
}

}  // namespace gnx
