// The selected-objects manager's periphery on the demo town: the map-window handler's
// commands and passing on, the selection figures on a memory canvas, selecting by a
// polygon, a circle and a point (replacing, toggling with Ctrl, the layers skipped),
// deleting the selected objects, the tables list and the manager's bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnxforms/window.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "selection_fixture.h"
#include "shell/quorlan_command.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CFakeMapTool;
using qrl::testing::CRecordingReceiver;

// Checks the selected-objects manager from outside: by the map tool that owns it, the observers on
// its notify list, the pixels of its canvas and the sets it keeps. The set-up makes a recording
// map tool the manager's owner, so a redraw the manager asks for lands in a list of boxes. Cases
// select through Select or SelectRect, then compare Sets with a text and the returned rectangle
// with the boxes of records whose mark changed. The recorded lists are cleared before a step whose
// output is counted, so that earlier steps do not add to it.
std::string U8(const gnx::CString* s) { return platform::ToUtf8(s && s->GetBuffer() ? s->GetBuffer() : u""); }

struct TBox {
  int32_t minX, minY, maxX, maxY;
  bool operator==(const TBox& o) const {
    return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
  }
  // Shared edges count as covered. The inverted box is covered by any box with 16-bit coordinates,
  // since no minimum exceeds 32767 and no maximum is below -32768; a check for "nothing changed"
  // must therefore compare with ==.
  bool Covers(const TBox& o) const { return minX <= o.minX && minY <= o.minY && maxX >= o.maxX && maxY >= o.maxY; }
};
TBox BoxOf(const gnx::CRect& r) { return {r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY()}; }
std::ostream& operator<<(std::ostream& out, const TBox& b) {
  return out << "(" << b.minX << "," << b.minY << " " << b.maxX << "," << b.maxY << ")";
}
// The minimum edges start at the largest 16-bit value and the maximum edges at the smallest, so
// the first box joined takes over all four: joined with 10,20 30,40 it becomes exactly that box.
constexpr TBox kInverted = {32767, 32767, -32768, -32768};

// The map window tool that also copies the rectangle of each "Redraw" (which lives only
// as long as the message).
class CRedrawCopyingMap : public CFakeMapTool {
 public:
  std::vector<TBox> redraws;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    // A "Redraw" without a rectangle is not recorded, so the number of boxes counts the redraws of
    // a given area.
    if (message->IsName(u"Redraw"))
      if (auto* rect = reinterpret_cast<gnx::CRect*>(static_cast<intptr_t>(message->GetParam1())))
        redraws.push_back(BoxOf(*rect));
    return CFakeMapTool::DoMessage(message);
  }
};

// An observer that records "DeleteSelected" and "RemoveSelItems" with the count of the
// set they carry at that moment.
class CDeleteReceiver : public gnx::CAnyObject {
 public:
  std::vector<std::string> notices;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    for (const char16_t* name : {u"DeleteSelected", u"RemoveSelItems"})
      if (message->IsName(name)) {
        // The count must be taken now: the manager empties the sets afterwards, and a kept pointer
        // would show 0 later. A message without a set is written as 0.
        auto* set = reinterpret_cast<gnx::CSubtable*>(static_cast<intptr_t>(message->GetParam2()));
        notices.push_back(platform::ToUtf8(name) + "(" + std::to_string(set ? set->GetCount() : 0) + ")");
      }
    return false;
  }
};

class QueryPeripheryTest : public SelectionTest {
 public:
  void SetUp() override {
    SelectionTest::SetUp();
    // A failed ASSERT in the base's set-up returns from that function alone, so going on would use
    // objects that were not made.
    if (HasFatalFailure()) return;
    m_Redraws = new CRedrawCopyingMap;
    m_Redraws->SetOwner(m_Top.Get());
    m_Redraws->script.Answer(u"GetMapView", Whole(MapView0()));
    m_Map = m_Redraws.Get();
    m_Manager->SetOwner(m_Map.Get());
    m_Map->FitCanvas(MapView0());
    ASSERT_TRUE(m_Manager->Activate());
    m_Streets = Layer(demomap::kStreetLayer);
    m_Settlements = Layer(demomap::kSettlementLayer);
    ASSERT_TRUE(m_Streets && m_Settlements);
    // The town's views are drawn but not active (selectable): these two become so.
    for (const char16_t* name : {demomap::kStreetLayer, demomap::kSettlementLayer})
      MapView0()->FindLayer(name, 0, true, false)->SetActive(true);
    ListCalls();
  }
  void ReleaseObjects() override {
    for (gnx::CPtr<gnx::CSubtable>& items : m_Items) items.Remove();
    m_Items.clear();
    m_Manager.Remove();
    m_Redraws.Remove();
    SelectionTest::ReleaseObjects();
  }

