// CQuorlanRegLocalDatabaseDlg: picks a database file of the folder "db" below the
// system directory that the server does not hold yet, and the display name to give it.
// It only chooses; the caller attaches the file and names the new proxy.
//
// The list shows the "*.gnx" files without their last four characters, and the text
// under it says where they are looked for; a file counts
// as registered when a local proxy's storage name equals that text exactly. OK is
// enabled only with a listed file selected and a non-empty name that no local proxy
// carries as its display name (compared exactly, letter case counting), from the start.
//
// Use: construct with the caller's two strings, Create from template 808 (the program's
// resources), SetOwner, CenterOnScreen, ShowModal: 1 when both strings were filled.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/tree_ctrl.h"
#include "shell/quorlan_dlg.h"

namespace gnx {

class CQuorlanRegLocalDatabaseDlg : public CQuorlanDlg {
 public:
  static constexpr uint32_t kTemplate = 808;
  static constexpr int32_t kNameLabel = 1017, kNameEdit = 1018, kStorageLabel = 1179, kFileTree = 1181,
                           kWhereLabel = 1182;
  static constexpr int32_t kFileBitmap = 122;

  // REQUIRES: both strings outlive the dialog.
  CQuorlanRegLocalDatabaseDlg(CString* file, CString* name);
  ~CQuorlanRegLocalDatabaseDlg() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool OnInitDialog() override;
  void OnOK() override;
  void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  void OnNameChange();

  static bool IsRegistered(const CString& storage);
  static bool IsNameFree(const CString& name);

 private:
  void FillTree();
  void UpdateOK();
  CString GetNameText();

  CTreeCtrl m_Tree;
  CString* m_File;
  CString* m_Name;
  HIMAGELIST m_Images;
};

}  // namespace gnx
