// The selected-objects manager's life cycle and store: first activation on a fresh
// town, the store's layout and its check, set creation, gathering, sorting, saving, and
// the selection coming back in a fresh process.
#include <gtest/gtest.h>

#include <initializer_list>

#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/integer.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "platform/utf16.h"
#include "selection_fixture.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CRecordingReceiver;

class QueryStoreTest : public SelectionTest {};

// What the store of the map database holds: "view0:[..] view1:[..] | NAME:[..]".
std::string DescribeStore(gnx::CAnyArray* store, gnx::CMapView* view0, gnx::CMapView* view1) {
  // The walk takes the root's elements two at a time. A view prints as its tag and the element
  // count of its list, where a layer and its set count separately, so one selected layer reads
  // "view0:2"; a table prints by name alone, without its set.
  if (!store) return "no store";
  std::string s;
  // Written as i + 1 < count so that an empty store, count 0, does not wrap around in unsigned
  // arithmetic, and a last element without a partner is passed over: a count of 3 reads elements 0
  // and 1 only.
  for (uint32_t i = 0; i + 1 < store->GetCount(); i += 2) {
    gnx::CAnyObject* first = store->DoGetInstance(i);
    if (!s.empty()) s += " ";
    if (auto* view = dynamic_cast<gnx::CMapView*>(first)) {
      s += view == view0 ? "view0" : view == view1 ? "view1" : "view?";
      s += ":" + std::to_string(dynamic_cast<gnx::CAnyArray*>(store->DoGetInstance(i + 1))->GetCount());
    } else if (auto* table = dynamic_cast<gnx::CTable*>(first)) {
      s += "table:" + platform::ToUtf8(table->GetName()->GetBuffer());
    } else {
      s += "other";
    }
  }
  return s;
}

// Looks at the manager untouched, after its first activation, after a second one and from a new
// process. The map's log is not emptied in between, so the count of 1 after the second activation
// is still the first one's message.
TEST_F(QueryStoreTest, FirstActivationMakesBothPackagesAndAttachesOnce) {
  EXPECT_EQ(m_Manager->GetStyle(), 1);
  gnx::CString setting;
  EXPECT_FALSE(m_Manager->GetSettingName(setting));
  EXPECT_EQ(m_Manager->GetWindow(), nullptr);
  EXPECT_FALSE(m_Manager->GetToolBars(nullptr));
  EXPECT_FALSE(m_Manager->IsActive());
  ASSERT_EQ(Package(CQueryUtility::kStorePackage), nullptr) << "a fresh town has no store";
  m_Map->FitCanvas(MapView0());  // so that "GetCanvas" is answered

  ASSERT_TRUE(m_Manager->Activate());
  EXPECT_TRUE(m_Manager->IsActive());
  gnx::CPackage* settings = Package(CQueryUtility::kSettingsPackage);
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->GetObjects()->GetCount(), 1u);
  auto* operation = dynamic_cast<gnx::CInteger*>(settings->GetObjects()->GetAt(0));
  ASSERT_NE(operation, nullptr);
  // The constant 0xA1000015 is 2701131797 unsigned. Stored through a signed 32-bit value it loses
  // 4294967296 and becomes -1593835499, and widening to 64 bits keeps the sign; the next line
  // spells out that conversion.
  EXPECT_EQ(operation->GetValue(), -1593835499);
  EXPECT_EQ(operation->GetValue(), static_cast<int64_t>(static_cast<int32_t>(0xA1000015u)));
  gnx::CPackage* store = Package(CQueryUtility::kStorePackage);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->GetObjects()->GetCount(), 1u);
  EXPECT_EQ(store->GetObjects()->GetAt(0), m_Manager->GetStore());
  // The view in use gets its pair at activation, with a list of 0 elements; the second map view
  // has none.
  EXPECT_EQ(DescribeStore(m_Manager->GetStore(), MapView0(), MapView1()), "view0:0");
  EXPECT_EQ(m_Map->Count(u"GetCanvas"), 1) << "asked of itself, answered by the map window tool";
  ASSERT_EQ(m_Map->Count(u"AttachTask"), 1);
  for (const qrl::testing::TRecordedMessage& m : m_Map->log)
    if (m.name == u"AttachTask") {
      EXPECT_EQ(m.sender, m_Manager.Get());
      EXPECT_EQ(m.p[0], Whole(m_Manager->GetWndEvent()));
    }
  EXPECT_FALSE(m_Manager->IsEnabled());

  EXPECT_TRUE(m_Manager->Activate());
  EXPECT_EQ(m_Map->Count(u"AttachTask"), 1) << "a second activation attaches nothing";

  // Committed in "qrl_query": a fresh process finds the same two packages, one store.
  ExpectInFreshProcess(
      0,
      [](CQueryUtility* manager) {
        gnx::CDatabase* map = gnx::CClient::GetActiveDB();
        gnx::CPackage* root = map->GetObjectPackage();
        gnx::CPackage* settings = root->GetPackage(gnx::CString(CQueryUtility::kSettingsPackage), false);
        gnx::CPackage* store = root->GetPackage(gnx::CString(CQueryUtility::kStorePackage), false);
        if (!settings || !store) return std::string("missing");
        auto* operation = dynamic_cast<gnx::CInteger*>(settings->GetObjects()->GetAt(0));
        // Five fields, matched against the pattern below: objects in the settings, the operation's
        // value, objects in the store package, elements in the root (2, the view and its list),
        // and whether the manager's operation is the very object in the settings package and not
        // just an equal one.
        return std::to_string(settings->GetObjects()->GetCount()) + " " +
               std::to_string(operation ? operation->GetValue() : 0) + " " +
               std::to_string(store->GetObjects()->GetCount()) + " " +
               std::to_string(manager->GetStore()->GetCount()) + " " +
               (manager->GetSelectOperation() == operation ? "same" : "other");
      },
      "<1 -1593835499 1 2 same>");
}

