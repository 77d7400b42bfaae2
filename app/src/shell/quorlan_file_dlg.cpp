// The dialog that chooses a track, waypoint or NMEA file in the folder "gpstraces".
#include "shell/quorlan_file_dlg.h"

#include <algorithm>
#include <vector>

#include "gnx/client.h"
#include "gnxsys/file.h"
#include "gnxsys/file_search.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"

namespace gnx {

namespace {

constexpr uint32_t kNameCapacity = 256;  // the longest file name the search reports
// Gaps of the lower layout, in pixels: below the buttons, above them, above the combo
// box, above the type label.
constexpr int32_t kBottomGap = 3, kButtonsGap = 6, kComboGap = 2, kListGap = 4;

int32_t ItemHeight(HWND item) {
  RECT rect{};
  ::GetWindowRect(item, &rect);
  return rect.bottom - rect.top;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanFileDlg, CQuorlanDlg)
  GNX_ON_CONTROL(LBN_SELCHANGE, CQuorlanFileDlg::kFileList, OnFileSelChange)
  GNX_ON_CONTROL(CBN_SELCHANGE, CQuorlanFileDlg::kTypeCombo, OnTypeSelChange)
  GNX_ON_CONTROL(EN_CHANGE, CQuorlanFileDlg::kNameEdit, OnNameChange)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CQuorlanFileDlg::CQuorlanFileDlg(uint32_t mode, bool allowEmpty, CPtrArray<CString>* types, CString* fileName,
                                 int32_t* typeIndex)
    : m_Mode(mode),
      m_FileName(fileName),
      m_Types(types),
      m_TypeIndex(typeIndex),
      m_ListUnused(true),
      m_AllowEmpty(allowEmpty) {}

CQuorlanFileDlg::~CQuorlanFileDlg() = default;

bool CQuorlanFileDlg::IsSafeFileName(const CString& name) {
  const char16_t* text = name.GetBuffer();
  for (uint32_t i = 0; i < name.GetLength(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\') return false;
  }
  return !name.IsExist(u"..");
}

uint32_t CQuorlanFileDlg::GetTypeCount() const { return m_Types ? m_Types->GetCount() / 2 : 0; }

uint32_t CQuorlanFileDlg::GetSelectedType() {
  const int selection = m_TypeCombo.IsValidWindow() ? m_TypeCombo.GetSelection() : -1;
  const uint32_t count = GetTypeCount();
  if (selection < 0 || count == 0) return 0;
  return static_cast<uint32_t>(selection) < count ? static_cast<uint32_t>(selection) : count - 1;
}

CString CQuorlanFileDlg::GetMask(uint32_t type) const {
  if (type >= GetTypeCount()) return CString();
  const CString* mask = m_Types->GetAt(2 * type + 1);
  return mask ? *mask : CString();
}

CString CQuorlanFileDlg::GetName() {
  const HWND edit = m_NameEdit.GetHandle();
  const int length = ::GetWindowTextLengthW(edit);
  std::vector<char16_t> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 1, u'\0');
  ::GetWindowTextW(edit, buffer.data(), length + 1);
  // A NUL typed into the field would hide what follows it from the path: refuse it.
  if (static_cast<int>(CString::GetLength(buffer.data())) != length) return CString(u"\x01");
  return CString(buffer.data());
}

bool CQuorlanFileDlg::OnInitDialog() {
  CQuorlanDlg::OnInitDialog();
  m_FileList.Attach(GetDlgItem(kFileList));
  m_NameEdit.Attach(GetDlgItem(kNameEdit));
  m_TypeCombo.Attach(GetDlgItem(kTypeCombo));
  for (int32_t item : {kNameLabel, kTypeLabel, static_cast<int32_t>(IDOK), static_cast<int32_t>(IDCANCEL)})
    LocalizeDlgItemText(GetHandle(), item);
  for (int32_t item : {kNameLabel, kTypeLabel, kFileList})
    if (CWindow* control = GetDlgItemCtrl(item)) control->SetBackgroundColor(kDialogBackColor);

  FillTypes();
  const uint32_t count = GetTypeCount();
  if (m_TypeIndex && count > 0) {
    // The caller's index is taken into the list, so the extension used is the type shown.
    if (*m_TypeIndex < 0) *m_TypeIndex = 0;
    if (static_cast<uint32_t>(*m_TypeIndex) >= count) *m_TypeIndex = static_cast<int32_t>(count - 1);
    m_TypeCombo.SetSelection(*m_TypeIndex);
  } else if (count > 0) {
    m_TypeCombo.SetSelection(0);
  }
  FillFiles();
  ::EnableWindow(GetDlgItem(IDOK), m_AllowEmpty ? TRUE : FALSE);
  if (m_Mode == kSaveMode && m_FileName) ::SetWindowTextW(m_NameEdit.GetHandle(), m_FileName->GetBuffer());
  // The template's list reaches into the type label's top: the bottom-up layout runs
  // once now too, for a dialog shown at its own size that never gets a size change.
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  OnSize(0, static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom));
  return true;
}

void CQuorlanFileDlg::FillTypes() {
  m_TypeCombo.Reset();
  for (uint32_t type = 0; type < GetTypeCount(); ++type) {
    const CString* name = m_Types->GetAt(2 * type);
    m_TypeCombo.Append(name ? name->GetBuffer() : u"", nullptr);
  }
}

void CQuorlanFileDlg::FillFiles() {
  m_FileList.Reset();
  if (GetTypeCount() > 0) {
    CString pattern;
    CClient::GetSysDir(pattern);
    pattern += kFolder;
    pattern += GetMask(GetSelectedType());
    gnxsys::CFileSearch search;
    char16_t name[kNameCapacity + 1] = {};
    for (bool found = search.FindFirst(pattern.GetBuffer(), name, kNameCapacity); found;
         found = search.FindNext(name, kNameCapacity)) {
      CString entry(name);
      CString::TIterator dot;
      if (entry.FindLast(dot, u".")) entry = entry.Left(dot.m_Position);
      m_FileList.Append(entry.GetBuffer(), nullptr);
    }
  }
  m_FileList.SetSelection(-1, false);
}

void CQuorlanFileDlg::OnFileSelChange() {
  const int selection = m_FileList.GetSelection();
  if (selection >= 0) {
    m_ListUnused = false;
    ::SetWindowTextW(m_NameEdit.GetHandle(), m_FileList.GetText(selection).GetBuffer());
  } else if (!m_ListUnused) {
    ::SetWindowTextW(m_NameEdit.GetHandle(), u"");
  }
}

void CQuorlanFileDlg::OnTypeSelChange() {
  if (!m_TypeIndex) return;
  const int32_t selection = static_cast<int32_t>(GetSelectedType());
  if (selection == *m_TypeIndex) return;
  *m_TypeIndex = selection;
  FillFiles();
}

void CQuorlanFileDlg::UpdateOK() {
  const CString name = GetName();
  const bool enable = (m_AllowEmpty || !name.IsEmpty()) && IsSafeFileName(name);
  ::EnableWindow(GetDlgItem(IDOK), enable ? TRUE : FALSE);
}

void CQuorlanFileDlg::OnNameChange() { UpdateOK(); }

CString CQuorlanFileDlg::BuildFileName(const CString& name) {
  return name + GetMask(GetSelectedType()).Right(1);
}

void CQuorlanFileDlg::OnOK() {
  const CString name = GetName();
  // OK may come from the keyboard while the button is disabled.
  if (!IsSafeFileName(name) || (name.IsEmpty() && !m_AllowEmpty)) return;
  CString path;
  if (!name.IsEmpty()) {
    CClient::GetSysDir(path);
    path += kFolder;
    path += BuildFileName(name);
    // The write opens an existing file of the name in any case, so the same test finds it.
    if (m_Mode == kSaveMode && gnxsys::CFile::IsExist(path.GetBuffer()) && !MayReplace()) return;
  }
  if (m_FileName) *m_FileName = name.IsEmpty() ? name : path;
  CDialog::OnOK();
}

bool CQuorlanFileDlg::MayReplace() {
  CQuorlanMsgBox box(CQuorlanMsgBox::kConfirm, qrl::LoadProgramString(qrl::kStrReplaceFile).GetBuffer());
  // Over the chooser, which gets the focus back when the box ends.
  if (!box.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanMsgBox::kTemplate}), GetHandle(), 0,
                  CDialog::kTopLevelDialog, qrl::GetResourceInstance()))
    return false;
  box.SetOwner(GetOwner());
  box.CenterOnScreen();
  const bool replace = box.ShowModal() == 1;
  if (box.IsValidWindow()) box.DestroyWindow();
  return replace;
}

