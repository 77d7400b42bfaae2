// The selected-objects manager's fixture on a copy of the demo town, and its helpers.
#include "selection_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnxgeo/layer_view.h"
#include "platform/utf16.h"
#include "shell/container_app.h"

namespace qrl::selectiontest {

using qrl::testing::CFakeMapTool;
using qrl::testing::CRecordingOwner;
using qrl::testing::CRecordingReceiver;

// Builds a three-link chain over the demo town for each case: a recording owner on top, the fake
// map tool below it and the manager under test at the bottom. Messages the manager doesn't keep
// climb that chain, where the two upper links log them. The helpers pick layers, tables and
// records out of the town and turn sets and list-tool calls into short strings that a test can
// compare. ExpectInFreshProcess gives up the whole chain and the kernel, then repeats the set-up
// in a child process whose printed report decides the outcome.
void SelectionTest::SetUp() {
  TownAppTest::SetUp();
  if (HasFatalFailure()) return;
  m_Top = new CRecordingOwner;
  m_Map = new CFakeMapTool;
  m_Map->SetOwner(m_Top.Get());
  m_Map->script.Answer(u"GetMapView", Whole(MapView0()));
  m_Manager = new CMarkRecordingManager;
  m_Manager->SetOwner(m_Map.Get());
  m_Manager->GetSelectList()->TraceCalls(true);
}

// Goes from the bottom of the chain up, so that each owner outlives what it owns.
void SelectionTest::ReleaseObjects() {
  m_Manager.Remove();
  m_Map.Remove();
  m_Top.Remove();
}

// The client is null once ExpectInFreshProcess has closed the folder. The objects were released
// there, so they are not released again.
void SelectionTest::TearDown() {
  if (m_Client) ReleaseObjects();
  TownAppTest::TearDown();
}

gnx::CMapView* SelectionTest::MapView1() {
  gnx::CPackage* maps = Package(demomap::kMapsPackage);
  return maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(1)) : nullptr;
}

gnx::CMapView* SelectionTest::SchemeView() {
  gnx::CMapView* town = MapView0();
  return town->GetSubMapViews().IsExist() ? town->GetSubMapViews()->GetAt(0) : nullptr;
}

gnx::CLayer* SelectionTest::Layer(const char16_t* name) {
  gnx::CLayerView* view = MapView0()->FindLayer(name, 0, true, false);
  return view ? view->GetLayer() : nullptr;
}

gnx::CTable* SelectionTest::Table(const char16_t* name) {
  return gnx::CTable::FindTable(Package(demomap::kLayersPackage), name);
}

// The records come from a bitset, so {3, 1} and {1, 3} choose the same ones and a repeated
// position changes nothing.
gnx::CSubtable* SelectionTest::Items(gnx::CTable* table, std::initializer_list<uint32_t> positions) {
  gnx::CFilter* filter = table->CreateFilter(false);
  for (uint32_t p : positions) filter->GetBitset().SetBit(p, true);
  // The bits were written straight into the bitset, so the index is reset before the subtable is
  // made from the filter.
  filter->ResetIndex();
  return table->CreateSubtable(filter, false);
}

gnx::CPackage* SelectionTest::Package(const char16_t* path) {
  gnx::CDatabase* map = Map();
  return map ? map->GetObjectPackage()->GetPackage(gnx::CString(path), false) : nullptr;
}

std::string SelectionTest::DescribeSets(CQueryUtility* manager) {
  gnx::CAnyArray all;
  manager->GetAllSets(&all);
  std::string s;
  // The array is flat: a key at an even place, its set right after it. The bound i + 1 also covers
  // an empty array.
  for (uint32_t i = 0; i + 1 < all.GetCount(); i += 2) {
    gnx::CAnyObject* key = all.DoGetInstance(i);
    std::string name = "?";
    // Compared by identity first: the cosmetic layer is a table as well and would otherwise go by
    // its table name.
    if (key == manager->GetCosmeticLayer())
      name = "cosmetic";
    else if (auto* table = dynamic_cast<gnx::CTable*>(key))
      name = platform::ToUtf8(table->GetName()->GetBuffer());
    else if (dynamic_cast<gnx::CFilter*>(key))
      name = "filter";
    if (!s.empty()) s += " ";
    s += name + ":[";
    const std::vector<uint32_t> positions = CRecordingReceiver::Positions(all.DoGetInstance(i + 1));
    for (size_t k = 0; k < positions.size(); ++k) s += (k ? "," : "") + std::to_string(positions[k]);
    s += "]";
  }
  return s;
}

std::string SelectionTest::ListCalls() {
  // A manager made by the case itself starts tracing at its first look.
  if (!m_Manager->GetSelectList()->IsTracing()) {
    m_Manager->GetSelectList()->TraceCalls(true);
    return "";
  }
  const char16_t* calls = m_Manager->GetSelectList()->GetCalls().GetBuffer();
  std::string s = platform::ToUtf8(calls ? calls : u"");
  // A separator follows the last call too; it is cut off here.
  if (!s.empty()) s.pop_back();
  m_Manager->GetSelectList()->ClearCalls();
  return s;
}

namespace {

// Runs in the child and never returns. The report names the step that stopped it, or holds what
// the probe said.
[[noreturn]] void OpenAgain(int viewIndex, const std::function<std::string(CQueryUtility*)>& probe) {
  std::string report = "no kernel";
  auto app = std::make_unique<gnx::CContainerApp>();
  gnx::CClient* client = nullptr;
  // The client is assigned inside the condition, so it stays null when the kernel doesn't connect
  // and the clean-up below skips it.
  if (app->ConnectKernel() && (client = gnx::CAnyObject::GetClient())) {
    gnx::CServer* server = client->GetServer();
    gnx::CDatabaseProxy* proxy = server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName));
    gnx::CClient::SetActiveDBProxy(proxy);
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    auto* view = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(static_cast<uint32_t>(viewIndex)))
                      : nullptr;
    report = "no map view";
    if (view) {
      gnx::CPtr<CRecordingOwner> top(new CRecordingOwner);
      gnx::CPtr<CFakeMapTool> tool(new CFakeMapTool);
      tool->SetOwner(top.Get());
      tool->script.Answer(u"GetMapView", Whole(view));
      gnx::CPtr<CQueryUtility> manager(new CQueryUtility);
      manager->SetOwner(tool.Get());
      report = manager->Activate() ? probe(manager.Get()) : "not activated";
      manager.Remove();
      tool.Remove();
      top.Remove();
    }
  }
  app.reset();
  if (client) {
    client->Disconnect();
    delete client;
  }
  // EXPECT_EXIT searches the child's stderr; the angle brackets let a pattern pin down both ends
  // of the report.
  std::fprintf(stderr, "<%s>\n", report.c_str());
  std::fflush(stderr);
  // The exit code is 0 even when a step failed, so the text alone decides.
  std::_Exit(0);
}

}  // namespace

// Nothing of the old kernel may be used afterwards, neither by the test nor by the probe, which
// has to look up its objects again.
void SelectionTest::ExpectInFreshProcess(int view, const std::function<std::string(CQueryUtility*)>& probe,
                                         const std::string& expected) {
  ReleaseObjects();
  m_App.reset();
  m_Client->Disconnect();
  delete m_Client;
  m_Client = nullptr;
  m_View = nullptr;
  EXPECT_EXIT(OpenAgain(view, probe), ::testing::ExitedWithCode(0), expected);
}

}  // namespace qrl::selectiontest