// A new array holding the objects in order.
gnx::CAnyArray* ArrayOf(std::initializer_list<gnx::CAnyObject*> objects) {
  // Position carries the meaning: a key stands at an even index and its list or set right after
  // it. ArrayOf({view, ArrayOf({})}) is a root of 2 elements with one empty view pair, and leaving
  // out a value gives the malformed roots of the next test.
  auto* array = new gnx::CAnyArray;
  for (gnx::CAnyObject* object : objects) array->DoAppend(object);
  return array;
}

TEST_F(QueryStoreTest, TheCheckTakesOnlyWellFormedRootsAndDropsStaleLayers) {
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  gnx::CTable* regions = Table(demomap::kRegionLayer);  // shown by the region's map view only
  gnx::CLayer* cities = Layer(u"admincenter");         // a sublayer of the settlements
  ASSERT_TRUE(streets && regions && cities);
  auto set = [](gnx::CTable* table) -> gnx::CAnyObject* { return table->CreateSubtable(nullptr, false); };
  auto integer = []() -> gnx::CAnyObject* { return new gnx::CInteger(7); };
  gnx::CMapView* view = MapView0();
  // The passing cases spell out the layout: view pairs come first, table pairs after them, a
  // view's value is an array of layer and set pairs, and an array may be empty. A table pair may
  // also be keyed by a filter. A wrong type or a missing partner at either level fails the root,
  // while a layer its view does not show costs only that pair.
  struct TCase {
    const char* name;
    gnx::CAnyObject* root;
    bool passes;
    // Counts elements, not pairs: the stale case goes in with 4, two layers with a set each, and
    // comes out with 2.
    int32_t listCount;  // of the first pair's list afterwards; -1 not looked at
  } const cases[] = {
      {"not an array", integer(), false, -1},
      {"empty", ArrayOf({}), true, -1},
      {"map view with an integer for its list", ArrayOf({view, integer()}), false, -1},
      {"integer where a layer belongs", ArrayOf({view, ArrayOf({integer(), set(streets)})}), false, -1},
      {"integer where a set belongs", ArrayOf({view, ArrayOf({streets, integer()})}), false, -1},
      {"unpaired layer", ArrayOf({view, ArrayOf({streets})}), false, -1},
      {"unpaired root", ArrayOf({view, ArrayOf({}), streets}), false, -1},
      {"filter-keyed table pair", ArrayOf({view, ArrayOf({}), streets->CreateFilter(false), set(streets)}), true, 0},
      {"map view after a table pair", ArrayOf({streets, set(streets), view, ArrayOf({})}), false, -1},
      {"table pair with an integer for its set", ArrayOf({view, ArrayOf({}), streets, integer()}), false, -1},
      {"stale layer dropped, the rest kept",
       ArrayOf({view, ArrayOf({regions, set(regions), streets, set(streets)})}), true, 2},
      {"a sublayer's set stays", ArrayOf({view, ArrayOf({cities, set(cities)})}), true, 2},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(m_Manager->CheckStore(c.root), c.passes) << c.name;
    // Roots without a count are left before the casts below, because some of them are no array or
    // have no element 1.
    if (c.listCount < 0) continue;
    auto* list = dynamic_cast<gnx::CAnyArray*>(dynamic_cast<gnx::CAnyArray*>(c.root)->DoGetInstance(1));
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(list->GetCount(), static_cast<uint32_t>(c.listCount)) << c.name;
    // Two cases end at 2, so the name picks out the one where something was dropped; there streets
    // must have moved from position 2 to 0.
    if (c.listCount == 2 && std::string(c.name).find("stale") != std::string::npos) {
      EXPECT_EQ(list->DoGetInstance(0), streets) << c.name;
    }
  }
}

