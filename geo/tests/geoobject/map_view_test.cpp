// Map views: the layer list under its sinks, lookups by name and alias, sub-maps and
// clones, the maximum scale, the scaler's set-up, progressive copies while painting,
// the depth-first walk and the stored form.
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/package.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/exception.h"
#include "gnxsys/time_source.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

std::string NameOf(CLayerView* view) {
  if (!view) return "null";
  CTable* table = view->GetTable();
  return table ? platform::ToUtf8(table->GetName()->GetBuffer()) : "?";
}

// Logs what a map view tells it ("a append R"); may refuse edit layers.
class RecordingSink : public CMapViewEvent {
 public:
  RecordingSink(std::string name, std::vector<std::string>* log) : m_Name(std::move(name)), m_Log(log) {}
  ~RecordingSink() = default;
  void OnAppendLayer(CLayerView* view) override { Log("append " + NameOf(view)); }
  void OnRemoveLayer(CLayerView* view) override { Log("remove " + NameOf(view)); }
  bool OnSetEditLayer(CLayerView* view) override {
    Log("edit " + NameOf(view));
    return m_Agree;
  }
  void OnCreateSubMap(CMapView* map, CMapView* sub) override {
    Log(std::string("sub ") + (sub->GetBasicMap() == map ? "of map" : "elsewhere"));
  }
  bool m_Agree = true;

 private:
  void Log(const std::string& what) { m_Log->push_back(m_Name + " " + what); }
  std::string m_Name;
  std::vector<std::string>* m_Log;
};

class MapViewTest : public LayerFixture {
 protected:
  // A layer view of a new layer of that table name.
  CLayerView* View(const char16_t* table) {
    CLayer* layer = NewLayer();
    *layer->GetName() = table;
    CLayerView* view = Keep(new CLayerView);
    view->SetLayer(layer);
    return view;
  }
  CMapView* Map(std::vector<CLayerView*> views) {
    CMapView* map = Keep(new CMapView);
    for (CLayerView* view : views) map->AppendLayer(view);
    return map;
  }
  static std::string Names(CMapView* map) {
    std::string s;
    for (uint32_t i = 0; i < map->GetLayers().GetCount(); ++i)
      s += (s.empty() ? "" : " ") + NameOf(map->GetLayers().GetAt(i));
    return s;
  }
  static std::string Joined(const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& line : log) s += (s.empty() ? "" : ", ") + line;
    return s;
  }
};

TEST_F(MapViewTest, ListEditsReachTheSinksInTheirOrderAndARefusalKeepsTheEditLayer) {
  std::vector<std::string> log;
  RecordingSink a("a", &log), b("b", &log);
  // On the stack: its sink list goes with it.
  CMapView view;
  CMapView* map = &view;
  map->AttachEvent(&a);
  map->AttachEvent(&b);
  CLayerView *r = View(u"R"), *s = View(u"S");
  map->AppendLayer(r);
  map->AppendLayer(s);
  map->AppendLayer(r);  // present already: neither added nor told
  EXPECT_EQ(Names(map), "R S");
  EXPECT_EQ(Joined(log), "b append R, a append R, b append S, a append S");

  // The edit layer is asked of the first attached first.
  log.clear();
  EXPECT_TRUE(map->SetEditLayer(s));
  EXPECT_TRUE(map->SetEditLayer(s));
  EXPECT_EQ(map->GetEditLayer(), s);
  EXPECT_EQ(Joined(log), "a edit S, b edit S");

  // Removing the edit layer first clears it; a refusal keeps both list and edit layer,
  // and the first refusal ends the asking.
  log.clear();
  b.m_Agree = false;
  map->RemoveLayer(s);
  a.m_Agree = false;
  EXPECT_FALSE(map->SetEditLayer(r));
  EXPECT_EQ(Names(map), "R S");
  EXPECT_EQ(map->GetEditLayer(), s);
  EXPECT_EQ(Joined(log), "a edit null, b edit null, a edit R");

  log.clear();
  map->RemoveLayer(r);
  map->RemoveLayer(r);  // absent: nothing
  EXPECT_EQ(Names(map), "S");
  EXPECT_EQ(Joined(log), "b remove R, a remove R");

  // Clearing the list asks about the edit layer but goes on when refused.
  log.clear();
  map->DetachEvent(&b);
  map->RemoveAllLayer();
  EXPECT_EQ(Names(map), "");
  EXPECT_EQ(Joined(log), "a edit null, a remove null");
  a.m_Agree = true;
  map->RemoveAllLayer();
  EXPECT_EQ(map->GetEditLayer(), nullptr);
}

