// Labels of streets, addresses and settlements in a small map database built through
// the kernel: a "Basic Maps" package whose map views show a street layer and a
// settlement layer, each a table with an index "m_ID"; and the records stored and read
// back by a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnxgeo/address.h"
#include "geo_fixture.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnxgeo/settlement.h"
#include "gnxgeo/street.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";

std::string Text(const CString& s) { return platform::ToUtf8(s.GetBuffer()); }

// A table among the package's objects, by its name.
CTable* FindTable(CPackage* package, const char16_t* name) {
  CArray<CAnyObject>* objects = package->GetObjects();
  // Map views are appended to this same object list, so the cast is what picks out the tables.
  for (uint32_t i = 0; i < objects->GetCount(); ++i)
    if (auto* table = dynamic_cast<CTable*>(objects->GetAt(i)); table && table->GetName()->IsEqual(name, false))
      return table;
  return nullptr;
}

// Puts the answer and the text into one string. The text starts as "(unchanged)", so "false
// (unchanged)" means that the record refused and also left the caller's string alone.
std::string Label(CAnyObject* record) {
  CString text(u"(unchanged)");
  const bool answered = record->GetInscription(text);
  return (answered ? "" : "false ") + Text(text);
}

class MapLabelsTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
    m_Database = Server()->GetDatabase(CString(kMap));
    ASSERT_NE(m_Database, nullptr);
  }
  template <class T>
  T* Make(const char16_t* name) {
    // Instances are made through the kernel's class, found by name. The cast to T is unchecked, so
    // the name has to be that of T. If the class is missing, the expectation fails and null is
    // returned.
    CClass* c = Server()->FindClass(CString(name), true);
    EXPECT_NE(c, nullptr);
    return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
  }
  CPackage* BasicMaps() { return m_Database->GetObjectPackage()->GetPackage(CString(u"Basic Maps"), true); }
  // A table of the map's "Basic Maps" holding records of the class, shown by no map view.
  CTable* Table(const char16_t* name, const char16_t* recordClass) {
    auto* table = Make<CTable>(u"CTable");
    table->SetTableClass(Server()->FindClass(CString(recordClass), true), false);
    *table->GetName() = name;
    BasicMaps()->GetObjects()->Append(table);
    return table;
  }
  CMapView* Map(const char16_t* name) {
    auto* map = Make<CMapView>(u"CMapView");
    map->GetName() = name;
    BasicMaps()->GetObjects()->Append(map);
    return map;
  }
  // A layer view of the table appended to the map view (the map view "Main" when none
  // is given, made on first use).
  CLayerView* Show(CTable* table, CMapView* map = nullptr) {
    // Main is made once and kept in m_Main, so later calls without a map view add to the same one.
    // A call that names its map view leaves m_Main as it is.
    if (!map) map = m_Main ? m_Main : (m_Main = Map(u"Main"));
    auto* view = Make<CLayerView>(u"CLayerView");
    view->SetLayer(table);
    map->AppendLayer(view);
    return view;
  }
  // A table shown by the map view "Main".
  CTable* Layer(const char16_t* name, const char16_t* recordClass) {
    // The table is put into the package and then shown, which is what lets labels find it as a
    // layer; Table() alone does not do that.
    CTable* table = Table(name, recordClass);
    Show(table);
    return table;
  }
  template <class T = CStreet>
  T* Street(CTable* layer, int32_t id, const char16_t* name, const char16_t* zone = nullptr) {
    // The class name follows T, and everything other than CStreet is made as CStreetEx, so T must
    // be one of these two.
    T* street = Make<T>(std::is_same_v<T, CStreet> ? u"CStreet" : u"CStreetEx");
    street->SetID(id);
    street->GetName() = new CStringTable(CString(name));
    // A null zone leaves the member unset, while an empty text stores an empty string table. These
    // are different records, though both are labelled by the street name alone.
    if (zone) street->GetZone() = new CStringTable(CString(zone));
    layer->AppendRecord(street, false, false);
    return street;
  }
  // District and region are filled for each settlement, and tests that need them empty clear them
  // afterwards. The default type gives the label with both in parentheses; CSettlement::kNameOnly
  // gives the name alone.
  CSettlement* Settlement(CTable* layer, uint32_t id, const char16_t* name, int32_t type = 41200000) {
    auto* s = Make<CSettlement>(u"CSettlement");
    s->SetID(id, type);
    s->GetName().SetBuffer(name);
    s->GetDistrict().SetBuffer(u"Central");
    s->GetRegion().SetBuffer(u"North");
    layer->AppendRecord(s, false, false);
    return s;
  }
  // The street id and the street pointer are two separate links: the label looks up the street by
  // id, while the pointer puts the address into that street's own list. With a null street the
  // address is only a record of the layer, and its id may lead nowhere.
  CAddress* Address(CTable* layer, CStreet* street, int16_t streetID, const char16_t* number) {
    auto* a = Make<CAddress>(u"CAddress");
    a->SetStreets(streetID, 0);
    a->SetAddress(CString(number));
    layer->AppendRecord(a, false, false);
    if (street) street->GetAddresses()->DoAppend(a);
    return a;
  }
  // Everything made so far reaches the map database.
  void Commit() { ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit()); }

  CDatabase* m_Database = nullptr;
  // Null until Show first needs a default map view.
  CMapView* m_Main = nullptr;
};