TEST_F(QueryStoreTest, AForeignSettingAndAnUnusableRootAreReplaced) {
  gnx::CPackage* root = Map()->GetObjectPackage();
  root->GetPackage(gnx::CString(CQueryUtility::kSettingsPackage), true)->GetObjects()->Append(new gnx::CString(u"x"));
  gnx::CPackage* stored = root->GetPackage(gnx::CString(CQueryUtility::kStorePackage), true);
  stored->GetObjects()->Append(new gnx::CInteger(3));

  // LoadStore is called on its own, without Activate, so no view pair is added and the new root
  // has 0 elements instead of the 2 seen after an activation.
  gnx::CAnyArray* store = m_Manager->LoadStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetCount(), 0u);
  // The new root takes the unusable object's place in slot 0, so the package and the manager share
  // one array.
  EXPECT_EQ(stored->GetObjects()->GetAt(0), store);
  EXPECT_EQ(m_Manager->GetSelectOperation()->GetValue(), CQueryUtility::kDefaultSelectOperation);
  gnx::CPackage* settings = Package(CQueryUtility::kSettingsPackage);
  ASSERT_EQ(settings->GetObjects()->GetCount(), 1u);
  EXPECT_EQ(settings->GetObjects()->GetAt(0), m_Manager->GetSelectOperation());
}

