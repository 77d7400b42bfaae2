// The measuring tool over a recording map window tool: its activation and the messages
// it sends, the measuring machine driven by taps, drags and double taps, the live texts,
// and the pixels of its feedback and measurements on a surface standing for the map.
#include "mapview/distance_utility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "distance_support.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/map_tool_world.h"
#include "shell/quorlan_command.h"
#include "shell/screen_scale.h"

namespace qrl::testing {
namespace {

using gnx::Whole;
std::u16string Text(const gnx::CString& text) { return text.GetBuffer() ? text.GetBuffer() : u""; }

// Keeps the rectangle of every "Redraw" while it is answered ({0, 0, 0, 0} for the
// whole map).
class CMapDouble : public CFakeMapTool {
 public:
  std::vector<gnx::TRect> redraws;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"Redraw")) {
      gnx::TRect r;
      if (auto* rect = reinterpret_cast<gnx::CRect*>(static_cast<intptr_t>(message->GetParam1())))
        r = gnx::TRect(rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY());
      redraws.push_back(r);
    }
    return CFakeMapTool::DoMessage(message);
  }
};

class DistanceUtilityTest : public TownAppTest {
 protected:
  static constexpr int32_t kWidth = 640, kHeight = 480;

  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    gnx::CacheScreenDpi();
    m_World = std::make_unique<TWorld>();
    m_World->tool.SetOwner(&m_World->map);
    m_View = new gnx::CMapView;
    UseProjection(1.0);
  }
  // Gone before the program's kernel closes: the canvas and the view are the kernel's.
  void TearDown() override {
    if (m_World) m_World->tool.Deactivate();
    m_World.reset();
    m_View.Remove();
    TownAppTest::TearDown();
  }

  void UseProjection(double metresPerUnit) { m_View->GetProjection() = new CPlanarProjection(metresPerUnit); }
  bool Activate() {
    m_World->map.script.Answer(u"GetCanvas", Whole(m_World->surface.Canvas()));
    m_World->map.script.Answer(u"GetMapView", Whole(m_View.Get()));
    return m_World->tool.Activate();
  }
  CDistanceUtility& Tool() { return m_World->tool; }
  gnx::CWindowEventEx* Handler() { return &m_World->tool; }
  CSurface& Surface() { return m_World->surface; }
  void Down(int32_t x, int32_t y) {
    gnx::CPoint p(x, y);
    EXPECT_TRUE(Handler()->OnMouseDown(nullptr, 0, p));
  }
  void Move(int32_t x, int32_t y) {
    gnx::CPoint p(x, y);
    EXPECT_TRUE(Handler()->OnMouseMove(nullptr, 0, p));
  }
  void Up(int32_t x, int32_t y) {
    gnx::CPoint p(x, y);
    EXPECT_TRUE(Handler()->OnMouseUp(nullptr, 0, p));
  }
  void Twice(int32_t x, int32_t y) {
    gnx::CPoint p(x, y);
    EXPECT_TRUE(Handler()->OnDblClick(nullptr, 0, p));
  }
  void Command(int32_t id) {
    CQuorlanCommand command(nullptr, nullptr, id, nullptr);
    EXPECT_TRUE(Tool().OnCommand(&command, nullptr));
  }
  bool Send(const char16_t* name) {
    int64_t result = 0;
    return Tool().RunMessage(name, &m_World->map, &result, Whole(Surface().Canvas()));
  }
  std::vector<std::u16string> MapLog() const {
    std::vector<std::u16string> names;
    for (const TRecordedMessage& m : m_World->map.log) names.push_back(m.name);
    return names;
  }
  uint32_t Vertices() { return Tool().GetCurrent() ? Tool().GetCurrent()->GetPoints()->GetCount() : 0; }

  struct TWorld : TMapToolWorld<CStoppingOwner, CMapDouble> {
    CDistanceUtility tool;
    CSurface surface{kWidth, kHeight};
  };
  std::unique_ptr<TWorld> m_World;
  gnx::CPtr<gnx::CMapView> m_View;
};