TEST_F(MapLabelsTest, StreetsAddressesAndSettlementsFindTheirLayers) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CTable* streets = Layer(u"STR", u"CStreet");
  // Layers are found by table name, so this spelling has to stay as it is for settlement names to
  // appear in street labels.
  CTable* settlements = Layer(u"Settlments", u"CSettlement");
  CTable* houses = Layer(u"HOUSES", u"CAddress");
  CStreet* main = Street(streets, 1, u"Main", u"Old Town");
  CStreet* plain = Street(streets, 2, u"Elm", u"");
  auto* inTown = Street<CStreetEx>(streets, 3, u"Shore");
  inTown->SetSettlementID(10);
  auto* inNameless = Street<CStreetEx>(streets, 4, u"Quay");
  // Settlement 11 exists but has an empty name, and 99 below matches no settlement. In both cases
  // the street's label is its own name, with no leading space.
  inNameless->SetSettlementID(11);
  auto* inNowhere = Street<CStreetEx>(streets, 5, u"Dune");
  inNowhere->SetSettlementID(99);
  CSettlement* town = Settlement(settlements, 10, u"Port");
  Settlement(settlements, 11, u"");
  CAddress* onMain = Address(houses, main, 1, u"12\u0410/5");
  CAddress* onTown = Address(houses, inTown, 3, u"7");
  // Neither 42 nor -3 is the id of a street in the layer, so the label falls back to the number
  // alone and still counts as answered.
  CAddress* lost = Address(houses, nullptr, 42, u"3");
  CAddress* negative = Address(houses, nullptr, -3, u"8");
  // The index is set after the records are appended, and it has to cover those already in the
  // table. Streets and settlements are found by id through it.
  streets->SetIndex(u"m_ID");
  settlements->SetIndex(u"m_ID");
  Commit();

  const struct {
    CAnyObject* record;
    const char* label;
  } cases[] = {
      {main, "Main (Old Town)"},     {plain, "Elm"},
      {inTown, "Port Shore"},        {inNameless, "Quay"},
      {inNowhere, "Dune"},           {town, "Port (Central - North)"},
      {onMain, "Main (Old Town) 12\u0410/5"}, {onTown, "Port Shore 7"},
      {lost, "3"},                   {negative, "8"},
  };
  // An address label is the street's whole label followed by the number, so the zone and the
  // settlement name carry over: "Port Shore" becomes "Port Shore 7".
  for (const auto& c : cases) EXPECT_EQ(Label(c.record), c.label);
}

TEST_F(MapLabelsTest, SettlementLabelsByKind) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CTable* settlements = Layer(u"Settlments", u"CSettlement");
  CSettlement* city = Settlement(settlements, 1, u"Lviv", CSettlement::kNameOnly);
  CSettlement* village = Settlement(settlements, 2, u"Sokal");
  CSettlement* noRegion = Settlement(settlements, 3, u"Belz");
  // The records are changed after they were appended; the label is made from the fields as they
  // are when it is asked for.
  noRegion->GetRegion().SetBuffer(u"");
  CSettlement* bare = Settlement(settlements, 4, u"Uhniv");
  bare->GetRegion().SetBuffer(u"");
  bare->GetDistrict().SetBuffer(u"");
  EXPECT_EQ(Label(city), "Lviv");
  EXPECT_EQ(Label(village), "Sokal (Central - North)");
  // The dash appears only between two parts: without the region "(Central - North)" becomes
  // "(Central)".
  EXPECT_EQ(Label(noRegion), "Belz (Central)");
  EXPECT_EQ(Label(bare), "Uhniv ()");
}

