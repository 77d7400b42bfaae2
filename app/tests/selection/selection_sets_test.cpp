// Selection sets on the demo town: what each change sends to the receivers (with the
// records each copy held), leaves in the sets and asks of the list tool; the tests of
// selection through sublayers and parents; the listing of all sets; the selection
// marks in drawing order and one picture of a marked street.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/bitmap.h"
#include "platform/utf16.h"
#include "selection_fixture.h"
#include "shell/container_frame.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CRecordingReceiver;
using qrl::testing::TSelectionNotice;

// An empty vector gives "[]", so a set that exists but holds nothing still reads differently from
// no text at all: the cases below tell "STREETS:[]" from "".
std::string Positions(const std::vector<uint32_t>& positions) {
  std::string s = "[";
  for (size_t k = 0; k < positions.size(); ++k) s += (k ? "," : "") + std::to_string(positions[k]);
  return s + "]";
}

// "OnAppendTable STREETS; AppendSelItems STREETS set[..] items[..]; RemoveSelItems STREETS items[..]".
std::string Describe(const std::vector<TSelectionNotice>& notices) {
  std::string s;
  for (const TSelectionNotice& n : notices) {
    if (!s.empty()) s += "; ";
    // A notice without a table is shown as "?", so it fails the comparison with a readable text
    // and the table pointer is not followed.
    s += platform::ToUtf8(n.name.c_str()) + " " +
         (n.table ? platform::ToUtf8(n.table->GetName()->GetBuffer()) : std::string("?"));
    // The set is written for additions alone, so a removal's text shows what was asked to go and
    // leaves what stayed to the DescribeSets check.
    if (n.name == u"AppendSelItems") s += " set" + Positions(n.set);
    if (n.name != u"OnAppendTable") s += " items" + Positions(n.items);
  }
  return s;
}

// Fixture with an activated manager, one receiver attached to it and the street layer at hand. The
// tests pass raw pointers to the manager, and the CPtr members keep the objects behind them alive
// until ReleaseObjects.
class SelectionSetsTest : public SelectionTest {
 public:
  void SetUp() override {
    SelectionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this test the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_Manager->Activate());
    m_Receiver = new CRecordingReceiver;
    int64_t result = 0;
    // The receiver is attached by message here, while the case loop below appends it to the notify
    // list directly, so both ways of attaching are used.
    ASSERT_TRUE(m_Manager->RunMessage(u"AttachSelNotify", nullptr, &result, Whole(m_Receiver.Get())));
    m_Streets = Layer(demomap::kStreetLayer);
    ASSERT_NE(m_Streets, nullptr);
    // The answer is dropped on purpose: reading it here takes away the list calls made during the
    // setup, so that a test's first real ListCalls reports just its own.
    ListCalls();
  }
  // Lets go of everything that refers to kernel objects before the base class releases its own:
  // first the item subtables, then the notices, the manager and the receiver. A new member holding
  // such objects has to be released here too, ahead of the base call.
  void ReleaseObjects() override {
    for (gnx::CPtr<gnx::CSubtable>& items : m_Items) items.Remove();
    m_Items.clear();
    // The notices hold tables: they go while the kernel is there.
    if (m_Receiver) std::vector<qrl::testing::TSelectionNotice>().swap(m_Receiver->notices);
    // The manager goes before the receiver that is in its notify list.
    m_Manager.Remove();
    m_Receiver.Remove();
    SelectionTest::ReleaseObjects();
  }

  // Stores the subtable in m_Items and hands the same pointer back, so a call can build its items
  // in place, as in Keep(Items(m_Streets, {1, 3})), and they stay alive after the call has
  // returned.
  gnx::CSubtable* Keep(gnx::CSubtable* items) {
    m_Items.emplace_back(items);
    return items;
  }
  // Shorthand for appending street records to a layer set; with replace the former selection goes
  // first. Positions count from zero in the street layer. The manager's answer is returned so that
  // steps can be chained with &&.
  bool Append(std::initializer_list<uint32_t> positions, bool replace = false) {
    return m_Manager->AppendSelItems(m_Streets, Keep(Items(m_Streets, positions)), replace, true, 0,
                                     CQueryUtility::kLayerSet);
  }

  gnx::CPtr<CRecordingReceiver> m_Receiver;
  // A plain pointer, not held by the fixture; SetUp stops if the demo map does not provide the
  // layer.
  gnx::CLayer* m_Streets = nullptr;
  std::vector<gnx::CPtr<gnx::CSubtable>> m_Items;
};