TEST_F(MapViewTest, ReplaceLayerMovesOneViewWithinTheList) {
  const struct {
    uint32_t from, to;
    bool moved;
    const char* order;
  } cases[] = {{0, 2, true, "B C A"}, {2, 0, true, "C A B"}, {1, 1, true, "A B C"},
               {3, 0, false, "A B C"}, {0, 3, false, "A B C"}};
  for (const auto& c : cases) {
    CMapView* map = Map({View(u"A"), View(u"B"), View(u"C")});
    EXPECT_EQ(map->ReplaceLayer(c.from, c.to), c.moved) << c.from << " " << c.to;
    EXPECT_EQ(Names(map), c.order) << c.from << " " << c.to;
  }
}

TEST_F(MapViewTest, LayersAreFoundByTableNameOrAliasDepthFirstFromTheStart) {
  // X (sublayer views "y" and "X"), Y, Z with alias "Roads".
  CLayerView *x = View(u"X"), *y = View(u"Y"), *z = View(u"Z");
  CLayerView *xy = View(u"y"), *xx = View(u"X");
  x->GetSublayers()->Append(xy);
  x->GetSublayers()->Append(xx);
  z->SetAlias(CString(u"Roads"), -1);
  CMapView* map = Map({x, y, z});
  const struct {
    const char16_t* name;
    int32_t start;
    bool sublayers, byAlias;
    CLayerView* found;
  } cases[] = {
      {u"x", 0, true, false, x},       // the view's own table wins over its sublayers
      {u"Y", 0, true, false, xy},      // a sublayer of an earlier view comes first
      {u"Y", 0, false, false, y},      // without sublayers
      {u"Y", 1, true, false, y},       // from the start given
      {u"y", 2, true, false, nullptr},
      {u"Z", 3, true, false, nullptr},  // a start beyond the list
      {u"z", 0, true, true, nullptr},   // by alias, the table name does not count
      {u"ROADS", 0, true, true, z},
      {u"W", 0, true, false, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map->FindLayer(c.name, c.start, c.sublayers, c.byAlias), c.found)
        << platform::ToUtf8(c.name) << " " << c.start << c.sublayers << c.byAlias;
}

TEST_F(MapViewTest, PackagesAreSearchedForMapViewsAndTheirLayersInOrder) {
  CPackage* package = Keep(new CPackage);
  CMapView* first = Map({View(u"A")});
  CMapView* second = Map({View(u"B"), View(u"STREETS")});
  CMapView* third = Map({View(u"Streets")});
  first->GetName() = u"Main";
  second->GetName() = u"main";
  third->GetName() = u"Other";
  package->GetObjects()->Append(View(u"STREETS"));  // a layer view outside any map view
  for (CMapView* map : {first, second, third}) package->GetObjects()->Append(map);

  EXPECT_EQ(CMapView::FindMapView(package, u"MAIN"), first);
  EXPECT_EQ(CMapView::FindMapView(package, u"other"), third);
  EXPECT_EQ(CMapView::FindMapView(package, u"none"), nullptr);
  EXPECT_EQ(CMapView::FindMapView(nullptr, u"Main"), nullptr);
  EXPECT_EQ(CLayerView::FindLayer(package, u"streets"), second->GetLayers().GetAt(1));
  EXPECT_EQ(CLayerView::FindLayer(package, u"a"), first->GetLayers().GetAt(0));
  EXPECT_EQ(CLayerView::FindLayer(package, u"none"), nullptr);
  EXPECT_EQ(CLayerView::FindLayer(nullptr, u"a"), nullptr);
}

TEST_F(MapViewTest, SubMapsAndClonesCopyWhatTheyShould) {
  std::vector<std::string> log;
  RecordingSink a("a", &log), b("b", &log);
  CMapView view;
  CMapView* map = &view;
  map->AppendLayer(View(u"A"));
  map->AppendLayer(View(u"B"));
  CSimpleProjection* projection = Keep(new CSimpleProjection);
  map->GetProjection() = projection;
  map->GetBoundsRect().SetValue(1, 2, 300, 400, false);
  map->GetName() = u"Main";
  map->SetType(CMapView::mtCountry);
  map->SetMaxScale(0.25);
  map->SetEditLayer(map->GetLayers().GetAt(0));
  map->AttachEvent(&a);
  map->AttachEvent(&b);

  CMapView* part = map->CreateSubMap(false);
  CMapView* full = map->CreateSubMap(true);
  EXPECT_EQ(Joined(log), "b sub of map, a sub of map, b sub of map, a sub of map");
  ASSERT_TRUE(map->GetSubMapViews().IsExist());
  ASSERT_EQ(map->GetSubMapViews()->GetCount(), 2u);
  EXPECT_EQ(map->GetSubMapViews()->GetAt(0), part);
  EXPECT_EQ(map->GetSubMapViews()->GetAt(1), full);
  for (CMapView* sub : {part, full}) {
    EXPECT_EQ(sub->GetBasicMap(), map);
    EXPECT_EQ(sub->GetProjection(), projection);
    EXPECT_EQ(sub->GetBoundsRect().GetMaxY(), 400);
    EXPECT_EQ(sub->GetSelectColor(), 255u);
    EXPECT_TRUE(sub->GetName().IsEmpty());
    EXPECT_EQ(sub->GetMaxScale(), 0.0);
    EXPECT_EQ(sub->GetEditLayer(), nullptr);
    EXPECT_FALSE(sub->GetSubMapViews().IsExist());
  }
  EXPECT_EQ(Names(part), "");
  EXPECT_EQ(part->GetType(), CMapView::mtNone);
  // The full one is a clone: new views of the same layers, and the type.
  EXPECT_EQ(Names(full), "A B");
  EXPECT_NE(full->GetLayers().GetAt(0), map->GetLayers().GetAt(0));
  EXPECT_EQ(full->GetType(), CMapView::mtCountry);

  // A clone into a given map view appends after its own; not into another class.
  CMapView* target = Map({View(u"T")});
  EXPECT_EQ(map->Clone(target), target);
  EXPECT_EQ(Names(target), "T A B");
  EXPECT_FALSE(target->GetBasicMap().IsExist());
  EXPECT_EQ(map->Clone(View(u"V")), nullptr);
}

TEST_F(MapViewTest, MaxScaleAndTypeStoreOnlyChanges) {
  CMapView* map = Map({});
  const struct {
    double set, answer, stored;
  } steps[] = {{-1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.002, 0.0, 0.002}, {0.002, 0.002, 0.002},
               {0.004, 0.002, 0.004}, {-1.0, 0.0, 0.004}};
  for (const auto& s : steps) {
    EXPECT_EQ(map->SetMaxScale(s.set), s.answer) << s.set;
    EXPECT_EQ(map->GetMaxScale(), s.stored) << s.set;
  }
  map->SetType(CMapView::mtRegion);
  EXPECT_EQ(map->GetType(), CMapView::mtRegion);
  EXPECT_EQ(map->GetDrawInterval(), 2.0);
}

// The walk over L {A, B {B1, B2}}, C and over L {B {B1 {X}}, A}: each view before its
// sublayer views, those before the next sibling, however deep.
TEST_F(MapViewTest, TheWalkIsDepthFirstWithEachViewBeforeItsSublayers) {
  auto tree = [&](CLayerView* parent, std::vector<CLayerView*> children) {
    for (CLayerView* child : children) parent->GetSublayers()->Append(child);
    return parent;
  };
  CMapView* flat = Map({tree(View(u"L"), {View(u"A"), tree(View(u"B"), {View(u"B1"), View(u"B2")})}), View(u"C")});
  CMapView* deep = Map({tree(View(u"L"), {tree(View(u"B"), {tree(View(u"B1"), {View(u"X")})}), View(u"A")})});
  const struct {
    CMapView* map;
    const char* walk;
  } cases[] = {{flat, "L A B B1 B2 C"}, {deep, "L B B1 X A"}, {Map({}), ""}};
  for (const auto& c : cases) {
    CMapView::TLayerIterator it;
    std::string walk;
    // A new iterator starts at the first view.
    for (CLayerView* view = c.map->GetNextLayer(it); view; view = c.map->GetNextLayer(it))
      walk += (walk.empty() ? "" : " ") + NameOf(view);
    EXPECT_EQ(walk, c.walk);
    EXPECT_EQ(c.map->GetNextLayer(it), nullptr);  // stays at the end
    CLayerView* first = c.map->GetFirstLayer(it);
    EXPECT_EQ(NameOf(first), *c.walk ? std::string(c.walk).substr(0, 1) : "null");
  }
}

// A layer view whose drawing takes the given seconds on the fixed clock; it notes
// whether the window surface received a copy since the view before, and clears it.
class TimedView : public CLayerView {
 public:
  bool DoPaint(CCanvas*, TDrawParams* params) override {
    m_Log->push_back(std::string(m_Window[48 * 64 + 15] == 0 ? "copied " : "") +
                     (params->m_PendingRecords ? "pending" : "fresh"));
    std::fill(m_Window, m_Window + 64 * 64, 0xFFFFFFu);
    m_Clock->Advance(static_cast<int64_t>(m_Seconds * 1e7));
    params->m_PendingRecords = reinterpret_cast<CBitset*>(this);  // the map view clears it
    return true;
  }
  double m_Seconds = 0;
  gnxsys::CFixedClock* m_Clock = nullptr;
  uint32_t* m_Window = nullptr;
  std::vector<std::string>* m_Log = nullptr;
};

// One map unit is one pixel, y up on a 64-pixel surface.
class FlipScaler : public CScaler {
 public:
  void MapToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) override {
    sx = x;
    sy = 63 - y;
  }
  using CScaler::MapToScreen;
};

