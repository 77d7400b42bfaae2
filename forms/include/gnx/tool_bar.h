// CToolBar: a control bar whose window is the platform's tool-bar control
// ("ToolbarWindow32"): a row of buttons, each with a command id and an image of one
// strip, updated from the command routing at idle.
//
// A button's style and state read as one style word: bits 0-7 the style byte (0x01
// separator, 0x02 check button, 0x08 drop-down), bits 16-23 the state byte with the
// enabled bit inverted (kStyleChecked ... kStyleWrap below). A separator's image index
// is its width. A button is rewritten only when its record changed; every change marks
// the layout pending. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/control_bar.h"
#include "gnx/point.h"
#include "gnx/ptr.h"
#include "gnx/rect.h"
#include "gnx/size.h"
#include "platform/resources.h"
#include "platform/toolbar.h"

namespace gnx {

class CAnyDictionary;
class CCeCommandBar;

class CToolBar : public CControlBar {
 public:
  // The state part of the style word.
  static constexpr uint32_t kStyleChecked = 0x10000;
  static constexpr uint32_t kStylePressed = 0x20000;
  static constexpr uint32_t kStyleDisabled = 0x40000;
  static constexpr uint32_t kStyleHidden = 0x80000;
  static constexpr uint32_t kStyleIndeterminate = 0x100000;
  static constexpr uint32_t kStyleWrap = 0x200000;

  // Top and bottom gaps 3, images 16 x 15, buttons 23 x 22, the button-face background.
  CToolBar();
  ~CToolBar() override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- overrides ---
  void SetBackgroundColor(uint32_t colour) override { m_BackgroundColor = colour; }
  uint32_t GetBackgroundColor() override { return m_BackgroundColor; }
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The bar's own update handlers first, then the routing to target.
  void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) override;

  // --- creation ---
  // CreateEx with control style 0 and the bar's borders.
  virtual bool Create(CWindow* parent, uint32_t barStyle, uint32_t id);
  // A "ToolbarWindow32" child of parent; borders from the rectangle (left, top, right,
  // bottom), the stored sizes passed to the new control.
  virtual bool CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                        uint32_t id);
  virtual CString GetToolTipText(uint32_t) { return CString(); }

  // Without a window only the stored sizes change; with one only the control's.
  void SetSizes(const CSize& button, const CSize& image);

  // --- buttons ---
  // count buttons: ids (0 a separator of width 6) or, for null, blank ones. False at
  // the first refused add, the earlier buttons kept.
  bool SetButtons(const uint32_t* ids, int count);
  int CommandToIndex(uint32_t id);
  uint32_t GetItemID(int index);
  uint32_t GetButtonStyle(int index);
  // Rewrites the button only when its style or state byte changes.
  void SetButtonStyle(int index, uint32_t style);
  void GetButtonInfo(int index, uint32_t& id, uint32_t& style, int& image);
  void SetButtonInfo(int index, uint32_t id, uint32_t style, int image);

  // The control's record with the enabled bit inverted.
  void ReadButton(int index, TBBUTTON* record);
  // Replaces the control's button when the record differs (reserved bytes aside).
  void WriteButton(int index, TBBUTTON* record);

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();

  HRSRC m_ImageResource = 0;
  HMODULE m_ImageModule = 0;
  HBITMAP m_ImageBitmap = 0;
  bool m_LayoutPending = true;
  CCeCommandBar* m_CommandBarLink = nullptr;
  CSize m_ImageSize;
  CSize m_ButtonSize;
  int32_t m_SavedWindowRect[4] = {0, 0, 0, 0};
  int32_t m_SavedDockBarID = 0;
  bool m_SavedFloating = false;
  uint32_t m_FloatStyle = 0;
  CPoint m_FloatPoint;
  CRect m_DockRect;
  CPtr<CAnyDictionary> m_TextMap;
  int32_t m_SavedParentRect[4] = {0, 0, 0, 0};
  uint32_t m_BackgroundColor = 0;
};

}  // namespace gnx