TEST_F(DistanceUtilityTest, ActivationTakesTheMapInputAndDeactivationDropsEverything) {
  gnx::CString name;
  EXPECT_TRUE(Tool().GetName(name));
  EXPECT_EQ(Text(name), u"Distance");
  EXPECT_NE(Tool().GetDefaultIcon(), 0);
  EXPECT_EQ(Tool().GetStyle(), 1);

  // Nobody answers "GetCanvas", then nobody "GetMapView": no activation.
  EXPECT_FALSE(Tool().Activate());
  EXPECT_EQ(MapLog(), std::vector<std::u16string>{u"GetCanvas"});
  m_World->map.script.Answer(u"GetCanvas", Whole(Surface().Canvas()));
  EXPECT_FALSE(Tool().Activate());
  EXPECT_FALSE(Tool().IsActive());
  EXPECT_EQ(Tool().GetState(), 0);

  m_World->map.log.clear();
  ASSERT_TRUE(Activate());
  EXPECT_TRUE(Tool().IsActive());
  EXPECT_EQ(Tool().GetState(), 1);
  ASSERT_EQ(MapLog(), (std::vector<std::u16string>{u"GetCanvas", u"GetMapView", u"GetInput"}));
  EXPECT_EQ(m_World->map.log[2].p[0], Whole(Handler())) << "the event-handler part";
  EXPECT_EQ(m_World->map.log[2].p[1], 1);
  EXPECT_EQ(m_World->map.log[2].sender, static_cast<gnx::CAnyUtility*>(&Tool()));
  // Nobody answers "SetCursor": it climbs to the utility manager.
  ASSERT_EQ(m_World->manager.Count(u"SetCursor"), 1);
  EXPECT_NE(m_World->manager.log.back().p[0], 0) << "cursor 167";
  EXPECT_EQ(m_World->manager.log.back().p[1], 1);

  // A finished measurement, then the stop.
  Down(100, 100);
  Up(100, 100);
  Down(300, 200);
  Up(300, 200);
  Twice(300, 200);
  ASSERT_EQ(Tool().GetFinishedCount(), 1u);
  m_World->map.log.clear();
  m_World->map.redraws.clear();
  EXPECT_TRUE(Tool().Deactivate());
  EXPECT_FALSE(Tool().IsActive());
  EXPECT_EQ(Tool().GetFinishedCount(), 0u);
  EXPECT_EQ(Tool().GetCurrent(), nullptr);
  ASSERT_EQ(MapLog(), (std::vector<std::u16string>{u"DetachTask", u"ReleaseInput", u"Redraw"}));
  EXPECT_EQ(m_World->map.log[0].p[0], Whole(Handler()));
  EXPECT_EQ(m_World->map.log[0].p[1], 1);
  EXPECT_EQ(m_World->map.log[1].p[0], Whole(Handler()));
  EXPECT_EQ(m_World->map.log[1].p[1], 0);
  EXPECT_EQ(m_World->map.log[2].p[0], 0) << "the whole map";
  EXPECT_EQ(m_World->map.log[2].sender, nullptr);

  // Another tool taking the input stops this one through the utility manager.
  ASSERT_TRUE(Activate());
  int64_t result = 0;
  EXPECT_TRUE(Tool().RunMessage(u"InputChanged", &m_World->map, &result));
  ASSERT_EQ(m_World->manager.Count(u"StopUtility"), 1);
  EXPECT_EQ(m_World->manager.log.back().p[0], Whole(static_cast<gnx::CAnyUtility*>(&Tool())));
  EXPECT_FALSE(Tool().IsActive());
}

