// CBrowseUtility: the object browser, the base of the track and waypoint managers. It
// lists the records of one layer view (bound with "SetTableView") in its window, keeps
// the current row, marks objects through the selected-objects manager and deletes the
// selected records in the transaction "LAYER".
//
// This is the browser's first form: its window is a plain list (one row per record,
// labelled by the layer's inscription field, in the order of that field's index when
// the layer has one, without a header row), with multiple selection; choosing one row
// makes its object current ("SetCurrentObject" to the tool itself). Record rows are
// 0-based. The window's state is its active page (always the list here), 4 bytes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/list_box.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnx/window.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CBTreeIndex;
class CLayerView;
class CTable;
}  // namespace gnx

namespace qrl {
class CBrowseUtility;
class CQueryUtility;
}  // namespace qrl

namespace gnx {

class CBrowseUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kListID = 545;

  CBrowseUtilityWnd() = default;
  ~CBrowseUtilityWnd() override;

  void SetTool(qrl::CBrowseUtility* tool) { m_Tool = tool; }
  // The list is refilled from the tool's layer; row current + 1 of the tool stays chosen.
  void Reload();
  CListBox* GetList() { return &m_List; }
  // The selected record rows, in row order.
  void GetSelectedRows(CVector<int32_t>& rows);

  // The 4 bytes of the active page.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  qrl::CBrowseUtility* m_Tool = nullptr;
  CListBox m_List;
  int32_t m_ActiveTab = 0;
};

}  // namespace gnx

namespace qrl {

class CBrowseUtility : public CQuorlanUtility {
 public:
  // A windowed tool (style 0), no current row, new objects not marked.
  CBrowseUtility();
  ~CBrowseUtility() override;
  CBrowseUtility(const CBrowseUtility&) = delete;
  CBrowseUtility& operator=(const CBrowseUtility&) = delete;

  // The layer's alias once bound; else text 138; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray*) override { return false; }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>*) override { return false; }
  // While the window exists and shows.
  bool IsActive() override;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override { return CQuorlanUtility::OnUpdateCommand(command); }

  // --- what the list tools call ---
  // Binds the layer view; false (nothing changes) for null.
  bool SetTableView(gnx::CLayerView* view);
  gnx::CLayerView* GetLayerView() const { return m_LayerView.Get(); }
  gnx::CTable* GetTable() const { return m_Table.Get(); }
  uint32_t GetRecordCount();
  // The object at a record row; null outside the rows.
  gnx::CAnyObject* GetObjectByRow(int32_t row);
  // The record row of an object; -1 when the layer does not hold it.
  int32_t GetRowOfObject(gnx::CAnyObject* object);
  int32_t GetCurrentRow() const { return m_CurrentRow; }
  void SetCurrentRow(int32_t row) { m_CurrentRow = row; }
  uint32_t GetSelectNew() const { return m_SelectNew; }
  void SetSelectNew(uint32_t on) { m_SelectNew = on; }
  // The selected record rows of the list (none without a window), in row order.
  void GetSelectedRecords(gnx::CVector<int32_t>& rows);
  // "AppendItems" (state 1) or "RemoveItems" with a subtable of the one record.
  void SetObjectSelected(gnx::CAnyObject* object, int32_t state);
  // Whether the manager holds a selection of the layer; and dropping it.
  bool HasMarkedObjects();
  void ClearSelection();
  // The selected records unmarked and removed in "LAYER" (committed), no current row,
  // "SetCurrentObject" with no object to the tool itself; nothing without a selection.
  void DeleteSelected();
  // The list refilled (while the window exists).
  void Reload();
  // The selected-objects manager ("GetUtility" "CQueryUtility" up the owner chain).
  CQueryUtility* GetQueryUtility();
  gnx::CBrowseUtilityWnd& GetBrowseWnd() { return m_Window; }
  // The holder's going: the selected-objects manager lets go of the tool, asking no one
  // else.
  void ReleaseLinks();

 protected:
  // "SetTableView" (p1 the layer view); the rest to the owner.
  bool DoMessage(gnx::CMessage* message) override;
  // Attached to the manager's notices; true.
  bool DoActivate() override;
  bool DoDeactivate() override;

  gnx::CBrowseUtilityWnd m_Window;
  uint32_t m_SelectNew = 0;
  gnx::CPtr<CQueryUtility> m_QueryUtility;
  int32_t m_CurrentRow = -1;
  gnx::CString m_InscriptionName;
  gnx::CString m_Title;
  gnx::CPtr<gnx::CBTreeIndex> m_Index;
  gnx::CPtr<gnx::CLayerView> m_LayerView;
  gnx::CPtr<gnx::CTable> m_Table;
};

}  // namespace qrl
