// One measurement: its vertices, legs and lengths (on a projection whose metres the test
// chooses, and on the demo town's own against PROJ's geodesic), its texts, and how it
// draws itself on a surface.
#include "mapview/distance_object.h"

#include <geodesic.h>
#include <gtest/gtest.h>
#include <proj.h>

#include <string>
#include <utility>
#include <vector>

#include "demomap/inventory.h"
#include "distance_support.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/map_view.h"
#include "qrl/testing/app_fixture.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

namespace qrl::testing {
namespace {

// A CString may have a null buffer, and building a std::u16string from null is undefined, so null
// is read as an empty text.
std::u16string Text(const gnx::CString& text) { return text.GetBuffer() ? text.GetBuffer() : u""; }

class DistanceObjectTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    gnx::CacheScreenDpi();
  }
  // Gone before the program's kernel closes.
  void TearDown() override {
    m_Projection.Remove();
    TownAppTest::TearDown();
  }
  // A measurement over the given points on a projection of factor metres per unit.
  gnx::CPtr<CDistanceObject> Make(std::vector<std::pair<int, int>> points, double factor = 1.0,
                                  gnx::CCanvas* canvas = nullptr, gnx::CGeoTools* tools = nullptr) {
    // The fixture holds only the latest projection: a second Make in the same test replaces the
    // one before.
    m_Projection = new CPlanarProjection(factor);
    gnx::CPtr<CDistanceObject> m(new CDistanceObject(m_Projection.Get(), canvas, tools));
    for (auto [x, y] : points) m->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    return m;
  }
  // The length of each closed leg in order, made signed so that it compares directly with the
  // expected lists. A path not yet closed does not show up here.
  static std::vector<int32_t> Legs(CDistanceObject* m) {
    std::vector<int32_t> ends;
    for (uint32_t i = 0; i < m->GetLegCount(); ++i) ends.push_back(static_cast<int32_t>(m->GetLegLength(i)));
    return ends;
  }

  gnx::CPtr<CPlanarProjection> m_Projection;
};

// From 1000 m on the text changes to kilometres with three decimals, and a second length of 0
// leaves out the brackets. 16777217 is 2^24 + 1, which a float cannot hold, so it turns into
// 16777216 and prints as 16777.216. The old text put in first must be replaced, not added to.
TEST_F(DistanceObjectTest, FormatDistanceForms) {
  const struct {
    uint32_t metres, second;
    std::u16string text;
  } cases[] = {
      {999, 0, u" 999m "},
      {1000, 0, u" 1.000km "},
      {1234, 56, u" 1.234km ( 56m ) "},
      {500, 20, u" 500m ( 20m ) "},
      {0, 0, u" 0m "},
      {16777217, 0, u" 16777.216km "},  // the metres pass through a single-precision float
  };
  for (const auto& c : cases) {
    gnx::CString text(u"old");
    CDistanceObject::FormatDistance(text, c.metres, c.second);
    EXPECT_EQ(Text(text), c.text) << c.metres << " " << c.second;
  }
}

TEST_F(DistanceObjectTest, AppendRoundsTheTotalToWholeMetresAndSkipsARepeatedVertex) {
  EXPECT_EQ(Make({{0, 0}, {10, 0}}, 1.25)->GetTotalLength(), 13u) << "12.5 m";
  EXPECT_EQ(Make({{0, 0}, {10, 0}}, 1.249)->GetTotalLength(), 12u) << "12.49 m";

  // The second (3, 4) equals the last vertex and is dropped. Going to the origin and back then
  // adds 5 m twice, which gives three vertices and 10 m: only the last vertex is compared, not the
  // earlier ones.
  gnx::CPtr<CDistanceObject> m = Make({{3, 4}, {3, 4}});
  EXPECT_EQ(m->GetPoints()->GetCount(), 1u);
  EXPECT_EQ(m->GetTotalLength(), 0u);
  EXPECT_EQ(m->GetLegCount(), 0u);
  m->Append(0, 0);
  m->Append(3, 4);
  EXPECT_EQ(m->GetPoints()->GetCount(), 3u) << "the same point again after another one counts";
  EXPECT_EQ(m->GetTotalLength(), 10u);
  EXPECT_EQ(m->GetLastPoint(), gnx::TPoint(3, 4));
  // An empty measurement also answers with the origin, so this call alone cannot tell it from one
  // that ends there.
  EXPECT_EQ(Make({})->GetLastPoint(), gnx::TPoint(0, 0));
}

