// CUtilityToolBar: a tool bar whose buttons are a list of commands.
//
// The button of list index i has the command id i + 1; a null entry is a separator.
// Each command brings its picture (its default bitmap, else its icon, which stays the
// command's), its name and hot key (the tool tip); a tap runs the command's DoExecute;
// at idle each button follows its command's IsEnabled and IsChecked. The list holds
// counted pointers: a command stays alive while it is listed. The caption becomes the
// window text when the window is made. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/tool_bar.h"

namespace gnx {

class CAnyCommand;

class CUtilityToolBar : public CToolBar {
 public:
  CUtilityToolBar();
  ~CUtilityToolBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  bool SaveState(CStream* stream) override { return CToolBar::SaveState(stream); }
  // The tool bar's, then true.
  bool LoadState(CStream* stream) override;
  // A command message runs the command of its button and is taken in every case.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The entries, separators included.
  int GetCount() override { return static_cast<int>(m_Commands.GetCount()); }
  // Each button follows its command: enabled and checked as it says, or unchecked and
  // disabled.
  void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) override;
  // The command's name, with " (hot key)" (no '&') when both are there.
  CString GetToolTipText(uint32_t id) override;

  // --- the list ---
  // Appends the command (null: a separator), with its button when the bar has a
  // window; the new index, -1 for a command without any picture.
  int AppendCommand(CAnyCommand* command);
  // Null beyond the list and for a separator.
  CAnyCommand* GetCommand(int index);
  // Replaces the entry and its image; false for an index beyond the list.
  bool SetCommand(CAnyCommand* command, int index);
  // Deletes the buttons and empties the list.
  void Clear();
  void SetBarCaption(const char16_t* text) { m_Caption = text; }
  CString GetBarCaption() { return m_Caption; }

  // Adds the buttons; -1 (no window) when no command gave a picture.
  LRESULT OnCreate(LPARAM createStruct);

  CVector<CPtr<CAnyCommand>> m_Commands;
  CString m_Caption;
  CString m_ToolTip;

 protected:
  // A button for the command (null: a separator) with that id.
  void AddCommandButton(CAnyCommand* command, uint32_t id);
};

}  // namespace gnx
