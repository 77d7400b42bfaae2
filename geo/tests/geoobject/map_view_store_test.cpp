// A map view committed to a map database and read back by a fresh process, and its
// cosmetic layer, named by the program and never stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Builds a map view in a running kernel, records it as one line of text, commits it, stops the
// kernel and lets a child process look it up again. Both sides go through Describe, so the two
// texts differ only where the stored form loses something. The child hands its text back on the
// standard error, where the death test matches it.
constexpr char16_t kMap[] = u"map";

std::string Text(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

// What a map view holds, stored or not.
std::string Describe(CMapView* map) {
  // Bounds show only the least x and greatest y, so (-100, -200, 300, 400) prints as "-100..400";
  // doubles print with six decimals, 0.002 as "0.002000". The cosmetic layer is queried with
  // HasCosmeticLayer because GetCosmeticLayer would create it and change the answer.
  std::string s = Text(map->GetName()) + "/" + Text(map->GetAlias()) + "/" + Text(map->GetDescription()) +
                  " type=" + std::to_string(map->GetType()) + " scale=" + std::to_string(map->GetMaxScale()) +
                  " bounds=" + std::to_string(map->GetBoundsRect().GetMinX()) + ".." +
                  std::to_string(map->GetBoundsRect().GetMaxY()) + " colour=" + std::to_string(map->GetSelectColor()) +
                  " interval=" + std::to_string(map->GetDrawInterval()) +
                  " cosmetic=" + (map->HasCosmeticLayer() ? "yes" : "no") + " metres=" +
                  (map->GetProjection().IsExist() ? std::to_string(map->GetProjection()->GetMetresInUnit()) : "none") +
                  " layers=";
  for (uint32_t i = 0; i < map->GetLayers().GetCount(); ++i) {
    // A view without a layer prints "?" and keeps its place in the list.
    CLayer* layer = map->GetLayers().GetAt(i)->GetLayer();
    s += (i ? "," : "") + (layer ? Text(*layer->GetName()) : std::string("?"));
  }
  CLayerView* edit = map->GetEditLayer();
  s += " edit=" + std::string(edit && edit->GetLayer() ? Text(*edit->GetLayer()->GetName()) : "none");
  s += " subs=" + std::to_string(map->GetSubMapViews().IsExist() ? map->GetSubMapViews()->GetCount() : 0);
  return s;
}

// The description of the map view "Main" of the map database and of its first
// sub-map, reported on the standard error by a fresh process.
[[noreturn]] void ReadBack() {
  // Held by pointer and deleted by hand, because std::exit runs no destructors of local objects.
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    // Lower case on purpose: the lookup ignores case, so this finds "Main".
    CMapView* found = map ? CMapView::FindMapView(map->GetObjectPackage(), u"main") : nullptr;
    report = found ? Describe(found) : "not found";
    if (found && found->GetSubMapViews().IsExist() && found->GetSubMapViews()->GetCount() > 0) {
      CMapView* sub = found->GetSubMapViews()->GetAt(0);
      // Compares pointers: the sub-map's stored reference must lead back to the very object found
      // above.
      report += " | basic=" + std::string(sub->GetBasicMap() == found ? "main" : "other") + " " + Describe(sub);
    }
  }
  // The report is already a plain string here, so no map object is touched after the connection
  // closes.
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  // The code is 0 even when the lookup fails; only the text, such as "not found", tells the cases
  // apart.
  std::exit(0);
}

class MapViewStoreTest : public testing::StartedKernelTest {
 protected:
  template <class T>
  T* Make(const char16_t* name) {
    // The cast is unchecked, so the name must be that of T's kernel class; an unknown name gives
    // null.
    CClass* c = Server()->FindClass(CString(name), true);
    return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
  }
};

TEST_F(MapViewStoreTest, AMapViewReadsBackInAFreshProcessWithoutItsCosmeticLayer) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* database = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(database, nullptr);
  CPtr<CMapView> map(Make<CMapView>(u"CMapView"));
  ASSERT_TRUE(map.IsExist());
  std::string expected;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    for (const char16_t* name : {u"ROADS", u"HOUSES"}) {
      CPtr<CLayer> layer(Make<CLayer>(u"CLayer"));
      layer->SetTableClass(Server()->FindClass(CString(u"CGeoPoint"), true), true);
      *layer->GetName() = name;
      CPtr<CLayerView> view(Make<CLayerView>(u"CLayerView"));
      view->SetLayer(layer.Get());
      map->AppendLayer(view.Get());
    }
    // Index 1 is the second view appended, hence "edit=HOUSES".
    map->SetEditLayer(map->GetLayers().GetAt(1));
    CPtr<CSimpleProjection> projection(Make<CSimpleProjection>(u"CSimpleProjection"));
    projection->SetMetresInUnit(2.5);
    map->GetProjection() = projection.Get();
    map->GetName() = u"Main";
    map->GetAlias() = u"Київ";
    map->GetDescription() = u"city";
    map->GetBoundsRect().SetValue(-100, -200, 300, 400, false);
    map->SetType(CMapView::mtCity);
    map->SetMaxScale(0.002);
    // The sub-map takes projection and bounds at creation, so both are set before this; with false
    // it gets no layers and keeps type 0.
    map->CreateSubMap(false)->GetName() = u"SchemeMap";
    // Made in memory, named by the program's string resource.
    EXPECT_FALSE(map->HasCosmeticLayer());
    CLayer* cosmetic = map->GetCosmeticLayer();
    ASSERT_NE(dynamic_cast<CCosmeticLayer*>(cosmetic), nullptr);
    EXPECT_EQ(map->GetCosmeticLayer(), cosmetic);
    EXPECT_EQ(Text(*cosmetic->GetName()), "Cosmetic layer");
    EXPECT_TRUE(cosmetic->IsGeoTypeMembers());
    // Taken after the cosmetic layer exists, so this text says "cosmetic=yes" while the child must
    // report "no".
    expected = Describe(map.Get());
    // Puts the map view among the package's objects, where FindMapView searches.
    database->GetObjectPackage()->GetObjects()->Append(map.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  EXPECT_EQ(expected,
            "Main/Київ/city type=1 scale=0.002000 bounds=-100..400 colour=255 interval=2.000000 cosmetic=yes "
            "metres=2.500000 layers=ROADS,HOUSES edit=HOUSES subs=1");
  // Gives up the test's reference while the kernel is still running.
  map = nullptr;
  Stop();
  // The pattern is a regular expression, so the literal brackets and bar are escaped.
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0),
              "\\[Main/Київ/city type=1 scale=0.002000 bounds=-100..400 colour=255 interval=2.000000 cosmetic=no "
              "metres=2.500000 layers=ROADS,HOUSES edit=HOUSES subs=1 \\| basic=main SchemeMap// type=0 "
              "scale=0.000000 bounds=-100..400 colour=255 interval=2.000000 cosmetic=no metres=2.500000 layers= "
              "edit=none subs=0\\]");
}

}  // namespace
}  // namespace gnx
