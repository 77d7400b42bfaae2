// Window layouts: rectangles of hand-worked maps, the window core running the layout
// on real child controls, the copy of the map across re-creation, enabling records,
// splitter moves, and a seeded property check over random nested maps.
#include "gnxforms/win_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "gnxforms/sizer_bar.h"
#include "layout/layout_fixture.h"
#include "platform/controls.h"
#include "platform/testing/window_recorder.h"
#include "platform/window_position.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWinLayout;
using gnx::TLongRect;
using gnx::TWinrect;
using gnx::testing::CLayoutOwner;
using gnx::testing::LayoutTest;
using gnx::testing::PlaceOf;
using gnx::testing::Show;
using gnx::testing::FitClient;
using gnx::testing::MakeControl;
using gnx::kWinrectFixed;
using gnx::kWinrectHorizontal;
using gnx::kWinrectKeepTabStop;
using gnx::kWinrectKindMask;
using gnx::kWinrectPercent;
using gnx::kWinrectRest;
using gnx::kWinrectToFit;
using gnx::kWinrectVertical;
using namespace gnx::layout;

// --- the record builders ---

// The builders give the records a map has always held, number for number.
TEST(LayoutMapTest, EachBuilderGivesTheFlagsIdAndParameterOfItsRecord) {
  // The expected values are plain numbers, so a changed flag constant or packing fails here
  // instead of changing both sides alike.
  struct Case {
    const char* name;
    TWinrect record;
    uint32_t flags;
    int32_t id, param;
  };
  // Margins and packed sizes hold x in the low word and y in the high word: margins (2, 3) give
  // 0x00030002, and 50 x 80 gives 0x00500032. Negative margins keep their sign within each word,
  // so -4 and -2 become 0xFFFC and 0xFFFE. In the flags, 0x10 or 0x20 is the axis of a group and
  // the low four bits are the kind of size.
  const Case cases[] = {
      {"column with margins 2, 3", Column(Margins(2, 3)), 0x14, 0x00030002, 0},
      {"column with negative margins", Column(Margins(-4, -2)), 0x14, static_cast<int32_t>(0xFFFEFFFC), 0},
      {"row of a fixed 30", Row(0, kWinrectFixed, 30), 0x21, 0, 30},
      {"row of half its parent", Row(0, kWinrectPercent, 50), 0x22, 0, 50},
      {"column to fit", Column(Margins(5, 3), kWinrectToFit), 0x18, 0x00030005, 0},
      {"fixed", Fixed(7, -20), 0x01, 7, -20},
      {"percent", Percent(8, 40), 0x02, 8, 40},
      {"rest", Rest(9), 0x04, 9, 0},
      {"to fit, remembered 50 x 80", ToFit(2, Packed(50, 80)), 0x08, 2, 0x00500032},
      {"splitter", Splitter(10, 4), 0x101, 10, 4},
      {"keeping its tab stop", Record(kWinrectKeepTabStop | kWinrectFixed, 4, 10), 0x201, 4, 10},
      {"group end", End(), 0xF0, 0, 0},
      {"map end", Last(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record.m_Flags, c.flags);
    EXPECT_EQ(c.record.m_ID, c.id);
    EXPECT_EQ(c.record.m_Param, c.param);
    EXPECT_TRUE(c.record.m_InUse);
    // A builder leaves the links null; they are seen set only in the records of a layout.
    EXPECT_EQ(c.record.m_Next, nullptr);
    EXPECT_EQ(c.record.m_Prev, nullptr);
  }
}

// --- rectangles of hand-worked maps ---

struct TLayoutCase {
  const char* name;
  // The record index used below counts group heads and ends too.
  std::vector<TWinrect> map;
  int width, height;
  std::vector<std::pair<int, TLongRect>> expected;  // record index -> rectangle
};

TEST_F(LayoutTest, MapsGiveTheirRecordsTheRectanglesWorkedByHand) {
  // Three results need a closer look. A fixed size of -20 in a column 40 high, next to 30 and 20,
  // gets nothing, and the plain 20 after it still runs on to 50. Of two rest children the first
  // gets 0, but its minimum of 7 is still taken from the room: 100 - 10 - 7 leaves 83 for the
  // last, from 10 to 93. The to-fit column is 10 wide, twice its margin of 5, so nothing is left
  // inside and its child is 0 wide at 5.
  const std::vector<TLayoutCase> cases = {
      {"margins, a fixed label, a fixed spacer and a rest list",
       {Column(Margins(2, 2)), Fixed(1, 14), Fixed(-1, 3), Rest(2), End(), Last()},
       240,
       300,
       {{1, {2, 2, 238, 16}}, {2, {2, 16, 238, 19}}, {3, {2, 19, 238, 298}}}},
      {"without room a shrinking fixed item gives way, a plain one does not",
       {Column(), Fixed(1, 30), Fixed(2, -20), Fixed(3, 20), End(), Last()},
       50,
       40,
       {{1, {0, 0, 50, 30}}, {2, {0, 30, 50, 30}}, {3, {0, 30, 50, 50}}}},
      {"with room the shrinking fixed item has its size",
       {Column(), Fixed(1, 30), Fixed(2, -20), Fixed(3, 20), End(), Last()},
       50,
       100,
       {{2, {0, 30, 50, 50}}, {3, {0, 50, 50, 70}}}},
      {"two halves of a row",
       {Row(), Percent(1, 50), Percent(2, 50), End(), Last()},
       200,
       50,
       {{1, {0, 0, 100, 50}}, {2, {100, 0, 200, 50}}}},
      {"a fixed-height row whatever its children want",
       {Column(), Row(0, kWinrectFixed, 30), Rest(1), ToFit(2, Packed(50, 80)), End(), Rest(3), End(), Last()},
       100,
       200,
       {{1, {0, 0, 100, 30}}, {2, {0, 0, 50, 30}}, {3, {50, 0, 100, 30}}, {5, {0, 30, 100, 200}}}},
      {"a nested rest row with negative margins",
       {Column(), Row(Margins(-4, -2)), Fixed(1, 20), Rest(2), End(), Fixed(3, 10), End(), Last()},
       100,
       60,
       {{1, {0, 0, 100, 50}}, {2, {4, 2, 24, 48}}, {3, {24, 2, 96, 48}}, {5, {0, 50, 100, 60}}}},
      {"a to-fit column's margins count in its minimum; insets stop at half the width",
       {Row(), Column(Margins(5, 3), kWinrectToFit), Fixed(1, 20), End(), Rest(2), End(), Last()},
       100,
       40,
       {{1, {0, 0, 10, 40}}, {2, {5, 3, 5, 23}}, {4, {10, 0, 100, 40}}}},
      {"a percentage of a percentage",
       {Row(), Row(0, kWinrectPercent, 50), Percent(1, 50), Rest(2), End(), Rest(3), End(), Last()},
       200,
       40,
       {{1, {0, 0, 100, 40}}, {2, {0, 0, 50, 40}}, {3, {50, 0, 100, 40}}, {5, {100, 0, 200, 40}}}},
      {"of several rest children only the last is sized",
       {Column(), Rest(1), Fixed(2, 10), Rest(3), End(), Last()},
       50,
       100,
       {{1, {0, 0, 50, 0}}, {2, {0, 0, 50, 10}}, {3, {0, 10, 50, 93}}}},
      {"controls that answer no size query keep 7 x 7 in too little room",
       {Row(), ToFit(1), ToFit(2), End(), Last()},
       10,
       5,
       {{1, {0, 0, 7, 5}}, {2, {7, 0, 14, 5}}}},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The owners of all cases stay alive until TearDown drops them.
    CLayoutOwner* owner = MakeOwner(c.map, c.width, c.height);
    CWinLayout* layout = owner->GetLayout();
    ASSERT_NE(layout, nullptr);
    // Twice: a layout computed again over the same size gives the same rectangles.
    for (int pass = 0; pass < 2; ++pass) {
      // The layout is computed directly for the size of the case, and the records are read rather
      // than windows, as these owners have no child controls.
      layout->CalcLayout(c.width, c.height);
      for (const auto& [index, rect] : c.expected) {
        EXPECT_EQ(Show(layout->GetRecords()[index].m_Rect), Show(rect)) << "record " << index << " pass " << pass;
      }
    }
  }
}

TEST_F(LayoutTest, AGroupLinksItsChildrenAndFindsItsParent) {
  // By index: 0 column, 1 row, 2 and 3 its fixed children, 4 its end, 5 the rest item, 6 the
  // column's end, 7 the map's end.
  CLayoutOwner* owner =
      MakeOwner({Column(), Row(), Fixed(1, 5), Fixed(2, 5), End(), Rest(3), End(), Last()}, 50, 50);
  CWinLayout* layout = owner->GetLayout();
  TWinrect* r = layout->GetRecords();
  // The next sibling of a group lies behind its children and its end record, so the link goes from
  // 1 to 5.
  EXPECT_EQ(r[1].m_Next, &r[5]);
  EXPECT_EQ(r[5].m_Prev, &r[1]);
  EXPECT_EQ(r[5].m_Next, nullptr);
  EXPECT_EQ(r[2].m_Next, &r[3]);
  EXPECT_EQ(r[3].m_Next, nullptr);
  EXPECT_EQ(layout->FindParent(&r[3]), &r[1]);
  EXPECT_EQ(layout->FindParent(&r[5]), &r[0]);
  EXPECT_EQ(layout->FindParent(&r[0]), nullptr);
  // The search is by control id, not by index: id 3 is at index 5.
  EXPECT_EQ(layout->FindRect(3), &r[5]);
  EXPECT_EQ(layout->FindRect(99), nullptr);
}

// --- the layout on real controls ---

TEST_F(LayoutTest, EveryResizeMovesEachControlOnceInOneBatch) {
  CLayoutOwner* owner =
      MakeOwner({Column(Margins(2, 2)), Fixed(1, 14), Fixed(-1, 3), Rest(2), End(), Last()}, 240, 300,
                [](HWND parent) {
                  MakeControl(parent, u"L", 1);
                  MakeControl(parent, u"V", 2);
                });
  const HWND label = GetDlgItem(owner->GetHandle(), 1);
  const HWND list = GetDlgItem(owner->GetHandle(), 2);
  EXPECT_EQ(Show(PlaceOf(label)), "2,2,238,16");
  EXPECT_EQ(Show(PlaceOf(list)), "2,19,238,298");

  // The label's size message already sees the list where the same batch put it.
  std::string seen;
  // The behaviour is looked up by the control's text. It captures locals by reference, so it
  // relies on the label getting its size message while this test still runs.
  wmtest::Behaviours()["L"] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_SIZE) seen = Show(PlaceOf(list));
    return false;
  };
  // The result is dropped on purpose: the size messages of the creation must not count in the
  // totals below.
  wmtest::TakeTrace();
  FitClient(owner->GetHandle(), 300, 200);
  // The list starts at 2 + 14 + 3 = 19 and ends 2 short of the new 300 x 200 client area. An old
  // place here would mean that the controls were moved one after the other.
  EXPECT_EQ(seen, "2,19,298,198");
  std::map<std::string, int> sizes;
  for (const std::string& line : wmtest::TakeTrace()) {
    // A trace line begins with the control's text, so the part before the first space is the key.
    if (line.find(" SIZE ") != std::string::npos) ++sizes[line.substr(0, line.find(' '))];
  }
  EXPECT_EQ(sizes, (std::map<std::string, int>{{"L", 1}, {"V", 1}}));
}

