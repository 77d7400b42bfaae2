// CCeUtilityToolBar: a handheld command bar whose buttons are a list of commands.
//
// The button of list index i has the command id i + 1, except the first (index 0),
// whose id is 255; the id 255 always stands for index 0, everywhere (command, idle
// update, tool tips, custom drawing). A null entry is a separator. The list holds at
// most 254 entries, so ids never collide. A tap runs the command's DoExecute; at idle
// each button follows its command's IsEnabled and IsChecked; the buttons' pictures
// are the commands' default bitmaps (or icons, which stay the commands'), drawn at the
// display's resolution; the command names are the control's tool tips. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/ce_command_bar.h"
#include "gnxforms/size.h"

namespace gnx {

class CAnyCommand;

class CCeUtilityToolBar : public CCeCommandBar {
 public:
  // The largest list: the ids 255 and 2 .. 254.
  static constexpr uint32_t kMaxCommands = 254;

  CCeUtilityToolBar();
  ~CCeUtilityToolBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  bool SaveState(CStream* stream) override { return CToolBar::SaveState(stream); }
  bool LoadState(CStream* stream) override;
  // Runs the command of the button and consumes every command message.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  int GetCount() override { return static_cast<int>(m_Commands.GetCount()); }
  void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) override;
  bool Create(CWindow* parent, uint32_t barStyle, uint32_t id) override;
  // The shell bar, then a button per entry at the largest picture size and the tips.
  bool CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                uint32_t id) override;
  // As the tool bar's, a missing image list made at the picture's size scaled by the
  // display's resolution / 96 (the picture itself unscaled).
  int AppendBitmap(CBitmap* bitmap) override;
  // The command's name, with " (hot key)" (no '&') when it has one.
  CString GetToolTipText(uint32_t id) override;
  // The command bar's reset, then the list emptied.
  void ResetCommandBar() override;

  // --- the list ---
  // Appends the command (null: a separator), with its button when the bar has a
  // window; the new index, -1 when the list is full.
  int AppendCommand(CAnyCommand* command);
  CAnyCommand* GetCommand(int index);
  // Replaces the entry and its image; false for an index beyond the list.
  bool SetCommand(CAnyCommand* command, int index);
  // Deletes the buttons and empties the list.
  void Clear();
  void SetBarCaption(const char16_t* text) { m_Caption = text; }
  CString GetBarCaption() { return m_Caption; }

  // The button id of list index (255 for 0).
  static uint32_t ButtonIDOfIndex(int index) { return index == 0 ? 255 : static_cast<uint32_t>(index) + 1; }

  LRESULT OnCreate(LPARAM createStruct);

  CVector<CPtr<CAnyCommand>> m_Commands;
  CString m_Caption;
  CString m_ToolTip;
  CSize m_MaxBitmapSize;
  // The tool-tip texts given to the control, one per command (it grows as needed).
  std::vector<std::u16string> m_ToolTipTexts;
  uint32_t m_ToolTipCount = 0;

 protected:
  CAnyCommand* CommandForButton(int index) override { return GetCommand(index); }
  // A button for the command (null: a separator) with that id (1 becomes 255).
  void AddCommandButton(CAnyCommand* command, uint32_t id);
  void AddAllButtons();
  void GiveToolTips();
};

}  // namespace gnx
