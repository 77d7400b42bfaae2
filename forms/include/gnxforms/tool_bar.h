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
#include <functional>

#include "gnx/ptr.h"
#include "gnxforms/bars.h"
#include "gnxforms/control_bar.h"
#include "gnxforms/size.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/resources.h"
#include "platform/toolbar.h"

namespace gnx {

class CAnyDictionary;
class CBitmap;
class CCanvas;
class CCeCommandBar;
class CStream;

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
  // The control bar's part, then the tool bar's 70 bytes.
  bool SaveState(CStream* stream) override;
  // Marks the state loaded; false, with the fields unchanged, when either part is cut
  // short. Moves no window.
  bool LoadState(CStream* stream) override;
  void SetBackgroundColor(uint32_t colour) override { m_BackgroundColor = colour; }
  uint32_t GetBackgroundColor() override { return m_BackgroundColor; }
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The bar's own update handlers first, then the routing to target.
  void OnUpdateCmdUI(CWindow* target, bool disableIfNoHandler) override;
  // The rows fitted (see ComputeLayout), measured without the borders, at least the
  // control bar's own fixed size.
  CSize CalcFixedLayout(bool stretch, bool horz) override;
  CSize CalcDynamicLayout(int length, uint32_t mode) override;
  // Marks the layout pending; a border change also recomputes the window's frame.
  void OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle) override;

  // --- creation ---
  // CreateEx with control style 0 and the bar's borders.
  virtual bool Create(CWindow* parent, uint32_t barStyle, uint32_t id);
  // A "ToolbarWindow32" child of parent; borders from the rectangle (left, top, right,
  // bottom), the stored sizes passed to the new control.
  virtual bool CreateEx(CWindow* parent, uint32_t controlStyle, uint32_t barStyle, const CRect& borders,
                        uint32_t id);
  // The button's rectangle in the bar's client area after any pending layout; empty
  // when the control has no such button.
  virtual void GetItemRect(int index, CRect* rect);
  // Adds the picture to the control's image list (made at the picture's size when
  // missing; a picture of another size is stretched to the list's); its index, -1
  // without a window or when the list refuses it.
  virtual int AppendBitmap(CBitmap* bitmap);
  virtual CString GetToolTipText(uint32_t) { return CString(); }
  // The pending layout, then the control paints.
  virtual void OnPaint();

  // The control wrapper over this bar's own window.
  CToolBarCtrl& GetToolBarCtrl();
  // The control's notifications go to owner, which becomes the window's parent.
  void SetToolBarOwner(CWindow* owner);
  // Button and image sizes: the stored ones, and the control's while there is one.
  void SetSizes(const CSize& button, const CSize& image);
  // Splits height - the border lines between the gaps above and below the buttons; a
  // height below the button's warns on the debug output.
  void SetHeight(int height);

  // --- resources and images ---
  // The type-241 resource's ids become the buttons, then its bitmap (same name) the
  // image strip. False for a missing or short resource, a refused button or bitmap.
  bool LoadToolBar(const char16_t* name, HMODULE module);
  bool LoadToolBar(uint32_t number, HMODULE module);
  // The bitmap of that name from the first module that holds it (the module argument
  // is not used).
  bool LoadBitmapW(const char16_t* name, HMODULE module);
  // The bitmap (now the bar's) as the image strip.
  bool SetBitmap(HBITMAP bitmap);
  // Adds or replaces the image strip by its width in images; false when the control
  // refuses it or the image width is 0.
  bool AddReplaceBitmap(HBITMAP bitmap);
  // Replaces image index (below GetCount) of the control's list with the picture.
  bool SetBitmap(CBitmap* bitmap, int index);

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

  // Texts of the control's string list, shared by the buttons that show them.
  bool SetButtonText(int index, const char16_t* text);
  CString GetButtonText(int index);
  void GetButtonText(int index, CString& text);

  // The control's record with the enabled bit inverted.
  void ReadButton(int index, TBBUTTON* record);
  // Replaces the control's button when the record differs (reserved bytes aside).
  void WriteButton(int index, TBBUTTON* record);

  // --- layout of the button rows (records as ReadButton gives them) ---
  // The extent of the records from (0, 0): hidden ones take no room.
  CSize MeasureButtons(const TBBUTTON* records, int count);
  // Sets the wrap states for rows of at most width pixels; the number of rows.
  int WrapButtons(TBBUTTON* records, int count, int width);
  // The narrowest wrapping with the rows of length (horizontal), or the one whose
  // height is nearest length (vertical).
  void FitButtons(TBBUTTON* records, int count, int length, bool vertical);

  // --- handlers ---
  // A custom drawing of the buttons that no map binds: each button's own image of the
  // control's list, unscaled, over the backgrounds and drop-down parts of
  // CustomDrawButtons.
  void OnImageCustomDraw(NMHDR* header, LRESULT* result);
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);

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

 protected:
  // The custom-draw stages: the pre-paint asks for items; an item, when the control
  // has an image list, gets its background (checked or held down: a pen-and-brush
  // rectangle, or both drop-down parts) and its picture from picture, and no default
  // drawing; a disabled button is left to the control. The
  // drop-down style of a normal button is read from normalStyleSource.
  void CustomDrawButtons(NMHDR* header, LRESULT* result, HWND normalStyleSource,
                         const std::function<void(CCanvas*, const NMCUSTOMDRAW&)>& picture);
  // The arrow part of a drop-down button (from left + button width + 2) with the
  // program's arrow bitmap 256 centred in it; checked draws both parts as rectangles.
  void DrawDropDown(CCanvas* canvas, const RECT& item, bool checked);
  // The 70 bytes of the tool bar's state, as SaveState writes them after the control
  // bar's part.
  void WriteToolBarState(CStream* stream);
  void Layout();
  CSize ComputeLayout(uint32_t mode, int length);

 private:
  CPtr<CToolBarCtrl> m_Control;  // the wrapper GetToolBarCtrl answers, never bound to the maps
};

}  // namespace gnx
