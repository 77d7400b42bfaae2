// The application's own message box: title strip, text and one or two buttons.
#include "shell/quorlan_msg_box.h"

#include "gnxforms/label.h"
#include "gnxgraphics/font.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

constexpr const char16_t* kAttentionTitle = u"Внимание!;Увага!;Attention!";
constexpr const char16_t* kErrorTitle = u"Ошибка!;Помилка!;Error!";
constexpr const char16_t* kClose = u"Закрыть;Закрити;Close";
constexpr const char16_t* kYes = u"Да;Так;Yes";
constexpr const char16_t* kNo = u"Нет;Ні;No";
// A confirmation answers in the words of the dialogs it stands for (the file chooser's).
constexpr const char16_t* kOk = u"OK;OK;OK";
constexpr const char16_t* kCancel = u"Отменить;Відмінити;Cancel";

// Whether the text reaches the interface language's part: it has more ";" than the
// language's number.
bool HasLanguagePart(const CString& text) {
  const int32_t language = CAnyObject::GetLangID();
  int32_t separators = 0;
  for (const char16_t* c = text.GetBuffer(); c && *c; ++c) separators += *c == u';';
  return separators >= language;
}

void SetItemText(HWND item, const char16_t* text) {
  ::SetWindowTextW(item, InterfaceLanguagePart(CString(text)).GetBuffer());
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanMsgBox, CQuorlanDlg)
  GNX_ON_CONTROL(BN_CLICKED, CQuorlanMsgBox::kFirstButton, OnFirstButton)
  GNX_ON_CONTROL(BN_CLICKED, CQuorlanMsgBox::kSecondButton, OnSecondButton)
GNX_END_MESSAGE_MAP()

CQuorlanMsgBox::CQuorlanMsgBox(uint32_t kind, const char16_t* text) : m_Kind(kind) { m_Text = text ? text : u""; }

CQuorlanMsgBox::~CQuorlanMsgBox() = default;

bool CQuorlanMsgBox::OnInitDialog() {
  CQuorlanDlg::OnInitDialog();
  m_Button1.Attach(GetDlgItem(kFirstButton));
  m_Button2.Attach(GetDlgItem(kSecondButton));

  // Callers that compose a message (a question naming a map) cut it to one language
  // first: a text with no part for the interface language shows whole, never empty.
  if (HasLanguagePart(m_Text)) m_Text = InterfaceLanguagePart(m_Text);
  ::SetWindowTextW(GetDlgItem(kTextItem), m_Text.GetBuffer());
  if (auto* message = dynamic_cast<CTextLabel*>(GetDlgItemCtrl(kTextItem))) {
    message->SetBackgroundColor(kDialogBackColor);
    if (CFont* font = message->GetFont()) {
      font->SetHeight(kTextFontHeight);
      font->SetBold(true);
      font->SetTextColor(static_cast<int32_t>(kTextColor));
      message->SetFont(font);
    }
  }

  RECT client{}, button{};
  ::GetClientRect(GetHandle(), &client);
  ::GetWindowRect(m_Button1.GetHandle(), &button);
  POINT corner{button.left, button.top};
  ::ScreenToClient(GetHandle(), &corner);
  const int32_t w = button.right - button.left, h = button.bottom - button.top, y = corner.y;
  const HWND title = GetDlgItem(kTitleItem);
  switch (m_Kind) {
    case kAttention:
    case kError:
      SetItemText(title, m_Kind == kAttention ? kAttentionTitle : kErrorTitle);
      SetItemText(m_Button1.GetHandle(), kClose);
      ::SetWindowPos(m_Button1.GetHandle(), 0, (client.right - w) / 2, y, w, h, SWP_NOZORDER);
      ::SetWindowPos(m_Button2.GetHandle(), 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER);
      break;
    case kQuestion:
    case kConfirm: {
      SetItemText(title, kAttentionTitle);
      SetItemText(m_Button1.GetHandle(), m_Kind == kQuestion ? kYes : kOk);
      SetItemText(m_Button2.GetHandle(), m_Kind == kQuestion ? kNo : kCancel);
      const int32_t x1 = (client.right - 2 * w - kButtonGap) / 2;
      ::SetWindowPos(m_Button1.GetHandle(), 0, x1, y, w, h, SWP_NOZORDER);
      ::SetWindowPos(m_Button2.GetHandle(), 0, x1 + w + kButtonGap, y, w, h, SWP_NOZORDER);
      break;
    }
    default:
      break;
  }
  NameAfterTitleStrip(GetHandle());
  return true;
}

void CQuorlanMsgBox::OnFirstButton() { EndModal(1); }
void CQuorlanMsgBox::OnSecondButton() { EndModal(2); }

}  // namespace gnx