TEST_F(LayoutTest, InitGivesTabStopsAndChoosesTheFirstTabStopForTheFocus) {
  // Control 2 is missing: the controls after it still take part.
  CLayoutOwner* owner = MakeOwner(
      {Column(), Fixed(1, 10), Fixed(2, 10), Fixed(3, 10), Record(kWinrectKeepTabStop | kWinrectFixed, 4, 10),
       Fixed(5, 10), End(), Last()},
      100, 100, [](HWND parent) {
        // The class name is in mixed case to show that statics are recognised without regard to
        // case. Unlike the other children it is no recorder.
        CreateWindowExW(0, u"sTaTiC", u"S", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent, 1, 0, nullptr);
        MakeControl(parent, u"C", 3);
        MakeControl(parent, u"K", 4);
        MakeControl(parent, u"D", 5);
      });
  const HWND hwnd = owner->GetHandle();
  auto tabStop = [&](int id) { return (GetWindowLongW(GetDlgItem(hwnd, id), GWL_STYLE) & WS_TABSTOP) != 0; };
  EXPECT_TRUE(owner->GetExtendedStyle() & WS_EX_CONTROLPARENT);
  EXPECT_TRUE(owner->GetStyle() & WS_CLIPCHILDREN);
  EXPECT_FALSE(tabStop(1));  // a static, whatever the case of its class name
  EXPECT_TRUE(tabStop(3));
  EXPECT_FALSE(tabStop(4));  // 0x200 leaves it alone
  EXPECT_TRUE(tabStop(5));
  // Control 1 is a static and 2 does not exist, so 3 is the first in map order that has a tab
  // stop.
  EXPECT_EQ(owner->GetLayout()->GetFocusId(), 3);
}