TEST_F(DistanceUtilityTest, TheMeasuringMachine) {
  constexpr int kOn = 1, kOff = 0;
  // Pixels on the map (the surface shows map units 0..1280 x 0..960), and one off it.
  const gnx::TLongPoint a(100, 100), b(150, 120), c(300, 200), off(-50, -50);
  const struct {
    int32_t from, command, on;
    int32_t to;
    uint32_t vertices, legs, finished;
  } cases[] = {
      {0, 264, kOn, 1, 0, 0, 0},  {0, 256, kOn, 0, 0, 0, 0},   {1, 256, kOff, 1, 0, 0, 0},
      {1, 256, kOn, 2, 1, 0, 0},  {1, 257, kOn, 1, 0, 0, 0},   {1, 258, kOn, 1, 0, 0, 0},
      {1, 259, kOn, 1, 0, 0, 0},  {2, 258, kOn, 4, 1, 0, 0},   {2, 257, kOn, 3, 2, 0, 0},
      {2, 257, kOff, 2, 1, 0, 0}, {2, 259, kOn, 2, 1, 0, 0},   {2, 256, kOn, 2, 1, 0, 0},
      {3, 257, kOn, 3, 3, 0, 0},  {3, 257, kOff, 3, 2, 0, 0},  {3, 258, kOn, 4, 2, 1, 0},
      {3, 256, kOn, 3, 2, 0, 0},  {3, 259, kOn, 3, 2, 0, 0},   {4, 257, kOn, 4, 1, 0, 0},
      {4, 256, kOn, 3, 2, 1, 0},  {4, 256, kOff, 4, 1, 0, 0},  {4, 258, kOn, 4, 1, 0, 0},
      {4, 264, kOn, 4, 1, 0, 0},  {4, 259, kOn, 1, 0, 0, 0},  // length 0: discarded
      {1, 265, kOn, 0, 0, 0, 0},  {2, 265, kOn, 0, 0, 0, 0},   {3, 265, kOn, 0, 0, 0, 0},
      {4, 265, kOn, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.from) + " + " + std::to_string(k.command) + (k.on ? " on" : " off"));
    ASSERT_TRUE(Activate());
    if (k.from == 0) Command(265);
    if (k.from >= 2) Down(a.x, a.y);
    if (k.from == 3) Move(b.x, b.y);
    if (k.from == 4) Up(a.x, a.y);
    ASSERT_EQ(Tool().GetState(), k.from);
    const gnx::TLongPoint at = k.on ? c : off;
    m_World->map.redraws.clear();
    switch (k.command) {
      case 256: Down(at.x, at.y); break;
      case 257: Move(at.x, at.y); break;
      case 258: Up(at.x, at.y); break;
      case 259: Twice(at.x, at.y); break;
      default: Command(k.command); break;
    }
    EXPECT_EQ(Tool().GetState(), k.to);
    EXPECT_EQ(Vertices(), k.vertices);
    EXPECT_EQ(Tool().GetCurrent() ? Tool().GetCurrent()->GetLegCount() : 0u, k.legs);
    EXPECT_EQ(Tool().GetFinishedCount(), k.finished);
    // Finishing, stopping and a tap that adds a leg have the map redraw.
    const bool redraws = (k.from == 4 && k.on && (k.command == 259 || k.command == 256)) || k.command == 265;
    EXPECT_EQ(m_World->map.redraws.size(), redraws ? 1u : 0u);
    Tool().Deactivate();
  }

  // A measurement of some length is kept, and the owner redraws its labels' rectangle.
  ASSERT_TRUE(Activate());
  Down(a.x, a.y);
  Up(a.x, a.y);
  Down(c.x, c.y);
  Up(c.x, c.y);
  m_World->map.redraws.clear();
  Twice(c.x, c.y);
  EXPECT_EQ(Tool().GetState(), 1);
  ASSERT_EQ(Tool().GetFinishedCount(), 1u);
  CDistanceObject* finished = Tool().GetFinished(0);
  EXPECT_EQ(finished->GetPoints()->GetCount(), 2u);
  EXPECT_EQ(finished->GetLegCount(), 1u);
  ASSERT_EQ(m_World->map.redraws.size(), 1u);
  const gnx::TRect r = m_World->map.redraws[0];
  gnx::TRect line;
  finished->GetMbr(line);
  EXPECT_LT(r.MinX, line.MinX);
  EXPECT_GT(r.MaxX, line.MaxX);
  EXPECT_LT(r.MinY, line.MinY);
  EXPECT_GT(r.MaxY, line.MaxY);
  // Vertices are the taps in map units, as the map canvas converts them.
  EXPECT_EQ(finished->GetPoints()->GetPointX(0), 200);
  EXPECT_EQ(finished->GetPoints()->GetPointY(0), 2 * kHeight - 200);
}

