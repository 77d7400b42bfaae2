// The base of the application's dialogs: their background, title strip and title.
#include "shell/quorlan_dlg.h"

#include <vector>

#include "gnx/object.h"
#include "gnxforms/label.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "shell/screen_scale.h"

namespace gnx {

namespace {

// The item's window rectangle in the dialog's client coordinates; false without item.
bool ItemRectInClient(HWND dialog, HWND item, RECT& rect) {
  if (!item || !::GetWindowRect(item, &rect)) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ::ScreenToClient(dialog, &corners[0]);
  ::ScreenToClient(dialog, &corners[1]);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

}  // namespace

CString InterfaceLanguagePart(const CString& text) {
  const int32_t language = CAnyObject::GetLangID();
  return text.GetPartOfString(language < 0 ? 0u : static_cast<uint32_t>(language), u";");
}

namespace {

// Cuts the window's text to its interface-language part; a text without ";" is in
// one language already (or was cut before) and stays.
void LocalizeWindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::vector<char16_t> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 2, u'\0');
  ::GetWindowTextW(window, buffer.data(), length + 1);
  const CString text(buffer.data());
  bool parts = false;
  for (const char16_t* c = text.GetBuffer(); c && *c && !parts; ++c) parts = *c == u';';
  if (parts) ::SetWindowTextW(window, InterfaceLanguagePart(text).GetBuffer());
}

}  // namespace

void NameAfterTitleStrip(HWND dialog) {
  const HWND strip = ::GetDlgItem(dialog, CQuorlanDlg::kTitleItem);
  if (!strip || ::GetWindowTextLengthW(dialog) > 0) return;
  const int length = ::GetWindowTextLengthW(strip);
  std::vector<char16_t> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 2, u'\0');
  ::GetWindowTextW(strip, buffer.data(), length + 1);
  ::SetWindowTextW(dialog, buffer.data());
}

void LocalizeDlgItemText(HWND dialog, int32_t item) {
  if (const HWND window = ::GetDlgItem(dialog, item)) LocalizeWindowText(window);
}

void AlignDlgItem(HWND dialog, int32_t right, int32_t bottom, int32_t item, int32_t& dx, int32_t& dy) {
  dx = dy = 0;
  const HWND window = ::GetDlgItem(dialog, item);
  RECT rect{};
  if (!ItemRectInClient(dialog, window, rect)) return;
  dx = right != 0 ? right - rect.right : 0;
  dy = bottom != 0 ? bottom - rect.bottom : 0;
  ::SetWindowPos(window, 0, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void OffsetDlgItem(HWND dialog, int32_t dx, int32_t dy, int32_t item) {
  const HWND window = ::GetDlgItem(dialog, item);
  RECT rect{};
  if (!ItemRectInClient(dialog, window, rect)) return;
  ::SetWindowPos(window, 0, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void FitDlgItemToClientWidth(HWND dialog, int32_t item) {
  const HWND window = ::GetDlgItem(dialog, item);
  RECT rect{}, client{};
  if (!ItemRectInClient(dialog, window, rect) || !::GetClientRect(dialog, &client)) return;
  // The height stays as it is: a repeated fit must not grow the item.
  ::MoveWindow(window, rect.left, rect.top, client.right - 2 * rect.left + 1, rect.bottom - rect.top, TRUE);
}

RECT ItemRect(HWND dialog, HWND item) {
  RECT rect{};
  if (!item) return rect;
  ::GetWindowRect(item, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ::ScreenToClient(dialog, &corners[0]);
  ::ScreenToClient(dialog, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

RECT ItemRect(HWND dialog, int32_t id) { return ItemRect(dialog, ::GetDlgItem(dialog, id)); }

void PlaceAboveKeyboard(CDialog& dialog) {
  SIPINFO sip{};
  sip.cbSize = sizeof sip;
  if (!SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0)) return;
  const RECT& desk = sip.rcVisibleDesktop;
  const int32_t width = dialog.GetWindowWidth();
  dialog.SetWindowPos(desk.left + (desk.right - desk.left - width) / 2, desk.top + kKeyboardDialogTop, width,
                      sip.rcSipRect.top - desk.top - kKeyboardDialogGap, nullptr, 0, SWP_NOZORDER);
}

GNX_BEGIN_MESSAGE_MAP(CQuorlanDlg, CDialog)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

bool CQuorlanDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(kDialogBackColor);
  // Every template text is three-language: a button or label the dialog never names
  // ("OK;OK;OK") would show all three.
  for (HWND item = ::GetWindow(GetHandle(), GW_CHILD); item; item = ::GetWindow(item, GW_HWNDNEXT))
    LocalizeWindowText(item);
  if (auto* title = dynamic_cast<CTextLabel*>(GetDlgItemCtrl(kTitleItem))) {
    title->SetBackgroundColor(kTitleBackColor);
    title->SetTextColor(kTitleTextColor);
  }
  NameAfterTitleStrip(GetHandle());
  // The dialog's first size message came before its items existed: lay the strip over
  // the top now, or it would keep the template's place until the dialog is resized.
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  PlaceTitle(client.right - client.left);
  return true;
}

void CQuorlanDlg::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  PlaceTitle(static_cast<int32_t>(cx));
}

void CQuorlanDlg::PlaceTitle(int32_t width) {
  if (const HWND title = GetDlgItem(kTitleItem)) {
    CacheScreenDpi();
    ::MoveWindow(title, 0, 0, width + 1, ScaleY(kTitleHeight96), TRUE);
  }
}

}  // namespace gnx