TEST_F(LayoutTest, ReCreationKeepsRememberedSizesUntilTheMapChanges) {
  // No child maker is given: records 1 and 2 have no controls, and the sizer bar is the only
  // child, made by the layout itself.
  CLayoutOwner* owner =
      MakeOwner({Row(), ToFit(1), Splitter(10, 4), Rest(2), End(), Last()}, 200, 100);
  CWinLayout* layout = owner->GetLayout();
  ASSERT_EQ(layout->GetSizerBarCount(), 1u);
  // This reference keeps the bar alive across the re-creations, so the pointer comparisons below
  // cannot match a new bar at a reused address.
  CPtr<gnx::CSizerBar> bar(layout->GetSizerBar(0));
  // Setting the rectangle of a to-fit record also stores its size, 60 x 30, in the record's
  // parameter.
  layout->SetRect(1, TLongRect(0, 0, 60, 30));
  EXPECT_EQ(layout->GetRecords()[1].m_Param, Packed(60, 30));

  // The same owner object gets a new window. The place gives the outer size, so the client area
  // has to be fitted again, as in MakeOwner.
  auto recreate = [&] {
    owner->DestroyWindow();
    const CRect place(10, 20, 210, 120);
    ASSERT_TRUE(owner->Create(u"Owner", &place, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    FitClient(owner->GetHandle(), 200, 100);
  };
  // The same map: the layout and its bar are used again, the remembered size stays and
  // rules the layout.
  recreate();
  ASSERT_EQ(owner->GetLayout(), layout);
  EXPECT_EQ(layout->GetRecords()[1].m_Param, Packed(60, 30));
  // Only the size along the row is taken from the remembered 60 x 30; across it the item fills the
  // full 100.
  EXPECT_EQ(Show(layout->GetRecords()[1].m_Rect), "0,0,60,100");
  ASSERT_EQ(layout->GetSizerBarCount(), 1u);
  EXPECT_EQ(layout->GetSizerBar(0), bar.Get());
  EXPECT_TRUE(bar->IsValidWindow());
  EXPECT_EQ(GetDlgItem(owner->GetHandle(), 10), bar->GetHandle());

  // Another splitter id is another map: the declared values come back, the bar is
  // made again under the new id.
  owner->m_Map[2].m_ID = 11;
  recreate();
  // ToFit(1) was declared without a size, hence 0 in place of the remembered 60 x 30.
  EXPECT_EQ(layout->GetRecords()[1].m_Param, 0);
  EXPECT_EQ(layout->GetSizerBar(0), bar.Get());
  EXPECT_EQ(bar->GetID(), 11);
  EXPECT_EQ(GetDlgItem(owner->GetHandle(), 11), bar->GetHandle());
}

TEST_F(LayoutTest, EnablingRecordsTakesControlsAndTheirSplittersInAndOut) {
  CLayoutOwner* owner =
      MakeOwner({Row(), ToFit(1, Packed(50, 0)), Splitter(10, 4), Rest(2), End(), Last()}, 200, 100,
                [](HWND parent) {
                  MakeControl(parent, u"A", 1);
                  MakeControl(parent, u"B", 2);
                });
  CWinLayout* layout = owner->GetLayout();
  const HWND hwnd = owner->GetHandle();
  const HWND a = GetDlgItem(hwnd, 1), b = GetDlgItem(hwnd, 2), bar = GetDlgItem(hwnd, 10);
  ASSERT_TRUE(bar);
  EXPECT_EQ(Show(PlaceOf(a)), "0,0,50,100");
  EXPECT_EQ(Show(PlaceOf(bar)), "50,0,54,100");
  EXPECT_EQ(Show(PlaceOf(b)), "54,0,200,100");

  // The to-fit item goes with its splitter; the rest item takes the room.
  layout->EnableRect(1, false);
  EXPECT_FALSE(layout->IsEnable(1));
  // Only record 1 was switched off by the call; its splitter follows without being named.
  EXPECT_FALSE(layout->IsEnable(10));
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowVisible(bar));
  // The rest item gains 54 pixels, 50 from the list and 4 from the bar.
  EXPECT_EQ(Show(PlaceOf(b)), "0,0,200,100");
  layout->EnableRect(1, true);
  EXPECT_TRUE(layout->IsEnable(10));
  EXPECT_TRUE(IsWindowVisible(a) && IsWindowEnabled(a) && IsWindowVisible(bar));
  EXPECT_EQ(Show(PlaceOf(b)), "54,0,200,100");

  // A rest item only loses its control: its room stays.
  layout->EnableRect(2, false);
  // The record still counts as enabled although its control is hidden, which is why the new
  // calculation below leaves its rectangle as it was.
  EXPECT_TRUE(layout->IsEnable(2));
  EXPECT_FALSE(IsWindowVisible(b));
  layout->Recalculate();
  EXPECT_EQ(Show(layout->GetRecords()[3].m_Rect), "54,0,200,100");
  EXPECT_EQ(Show(PlaceOf(a)), "0,0,50,100");
  EXPECT_FALSE(layout->IsEnable(42));
  layout->EnableRect(42, false);  // no such record: nothing
}

TEST_F(LayoutTest, AMovedSplitterKeepsItsToFitNeighboursSizeThroughAResize) {
  CLayoutOwner* owner =
      MakeOwner({Row(), ToFit(1, Packed(50, 0)), Splitter(10, 4), ToFit(2, Packed(100, 0)), End(), Last()},
                200, 100, [](HWND parent) {
                  MakeControl(parent, u"A", 1);
                  MakeControl(parent, u"B", 2);
                });
  CWinLayout* layout = owner->GetLayout();
  const HWND hwnd = owner->GetHandle();
  // The vertical part of the offset is dropped in a row.
  layout->MoveSizer(10, gnx::TPoint(30, 9));
  // The move is worked out in the records; the controls are compared only after this call has
  // placed them.
  layout->SetWindowPositions();
  EXPECT_EQ(Show(PlaceOf(GetDlgItem(hwnd, 1))), "0,0,80,100");
  EXPECT_EQ(Show(PlaceOf(GetDlgItem(hwnd, 10))), "80,0,84,100");
  // What the first list gains the second loses: 50 + 30 = 80 and 100 - 30 = 70. The row still ends
  // at 154, not at the owner's edge, because it has no rest item.
  EXPECT_EQ(Show(PlaceOf(GetDlgItem(hwnd, 2))), "84,0,154,100");
  EXPECT_EQ(layout->GetRecords()[1].m_Param, Packed(80, 0));
  // The new sizes are stored in the parameters of both neighbours, and this is what the resize
  // below goes by.
  EXPECT_EQ(layout->GetRecords()[3].m_Param, Packed(70, 0));

  FitClient(hwnd, 300, 60);
  EXPECT_EQ(Show(PlaceOf(GetDlgItem(hwnd, 1))), "0,0,80,60");
  EXPECT_EQ(Show(PlaceOf(GetDlgItem(hwnd, 2))), "84,0,154,60");
  layout->MoveSizer(99, gnx::TPoint(5, 5));  // no such record: nothing
  EXPECT_EQ(layout->GetRecords()[1].m_Param, Packed(80, 0));
}

TEST_F(LayoutTest, ToFitSizesCanBeTakenFromWhereTheControlsAre) {
  CLayoutOwner* owner = MakeOwner({Column(), ToFit(1), Rest(2), End(), Last()}, 100, 100,
                                  [](HWND parent) {
                                    MakeControl(parent, u"A", 1);
                                    MakeControl(parent, u"B", 2);
                                  });
  // The control is moved behind the layout's back, to a place that no calculation would give it.
  MoveWindow(GetDlgItem(owner->GetHandle(), 1), 3, 4, 33, 21, FALSE);
  CWinLayout* layout = owner->GetLayout();
  layout->InitToFitSizeFromCurrent();
  // The record takes the control's place as it is: 3 + 33 = 36 and 4 + 21 = 25.
  EXPECT_EQ(Show(layout->GetRecords()[1].m_Rect), "3,4,36,25");
  EXPECT_EQ(layout->GetRecords()[1].m_Param, Packed(33, 21));
  EXPECT_EQ(layout->GetRecords()[2].m_Param, 0);  // only to-fit records remember
  layout->Recalculate();
  // Along the column the remembered height of 21 holds; the remembered width of 33 gives way to
  // the full 100.
  EXPECT_EQ(Show(layout->GetRecords()[1].m_Rect), "0,0,100,21");
}

// --- random nested maps ---

// A random map: groups nest up to three deep; each group has at most one rest child.
class CMapMaker {
 public:
  explicit CMapMaker(uint32_t seed) : m_Random(seed) {}
  std::vector<TWinrect> Make() {
    m_Map.clear();
    // Ids start again at 1 for each map and go up with each use, so they are unique within one
    // owner.
    m_NextId = 1;
    // The outermost group is a rest group, with its axis picked at random.
    Group(0, (Pick(0, 1) ? kWinrectVertical : kWinrectHorizontal) | kWinrectRest);
    m_Map.push_back(Last());
    return m_Map;
  }

 private:
  // Both bounds are included.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_Random); }
  // Adds the head, the children and the end of one group, calling itself for nested groups. There
  // is at least one child, which Minimum and the checks below need: they take the record after a
  // head as its first child.
  void Group(int depth, uint32_t flags) {
    m_Map.push_back(Record(flags, Margins(static_cast<int16_t>(Pick(-3, 5)), static_cast<int16_t>(Pick(-3, 5))),
                           (flags & kWinrectKindMask) == kWinrectToFit ? Packed(Pick(0, 40), Pick(0, 40)) : 0));
    bool rest = false;
    const int children = Pick(1, 4);
    for (int i = 0; i < children; ++i) {
      // A 5 makes a group, so it is not offered at depth 2; this ends the recursion at three
      // levels, depths 0 to 2.
      const int what = Pick(0, depth < 2 ? 5 : 4);
      if (what == 5) {
        const uint32_t axis = Pick(0, 1) ? kWinrectVertical : kWinrectHorizontal;
        // The first nested group becomes the rest child if there is none yet; a later one has to
        // be to-fit. This keeps the limit of one rest child, the case in which all rooms add up.
        Group(depth + 1, axis | (rest ? kWinrectToFit : kWinrectRest));
        rest = true;
      } else if (what == 4 && !rest) {
        m_Map.push_back(Rest(m_NextId++));
        rest = true;
      } else if (what == 3) {
        // Four children of up to 40 percent can ask for more than the whole group, so the maps
        // cover that as well.
        m_Map.push_back(Percent(m_NextId++, Pick(0, 40)));
      } else if (what == 2) {
        m_Map.push_back(ToFit(m_NextId++, Pick(0, 1) ? Packed(Pick(0, 60), Pick(0, 60)) : 0));
      } else {
        // This also takes a 4 drawn when the group already has its rest child. The id -1 makes a
        // spacer without a control, and a size below 0 a fixed item that may shrink.
        m_Map.push_back(Fixed(Pick(0, 1) ? m_NextId++ : -1, Pick(-20, 30)));
      }
    }
    m_Map.push_back(End());
  }

  std::mt19937 m_Random;
  std::vector<TWinrect> m_Map;
  int m_NextId = 1;
};

// The smallest size of a record, worked from the rules: fixed sizes, 7 x 7 for controls
// that answer no size query, sums along a group and the largest across, plus margins.
gnx::TSize Minimum(const TWinrect* r, bool parentVertical) {
  // These bits are 0 for a single item, 0x10 for a column, 0x20 for a row and 0xF0 for a group
  // end.
  const uint32_t group = r->m_Flags & 0xF0;
  if (group == 0) {
    const uint32_t kind = r->m_Flags & 0xF;
    if (kind == 1) {
      // A shrinking fixed item has a negative parameter and may vanish, so its minimum is 0.
      const int v = r->m_Param > 0 ? r->m_Param : 0;
      return parentVertical ? gnx::TSize(0, v) : gnx::TSize(v, 0);
    }
    if (kind == 2) return gnx::TSize(0, 0);
    // Rest and to-fit items alike; a remembered size does not raise the minimum.
    return gnx::TSize(7, 7);
  }
  const bool vertical = group == 0x10;
  gnx::TSize sum(0, 0);
  // The first child follows its head directly, and the links then step over nested groups. The
  // record must come from a layout: in a map straight from the builders the links are null and the
  // walk would end after one child.
  for (const TWinrect* c = r + 1; c; c = c->m_Next) {
    const gnx::TSize m = Minimum(c, vertical);
    if (vertical) {
      sum.cy += m.cy;
      sum.cx = std::max(sum.cx, m.cx);
    } else {
      sum.cx += m.cx;
      sum.cy = std::max(sum.cy, m.cy);
    }
  }
  // The casts to 16 bits bring back the sign: 0xFFFEFFFC gives -4 and -2.
  const int mx = static_cast<int16_t>(r->m_ID & 0xFFFF), my = static_cast<int16_t>(r->m_ID >> 16);
  // Positive margins count on both sides, so margins (5, 3) around a fixed height of 20 in a
  // column give 10 x 26. Negative ones add nothing here, though they do inset the children.
  return gnx::TSize(sum.cx + std::max(0, 2 * mx), sum.cy + std::max(0, 2 * my));
}

TEST_F(LayoutTest, RandomNestedMapsKeepTheirRulesAtEverySize) {
  // The fixed seed makes a failing trial come back on the next run.
  CMapMaker maker(20261217);
  // Roomy, narrow, too small for many maps, and flat. None equals the 100 x 100 the owner starts
  // with, so each step is a real resize.
  const std::vector<std::pair<int, int>> sizes = {{240, 320}, {60, 400}, {30, 30}, {480, 90}};
  for (int trial = 0; trial < 40; ++trial) {
    const std::vector<TWinrect> map = maker.Make();
    std::vector<int> ids;
    for (const TWinrect& r : map) {
      // Keeps the records that stand for a control: no group heads or ends, not the map's end with
      // its flags of 0, and no spacers with id -1.
      if ((r.m_Flags & 0xF0) == 0 && (r.m_Flags & 0xFFFF) != 0 && r.m_ID > 0) ids.push_back(r.m_ID);
    }
    // The ids are captured by copy, since the owner stores this function beyond the call.
    CLayoutOwner* owner = MakeOwner(map, 100, 100, [ids](HWND parent) {
      for (int id : ids) {
        const std::string name = "C" + std::to_string(id);
        // The name is plain ASCII, so widening it character by character is enough.
        MakeControl(parent, std::u16string(name.begin(), name.end()).c_str(), id);
      }
    });
    CWinLayout* layout = owner->GetLayout();
    const TWinrect* records = layout->GetRecords();
    const uint32_t count = layout->GetRecordCount();
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " at " + std::to_string(width) + "x" + std::to_string(height));
      // Clears what the creation or the previous size left in the trace; otherwise the counts
      // below would add up over several resizes.
      wmtest::TakeTrace();
      FitClient(owner->GetHandle(), width, height);
      // One batch: no control hears of more than one size change.
      std::map<std::string, int> sized;
      for (const std::string& line : wmtest::TakeTrace()) {
        if (line.find(" SIZE ") != std::string::npos) { EXPECT_EQ(++sized[line.substr(0, line.find(' '))], 1) << line; }
      }
      for (uint32_t g = 0; g < count; ++g) {
        const TWinrect& group = records[g];
        const uint32_t kind = group.m_Flags & 0xF0;
        // Nested groups are records of the same array, so this flat scan reaches every group
        // without recursion.
        if (kind != 0x10 && kind != 0x20) continue;
        const bool vertical = kind == 0x10;
        // The inset is the margin without its sign, but at most half the size: a margin of 5 in a
        // group 7 wide gives 3. The inner rectangle therefore never turns inside out.
        const int mx = std::min<int>(std::abs(static_cast<int16_t>(group.m_ID & 0xFFFF)), group.m_Rect.GetWidth() / 2);
        const int my = std::min<int>(std::abs(static_cast<int16_t>(group.m_ID >> 16)), group.m_Rect.GetHeight() / 2);
        const TLongRect inner(group.m_Rect.MinX + mx, group.m_Rect.MinY + my, group.m_Rect.MaxX - mx,
                              group.m_Rect.MaxY - my);
        int needed = 0;
        for (const TWinrect* c = &group + 1; c; c = c->m_Next) {
          const gnx::TSize m = Minimum(c, vertical);
          needed += vertical ? m.cy : m.cx;
        }
        // In a group too small for its minimums the children may run past its edge, so the check
        // of the end position applies only when this holds.
        const bool fits = needed <= (vertical ? inner.GetHeight() : inner.GetWidth());
        // Follows the end of the children seen so far; each child has to begin exactly there.
        int position = vertical ? inner.MinY : inner.MinX;
        for (const TWinrect* c = &group + 1; c; c = c->m_Next) {
          const TLongRect& r = c->m_Rect;
          const int along = vertical ? r.GetHeight() : r.GetWidth();
          // Side by side without overlap, across the whole inner rectangle.
          EXPECT_EQ(vertical ? r.MinY : r.MinX, position) << "record " << (c - records);
          position += along;
          // Compares only the sides across the group: the coordinates along it are set to 0 in
          // both rectangles.
          EXPECT_EQ(Show(vertical ? TLongRect(inner.MinX, 0, inner.MaxX, 0) : TLongRect(0, inner.MinY, 0, inner.MaxY)),
                    Show(vertical ? TLongRect(r.MinX, 0, r.MaxX, 0) : TLongRect(0, r.MinY, 0, r.MaxY)));
          // Minimums always; fixed sizes exactly; a shrinking one never beyond its size.
          const gnx::TSize m = Minimum(c, vertical);
          EXPECT_GE(along, vertical ? m.cy : m.cx) << "record " << (c - records);
          // The mask includes the group bits, so only single fixed items match and not groups of a
          // fixed size.
          if ((c->m_Flags & 0xFF) == 1 && c->m_Param >= 0) { EXPECT_EQ(along, c->m_Param); }
          // Fixed(-20) may come out anywhere from 0 to 20.
          if ((c->m_Flags & 0xFF) == 1 && c->m_Param < 0) { EXPECT_LE(along, -c->m_Param); }
        }
        // Inside the group's inner rectangle whenever the minimums fit.
        if (fits) { EXPECT_LE(position, vertical ? inner.MaxY : inner.MaxX) << "group " << g; }
      }
      // Every control stands where its record says.
      for (uint32_t i = 0; i < count; ++i) {
        const TWinrect& r = records[i];
        // The same choice as for the ids above, so GetDlgItem is asked only for controls that were
        // made.
        if ((r.m_Flags & 0xF0) != 0 || (r.m_Flags & 0xFFFF) == 0 || r.m_ID <= 0) continue;
        EXPECT_EQ(Show(PlaceOf(GetDlgItem(owner->GetHandle(), r.m_ID))), Show(r.m_Rect)) << "record " << i;
      }
    }
    // Dropped here rather than in TearDown, so that only one owner exists at a time. The layout
    // and its records are not used after this.
    DropLastOwner();
  }
}

}  // namespace
