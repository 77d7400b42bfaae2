// CQuorlanFileDlg: chooses a track, waypoint or NMEA file in the folder "gpstraces" of
// the program folder. The caller gives pairs of (display name, mask) as its file types;
// the dialog shows the types in a combo box, the matching files without their
// extensions in a list, and a name field. After OK the caller's string holds the full
// path: the program folder, "gpstraces/", the name and the chosen type's extension (the
// mask without its first character), or "" when OK was allowed with an empty name.
// Cancel leaves the caller's string as it was. In save mode a name whose file exists
// (its name matched without regard to case, as the write opens it) is taken only once
// the person answers "OK" to the question whether to replace it; "Cancel" keeps the
// file and the chooser open.
//
// Names are kept inside "gpstraces": a name holding a path separator, "..", a control
// character or NUL never enables OK, so a typed name cannot reach another folder.
// A type index outside the list is taken into it, and an unpaired last entry of the
// list is ignored.
//
// Use: construct, Create from template 814 (the program's resources), SetOwner,
// ShowModal (IDOK or IDCANCEL). Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/list_box.h"
#include "gnxforms/text_ctrl.h"
#include "shell/quorlan_dlg.h"

namespace gnx {

class CQuorlanFileDlg : public CQuorlanDlg {
 public:
  static constexpr uint32_t kTemplate = 814;
  static constexpr int32_t kNameLabel = 1076, kTypeLabel = 1077, kTypeCombo = 1078, kFileList = 1099,
                           kNameEdit = 1180;
  // Mode 1 starts with the caller's name in the field (saving); others start empty.
  static constexpr uint32_t kOpenMode = 0, kSaveMode = 1;
  // The folder of the application's track files, below the program folder.
  static constexpr const char16_t* kFolder = u"gpstraces/";

  // REQUIRES: types and fileName live on the kernel heap (they are counted), typeIndex
  // outlives the dialog.
  CQuorlanFileDlg(uint32_t mode, bool allowEmpty, CPtrArray<CString>* types, CString* fileName, int32_t* typeIndex);
  ~CQuorlanFileDlg() override;

  bool OnInitDialog() override;
  // Cancel: the caller's string is left as it was.
  void OnCancel() override;
  // The caller's string becomes the chosen path (or ""), then the dialog ends with OK.
  // Nothing happens while the name is not a safe file name, nor in save mode when the
  // file exists and the person does not agree to replace it.
  void OnOK() override;
  // While the user has not yet chosen from the list: selects the first entry equal to
  // name (case counts) and answers whether one was. Once the user has chosen, the next
  // call only rearms this and answers false.
  bool SelectFileName(const char16_t* name);

  void OnFileSelChange();
  void OnTypeSelChange();
  void OnNameChange();
  // Lays the lower items out from the bottom up; the file list takes the space left.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  GNX_DECLARE_MESSAGE_MAP()

  // Whether name may be joined into "gpstraces": no separator, no "..", no control
  // character. The empty name is safe (whether OK takes it is the allow-empty rule's).
  static bool IsSafeFileName(const CString& name);

 private:
  // The number of whole (name, mask) pairs of the list.
  uint32_t GetTypeCount() const;
  // The combo box's type, taken into the list (0 without a selection).
  uint32_t GetSelectedType();
  CString GetMask(uint32_t type) const;
  void FillTypes();
  void FillFiles();
  CString BuildFileName(const CString& name);
  // The question of the message box over the chooser; true for "OK".
  bool MayReplace();
  CString GetName();
  void UpdateOK();

  uint32_t m_Mode;
  CPtr<CString> m_FileName;
  CPtr<CPtrArray<CString>> m_Types;
  int32_t* m_TypeIndex;
  bool m_ListUnused;
  bool m_AllowEmpty;
  CListBox m_FileList;
  CTextCtrl m_NameEdit;
  CComboBox m_TypeCombo;
};

}  // namespace gnx
