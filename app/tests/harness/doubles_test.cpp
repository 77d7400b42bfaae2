// The recording doubles of a tool's surroundings: what they record must be what was
// sent, whole, and must outlive the objects a notice carried.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "demomap/inventory.h"
#include "gnx/filter.h"
#include "gnx/message_param.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraphics/scaler.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

class OwnerChainTest : public gnx::testing::HeapTest {};

TEST_F(OwnerChainTest, AMessageClimbsTwoOwnersWholeAndTheScriptedResultComesBack) {
  CRecordingOwner top, middle;
  middle.SetOwner(&top);
  gnx::CAnyUtility tool(&middle, nullptr);
  // The values differ in how they would break: cut to 32 bits, high loses its upper part, while 1
  // << 32 and the smallest int64 both become 0. The -1 shows whether the sign survives.
  const int64_t high = int64_t{0x7ffe12345678};  // a pointer above 4 GiB
  const int64_t p[4] = {high, -1, int64_t{1} << 32, std::numeric_limits<int64_t>::min()};
  // Only the top owner has an answer, so the message must pass from the tool through middle to get
  // one, and the 64-bit result must come back down the same way.
  top.script.Answer(u"Probe", int64_t{0x123456789abc});

  int64_t result = 0;
  ASSERT_TRUE(tool.RunMessage(u"Probe", &tool, &result, p[0], p[1], p[2], p[3]));
  EXPECT_EQ(result, 0x123456789abc);
  // An owner logs a message even when it has no answer and hands it on, so both logs hold the same
  // single entry, with the tool as the sender and not the owner in between.
  for (CRecordingOwner* owner : {&middle, &top}) {
    ASSERT_EQ(owner->log.size(), 1u);
    const TRecordedMessage& m = owner->log[0];
    EXPECT_EQ(m.name, u"Probe");
    EXPECT_EQ(m.code, 0);
    EXPECT_EQ(m.sender, &tool);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.p[i], p[i]) << i;
  }

  // Scripted below: answered there, the top never sees it; unscripted at the top:
  // false with the result 0; by code: recorded with the code and no name.
  middle.script.Answer(u"Near", 7);
  EXPECT_TRUE(tool.RunMessage(u"Near", nullptr, &result));
  EXPECT_EQ(result, 7);
  // A stale value is put in first, so the 0 checked below must have been written by the unanswered
  // call.
  result = 5;
  EXPECT_FALSE(tool.RunMessage(u"Nobody", nullptr, &result, high));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(tool.RunMessage(0x52100002, nullptr, &result, high));
  EXPECT_EQ(top.Count(u"Near"), 0);
  EXPECT_EQ(middle.Count(u"Near"), 1);
  // Probe, Nobody and the message sent by code reached the top. Near did not, since middle
  // answered it.
  ASSERT_EQ(top.log.size(), 3u);
  EXPECT_EQ(top.log[1].name, u"Nobody");
  EXPECT_EQ(top.log[1].p[0], high);
  EXPECT_EQ(top.log[2].name, u"");
  EXPECT_EQ(top.log[2].code, 0x52100002);
}

class TownDoublesTest : public TownAppTest {};