TEST_F(QueryStoreTest, LayerSetListsAreFoundByViewAndNewViewsGoBeforeTheTablePairs) {
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  gnx::CTable* districts = Table(demomap::kDistrictLayer);
  gnx::CTable* sights = Table(demomap::kSightTable);
  gnx::CMapView* region = MapView1();
  gnx::CMapView* scheme = SchemeView();
  ASSERT_TRUE(streets && districts && sights && region && scheme);
  gnx::CSubtable* regionStreets = streets->CreateSubtable(nullptr, false);
  gnx::CSubtable* regionDistricts = districts->CreateSubtable(nullptr, false);
  gnx::CAnyArray* regionList = ArrayOf({streets, regionStreets, districts, regionDistricts});
  // Six elements: the first view at 0, the region's view at 2, the sights as a table pair at 4.
  // With pairs for two views, a lookup that ignored the view would find the wrong list.
  gnx::CAnyArray* root = ArrayOf({MapView0(), ArrayOf({streets, streets->CreateSubtable(nullptr, false)}), region,
                                  regionList, sights, sights->CreateSubtable(nullptr, false)});
  Map()->GetObjectPackage()->GetPackage(gnx::CString(CQueryUtility::kStorePackage), true)->GetObjects()->Append(root);

  // The scripted answer decides which view the manager works on, so it has to be in place before
  // GetMapView asks. LoadStore and then LoadLayerSets follow in this order because the list is
  // searched in the loaded root, by that view.
  m_Map->script.Answer(u"GetMapView", Whole(region));
  ASSERT_EQ(m_Manager->GetMapView(), region);
  ASSERT_EQ(m_Manager->LoadStore(), root);
  EXPECT_EQ(m_Manager->LoadLayerSets(), regionList);
  gnx::CAnyPtrArray* loaded = m_Manager->GetLoaded();
  ASSERT_EQ(loaded->GetCount(), 6u) << "layer, set and filter per pair";
  const gnx::CAnyObject* expected[] = {streets, regionStreets, regionStreets->GetFilter(),
                                       districts, regionDistricts, regionDistricts->GetFilter()};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(loaded->DoGetInstance(i), expected[i]) << i;

  // Another manager on a third view: its pair goes in at 4, in front of the table pair.
  m_Map->script.Answer(u"GetMapView", Whole(scheme));
  gnx::CPtr<CQueryUtility> other(new CQueryUtility);
  other->SetOwner(m_Map.Get());
  ASSERT_TRUE(other->GetMapView() && other->LoadStore() == root);
  gnx::CAnyArray* schemeList = other->LoadLayerSets();
  ASSERT_NE(schemeList, nullptr);
  // Six elements grow to 8. The sights pair moves from 4 to 6, since a view pair behind a table
  // pair is a root that CheckStore refuses.
  ASSERT_EQ(root->GetCount(), 8u);
  EXPECT_EQ(root->DoGetInstance(4), scheme);
  EXPECT_EQ(root->DoGetInstance(5), schemeList);
  EXPECT_EQ(root->DoGetInstance(6), sights);
  other.Remove();
}

// A receiver that logs its name and the size of the new set while it is told.
class CNamedReceiver : public gnx::CAnyObject {
 public:
  CNamedReceiver(const char* name, CQueryUtility* manager, std::vector<std::string>* log)
      : m_Name(name), m_Manager(manager), m_Log(log) {}

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (!message->IsName(u"OnAppendTable")) return gnx::CAnyObject::DoMessage(message);
    auto* table = reinterpret_cast<gnx::CTable*>(static_cast<intptr_t>(message->GetParam1()));
    // Looking the set up in the middle of the announcement shows that it is registered by then;
    // ":none" would mean it was announced too early. The count shows whether items were in it
    // already.
    gnx::CSubtable* set = m_Manager->FindSet(table);
    m_Log->push_back(m_Name + (set ? ":" + std::to_string(set->GetCount()) : ":none"));
    return true;
  }

 private:
  std::string m_Name;
  CQueryUtility* m_Manager;
  std::vector<std::string>* m_Log;
};

TEST_F(QueryStoreTest, NewSetsAreAnnouncedLastReceiverFirstWhileEmpty) {
  ASSERT_TRUE(m_Manager->Activate());
  std::vector<std::string> log;
  CNamedReceiver a("A", m_Manager.Get(), &log), b("B", m_Manager.Get(), &log), c("C", m_Manager.Get(), &log);
  for (gnx::CAnyObject* receiver : {&a, &b, &c}) {
    int64_t result = 0;
    ASSERT_TRUE(m_Manager->RunMessage(u"AttachSelNotify", nullptr, &result, Whole(receiver)));
  }
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  ASSERT_TRUE(m_Manager->CreateSet(streets, CQueryUtility::kLayerSet));
  EXPECT_EQ(log, (std::vector<std::string>{"C:0", "B:0", "A:0"}));
  // One layer with its set makes 2 elements in the view's list and 3 in the loaded array, which
  // carries the filter as well.
  EXPECT_EQ(m_Manager->GetLayerSets()->GetCount(), 2u);
  EXPECT_EQ(m_Manager->GetLoaded()->GetCount(), 3u);

  // The cosmetic layer's set lives in memory whatever the kind.
  const uint32_t stored = m_Manager->GetStore()->GetCount();
  // A table set of an ordinary table has its pair in the root, so kTableSet is the kind to try
  // here: neither the root nor the view's list may grow, yet FindSet must find the set.
  ASSERT_TRUE(m_Manager->CreateSet(m_Manager->GetCosmeticLayer(), CQueryUtility::kTableSet));
  EXPECT_NE(m_Manager->GetCosmeticSet(), nullptr);
  EXPECT_EQ(m_Manager->FindSet(m_Manager->GetCosmeticLayer()), m_Manager->GetCosmeticSet());
  EXPECT_EQ(m_Manager->GetStore()->GetCount(), stored);
  EXPECT_EQ(m_Manager->GetLayerSets()->GetCount(), 2u);
  // Three receivers were told of two sets, so the set in memory is announced like a stored one.
  EXPECT_EQ(log.size(), 6u);
}

