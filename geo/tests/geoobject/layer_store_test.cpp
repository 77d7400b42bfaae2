// A layer of geometry values committed to a map database with its R-tree, read back by
// a fresh process that finds the records, the index and the same selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/geo_index.h"
#include "gnx/geo_point.h"
#include "gnx/layer.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/rect.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";

// Records, whether the index came back, and what a rectangle selects.
std::string Describe(CLayer* layer) {
  CPtr<CRect> window(new CRect(0, 0, 45, 45));
  CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
  layer->SelectByRect(window.Get(), hits.Get(), CQueryContext::opIntersect);
  return "records=" + std::to_string(layer->GetCount()) + " index=" + (layer->GetGeoIndex() ? "yes" : "no") +
         " members=" + (layer->IsGeoTypeMembers() ? "yes" : "no") + " hits=" + std::to_string(hits->GetCount());
}

[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    auto* layer = objects && objects->GetCount() ? dynamic_cast<CLayer*>(objects->GetAt(0)) : nullptr;
    report = layer ? Describe(layer) : "no layer";
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class LayerStoreTest : public testing::StartedKernelTest {};

TEST_F(LayerStoreTest, ALayerReadsBackWithItsIndexInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* layerClass = Server()->FindClass(CString(u"CLayer"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(layerClass && pointClass);
  CPtr<CLayer> layer(static_cast<CLayer*>(layerClass->CreateInstance()));
  std::string expected;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    layer->SetTableClass(pointClass, true);
    // Points on the diagonal every 10 units: 0 .. 40 lie in the window.
    for (int i = 0; i < 20; ++i) {
      CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
      point->SetValue(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10));
      layer->AppendRecord(point.Get());
    }
    layer->SetGeoIndex();
    expected = Describe(layer.Get());
    map->GetObjectPackage()->GetObjects()->Append(layer.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  EXPECT_EQ(expected, "records=20 index=yes members=yes hits=5");
  layer = nullptr;
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace
}  // namespace gnx