// Runs each row on a new manager and an empty store, then compares five things: the answer, the
// notices in order, the sets left behind, the calls to the list tool and the changed flag. The
// rows are independent, so one can be added or moved without touching the others.
TEST_F(SelectionSetsTest, EachChangeTellsTheReceiversWithACopyAndRefreshesTheList) {
  struct TCase {
    const char* name;
    // The fixture comes in as an argument and m_Manager is read when the step runs. That matters
    // because the loop replaces the manager after the table of cases has been built.
    std::function<bool(SelectionSetsTest&)> run;
    bool answer;
    const char* notices;
    const char* sets;
    const char* list;
    // The flag follows the request and not the outcome: RemoveSelItems on a table without a set
    // leaves it true though nothing went away, while RemoveItem on the same table answers false
    // and leaves it false.
    bool changed;
  };
  const TCase cases[] = {
      {"a new table: announced before its records", [](SelectionSetsTest& t) { return t.Append({1, 3}); }, true,
       "OnAppendTable STREETS; AppendSelItems STREETS set[1,3] items[1,3]", "STREETS:[1,3]", "Refresh(1)", true},
      {"the same record twice: once in the set, told twice",
       [](SelectionSetsTest& t) {
         gnx::CAnyObject* record = t.m_Streets->GetRecord(2);
         // Both calls must answer true. The first makes the set and announces the table, the
         // second finds the set there, so there is one OnAppendTable but two AppendSelItems, and
         // the set stays at [2].
         return t.m_Manager->AppendItem(t.m_Streets, record, false, 0, false) &&
                t.m_Manager->AppendItem(t.m_Streets, record, false, 0, false);
       },
       true,
       "OnAppendTable STREETS; AppendSelItems STREETS set[2] items[2]; AppendSelItems STREETS set[2] items[2]",
       "STREETS:[2]", "Refresh(1) Refresh(1)", true},
      {"replace: the old records removed first", [](SelectionSetsTest& t) { return t.Append({0, 1}) && t.Append({2}, true); },
       true,
       "OnAppendTable STREETS; AppendSelItems STREETS set[0,1] items[0,1]; RemoveSelItems STREETS items[0,1]; "
       "AppendSelItems STREETS set[2] items[2]",
       "STREETS:[2]", "Refresh(1) Refresh(0) Refresh(1)", true},
      {"an append without replace: the set holds both, the notice only the new records",
       [](SelectionSetsTest& t) { return t.Append({1}) && t.Append({3}); }, true,
       "OnAppendTable STREETS; AppendSelItems STREETS set[1] items[1]; AppendSelItems STREETS set[1,3] items[3]",
       "STREETS:[1,3]", "Refresh(1) Refresh(1)", true},
      {"empty items: the set is made, nothing appended", [](SelectionSetsTest& t) { return t.Append({}); }, true,
       "OnAppendTable STREETS", "STREETS:[]", "Refresh(1)", true},
      {"removing what is not selected still tells the request",
       [](SelectionSetsTest& t) {
         // Position 4 was never selected, so the set keeps [1], yet the call answers true and the
         // notice carries items[4]: receivers learn the request, not what was really taken out.
         return t.Append({1}) && t.m_Manager->RemoveSelItems(t.m_Streets, t.Keep(t.Items(t.m_Streets, {4})));
       },
       true, "OnAppendTable STREETS; AppendSelItems STREETS set[1] items[1]; RemoveSelItems STREETS items[4]",
       "STREETS:[1]", "Refresh(1) Refresh(0)", true},
      {"removing from a table without a set",
       [](SelectionSetsTest& t) { return t.m_Manager->RemoveSelItems(t.m_Streets, t.Keep(t.Items(t.m_Streets, {4}))); },
       true, "", "", "", true},
      {"one record removed",
       [](SelectionSetsTest& t) { return t.Append({1, 3}) && t.m_Manager->RemoveItem(t.m_Streets, t.m_Streets->GetRecord(3)); },
       true, "OnAppendTable STREETS; AppendSelItems STREETS set[1,3] items[1,3]; RemoveSelItems STREETS items[3]",
       "STREETS:[1]", "Refresh(1) Refresh(0)", true},
      {"a record removed from a table without a set",
       [](SelectionSetsTest& t) { return t.m_Manager->RemoveItem(t.m_Streets, t.m_Streets->GetRecord(3)); }, false, "",
       "", "", false},
      {"clearing tells what was selected",
       [](SelectionSetsTest& t) { return t.Append({1, 3}) && t.m_Manager->ClearSet(t.m_Streets); }, true,
       "OnAppendTable STREETS; AppendSelItems STREETS set[1,3] items[1,3]; RemoveSelItems STREETS items[1,3]",
       "STREETS:[]", "Refresh(1) Refresh(1)", true},
      {"clearing an empty set tells nothing",
       [](SelectionSetsTest& t) { return t.Append({}) && t.m_Manager->ClearSet(t.m_Streets); }, true,
       "OnAppendTable STREETS", "STREETS:[]", "Refresh(1) Refresh(1)", true},
      {"clearing a table without a set", [](SelectionSetsTest& t) { return t.m_Manager->ClearSet(t.m_Streets); }, false,
       "", "", "", false},
      {"a record of another table",
       [](SelectionSetsTest& t) {
         gnx::CAnyObject* settlement = t.Layer(demomap::kSettlementLayer)->GetRecord(0);
         // The record belongs to the settlement layer, so it is refused before anything happens:
         // no set is made, no notice goes out and the changed flag stays false.
         return t.m_Manager->AppendItem(t.m_Streets, settlement, false, 0, false);
       },
       false, "", "", "", false},
      {"a table set goes to the end of the store",
       [](SelectionSetsTest& t) {
         gnx::CTable* sights = t.Table(demomap::kSightTable);
         return t.m_Manager->AppendSelItems(sights, t.Keep(t.Items(sights, {1})), false, true, 0,
                                            CQueryUtility::kTableSet) &&
                t.m_Manager->GetStore()->GetCount() == 4 && t.m_Manager->GetStore()->DoGetInstance(2) == sights;
       },
       true, "OnAppendTable SIGHTS; AppendSelItems SIGHTS set[1] items[1]", "SIGHTS:[1]", "Refresh(1)", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh manager per case, on a fresh store of the same map view.
    m_Manager.Remove();
    // The old manager is released before this one is made, and the owner is set before Activate,
    // as the new manager must know its map window by then.
    m_Manager = new CMarkRecordingManager;
    m_Manager->SetOwner(m_Map.Get());
    // Slot 0 of the store package gets an empty array before Activate. Without it the sets of the
    // previous case would still be there, and a row expecting OnAppendTable for STREETS would find
    // the table already known.
    Package(CQueryUtility::kStorePackage)->GetObjects()->SetAt(0, new gnx::CAnyArray);
    ASSERT_TRUE(m_Manager->Activate());
    // The notify list belongs to the manager, so the receiver has to be attached again after each
    // replacement.
    m_Manager->GetSelNotify()->Append(m_Receiver.Get());
    // Notices and list calls collected so far, including those from activating this manager, are
    // dropped, so that the comparisons below start from nothing.
    m_Receiver->notices.clear();
    ListCalls();
    // The two window logs are not emptied between cases, so their summed length is remembered and
    // must be the same after the step.
    const size_t ownerMessages = m_Map->log.size() + m_Top->log.size();

    EXPECT_EQ(c.run(*this), c.answer);
    EXPECT_EQ(Describe(m_Receiver->notices), c.notices);
    // The receiver is shared by all cases; comparing the sender shows that the notice came from
    // this case's manager.
    for (const TSelectionNotice& n : m_Receiver->notices) EXPECT_EQ(n.sender, m_Manager.Get());
    EXPECT_EQ(DescribeSets(m_Manager.Get()), c.sets);
    EXPECT_EQ(ListCalls(), c.list);
    EXPECT_EQ(m_Manager->IsSelectionChanged(), c.changed);
    EXPECT_EQ(m_Map->log.size() + m_Top->log.size(), ownerMessages) << "the list window is not shown";
  }
}

// With the list window visible but no row chosen, removing a record must send exactly one
// SetCurrentObject, and with all parameters zero, which means no object.
TEST_F(SelectionSetsTest, RemovingWhileTheListIsShownWithoutASelectedRowClearsTheCurrentObject) {
  // The records are selected before the window exists, so the messages counted below do not come
  // from filling a visible list.
  ASSERT_TRUE(Append({1, 3}));
  gnx::CSelectListUtilityWnd* list = m_Manager->GetSelectList()->GetListWnd();
  gnx::CRect client(0, 0, 100, 100);
  ASSERT_TRUE(list->Create(nullptr, &client, m_App->GetMainFrame(), 1, gnx::kChildWindow, static_cast<gnx::TBorderStyle>(5)));
  list->Show(true);
  ASSERT_TRUE(m_Manager->RemoveItem(m_Streets, m_Streets->GetRecord(1)));
  ASSERT_EQ(m_Top->Count(u"SetCurrentObject"), 1) << "through the map window tool, which does not answer it";
  for (const qrl::testing::TRecordedMessage& m : m_Top->log) {
    if (m.name != u"SetCurrentObject") continue;
    // Every parameter is checked, not just the first, so a leftover table or record pointer in a
    // later one would show.
    for (int64_t p : m.p) EXPECT_EQ(p, 0);
  }
  // The window was created by this test as a child of the main frame, so the test takes it down
  // itself before the fixture is released.
  list->DestroyWindow();
}

// A receiver asking the manager for the count while it is told of an addition.
class CCountingReceiver : public gnx::CAnyObject {
 public:
  explicit CCountingReceiver(CQueryUtility* manager) : m_Manager(manager) {}
  std::vector<int64_t> counts;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    // Other notices, such as OnAppendTable, go to the base class, so counts gets one entry for
    // each addition and none for the announcement of the table.
    if (!message->IsName(u"AppendSelItems")) return gnx::CAnyObject::DoMessage(message);
    // Starts at -1, which no count can be, so a GetCount that is not answered shows up in the
    // comparison.
    int64_t count = -1;
    // The first parameter of the notice is passed on unchanged as that of GetCount. The call
    // enters the manager again while it is still inside its own append, which is the situation
    // under test.
    m_Manager->RunMessage(u"GetCount", this, &count, message->GetParam1());
    counts.push_back(count);
    return true;
  }

 private:
  // Not owned: the manager must outlive the use of this receiver.
  CQueryUtility* m_Manager;
};

