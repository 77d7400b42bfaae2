// CSelectListUtility: the list tool of the selected objects, held by value inside the
// selected-objects manager, which is its owner. It shows every selection set in a
// window of its own (hosted by the windows manager), lets the user take marked entries
// out of the selection and opens the map on the current object. The manager runs it
// with its command "Selected objects..." and calls Refresh, AddSet and RebuildToolBar
// whenever the selection changes.
//
// CSelectListUtilityWnd: the tool's window, a one-column tree grid. Each set that holds
// records gives one header row (no parent; its key, the set's table or filter, as the
// row parameter), drawn bold and underlined, followed by one child row per record: row
// r of a group whose header is row h shows record r - h - 1 of the set. A set without
// records has no rows. Layers are told by class name ("CLayer"), tables by "CTable".
//
// Neither holds the manager counted: the tool lives inside it, and a counted pointer
// from a member to its holder would keep the holder for ever.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/filter.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnx/vector.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQueryUtility;
}  // namespace qrl

namespace gnx {

class CSelectListUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kGridID = 769;
  // The tool windows' background (red 181, green 190, blue 214).
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;
  static constexpr int32_t kDeleteKey = 46;
  // The question of the windows manager for the tool that owns a hosted window.
  static constexpr int32_t kOwnerToolCode = 0x1000000;

  CSelectListUtilityWnd();
  ~CSelectListUtilityWnd() override;

  void SetManager(qrl::CQueryUtility* manager) { m_Manager = manager; }
  qrl::CQueryUtility* GetManager() const { return m_Manager; }

  // --- the rows ---
  // The sets read again from the manager and the rows rebuilt; with rebuild false the
  // marked rows stay marked. Nothing while the window does not exist.
  void Fill(bool rebuild);
  // The rows rebuilt from m_Sets, keeping scroll position and collapsed groups (and,
  // with rebuild false, the marks).
  void BuildRows(bool rebuild);
  // A set made while the list is shown: its header and record rows appended.
  void AddSetRows(CAnyObject* key, CFilter* filter);
  // The rows m_Sets asks for: (records + 1) for every set that holds records.
  uint32_t CountRows();
  // A header row's key, a record row's record; null outside the rows or for a record
  // no longer there.
  CAnyObject* GetRowObject(int32_t row);
  // The set that follows key in m_Sets; null for a null key or one not there.
  CAnyObject* FindRowSet(CAnyObject* key);
  // The row's text, kept in m_Text: a layer's view alias (its table name when it has no
  // view or the alias is empty), a table's inscription or else its name, another
  // object's inscription; "Unknown" when there is nothing to show.
  const CString& GetRowText(int32_t row);
  // Takes the objects of the marked rows out of the selection.
  void DeleteMarkedRows();

  CGridCtrl* GetGrid() { return &m_Grid; }
  uint32_t GetRowCount() const { return m_RowCount; }
  CAnyArray* GetSets() { return &m_Sets; }
  CBitmap* GetIcon() { return &m_Icon; }

  GNX_DECLARE_MESSAGE_MAP()

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnGridKeyDown(NMHDR* header, LRESULT* result);
  void OnGridGetDispInfo(NMHDR* header, LRESULT* result);
  void OnGridDblClick(NMHDR* header, LRESULT* result);
  void OnGridSelChanged(NMHDR* header, LRESULT* result);
  void OnGridCellDraw(NMHDR* header, LRESULT* result);

 protected:
  // Code 0x1000000 answers the owning tool; everything else goes to the window.
  bool DoMessage(CMessage* message) override;