class MapViewPaintTest : public MapViewTest {
 protected:
  struct TSurface {
    uint32_t dc = 0, bitmap = 0, previous = 0;
    uint32_t* bits = nullptr;
  };
  void SetUp() override {
    MapViewTest::SetUp();
    gnxsys::SetClock(&m_Clock);
    for (TSurface* s : {&m_Drawing, &m_Window}) {
      BITMAPINFOHEADER h{};
      h.biSize = sizeof(h);
      h.biWidth = 64;
      h.biHeight = -64;
      h.biPlanes = 1;
      h.biBitCount = 32;
      void* bits = nullptr;
      s->dc = CreateCompatibleDC(0);
      s->bitmap = CreateDIBSection(s->dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, 0, 0);
      s->previous = SelectObject(s->dc, s->bitmap);
      s->bits = static_cast<uint32_t*>(bits);
      std::fill(s->bits, s->bits + 64 * 64, s == &m_Drawing ? 0u : 0xFFFFFFu);
    }
    m_DrawingCanvas = Keep(new CCanvas);
    m_DrawingCanvas->AttachToDevice(m_Drawing.dc, false, false, false);
    m_DrawingCanvas->SetScaler(Keep(new FlipScaler));
    m_WindowCanvas = Keep(new CCanvas);
    m_WindowCanvas->AttachToDevice(m_Window.dc, false, false, false);
  }
  void TearDown() override {
    m_DrawingCanvas->SetScaler(nullptr);
    m_DrawingCanvas->Release(false);
    m_WindowCanvas->Release(false);
    for (TSurface* s : {&m_Drawing, &m_Window}) {
      SelectObject(s->dc, s->previous);
      DeleteObject(s->bitmap);
      DeleteDC(s->dc);
    }
    gnxsys::SetClock(nullptr);
    MapViewTest::TearDown();
  }
  TimedView* Timed(double seconds) {
    TimedView* view = Keep(new TimedView);
    view->m_Seconds = seconds;
    view->m_Clock = &m_Clock;
    view->m_Window = m_Window.bits;
    view->m_Log = &m_Log;
    return view;
  }