TEST_F(TownDoublesTest, TheFakeMapToolAnswersOnlyWhatIsScriptedAndPassesTheRestUp) {
  CRecordingOwner manager;
  CFakeMapTool map;
  map.SetOwner(&manager);
  // The two scripts are kept apart: an answer to RunUtility can come only from the manager, one to
  // GetMapView only from the map tool.
  manager.script.Answer(u"RunUtility", 1);
  map.script.Answer(u"GetMapView", Whole(MapView0()));

  struct TCase {
    const char16_t* name;
    bool answered;
    int64_t result;
  } const cases[] = {
      {u"GetMapView", true, Whole(MapView0())},
      {u"GetCanvas", false, 0},  // no canvas fitted yet
      {u"Redraw", false, 0},     {u"SetVisibleRect", false, 0}, {u"AttachTask", false, 0},
      {u"UnselectAll", false, 0}, {u"RunUtility", true, 1},    // the manager's
      {u"StopUtility", false, 0},
  };
  for (const TCase& c : cases) {
    // Starts at -1, which no row expects, so an answered message must have written its result. For
    // unanswered rows only the false return is checked.
    int64_t result = -1;
    EXPECT_EQ(map.RunMessage(c.name, &map, &result, int64_t{0x7ffe00000010}), c.answered)
        << platform::ToUtf8(c.name);
    if (c.answered) {
      EXPECT_EQ(result, c.result);
    }
  }
  // GetMapView, GetCanvas, Redraw, SetVisibleRect, AttachTask and UnselectAll stay in the map
  // tool's log. RunUtility and StopUtility go on to the manager unlogged, which is why index 2
  // below is Redraw.
  EXPECT_EQ(map.log.size(), 6u) << "the map window tool's own messages, answered or not";
  EXPECT_EQ(map.Count(u"RunUtility"), 0);
  ASSERT_EQ(manager.log.size(), 2u) << "only the manager's messages climb";
  EXPECT_EQ(manager.log[0].name, u"RunUtility");
  EXPECT_EQ(manager.log[1].name, u"StopUtility");
  EXPECT_EQ(map.log[2].p[0], int64_t{0x7ffe00000010});

  // Fitted to map view 0, the canvas shows the town.
  gnx::CCanvas* canvas = map.FitCanvas(MapView0());
  int64_t result = 0;
  // The same message went unanswered in the table above. It is FitCanvas that gives the tool a
  // canvas to answer with, with no script entry for it.
  ASSERT_TRUE(map.RunMessage(u"GetCanvas", nullptr, &result));
  EXPECT_EQ(result, Whole(canvas));
  ASSERT_NE(canvas->GetScaler(), nullptr);
  const gnx::TLongRect visible = canvas->GetScaler()->GetVisibleBox();
  gnx::TLongRect bounds;
  MapView0()->GetBoundsRect().GetValue(bounds);
  EXPECT_TRUE(visible.IsIntersect(bounds));
  EXPECT_GT(visible.MaxX, visible.MinX);
}

TEST_F(TownDoublesTest, TheReceiversCopiesOutliveTheNoticesObjects) {
  gnx::CLayerView* view = MapView0()->FindLayer(demomap::kStreetLayer, 0, false, false);
  ASSERT_NE(view, nullptr);
  gnx::CLayer* streets = view->GetLayer();
  ASSERT_NE(streets, nullptr);
  // Makes a subtable of the streets at the given record positions: one bit is set for each in a
  // new filter, and the filter's index is reset once the bits have changed. The returned pointer
  // holds the subtable for the caller.
  auto subtable = [&](std::initializer_list<uint32_t> positions) {
    gnx::CFilter* filter = streets->CreateFilter(false);
    for (uint32_t p : positions) filter->GetBitset().SetBit(p, true);
    filter->ResetIndex();
    return gnx::CPtr<gnx::CSubtable>(streets->CreateSubtable(filter, false));
  };
  CRecordingReceiver receiver;
  CRecordingOwner manager;
  {
    // The subtables are held only inside this block and the notices are read after it, so the
    // receiver has to copy the positions while it handles each message. Had it kept the pointers,
    // the checks below would read objects already let go.
    gnx::CPtr<gnx::CSubtable> set = subtable({1, 3, 5}), added = subtable({3, 5}), removed = subtable({1});
    EXPECT_TRUE(receiver.RunMessage(u"OnAppendTable", &manager, nullptr, Whole(streets)));
    EXPECT_TRUE(receiver.RunMessage(u"AppendSelItems", &manager, nullptr, Whole(streets), Whole(set.Get()),
                                    Whole(added.Get())));
    EXPECT_TRUE(receiver.RunMessage(u"RemoveSelItems", &manager, nullptr, Whole(streets), Whole(removed.Get())));
    EXPECT_FALSE(receiver.RunMessage(u"Refresh", &manager, nullptr));
  }
  // Four messages were sent, but Refresh was refused and leaves no notice.
  ASSERT_EQ(receiver.notices.size(), 3u);
  const TSelectionNotice& appendTable = receiver.notices[0];
  const TSelectionNotice& append = receiver.notices[1];
  const TSelectionNotice& remove = receiver.notices[2];
  EXPECT_EQ(appendTable.name, u"OnAppendTable");
  EXPECT_TRUE(appendTable.items.empty());
  EXPECT_EQ(append.name, u"AppendSelItems");
  EXPECT_EQ(append.sender, &manager);
  EXPECT_EQ(append.table.Get(), streets);
  // For AppendSelItems the second parameter becomes the set and the third the items just added.
  // RemoveSelItems sends only the removed ones, as its second parameter, so there the set stays
  // empty and the items come from that place.
  EXPECT_EQ(append.set, (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(append.items, (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(remove.name, u"RemoveSelItems");
  EXPECT_TRUE(remove.set.empty());
  EXPECT_EQ(remove.items, (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace qrl::testing
