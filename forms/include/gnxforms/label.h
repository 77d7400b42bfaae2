// CTextLabel and CImageLabel: the wrappers of the platform's static control ("STATIC"),
// a caption and a picture the user cannot edit.
//
// A text label may carry its own text and background colours, which it gives when its
// parent asks the control for its colours; it repaints the part of the parent behind it
// when its text changes through SetText, so a transparent label leaves no remains of
// the old text. The labels own their brushes: each is deleted before it is replaced and
// with the label. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/window.h"
#include "gnxgraphics/font.h"
#include "platform/controls.h"

namespace gnx {

class CTextLabel : public CWindow {
 public:
  CTextLabel();
  // Deletes the background brush.
  ~CTextLabel() override;

  void SetOwnerDraw(bool) override {}
  bool GetOwnerDraw() override { return false; }
  // The text event and the text, then the label and the parent's strip under it are
  // repainted.
  void SetText(const char16_t* text) override;
  // The window's font (the system font when it has none), valid until the next call;
  // null without a window.
  CFont* GetFont() override;
  // Takes the font's text colour and gives the control the font; null: nothing.
  void SetFont(CFont* font) override;
  // A solid brush of the colour becomes the background (the one before is deleted).
  void SetBackgroundColor(uint32_t colour) override;
  // The draw message goes to DrawItem.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // 0x5400000C (left, no word wrap), with SS_NOTIFY when notify; the text colour is the
  // system window-text colour and there is no background brush.
  virtual bool Create(const CRect* rect, const char16_t* text, HWND parent, int32_t id, bool notify,
                      TBorderStyle border);
  virtual bool Create(const CRect* rect, const char16_t* text, CWindow* parent, int32_t id, bool notify,
                      TBorderStyle border);
  virtual void SetTextColor(uint32_t colour) { m_TextColor = colour; }
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

  // The platform window's text, without a text event or repainting the parent.
  void SetValue(const char16_t* text);
  CString GetValue();
  // The label's static type becomes left (no word wrap), right or centred text.
  void SetAlignment(TAlignment alignment);
  void SetNotify(bool on);
  // Whether the label tells its parent of taps (SS_NOTIFY).
  bool GetNotify();
  uint32_t GetTextColor() const { return m_TextColor; }

  // A colour of its own: the text colour and, once one is needed, a button-face brush
  // with the text drawn transparently; none: the platform's colours.
  HBRUSH CtlColor(CCanvas* canvas, uint32_t type);

 private:
  uint32_t m_TextColor;
  HBRUSH m_Brush;
  CPtr<CFont> m_ReadFont;  // what GetFont answered last

  GNX_MEMBERS(CTextLabel);
};

class CImageLabel : public CWindow {
 public:
  CImageLabel();
  // Deletes the background brush.
  ~CImageLabel() override;

  // A solid brush of the colour (the one before is deleted); the colour is kept.
  void SetBackgroundColor(uint32_t colour) override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // A bitmap static 0x5400000E titled with the bitmap's resource name (a program
  // resource); the flag is not used.
  virtual bool Create(const CRect* rect, const char16_t* bitmap, HWND parent, int32_t id, bool, TBorderStyle border);
  virtual bool Create(const CRect* rect, const char16_t* bitmap, CWindow* parent, int32_t id, bool,
                      TBorderStyle border);

  // The bitmap by resource name (the window's title).
  void SetBitmap(const char16_t* name);
  // A bitmap the caller keeps.
  void SetBitmap(uint32_t bitmap);

  // The background brush, a button-face one until a colour is given.
  HBRUSH CtlColor(CCanvas* canvas, uint32_t type);
  // The client area in the background colour (black until one is given).
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  HBRUSH m_Brush;
  uint32_t m_Colour;

  GNX_MEMBERS(CImageLabel);
};

}  // namespace gnx
