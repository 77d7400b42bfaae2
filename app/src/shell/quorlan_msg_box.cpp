#include "shell/quorlan_msg_box.h"

#include "gnx/object.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

const char16_t* const kTitles[] = {u"Внимание!;Увага!;Attention!", u"Ошибка!;Помилка!;Error!",
                                   u"Внимание!;Увага!;Attention!"};
constexpr const char16_t* kClose = u"Закрыть;Закрити;Close";
constexpr const char16_t* kYes = u"Да;Так;Yes";
constexpr const char16_t* kNo = u"Нет;Ні;No";

// The part of a three-language text for the interface language; a plain text as it is.
CString InLanguage(const CString& text) {
  if (!text.IsExist(u';')) return text;
  return text.GetPartOfString(static_cast<uint32_t>(CAnyObject::GetLangID()), u";");
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanMsgBox, CDialog)
  GNX_ON_COMMAND(CQuorlanMsgBox::kFirstButton, OnFirstButton)
  GNX_ON_COMMAND(CQuorlanMsgBox::kSecondButton, OnSecondButton)
GNX_END_MESSAGE_MAP()

CQuorlanMsgBox::CQuorlanMsgBox(uint32_t kind, const char16_t* text) : m_Kind(kind > kQuestion ? kAttention : kind) {
  m_Text = text ? text : u"";
}

CQuorlanMsgBox::~CQuorlanMsgBox() = default;

bool CQuorlanMsgBox::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetWindowTextW(GetDlgItem(kTitleItem), InLanguage(CString(kTitles[m_Kind])).GetBuffer());
  ::SetWindowTextW(GetDlgItem(kTextItem), InLanguage(m_Text).GetBuffer());
  const bool question = m_Kind == kQuestion;
  ::SetWindowTextW(GetDlgItem(kFirstButton), InLanguage(CString(question ? kYes : kClose)).GetBuffer());
  if (question)
    ::SetWindowTextW(GetDlgItem(kSecondButton), InLanguage(CString(kNo)).GetBuffer());
  else
    ::ShowWindow(GetDlgItem(kSecondButton), SW_HIDE);
  return true;
}

void CQuorlanMsgBox::OnFirstButton() { EndModal(1); }
void CQuorlanMsgBox::OnSecondButton() { EndModal(2); }

}  // namespace gnx