  // Puts the records at these zero-based positions into the manager's set of the table. m_Items
  // holds the subtable until the release, so it outlives the call. A failed ASSERT here ends the
  // helper, not the case that called it.
  void Select(gnx::CTable* table, std::initializer_list<uint32_t> positions) {
    m_Items.emplace_back(Items(table, positions));
    ASSERT_TRUE(m_Manager->AppendSelItems(table, m_Items.back().Get(), false, true, 0, CQueryUtility::kLayerSet));
  }
  // The sets of the streets and settlements only (the other layers a geometry meets
  // are not the point of these cases).
  std::string Sets() {
    // Writes the state as text to compare in one step: "-" means the manager has no set for the
    // layer, "[]" a set that is empty, "[0,2]" the records at positions 0 and 2. Streets counted
    // from 1 in the comments stand one lower here: street 2 is position 1.
    std::string s;
    for (gnx::CLayer* layer : {m_Streets, m_Settlements}) {
      gnx::CSubtable* set = m_Manager->FindSet(layer);
      s += (s.empty() ? "" : " ") + U8(layer->GetName()) + ":";
      if (!set) {
        s += "-";
        continue;
      }
      std::string p;
      for (uint32_t v : CRecordingReceiver::Positions(set)) p += (p.empty() ? "" : ",") + std::to_string(v);
      s += "[" + p + "]";
    }
    return s;
  }
  // The redraw rectangle of a record of layer.
  static TBox RecordBox(gnx::CLayer* layer, uint32_t position) {
    gnx::CRect box;
    gnx::CGeoType::GetGeoType(layer->GetRecord(position))->GetRedrawMbr(box, nullptr, nullptr, false);
    return BoxOf(box);
  }
  gnx::CLayerView* StreetView() { return MapView0()->FindLayer(demomap::kStreetLayer, 0, true, false); }
  gnx::CPtr<gnx::CRect> SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool redraw = true) {
    gnx::CPtr<gnx::CPolygon> polygon(new gnx::CPolygon);
    polygon->FromRect(x1, y1, x2, y2);
    gnx::CPtr<gnx::CRect> changed = m_Manager->SelectByGeometry(polygon.Get(), redraw);
    polygon.Remove();
    return changed;
  }

  gnx::CPtr<CRedrawCopyingMap> m_Redraws;
  gnx::CLayer* m_Streets = nullptr;
  gnx::CLayer* m_Settlements = nullptr;
  std::vector<gnx::CPtr<gnx::CSubtable>> m_Items;
};

// --- the map-window handler ---

class CCommandLogManager : public CQueryUtility {
 public:
  std::vector<std::pair<int32_t, gnx::CAnyObject*>> commands;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override {
    commands.emplace_back(command->GetCommandId(), object);
    return CQueryUtility::OnCommand(command, object);
  }
};

// Hears the events the handler passes on. Each callback goes through Hear, which notes the event,
// adds "(w)" when a window came with it, and returns the answer the case has set, so that the
// answer's way back can be checked as well.
class CListener : public gnx::CWindowEventEx {
 public:
  std::string heard;
  bool answer = true;
  bool OnMouseWheel(gnx::CWindow* w, uint32_t, int16_t, gnx::CPoint&) override { return Hear("wheel", w); }
  bool OnMouseMove(gnx::CWindow* w, uint32_t, gnx::CPoint&) override { return Hear("move", w); }
  bool OnMouseDown(gnx::CWindow* w, uint32_t, gnx::CPoint&) override { return Hear("down", w); }
  bool OnMouseUp(gnx::CWindow* w, uint32_t, gnx::CPoint&) override { return Hear("up", w); }
  bool OnDblClick(gnx::CWindow* w, uint32_t, gnx::CPoint&) override { return Hear("dbl", w); }
  bool OnShowWindow(gnx::CWindow* w, bool, uint32_t) override { return Hear("show", w); }
  bool OnKillFocus(gnx::CWindow* w) override { return Hear("kill", w); }

