// Layers and layer views committed to a map database, read back by a fresh process: a
// layer of geometry values with its records, R-tree and selection; a view with its
// flags, tools and a sublayer view over its sublayer's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/subtable.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/address.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/sublayer.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// The test creates the database under this name and the fresh process looks it up by the same
// name.
constexpr char16_t kMap[] = u"map";

// Records, whether the index came back, and what a rectangle selects.
std::string Describe(CLayer* layer) {
  // The window spans 0 to 45 on both axes, so of points at 0, 10, 20 and so on along the diagonal
  // it takes in 0 to 40, five hits.
  CPtr<CRect> window(new CRect(0, 0, 45, 45));
  CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
  layer->SelectByRect(window.Get(), hits.Get(), CQueryContext::opIntersect);
  return "records=" + std::to_string(layer->GetCount()) + " index=" + (layer->GetGeoIndex() ? "yes" : "no") +
         " members=" + (layer->IsGeoTypeMembers() ? "yes" : "no") + " hits=" + std::to_string(hits->GetCount());
}

// Flags, the range, the layer and each sublayer view with its sublayer.
std::string DescribeView(CLayerView* view) {
  // The scale range is read from the view's whole tool set, not from a single tool. A view without
  // a layer prints "none", so a reference lost in storage shows up as a text difference.
  std::string s = "flags=" + std::to_string(view->GetFlags()) + " range=" +
                  std::to_string(view->GetTools()->GetMinScale()) + ".." +
                  std::to_string(view->GetTools()->GetMaxScale()) + " layer=" +
                  (view->GetLayer() ? std::to_string(view->GetLayer()->GetCount()) : "none");
  // The sublayer collection may not exist, so this is asked before anything is called through it.
  if (!view->GetSublayers().IsExist()) return s + " sublayers=none";
  s += " sublayers=" + std::to_string(view->GetSublayers()->GetCount());
  for (uint32_t i = 0; i < view->GetSublayers()->GetCount(); ++i) {
    CLayerView* sub = view->GetSublayers()->GetAt(i);
    // A sublayer view is expected to hold a CSublayer. With another layer, or none, the cast gives
    // null and the text says so.
    auto* sublayer = dynamic_cast<CSublayer*>(sub->GetLayer());
    s += " <" + (sublayer ? platform::ToUtf8(sublayer->GetName()->GetBuffer()) : std::string("no sublayer"));
    if (sublayer) s += " records=" + std::to_string(sublayer->GetCount());
    s += " range=" + std::to_string(sub->GetTools()->GetMinScale()) + ".." +
         std::to_string(sub->GetTools()->GetMaxScale()) + ">";
  }
  return s;
}

// The description of the first object of class T in the map database, reported on
// the standard error by a fresh process.
template <class T>
[[noreturn]] void ReadBack(std::string (*describe)(T*)) {
  // Runs in the child process that EXPECT_EXIT starts and connects with a client of its own.
  // Failures are reported as text as well, and the exit code is 0 either way, so the verdict rests
  // on the text the caller matches.
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    // A database that is not found leaves this null, which keeps the loop below from running and
    // ends in "not found".
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    T* found = nullptr;
    // The cast picks the first object of the wanted class, so objects of other classes appended
    // earlier are passed over.
    for (uint32_t i = 0; objects && !found && i < objects->GetCount(); ++i) found = dynamic_cast<T*>(objects->GetAt(i));
    report = found ? describe(found) : "not found";
  }
  // The description was taken while the client was still connected. The report is a plain string,
  // so it can be printed after the client is gone.
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