// Whether a leg closes depends on its segments' lengths in map units, each cut to a whole number
// before they are added; the sum must be above 1. The leg's length is measured apart from that:
// two diagonal steps sum to 1 + 1 = 2 and close, yet the leg is 2.83 m long and reads 3.
TEST_F(DistanceObjectTest, CloseLegNeedsMoreThanOneWholeMapUnitOfPath) {
  const struct {
    std::vector<std::pair<int, int>> points;
    std::vector<int32_t> lengths;  // of the legs closed
  } cases[] = {
      {{{0, 0}}, {}},
      {{{0, 0}, {1, 0}}, {}},           // a sum of 1
      {{{0, 0}, {2, 0}}, {2}},          // 2 closes
      {{{0, 0}, {1, 1}}, {}},           // 1.41 truncated to 1
      {{{0, 0}, {1, 1}, {2, 2}}, {3}},  // 1 + 1 closes at the third vertex
      {{{0, 0}, {1, 0}, {1, 1}}, {2}},
  };
  for (const auto& c : cases) {
    gnx::CPtr<CDistanceObject> m = Make(c.points);
    m->CloseLeg();
    EXPECT_EQ(Legs(m.Get()), c.lengths) << c.points.size() << " vertices";
    m->CloseLeg();
    EXPECT_EQ(Legs(m.Get()), c.lengths) << "closing again at the same vertex adds nothing";
  }

  // The next leg counts from the end of the last one.
  gnx::CPtr<CDistanceObject> m = Make({{0, 0}, {5, 0}});
  m->CloseLeg();
  m->Append(6, 0);
  m->CloseLeg();
  EXPECT_EQ(Legs(m.Get()), std::vector<int32_t>{5});
  m->Append(8, 0);
  m->CloseLeg();
  EXPECT_EQ(Legs(m.Get()), (std::vector<int32_t>{5, 3}));
}

TEST_F(DistanceObjectTest, LegLengthsLabelsAndRemovingTheLastLeg) {
  // The path is 7 m long but no leg has been closed, so leg lengths are 0 and a label is refused
  // with its text emptied.
  gnx::CPtr<CDistanceObject> none = Make({{0, 0}, {7, 0}});
  EXPECT_EQ(none->GetLastLegLength(), 0u);
  EXPECT_EQ(none->GetLegLength(0), 0u);
  gnx::CString text(u"old");
  EXPECT_FALSE(none->GetLabelText(text, 0));
  EXPECT_EQ(Text(text), u"");

  // Three legs of 10, 10 and 20 m.
  gnx::CPtr<CDistanceObject> m = Make({{0, 0}, {10, 0}});
  m->CloseLeg();
  m->Append(10, 10);
  m->CloseLeg();
  m->Append(30, 10);
  m->CloseLeg();
  ASSERT_EQ(m->GetLegCount(), 3u);
  EXPECT_EQ(m->GetTotalLength(), 40u);
  // The index is signed, and one out of range on either side gives 0.
  for (auto [index, length] : {std::pair{-1, 0u}, {0, 10u}, {1, 10u}, {2, 20u}, {3, 0u}, {1000, 0u}})
    EXPECT_EQ(m->GetLegLength(index), length) << "leg " << index;
  EXPECT_EQ(m->GetLastLegLength(), 20u);
  // Earlier legs show only their own length. The last shows the total, 10 + 10 + 20 = 40, with its
  // own 20 in brackets.
  for (auto [index, label] : {std::pair{0u, u" 10m "}, {1u, u" 10m "}, {2u, u" 40m ( 20m ) "}}) {
    EXPECT_TRUE(m->GetLabelText(text, index));
    EXPECT_EQ(Text(text), label) << "leg " << index;
  }
  EXPECT_FALSE(m->GetLabelText(text, 3));

  // A vertex that ends no leg keeps the legs as they are.
  m->Append(30, 40);
  // The last vertex, 30 m on, ends no leg, so the call changes nothing and the total stays 70.
  // Once that leg is closed, the same call takes away the leg with its vertex and brings the total
  // back to 40.
  m->RemoveLastLeg();
  EXPECT_EQ(m->GetPoints()->GetCount(), 5u);
  EXPECT_EQ(m->GetTotalLength(), 70u);
  m->CloseLeg();
  m->RemoveLastLeg();
  EXPECT_EQ(m->GetPoints()->GetCount(), 4u);
  EXPECT_EQ(m->GetLegCount(), 3u);
  EXPECT_EQ(m->GetTotalLength(), 40u);
  // Three calls on three legs: the total goes from 40 to 20 to 10, and the third call finds only
  // the first leg and leaves it.
  m->RemoveLastLeg();
  m->RemoveLastLeg();
  m->RemoveLastLeg();
  EXPECT_EQ(m->GetLegCount(), 1u) << "the first leg stays";
  EXPECT_EQ(m->GetPoints()->GetCount(), 2u);
  EXPECT_EQ(m->GetTotalLength(), 10u);
  EXPECT_TRUE(m->GetLabelText(text, 0));
  EXPECT_EQ(Text(text), u" 10m ") << "a single leg shows its length alone";
}

