// CAddressWnd: the window of the address search (search/address_utility.h), embedded in
// its tool, which is its owner. A title line, then side by side a street column (label,
// edit, list) and a house column (label, edit, list) as wide as its label. The lists ask
// for their cells as they draw them (the tool's one-entry street cache serves them).
//
// Typing selects the first street not less than the text, or the house of that number;
// choosing a row makes the street or house the current object; ticking a row adds the
// object to the selected-objects manager or takes it out; a double tap or Enter shows
// it on the map. The rows chosen are the tool's state (two 32-bit rows, -1 for none),
// selected again 5 ms after the window is made.
//
// Rows the window selects by itself carry a cause in the grid's selection notice: 2
// while following typed text or the focus, 0 when restoring the saved rows; the edits
// are rewritten only for other causes. While m_Busy is set (the window changing its own
// edits or the selection) the edit handlers and RefreshChecks do nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/label.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"

namespace qrl {
class CAddressUtility;
}

namespace gnx {

class CStreet;
class CTable;

class CAddressWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  // The tool windows' background (red 181, green 190, blue 214).
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;
  static constexpr int32_t kTitleID = 256, kStreetListID = 257, kHouseListID = 258, kStreetLabelID = 259,
                           kHouseLabelID = 260, kStreetEditID = 261, kHouseEditID = 262;
  // The selection causes of rows the window selects itself.
  static constexpr uint32_t kCauseRestore = 0, kCauseFollow = 2;
  // The delay before the lists fill.
  static constexpr uint32_t kFillDelay = 5;

  CAddressWnd() = default;
  // The fill timer stops.
  ~CAddressWnd() override;

  // The street row, then the house row, 4 bytes each, little-endian; true.
  bool SaveState(CStream* stream) override;
  // Both rows; a stream too short for both leaves both as they were. True.
  bool LoadState(CStream* stream) override;
  // Label 260: its text measured with its font (doubled below 130 dpi), as the house
  // column's width and the label's height; false for other controls.
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  const TWinrect* GetLayoutMap() override;
  // A tap on either edit selects its whole text; then the base's navigation.
  bool PreTranslateMessage(MSG* message) override;
  // The fill delay ran out: stopped, then FillLists.
  void OnTimer(uint32_t elapsed) override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- what the tool calls ---
  // Both lists emptied and set up again for the tool's streets, the saved street row
  // then the saved house row selected (cause 0), the title set. Nothing unless both
  // lists are windows.
  void FillLists();
  // The lists ask again for the check marks of the rows on screen; nothing while busy.
  bool RefreshChecks();
  // Both saved rows to -1.
  void ResetRows() { m_StreetRow = m_HouseRow = -1; }
  int32_t GetStreetRow() const { return m_StreetRow; }
  int32_t GetHouseRow() const { return m_HouseRow; }

  // The street's whole name, then " (zone)" when it has a zone with text.
  static void FormatStreetName(CStreet* street, CString& text);

  // How often FillLists and RefreshChecks ran (read by tests).
  int32_t GetFillCount() const { return m_FillCount; }
  int32_t GetRefreshCount() const { return m_RefreshCount; }
  CGridCtrl* GetStreetList() { return &m_StreetList; }
  CGridCtrl* GetHouseList() { return &m_HouseList; }
  CTextCtrl* GetStreetEdit() { return &m_StreetEdit; }
  CTextCtrl* GetHouseEdit() { return &m_HouseEdit; }
  CTextLabel* GetTitleLabel() { return &m_Title; }
  CTextLabel* GetHouseLabel() { return &m_HouseLabel; }

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  // Laid out anew (the input panel rose or fell): the chosen rows stay in view.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnStreetSelChanged(NMHDR* header, LRESULT* result);
  void OnHouseSelChanged(NMHDR* header, LRESULT* result);
  void OnCheckChanged(NMHDR* header, LRESULT* result);
  void OnListActivate(NMHDR* header, LRESULT* result);
  void OnListSetFocus(NMHDR* header, LRESULT* result);
  void OnStreetTextChanged();
  void OnHouseTextChanged();

 private:
  qrl::CAddressUtility* Tool() const;
  // The selected-objects manager through the object search tool; null when none.
  CAnyObject* Manager() const;
  // The street of the street list's focus row; null when none.
  CStreet* FocusStreet();
  // The edit's text with the window busy, so that its change handler stays quiet.
  void SetEditText(CTextCtrl& edit, const char16_t* text);
  // "IsExist" to the manager; false without one.
  bool IsSelectedInManager(CTable* table, CAnyObject* object);

  CTextLabel m_Title;
  CGridCtrl m_StreetList;
  CGridCtrl m_HouseList;
  CTextCtrl m_StreetEdit;
  CTextCtrl m_HouseEdit;
  CTextLabel m_StreetLabel;
  CTextLabel m_HouseLabel;
  bool m_Busy = false;
  int32_t m_StreetRow = -1;
  int32_t m_HouseRow = -1;
  CString m_Text;
  int32_t m_FillCount = 0;
  int32_t m_RefreshCount = 0;
};

}  // namespace gnx