void CQuorlanFileDlg::OnCancel() { CDialog::OnCancel(); }

bool CQuorlanFileDlg::SelectFileName(const char16_t* name) {
  if (!m_ListUnused) {
    m_ListUnused = true;
    return false;
  }
  m_FileList.SetSelection(-1, false);
  const CString wanted(name ? name : u"");
  for (int i = 0; i < m_FileList.GetCount(); ++i) {
    if (m_FileList.GetText(i).IsEqual(wanted, true)) {
      m_FileList.SetSelection(i, true);
      return true;
    }
  }
  return false;
}

void CQuorlanFileDlg::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CQuorlanDlg::OnSize(type, cx, cy);
  const HWND ok = GetDlgItem(IDOK), cancel = GetDlgItem(IDCANCEL), combo = GetDlgItem(kTypeCombo),
             label = GetDlgItem(kTypeLabel), list = GetDlgItem(kFileList);
  if (!ok || !cancel || !combo || !label || !list) return;
  int32_t y = static_cast<int32_t>(cy) - ItemHeight(ok) - kBottomGap;
  const auto moveTo = [this](HWND item, int32_t top) {
    const RECT r = ItemRect(GetHandle(), item);
    ::SetWindowPos(item, 0, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  moveTo(ok, y);
  moveTo(cancel, y);
  y -= ItemHeight(combo) + kButtonsGap;
  moveTo(combo, y);
  y -= ItemHeight(label) + kComboGap;
  moveTo(label, y);
  const RECT r = ItemRect(GetHandle(), list);
  // A dialog too low for the list leaves it without height, never a negative one.
  ::MoveWindow(list, r.left, r.top, r.right - r.left, std::max(0, y - r.top - kListGap), TRUE);
}

}  // namespace gnx
