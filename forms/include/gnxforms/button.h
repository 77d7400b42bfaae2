// The button wrappers over the platform's "BUTTON": CButtonCtrl holds the check state
// and the label; CButton takes any button style the caller gives, CCheckBox and
// CRadioButton their own. Members send one message and return the answer; before the
// window exists they get 0. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "platform/controls.h"

namespace gnx {

class CButtonCtrl : public CWindow {
 public:
  // The check state: 0 checked, 1 unchecked, 2 indeterminate.
  enum TButtonState : int32_t { kChecked = 0, kUnchecked = 1, kIndeterminate = 2 };

  CButtonCtrl() = default;
  ~CButtonCtrl() override = default;

  // The platform's 1 is checked, 0 unchecked, anything else indeterminate.
  virtual TButtonState GetChecked();
  // A value that is no state sends nothing.
  virtual void SetChecked(TButtonState state);
  // Keeps a copy and sets the window's text to it.
  virtual void SetLabel(const char16_t* text);
  // The label set last; empty before any, whatever the window's caption.
  virtual CString GetLabel();

 private:
  CPtr<CString> m_Label;
};

class CButton : public CButtonCtrl {
 public:
  // The draw message goes to DrawItem.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  TButtonState GetChecked() override { return CButtonCtrl::GetChecked(); }
  void SetChecked(TButtonState state) override { CButtonCtrl::SetChecked(state); }

  using CWindow::Create;
  // With the caller's style, as it is.
  virtual bool Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, int64_t style);
  virtual bool Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id, int64_t style);
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
};

class CCheckBox : public CButtonCtrl {
 public:
  using CWindow::Create;
  // An automatic check box 0x54000003.
  virtual bool Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id, TBorderStyle border);
};

class CRadioButton : public CButtonCtrl {
 public:
  using CWindow::Create;
  // A radio button 0x54000004.
  virtual bool Create(const CRect* rect, const char16_t* caption, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, const char16_t* caption, CWindow* parent, int32_t id, TBorderStyle border);
};

// An owner-drawn push button showing one of four bitmaps: normal, selected (pressed),
// focused and disabled; the normal one stands in for any that is not loaded.
class CBitmapButton : public CButton {
 public:
  // Adds the owner-drawn style BS_OWNERDRAW.
  bool PreCreateWindow(CREATESTRUCTW& record) override;
  // The bitmap of the item's state at the item rectangle's top-left corner.
  void DrawItem(DRAWITEMSTRUCT* item) override;

  // Clears the four, then loads them from module by name (a null name: none). False
  // without the normal bitmap (then nothing more is loaded) or when any given one
  // fails; the others still load.
  bool LoadBitmaps(const char16_t* normal, const char16_t* selected, const char16_t* focused,
                   const char16_t* disabled, uint32_t module);
  // The same by resource number (0: none), each its low 16 bits.
  bool LoadBitmaps(uint32_t normal, uint32_t selected, uint32_t focused, uint32_t disabled, uint32_t module);
  // The window takes the normal bitmap's size, staying where it is.
  void SizeToContent();

 private:
  CBitmap m_Normal;
  CBitmap m_Selected;
  CBitmap m_Focused;
  CBitmap m_Disabled;
};

}  // namespace gnx
