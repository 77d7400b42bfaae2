// CQuorlanMsgBox: the application's own message box on dialog template 465: a title
// strip, a text and one or two buttons, in the interface language. Kinds: 0 attention
// (one button "Close"), 1 error (one button "Close"), 2 question ("Yes" and "No"), 3
// confirmation ("OK" and "Cancel", the words of the dialog it confirms for); any other
// kind keeps the template's texts and both buttons. The modal result is 1 for the first
// button and 2 for the second; callers test for 1.
//
// The text is plain or three-language ("ru;uk;en"); the box shows the interface
// language's part, or the whole text when it has no such part (a plain text, or one its
// caller already cut to one language), so such a message never shows empty.
//
// Use: construct, Create from template 465 (the program's resources), SetOwner,
// CenterOnScreen, ShowModal. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/button.h"
#include "shell/quorlan_dlg.h"

namespace gnx {

class CQuorlanMsgBox : public CQuorlanDlg {
 public:
  static constexpr uint32_t kTemplate = 465;
  static constexpr int32_t kTitleItem = 1005, kTextItem = 1085, kFirstButton = 1004, kSecondButton = 1006;
  enum TKind : uint32_t { kAttention = 0, kError = 1, kQuestion = 2, kConfirm = 3 };
  // The message's font: height and colour.
  static constexpr int32_t kTextFontHeight = 9;
  static constexpr uint32_t kTextColor = 0x800000;
  // Gap between the two buttons of a question, in pixels.
  static constexpr int32_t kButtonGap = 10;

  // text: plain, or three-language ("ru;uk;en"); null is an empty text.
  CQuorlanMsgBox(uint32_t kind, const char16_t* text);
  ~CQuorlanMsgBox() override;

  // The base's look, then title, text and buttons in the interface language; one
  // centred button for attention and error, two side by side for a question and a
  // confirmation.
  bool OnInitDialog() override;
  void OnFirstButton();
  void OnSecondButton();
  GNX_DECLARE_MESSAGE_MAP()

 private:
  uint32_t m_Kind;
  CString m_Text;
  CButton m_Button1;
  CButton m_Button2;
};

}  // namespace gnx