 private:
  bool Hear(const char* what, gnx::CWindow* w) {
    heard += std::string(heard.empty() ? "" : " ") + what + (w ? "(w)" : "");
    return answer;
  }
};

TEST_F(QueryPeripheryTest, TheHandlerSendsCommandsOnlyInFigureStatesAndPassesEveryEventOn) {
  gnx::CPtr<CCommandLogManager> manager(new CCommandLogManager);
  gnx::CPtr<gnx::CWindow> window(new gnx::CWindow);
  CMapperWndEvent handler(manager.Get());
  gnx::CPoint point(10, 20);
  // Every callback once; their answers joined.
  auto all = [&]() {
    std::string answers;
    // The values of a braced list are evaluated from left to right, which fixes the order of the
    // events; as arguments of an ordinary call they could run in another order.
    for (bool a : {handler.OnMouseDown(window.Get(), 0, point), handler.OnMouseMove(window.Get(), 0, point),
                   handler.OnMouseUp(window.Get(), 0, point), handler.OnDblClick(window.Get(), 0, point),
                   handler.OnMouseWheel(window.Get(), 0, 120, point), handler.OnShowWindow(window.Get(), true, 0),
                   handler.OnKillFocus(window.Get())})
      answers += a ? "1" : "0";
    return answers;
  };

  EXPECT_EQ(all(), "0000000") << "no handler attached to it";
  EXPECT_TRUE(manager->commands.empty()) << "state 0";

  CListener listener;
  handler.GetEventSource()->AttachEvent(&listener);
  // States 1 and 7 stand on both sides of the sending ones: the same seven events are passed on
  // there, with no command sent.
  const struct {
    int32_t state;
    bool sends;
  } cases[] = {{1, false}, {2, true}, {4, true}, {5, true}, {6, true}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    manager->SetState(c.state);
    manager->commands.clear();
    listener.heard.clear();
    EXPECT_EQ(all(), "1111111");
    EXPECT_EQ(listener.heard, "down move up dbl wheel show kill(w)") << "the same events, the window only with focus";
    if (!c.sends) {
      EXPECT_TRUE(manager->commands.empty());
      continue;
    }
    ASSERT_EQ(manager->commands.size(), 6u) << "showing the window sends nothing";
    const int32_t ids[] = {256, 257, 258, 259, 260, 266};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(manager->commands[i].first, ids[i]);
      // The mouse commands carry the caller's own point, not a copy, so the addresses must match;
      // losing the focus has no point.
      EXPECT_EQ(manager->commands[i].second, i < 5 ? static_cast<gnx::CAnyObject*>(&point) : nullptr);
    }
  }
  listener.answer = false;
  EXPECT_EQ(all(), "0000000") << "the listener's answers";
  // The listener lives on the stack and goes before the handler, so it must be detached while both
  // are there.
  handler.GetEventSource()->DetachEvent(&listener);
  window.Remove();
  manager.Remove();
}

// --- the figures ---