TEST_F(DistanceObjectTest, InscriptionInEnglish) {
  gnx::CPtr<CDistanceObject> m = Make({{0, 0}, {250, 0}});
  gnx::CString text;
  EXPECT_TRUE(m->GetInscription(text));
  // The unit is U+043C, the Cyrillic letter, written as an escape because it looks like a Latin m,
  // with which the comparison would fail.
  EXPECT_EQ(Text(text), u"Distance:  250\u043C");
}

TEST_F(DistanceObjectTest, AStreetOfTheTownAgainstProjOnTheDatumSphere) {
  gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
  ASSERT_NE(projection, nullptr);
  ASSERT_NE(projection->GetDatum(), nullptr);
  PJ_CONTEXT* context = proj_context_create();
  PJ* tmerc = proj_create(context, demomap::kProjDefinition);
  ASSERT_NE(tmerc, nullptr);
  struct geod_geodesic sphere;
  // With a flattening of 0 the geodesic is taken on a sphere of the datum's mean radius. A
  // flattened ellipsoid would give other lengths than the sphere this test compares with.
  geod_init(&sphere, projection->GetDatum()->GetMeanRadius(), 0.0);
  // Takes a point in map units to longitude and latitude: scaled to metres and shifted by the
  // town's origin, then through the projection's inverse. PROJ gives radians there, while
  // geod_inverse takes degrees.
  auto lonlat = [&](int32_t x, int32_t y, double& lon, double& lat) {
    const PJ_COORD r = proj_trans(tmerc, PJ_INV,
                                  proj_coord(demomap::kOriginEasting + x * demomap::kMetresInUnit,
                                             demomap::kOriginNorthing + y * demomap::kMetresInUnit, 0, 0));
    lon = proj_todeg(r.lp.lam);
    lat = proj_todeg(r.lp.phi);
  };

  // The first row of the grid, west to east, a leg at every intersection.
  gnx::CPtr<CDistanceObject> m(new CDistanceObject(projection, nullptr, nullptr));
  double total = 0;
  std::vector<double> legs;
  for (size_t c = 0; c < demomap::kColumns; ++c) {
    const demomap::TIntersection at = demomap::Intersection(c, 0);
    m->Append(static_cast<TCoord>(at.x), static_cast<TCoord>(at.y));
    // At the first intersection there is a single vertex and nothing closes, so the legs start at
    // the second one and line up with the geodesic lengths collected below.
    m->CloseLeg();
    if (c == 0) continue;
    const demomap::TIntersection from = demomap::Intersection(c - 1, 0);
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0, s12 = 0;
    lonlat(from.x, from.y, lon1, lat1);
    lonlat(at.x, at.y, lon2, lat2);
    geod_inverse(&sphere, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
    legs.push_back(s12);
    total += s12;
  }
  proj_destroy(tmerc);
  proj_context_destroy(context);
  ASSERT_EQ(m->GetLegCount(), legs.size());
  // The total is rounded once from the exact sum, so it may be up to half a metre off; rounded
  // legs added up could drift further.
  EXPECT_NEAR(m->GetTotalLength(), total, 0.5);
  for (size_t i = 0; i < legs.size(); ++i) EXPECT_NEAR(m->GetLegLength(static_cast<int32_t>(i)), legs[i], 0.5) << i;
  EXPECT_NEAR(m->GetLegLength(0), 800.0, 8.0) << "one grid step is about 800 m";
}

TEST_F(DistanceObjectTest, LabelBoxTraceAndFinishedLook) {
  // The steps below share this surface. Fill puts its background back between them, so that the
  // pixel counts see only what was drawn since.
  CSurface surface(240, 200);
  gnx::CCanvas* canvas = surface.Canvas();

  // A white box with the text inside, nothing outside it; the pretranslation stays.
  canvas->SetPretranslation(true);
  gnx::CString text(u" 123m ");
  int32_t w = 0, h = 0;
  CDistanceObject::GetLabelSize(canvas, text, w, h);
  int32_t tw = 0, th = 0;
  canvas->GetTextSize(&text, tw, th);
  // The box is the text's size with two pixels added on each side. The inner count below steps in
  // by the same two pixels, so what is not white there is the text.
  EXPECT_EQ(w, tw + 4);
  EXPECT_EQ(h, th + 4);
  gnx::TLongRect box(20, 30, 20 + w, 30 + h);
  CDistanceObject::DrawLabel(canvas, &box, text);
  EXPECT_TRUE(canvas->IsTranslating());
  EXPECT_GT(surface.Count(0xFFFFFF, box.MinX, box.MinY, box.MaxX, box.MaxY), w * h / 2);
  const int32_t inner = (box.MaxX - box.MinX - 4) * (box.MaxY - box.MinY - 4);
  EXPECT_GT(inner - surface.Count(0xFFFFFF, box.MinX + 2, box.MinY + 2, box.MaxX - 2, box.MaxY - 2), 10) << "text";
  // Every pixel outside the box must still hold the background pattern, which also catches a label
  // placed through the map's translation instead of in screen pixels.
  int32_t outside = 0;
  for (int32_t y = 0; y < surface.Height(); ++y)
    for (int32_t x = 0; x < surface.Width(); ++x)
      if ((x < box.MinX || x >= box.MaxX || y < box.MinY || y >= box.MaxY) &&
          surface.Pixels()[y * surface.Width() + x] != CSurface::Pattern(x, y))
        ++outside;
  EXPECT_EQ(outside, 0);

  // The trace: the pen of colour -1, three layout pixels wide.
  surface.Fill();
  // The tool's pen gets a colour and width unlike the trace's, so the checks can tell which pen
  // drew: the trace uses its own, the finished look the tool's.
  gnx::CGeoTools tools;
  tools.GetTool(gnx::CGeoTools::kLine, true);
  static_cast<gnx::CLineTool*>(tools.GetTool(gnx::CGeoTools::kLine, false))
      ->GetPen()
      ->Create(gnx::CPen::kSolid, 0, 2, 0xF00F55);
  auto* symbol = new gnx::CBitmap;
  symbol->Create(static_cast<uint32_t>(GetResourceInstance()), CDistanceObject::kVertexBitmapID);
  static_cast<gnx::CPointTool*>(tools.GetTool(gnx::CGeoTools::kPoint, true))->SetIcon(symbol);
  // Two legs east then north (map units; the surface shows two units a pixel).
  gnx::CPtr<CDistanceObject> m = Make({{60, 300}, {260, 300}}, 1.0, canvas, &tools);
  m->CloseLeg();
  m->Append(260, 360);
  m->CloseLeg();
  m->DrawTrace(canvas);
  EXPECT_EQ(canvas->GetPen()->GetColor(), -1);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), gnx::ScaleX(3));
  EXPECT_GT(surface.Changed(), 0);

  // Finished: the line in the tool's pen, the marker on every vertex, a label per leg.
  surface.Fill();
  m->DrawWithLabels(canvas);
  // Map x 160 lies halfway between the first leg's ends at 60 and 260, clear of the markers on its
  // vertices.
  int32_t sx = 0, sy = 0;
  surface.Scaler()->MapToScreen(160, 300, sx, sy);
  EXPECT_GT(surface.Count(0xF00F55, sx - 3, sy - 3, sx + 3, sy + 3), 0) << "the line's colour mid first leg";
  gnx::CBitmap marker;
  marker.Create(static_cast<uint32_t>(GetResourceInstance()), CDistanceObject::kVertexBitmapID);
  ASSERT_NE(marker.GetHandle(), 0u);
  // The marker's expected colour is read from the bitmap itself through a memory canvas. The
  // bitmap is detached again once the pixel is read.
  gnx::CCanvas probe;
  probe.CreateMemoryCanvas();
  probe.AssignBitmap(&marker);
  const uint32_t centre = static_cast<uint32_t>(probe.GetPixel(2, 2));
  probe.AssignBitmap(nullptr);
  surface.Scaler()->MapToScreen(60, 300, sx, sy);
  EXPECT_GT(surface.Count(centre, sx - 2, sy - 2, sx + 3, sy + 3), 0) << "the marker on the first vertex";
  // The counted area starts three pixels right of and below the leg's end, past most of the marker
  // there.
  for (auto [x, y] : {std::pair{260, 300}, {260, 360}}) {
    surface.Scaler()->MapToScreen(x, y, sx, sy);
    EXPECT_GT(surface.Count(0xFFFFFF, sx + 3, sy + 3, sx + 30, sy + 12), 20) << "a label at the leg end " << x << "," << y;
  }
  EXPECT_EQ(canvas->GetIcon(), nullptr) << "the canvas's icon is given back";

  // The redraw rectangle: the line's, widened by the largest label on every side.
  gnx::TRect r;
  EXPECT_TRUE(m->GetLabelsMbr(r, nullptr));
  // The last leg's label is the longest, with a total of 260 and its own 60 in brackets. Its size
  // in pixels is turned into map units before it widens the line's bounds of 60 to 260 by 300 to
  // 360.
  gnx::CString widest;
  m->GetLabelText(widest, 1);
  canvas->GetTextSize(&widest, tw, th);
  EXPECT_EQ(r.MinX, 60 - surface.Scaler()->ScreenToMap(tw));
  EXPECT_EQ(r.MaxX, 260 + surface.Scaler()->ScreenToMap(tw));
  EXPECT_EQ(r.MinY, 300 - surface.Scaler()->ScreenToMap(th));
  EXPECT_EQ(r.MaxY, 360 + surface.Scaler()->ScreenToMap(th));
  // A box fits a leg when its width in map units is below the leg's map length; the
  // last leg's always does.
  gnx::TLongRect ten(0, 0, 10, 5);  // 20 map units wide
  // Ten pixels are 20 map units here: below 21 the box fits, at exactly 20 it does not. Leg 1 is
  // the last, so even a length of 0 passes.
  EXPECT_TRUE(m->IsLabelFitting(&ten, 21, 0));
  EXPECT_FALSE(m->IsLabelFitting(&ten, 20, 0));
  EXPECT_TRUE(m->IsLabelFitting(&ten, 0, 1));

  // The total's label at the last vertex, in metres only.
  surface.Fill();
  // Without vertices there is nowhere to put the label: the call returns false and the surface
  // stays untouched.
  EXPECT_FALSE(Make({}, 1.0, canvas)->DrawTotalLabel(canvas));
  EXPECT_EQ(surface.Changed(), 0);
  // No leg is closed here; the total's label needs only a last vertex.
  EXPECT_TRUE(Make({{0, 0}, {100, 380}}, 1.0, canvas)->DrawTotalLabel(canvas));
  surface.Scaler()->MapToScreen(100, 380, sx, sy);
  EXPECT_GT(surface.Count(0xFFFFFF, sx, sy, sx + 60, sy + 20), 300) << "a box right of and below the vertex";
  EXPECT_EQ(surface.Count(0xFFFFFF, 0, sy + 40, surface.Width(), surface.Height()), 0);

  gnx::TRect bare;
  // Without a closed leg there are no labels to make room for, so the rectangle is just the bounds
  // of the two vertices, and the call still succeeds.
  EXPECT_TRUE(Make({{5, 6}, {9, 7}}, 1.0, canvas)->GetLabelsMbr(bare, nullptr));
  EXPECT_EQ(std::vector<int>({bare.MinX, bare.MinY, bare.MaxX, bare.MaxY}), std::vector<int>({5, 6, 9, 7}));
  // The measurement was given the canvas and the tools of this scope, so it is let go while both
  // still exist.
  m.Remove();
}

}  // namespace
}  // namespace qrl::testing
