// CCeCommandBar: the shell's bottom menu bar as a tool bar of the toolkit.
//
// The bar's window object is attached to the shell's menu-bar window (made from the
// library's menu-bar template 28700, whose placeholder button is deleted at once);
// its tool-bar control, the bar's first child, is wrapped in a CMenuToolBarCtrl.
// Tool-bar messages sent to the menu bar reach that control. The bar registers itself
// with its frame but takes no room in the frame's layout (size 0 x 0). Menu buttons
// come from menu resources (ids from 0xF000 up), combo boxes sit on separators, and
// ResetCommandBar rebuilds an empty bar on a new shell window. The destructor detaches
// from the shell's window instead of destroying it. Main thread only.
//
// The frame-level functions at the end reach a frame's command bar through
// FindCommandBar.
#pragma once

#include <cstdint>

#include "gnx/ptr_array.h"
#include "gnxforms/bars.h"
#include "gnxforms/tool_bar.h"

namespace gnx {

class CAnyCommand;
class CComboBox;
class CFrameWindow;
class CMenu;

class CMenuToolBarCtrl : public CToolBarCtrl {
 public:
  CMenuToolBarCtrl() = default;
  ~CMenuToolBarCtrl() override = default;
};

class CCeCommandBar : public CToolBar {
 public:
  // The library's menu-bar template and menu.
  static constexpr uint32_t kTemplateID = 28700;
  // The id that marks the frame-level combo box, and the id it gets.
  static constexpr uint32_t kFrameComboID = 0xFFFE;
  static constexpr uint32_t kFrameComboWindowID = 0xE409;
  // Bar style bit: the shell shows its input-panel button.
  static constexpr uint32_t kShowInputPanelButton = 0x00800000;

  CCeCommandBar();
  // Frees the menus and controls; detaches from the shell's window, which lives on.
  ~CCeCommandBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  CSize CalcFixedLayout(bool, bool) override { return CSize(0, 0); }
  CSize CalcDynamicLayout(int, uint32_t) override { return CSize(0, 0); }
  bool Create(CWindow* parent, uint32_t barStyle, uint32_t id) override;
  // The shell's menu bar for parent; of barStyle only kShowInputPanelButton counts.
  bool CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                uint32_t id) override;
  // Deletes buttons, menus and controls and makes an empty bar on a new shell window.
  virtual void ResetCommandBar();
  // The shell's shared new button (command 10); nothing here.
  virtual void OnSharedNew() {}

  // --- menus ---
  // One drop-down button per pop-up of the menu resource, at index (the button count:
  // the end); the pop-ups' item texts lose '&' and their shortcut parts. The menu's
  // object, kept by the bar; null when no module holds the menu.
  CMenu* InsertMenuBar(const char16_t* name, int index);
  CMenu* InsertMenuBar(uint32_t number, int index);
  // A new shell bar from the menu-bar data resource name; its menu, or null.
  CMenu* LoadSHMenuBar(const char16_t* name, HMODULE module);
  // The bar's menu of the button, when this bar loaded it; null otherwise.
  CMenu* GetMenuBar(int button);
  bool DrawMenuBar(int button);
  bool AddAdornments(uint32_t) { return true; }
  // Every '&' out and each string item cut at its first tab.
  static void StripMenuTexts(CMenu* menu);

  // --- separators and combo boxes ---
  bool InsertSeparator(int width, int index);
  // Wraps the row after the button (after a 1-pixel separator behind a combo box).
  void WrapAtButton(int index);
  CComboBox* InsertComboBox(int width, uint32_t id, int index, uint32_t style);
  // On a separator at index (0xFFFF or the count: the end). The id kFrameComboID keeps
  // the window in m_ComboWindow and gives no object; else combo (or a new CComboBox
  // the bar keeps) subclasses the window.
  CComboBox* InsertComboBox(CComboBox* combo, int width, uint32_t id, int index, uint32_t style);
  int GetNumButtons();

  // --- the custom drawing of the buttons (notifications of the inner control, id 100) ---
  void OnCustomDraw(NMHDR* header, LRESULT* result);

  CAnyPtrArray m_Controls;
  CAnyPtrArray m_Menus;
  bool m_BitmapAdded = false;
  HWND m_ComboWindow = 0;
  CPtr<CMenuToolBarCtrl> m_MenuToolBar;
  uint16_t m_NextMenuID = 0xF000;

 protected:
  // The command whose picture a button shows (index from its id: 255 is 0, else id - 1);
  // a bar without a command list has none.
  virtual CAnyCommand* CommandForButton(int) { return nullptr; }
  // The frame that hosts the bar, when its parent is one.
  CFrameWindow* ParentFrame();
  void FreeMenusAndControls();
  // Registers the bar with a frame parent (dock site, bar list).
  void JoinFrame(CWindow* parent);
  // Attaches to the menu-bar window and wraps its tool-bar control.
  void AttachMenuBar(HWND menuBar);
};

// The list index of a command-list button id: 255 stands for 0, others for id - 1.
int CommandIndexOfButton(uint32_t id);

// --- frame-level functions over a frame's command bar ---
// The frame's first command bar. A frame without control bars gets a new one (bar
// style 0x50002800, id 0xE800), with the frame's menu inserted when insertMenu and
// the frame names a menu; null when creation fails or only other bars exist.
CCeCommandBar* FindCommandBar(CFrameWindow* frame, bool insertMenu);
// InsertMenuBar on the frame's bar, then the frame's menu; the name is remembered.
HMENU CommandBarSetMenu(CFrameWindow* frame, const char16_t* menuName);
bool CommandBarAddBitmap(CFrameWindow* frame, int count, const char16_t* bitmapName);
bool CommandBarAddBitmapButtons(CFrameWindow* frame, TBBUTTON* buttons, int count, int bitmapID, int images);
// The frame-level combo box at the end of the bar.
HWND CommandBarInsertComboBox(CFrameWindow* frame, int width);
bool CommandBarAddComboString(CFrameWindow* frame, const char16_t* text, uintptr_t data);
bool CommandBarAddComboString(CFrameWindow* frame, uint32_t stringID, uintptr_t data);
// -1 without a bar.
int CommandBarComboCount(CFrameWindow* frame);
int CommandBarComboGetSel(CFrameWindow* frame);
int CommandBarComboSetSel(CFrameWindow* frame, int index);
bool CommandBarAddAdornments(CFrameWindow* frame);
// The bar's client height; 0 without a bar.
int CommandBarHeight(CFrameWindow* frame);
// ResetCommandBar, then the bar's window.
HWND CommandBarWindow(CFrameWindow* frame);

}  // namespace gnx