// A map whose street layer is "STREETS", and one without index "m_ID": the longer
// name is found, and without the index the number or the street name stands alone.
TEST_F(MapLabelsTest, TheLongLayerNameAndLayersWithoutIndex) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CTable* streets = Layer(u"STREETS", u"CStreet");
  CTable* settlements = Layer(u"Settlments", u"CSettlement");
  CTable* houses = Layer(u"HOUSES", u"CAddress");
  CStreet* main = Street(streets, 1, u"Main");
  auto* ex = Street<CStreetEx>(streets, 2, u"Shore");
  ex->SetSettlementID(10);
  Settlement(settlements, 10, u"Port");
  CAddress* house = Address(houses, main, 1, u"4");
  Commit();
  // The street is in the layer but cannot be found by id without the index, so the number stands
  // alone.
  EXPECT_EQ(Label(house), "4");
  EXPECT_EQ(Label(ex), "Shore");
  // Setting the index on filled tables is enough for the next label to find the street and the
  // settlement. The earlier failed lookup must not be remembered.
  streets->SetIndex(u"m_ID");
  settlements->SetIndex(u"m_ID");
  EXPECT_EQ(Label(house), "Main 4");
  EXPECT_EQ(Label(ex), "Port Shore");
}

TEST_F(MapLabelsTest, WithoutAStreetLayerAnAddressHasNoLabel) {
  CTransactor scope(Client()->GetDefaultTransaction());
  CTable* houses = Layer(u"HOUSES", u"CAddress");
  CAddress* house = Address(houses, nullptr, 1, u"4");
  // A street table that no map view shows is no street layer.
  Table(u"STR", u"CStreet");
  Commit();
  // With no street layer at all the address refuses and leaves the text alone, unlike the case of
  // a layer that lacks the street, where it answers with the number.
  EXPECT_EQ(Label(house), "false (unchanged)");
  // Shown, it is one; the house's street is not in it, so the number stands alone.
  Layer(u"STREETS", u"CStreet");
  EXPECT_EQ(Label(house), "4");
}

// The layers are found in any map view of the package, in a sublayer view too, by
// their table names without regard to case.
TEST_F(MapLabelsTest, LayersAreFoundThroughEveryMapViewAndSublayerView) {
  CTransactor scope(Client()->GetDefaultTransaction());
  // The first map view holds neither streets nor settlements, so the search has to go on to the
  // next one.
  Show(Table(u"DISTRICTS", u"CDistrict"), Map(u"Overview"));
  CMapView* city = Map(u"City");
  CLayerView* roads = Show(Table(u"ROADS", u"CHighways"), city);
  CTable* streets = Table(u"str", u"CStreet");
  auto* below = Make<CLayerView>(u"CLayerView");
  below->SetLayer(streets);
  // The street table is reachable only as a sublayer of the roads view, so looking at the top
  // layer views alone would miss it.
  roads->GetSublayers()->Append(below);
  CTable* settlements = Table(u"SETTLMENTS", u"CSettlement");
  Show(settlements, city);
  // The houses are in no map view. An address finds its street layer all the same, so its own
  // table need not be shown.
  CTable* houses = Table(u"HOUSES", u"CAddress");
  auto* shore = Street<CStreetEx>(streets, 3, u"Shore");
  shore->SetSettlementID(10);
  Settlement(settlements, 10, u"Port");
  CAddress* house = Address(houses, shore, 3, u"7");
  streets->SetIndex(u"m_ID");
  settlements->SetIndex(u"m_ID");
  Commit();
  EXPECT_EQ(Label(shore), "Port Shore");
  EXPECT_EQ(Label(house), "Port Shore 7");
}

// --- stored and read back by a fresh process ---

