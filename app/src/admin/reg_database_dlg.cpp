// The dialog that picks a database file to register and the name to give it.
#include "admin/reg_database_dlg.h"

#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/server.h"
#include "gnxsys/file_search.h"
#include "gnxsys/module_resources.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/image_list.h"
#include "platform/window.h"
#include "platform/tree_view.h"
#include "shell/resource_instance.h"

namespace gnx {

namespace {

// Offers the .gnx files of the system directory's db folder that no local proxy uses yet, and
// takes a display name for the chosen one. OnInitDialog fills the tree once. Selecting an entry
// copies its text into the name box, and both a new selection and typing end in UpdateOK, which
// decides whether OK is enabled. OnOK then hands file and name back through the two pointers given
// to the constructor. Both checks against existing databases go through LocalProxyHas, which reads
// the proxies of the connected client's server.
constexpr uint32_t kNameCapacity = 256;

// Null without a connected client. LocalProxyHas then finds no match, so files count as
// unregistered and names as free.
CArray<CDatabaseProxy>* Proxies() {
  CClient* client = CAnyObject::GetClient();
  return client && client->IsConnected() ? client->GetServer()->GetDatabaseProxies() : nullptr;
}

// Whether some local proxy's storage name (which) or display name equals text exactly.
bool LocalProxyHas(const CString& text, bool storage) {
  CArray<CDatabaseProxy>* proxies = Proxies();
  for (uint32_t i = 0; proxies && i < proxies->GetCount(); ++i) {
    CDatabaseProxy* proxy = proxies->GetAt(i);
    // Remote proxies are passed over, so a remote database of the same name blocks nothing here.
    if (!proxy || proxy->IsRemote()) continue;
    CString value;
    if (storage)
      value = *proxy->GetStorageName();
    else
      proxy->GetName(value);
    // Exact: the case-insensitive comparison of CString would take "Region" for "region".
    if (value.IsEqual(text, true)) return true;
  }
  return false;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanRegLocalDatabaseDlg, CQuorlanDlg)
  GNX_ON_NOTIFY(TVN_SELCHANGEDW, CQuorlanRegLocalDatabaseDlg::kFileTree, OnTreeSelChanged)
  GNX_ON_CONTROL(EN_CHANGE, CQuorlanRegLocalDatabaseDlg::kNameEdit, OnNameChange)
GNX_END_MESSAGE_MAP()

CQuorlanRegLocalDatabaseDlg::CQuorlanRegLocalDatabaseDlg(CString* file, CString* name)
    : m_File(file), m_Name(name), m_Images(0) {}

CQuorlanRegLocalDatabaseDlg::~CQuorlanRegLocalDatabaseDlg() {
  // The image list is made in OnInitDialog and destroyed here; zero means it was never created.
  if (m_Images) ImageList_Destroy(m_Images);
}

bool CQuorlanRegLocalDatabaseDlg::OnInitDialog() {
  CQuorlanDlg::OnInitDialog();
  // The wrapper must hold the tree control before the image list and the entries are given to it.
  m_Tree.Attach(GetDlgItem(kFileTree));
  m_Images = ImageList_Create(16, 16, ILC_MASK, 4, 0);
  if (m_Images) {
    const uint32_t bitmap = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), kFileBitmap);
    // White, 0xFFFFFF, is the mask colour, so the white pixels of the bitmap are drawn
    // transparent.
    ImageList_AddMasked(m_Images, static_cast<HBITMAP>(bitmap), 0xFFFFFF);
    m_Tree.SetImageList(m_Images, 0);
  }
  for (int32_t item : {kNameLabel, kStorageLabel, kWhereLabel, static_cast<int32_t>(IDCANCEL)})
    LocalizeDlgItemText(GetHandle(), item);
  for (int32_t item : {kNameLabel, kStorageLabel, kWhereLabel})
    if (CWindow* control = GetDlgItemCtrl(item)) control->SetBackgroundColor(kDialogBackColor);
  FillTree();
  // OK only once a file and a free name are there: an OK with nothing chosen would
  // register a database named "".
  UpdateOK();
  return true;
}

void CQuorlanRegLocalDatabaseDlg::FillTree() {
  CString pattern;
  CClient::GetSysDir(pattern);
  if (pattern.GetLength() > 0 && pattern.GetBuffer()[pattern.GetLength() - 1] != u'/') pattern += u"/";
  pattern += u"db/*.gnx";
  gnxsys::CFileSearch search;
  char16_t name[kNameCapacity + 1] = {};
  for (bool found = search.FindFirst(pattern.GetBuffer(), name, kNameCapacity); found;
       found = search.FindNext(name, kNameCapacity)) {
    CString entry(name);
    // Cuts the four characters of ".gnx", so "region.gnx" becomes "region", the form that is
    // compared with the proxies' storage names.
    if (entry.GetLength() >= 4) entry = entry.Left(entry.GetLength() - 4);
    if (!IsRegistered(entry)) m_Tree.AppendItem(nullptr, entry.GetBuffer(), 0, -1, nullptr);
  }
  m_Tree.SelectItem(nullptr);
}

bool CQuorlanRegLocalDatabaseDlg::IsRegistered(const CString& storage) { return LocalProxyHas(storage, true); }

bool CQuorlanRegLocalDatabaseDlg::IsNameFree(const CString& name) { return !LocalProxyHas(name, false); }

CString CQuorlanRegLocalDatabaseDlg::GetNameText() {
  // One element more than the capacity leaves room for the terminator, and the zeroed buffer reads
  // as an empty name if the call fails.
  char16_t text[kNameCapacity + 1] = {};
  ::GetWindowTextW(GetDlgItem(kNameEdit), text, kNameCapacity + 1);
  return CString(text);
}

void CQuorlanRegLocalDatabaseDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  HTREEITEM item = m_Tree.GetSelectedItem();
  if (item) {
    CString text;
    m_Tree.GetItemText(item, text);
    ::SetWindowTextW(GetDlgItem(kNameEdit), text.GetBuffer());
  }
  if (result) *result = item ? 1 : 0;
  // Needed besides the name box's own change handler, because losing the selection changes no text
  // but must still disable OK.
  UpdateOK();
}

void CQuorlanRegLocalDatabaseDlg::OnNameChange() { UpdateOK(); }

void CQuorlanRegLocalDatabaseDlg::UpdateOK() {
  const CString name = GetNameText();
  const bool enable = m_Tree.GetSelectedItem() != nullptr && name.GetLength() > 0 && IsNameFree(name);
  ::EnableWindow(GetDlgItem(IDOK), enable ? TRUE : FALSE);
}

void CQuorlanRegLocalDatabaseDlg::OnOK() {
  CString file;
  // The file handed back is the tree entry's text, without directory or extension; it stays empty
  // when nothing is selected.
  if (HTREEITEM item = m_Tree.GetSelectedItem()) m_Tree.GetItemText(item, file);
  if (m_File) *m_File = file;
  if (m_Name) *m_Name = GetNameText();
  EndModal(1);
}

}  // namespace gnx
