// The address search tool: streets by their first letters, their houses by number.
#include "search/address_utility.h"

#include "gnx/integer.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnx/string_table.h"
#include "gnx/subtable.h"
#include "gnxgeo/address.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/sublayer.h"
#include "search/find_object_utilities.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

// Supplies the address window with streets in name order and with the houses of a street, and
// answers the shell's commands and messages. A street row is a position in the name index, which
// OpenNameIndex takes from all the streets or from a subtable holding one settlement's; while the
// index is closed the street count is 0. SetSettlement makes that switch and then refills the
// window. The last street looked up is cached by row, so a change of index has to go through
// OpenNameIndex or CloseNameIndex, which reset the cache. Selected objects are kept by the query
// tool, found through the owner.
constexpr const char16_t* kNameField = u"m_Name";
constexpr const char16_t* kSettlementField = u"m_SettlementID";
constexpr int32_t kIconBitmap = 151;

using gnx::Whole;

gnx::CLayer* LayerOf(gnx::CLayerView* view) { return view ? view->GetLayer() : nullptr; }

// The subtable a settlement's streets view shows; null when it shows none.
gnx::CSubtable* SubtableOf(gnx::CLayerView* view) {
  // A null layer casts to null, so a null view and a view of an ordinary layer both end as null.
  auto* sublayer = dynamic_cast<gnx::CSublayer*>(LayerOf(view));
  return sublayer ? sublayer->GetSubtable() : nullptr;
}

}  // namespace

CAddressUtility::CAddressUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
}

CAddressUtility::~CAddressUtility() {
  // The index is dropped before the views whose layers it comes from. The settlement's subtable is
  // taken off the streets layer through m_StreetsView, so that view is let go only afterwards.
  CloseNameIndex();
  ReleaseSettlementStreets();
  m_AddressesView.Remove();
  m_StreetsView.Remove();
  m_Settlement.Remove();
  m_Icon.Clear();
}

void CAddressUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CAddressUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CAddressUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrAddressSearch);
  return true;
}

bool CAddressUtility::GetDescription(gnx::CString& text) {
  text = LoadProgramString(kStrAddresses);
  return true;
}

int32_t CAddressUtility::GetDefaultIcon() {
  // Made on the first request and kept until the destructor clears it.
  if (m_Icon.GetHandle() == 0) m_Icon.Create(GetResourceInstance(), kIconBitmap);
  return static_cast<int32_t>(m_Icon.GetHandle());
}

bool CAddressUtility::IsEnabled() { return GetStreetsView() && m_AddressesView; }

bool CAddressUtility::DoActivate() {
  OpenNameIndex();
  return true;
}

// Asks the owner for the tool by class name; the answer is a pointer carried in the 64-bit result.
// Null when there is no owner or it does not answer.
gnx::CAnyUtility* CAddressUtility::QueryUtility() {
  int64_t result = 0;
  gnx::CAnyUtility* owner = GetOwner();
  if (!owner || !owner->RunMessage(msg::kGetUtility, this, &result, Whole(u"CQueryUtility"))) return nullptr;
  return reinterpret_cast<gnx::CAnyUtility*>(static_cast<intptr_t>(result));
}

bool CAddressUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (command && command->GetCommandId() == kUnselectAll) {
    if (auto* manager = dynamic_cast<CQueryUtility*>(QueryUtility())) {
      // The set is cleared on the full streets layer even while one settlement's streets are
      // shown.
      if (gnx::CLayer* streets = LayerOf(m_StreetsView.Get())) manager->ClearSet(streets);
      if (gnx::CLayer* houses = LayerOf(m_AddressesView.Get())) manager->ClearSet(houses);
      m_Window.RefreshChecks();
    }
    // The command counts as handled even when there is no query tool to clear.
    return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

bool CAddressUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != kUnselectAll) return false;
  bool enabled = false;
  if (auto* manager = dynamic_cast<CQueryUtility*>(QueryUtility())) {
    gnx::CLayer* streets = LayerOf(m_StreetsView.Get());
    gnx::CLayer* houses = LayerOf(m_AddressesView.Get());
    // One selected object in either layer is enough: no streets and two houses still enable the
    // command.
    enabled = (streets && manager->GetCount(streets) > 0) || (houses && manager->GetCount(houses) != 0);
  }
  command->SetEnabled(enabled);
  command->SetChecked(false);
  return true;
}

