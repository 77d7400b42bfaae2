// Blinking selections on the driven clock: twenty inversions that leave the window as it
// was, the phase kept over redraws and view changes, one blink per process, and
// renderers that go away in the middle.
#include "geoobject/mapper_fixture.h"

namespace gnx::testing {
namespace {

// These tests start a blink on a set holding the square and the line, step it with Tick, and
// compare pixel snapshots of the window with the blink count and the owner's message log. An odd
// count means the geometries are lit and an even one means they look as before, so the tick totals
// matter: each blink that is run to its end gets twenty. The owner log accumulates until Take
// clears it, so where Take is called decides which messages a later check sees.
class MapperBlinkTest : public MapperFixture {
 protected:
  void SetUp() override {
    MapperFixture::SetUp();
    m_Set = Keep(new CPtrArray<CGeoType>);
    m_Set->Append(m_Square);
    m_Set->Append(m_Line);
  }
  // Whether every differing pixel lies within the geometries' screen boxes (a pen's
  // width around them).
  static bool OnlyOnTheGeometries(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (a[y * kWidth + x] == b[y * kWidth + x]) continue;
        // Map (10, 10)-(30, 30) is screen (20, 60)-(60, 100) by (2x, 120 - 2y), and two pixels on
        // each side give 18..62 and 58..102. The line's box comes from (40, 10)-(70, 50) in the
        // same way. A change in the map or the window size has to be carried over here by hand.
        const bool square = x >= 18 && x <= 62 && y >= 58 && y <= 102;
        const bool line = x >= 78 && x <= 142 && y >= 18 && y <= 102;
        if (!square && !line) return false;
      }
    return true;
  }

