// CCmdUI: the command-update object that carries one element of the user interface (a
// menu item, a control window, a tool-bar button, a status-bar pane) through the
// command routing, so that the update handler of the element's command can enable,
// check or rename it.
//
// It is a window object that never owns a window, made on the stack of the walk that
// uses it and kept for the whole walk: the walk sets m_Other (or m_Menu) and
// m_IndexMax once, m_Index and m_ID per element, and calls DoUpdate. An update handler
// that does not handle its element calls ContinueRouting; the routing then reports it
// as not handled. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnxforms/menu.h"
#include "gnxforms/window.h"

namespace gnx {

class CStatusBar;
class CToolBar;

class CCmdUI : public CWindow {
 public:
  CCmdUI() = default;
  ~CCmdUI() override = default;

  // A menu item (no pop-up): text by position, keeping its command id; a control
  // window: its window text. Nothing for a pop-up entry.
  void SetText(const char16_t* text) override;
  // A menu item (no pop-up): enabled or greyed by position; a control window: the
  // focus moves on (0x28 to its parent) before a focused control is disabled. Sets
  // m_EnableChanged except for a pop-up entry.
  virtual void Enable(bool on);
  // A menu item (no pop-up): checked by position when check is not 0; a control that
  // answers the dialog-code query with the button bit: the button-check message.
  virtual void SetCheck(int check);
  // SetCheck(1) or SetCheck(0).
  virtual void SetRadio(bool on);

  void ContinueRouting() { m_ContinueRouting = 1; }
  // Routes the element's update to target; ids 0 and xxxxFFFF count as updated (true)
  // without routing. When disableIfNoHandler is set and no update handler called
  // Enable, the element is enabled exactly when a command handler exists for its id.
  // The answer: whether an update handler took the element.
  bool DoUpdate(CWindow* target, int disableIfNoHandler);

  uint32_t m_ID = 0;               // the element's command id
  uint32_t m_Index = 0;            // its position in its container
  CPtr<CMenu> m_Menu;              // the menu holding the item; null for other elements
  CPtr<CMenu> m_SubMenu;           // the pop-up the item opens; null for a plain item
  CPtr<CWindow> m_Other;           // the control, tool bar or status bar holding the element
  int32_t m_EnableChanged = 0;     // set by every Enable; cleared by DoUpdate before it routes
  int32_t m_ContinueRouting = 0;   // read and cleared by the routing after each handler
  uint32_t m_IndexMax = 0;         // the number of elements in the container
  CPtr<CMenu> m_ParentMenu;        // the menu above a pop-up being walked
};

// A tool-bar button: m_Other is the CToolBar, m_Index the button index.
class CToolCmdUI : public CCmdUI {
 public:
  // Clears the disabled bit of the button's style word (and, when disabling, sets it
  // and clears the pressed bit).
  void Enable(bool on) override;
  // Checked for 1, indeterminate for 2, neither otherwise; the button becomes a check
  // button either way.
  void SetCheck(int check) override;
  // Does nothing.
  virtual void SetToolTip(const char16_t*) {}

 private:
  CToolBar* Bar() const;
};

// A status-bar pane: m_Other is the CStatusBar, m_Index the pane index.
class CStatusCmdUI : public CCmdUI {
 public:
  // The pane's text, passed to the control at once.
  void SetText(const char16_t* text) override;
  // Clears the pane's disabled bit, or sets it when disabling.
  void Enable(bool on) override;
  // The pane pops out when check is not 0.
  void SetCheck(int check) override;

 private:
  CStatusBar* Bar() const;
};

}  // namespace gnx
