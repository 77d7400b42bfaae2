// The click manager takes the map input for exactly one tap and reports it in map
// coordinates; a handover of the input or a missing map tool ends it without a report.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/scaler.h"
#include "mapview/map_tasks.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/map_tool_world.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

// Copies the reported point while the message is being answered.
class CClickReceiver : public gnx::CAnyObject {
 public:
  // The three vectors grow together, one entry per OnMapClick, so the same index in each belongs
  // to the same report.
  std::vector<gnx::TPoint> points;
  std::vector<int64_t> names;
  std::vector<gnx::CAnyObject*> senders;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    // Other messages are left unanswered and unrecorded, so the vectors count reports alone.
    if (!message->IsName(u"OnMapClick")) return false;
    // The first parameter carries the address of the point as an integer; dereferencing it here
    // stores the value, not the address.
    points.push_back(*reinterpret_cast<const gnx::TPoint*>(static_cast<intptr_t>(message->GetParam1())));
    names.push_back(message->GetParam2());
    senders.push_back(message->GetSender());
    return true;
  }
};

class MapClickManagerTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    // Built only once the base set-up has passed: a fatal assertion there returns from that
    // function alone, hence the check above.
    m_World = std::make_unique<TWorld>();
    m_World->clicks.SetOwner(&m_World->map);
    m_World->clicks.SetReceiver(&m_World->receiver);
  }

  // Gone before the program's kernel closes: the canvas is the kernel's.
  void TearDown() override {
    m_World.reset();
    TownAppTest::TearDown();
  }

  // The manager is both an event handler and a utility, and the two base pointers may differ in
  // address. GetInput and ReleaseInput are compared with this one, senders and StopUtility with
  // the CAnyUtility one.
  gnx::CWindowEventEx* Handler() { return &m_World->clicks; }
  bool Tap(int16_t x, int16_t y) {
    gnx::CPoint point(x, y);
    return Handler()->OnMouseDown(nullptr, 0, point);
  }
  std::vector<std::u16string> MapLog() const {
    std::vector<std::u16string> names;
    for (const TRecordedMessage& m : m_World->map.log) names.push_back(m.name);
    return names;
  }

  // Members are destroyed in reverse order and before the base, so the click manager goes first,
  // while its receiver and its owner, the map, still exist.
  struct TWorld : TMapToolWorld<CStoppingOwner> {
    CClickReceiver receiver;
    CMapClickManager clicks;
  };
  std::unique_ptr<TWorld> m_World;
};

TEST_F(MapClickManagerTest, OneTapIsReportedOnceInMapCoordinatesAndStopsTheTool) {
  gnx::CCanvas* canvas = m_World->map.FitCanvas(MapView0());
  // Activation depends on this scripted answer; the last test leaves it out and Activate returns
  // false.
  m_World->map.script.Answer(u"GetInput", 1);
  EXPECT_FALSE(m_World->clicks.IsActive());
  ASSERT_TRUE(m_World->clicks.Activate());
  EXPECT_TRUE(m_World->clicks.IsActive());
  ASSERT_EQ(MapLog(), (std::vector<std::u16string>{u"GetInput", u"GetCanvas"}));
  EXPECT_EQ(m_World->map.log[0].p[0], Whole(Handler())) << "the handler part, the pointer whole";
  EXPECT_EQ(m_World->map.log[0].sender, static_cast<gnx::CAnyUtility*>(&m_World->clicks));

  // ScreenToMapEx converts in place: screen point (37, 211) goes in, and the expected map point
  // comes out of the same two variables.
  int32_t mx = 37, my = 211;
  canvas->GetScaler()->ScreenToMapEx(mx, my);
  // If the scaler left the point alone, a report in raw screen coordinates would pass as well.
  ASSERT_FALSE(mx == 37 && my == 211) << "the fitted scaler must move the point";
  EXPECT_TRUE(Tap(37, 211));
  ASSERT_EQ(m_World->receiver.points.size(), 1u);
  EXPECT_EQ(m_World->receiver.points[0].x, gnx::SaturateCoord(mx));
  EXPECT_EQ(m_World->receiver.points[0].y, gnx::SaturateCoord(my));
  EXPECT_EQ(m_World->receiver.names[0], 0);
  EXPECT_EQ(m_World->receiver.senders[0], static_cast<gnx::CAnyUtility*>(&m_World->clicks));

  // Asserted rather than expected, because back() on an empty log is undefined.
  ASSERT_EQ(m_World->manager.Count(u"StopUtility"), 1);
  EXPECT_EQ(m_World->manager.log.back().p[0], Whole(static_cast<gnx::CAnyUtility*>(&m_World->clicks)));
  EXPECT_EQ(MapLog(), (std::vector<std::u16string>{u"GetInput", u"GetCanvas", u"ReleaseInput"}));
  EXPECT_EQ(m_World->map.log[2].p[0], Whole(Handler()));
  EXPECT_FALSE(m_World->clicks.IsActive());
}

TEST_F(MapClickManagerTest, InputHandedOverBeforeATapStopsWithoutAReport) {
  m_World->map.script.Answer(u"GetInput", 1);
  ASSERT_TRUE(m_World->clicks.Activate());
  int64_t result = 0;
  // The map itself sends the notice, and no tap comes before it, so the receiver must stay empty.
  EXPECT_TRUE(m_World->clicks.RunMessage(u"InputChanged", &m_World->map, &result));
  EXPECT_TRUE(m_World->receiver.points.empty());
  ASSERT_EQ(m_World->manager.Count(u"StopUtility"), 1);
  EXPECT_EQ(m_World->manager.log.back().p[0], Whole(static_cast<gnx::CAnyUtility*>(&m_World->clicks)));
  EXPECT_GE(m_World->map.Count(u"ReleaseInput"), 1);
  EXPECT_FALSE(m_World->clicks.IsActive());
}

TEST_F(MapClickManagerTest, WithoutAnAnswerToGetInputActivationFails) {
  EXPECT_FALSE(m_World->clicks.Activate());
  EXPECT_FALSE(m_World->clicks.IsActive());
  // The refused request ends the activation at once: no canvas is asked for and no input is
  // released.
  EXPECT_EQ(MapLog(), std::vector<std::u16string>{u"GetInput"});
  // A tool that never became active does not ask the manager to stop it.
  EXPECT_EQ(m_World->manager.log.size(), 0u);

  // A tool without an owner has no map tool to ask at all.
  CMapClickManager lone;
  EXPECT_FALSE(lone.Activate());
  EXPECT_FALSE(lone.IsActive());
}

}  // namespace
}  // namespace qrl::testing