 private:
  // The record count of a set entry (a subtable, or a filter added by AddSetRows).
  static uint32_t RecordCount(CAnyObject* set);
  // Record i of a set entry; null past its count.
  static CAnyObject* RecordAt(CAnyObject* set, uint32_t i);
  // Whether the list shows its last rows (a list that fits shows them).
  bool IsAtEnd();
  // The marked rows, ascending.
  void MarkedRows(CVector<int32_t>& rows);
  // Takes the records gathered in filter out of table's set.
  void Flush(CTable* table, CFilter* filter);
  // Takes key's whole set out of the selection.
  void RemoveWholeSet(CAnyObject* key);
  // The message to the window's owner (the tool), with sender and parameters.
  void SendToOwner(const char16_t* name, CAnyObject* sender, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0);

  CGridCtrl m_Grid;
  uint32_t m_RowCount = 0;
  CAnyArray m_Sets;
  CString m_Text;
  qrl::CQueryUtility* m_Manager = nullptr;
  CCanvas m_HeaderCanvas;
  CAnyPtrArray m_Collapsed;
  CBitmap m_Icon;
  // The object of every row as the rows were last built: a removal shrinks a set
  // before the rows are rebuilt, so the marked rows' objects are read from here.
  CAnyPtrArray m_Shown;
  // Rows were appended by AddSetRows to a list at its end: the rebuild that follows
  // keeps it there.
  bool m_EndBeforeAdd = false;
};

}  // namespace gnx

namespace qrl {

class CSelectListUtility : public CQuorlanUtility {
 public:
  static constexpr int32_t kMapCommand = qrl::kCmdShowOnMap, kDeleteCommand = qrl::kCmdDeleteMarked,
                           kSelectedCommand = qrl::kCmdSelectedObjects;

  // A windowed tool (style 0) owned by owner, the manager.
  explicit CSelectListUtility(CQueryUtility* owner);
  ~CSelectListUtility() override;
  CSelectListUtility(const CSelectListUtility&) = delete;
  CSelectListUtility& operator=(const CSelectListUtility&) = delete;

  // --- tool operations ---
  // The window's own state, nothing of the tool's.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  // Text 76 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Wnd; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // While the list window exists.
  bool IsActive() override;
  // The manager's store loads and holds at least one entry.
  bool IsEnabled() override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor430.htm"); }
  // Tool bar 144, 0, 306, 288, 0, 150, 149, [145 while something is selected], 147,
  // 146; menu [305, 0 with several map databases], 352, 353, 0, 304.
  void CreateCommands() override;

  // --- what the manager calls ---
  // The list filled again; with rebuild false the marked rows stay marked.
  void Refresh(bool rebuild);
  // A new set's rows join the list (only while the tool is active).
  void AddSet(gnx::CTable* key, gnx::CFilter* filter);
  // The tool bar made again and shown by the main frame, while the window exists.
  void RebuildToolBar();

  gnx::CSelectListUtilityWnd* GetListWnd() { return &m_Wnd; }
  CQueryUtility* GetManager() const { return m_Wnd.GetManager(); }

  // A trace of the manager's calls, for looking at what the manager asked of its list:
  // while tracing, each call appends "Refresh(1) ", "Refresh(0) ", "AddSet " or
  // "RebuildToolBar ". Off unless switched on; switching clears the trace.
  void TraceCalls(bool on) {
    m_Tracing = on;
    m_Calls = u"";
  }
  bool IsTracing() const { return m_Tracing; }
  const gnx::CString& GetCalls() const { return m_Calls; }
  void ClearCalls() { m_Calls = u""; }

 protected:
  // "GetCurSel"; everything else goes to the manager.
  bool DoMessage(gnx::CMessage* message) override;
  // The windows manager makes and shows the window: true.
  bool DoActivate() override { return true; }
  // The window goes; true.
  bool DoDeactivate() override;

 private:
  // The application's current object, asked through the manager; null when none.
  gnx::CAnyObject* CurrentObject();
  void Trace(const char16_t* call) {
    if (m_Tracing) m_Calls += call;
  }

  gnx::CSelectListUtilityWnd m_Wnd;
  bool m_Tracing = false;
  gnx::CString m_Calls;
};

}  // namespace qrl