bool CAddressUtility::DoMessage(gnx::CMessage* message) {
  int64_t result = 0;
  if (message->IsName(msg::kRefresh)) {
    m_Window.RefreshChecks();
    return true;
  }
  if (message->IsName(msg::kUpdateMapView)) {
    m_Window.FillLists();
    return true;
  }
  if (message->IsName(msg::kGetType)) {
    message->SetResult(2);
    return true;
  }
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  if (message->IsName(msg::kSetCurrentObject)) {
    gnx::CAnyUtility* owner = GetOwner();
    // Sent on as a new message with the same two parameters: the sender learns whether it
    // succeeded, while the owner's result stays in the local.
    return owner &&
           owner->RunMessage(msg::kSetCurrentObject, this, &result, message->GetParam1(), message->GetParam2());
  }
  if (message->IsName(msg::kRunMapper)) {
    gnx::CAnyUtility* owner = GetOwner();
    // The same message object goes on, so a result the owner sets in it reaches the sender.
    return owner && owner->RunMessage(message);
  }
  if (message->IsName(msg::kGetCurSel)) {
    const int32_t street = m_Window.GetStreetRow(), house = m_Window.GetHouseRow();
    // The result is set only when both a street and a house are chosen. With a street alone it
    // stays untouched, though the message still counts as handled.
    if (street >= 0 && house >= 0)
      if (gnx::CAddress* address = GetAddress(street, house)) message->SetResult(Whole(address));
    return true;
  }
  return false;
}

// --- the street list ---

void CAddressUtility::SetStreetsView(gnx::CLayerView* view) {
  // Done while m_StreetsView still names the old layer, since the subtable has to be taken off
  // that one. The houses' view is dropped as well, so it has to be set after the streets' view.
  ReleaseSettlementStreets();
  m_AddressesView.Remove();
  m_StreetsView = view;
}

gnx::CLayerView* CAddressUtility::GetStreetsView() {
  // The settlement's view wins over the full one while it exists, so the index, the count and the
  // rows all follow the restriction.
  return m_SettlementStreetsView ? m_SettlementStreetsView.Get() : m_StreetsView.Get();
}

gnx::CGeoTools* CAddressUtility::GetStreetTools() { return m_StreetsView ? m_StreetsView->GetTools() : nullptr; }

void CAddressUtility::OpenNameIndex() {
  // The subtable's own index does not follow the streets layer's deletions (only its
  // records do): filed again from the records it holds now.
  if (gnx::CSubtable* subtable = SubtableOf(m_SettlementStreetsView.Get())) subtable->ResetIndexes();
  gnx::CLayer* layer = LayerOf(GetStreetsView());
  // Null when there is no layer or its name index is not a B-tree; the street list is then empty.
  // The cache is emptied with it, as its row meant a position in the former index.
  m_NameIndex = layer ? dynamic_cast<gnx::CBTreeIndex*>(layer->GetIndex(kNameField)) : nullptr;
  m_CachedStreet = nullptr;
  m_CachedRow = -1;
  if (m_NameIndex) m_NameIndex->GetFirst();
}

void CAddressUtility::CloseNameIndex() {
  m_NameIndex = nullptr;
  m_CachedStreet = nullptr;
  m_CachedRow = -1;
}

int32_t CAddressUtility::GetStreetCount() {
  gnx::CLayer* layer = LayerOf(GetStreetsView());
  return m_NameIndex && layer ? static_cast<int32_t>(layer->GetCount()) : 0;
}

gnx::CStreet* CAddressUtility::GetStreet(int32_t row) {
  if (!m_NameIndex) return nullptr;
  // A failed lookup is cached too. Asking for the text and then the tick of row 4 costs one
  // lookup, and row 5 after that a second. Row -1 on an empty cache matches at once and gives
  // null.
  if (row != m_CachedRow) {
    m_CachedRow = row;
    m_CachedStreet =
        row >= 0 ? dynamic_cast<gnx::CStreet*>(m_NameIndex->GetInstance(static_cast<uint32_t>(row))) : nullptr;
  }
  return m_CachedStreet.Get();
}

