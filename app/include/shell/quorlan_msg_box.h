// CQuorlanMsgBox: the application's own message box on dialog template 465: a title,
// a text and one or two buttons, in the interface language. Kinds: 0 attention (one
// button "Close"), 1 error (one button "Close"), 2 question ("Yes" and "No"). The modal
// result is 1 for the first button and 2 for the second.
//
// Use: construct, Create from template 465 (the program's resources), SetOwner,
// CenterOnScreen, ShowModal. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/dialog.h"
#include "gnx/string.h"

namespace gnx {

class CQuorlanMsgBox : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 465;
  static constexpr int32_t kTitleItem = 1005, kTextItem = 1085, kFirstButton = 1004, kSecondButton = 1006;
  enum TKind : uint32_t { kAttention = 0, kError = 1, kQuestion = 2 };

  // text: plain, or three-language ("ru;uk;en").
  CQuorlanMsgBox(uint32_t kind, const char16_t* text);
  ~CQuorlanMsgBox() override;

  // Title, text and buttons in the interface language; the second button only for a
  // question.
  bool OnInitDialog() override;
  void OnFirstButton();
  void OnSecondButton();
  GNX_DECLARE_MESSAGE_MAP()

 private:
  uint32_t m_Kind;
  CString m_Text;
};

}  // namespace gnx