std::string Describe(CDatabase* map) {
  // A missing database, package or table ends in the text "no layers" instead of a null access, so
  // the reading process can still report what went wrong.
  CPackage* maps = map ? map->GetObjectPackage()->GetPackage(CString(u"Basic Maps"), false) : nullptr;
  CTable* streets = maps ? FindTable(maps, u"STR") : nullptr;
  CTable* roads = maps ? FindTable(maps, u"ROADS") : nullptr;
  if (!streets || !roads) return "no layers";
  std::string out;
  for (uint32_t i = 0; i < streets->GetRecords()->GetCount(); ++i) {
    auto* street = dynamic_cast<CStreet*>(streets->GetRecords()->DoGetInstance(i));
    if (!street) return "not a street";
    out += Label(street) + ":";
    // Sorting first makes the report independent of the order in which the addresses were added.
    street->SortAddresses();
    for (uint32_t k = 0; k < static_cast<uint32_t>(street->GetAddressCount()); ++k) {
      CAddress* a = street->GetAddress(k);
      CString number;
      // The number is read from this street, so one corner house appears as "12А/5" under street 1
      // and as "5/12А" under street 2.
      a->GetNumber(street->GetID(), number);
      out += " " + Text(number) + "=" + std::to_string(a->GetX()) + "," + std::to_string(a->GetY());
    }
    // Street 1 has 2 and 12, both even. Street 2 has 4 and the corner house's 5, so it counts one.
    out += " even " + std::to_string(street->GetEvenAddressCount()) + ";";
  }
  auto* highway = dynamic_cast<CHighways*>(roads->GetRecords()->DoGetInstance(0));
  if (!highway) return "no highway";
  out += " " + Text(highway->GetNumber()) + "/" + Text(highway->GetInternationalNumber());
  return out;
}

// Body of the child process in the exit test. It connects with a client of its own, so nothing
// from the parent's fixture is used, and it never returns to the test.
[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false))
    report = Describe(client->GetServer()->GetDatabase(CString(kMap)));
  client->Disconnect();
  delete client;
  // EXPECT_EXIT matches against stderr. The brackets mark both ends of the report, so extra text
  // inside it cannot pass as a match.
  std::fprintf(stderr, "[%s]\n", report.c_str());
  // The exit code is 0 even without a connection; the report text is what tells success from
  // failure.
  std::exit(0);
}

TEST_F(MapLabelsTest, RecordsReadBackInAFreshProcess) {
  std::string expected;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CTable* streets = Layer(u"STR", u"CStreet");
    CTable* houses = Layer(u"HOUSES", u"CAddress");
    CTable* roads = Layer(u"ROADS", u"CHighways");
    CStreet* main = Street(streets, 1, u"Main", u"Old Town");
    CStreet* side = Street(streets, 2, u"Elm");
    CAddress* corner = Address(houses, main, 1, u"12\u0410/5");
    // Replaces the streets (1, 0) given by the helper. Together with the append to the second
    // street below, one address record is then held in the lists of both streets.
    corner->SetStreets(1, 2);
    corner->SetValue(-30000, 250);
    side->GetAddresses()->DoAppend(corner);
    Address(houses, main, 1, u"2")->SetValue(7, 8);
    Address(houses, side, 2, u"4")->SetValue(9, 10);
    auto* highway = Make<CHighways>(u"CHighways");
    highway->GetNumber().SetBuffer(u"M05");
    highway->GetInternationalNumber().SetBuffer(u"E95");
    roads->AppendRecord(highway, false, false);
    streets->SetIndex(u"m_ID");
    Commit();
    // The report is taken in the writing process first, so the literal below checks the records as
    // made, and the child's report is then compared with the same string.
    expected = Describe(m_Database);
  }
  EXPECT_EQ(expected,
            "Main (Old Town): 2=7,8 12\u0410/5=-30000,250 even 2;Elm: 4=9,10 5/12\u0410=-30000,250 even 1; M05/E95");
  // The kernel here is stopped before the child connects, so the child's report comes from what
  // was stored.
  Stop();
  // The expected text contains parentheses, which a regular expression would read as a group, so
  // it goes through Literal.
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + testing::Literal(expected) + "\\]");
}

}  // namespace
}  // namespace gnx
