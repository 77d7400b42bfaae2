// CQuorlanFindSettlementUtility: the settlement search, a sub-tool of the object
// search (search/find_object_utilities.h), which makes it when the map view has a
// settlements layer, owns it and gives it that layer's view. A settlement chosen here
// restricts the address search to its streets (the owner's OnSettlementChosen).
//
// The window shows the kinds (the whole layer, its sublayers below it) as a tree, a
// name edit and the chosen kind's settlements in name order; the kind and the row the
// user chose are the tool's state (two 32-bit values, both 0 at first).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/btree_index.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/label.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQuorlanFindObjectUtility;
class CQuorlanFindSettlementUtility;
}  // namespace qrl

namespace gnx {

class CQuorlanFindSettlementWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;
  static constexpr int32_t kKindLabelID = 515, kKindTreeID = 516, kNameLabelID = 517, kNameEditID = 518,
                           kListID = 519, kSizerID = 263;
  // The selection causes of rows the window selects itself.
  static constexpr uint32_t kCauseRestore = 0, kCauseFollow = 2;
  static constexpr uint32_t kFillDelay = 10;
  // The window timer that selects the whole name 50 ms after the edit got the focus.
  static constexpr UINT_PTR kSelectTimer = 10;
  static constexpr UINT kSelectDelay = 50;

  CQuorlanFindSettlementWnd() = default;
  ~CQuorlanFindSettlementWnd() override;

  // The kind, then the row, 4 bytes each, little-endian; true.
  bool SaveState(CStream* stream) override;
  // Both; a stream too short for both leaves both as they were. True.
  bool LoadState(CStream* stream) override;
  // The tree: a fifth of the screen's height; the list: three whole rows at least, so
  // the tree gives way when the input panel leaves little room; the base's for other
  // controls.
  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  // A tap on the name edit selects its whole text; then the base's navigation.
  bool PreTranslateMessage(MSG* message) override;
  const TWinrect* GetLayoutMap() override;
  // The fill delay ran out: the kind tree (which applies the saved kind), the list,
  // the saved row selected with cause 0 when it is in the list.
  void OnTimer(uint32_t elapsed) override;
  GNX_DECLARE_MESSAGE_MAP()

  // The kind sublayer views of view that a settlement of that kind belongs to, by its
  // m_Type: 41100000 and 41100001 "city" then "admincenter", 41200000 "urban",
  // 42100000 "village" (those FindSublayer finds), none for other types. out is emptied
  // first; whether it holds any.
  static bool GetKindSublayers(CLayerView* view, CSettlement* settlement, CPtrArray<CLayerView>* out);
  // The row of the first entry of index (count entries) whose key is not less than
  // text, in the index's own comparison: a lower bound by halving, at most
  // ceil(log2 count) + 1 probes (counted into probes when given); -1 when every key is
  // less (or the index is empty or missing).
  static int32_t FindSettlementRow(CBTreeIndex* index, uint32_t count, const CString& text, uint32_t* probes = nullptr);

  // The list forgets its check marks and asks again; nothing while busy. True.
  bool RefreshChecks();
  // The settlement of a list row (through a one-entry cache); null without a chosen
  // kind or for a row outside the list.
  CAnyObject* GetSettlement(int32_t row);
  CAnyObject* GetCurrentSettlement() const { return m_CachedSettlement.Get(); }
  int32_t GetRefreshCount() const { return m_RefreshCount; }
  int32_t GetKindIndex() const { return m_KindIndex; }
  int32_t GetSelRow() const { return m_SelRow; }
  CLayerView* GetKindView() const { return m_KindView.Get(); }
  CTreeCtrl* GetKindTree() { return &m_KindTree; }
  CTextCtrl* GetNameEdit() { return &m_NameEdit; }
  CGridCtrl* GetList() { return &m_List; }

  // The root, the layer's alias, and a child per sublayer view in order; the saved
  // kind's item selected (none when it names no item).
  void FillKindTree(CLayerView* view);
  // The list bound to the chosen kind's "m_Name" index (made when missing), cache and
  // ticks cleared; without a kind the edit is disabled.
  void FillSettlements();
  // The tree's selected item becomes the chosen kind; false without one.
  bool ApplyKind();

  // --- handlers ---
  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  // Laid out anew (the input panel rose or fell): the chosen row stays in view.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnTreeClick(NMHDR* header, LRESULT* result);
  void OnTreeSelChanged(NMHDR* header, LRESULT* result);
  void OnGetDispInfo(NMHDR* header, LRESULT* result);
  void OnSelChanged(NMHDR* header, LRESULT* result);
  void OnCheckChanged(NMHDR* header, LRESULT* result);
  void OnListActivate(NMHDR* header, LRESULT* result);
  void OnNameChanged();
  void OnNameSetFocus();
  void OnSelectTimer(WPARAM id);

 private:
  qrl::CQuorlanFindSettlementUtility* Tool() const;
  qrl::CQuorlanFindObjectUtility* Search() const;
  CAnyObject* Manager() const;
  CTable* KindLayer() const;
  int32_t RowCount() const;
  void SetEditText(const char16_t* text);

  CTextLabel m_KindLabel;
  CTreeCtrl m_KindTree;
  CTextLabel m_NameLabel;
  CTextCtrl m_NameEdit;
  CGridCtrl m_List;
  CPtr<CLayerView> m_KindView;
  CString m_Text;
  int32_t m_CachedRow = 0;
  CPtr<CBTreeIndex> m_NameIndex;
  int32_t m_KindIndex = 0;
  int32_t m_SelRow = 0;
  CPtr<CAnyObject> m_CachedSettlement;
  bool m_Busy = false;
  int32_t m_RefreshCount = 0;
};

}  // namespace gnx

namespace qrl {

class CQuorlanFindSettlementUtility : public CQuorlanUtility {
 public:
  CQuorlanFindSettlementUtility();
  ~CQuorlanFindSettlementUtility() override;
  CQuorlanFindSettlementUtility(const CQuorlanFindSettlementUtility&) = delete;
  CQuorlanFindSettlementUtility& operator=(const CQuorlanFindSettlementUtility&) = delete;

  // The window's kind and row, nothing else.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  // Text 72 / text 212 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  bool GetDescription(gnx::CString& text) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool IsActive() override { return m_Window.IsValidWindow() && m_Window.IsVisible(); }
  bool IsFullScreen() override { return false; }
  // 392 empties the sets of the settlements layer and of every kind sublayer.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  // 392 is enabled while one of those sets holds records.
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor320.htm"); }

  void SetSettlementsView(gnx::CLayerView* view) { m_SettlementsView = view; }
  gnx::CLayerView* GetSettlementsView() const { return m_SettlementsView.Get(); }
  gnx::CQuorlanFindSettlementWnd* GetSettlementWnd() { return &m_Window; }

 protected:
  // "Refresh", "GetType" 2, "GetSipBtn" 1, "GetCurSel" (the settlement of the saved
  // row, none without a chosen kind or for a row past the list); every other message
  // goes to the base (the owner).
  bool DoMessage(gnx::CMessage* message) override;
  bool DoDeactivate() override { return true; }

 private:
  // The layers of the settlements view and of its sublayer views, in that order.
  std::vector<gnx::CTable*> KindLayers();

  gnx::CQuorlanFindSettlementWnd m_Window;
  gnx::CPtr<gnx::CLayerView> m_SettlementsView;
};

}  // namespace qrl