gnx::CAddress* CAddressUtility::GetAddress(int32_t streetRow, int32_t houseRow) {
  gnx::CStreet* street = GetStreet(streetRow);
  return street && houseRow >= 0 ? street->GetAddress(static_cast<uint32_t>(houseRow)) : nullptr;
}

// Walks the index from the start and compares pointers, not names, so streets that share a name
// get their own rows. A hit also fills the cache, and GetStreet for that row then needs no lookup.
// Returns -1 when the street is not in the index, as when it lies outside the chosen settlement.
int32_t CAddressUtility::FindStreet(gnx::CStreet* street) {
  if (!m_NameIndex || !street) return -1;
  gnx::CBTreeIndex::TIterator it;
  int32_t row = 0;
  for (gnx::CAnyObject* entry = m_NameIndex->GetFirst(it); entry; entry = m_NameIndex->GetNext(it), ++row) {
    if (entry == street) {
      m_CachedRow = row;
      m_CachedStreet = street;
      return row;
    }
  }
  return -1;
}

// Returns the row of the entry the index finds for the text. With Abbey, Mill and Oak, a search
// that lands on Mill passes Abbey and returns 1; one that finds nothing walks past all three and
// returns 3. Callers must therefore check the row against GetStreetCount. Only a closed index
// gives -1.
int32_t CAddressUtility::FindStreetByText(const gnx::CString& text) {
  if (!m_NameIndex) return -1;
  gnx::CStringTable key(text);
  gnx::CBTreeIndex::TIterator it;
  gnx::CAnyObject* found = m_NameIndex->SetCurrent(&key, it, true);
  // The place is counted by walking from the first entry: the index knows keys, not
  // places. A text after every name walks to the end: the row past the last.
  int32_t row = 0;
  gnx::CBTreeIndex::TIterator walk;
  for (gnx::CAnyObject* entry = m_NameIndex->GetFirst(walk); entry && entry != found;
       entry = m_NameIndex->GetNext(walk))
    ++row;
  // For the row past the last, the entry is null and so is the cached street, which is what
  // GetStreet should answer there.
  m_CachedRow = row;
  m_CachedStreet = dynamic_cast<gnx::CStreet*>(found);
  return row;
}

int32_t CAddressUtility::FindHouse(int32_t streetRow, const gnx::CString& text) {
  gnx::CStreet* street = GetStreet(streetRow);
  if (!street) return -1;
  const int32_t count = street->GetAddressCount();
  for (int32_t n = 0; n < count; ++n) {
    gnx::CAddress* house = street->GetAddress(static_cast<uint32_t>(n));
    gnx::CString number;
    // A house's number is asked for under this street's ID. If two houses answer to the same
    // number, the first in the street's current order wins.
    if (house && house->GetNumber(street->GetID(), number) && number.IsEqual(text.GetBuffer(), false)) return n;
  }
  return -1;
}

void CAddressUtility::GetTitle(gnx::CString& text) {
  text = u"";
  // A chosen settlement names the list; otherwise the map does, by the part of its alias, split at
  // semicolons, that the language ID picks. With neither the title stays empty.
  if (m_Settlement) {
    m_Settlement->GetInscription(text);
    return;
  }
  auto* owner = dynamic_cast<CQuorlanFindObjectUtility*>(GetOwner());
  if (gnx::CMapView* view = owner ? owner->GetMapView() : nullptr)
    text = view->GetAlias().GetPartOfString(static_cast<uint32_t>(gnx::CAnyObject::GetLangID()), u";");
}

// --- the settlement restriction ---

