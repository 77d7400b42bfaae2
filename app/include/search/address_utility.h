// CAddressUtility: the address search. It lists the streets of the map (or of one
// settlement) in the order of their "m_Name" index, finds a street by the first letters
// of its name and a house of that street by its number, and lets the user tick streets
// and houses into the selected-objects manager. Its window (search/address_wnd.h)
// shows the lists and calls the operations below.
//
// It is a sub-tool of the object search (search/find_object_utilities.h), which makes
// it when the map view has a streets layer, owns it, gives it the streets and houses
// layer views and restricts it to a settlement chosen in the settlement search. The
// manager and the map view are reached through that owner.
//
// Street rows are index places: row n is the n-th street of the listed layer's
// "m_Name" index (a one-entry cache spares the drawing from walking the index for each
// cell). House rows are the street's houses after SortAddresses.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/btree_index.h"
#include "gnx/ptr.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/bitmap.h"
#include "search/address_wnd.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CAddress;
class CGeoTools;
class CSubtable;
}  // namespace gnx

namespace qrl {

class CQuorlanFindObjectUtility;

class CAddressUtility : public CQuorlanUtility {
 public:
  static constexpr int32_t kUnselectAll = qrl::kCmdUnselectAll;

  // Style 0; the tool owns its window.
  CAddressUtility();
  // The settlement's streets view and its subtable go with the tool.
  ~CAddressUtility() override;
  CAddressUtility(const CAddressUtility&) = delete;
  CAddressUtility& operator=(const CAddressUtility&) = delete;

  // The window's two rows, nothing else.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  // Text 71 / text 211 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  bool GetDescription(gnx::CString& text) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  // Bitmap 151 of the program, loaded on first use.
  int32_t GetDefaultIcon() override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  // Both a streets view and a houses view.
  bool IsEnabled() override;
  bool IsFullScreen() override { return false; }
  // 392 empties the streets' and the houses' selection sets; others go to the base.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  // 392 is enabled while either set holds records.
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  gnx::CString GetHelpFile() override { return gnx::CString(u"help\\quor340.htm"); }

  // --- set by the object search ---
  // The streets view; the settlement's view and the houses view are forgotten.
  void SetStreetsView(gnx::CLayerView* view);
  void SetAddressesView(gnx::CLayerView* view) { m_AddressesView = view; }
  // Restricts the list to the settlement's streets (empty when it has none) and fills
  // the window's lists again. A second settlement resets the window's saved rows; the
  // first keeps those read from the state file.
  void SetSettlement(gnx::CSettlement* settlement);

  // --- what the window calls ---
  // The settlement's inscription, else the alias of the owner's map view (the part
  // of the current language); empty without either.
  void GetTitle(gnx::CString& text);
  // The settlement's streets view while a settlement restricts the list, else the
  // map's streets view.
  gnx::CLayerView* GetStreetsView();
  gnx::CLayerView* GetBaseStreetsView() { return m_StreetsView.Get(); }
  gnx::CLayerView* GetAddressesView() { return m_AddressesView.Get(); }
  // The drawing tools of the streets view; null without it.
  gnx::CGeoTools* GetStreetTools();
  // 0 without a name index, else the listed layer's record count.
  int32_t GetStreetCount();
  // The street at a row (cached); null without a name index or past the end.
  gnx::CStreet* GetStreet(int32_t row);
  // The house at a house row of the street at a street row; null when either is missing.
  gnx::CAddress* GetAddress(int32_t streetRow, int32_t houseRow);
  // The street's row (cached); -1 without a name index or for a street the index does
  // not hold.
  int32_t FindStreet(gnx::CStreet* street);
  // The row of the first street whose name is not less than text in the index's own
  // order (the one-entry cache takes it); when every name sorts before the text, the
  // row the index stays on (its last); -1 without a name index.
  int32_t FindStreetByText(const gnx::CString& text);
  // The first house of the street at that row whose number, seen from the street,
  // equals text without regard to case; -1 when none.
  int32_t FindHouse(int32_t streetRow, const gnx::CString& text);
  // The listed layer's "m_Name" index (a settlement's filed again first), the cache
  // emptied.
  void OpenNameIndex();
  void CloseNameIndex();
  // Whether some street of the map's streets layer belongs to the settlement id (found
  // through that layer's "m_SettlementID" index).
  bool HasSettlementStreets(uint32_t id);
  // The settlement's streets view over a subtable of the streets of that id; whether
  // there is one afterwards.
  bool FilterBySettlement(uint32_t id);

  gnx::CAddressWnd* GetAddressWnd() { return &m_Window; }
  gnx::CSettlement* GetSettlement() const { return m_Settlement.Get(); }
  gnx::CBTreeIndex* GetNameIndex() const { return m_NameIndex.Get(); }

 protected:
  // "Refresh", "UpdateMapView", "GetType", "GetSipBtn", "SetCurrentObject",
  // "RunMapper", "GetCurSel"; every other message is answered false here and goes no
  // further.
  bool DoMessage(gnx::CMessage* message) override;
  // Opens the name index; true.
  bool DoActivate() override;

 private:
  // The selected-objects manager through the owner ("GetUtility"); null when none.
  gnx::CAnyUtility* QueryUtility();
  // The settlement's subtable and view let go: the subtable taken off the streets
  // layer's list of subtables.
  void ReleaseSettlementStreets();

  gnx::CBitmap m_Icon;
  gnx::CAddressWnd m_Window;
  gnx::CPtr<gnx::CSettlement> m_Settlement;
  gnx::CPtr<gnx::CLayerView> m_StreetsView;
  gnx::CPtr<gnx::CLayerView> m_SettlementStreetsView;
  gnx::CPtr<gnx::CLayerView> m_AddressesView;
  gnx::CPtr<gnx::CBTreeIndex> m_NameIndex;
  int32_t m_CachedRow = -1;
  gnx::CPtr<gnx::CStreet> m_CachedStreet;
};

}  // namespace qrl