class QueryFiguresTest : public QueryPeripheryTest {
 public:
  void SetUp() override {
    QueryPeripheryTest::SetUp();
    if (HasFatalFailure()) return;
    m_Picture = new gnx::CBitmap;
    ASSERT_TRUE(m_Picture->CreateCompatible(kWidth, kHeight, nullptr));
    m_Map->Canvas()->AssignBitmap(m_Picture.Get());
    // The background is taken once, before a figure is drawn; Changed and the erasing checks
    // compare with it.
    m_Background = Snapshot();
  }
  void ReleaseObjects() override {
    // The canvas lets go of the picture before it is released. After a failed set-up there may be
    // no map tool or canvas.
    if (m_Map && m_Map->Canvas()) m_Map->Canvas()->AssignBitmap(nullptr);
    m_Picture.Remove();
    QueryPeripheryTest::ReleaseObjects();
  }
  // Reads the pixels row by row, so the one at x, y has the index y * 240 + x: 5, 2 is at 485. The
  // mask keeps the three colour bytes.
  std::vector<uint32_t> Snapshot() {
    std::vector<uint32_t> pixels;
    const HDC dc = m_Map->Canvas()->GetDevice();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    return pixels;
  }
  // The screen box of the pixels that differ from the background; empty when none.
  TBox Changed() {
    const std::vector<uint32_t> now = Snapshot();
    // Starts inside out: a lone changed pixel at 7, 9 makes the box 7,9 7,9, whose width is 1.
    // When nothing changed, the width is -1 - 240 + 1 = -240, so a test for a least width fails.
    TBox b = {kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (now[static_cast<size_t>(y * kWidth + x)] != m_Background[static_cast<size_t>(y * kWidth + x)])
          b = {std::min(b.minX, x), std::min(b.minY, y), std::max(b.maxX, x), std::max(b.maxY, y)};
    return b;
  }
  static int32_t Width(const TBox& b) { return b.maxX - b.minX + 1; }
  static int32_t Height(const TBox& b) { return b.maxY - b.minY + 1; }

  static constexpr int kWidth = 240, kHeight = 320;
  gnx::CPtr<gnx::CBitmap> m_Picture;
  std::vector<uint32_t> m_Background;
};

TEST_F(QueryFiguresTest, ACircleFigureIsACircleOrAnEllipseByItsFactorsAndASecondDrawingErasesIt) {
  gnx::CCanvas* canvas = m_Map->Canvas();
  canvas->GetPen()->SetColor(0x123456);
  canvas->GetBrush()->SetColor(0x654321);
  gnx::CPtr<gnx::CGeoType> circle(new gnx::CAreaCircle(0, 0, 100));
  m_Manager->SetFigures(circle.Get(), nullptr);

  m_Manager->DrawFigures();
  const TBox round = Changed();
  ASSERT_GT(Width(round), 10);
  EXPECT_NEAR(Height(round), Width(round), 2);
  EXPECT_EQ(canvas->GetPen()->GetColor(), 0x123456) << "the canvas's settings come back";
  EXPECT_EQ(canvas->GetBrush()->GetColor(), 0x654321);
  // Exclusive-or with the same colour twice gives the old pixel back, so the second call must see
  // the same figure and factors as the first.
  m_Manager->DrawFigures();
  EXPECT_EQ(Snapshot(), m_Background) << "drawn by exclusive-or";

  m_Manager->SetFigureScale(1.0, 2.0);
  m_Manager->DrawFigures();
  const TBox tall = Changed();
  EXPECT_NEAR(Width(tall), Width(round), 2);
  EXPECT_NEAR(Height(tall), 2 * Width(round), 3) << "twice as high as wide";
  // Erased while the factors are still 1 and 2; after the change below the ellipse could no longer
  // be taken off.
  m_Manager->DrawFigures();

  // Both circles with their own factors.
  gnx::CPtr<gnx::CGeoType> far(new gnx::CAreaCircle(600, 0, 50));
  m_Manager->SetFigureScale(1.0, 1.0);
  m_Manager->SetFigures(circle.Get(), far.Get());
  m_Manager->DrawFigures();
  EXPECT_GT(Width(Changed()), Width(round) + 10) << "the second circle too";
  EXPECT_EQ(m_Redraws->redraws.size(), 0u) << "redrawn only in state 5";
  m_Manager->SetFigures(nullptr, nullptr);
  m_Manager->DrawFigures();
  m_Manager->DrawFigures();
  circle.Remove();
  far.Remove();
}

TEST_F(QueryFiguresTest, InState5TheMapIsRedrawnUnderTheFigureAndTheSecondFigureIsLeftOut) {
  gnx::CPtr<gnx::CPolygon> figure(new gnx::CPolygon);
  figure->FromRect(-300, -300, 0, 0);
  gnx::CPtr<gnx::CPolygon> previous(new gnx::CPolygon);
  previous->FromRect(200, 200, 500, 500);
  m_Manager->SetFigures(figure.Get(), previous.Get());

  // Outside state 5 both boxes are drawn, so the changed area runs from -300 to 500 on either
  // axis; the figure alone spans -300 to 0.
  m_Manager->DrawFigures();
  const TBox both = Changed();
  m_Manager->DrawFigures();
  EXPECT_EQ(Snapshot(), m_Background);
  EXPECT_TRUE(m_Redraws->redraws.empty());

  m_Manager->SetState(5);
  m_Manager->DrawFigures();
  const TBox one = Changed();
  ASSERT_GT(Width(one), 5);
  EXPECT_LT(Width(one), Width(both)) << "the figure alone";
  ASSERT_EQ(m_Redraws->redraws.size(), 1u);
  EXPECT_EQ(m_Redraws->redraws[0], (TBox{-300, -300, 0, 0})) << "under the figure";
  m_Manager->SetState(1);
  m_Manager->SetFigures(nullptr, nullptr);
  figure.Remove();
  previous.Remove();
}

// --- selecting by a geometry ---

TEST_F(QueryPeripheryTest, APolygonReplacesTheSelectionOfTheLayersItIsAskedOf) {
  // Street 2 (x = -400) alone crosses the box; settlement 0 (the town at 0, 0) is out.
  Select(m_Settlements, {0});
  Select(m_Streets, {4});
  m_Redraws->redraws.clear();
  // The box runs from -450 to -350, so the street at x = -400 is met. The street at position 4 and
  // the settlement lose their marks, and the rectangle must take them in, or old marks would stay
  // on the map.
  gnx::CPtr<gnx::CRect> changed = SelectRect(-450, -100, -350, 100);
  ASSERT_TRUE(changed);
  EXPECT_EQ(Sets(), "STREETS:[1] Settlments:[]");
  const TBox box = BoxOf(*changed);
  EXPECT_TRUE(box.Covers(RecordBox(m_Streets, 1))) << box;
  EXPECT_TRUE(box.Covers(RecordBox(m_Streets, 4))) << "the street that lost its mark";
  EXPECT_TRUE(box.Covers(RecordBox(m_Settlements, 0))) << "the settlement that lost its mark";
  ASSERT_EQ(m_Redraws->redraws.size(), 1u);
  EXPECT_EQ(m_Redraws->redraws[0], box);

  // A box of one unit's width, and a box over nothing: every set emptied.
  for (const TBox& empty : {TBox{-450, -100, -449, 100}, TBox{-1190, 990, -1180, 995}}) {
    SCOPED_TRACE(::testing::PrintToString(empty));
    Select(m_Streets, {1, 2});
    changed = SelectRect(empty.minX, empty.minY, empty.maxX, empty.maxY, false);
    EXPECT_EQ(Sets(), "STREETS:[] Settlments:[]");
    EXPECT_TRUE(BoxOf(*changed).Covers(RecordBox(m_Streets, 2)));
  }
  // Nothing selected and nothing found: the rectangle stays inverted, and is redrawn.
  m_Redraws->redraws.clear();
  // The loop has left the sets empty, so no mark is gained or lost and no box is joined to the
  // starting rectangle.
  changed = SelectRect(-1190, 990, -1180, 995);
  EXPECT_EQ(BoxOf(*changed), kInverted);
  ASSERT_EQ(m_Redraws->redraws.size(), 1u);
  EXPECT_EQ(m_Redraws->redraws[0], kInverted);
  changed.Remove();
}

TEST_F(QueryPeripheryTest, WithCtrlAMetObjectChangesItsMarkAndTheOthersKeepTheirs) {
  // Trace by position: the set is 0 and 1, the box meets 1 and 2. 1 was marked and is taken out, 2
  // is put in, 0 is not met and stays, which gives 0 and 2.
  Select(m_Streets, {0, 1});
  platform::InjectKeyDown(17);
  platform::PumpMessages();  // the key's state changes as its message is read
  // Streets 2 and 3 (x = -400 and 0) cross the box: 2 loses its mark, 3 gets one.
  gnx::CPtr<gnx::CRect> changed = SelectRect(-450, -100, 50, 100);
  // The release must be pumped as well, or the key would still count as held in the second
  // selection below.
  platform::InjectKeyUp(17);
  platform::PumpMessages();
  EXPECT_EQ(Sets(), "STREETS:[0,2] Settlments:[0]") << "the town at the centre is met too";
  const TBox box = BoxOf(*changed);
  EXPECT_TRUE(box.Covers(RecordBox(m_Streets, 2)));
  EXPECT_TRUE(box.Covers(RecordBox(m_Streets, 1))) << "the mark taken off changes too";
  EXPECT_FALSE(box.Covers(RecordBox(m_Streets, 0))) << "street 1 is untouched";
  // Without Ctrl the same box replaces them.
  changed = SelectRect(-450, -100, 50, 100);
  EXPECT_EQ(Sets(), "STREETS:[1,2] Settlments:[0]");
  changed.Remove();
}

TEST_F(QueryPeripheryTest, AnInactiveOrOutOfScaleLayerKeepsItsSelection) {
  gnx::CLayerView* view = StreetView();
  ASSERT_TRUE(view);
  // The limits below are set from the canvas's present ratio. With a ratio of 5000 a minimum of
  // 5001 or a maximum of 4999 just shuts the layer out.
  const int32_t ratio = m_Map->Canvas()->GetScaler()->GetRatio();
  gnx::CGeoTools* tools = view->GetTools();
  const int32_t minScale = tools->GetMinScale(), maxScale = tools->GetMaxScale();
  ASSERT_LE(minScale, ratio);
  ASSERT_GE(maxScale, ratio);
  const struct {
    const char* what;
    bool active;
    int32_t min, max;
  } cases[] = {{"inactive", false, minScale, maxScale},
               {"scale above its range", true, ratio + 1, maxScale},
               {"scale below its range", true, minScale, ratio - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select(m_Streets, {4});
    view->SetActive(c.active);
    tools->SetMinScale(c.min, nullptr);
    tools->SetMaxScale(c.max, nullptr);
    SelectRect(-450, -100, -350, 100).Remove();
    EXPECT_EQ(Sets(), "STREETS:[4] Settlments:[]");
  }
  // With the old settings back the same box replaces position 4 by 1, which shows that the
  // settings alone had held the layer back.
  view->SetActive(true);
  tools->SetMinScale(minScale, nullptr);
  tools->SetMaxScale(maxScale, nullptr);
  SelectRect(-450, -100, -350, 100).Remove();
  EXPECT_EQ(Sets(), "STREETS:[1] Settlments:[]");
}

TEST_F(QueryPeripheryTest, ACircleAndAPointSelectTooAndAnotherGeometryOnlyEmpties) {
  // A circle about the town's centre reaches the middle street and the town itself;
  // stretched three times across it reaches the streets on both sides of it too.
  gnx::CPtr<gnx::CGeoType> circle(new gnx::CAreaCircle(0, 500, 60));
  m_Manager->SelectByGeometry(circle.Get(), false).Remove();
  EXPECT_EQ(Sets(), "STREETS:[2] Settlments:[]");
  // The factor works on the width: 60 * 8 = 480 reaches past the street at x = -400, while the
  // height stays 60.
  m_Manager->SetFigureScale(8.0, 1.0);
  m_Manager->SelectByGeometry(circle.Get(), false).Remove();
  EXPECT_EQ(Sets(), "STREETS:[1,2,3] Settlments:[]");
  m_Manager->SetFigureScale(1.0, 1.0);
  circle.Remove();

  gnx::CPtr<gnx::CGeoType> point(new gnx::CGeoPoint(0, 0));
  m_Manager->SelectByGeometry(point.Get(), false).Remove();
  EXPECT_EQ(Sets(), "STREETS:[2] Settlments:[0]") << "the middle street and the town at the centre";
  point.Remove();

  // Another kind of geometry finds nothing and still replaces.
  gnx::CPtr<gnx::CGeoType> line(new gnx::CPolygon);
  // The polygon has been given no points. A rectangle still comes back, and the street and
  // settlement found by the point lose their marks.
  EXPECT_TRUE(m_Manager->SelectByGeometry(line.Get(), false));
  EXPECT_EQ(Sets(), "STREETS:[] Settlments:[]");
  line.Remove();
}

TEST_F(QueryPeripheryTest, WithoutAMapViewNothingIsSelected) {
  gnx::CPtr<CQueryUtility> idle(new CQueryUtility);
  gnx::CPtr<gnx::CPolygon> polygon(new gnx::CPolygon);
  polygon->FromRect(-1000, -1000, 1000, 1000);
  // Cleared so that a message the idle manager sent to the map tool would show. It has no owner
  // and was not activated, and it answers null instead of an inverted rectangle.
  m_Map->log.clear();
  EXPECT_FALSE(idle->SelectByGeometry(polygon.Get(), true));
  EXPECT_TRUE(m_Map->log.empty());
  polygon.Remove();
  idle.Remove();
}

// --- deleting ---

TEST_F(QueryPeripheryTest, DeletingTakesTheCosmeticObjectsAwayAndAnnouncesTheLayersSetsAsRemoved) {
  gnx::CPtr<CDeleteReceiver> receiver(new CDeleteReceiver);
  m_Manager->GetSelNotify()->Append(receiver.Get());
  gnx::CLayer* cosmetic = m_Manager->GetCosmeticLayer();
  for (int32_t x : {10, 20, 30, 40}) cosmetic->AppendRecord(new gnx::CGeoPoint(x, 5), true, false);
  ASSERT_EQ(cosmetic->GetCount(), 4u);
  Select(cosmetic, {0, 1, 3});
  // Held by pointer because its position changes: with 0, 1 and 3 gone, the point at 2 becomes
  // record 0.
  gnx::CPtr<gnx::CAnyObject> kept(cosmetic->GetRecord(2));
  ListCalls();
  m_Redraws->redraws.clear();

  m_Manager->DeleteSelected();
  EXPECT_EQ(receiver->notices, std::vector<std::string>{"DeleteSelected(3)"}) << "told while the objects are there";
  ASSERT_EQ(cosmetic->GetCount(), 1u);
  EXPECT_EQ(cosmetic->GetRecord(0), kept.Get());
  EXPECT_EQ(m_Manager->FindSet(cosmetic)->GetCount(), 0u);
  EXPECT_EQ(ListCalls(), "Refresh(1)");
  EXPECT_TRUE(m_Redraws->redraws.empty());

  // Two layers: each announced, the second redraw covering both; the sets emptied.
  receiver->notices.clear();
  Select(m_Streets, {0});
  Select(m_Settlements, {0});
  ListCalls();
  m_Manager->DeleteSelected();
  EXPECT_EQ(receiver->notices, (std::vector<std::string>{"RemoveSelItems(1)", "RemoveSelItems(1)"}));
  ASSERT_EQ(m_Redraws->redraws.size(), 2u);
  const TBox street = RecordBox(m_Streets, 0), town = RecordBox(m_Settlements, 0);
  const TBox& first = m_Redraws->redraws[0];
  // The order in which the layers are handled is left open, so either may be first; the second box
  // must hold both because the area grows from layer to layer.
  EXPECT_TRUE(first == street || first == town) << first;
  EXPECT_TRUE(m_Redraws->redraws[1].Covers(street) && m_Redraws->redraws[1].Covers(town));
  EXPECT_EQ(Sets(), "STREETS:[] Settlments:[]");
  EXPECT_EQ(ListCalls(), "Refresh(1) Refresh(1)");
  EXPECT_EQ(m_Streets->GetCount(), static_cast<uint32_t>(std::size(demomap::kStreets))) << "map objects stay";

  receiver->notices.clear();
  m_Manager->DeleteSelected();
  EXPECT_TRUE(receiver->notices.empty()) << "nothing selected: nothing said";
  m_Manager->GetSelNotify()->Remove(receiver.Get());
  kept.Remove();
  receiver.Remove();
}

// --- the tables list ---

class QueryTablesTest : public QueryPeripheryTest {
 public:
  gnx::CArray<gnx::CAnyObject>* List() { return CQueryUtility::GetTablesList(Map())->GetObjects(); }
  // Hands out a new table with no holder yet: the cases give it to the list, a layer view or a
  // CPtr. A null name leaves it unnamed.
  static gnx::CTable* NewTable(const char16_t* name) {
    auto* table = new gnx::CTable;
    if (name) *table->GetName() = gnx::CString(name);
    return table;
  }
};

TEST_F(QueryTablesTest, AnUnnamedTableTakesTheFirstTableNumberNoListedTableUses) {
  // The lowest free number is wanted, not one past the highest: Table1 and Table3 give Table2. A
  // name held through a view counts too: Table2 and [Table1] give Table3.
  const struct {
    std::vector<const char16_t*> listed;  // a name in brackets: through a layer view
    const char* name;
  } cases[] = {
      {{}, "Table1"},
      {{u"Table1", u"Table2", u"Streets"}, "Table3"},
      {{u"Streets", u"Table1"}, "Table2"},
      {{u"Table2", u"[Table1]"}, "Table3"},
      {{u"Table1", u"Table3"}, "Table2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List()->Truncate(0);
    for (const char16_t* name : c.listed) {
      if (name[0] != u'[') {
        List()->Append(NewTable(name));
        continue;
      }
      // Takes the brackets off: "[Table1]" without its first character is "Table1]", and pop_back
      // drops the last.
      std::u16string inner(name + 1);
      inner.pop_back();
      auto* view = new gnx::CLayerView;
      view->SetLayer(NewTable(inner.c_str()));
      List()->Append(view);
    }
    gnx::CPtr<gnx::CTable> table(NewTable(nullptr));
    // The table gets its name although it is not listed: without a template the list keeps its
    // length.
    EXPECT_EQ(m_Manager->AddTable(table.Get(), Map(), nullptr), nullptr) << "no template, no view";
    EXPECT_EQ(U8(table->GetName()), c.name);
    EXPECT_EQ(List()->GetCount(), c.listed.size());
    table.Remove();
  }
}

TEST_F(QueryTablesTest, ATableWithATemplateIsListedThroughAViewAndSelectedWhole) {
  gnx::CTable* sights = Table(demomap::kSightTable);
  ASSERT_TRUE(sights);
  gnx::CLayerView* streetView = StreetView();
  const uint32_t before = List()->GetCount();
  gnx::CLayerView* view = m_Manager->AddTable(sights, Map(), streetView);
  ASSERT_TRUE(view);
  EXPECT_EQ(U8(sights->GetName()), "SIGHTS") << "a named table keeps its name";
  ASSERT_EQ(List()->GetCount(), before + 1);
  EXPECT_EQ(List()->GetAt(before), view);
  EXPECT_EQ(view->GetTable(), sights);
  EXPECT_EQ(view->GetTools()->GetMaxScale(), streetView->GetTools()->GetMaxScale());
  gnx::CSubtable* set = m_Manager->FindSet(sights);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetCount(), sights->GetCount()) << "every record";

  gnx::CPtr<gnx::CTable> listed(new gnx::CTable);
  const uint16_t base = m_Client->GetServer()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName))->GetBaseID();
  m_Manager->ListTables(static_cast<uint8_t>(base), listed.Get());
  ASSERT_GE(listed->GetCount(), 1u);
  // Listing yields the table itself where the list holds a view, and the last entry belongs to the
  // view just added.
  EXPECT_EQ(listed->GetRecord(listed->GetCount() - 1), sights) << "the view stands for its table";
  listed.Remove();

