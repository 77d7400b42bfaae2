// CBrowseUtility: the object browser. It shows the objects of one layer view (bound with
// "SetTableView"): each object labelled by the layer's inscription field (or the view's
// first field), in the order of that field's index (record order without one). Ticking
// an object selects it through the selected-objects manager; the browser keeps the
// current object, deletes the selected objects from the layer (transaction "LAYER") and
// turns field values into text and typed text back into values ("FIELDUPDATE").
//
// Rows. A record row is an object's 0-based place in browsing order; the list grid
// shows record row r in list row r + 1 (row 0 is the header), so the grid has
// GetRowCount() = records + 1 rows.
//
// The track and waypoint managers derive from it: they bind their layers, override the
// virtual operations and call the member operations below, whose signatures they rely
// on. The class is not registered.
//
// Object parameters and results of messages are whole pointers. Main thread only.
#pragma once

#include <cstdint>

#include "browser/browse_utility_wnd.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CBTreeIndex;
class CField;
class CFieldInfo;
class CLayerView;
class CTable;
class CType;
}  // namespace gnx

namespace qrl {
class CQueryUtility;
}  // namespace qrl

namespace qrl {

class CBrowseUtility : public CQuorlanUtility {
 public:
  // A windowed tool (style 0), unbound, no current row, new objects not selected.
  CBrowseUtility();
  ~CBrowseUtility() override;
  CBrowseUtility(const CBrowseUtility&) = delete;
  CBrowseUtility& operator=(const CBrowseUtility&) = delete;

  // --- tool operations ---
  // The title when set (the bound view's alias), else text 138; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray*) override { return false; }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>*) override { return false; }
  // While the window exists and is shown.
  bool IsActive() override;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  void CreateCommands() override {}

  // --- binding ---
  // Binds view: its layer, its alias as title, the labelling and comment fields, the
  // labelling field's index; the list refilled. False (nothing changes) for null.
  bool SetTableView(gnx::CLayerView* view);
  // The layer taken from the view again and the list's rows recounted; true.
  bool Reset();
  // The bound view, its field list built first when it has none.
  gnx::CLayerView* GetLayerView();
  gnx::CArray<gnx::CFieldInfo>* GetFields();
  gnx::CTable* GetTable() const { return m_Table.Get(); }
  gnx::CFieldInfo* GetInscriptionInfo() const { return m_InscriptionInfo.Get(); }
  gnx::CFieldInfo* GetCommentInfo() const { return m_CommentInfo.Get(); }

  // --- rows ---
  // The object at record row `row`; null past the last.
  gnx::CAnyObject* GetObjectByRow(uint32_t row);
  // The record row of object; -1 when the layer does not hold it.
  int32_t GetRowOfObject(gnx::CAnyObject* object);
  // The record row of the first label not less than text (the record count when every
  // label is less).
  int32_t FindRowByText(const char16_t* text);
  // The object's position in the table; -1 when the table does not hold it.
  int32_t GetIndexPosition(gnx::CAnyObject* object);
  // Records + 1 (the header row).
  uint32_t GetRowCount();
  // The selected list rows as record rows, in the grid's order of selection.
  void GetSelectedRecords(gnx::CVector<uint32_t>& rows);
  uint32_t GetCheckedCount();
  int32_t GetCurrentRow() const { return m_CurrentRow; }
  void SetCurrentRow(int32_t row) { m_CurrentRow = row; }
  uint32_t GetSelectNew() const { return m_SelectNew; }
  void SetSelectNew(uint32_t on) { m_SelectNew = on; }

  // --- selection ---
  // The selected-objects manager while it is active, asked up the owner chain when the
  // cached one is not; null when nobody answers.
  CQueryUtility* GetQueryUtility();
  // "AppendItems" (state 1) or "RemoveItems" with a one-record subtable of the layer;
  // nothing without a manager or for an object the layer does not hold.
  void SetObjectSelected(gnx::CAnyObject* object, int32_t state);
  // The layer's set emptied; the ticks cleared when it had one.
  void ClearSelection();
  // The objects of the selected rows unselected and removed from the layer in "LAYER";
  // no current object afterwards. False, with nothing changed, when no row is selected
  // or the commit fails.
  bool DeleteSelected();

  // Whether the manager holds a selection of the layer.
  bool HasMarkedObjects();
  // The holder's going: the selected-objects manager lets go of the tool, asking no one
  // else (the owner chain may be half gone by then).
  void ReleaseLinks();

  // --- captions (before the window is made) ---
  void SetListCaption(const char16_t* text) { m_Window.SetListCaption(text); }
  void SetPropertyCaption(const char16_t* text) { m_Window.SetPropertyCaption(text); }
  void SetSelectNewCaption(const char16_t* text) { m_Window.GetObjectListWnd()->SetSelectNewCaption(text); }

  // --- field values ---
  // The type by which field's values are shown: its type's last template argument,
  // followed until "CTable", "CArray" or a type without arguments.
  gnx::CType* GetValueType(gnx::CField* field);
  // field's value of the object at row into value; false without an object there or
  // when the object holds no value in the field.
  bool GetFieldValue(gnx::CField* field, int32_t row, gnx::CAnyPtr& value);
  // The view's field information showing field; null when none does.
  gnx::CFieldInfo* FindFieldInfo(gnx::CField* field);
  // The text of field's value at row (appended for a table, else replacing text); false
  // without an object at the row. An absent value gives an empty text.
  bool FormatFieldValue(gnx::CField* field, int32_t row, gnx::CString& text);
  // Stores text into field at row in "FIELDUPDATE"; false, with nothing changed, for a
  // text the value refuses, a type not edited as text or a failed commit. The list
  // follows the object when the edit moved it.
  bool UpdateFieldValue(gnx::CField* field, int32_t row, const char16_t* text);
  // `N 50° 27'00"`: hemisphere letter, degrees, minutes, seconds rounded half away from
  // zero (60 carried into the minutes).
  void FormatDegrees(double angle, gnx::CString& text);

  gnx::CBrowseUtilityWnd& GetBrowseWnd() { return m_Window; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  // Attached to the manager's notices (nothing without a manager); true.
  bool DoActivate() override;
  bool DoDeactivate() override;
  // The track and waypoint lists' commands: their tool bar (the list and map commands)
  // and the application menu.
  void CreateListCommands();

  gnx::CBrowseUtilityWnd m_Window;
  uint32_t m_SelectNew = 0;
  gnx::CPtr<CQueryUtility> m_QueryUtility;
  int32_t m_CurrentRow = -1;
  gnx::CString m_InscriptionName;
  gnx::CString m_Title;
  gnx::CPtr<gnx::CBTreeIndex> m_Index;
  gnx::CPtr<gnx::CLayerView> m_LayerView;
  gnx::CPtr<gnx::CTable> m_Table;
  gnx::CPtr<gnx::CFieldInfo> m_InscriptionInfo;
  gnx::CPtr<gnx::CFieldInfo> m_CommentInfo;

 private:
  // The list's ticks cleared and the grid redrawn, so every tick is asked again.
  void ClearTicks();
};

}  // namespace qrl