TEST_F(QueryStoreTest, GatheringKeepsDuplicatesAndIgnoresAnUnpairedLastElement) {
  ASSERT_TRUE(m_Manager->Activate());
  gnx::CLayer* settlements = Layer(demomap::kSettlementLayer);
  gnx::CLayer* cities = Layer(u"admincenter");
  ASSERT_TRUE(settlements && cities);
  // One record goes into two sets, a layer set in the view's list and a table set in the root, so
  // it has to be gathered from both places and come out twice.
  gnx::CAnyObject* town = settlements->GetRecord(0);
  ASSERT_TRUE(m_Manager->AppendItem(settlements, town, false, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendItem(cities, town, false, 0, CQueryUtility::kTableSet));
  // A lone layer makes the list 3 elements long. Gathering has to stop after the pair at 0 and 1
  // instead of reading a set at position 3.
  m_Manager->GetLayerSets()->DoAppend(Layer(demomap::kStreetLayer));

  gnx::CPtrArray<gnx::CAnyObject> gathered;
  m_Manager->GatherSelected(&gathered);
  ASSERT_EQ(gathered.GetCount(), 2u);
  EXPECT_EQ(gathered.DoGetInstance(0), town);
  EXPECT_EQ(gathered.DoGetInstance(1), town);
}

TEST_F(QueryStoreTest, SortingByInscriptionOrdersNamedSetsAndRefreshesTheList) {
  ASSERT_TRUE(m_Manager->Activate());
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  gnx::CTable* sights = Table(demomap::kSightTable);
  ASSERT_TRUE(streets->GetFieldByDBType(u"inscription", nullptr)) << "the streets are labelled by name";
  ASSERT_FALSE(sights->GetFieldByDBType(u"inscription", nullptr));
  gnx::CPtr<gnx::CSubtable> someStreets(Items(streets, {0, 3, 4}));  // Park Street, apple Lane, Birch Road
  gnx::CPtr<gnx::CSubtable> someSights(Items(sights, {0, 2}));
  ASSERT_TRUE(m_Manager->AppendSelItems(streets, someStreets.Get(), false, true, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendSelItems(sights, someSights.Get(), false, true, 0, CQueryUtility::kTableSet));
  // Reads the calls the appends caused and drops them, so the later reading holds only what
  // sorting does.
  ListCalls();

  m_Manager->SortSetsByInscription();
  // Case is ignored: apple Lane (3), Birch Road (4), Park Street (0) gives 3,4,0, where an order
  // by character code would put the capitals first and give 4,0,3. The sights have no inscription
  // field and keep 0,2.
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "STREETS:[3,4,0] SIGHTS:[0,2]");
  EXPECT_EQ(ListCalls(), "Refresh(1)");
  someStreets.Remove();
  someSights.Remove();
}

TEST_F(QueryStoreTest, DeactivationSavesAndDropsTheStoreAndTheNextCallLoadsItAgain) {
  ASSERT_TRUE(m_Manager->Activate());
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  gnx::CPtr<gnx::CSubtable> items(Items(streets, {1, 3}));
  ASSERT_TRUE(m_Manager->AppendSelItems(streets, items.Get(), false, true, 0, CQueryUtility::kLayerSet));
  gnx::CAnyArray* store = m_Manager->GetStore();

  ASSERT_TRUE(m_Manager->Deactivate());
  // These getters are asked first because they load nothing; the IsEnabled call further down is
  // what brings the store back.
  EXPECT_EQ(m_Manager->GetStore(), nullptr);
  EXPECT_EQ(m_Manager->GetLayerSets(), nullptr);
  EXPECT_EQ(m_Manager->GetLoaded()->GetCount(), 0u);
  EXPECT_TRUE(m_Manager->IsActive()) << "the state stays";
  EXPECT_TRUE(m_Manager->IsEnabled());
  // The same array as before: the store package still holds it, so loading finds it there and
  // makes no new one.
  EXPECT_EQ(m_Manager->GetStore(), store);
  EXPECT_EQ(DescribeSets(m_Manager.Get()), "STREETS:[1,3]");
  EXPECT_EQ(m_Map->Count(u"AttachTask"), 1);
  items.Remove();

  // An empty store saves too.
  gnx::CPtr<CQueryUtility> empty(new CQueryUtility);
  empty->SetOwner(m_Map.Get());
  EXPECT_TRUE(empty->Save());
  empty.Remove();
}

TEST_F(QueryStoreTest, SetsOfTwoLayersAndATableComeBackInAFreshProcess) {
  ASSERT_TRUE(m_Manager->Activate());
  gnx::CLayer* streets = Layer(demomap::kStreetLayer);
  gnx::CLayer* settlements = Layer(demomap::kSettlementLayer);
  gnx::CTable* sights = Table(demomap::kSightTable);
  gnx::CPtr<gnx::CSubtable> a(Items(streets, {1, 3})), b(Items(settlements, {0, 2})), c(Items(sights, {1}));
  ASSERT_TRUE(m_Manager->AppendSelItems(streets, a.Get(), false, true, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendSelItems(settlements, b.Get(), false, true, 0, CQueryUtility::kLayerSet));
  ASSERT_TRUE(m_Manager->AppendSelItems(sights, c.Get(), false, true, 0, CQueryUtility::kTableSet));
  const std::string sets = DescribeSets(m_Manager.Get());
  ASSERT_EQ(sets, "STREETS:[1,3] Settlments:[0,2] SIGHTS:[1]");
  a.Remove();
  b.Remove();
  c.Remove();
  ASSERT_TRUE(m_Manager->Deactivate());
  // The expected text is a regular expression, so the brackets of the set lists are escaped; left
  // bare they would be read as character classes.
  ExpectInFreshProcess(
      0, [](CQueryUtility* manager) { return DescribeSets(manager) + (manager->IsEnabled() ? " enabled" : ""); },
      "<STREETS:\\[1,3\\] Settlments:\\[0,2\\] SIGHTS:\\[1\\] enabled>");
}

TEST_F(QueryStoreTest, TheNameIsTheInterfaceLanguagesPart) {
  // The language is static state shared by the whole process. It is kept here and put back at the
  // end, and the loop uses EXPECT rather than ASSERT so that a mismatch cannot skip the restoring.
  const int32_t language = gnx::CAnyObject::GetLangID();
  // The index is the language ID: 0 Russian, 1 Ukrainian, 2 English.
  const char16_t* const names[] = {u"Выбранные объекты", u"Вибрані об'єкти", u"Selected objects"};
  for (int32_t i = 0; i < 3; ++i) {
    gnx::CAnyObject::SetLangID(i);
    gnx::CString name, listName;
    EXPECT_TRUE(m_Manager->GetName(name));
    EXPECT_EQ(std::u16string(name.GetBuffer()), names[i]) << i;
    EXPECT_TRUE(m_Manager->GetSelectList()->GetName(listName));
    EXPECT_EQ(std::u16string(listName.GetBuffer()), names[i]) << i;
  }
  gnx::CAnyObject::SetLangID(language);
}

}  // namespace
}  // namespace qrl::selectiontest
