// The placer's two mask searches, driven directly in cells: the rows of a polygon from
// the middle outward, its numbering with the bitmap cleared every 255 polygons, the
// directions around a box, centred labels, and the refusals at the mask's edges.
#include <string>
#include <vector>

#include "label_fixture.h"

namespace gnx {
namespace {

using testing::LabelTest;

// A screen rectangle as a ring of pixels.
std::vector<TLongPoint> Ring(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

class MaskSearchTest : public LabelTest {
 protected:
  // The polygon search over one ring, its box the ring's bounds unless given.
  int32_t InPolygon(std::vector<TLongPoint> ring, int32_t labelHeight, int32_t labelWidth, TLongPoint& at,
                    TLongRect box = TLongRect(1, 1, -1, -1)) {
    if (box.MinX > box.MaxX) {
      box = TLongRect(ring[0].x, ring[0].y, ring[0].x, ring[0].y);
      for (const TLongPoint& p : ring) {
        box.MinX = std::min(box.MinX, p.x), box.MinY = std::min(box.MinY, p.y);
        box.MaxX = std::max(box.MaxX, p.x), box.MaxY = std::max(box.MaxY, p.y);
      }
    }
    int32_t count = static_cast<int32_t>(ring.size());
    return m_Placer->FindPlaceInPolygon(ring.data(), &count, 1, &box, labelHeight, labelWidth, &at);
  }
  int32_t Beside(TLongPoint topLeft, int32_t size, int32_t labelHeight, int32_t labelWidth, TLongPoint& at,
                 int32_t direction = CTextLabelPosition::kLowerRight) {
    return m_Placer->FindFreePlace(&topLeft, size, size, labelHeight, labelWidth, &at, direction);
  }
  int32_t Centred(TLongPoint point, int32_t labelHeight, int32_t labelWidth, TLongPoint& at) {
    return m_Placer->FindFreePlace(&point, 0, 0, labelHeight, labelWidth, &at, CTextLabelPosition::kCentred);
  }
};

TEST_F(MaskSearchTest, PolygonRowsAreScannedFromTheStartRowOutward) {
  // A mask of 10 x 5 cells filled by the polygon; labels as wide as a row, one row
  // high, so each search takes the first row it reaches and the next one goes on.
  m_Placer->CreateMask(m_Canvas.get(), 40, 20, 4);
  m_Placer->ResetMask();
  struct Case {
    int32_t boxTop, boxBottom;  // pixels; the clipped box has rows 0 to 4
    std::vector<int32_t> rows;
  } cases[] = {
      {0, 20, {2, 1, 3, 0, 4}},    // start (0 + 5 + 0 + 5) / 4 = 2
      {-16, 20, {1, 0, 2, 3, 4}},  // the box reaches 3 cells above: start 1, the upper side ends first
      {0, 36, {3, 2, 4, 1, 0}},    // 4 cells below: start 3, the lower side ends first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxTop);
    m_Placer->ResetMask();
    std::vector<int32_t> rows;
    TLongPoint at;
    while (rows.size() < 6 && InPolygon(Ring(0, 0, 40, 20), 1, 10, at, TLongRect(0, c.boxTop, 40, c.boxBottom)) == 1) {
      EXPECT_EQ(at.x, 0);
      rows.push_back(at.y / 4);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(MaskSearchTest, PolygonLabelsGrowTowardTheStartRowAndAreCentredInTheirRuns) {
  m_Placer->CreateMask(m_Canvas.get(), 40, 20, 4);
  struct Case {
    int32_t height, width;
    int32_t placed;
    TLongPoint at;
  } cases[] = {
      {1, 4, 1, {12, 8}},  // the start row itself, centred in its run of 10
      {1, 10, 1, {0, 8}},
      {2, 4, 1, {12, 4}},  // found from row 1, reaching down to the recorded start row
      {3, 4, 1, {12, 4}},  // found from row 3, reaching up over rows 2 and 1
      {5, 4, 1, {12, 0}},  // the last row scanned, row 4, reaching up to row 0
      {6, 4, 0, {}},       // taller than the box
      {1, 11, 0, {}},      // wider than the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
    m_Placer->ResetMask();
    TLongPoint at(-1, -1);
    ASSERT_EQ(InPolygon(Ring(0, 0, 40, 20), c.height, c.width, at), c.placed);
    if (!c.placed) continue;
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(m_Placer->CountOccupied(), c.height * c.width);
    for (int32_t r = 0; r < c.height; ++r)
      for (int32_t k = 0; k < c.width; ++k) EXPECT_TRUE(m_Placer->IsOccupied(at.x / 4 + k, at.y / 4 + r));
  }
}

TEST_F(MaskSearchTest, PolygonLabelNeedsOverlappingRunsInEveryRowAndFreeCells) {
  m_Placer->CreateMask(m_Canvas.get(), 40, 20, 4);
  // Two rows whose inside runs (columns 0-4 and 5-9) meet at no column: a label of
  // 2 x 4 fits neither row pair, though each row alone is wide enough.
  const std::vector<TLongPoint> stairs = {{0, 0}, {20, 0}, {20, 4}, {40, 4}, {40, 8}, {20, 8}, {20, 4}, {0, 4}};
  TLongPoint at;
  EXPECT_EQ(InPolygon(stairs, 2, 4, at), 0);
  EXPECT_EQ(m_Placer->CountOccupied(), 0);
  EXPECT_EQ(InPolygon(stairs, 1, 4, at), 1);
  EXPECT_EQ(at, TLongPoint(20, 4)) << "centred in the start row's run 5-9";

  // Occupied cells split a row's run: the label goes into the free part that fits.
  m_Placer->ResetMask();
  m_Placer->Occupy(3, 2, 1, 1);
  EXPECT_EQ(InPolygon(Ring(0, 0, 40, 20), 1, 5, at), 1);
  EXPECT_EQ(at, TLongPoint(4 * 4, 8)) << "columns 4-9 of row 2 hold 5, centred at 4";
}

TEST_F(MaskSearchTest, PolygonNumbersWrapAfter255ClearingTheBitmapAndRunsButNotTheOccupancy) {
  m_Placer->CreateMask(m_Canvas.get(), 40, 20, 4);
  m_Placer->ResetMask();
  TLongPoint at;
  // Refused before a number is taken: a box off the mask, a box too low or too
  // narrow once clipped.
  EXPECT_EQ(InPolygon(Ring(50, 30, 80, 60), 1, 1, at), 0);
  EXPECT_EQ(InPolygon(Ring(0, -40, 40, -6), 1, 1, at), 0);
  EXPECT_EQ(InPolygon(Ring(0, 12, 40, 40), 3, 1, at), 0);
  EXPECT_EQ(InPolygon(Ring(-20, 0, 8, 20), 1, 3, at), 0);
  EXPECT_EQ(m_Placer->m_PolygonID, 0);

  m_Placer->Occupy(9, 4, 1, 1);
  // The stairs never hold a 2 x 4 label but record their runs.
  const std::vector<TLongPoint> stairs = {{0, 0}, {20, 0}, {20, 4}, {40, 4}, {40, 8}, {20, 8}, {20, 4}, {0, 4}};
  for (int i = 1; i <= 255; ++i) {
    ASSERT_EQ(InPolygon(stairs, 2, 4, at), 0);
    ASSERT_EQ(static_cast<uint8_t>(m_Placer->m_PolygonID), i);
  }
  EXPECT_EQ(m_Placer->m_PolygonID, -1) << "255 is held as -1";
  EXPECT_EQ(m_Placer->MaskPixel(0, 0), 255);
  EXPECT_EQ(m_Placer->MaskPixel(9, 1), 255);
  EXPECT_EQ(m_Placer->RunCell(0, 0), 255);

  // The next polygon (rows 3-4) is number 1 on a cleared bitmap and run buffer.
  EXPECT_EQ(InPolygon(Ring(0, 12, 40, 20), 2, 4, at), 1);
  EXPECT_EQ(m_Placer->m_PolygonID, 1);
  EXPECT_EQ(m_Placer->MaskPixel(0, 0), 0);
  EXPECT_EQ(m_Placer->MaskPixel(9, 1), 0);
  EXPECT_EQ(m_Placer->RunCell(0, 0), 0);
  EXPECT_EQ(m_Placer->MaskPixel(0, 3), 1);
  EXPECT_TRUE(m_Placer->IsOccupied(9, 4)) << "the occupancy stays";
}

TEST_F(MaskSearchTest, MaskIsAnEightBitSectionHoldingTheFillsIndexExactly) {
  m_Placer->CreateMask(m_Canvas.get(), 40, 20, 4);
  m_Placer->ResetMask();
  EXPECT_EQ(m_Placer->m_Width, 10);
  EXPECT_EQ(m_Placer->m_Height, 5);
  EXPECT_EQ(m_Placer->m_RowSize, 12) << "rows of 4-byte multiples";
  EXPECT_EQ(m_Placer->m_Mask.GetHeight(), -5) << "top-down";
  EXPECT_EQ(m_Placer->m_MaskBits, m_Placer->m_Mask.GetDIBBits());
  for (int n : {1, 2, 100, 127, 128, 200, 254, 255}) {
    SCOPED_TRACE(n);
    m_Placer->ResetMask();
    m_Placer->m_PolygonID = static_cast<int8_t>(static_cast<uint8_t>(n - 1));
    TLongPoint at;
    // A ring over cells (2, 0)-(7, 2): the fill covers columns 2-6 of the two top
    // rows, the first two in memory. A label wider than any run keeps the search
    // from placing it.
    InPolygon(Ring(8, 0, 28, 8), 1, 6, at, TLongRect(0, 0, 40, 20));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 2 && x < 7 && y < 2;
        EXPECT_EQ(m_Placer->m_MaskBits[y * 12 + x], inside ? n : 0) << x << ", " << y;
      }
  }
}

TEST_F(MaskSearchTest, PointLabelTakesTheDirectionsClockwiseFromLowerRight) {
  // The box of a point at (109, 109): cells 25-29 both ways. A label of 2 x 2 cells
  // in each direction; each search takes the next place, the earlier ones taken.
  const TLongPoint expected[] = {
      {120, 120},  // lower right: left edge at the box's right edge, top at its bottom
      {104, 120},  // below, centred
      {92, 120},   // lower left
      {92, 104},   // left, centred vertically
      {92, 92},    // upper left
      {104, 92},   // above
      {120, 92},   // upper right
      {120, 104},  // right
  };
  for (const TLongPoint& want : expected) {
    TLongPoint at;
    ASSERT_EQ(Beside({100, 100}, 18, 2, 2, at), 1);
    EXPECT_EQ(at, want);
  }
  TLongPoint at;
  EXPECT_EQ(Beside({100, 100}, 18, 2, 2, at), -1);
  EXPECT_EQ(m_Placer->CountOccupied(), 25 + 8 * 4);

  // A search may start anywhere in the cycle and goes round once.
  m_Placer->ResetMask();
  EXPECT_EQ(Beside({100, 100}, 18, 2, 2, at, CTextLabelPosition::kAbove), 1);
  EXPECT_EQ(at, TLongPoint(104, 92));
  m_Placer->Occupy(30, 23, 2, 2);  // the upper right
  EXPECT_EQ(Beside({100, 100}, 18, 2, 2, at, CTextLabelPosition::kAbove), 1);
  EXPECT_EQ(at, TLongPoint(120, 104)) << "above and upper right taken: right";
}

TEST_F(MaskSearchTest, PointLabelThatFitsNowhereMarksNothing) {
  // Everything but the point's box (cells 25-29 both ways) is taken.
  m_Placer->Occupy(0, 0, 120, 25);
  m_Placer->Occupy(0, 30, 120, 130);
  m_Placer->Occupy(0, 25, 25, 5);
  m_Placer->Occupy(30, 25, 90, 5);
  const std::vector<uint8_t> before = m_Placer->Occupancy();
  TLongPoint at(-1, -1);
  EXPECT_EQ(Beside({100, 100}, 18, 1, 1, at), -1);
  EXPECT_EQ(m_Placer->Occupancy(), before) << "the box stays free";
  EXPECT_EQ(at, TLongPoint(-1, -1));
}

TEST_F(MaskSearchTest, DirectionsAreRefusedByTheRoomAroundTheBox) {
  // One direction at a time. The mask is 120 x 160 cells; the box is 5 x 5 cells
  // from the top-left cell given; the label is 2 x 2.
  struct Case {
    TLongPoint topLeft;  // pixels
    int32_t direction;
    int32_t result;
  } cases[] = {
      {{200, 8}, CTextLabelPosition::kAbove, -1},        // top cell row 2 <= label height
      {{200, 8}, CTextLabelPosition::kUpperRight, -1},
      {{200, 8}, CTextLabelPosition::kBelow, 1},
      {{200, 12}, CTextLabelPosition::kAbove, 1},        // row 3: rows 1-2 above it are free
      {{200, 12}, CTextLabelPosition::kUpperLeft, 1},
      {{200, 612}, CTextLabelPosition::kBelow, -1},      // 153 + 2 + 5 reaches the 160 rows
      {{200, 612}, CTextLabelPosition::kLowerLeft, -1},
      {{200, 608}, CTextLabelPosition::kBelow, 1},
      {{200, 608}, CTextLabelPosition::kRight, 1},
      {{8, 300}, CTextLabelPosition::kLeft, -1},         // left cell column 2 <= label width
      {{12, 300}, CTextLabelPosition::kLeft, 1},
      {{452, 300}, CTextLabelPosition::kRight, -1},      // 113 + 2 + 5 reaches the 120 columns
      {{452, 300}, CTextLabelPosition::kUpperRight, -1},
      {{448, 300}, CTextLabelPosition::kRight, 1},
  };
  m_Placer->m_SingleDirection = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.topLeft.x) + ", " + std::to_string(c.topLeft.y) + " direction " +
                 std::to_string(c.direction));
    m_Placer->ResetMask();
    TLongPoint at;
    EXPECT_EQ(Beside(c.topLeft, 18, 2, 2, at, c.direction), c.result);
    EXPECT_EQ(m_Placer->CountOccupied(), c.result == 1 ? 25 + 4 : 0);
  }
}

TEST_F(MaskSearchTest, BoxesAtTheLeftAndTopEdgesAndPastTheOthersAreRefused) {
  struct Case {
    TLongPoint topLeft;
    int32_t size;
    int32_t result;
  } cases[] = {
      {{-12, 100}, 18, -1},  // cells -3 to 2: x0 + w = 2
      {{-8, 100}, 18, 1},    // cells -2 to 3: x0 + w = 3, clipped to columns 0-2
      {{100, -12}, 18, -1},
      {{100, -8}, 18, 1},
      {{480, 100}, 18, -1},  // x0 = 120 = the mask's width
      {{476, 100}, 18, 1},   // the last column: clipped to one column
      {{100, 640}, 18, -1},
      {{8, 100}, 0, -1},     // a point of a line in column 2
      {{12, 100}, 0, 1},
      {{100, 8}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.topLeft.x) + ", " + std::to_string(c.topLeft.y));
    m_Placer->ResetMask();
    TLongPoint at;
    const int32_t result = c.size ? Beside(c.topLeft, c.size, 1, 1, at)
                                  : Centred(c.topLeft, 1, 1, at);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(MaskSearchTest, CentredLabelNeedsASymmetricFreeRunAndAFreeCentre) {
  // Centre cell (50, 50) of the point (200, 200).
  struct Case {
    int32_t width;
    int32_t occupiedColumn;  // relative to the centre
    int32_t result;
  } cases[] = {
      {4, 2, -1},   // width 4 needs 2 cells on each side: 5
      {4, -2, -1},
      {4, 3, 1},
      {4, 0, -1},   // the centre itself, the sides wide enough
      {3, 2, 1},    // width 3 needs 1 on each side
      {3, -1, -1},
      {5, 3, 1},
      {5, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " with " + std::to_string(c.occupiedColumn));
    m_Placer->ResetMask();
    m_Placer->Occupy(50 + c.occupiedColumn, 50, 1, 1);
    TLongPoint at;
    ASSERT_EQ(Centred({200, 200}, 1, c.width, at), c.result);
    if (c.result == 1) {
      EXPECT_EQ(at, TLongPoint((50 - c.width / 2) * 4, 200));
    }
  }

  // A label of even height stands one row lower when the point lies in the lower
  // half of its cell; the row's room at the mask's sides decides the fit.
  struct Row {
    TLongPoint point;
    int32_t height, width, result, top;
  } rows[] = {
      {{200, 201}, 2, 1, 1, 49}, {{200, 202}, 2, 1, 1, 50}, {{200, 203}, 3, 1, 1, 49},
      {{8 * 4, 200}, 1, 16, 1, 50}, {{7 * 4, 200}, 1, 16, -1, 0},  // 16 / 2 <= centre
      {{111 * 4, 200}, 1, 16, 1, 50}, {{112 * 4, 200}, 1, 16, -1, 0},  // centre + 8 < 120
      {{200, 12}, 8, 1, -1, 0},  // the top row would be 3 - 4
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.point.x) + ", " + std::to_string(r.point.y));
    m_Placer->ResetMask();
    TLongPoint at;
    ASSERT_EQ(Centred(r.point, r.height, r.width, at), r.result);
    if (r.result == 1) {
      EXPECT_EQ(at.y, r.top * 4);
    }
  }
}

TEST_F(MaskSearchTest, BlockTestsMayNotReachTheLastRowOrRowZero) {
  m_Placer->m_LabelHeight = 2;
  m_Placer->m_RowRuns.Fill(0u, m_Placer->m_RowRuns.GetSize());
  struct Case {
    const char* test;
    int32_t row, result;
  } cases[] = {
      {"down right", 158, -1}, {"down right", 157, 1}, {"down left", 158, -1}, {"down left", 157, 1},
      {"centred", 158, -1},    {"centred", 157, 1},    {"centred", -1, -1},
      {"up right", 1, -1},     {"up right", 2, 1},     {"up left", 1, -1},     {"up left", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " " + std::to_string(c.row));
    m_Placer->m_RowRuns.Fill(0u, m_Placer->m_RowRuns.GetSize());
    const std::string t = c.test;
    const int32_t result = t == "down right"  ? m_Placer->TestBlockDownRight(60, c.row, 3)
                           : t == "down left" ? m_Placer->TestBlockDownLeft(60, c.row, 3)
                           : t == "centred"   ? m_Placer->TestBlockCentred(60, c.row, 3)
                           : t == "up right"  ? m_Placer->TestBlockUpRight(60, c.row, 3)
                                              : m_Placer->TestBlockUpLeft(60, c.row, 3);
    EXPECT_EQ(result, c.result);
  }
  // A cached run answers without measuring: shorter than the label, 0.
  m_Placer->m_RowRuns.Fill(0u, m_Placer->m_RowRuns.GetSize());
  m_Placer->m_RowRuns[80] = 2;
  EXPECT_EQ(m_Placer->TestBlockDownRight(60, 80, 3), 0);
  m_Placer->m_RowRuns[80] = 5;
  m_Placer->Occupy(60, 80, 1, 1);
  EXPECT_EQ(m_Placer->TestBlockDownRight(60, 80, 3), 1) << "the cache is trusted within a search";
}

TEST_F(MaskSearchTest, TinyAndEmptyMasksFindNoPlaceAndStayInRange) {
  // 3 x 3 cells, smaller than a point's box: whatever is tried stays inside.
  m_Placer->CreateMask(m_Canvas.get(), 12, 12, 4);
  m_Placer->ResetMask();
  for (int32_t y = -10; y <= 14; y += 2)
    for (int32_t x = -10; x <= 14; x += 2) {
      TLongPoint at;
      if (Beside({x - 9, y - 9}, 18, 1, 1, at) == 1) {
        EXPECT_GE(at.x, 0);
        EXPECT_LT(at.x, 12);
      }
      Centred({x, y}, 1, 1, at);
    }
  EXPECT_LE(m_Placer->CountOccupied(), 9);

  // Less than a cell: no bitmap; reset refuses, searches find nothing.
  m_Placer->CreateMask(m_Canvas.get(), 3, 640, 4);
  EXPECT_EQ(m_Placer->m_Mask.GetHandle(), 0u);
  EXPECT_EQ(m_Placer->ResetMask(), -1);
  TLongPoint at;
  EXPECT_EQ(Beside({-9, -9}, 18, 1, 1, at), -1);
  EXPECT_EQ(Centred({0, 100}, 1, 1, at), -1);
  EXPECT_EQ(InPolygon(Ring(0, 0, 40, 40), 1, 1, at), 0);
  // A divisor of 0 makes no cells either, and divides by none.
  m_Placer->CreateMask(m_Canvas.get(), 480, 640, 0);
  EXPECT_EQ(m_Placer->ResetMask(), -1);
  EXPECT_EQ(Beside({100, 100}, 18, 1, 1, at), -1);
  EXPECT_EQ(Centred({100, 100}, 1, 1, at), -1);
  // A new size brings the bitmap back.
  m_Placer->CreateMask(m_Canvas.get(), 40, 40, 4);
  EXPECT_EQ(m_Placer->ResetMask(), 0);
  EXPECT_EQ(InPolygon(Ring(0, 0, 40, 40), 1, 1, at), 1);
}

}  // namespace
}  // namespace gnx