TEST_F(DistanceUtilityTest, LiveTexts) {
  UseProjection(0.5);  // two map units a pixel: a metre a pixel
  ASSERT_TRUE(Activate());
  Command(265);
  Command(264);
  gnx::CString text(u"old");
  Tool().LiveText(text);
  EXPECT_EQ(Text(text), u"") << "no pointer yet";

  const struct {
    char what;  // d down, m move, u up
    int32_t x;
    std::u16string live;
  } steps[] = {
      {'d', 100, u" 0m ( 0m ) "},     // started
      {'m', 200, u" 100m "},          // tracing, no leg closed yet
      {'u', 200, u" 100m "},          // the leg of 100 m closes; nothing drawn
      {'m', 223, u" 123m ( 23m ) "},  // waiting: the stretch to the pointer
      {'d', 223, u" 123m ( 23m ) "},  // a straight leg of 23 m, shown at once
      {'m', 250, u" 150m ( 23m ) "},  // tracing after a leg: the last leg in parentheses
  };
  for (const auto& s : steps) {
    if (s.what == 'd') Down(s.x, 300);
    if (s.what == 'm') Move(s.x, 300);
    if (s.what == 'u') Up(s.x, 300);
    EXPECT_EQ(Text(Tool().GetLiveLabel()), s.live) << s.what << " " << s.x;
  }
  const gnx::TLongRect box = Tool().GetLabelBox();
  EXPECT_EQ(box.MinX, 250);
  EXPECT_EQ(box.MinY, 300);
  EXPECT_GT(Surface().Count(0xFFFFFF, box.MinX, box.MinY, box.MaxX, box.MaxY), 100) << "the live label is drawn";
}

TEST_F(DistanceUtilityTest, EachTapShowsItsLegAtOnceAndLabelsStayOnTheScreen) {
  UseProjection(1e4);  // long legs: labels in kilometres, as wide as they come
  ASSERT_TRUE(Activate());
  // Taps alone, as a stylus gives them: no move between them.
  const gnx::TLongPoint taps[] = {{100, 400}, {400, 100}, {kWidth - 2, kHeight - 2}};
  Down(taps[0].x, taps[0].y);
  Up(taps[0].x, taps[0].y);
  for (size_t i = 1; i < std::size(taps); ++i) {
    const std::vector<uint32_t> before = Surface().Snapshot();
    Down(taps[i].x, taps[i].y);
    Up(taps[i].x, taps[i].y);
    EXPECT_FALSE(Surface().Snapshot() == before) << "tap " << i << " drew its label";
    ASSERT_FALSE(m_World->map.redraws.empty()) << "tap " << i << " has its leg drawn";
    EXPECT_LT(m_World->map.redraws.back().MinX, m_World->map.redraws.back().MaxX);
    m_World->map.redraws.clear();
    const gnx::TLongRect box = Tool().GetLabelBox();
    EXPECT_LE(box.MaxX, kWidth) << i;
    EXPECT_LE(box.MaxY, kHeight) << i;
    EXPECT_GT(Surface().Count(0xFFFFFF, box.MinX, box.MinY, box.MaxX, box.MaxY), 100) << i;
  }
  // The finished measurement's total, at the corner vertex, stays on the screen too.
  Twice(taps[2].x, taps[2].y);
  ASSERT_EQ(Tool().GetFinishedCount(), 1u);
  Surface().Fill();
  Send(u"Redraw");
  const int32_t w = 200, h = 40;
  EXPECT_GT(Surface().Count(0xFFFFFF, kWidth - w, kHeight - h, kWidth, kHeight), 100) << "the total's box";
  const gnx::TLongRect corner = CDistanceObject::LabelBox(Surface().Canvas(), kWidth - 2, kHeight - 2, w, h);
  EXPECT_EQ(corner.MaxX, kWidth);
  EXPECT_EQ(corner.MaxY, kHeight);
  EXPECT_EQ(CDistanceObject::LabelBox(Surface().Canvas(), 10, 20, w, h).MinX, 10) << "room enough: unmoved";
}