// The tests share one course: create the database, fill it inside a transactor scope, commit, drop
// the test's own pointers, stop the kernel, then let ReadBack look at the result in another
// process.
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
    // The block ends this scope before the commit that follows it.
    CTransactor scope(Client()->GetDefaultTransaction());
    layer->SetTableClass(pointClass, true);
    // Points on the diagonal every 10 units: 0 .. 40 lie in the window.
    for (int i = 0; i < 20; ++i) {
      CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
      point->SetValue(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10));
      layer->AppendRecord(point.Get());
    }
    // Called once the points are in, so the index has to cover 20 records that are already there.
    layer->SetGeoIndex();
    // Taken from the layer in memory before it is stored. The fresh process must later produce the
    // same text.
    expected = Describe(layer.Get());
    map->GetObjectPackage()->GetObjects()->Append(layer.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // Pins the text itself, since comparing the two processes alone would pass if both were wrong
  // alike. The table class is a geometry class, hence members=yes.
  EXPECT_EQ(expected, "records=20 index=yes members=yes hits=5");
  layer = nullptr;
  Stop();
  // The matcher takes a regular expression, so the brackets are escaped. They enclose the whole
  // report, which keeps a longer one from matching by a part of it.
  EXPECT_EXIT(ReadBack(&Describe), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

TEST_F(LayerStoreTest, AViewReadsBackWithItsSublayerViewsInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* layerClass = Server()->FindClass(CString(u"CLayer"), true);
  CClass* viewClass = Server()->FindClass(CString(u"CLayerView"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(layerClass && viewClass && pointClass);
  CPtr<CLayer> layer(static_cast<CLayer*>(layerClass->CreateInstance()));
  CPtr<CLayerView> view(static_cast<CLayerView*>(viewClass->CreateInstance()));
  std::string expected;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    layer->SetTableClass(pointClass, true);
    *layer->GetName() = u"ROADS";
    // Six points at x = 0 to 50, all on y = 0, at positions 0 to 5.
    for (int i = 0; i < 6; ++i) {
      CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
      point->SetValue(static_cast<TCoord>(i * 10), 0);
      layer->AppendRecord(point.Get());
    }
    view->SetLayer(layer.Get());
    // The range is set on the point tool, with the tool set passed along. DescribeView reads it
    // back from the set as 10..100.
    CGeoTool* tool = view->GetTools()->GetTool(CGeoTools::kPoint, true);
    tool->SetMinScale(10, view->GetTools());
    tool->SetMaxScale(100, view->GetTools());
    view->SetVisible(true);
    view->SetType(0x81);
    CFilter* filter = layer->CreateFilter(false);
    // Bits stand for record positions: 1 and 4 leave two of the six records in the sublayer.
    filter->GetBitset().SetBit(1, true);
    filter->GetBitset().SetBit(4, true);
    filter->ResetIndex();
    ASSERT_NE(view->CreateSublayer(layer->CreateSubtable(filter, true)), nullptr);
    expected = DescribeView(view.Get());
    // The layer goes in before the view, and ReadBack passes over it when it looks for a
    // CLayerView.
    map->GetObjectPackage()->GetObjects()->Append(layer.Get());
    map->GetObjectPackage()->GetObjects()->Append(view.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // The flags are 0x81000001 read as a signed number: the type 0x81 fills the top byte and the
  // lowest bit is set. The sublayer is named after its layer with 0 added, and its view shows the
  // parent's range although the test sets none on it.
  EXPECT_EQ(expected, "flags=-2130706431 range=10..100 layer=6 sublayers=1 <ROADS0 records=2 range=10..100>");
  layer = nullptr;
  view = nullptr;
  Stop();
  EXPECT_EXIT(ReadBack(&DescribeView), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

// The pixels a layer's points leave on a 64 x 64 surface, as "x,y" in row order.
class CPointPicture {
 public:
  CPointPicture() {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kSize;
    // A negative height makes the rows run from the top down, so pixel x,y is at y * kSize + x. At
    // 32 bits a pixel the rows need no padding.
    h.biHeight = -kSize;
    h.biPlanes = 1;
    h.biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &m_Bits, 0, 0);
    // The object selected before is kept, because the destructor must put it back: a bitmap still
    // selected into a device context cannot be deleted.
    m_Before = SelectObject(m_Dc, m_Surface);
    m_Canvas = new CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
  }
  ~CPointPicture() {
    // The order matters: the canvas lets go of the device first, then the surface is deselected
    // and deleted, and the device context goes last.
    m_Canvas->Release(false);
    SelectObject(m_Dc, m_Before);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
  }
  std::string Draw(CLayer* layer) {
    // Clearing to white removes the previous picture, so what is found afterwards comes from this
    // draw alone.
    PatBlt(m_Dc, 0, 0, kSize, kSize, WHITENESS);
    layer->DoPaint(m_Canvas.Get(), nullptr);
    std::string out;
    const auto* p = static_cast<const uint32_t*>(m_Bits);
    // The mask drops the top byte, which carries no colour in this format. Records drawn on the
    // same pixel are listed once.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if ((p[y * kSize + x] & 0xFFFFFF) != 0xFFFFFF) out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y);
    return out;
  }

 private:
  static constexpr int kSize = 64;
  HDC m_Dc = 0;
  HBITMAP m_Surface = 0;
  HGDIOBJ m_Before = 0;
  void* m_Bits = nullptr;
  CPtr<CCanvas> m_Canvas;
};

// A redraw keeps the records it resolved (and an address the geometry it stands for):
// read back by a fresh process, the layer is drawn, drawn again, and drawn after an
// element of its array and an address's geometry were changed in place; each picture
// is what the records then hold.
std::string DrawnAfterChanges(CLayer* layer) {
  CPointPicture picture;
  // Nothing changes between these two draws, so both must give the same picture.
  std::string report = picture.Draw(layer) + " | " + picture.Draw(layer);
  auto* records = dynamic_cast<CAnyArray*>(layer->GetRecords());
  CAddress* address = nullptr;
  for (uint32_t i = 0; records && !address && i < records->GetCount(); ++i)
    address = dynamic_cast<CAddress*>(records->DoGetInstance(i));
  // Without a record array the loop above does not run, so the address stays null too.
  if (!records || !address) return "no records or no address";
  {
    CTransactor scope(CAnyObject::GetClient()->GetDefaultTransaction());
    // Position 0 now holds the point at 20,20, so 10,10 must vanish from the next picture.
    records->DoSetInstance(0, records->DoGetInstance(1));  // the first point leaves, the second is there twice
    CPtr<CGeoPoint> moved(new CGeoPoint);
    moved->SetValue(50, 50);
    // The address object itself stays in the array and only its geometry is exchanged. Its mark
    // must move from 40,40 to 50,50.
    address->GetGeo() = moved.Get();
    report += " | " + picture.Draw(layer);
  }
  return report;
}

TEST_F(LayerStoreTest, ARedrawFollowsRecordsAndAddressGeometriesChangedSinceTheLastOne) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* layerClass = Server()->FindClass(CString(u"CLayer"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  CClass* addressClass = Server()->FindClass(CString(u"CAddress"), true);
  ASSERT_TRUE(layerClass && pointClass && addressClass);
  CPtr<CLayer> layer(static_cast<CLayer*>(layerClass->CreateInstance()));
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    layer->SetTableClass(pointClass, true);
    // The points take positions 0 to 2 and the address position 3. DrawnAfterChanges relies on the
    // first two being plain points.
    for (int i = 1; i <= 3; ++i) {
      CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
      point->SetValue(static_cast<TCoord>(i * 10), static_cast<TCoord>(i * 10));
      layer->AppendRecord(point.Get());
    }
    // An address drawn where its geometry stands, not at its own point.
    CPtr<CAddress> address(static_cast<CAddress*>(addressClass->CreateInstance()));
    // If the address were drawn at its own point, the picture would show 5,40 instead of 40,40.
    address->SetValue(5, 40);
    CPtr<CGeoPoint> place(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
    place->SetValue(40, 40);
    address->GetGeo() = place.Get();
    layer->AppendRecord(address.Get());
    map->GetObjectPackage()->GetObjects()->Append(place.Get());
    map->GetObjectPackage()->GetObjects()->Append(layer.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  layer = nullptr;
  Stop();
  // The bars between the three pictures are escaped, as a bare one would mean alternatives in the
  // expression.
  EXPECT_EXIT(ReadBack(&DrawnAfterChanges), ::testing::ExitedWithCode(0),
              "\\[10,10 20,20 30,30 40,40 \\| 10,10 20,20 30,30 40,40 \\| 20,20 30,30 50,50\\]");
}

}  // namespace
}  // namespace gnx
