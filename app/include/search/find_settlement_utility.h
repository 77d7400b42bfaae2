// CQuorlanFindSettlementUtility: the settlement search, a sub-tool of the object
// search (search/find_object_utilities.h), which makes it when the map view has a
// settlements layer, owns it and gives it that layer's view. A settlement chosen here
// restricts the address search to its streets (the owner's OnSettlementChosen).
//
// This is the tool's first form: its name, description, help page and the search
// tools' answers ("GetType" 2, "GetSipBtn" 1), and a window that shows the tool
// background and keeps the kind and the row the user chose (the tool's state: two
// 32-bit values, both 0 at first), with the window's two look-ups: the kind sublayers
// of a settlement and the row of a typed name.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/btree_index.h"
#include "gnx/layer_view.h"
#include "gnx/settlement.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/window.h"
#include "shell/quorlan_utility.h"

namespace gnx {

class CQuorlanFindSettlementWnd : public CWindow {
 public:
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;

  CQuorlanFindSettlementWnd() = default;
  ~CQuorlanFindSettlementWnd() override;

  // The kind, then the row, 4 bytes each, little-endian; true.
  bool SaveState(CStream* stream) override;
  // Both; a stream too short for both leaves both as they were. True.
  bool LoadState(CStream* stream) override;
  bool OnDraw(CCanvas* canvas) override;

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

  // The list asks again for its check marks (counted here: read by tests).
  bool RefreshChecks() {
    ++m_RefreshCount;
    return true;
  }
  int32_t GetRefreshCount() const { return m_RefreshCount; }

  int32_t GetKindIndex() const { return m_KindIndex; }
  int32_t GetSelRow() const { return m_SelRow; }

 private:
  int32_t m_KindIndex = 0;
  int32_t m_SelRow = 0;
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
  // "Refresh", "GetType" 2, "GetSipBtn" 1; every other message goes to the base (the
  // owner).
  bool DoMessage(gnx::CMessage* message) override;
  bool DoDeactivate() override { return true; }

 private:
  // The layers of the settlements view and of its sublayer views, in that order.
  std::vector<gnx::CTable*> KindLayers();

  gnx::CQuorlanFindSettlementWnd m_Window;
  gnx::CPtr<gnx::CLayerView> m_SettlementsView;
};

}  // namespace qrl