TEST_F(DistanceUtilityTest, FeedbackIsTakenAwayExactlyAlsoForALabelLargerThanTheSavedBackground) {
  for (double factor : {1.0, 1e6}) {
    SCOPED_TRACE(factor);
    UseProjection(factor);
    Surface().Fill();
    ASSERT_TRUE(Activate());
    Down(20, 100);
    Up(20, 100);
    Move(200, 150);
    const std::vector<uint32_t> there = Surface().Snapshot();
    EXPECT_GT(Surface().Changed(), 100) << "band and label drawn";
    const gnx::TLongRect box = Tool().GetLabelBox();
    if (factor > 1) {
      ASSERT_GT(box.MaxX - box.MinX, CDistanceUtility::kBackgroundWidth);
      EXPECT_GE(Tool().GetLabelBackground()->GetBitmap()->GetWidth(), box.MaxX - box.MinX);
    }
    Move(300, 250);
    EXPECT_FALSE(Surface().Snapshot() == there);
    Move(200, 150);
    EXPECT_TRUE(Surface().Snapshot() == there) << "back at the same place, the same pixels";
    // The double tap takes the feedback away; a measurement of length 0 leaves nothing.
    Twice(200, 150);
    EXPECT_EQ(Surface().Changed(), 0);
    EXPECT_EQ(Tool().GetFinishedCount(), 0u);
    Tool().Deactivate();
  }
}

TEST_F(DistanceUtilityTest, MeasurementsReappearAfterARedrawAndVanishWhenTheToolStops) {
  ASSERT_TRUE(Activate());
  Down(100, 100);
  Up(100, 100);
  Down(300, 100);
  Up(300, 100);
  Down(300, 250);
  Up(300, 250);
  // While measuring a redraw repaints the line so far and the feedback.
  Surface().Fill();
  EXPECT_TRUE(Send(u"Redraw"));
  EXPECT_GT(Surface().Changed(), 100);
  Twice(300, 250);
  ASSERT_EQ(Tool().GetFinishedCount(), 1u);

  // The map redrawn (the pattern again), then the renderer's notice or the window's
  // "Redraw": the finished line in its colour with its labels, the same both ways.
  Surface().Fill();
  int64_t result = 0;
  EXPECT_TRUE(Tool().RunMessage(gnx::CMapper::kMsgDrawData, &m_World->map, &result, Whole(Surface().Canvas())));
  EXPECT_GT(Surface().Count(CDistanceUtility::kFinishedPenColour), 100);
  EXPECT_GT(Surface().Count(0xFFFFFF), 200) << "the labels";
  const std::vector<uint32_t> drawn = Surface().Snapshot();
  Surface().Fill();
  EXPECT_TRUE(Send(u"Redraw"));
  EXPECT_TRUE(Surface().Snapshot() == drawn);

  Tool().Deactivate();
  Surface().Fill();
  EXPECT_TRUE(Send(u"Redraw"));
  EXPECT_EQ(Surface().Changed(), 0) << "nothing is left to draw";
}

}  // namespace
}  // namespace qrl::testing