  gnxsys::CFixedClock m_Clock{0};
  TSurface m_Drawing, m_Window;
  CCanvas* m_DrawingCanvas = nullptr;
  CCanvas* m_WindowCanvas = nullptr;
  std::vector<std::string> m_Log;
};

TEST_F(MapViewPaintTest, ACopyFollowsALayerViewEndingMoreThanTwoSecondsAfterTheLast) {
  const struct {
    std::vector<double> seconds;
    const char* log;  // what each view found, then the window after the last
  } cases[] = {
      {{1.5, 1.0, 2.5, 0.5, 2.0}, "fresh, fresh, copied fresh, copied fresh, fresh, copied"},
      {{2.0, 0.0}, "fresh, fresh, "},  // 2.0 exactly is not more
      {{0.5, 0.5}, "fresh, fresh, "},
  };
  for (const auto& c : cases) {
    std::vector<CLayerView*> views;
    for (double s : c.seconds) views.push_back(Timed(s));
    CMapView* map = Map(views);
    CRect rect(10, 10, 20, 20);
    TDrawParams params;
    params.m_Canvas = m_WindowCanvas;
    params.m_Rect = &rect;
    m_Log.clear();
    std::fill(m_Window.bits, m_Window.bits + 64 * 64, 0xFFFFFFu);
    EXPECT_TRUE(map->DoPaint(m_DrawingCanvas, &params));
    m_Log.push_back(m_Window.bits[48 * 64 + 15] == 0 ? "copied" : "");
    EXPECT_EQ(Joined(m_Log), c.log);
  }
  // The copy is the screen box of the query rectangle, both edges in.
  CMapView* map = Map({Timed(3.0)});
  CRect rect(10, 10, 20, 20);
  TDrawParams params;
  params.m_Canvas = m_WindowCanvas;
  params.m_Rect = &rect;
  map->DoPaint(m_DrawingCanvas, &params);
  std::string inside;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 43}, {20, 53}, {9, 48}, {21, 48}, {15, 42}, {15, 54}})
    inside += m_Window.bits[y * 64 + x] == 0 ? '1' : '0';
  EXPECT_EQ(inside, "110000");
  // Nothing to paint: true, and so is labelling.
  EXPECT_TRUE(Map({})->DoPaint(m_DrawingCanvas, &params));
  EXPECT_TRUE(Map({})->DoSign(m_DrawingCanvas, &params));
}

