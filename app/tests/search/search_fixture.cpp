// The object search's fixture on a copy of the demo town.
#include "search_fixture.h"

#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/string_table.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/street.h"
#include "platform/utf16.h"

namespace qrl::searchtest {

// Builds the owner chain that the object search works in and takes it down again. Messages climb
// from the start tool to m_Map, which answers "GetMapView" and "GetUtility" from its script, and
// on to m_Top, which records them. SetUp makes the chain from the top down and sets both answers
// before the start tool exists.
void SearchTest::SetUp() {
  TownAppTest::SetUp();
  // A fatal failure in the base returns only from the base's own function, so it is checked here;
  // the pointers below then stay empty.
  if (HasFatalFailure()) return;
  m_Top = new qrl::testing::CRecordingOwner;
  m_Map = new qrl::testing::CFakeMapTool;
  m_Map->SetOwner(m_Top.Get());
  m_Manager = new CQueryUtility;
  m_Manager->SetOwner(m_Map.Get());
  m_Map->script.Answer(u"GetUtility", Whole(m_Manager.Get()));
  ShowMapView(MapView0());
  m_Start = new CQuorlanFindObjectStartUtility;
  m_Start->SetOwner(m_Map.Get());
}

void SearchTest::TearDown() {
  if (m_Client) {
    // Released from the bottom up, so an owner outlives the tools below it.
    m_Start.Remove();
    m_Manager.Remove();
    m_Map.Remove();
    m_Top.Remove();
  }
  TownAppTest::TearDown();
}

void SearchTest::ShowMapView(gnx::CMapView* view) { m_Map->script.Answer(u"GetMapView", Whole(view)); }

gnx::CMapView* SearchTest::TownMapView(uint32_t n) {
  gnx::CPackage* maps = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
  return maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(n)) : nullptr;
}

gnx::CLayer* SearchTest::Layer(const char16_t* name) {
  gnx::CLayerView* view = MapView0()->FindLayer(name, 0, true, false);
  return view ? view->GetLayer() : nullptr;
}

CQuorlanFindSettlementUtility* SearchTest::SettlementTool() {
  // Called for its effect: it brings the tools in line with the current map view before one is
  // looked up by class.
  FindTool()->GetSearchTools();
  return dynamic_cast<CQuorlanFindSettlementUtility*>(
      FindTool()->FindToolByClass(typeid(CQuorlanFindSettlementUtility)));
}

CAddressUtility* SearchTest::AddressTool() {
  FindTool()->GetSearchTools();
  return dynamic_cast<CAddressUtility*>(FindTool()->FindToolByClass(typeid(CAddressUtility)));
}

std::string SearchTest::NameOf(gnx::CStreet* street) {
  if (!street) return "null";
  // A street without a name gives an empty text, which differs from the "null" of a missing
  // street.
  if (!street->GetName().IsExist()) return "";
  gnx::CString* text = street->GetName()->GetString(-1);
  return text && text->GetBuffer() ? platform::ToUtf8(text->GetBuffer()) : "";
}

std::string SearchTest::StreetRows(CAddressUtility* tool) {
  std::string rows;
  for (int32_t row = 0; row < tool->GetStreetCount(); ++row) rows += (row ? "|" : "") + NameOf(tool->GetStreet(row));
  return rows;
}

}  // namespace qrl::searchtest