TEST_F(SelectionSetsTest, AReceiverMayCallTheManagerBackWhileItIsTold) {
  CCountingReceiver counting(m_Manager.Get());
  m_Manager->GetSelNotify()->Append(&counting);
  ASSERT_TRUE(Append({1, 3}));
  ASSERT_TRUE(Append({4}));
  // The first append puts two records in the set and the second makes it three. Were the receivers
  // told before the change, the counts would be 0 and 2.
  EXPECT_EQ(counting.counts, (std::vector<int64_t>{2, 3})) << "told after the set changed";
  // Three notices: the table announced once and then the two additions. The receiver from SetUp
  // was attached earlier, and a second receiver calling back must not cut off its notices.
  EXPECT_EQ(m_Receiver->notices.size(), 3u) << "the first receiver is told too";
}

// Spreads a selection over the cosmetic layer, a sublayer, its parent layer and a plain table,
// then asks for the same records through other tables of the family. The positions of town,
// village and hamlet are those in the parent layer: 0, 1 and 3.
TEST_F(SelectionSetsTest, SelectionIsFoundThroughSublayersAndParentsAndListedInOrder) {
  gnx::CLayer* settlements = Layer(demomap::kSettlementLayer);
  gnx::CLayer* cities = Layer(u"admincenter");
  gnx::CLayer* villages = Layer(u"village");
  gnx::CLayer* urban = Layer(u"urban");
  gnx::CTable* sights = Table(demomap::kSightTable);
  ASSERT_TRUE(settlements && cities && villages && urban && sights);
  gnx::CAnyObject* town = settlements->GetRecord(0);
  gnx::CAnyObject* village = settlements->GetRecord(1);
  gnx::CAnyObject* hamlet = settlements->GetRecord(3);
  gnx::CLayer* cosmetic = m_Manager->GetCosmeticLayer();
  ASSERT_NE(cosmetic, nullptr);
  cosmetic->AppendRecord(new gnx::CGeoPoint(10, 20), true, false);
  // A new record goes to the end of the layer, so its position is the count less one; the expected
  // text at the end of the test is built from the same sum.
  gnx::CAnyObject* mark = cosmetic->GetRecord(cosmetic->GetCount() - 1);

  ASSERT_TRUE(m_Manager->AppendItem(cosmetic, mark, false, 0, CQueryUtility::kLayerSet));
  // The town is put in the sublayer's set and the village in the parent's, one each. No set is
  // made for villages or urban, so the answers for those two can come only from the parent.
  ASSERT_TRUE(m_Manager->AppendItem(cities, town, false, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendItem(settlements, village, false, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendItem(sights, sights->GetRecord(2), false, 0, CQueryUtility::kTableSet));

  struct TCase {
    const char* name;
    gnx::CTable* table;
    gnx::CAnyObject* record;
    bool exists;
  } const cases[] = {
      {"a sublayer's own set", cities, town, true},
      {"the parent through its layer view's sublayer views", settlements, town, true},
      {"a sublayer through its parent's set", villages, village, true},
      {"a sibling sublayer through the parent", urban, village, true},
      {"a record selected nowhere", settlements, hamlet, false},
      {"the cosmetic layer", cosmetic, mark, true},
      {"a table set", sights, sights->GetRecord(2), true},
      {"a table set's other record", sights, sights->GetRecord(0), false},
  };
  // A true answer does not prove that the record belongs to the table asked: urban answers true
  // for the village because the search goes up to the parent's set, which holds it.
  for (const TCase& c : cases) EXPECT_EQ(m_Manager->IsExist(c.table, c.record), c.exists) << c.name;
  // Position 0 is the town, which the parent's own set lacks, so the search by position goes down
  // to the sublayers as well. A position far past the last record answers false.
  EXPECT_TRUE(m_Manager->IsExistByPos(settlements, 0));
  EXPECT_FALSE(m_Manager->IsExistByPos(settlements, 3));
  EXPECT_FALSE(m_Manager->IsExistByPos(settlements, 100000));

  // Only the current map view's layer sets count as selected.
  EXPECT_TRUE(m_Manager->IsSelected(town));
  EXPECT_TRUE(m_Manager->IsSelected(village));
  EXPECT_FALSE(m_Manager->IsSelected(mark));
  EXPECT_FALSE(m_Manager->IsSelected(sights->GetRecord(2)));
  EXPECT_FALSE(m_Manager->IsSelected(nullptr));

  gnx::CAnyArray all;
  m_Manager->GetAllSets(&all);
  // Four tables, each directly followed by its set, give eight entries with the tables at even
  // indexes: the cosmetic layer first, then the layer sets in the order they were made, then the
  // table set.
  ASSERT_EQ(all.GetCount(), 8u);
  EXPECT_EQ(all.DoGetInstance(0), cosmetic);
  EXPECT_EQ(all.DoGetInstance(1), m_Manager->GetCosmeticSet());
  EXPECT_EQ(all.DoGetInstance(2), cities);
  EXPECT_EQ(all.DoGetInstance(4), settlements);
  EXPECT_EQ(all.DoGetInstance(6), sights);
  EXPECT_EQ(all.DoGetInstance(7), m_Manager->FindSet(sights));
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "cosmetic:[" + std::to_string(cosmetic->GetCount() - 1) +
                                               "] admincenter:[0] Settlments:[1] SIGHTS:[2]");
}

TEST_F(SelectionSetsTest, LayerViewsAreFoundInTheMapViewItsSublayersAndTheTablesList) {
  gnx::CLayerView* streets = MapView0()->FindLayer(demomap::kStreetLayer, 0, false, false);
  gnx::CLayerView* cities = MapView0()->FindLayer(u"admincenter", 0, true, false);
  EXPECT_EQ(m_Manager->FindLayerView(m_Streets), streets);
  EXPECT_EQ(m_Manager->FindLayerView(Layer(u"admincenter")), cities);
  EXPECT_EQ(m_Manager->FindLayerView(Table(demomap::kRegionLayer)), nullptr) << "only the region shows it";
  EXPECT_EQ(m_Manager->FindLayerView(Table(demomap::kSightTable)), nullptr) << "a table view is no layer view";
  EXPECT_TRUE(m_Manager->IsLayerOfMapView(MapView0(), m_Streets));
  // FindLayerView takes no map view, but this call names one, so the region layer gives false for
  // the first view and true for the second, which shows it.
  EXPECT_FALSE(m_Manager->IsLayerOfMapView(MapView0(), Table(demomap::kRegionLayer)));
  EXPECT_TRUE(m_Manager->IsLayerOfMapView(MapView1(), Table(demomap::kRegionLayer)));
}

TEST_F(SelectionSetsTest, ALayerOfADatabaseAboveBase255IsFoundInItsTablesList) {
  gnx::CServer* server = m_Client->GetServer();
  // The value is 258. Cut to eight bits it becomes 2, so a lookup that kept one byte of the base
  // would search the wrong database.
  constexpr uint16_t kHighBase = 0x0100 | 2;  // its low byte names another database, or none
  ASSERT_TRUE(server->CreateDatabase(gnx::CString(u"HighBase"), nullptr, nullptr, kHighBase));
  gnx::CDatabase* high = server->GetDatabase(kHighBase);
  ASSERT_NE(high, nullptr);
  gnx::CLayer* layer = nullptr;
  {
    // The layer and its view are created and appended under the default transaction; the block
    // ends this scope before that transaction is committed below.
    gnx::CTransactor scope(m_Client->GetDefaultTransaction());
    gnx::CPackage* tables = high->GetObjectPackage()->GetPackage(gnx::CString(CQueryUtility::kTablesPackage), true);
    layer = new gnx::CLayer;
    *layer->GetName() = u"Far";
    // The layer view is what FindLayerView has to return, so it is stored in the same list as the
    // layer it points to.
    auto* view = new gnx::CLayerView;
    view->SetLayer(layer);
    tables->GetObjects()->Append(layer);
    tables->GetObjects()->Append(view);
  }
  ASSERT_TRUE(m_Client->GetDefaultTransaction()->SynchronousCommit());
  // Makes sure the layer really has the high base; otherwise the two checks below could pass
  // without testing an id above 255.
  ASSERT_EQ(layer->GetObjectID()->GetBaseID(), kHighBase);
  // The layer was never added to the map view itself. It counts as a layer of it through the
  // tables list of its own database.
  EXPECT_TRUE(m_Manager->IsLayerOfMapView(MapView0(), layer));
  EXPECT_NE(m_Manager->FindLayerView(layer), nullptr);
}

// Adds nothing to the fixture; it gives the drawing tests a suite name of their own.
class SelectionMarksTest : public SelectionSetsTest {};

// Checks which marks DrawSets asks for, in what order and with which tools, using the recorded
// marks and not the pixels.
TEST_F(SelectionMarksTest, MarksFollowTheSetsWithTheShowingViewsTools) {
  m_Manager->DrawSets(m_Map->FitCanvas(MapView0()));
  EXPECT_TRUE(m_Manager->marks.empty()) << "nothing selected, nothing drawn";

  gnx::CLayer* cosmetic = m_Manager->GetCosmeticLayer();
  cosmetic->AppendRecord(new gnx::CGeoPoint(10, 20), true, false);
  gnx::CAnyObject* point = cosmetic->GetRecord(cosmetic->GetCount() - 1);
  ASSERT_TRUE(m_Manager->AppendItem(cosmetic, point, false, 0, false));
  // Given as 3, 1 on purpose: the marks are expected for record 1 and then 3, so drawing follows
  // the positions in the table and not the order of selecting.
  ASSERT_TRUE(Append({3, 1}));
  gnx::CTable* roads = Table(demomap::kRoadLayer);
  // Roads go into a table set although the map view shows them as a layer, so their marks come
  // after the street marks but still get the tools of the road view.
  ASSERT_TRUE(m_Manager->AppendSelItems(roads, Keep(Items(roads, {0, 2})), false, true, 0, CQueryUtility::kTableSet));
  gnx::CLayerView* streetView = MapView0()->FindLayer(demomap::kStreetLayer, 0, false, false);
  gnx::CLayerView* roadView = MapView0()->FindLayer(demomap::kRoadLayer, 0, false, false);
  const uint32_t colour = MapView0()->GetSelectColor();

  m_Manager->DrawSets(m_Map->Canvas());
  // One cosmetic point, two streets and two roads.
  ASSERT_EQ(m_Manager->marks.size(), 5u);
  struct TExpected {
    gnx::CGeoType* geometry;
    gnx::CGeoTools* tools;
  } const expected[] = {
      {dynamic_cast<gnx::CGeoType*>(point), nullptr},  // no view shows the cosmetic layer
      {gnx::CGeoType::GetGeoType(m_Streets->GetRecord(1)), streetView->GetTools()},
      {gnx::CGeoType::GetGeoType(m_Streets->GetRecord(3)), streetView->GetTools()},
      {gnx::CGeoType::GetGeoType(roads->GetRecord(0)), roadView->GetTools()},  // by the "geo" field
      {gnx::CGeoType::GetGeoType(roads->GetRecord(2)), roadView->GetTools()},
  };
  for (size_t i = 0; i < 5; ++i) {
    // Geometries are compared by type and by two edges of their bounding boxes, so the mark need
    // not hold the very object expected here.
    EXPECT_EQ(m_Manager->marks[i].geometry->GetType(), expected[i].geometry->GetType()) << i;
    gnx::CRect got, want;
    m_Manager->marks[i].geometry->GetMbr(got);
    expected[i].geometry->GetMbr(want);
    EXPECT_TRUE(got.GetMinX() == want.GetMinX() && got.GetMaxY() == want.GetMaxY()) << i;
    EXPECT_EQ(m_Manager->marks[i].tools, expected[i].tools) << i;
    EXPECT_EQ(m_Manager->marks[i].colour, colour) << i;
    EXPECT_EQ(m_Manager->marks[i].mode, gnx::cmRedraw) << i;
  }

  // A later table set without a layer view is drawn first and ends the drawing there.
  gnx::CTable* sights = Table(demomap::kSightTable);
  ASSERT_TRUE(m_Manager->AppendSelItems(sights, Keep(Items(sights, {0})), false, true, 0, CQueryUtility::kTableSet));
  // DrawSets adds to the recorded marks, so the five from the first drawing have to go before
  // counting again.
  m_Manager->marks.clear();
  m_Manager->DrawSets(m_Map->Canvas());
  // One point and two streets remain. The two road marks are missing because table sets are walked
  // from the newest back, and the walk stops at SIGHTS before it reaches the roads.
  EXPECT_EQ(m_Manager->marks.size(), 3u) << "the cosmetic and layer marks only";
}

TEST_F(SelectionMarksTest, ASelectedStreetGetsItsMarkOnTheMap) {
  gnx::CCanvas* canvas = m_Map->FitCanvas(MapView0());
  gnx::CPtr<gnx::CBitmap> picture(new gnx::CBitmap);
  ASSERT_TRUE(picture->CreateCompatible(240, 320, nullptr));
  canvas->AssignBitmap(picture.Get());
  // The marks must reach the bitmap here, since this test counts pixels; the test above leaves the
  // switch alone and reads the records.
  m_Manager->draw = true;
  // Counts the pixels of the 240 by 320 picture that have exactly the select colour. The mask
  // keeps the three colour bytes of GetPixel's result, so the select colour matches only with a
  // zero top byte.
  auto markPixels = [&]() {
    int count = 0;
    const HDC dc = canvas->GetDevice();
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) count += (GetPixel(dc, x, y) & 0xFFFFFF) == MapView0()->GetSelectColor();
    return count;
  };
  // The new bitmap may already hold pixels of this colour, so they are counted before anything is
  // drawn and the test looks at the increase.
  const int before = markPixels();
  ASSERT_TRUE(Append({2}));  // the middle column street, north through the whole town
  int64_t result = 0;
  // Drawing is asked for by the mapper's message here and not by calling DrawSets, so the
  // manager's message handling is covered too.
  ASSERT_TRUE(m_Manager->RunMessage(gnx::CMapper::kMsgDrawData, nullptr, &result, Whole(canvas)));
  EXPECT_EQ(m_Manager->marks.size(), 1u);
  // The street runs north to south on a picture 320 pixels high, so even a thin line gives well
  // over 50 pixels, while a few stray ones do not pass.
  EXPECT_GT(markPixels(), before + 50) << "the street's line in the select colour";
  // The canvas lets go of the bitmap before the test drops its own reference, so it is not left
  // drawing on a picture that is gone.
  canvas->AssignBitmap(nullptr);
  picture.Remove();
}

}  // namespace
}  // namespace qrl::selectiontest