// A layer view whose records cannot be read: drawing and labelling raise the kernel's
// error, as a damaged map does.
class DamagedView : public CLayerView {
 public:
  bool DoPaint(CCanvas*, TDrawParams*) override { throw gnxsys::CException(4095, u"damaged object identifier"); }
  bool DoSign(CCanvas*, TDrawParams*) override { throw gnxsys::CException(4095, u"damaged object identifier"); }
};

// A layer view that notes each pass it is given.
class CountingView : public CLayerView {
 public:
  bool DoPaint(CCanvas*, TDrawParams*) override { return ++m_Painted, true; }
  bool DoSign(CCanvas*, TDrawParams*) override { return ++m_Signed, true; }
  int m_Painted = 0, m_Signed = 0;
};

TEST_F(MapViewPaintTest, ALayerThatCannotBeReadLeavesTheOtherLayersDrawnAndLabelled) {
  CountingView* before = Keep(new CountingView);
  CountingView* after = Keep(new CountingView);
  CMapView* map = Map({before, Keep(new DamagedView), after});
  CRect rect(10, 10, 20, 20);
  TDrawParams params;
  params.m_Rect = &rect;
  EXPECT_TRUE(map->DoPaint(m_DrawingCanvas, &params));
  EXPECT_TRUE(map->DoSign(m_DrawingCanvas, &params));
  EXPECT_EQ(before->m_Painted + after->m_Painted, 2);
  EXPECT_EQ(before->m_Signed + after->m_Signed, 2);
}

// Records what the map view hands the scaler.
class RecordingScaler : public CScaler {
 public:
  void InitScaler(const TLongRect& bounds, TSize, TSize, double pixelsPerCm, double metresInUnit,
                  double maxScale) override {
    m_Bounds = bounds;
    m_PixelsPerCm = pixelsPerCm;
    m_MetresInUnit = metresInUnit;
    m_HandedScale = maxScale;
  }
  TLongRect m_Bounds;
  double m_PixelsPerCm = 0, m_MetresInUnit = 0, m_HandedScale = 0;
};