  // Looks at the result from another process, which shares no objects in memory with this one. The
  // lambda captures nothing and finds the list through the active database; its text starts with
  // the last view's alias, then describes the sets.
  ExpectInFreshProcess(
      0,
      [](CQueryUtility* manager) {
        gnx::CArray<gnx::CAnyObject>* list = CQueryUtility::GetTablesList(gnx::CClient::GetActiveDB())->GetObjects();
        auto* last = dynamic_cast<gnx::CLayerView*>(list->GetAt(list->GetCount() - 1));
        gnx::CString alias;
        if (last) last->GetAlias(alias, -1);
        return (last ? U8(&alias) : "none") + " " + DescribeSets(manager);
      },
      "<SIGHTS .*SIGHTS:\\[0,1,2\\].*>");
}

TEST_F(QueryTablesTest, TheListingsFillTheTargetTable) {
  // A database without a tables list gets an empty one.
  gnx::CPackage* gnxPackage = Map()->GetObjectPackage()->GetPackage(gnx::CString(u"gnx"), false);
  ASSERT_TRUE(gnxPackage);
  // Empties the package that holds the tables list, so ListTables has to make a new one.
  gnxPackage->GetPackages()->Truncate(0);
  const uint16_t base = m_Client->GetServer()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName))->GetBaseID();
  gnx::CPtr<gnx::CTable> target(new gnx::CTable);
  m_Manager->ListTables(static_cast<uint8_t>(base), target.Get());
  EXPECT_EQ(target->GetCount(), 0u);
  ASSERT_TRUE(Map()->GetObjectPackage()->GetPackage(gnx::CString(CQueryUtility::kTablesPackage), false));

  // The target is still empty here, so its records match the layers one for one, in view order.
  m_Manager->ListMapViewLayers(MapView0(), target.Get());
  gnx::CArray<gnx::CLayerView>& layers = MapView0()->GetLayers();
  ASSERT_EQ(target->GetCount(), layers.GetCount());
  for (uint32_t i = 0; i < layers.GetCount(); ++i) EXPECT_EQ(target->GetRecord(i), layers.GetAt(i)->GetLayer()) << i;
  target.Remove();
}

TEST_F(QueryPeripheryTest, TheBitmapIsMadeOnceFromTheProgramsResources) {
  // The first call makes the bitmap; the second, below, must give the same pointer.
  gnx::CBitmap* bitmap = m_Manager->GetBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_NE(bitmap->GetHandle(), 0u);
  EXPECT_EQ(bitmap->GetWidth(), 12);
  EXPECT_EQ(bitmap->GetHeight(), 12);
  EXPECT_EQ(m_Manager->GetBitmap(), bitmap);
}

}  // namespace
}  // namespace qrl::selectiontest