void CAddressUtility::SetSettlement(gnx::CSettlement* settlement) {
  // Rows are reset only when a settlement was already set. The first one chosen keeps the rows
  // read by LoadState, so that FillLists can restore them.
  if (m_Settlement) m_Window.ResetRows();
  m_Settlement = settlement;
  // The check is a single index lookup and spares building a subtable for a settlement without
  // streets. When either step fails, or the settlement is null, the index is closed and the list
  // comes up empty instead of showing all the streets.
  if (settlement && HasSettlementStreets(settlement->GetID()) && FilterBySettlement(settlement->GetID())) {
    OpenNameIndex();
  } else {
    ReleaseSettlementStreets();
    CloseNameIndex();
  }
  m_Window.FillLists();
}

bool CAddressUtility::HasSettlementStreets(uint32_t id) {
  gnx::CLayer* layer = LayerOf(m_StreetsView.Get());
  auto* index = layer ? dynamic_cast<gnx::CBTreeIndex*>(layer->GetIndex(kSettlementField)) : nullptr;
  if (!index) return false;
  gnx::CInteger key(static_cast<int64_t>(id));
  gnx::CBTreeIndex::TIterator it;
  auto* street = dynamic_cast<gnx::CStreetEx*>(index->SetCurrent(&key, it, true));
  // The search may land on a neighbouring key, so the ID is compared: asking for 7 and landing on
  // a street of settlement 9 gives false.
  return street && static_cast<uint32_t>(street->GetSettlementID()) == id;
}

bool CAddressUtility::FilterBySettlement(uint32_t id) {
  gnx::CLayer* streets = LayerOf(m_StreetsView.Get());
  if (!streets) return false;
  gnx::CPtr<gnx::CInteger> value(new gnx::CInteger(static_cast<int64_t>(id)));
  // The query reads "settlement field equals id": operand 0 is the field, operand 1 the constant.
  gnx::CPtr<gnx::CQueryContext> node(new gnx::CQueryContext);
  node->SetOperationType(gnx::CQueryContext::opEqual);
  node->SetOperandType(0, gnx::CQueryContext::otField);
  node->SetOperandField(0, gnx::CString(kSettlementField));
  node->SetOperandType(1, gnx::CQueryContext::otConstant);
  node->SetOperandConst(1, value.Get());
  if (gnx::CSubtable* subtable = SubtableOf(m_SettlementStreetsView.Get())) {
    // Refilled in place: it stays on the streets layer's list of subtables, which keeps
    // it in step when streets are added or deleted while it is shown.
    streets->SelectIntoSubtable(node.Get(), subtable, nullptr, gnx::kSortNone);
  } else if (gnx::CSubtable* made = streets->SelectIntoSubtable(node.Get(), nullptr, nullptr, gnx::kSortNone)) {
    gnx::CPtr<gnx::CLayerView> view(m_StreetsView->CreateSublayer(made));
    if (view) {
      // Never drawn on the map: the view is the list's, not one of the map view's.
      if (m_StreetsView->GetSublayers().IsExist()) m_StreetsView->GetSublayers()->Remove(view.Get());
      // OpenNameIndex asks the settlement's layer for this index; without it the restricted list
      // would have no rows to offer.
      made->SetIndex(kNameField);
      m_SettlementStreetsView = view;
    } else {
      // With no view to hold it, the new subtable has to come off the streets layer here, as
      // ReleaseSettlementStreets finds subtables only through the view.
      streets->RemoveSubtable(made);
    }
  }
  // The node lets go of the constant before the two are released.
  node->SetOperandConst(1, nullptr);
  node.Remove();
  value.Remove();
  // True once a view exists, refilled or new; how many streets it holds is not looked at.
  return m_SettlementStreetsView.IsExist();
}

void CAddressUtility::ReleaseSettlementStreets() {
  if (!m_SettlementStreetsView) return;
  // The subtable is reached through the settlement's view, so it is removed from the layer before
  // that view goes. The index closes in between because it belongs to the same view's layer. A
  // second call finds no view and does nothing.
  if (gnx::CSubtable* subtable = SubtableOf(m_SettlementStreetsView.Get()))
    if (gnx::CLayer* streets = LayerOf(m_StreetsView.Get())) streets->RemoveSubtable(subtable);
  CloseNameIndex();
  m_SettlementStreetsView.Remove();
}

}  // namespace qrl