TEST_F(MapViewPaintTest, TheScalerGetsTheMapAndAMaxScaleThatNeverChangesTheMapView) {
  CMapView* country = Map({});
  country->SetType(CMapView::mtCountry);
  const struct {
    CMapView::TType type;
    double stored;
    bool basicCountry;
    double handed;
  } cases[] = {
      {CMapView::mtCity, 0.002, false, 0.002},     {CMapView::mtCity, 0.0005, false, 0.0005},
      {CMapView::mtCountry, 0.0, false, 0.003},    {CMapView::mtRegion, 0.0, false, 0.001},
      {CMapView::mtCountry, 0.0001, false, 0.003}, {CMapView::mtNone, 0.0, true, 0.003},
      {CMapView::mtNone, 0.0, false, 0.001},
  };
  RecordingScaler* scaler = Keep(new RecordingScaler);
  m_DrawingCanvas->SetScaler(scaler);
  for (const auto& c : cases) {
    CMapView* map = Map({});
    map->SetType(c.type);
    map->SetMaxScale(c.stored);
    if (c.basicCountry) map->GetBasicMap() = country;
    map->GetBoundsRect().SetValue(-5, 1, 500, 600, false);
    map->InitCanvas(m_DrawingCanvas, TSize{480, 640}, TSize{960, 1280});
    EXPECT_EQ(scaler->m_HandedScale, c.handed) << c.type << " " << c.stored;
    EXPECT_EQ(map->GetMaxScale(), c.stored);
    EXPECT_EQ(map->GetType(), c.type);
  }
  EXPECT_EQ(scaler->m_Bounds.MinX, -5);
  EXPECT_EQ(scaler->m_Bounds.MaxY, 600);
  const double mm = m_DrawingCanvas->GetDeviceCaps(2), px = m_DrawingCanvas->GetDeviceCaps(4);
  EXPECT_DOUBLE_EQ(scaler->m_PixelsPerCm, px / mm * 10.0);
  // Without a projection the identity, kept out of the reference; with one its units.
  CMapView* map = Map({});
  map->InitCanvas(m_DrawingCanvas, TSize{480, 640}, TSize{480, 640});
  EXPECT_EQ(scaler->m_MetresInUnit, 1.0);
  EXPECT_FALSE(map->GetProjection().IsExist());
  CSimpleProjection* projection = Keep(new CSimpleProjection);
  projection->SetMetresInUnit(2.5);
  map->GetProjection() = projection;
  map->InitCanvas(m_DrawingCanvas, TSize{480, 640}, TSize{480, 640});
  EXPECT_EQ(scaler->m_MetresInUnit, 2.5);
  m_DrawingCanvas->SetScaler(nullptr);
}

TEST_F(MapViewTest, StoredFormIsTheListReferencesBoundsTextsTypeAndScale) {
  CMapView* map = Map({});
  map->GetBoundsRect().SetValue(1, 2, 3, 4, false);
  map->GetName() = u"Main";
  map->GetAlias() = u"Карта";
  map->SetType(CMapView::mtCountry);
  map->SetMaxScale(0.25);
  CStream out;
  ASSERT_TRUE(map->ObjectToBuffer(&out));
  const auto* p = static_cast<const uint8_t*>(out.GetBuffer());
  const std::vector<uint8_t> bytes(p, p + out.GetSize());
  std::vector<uint8_t> expected = {0, 0, 0, 0};          // no layer views
  expected.insert(expected.end(), 16, 0);                // sub-map views, projection
  for (uint8_t b : {1, 0, 2, 0, 3, 0, 4, 0}) expected.push_back(b);
  expected.insert(expected.end(), 8, 0);                 // basic map
  for (CString* text : {&map->GetName(), &map->GetAlias(), &map->GetDescription()}) text->WriteStoredForm(expected);
  expected.insert(expected.end(), 16, 0);                // preview image, edit layer
  for (uint8_t b : {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F}) expected.push_back(b);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(map->GetPreferredSize(), bytes.size());
  EXPECT_EQ(map->GetReservedSize(), 800u);

  CMapView* back = Map({});
  CStream in;
  in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in.Seek(0);
  ASSERT_TRUE(back->ObjectFromBuffer(&in));
  EXPECT_TRUE(back->GetAlias().IsEqual(u"Карта", true));
  EXPECT_EQ(back->GetBoundsRect().GetMaxY(), 4);
  EXPECT_EQ(back->GetType(), CMapView::mtCountry);
  EXPECT_EQ(back->GetMaxScale(), 0.25);
  EXPECT_TRUE(in.IsEnd());

  // Cut anywhere, or with a count of views beyond the bytes: refused, nothing changed.
  std::vector<std::vector<uint8_t>> bad;
  for (size_t n = 0; n < bytes.size(); ++n) bad.emplace_back(bytes.begin(), bytes.begin() + n);
  bad.push_back(bytes);
  bad.back()[0] = 0xFF;
  for (const auto& form : bad) {
    CMapView* view = Map({View(u"KEPT")});
    view->GetName() = u"kept";
    CStream cut;
    if (!form.empty()) cut.Write(form.data(), static_cast<uint32_t>(form.size()));
    cut.Seek(0);
    EXPECT_FALSE(view->ObjectFromBuffer(&cut)) << form.size();
    EXPECT_EQ(Names(view), "KEPT") << form.size();
    EXPECT_TRUE(view->GetName().IsEqual(u"kept", true)) << form.size();
  }
}

}  // namespace
}  // namespace gnx::testing
