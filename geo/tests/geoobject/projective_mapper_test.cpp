// The perspective renderer: turns in 3-degree steps, moves in map units, redraws whole
// screens once per change and copies otherwise; the perspective layer's grey bands.
#include <algorithm>
#include <functional>

#include "geoobject/mapper_fixture.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/projective_mapper.h"
#include "gnxgraphics/projective_scaler.h"
#include "gnxgraphics/region.h"
#include "platform/focus.h"

namespace gnx::testing {
namespace {

class ProjectiveMapperTest : public MapperFixture {
 protected:
  CProjectiveMapper* NewProjective() {
    auto* mapper = new CProjectiveMapper;
    m_Mappers.push_back(mapper);
    mapper->Initialize(m_View, m_WindowCanvas, m_Owner, TSize(kWidth, kHeight), TSize(kWidth, kHeight), false);
    return mapper;
  }
  CScaler* View() { return m_WindowCanvas->GetScaler(); }
  // How many full draws the owner saw since the last call (one 0x52100002 each).
  int FullDraws() {
    const std::string log = m_Owner->Take();
    return static_cast<int>(std::count(log.begin(), log.end(), '2'));
  }
};

TEST_F(ProjectiveMapperTest, HorizontalScrollsTurnOthersMoveAndEachChangeDrawsOnce) {
  CProjectiveMapper* mapper = NewProjective();
  ASSERT_NE(dynamic_cast<CProjectiveScaler*>(View()), nullptr);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(FullDraws(), 1);
  // Unchanged: copied, even after a resize (the validity flag is not consulted).
  mapper->DoResize(0, 0, kWidth - 1, kHeight - 1, 0);
  TLongRect any(1, 1, 2, 2);
  mapper->Redraw(&any, false);
  EXPECT_EQ(FullDraws(), 0);

  const struct {
    const char* step;
    std::function<void()> run;
    double angle;
    TLongPoint move;  // of the visible box, map units
  } script[] = {
      {"scroll east", [&] { mapper->Scroll(10, 0, true); }, -3.0, {0, 0}},
      {"a long scroll west", [&] { mapper->Scroll(-500, 0, true); }, 0.0, {0, 0}},
      {"scroll north", [&] { mapper->Scroll(0, 40, true); }, 0.0, {0, View()->ScreenToMap(40)}},
      {"both", [&] { mapper->Scroll(8, -8, true); }, 0.0, {View()->ScreenToMap(8), -View()->ScreenToMap(8)}},
      {"control shift towards", [&] { mapper->DoMouseWheel(-120, CMapper::kControlKey | CMapper::kShiftKey, 0, 0); },
       -3.0, {0, 0}},
      {"control shift away", [&] { mapper->DoMouseWheel(120, CMapper::kControlKey | CMapper::kShiftKey, 0, 0); },
       0.0, {0, 0}},
      {"shift away", [&] { mapper->DoMouseWheel(120, CMapper::kShiftKey, 0, 0); }, 3.0, {0, 0}},
      {"shift towards", [&] { mapper->DoMouseWheel(-120, CMapper::kShiftKey, 0, 0); }, 0.0, {0, 0}},
  };
  for (const auto& s : script) {
    const TLongRect before = View()->GetVisibleBox();
    s.run();
    EXPECT_NEAR(View()->GetRotationAngle(), s.angle, 1e-9) << s.step;
    const TLongRect after = View()->GetVisibleBox();
    EXPECT_EQ(after.MinX - before.MinX, s.move.x) << s.step;
    EXPECT_EQ(after.MinY - before.MinY, s.move.y) << s.step;
    EXPECT_EQ(FullDraws(), 1) << s.step;
    mapper->Redraw(nullptr, false);
    EXPECT_EQ(FullDraws(), 0) << s.step << ": a second redraw copies";
  }
  // Control alone zooms and does not turn.
  const double scale = View()->GetScreenToVisible();
  mapper->DoMouseWheel(-120, CMapper::kControlKey, 0, 0);
  EXPECT_GT(View()->GetScreenToVisible(), scale);
  EXPECT_EQ(View()->GetRotationAngle(), 0.0);
  EXPECT_EQ(FullDraws(), 1);
}

TEST_F(ProjectiveMapperTest, CentringStoresNoHistoryAndPaintsDrawTheWholeView) {
  CProjectiveMapper* mapper = NewProjective();
  mapper->DoMouseWheel(-120, CMapper::kControlKey, 0, 0);  // in, so that the view can move
  const TLongRect zoomed = View()->GetVisibleBox();
  m_Owner->Take();
  mapper->CenterMap(45, 35, true);
  const TLongRect centred = View()->GetVisibleBox();
  EXPECT_NE(centred, zoomed);
  EXPECT_EQ(m_Owner->Take(), "6 6 2 3 1") << "the ranges, then one full draw";
  mapper->PrevFragment();
  EXPECT_EQ(View()->GetVisibleBox(), centred) << "nothing was stored";

  // A paint of a small clip box still redraws the whole screen from the image.
  const std::vector<uint32_t> drawn = Surface();
  Scribble();
  const HDC paintDc = GetDC(m_Window);
  CCanvas paint;
  paint.AttachToDevice(paintDc, false, false, false);
  paint.GetRegion()->Create(40, 30, 50, 40, &paint);
  EXPECT_TRUE(mapper->DoPaint(&paint, nullptr));
  ExpectSameSurface(drawn, Surface(), "perspective_paint");
  EXPECT_EQ(FullDraws(), 0);
  paint.Release(false);
  ReleaseDC(m_Window, paintDc);
}

TEST_F(ProjectiveMapperTest, TheStubDrawsOnlyLinesAsGreyBandsOfSixtyMetres) {
  // Ten metres a map unit: the band reaches 6 units (12 pixels) from the line.
  CScaler* scaler = Keep(new CScaler);
  scaler->InitScaler(TLongRect(0, 0, 80, 60), TSize(kWidth, kHeight), TSize(kWidth, kHeight), 40.0, 10.0, 0.05);
  CCanvas* canvas = Keep(new CCanvas);
  canvas->AttachToDevice(m_Dc, false, false, false);
  canvas->SetScaler(scaler);
  CLayer* layer = NewLayer();
  CGeoType* line = Keep(MapLine({{10, 30}, {70, 30}}));
  CGeoType* point = Keep(new CGeoPoint(40, 50));
  CGeoType* area = Keep(MapSquare(5, 5, 15, 15));
  constexpr uint32_t kGrey = 0x808080;
  for (bool throughLayer : {true, false}) {
    Scribble();
    CPtrArray<CAnyObject> records;
    for (CGeoType* g : {line, point, area}) records.Append(throughLayer ? static_cast<CAnyObject*>(Record(g)) : g);
    CGeoTools* tools = Keep(new CGeoTools);
    CGeoTool* areaTool = tools->GetTool(CGeoTools::kArea, true);
    areaTool->SetMinScale(0, tools);
    areaTool->SetMaxScale(1000000, tools);
    TDrawParams params;
    params.m_Tools = tools;
    params.m_TypeMask = 0;
    EXPECT_TRUE(CProjectiveLayer::DoPaintStub(canvas, &records, &params, throughLayer ? layer : nullptr));
    EXPECT_EQ(params.m_TypeMask, -1);
    EXPECT_EQ(tools->GetAreaTool()->GetPen()->GetType(), 0) << "no outline";
    const struct {
      int x, y;
      uint32_t color;
    } pixels[] = {{80, 60, kGrey},      // on the line
                  {80, 70, kGrey},      // 5 units off it
                  {80, 74, kScribble},  // 7 units off
                  {80, 20, kScribble},  // the point
                  {20, 100, kScribble}};  // the area
    for (const auto& p : pixels) EXPECT_EQ(At(p.x, p.y), p.color) << throughLayer << " " << p.x << "," << p.y;
  }
  CPtrArray<CAnyObject> none;
  TDrawParams params;
  EXPECT_FALSE(CProjectiveLayer::DoPaintStub(canvas, &none, &params, layer));
  canvas->SetScaler(nullptr);
  canvas->Release(false);
}

}  // namespace
}  // namespace gnx::testing
