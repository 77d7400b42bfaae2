// CHyperLinkCtrl: a text label that behaves as a link, drawn in a link colour, a
// visited colour once clicked and a hover colour while the stylus is over it,
// underlined by default.
//
// It is meant to be attached to an existing static control (a dialog item, say), which
// sets it up from the control's own text and font. A click marks it visited; handing
// the address to the shell's document opener happens only when a derived class sets
// the open-on-click flag (the library gives no setter). An image can stand before the
// text when the label is owner-drawn. Tool tips have no behaviour. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/label.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/font.h"

namespace gnx {

class CHyperLinkCtrl : public CTextLabel {
 public:
  static constexpr uint32_t kLinkColour = 0xEE0000;
  static constexpr uint32_t kVisitedColour = 0x8B1A55;

  CHyperLinkCtrl();

  // Sets the label up from the static control it is attached to (see the .cpp).
  void PreSubclassWindow(HWND hwnd) override;
  // The window's own keyboard navigation.
  bool PreTranslateMessage(MSG* message) override;
  // A click (notification code 0) runs OnClicked; the label decides the answer.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void DrawItem(DRAWITEMSTRUCT* item) override;
  GNX_DECLARE_MESSAGE_MAP()

  void SetURL(const CString& address) { m_Address = address; }
  CString GetURL() const { return m_Address; }
  // hover -1: the system highlight colour. Repaints a live window.
  void SetColours(int32_t link, int32_t visited, int32_t hover);
  uint32_t GetLinkColour() const { return m_LinkColour; }
  uint32_t GetVisitedColour() const { return m_VisitedColour; }
  uint32_t GetHoverColour() const { return m_HoverColour; }
  void SetVisited(bool on);
  bool IsVisited() const { return m_Visited != 0; }
  // 0: the system hand cursor.
  void SetLinkCursor(HCURSOR cursor);
  HCURSOR GetLinkCursor() const { return m_LinkCursor; }
  // A new font from the window's present one, underlined or not.
  void SetUnderline(bool on);
  bool IsUnderline() const { return m_Underline != 0; }
  // The label becomes owner-drawn with the image before its text; null: nothing.
  void SetImage(CBitmap* image);
  void SetAutoSize(bool on) { m_AutoSize = on ? 1 : 0; }
  bool IsAutoSize() const { return m_AutoSize != 0; }
  void SetTipText(const char16_t*) {}
  void CreateTooltip() {}
  CString GetTipText() const { return m_TipText; }

  // Sizes the window to its title when auto size is on (SS_CENTERIMAGE, SS_CENTER and
  // SS_RIGHT keep their sides).
  void PositionWindow();
  // The text colour after the state, transparent text, and the label's brush (the null
  // brush when it has none).
  HBRUSH CtlColor(CCanvas* canvas, uint32_t type);
  // Marks the link visited; opens it when the open-on-click flag is set.
  void OnClicked();
  // Whether the stylus was last seen over the control (edges included).
  bool IsOverControl();
  // Asks the shell's document opener to open the text; its answer (non-zero: success).
  static int32_t GotoURL(const char16_t* text);
  // "Unable to open hyperlink:" and the code's text in a warning box.
  static void ReportError(int code);

 protected:
  int32_t m_OpenOnClick = 0;

 private:
  void SetDefaultCursor();
  uint32_t StateColour();

  uint32_t m_LinkColour;
  uint32_t m_VisitedColour;
  uint32_t m_HoverColour;
  int32_t m_Visited = 0;
  int32_t m_Underline = 1;
  int32_t m_AutoSize = 1;
  CString m_Address;
  CFont m_MeasureFont;
  HCURSOR m_LinkCursor = 0;
  CPtr<CBitmap> m_Image;
  CString m_TipText;
  CPtr<CFont> m_LinkFont;
};

}  // namespace gnx