  CPtrArray<CGeoType>* m_Set = nullptr;
};

TEST_F(MapperBlinkTest, TwentyInversionsOnTheGeometriesLeaveTheWindowAsItWas) {
  CMapper* mapper = DrawnMapper();
  const std::vector<uint32_t> before = Surface();
  mapper->Blink(m_Set);
  EXPECT_EQ(CMapper::GetBlinkingMapper(), mapper);
  ASSERT_EQ(mapper->GetBlinkObjects()->GetCount(), 2u);
  EXPECT_EQ(mapper->GetBlinkObjects()->GetAt(0), m_Line) << "held in reverse order";
  EXPECT_EQ(mapper->GetBlinkObjects()->GetAt(1), m_Square);
  // Starting a blink inverts nothing yet; the first inversion comes with the first tick.
  ExpectSameSurface(before, Surface(), "blink_start");

  Tick();
  EXPECT_EQ(mapper->GetBlinkCount(), 1);
  const std::vector<uint32_t> lit = Surface();
  EXPECT_NE(lit, before);
  EXPECT_TRUE(OnlyOnTheGeometries(before, lit)) << "the image's ground is blank";
  // Index 80 * kWidth + 20 is pixel (20, 80), map (10, 20), on the square's left edge.
  EXPECT_NE(lit[80 * kWidth + 20], before[80 * kWidth + 20]) << "the square's edge is inverted";
  Tick();
  ExpectSameSurface(before, Surface(), "blink_even");
  // With the two ticks above this makes twenty, the point where the count falls back to 0.
  Tick(18);
  EXPECT_EQ(mapper->GetBlinkCount(), 0);
  ExpectSameSurface(before, Surface(), "blink_end");
  Tick(4);
  ExpectSameSurface(before, Surface(), "blink_over");
  EXPECT_EQ(m_Owner->Take(), "") << "a blink without a view change redraws nothing";
}

TEST_F(MapperBlinkTest, AnEmptySetLeavesABlinkUnderWay) {
  CMapper* mapper = DrawnMapper();
  const std::vector<uint32_t> before = Surface();
  mapper->Blink(m_Set);
  Tick();
  CPtrArray<CGeoType> empty;
  mapper->Blink(&empty);
  mapper->Blink(nullptr);
  EXPECT_EQ(mapper->GetBlinkCount(), 1);
  EXPECT_EQ(mapper->GetBlinkObjects()->GetCount(), 2u);
  // One tick came before the two ignored calls, so 19 complete the twenty. Had either call
  // restarted the blink, the count would not be 0 yet.
  Tick(19);
  EXPECT_EQ(mapper->GetBlinkCount(), 0);
  ExpectSameSurface(before, Surface(), "empty_set");
}

TEST_F(MapperBlinkTest, ARedrawInALitPhaseDrawsTheGeometriesInTheSelectColour) {
  CMapper* mapper = DrawnMapper();
  mapper->Blink(m_Set);
  for (int tick = 1; tick <= 2; ++tick) {
    Tick();
    // Painting over the window first ensures that the colours read below come from the redraw and
    // not from the tick's inversion.
    Scribble();
    mapper->Redraw(nullptr, false);
    const bool lit = tick % 2 == 1;
    EXPECT_EQ(At(20, 80), lit ? kRed : kGreen) << "tick " << tick;
    // Pixel (110, 60) is map (55, 30), the midpoint of the line.
    EXPECT_EQ(At(110, 60), lit ? kRed : kBlue) << "tick " << tick;
  }
}

// The overlay draws the select colour, not the inversion the ticks undo: after a redraw
// in a lit phase the window is out of step with the ticks, and only a redraw at the end
// puts it back as it was.
TEST_F(MapperBlinkTest, ARedrawInALitPhaseEndsTheBlinkWithARedraw) {
  CMapper* mapper = DrawnMapper();
  const std::vector<uint32_t> before = Surface();
  mapper->Blink(m_Set);
  Tick();
  mapper->Redraw(nullptr, false);
  // Drops the messages of the explicit redraw, so the log read after the last ticks holds only
  // what the blink's end sent.
  m_Owner->Take();
  Tick(19);
  EXPECT_EQ(mapper->GetBlinkCount(), 0);
  EXPECT_EQ(m_Owner->Take(), "1") << "the blink ends with a redraw";
  ExpectSameSurface(before, Surface(), "lit_redraw_end");
}

TEST_F(MapperBlinkTest, AViewChangeRedrawsTheImageAndTheWindowAtTheEnd) {
  CMapper* mapper = DrawnMapper();
  mapper->Blink(m_Set);
  Tick();
  mapper->Zoom(true, 8);  // reports the scroll ranges and redraws the new view
  const std::vector<uint32_t> zoomed = Surface();
  Tick();
  EXPECT_NE(Surface(), zoomed) << "the image drawn for the new view is inverted";
  m_Owner->Take();
  Tick(18);
  EXPECT_EQ(mapper->GetBlinkCount(), 0);
  // A single digit means a single message.
  EXPECT_EQ(m_Owner->Take(), "1") << "the blink ends with a redraw (the image of the new view, copied)";
  const std::vector<uint32_t> after = Surface();
  Scribble();
  mapper->Redraw(nullptr, true);
  ExpectSameSurface(Surface(), after, "view_change");
}

TEST_F(MapperBlinkTest, ARendererThatGoesAwayTakesItsBlinkWithIt) {
  for (bool destroyed : {true, false}) {
    // Created directly and not through NewMapper, because TearDown deletes the renderers NewMapper
    // records and this one is deleted in the test.
    auto* mapper = new CMapper;
    mapper->Initialize(m_View, m_WindowCanvas, m_Owner, TSize(kWidth, kHeight), TSize(kWidth, kHeight), false);
    mapper->Redraw(nullptr, false);
    mapper->Blink(m_Set);
    Tick();
    if (destroyed) {
      delete mapper;
    } else {
      mapper->DeInitialize();
      m_WindowCanvas->AttachToDevice(m_Dc, false, false, false);
    }
    EXPECT_EQ(CMapper::GetBlinkingMapper(), nullptr) << destroyed;
    const std::vector<uint32_t> left = Surface();
    // One of the twenty inversions is done, so a blink that survived would make 19 more within
    // these 25 ticks. That is an odd number and would leave the pixels flipped against the
    // snapshot.
    Tick(25);
    ExpectSameSurface(left, Surface(), destroyed ? "destroyed" : "deinitialized");
    if (!destroyed) {
      EXPECT_EQ(mapper->GetBlinkCount(), 0);
      delete mapper;
    }
  }
}

TEST_F(MapperBlinkTest, ASecondRendererEndsTheFirstsBlink) {
  CMapper* first = DrawnMapper();
  CMapper* second = NewMapper();
  const std::vector<uint32_t> before = Surface();
  first->Blink(m_Set);
  Tick();
  CPtrArray<CGeoType> other;
  other.Append(m_Cosmetic);
  // The first blink is in its lit phase here, so taking over must also undo its inversion; the
  // surface is compared before another tick can do so.
  second->Blink(&other);
  EXPECT_EQ(first->GetBlinkCount(), 0);
  EXPECT_EQ(CMapper::GetBlinkingMapper(), second);
  ExpectSameSurface(before, Surface(), "first_undone");
  Tick();
  EXPECT_EQ(second->GetBlinkCount(), 1) << "one timer runs";
  EXPECT_EQ(first->GetBlinkCount(), 0);
  Tick(19);
  ExpectSameSurface(before, Surface(), "second_done");
}

}  // namespace
}  // namespace gnx::testing
