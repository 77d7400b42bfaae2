// Placing and drawing the label of one geometry on a real canvas in the test font,
// where a character is a box of 4 x 8 pixels: one cell wide and two high. The map is
// 10 units a pixel, so map (x, y) is pixel (x / 10, 640 - y / 10).
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gnx/string.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "label_fixture.h"
#include "platform/gdi/trace.h"

namespace gnx {
namespace {

using testing::LabelTest;

// A geometry that is only its type code.
class Kind : public CGeoType {
 public:
  explicit Kind(int32_t type) : m_Type(type) {}
  int32_t GetType() override { return m_Type; }
  int32_t m_Type;
};

// Map coordinates of pixel (x, y).
TPoint Map(int32_t x, int32_t y) { return TPoint(static_cast<TCoord>(x * 10), static_cast<TCoord>((640 - y) * 10)); }

CPolygon* Square(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto* polygon = new CPolygon;
  const TPoint a = Map(x1, y2), b = Map(x2, y1);
  polygon->FromRect(a.x, a.y, b.x, b.y);
  return polygon;
}

CPolyline* Line(const std::vector<TLongPoint>& pixels) {
  auto* line = new CPolyline;
  for (const TLongPoint& p : pixels) {
    const TPoint m = Map(p.x, p.y);
    line->GetPoints()->Append(m.x, m.y);
  }
  return line;
}

CGeoPoint* Point(int32_t x, int32_t y) {
  const TPoint m = Map(x, y);
  return new CGeoPoint(m.x, m.y);
}

class PlaceLabelTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    FitScaler();
    m_AB = new CString(u"AB");
    int32_t w = 0, h = 0;
    m_Canvas->GetTextSize(m_AB, w, h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    int32_t x = 1090, y = 5310;
    m_Canvas->PreparePoint(x, y);
    ASSERT_EQ(TLongPoint(x, y), TLongPoint(109, 109));
  }

  // The cells occupied since before, as column, row pairs.
  std::vector<TLongPoint> NewCells(const std::vector<uint8_t>& before) const {
    std::vector<TLongPoint> cells;
    const std::vector<uint8_t> now = m_Placer->Occupancy();
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] && !before[i]) cells.emplace_back(static_cast<int32_t>(i % 120), static_cast<int32_t>(i / 120));
    return cells;
  }

  CString* m_AB = nullptr;  // "AB": 8 x 8 pixels, 2 x 2 cells
};

TEST_F(PlaceLabelTest, TextsAndKindsThatGetNoLabel) {
  auto* square = Square(100, 200, 200, 300);
  CString empty;
  EXPECT_TRUE(m_Placer->PlaceLabel(square, nullptr));
  EXPECT_TRUE(m_Placer->PlaceLabel(square, &empty));
  for (int32_t type : {CGeoType::kAreaCircle, CGeoType::kRectangle, CGeoType::kLineCircle, CGeoType::kDirectedPoint,
                       CGeoType::kBoundImage, CGeoType::kLabel}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(m_Placer->PlaceLabel(new Kind(type), m_AB));
  }
  // An area of two points (fewer than three after clipping) answers true.
  auto* flat = new CPolygon;
  flat->GetPoints()->Append(1000, 1000);
  flat->GetPoints()->Append(2000, 1000);
  EXPECT_TRUE(m_Placer->PlaceLabel(flat, m_AB));
  EXPECT_EQ(m_Placer->m_PolygonID, 0);

  // A text of 1 x 3 pixels is 0 cells wide; 2 x 3 pixels is one cell each way.
  m_Canvas->GetFont()->SetHeight(1);
  CString a(u"A");
  int32_t w = 0, h = 0;
  m_Canvas->GetTextSize(&a, w, h);
  ASSERT_EQ(TLongPoint(w, h), TLongPoint(1, 3));
  EXPECT_FALSE(m_Placer->PlaceLabel(Point(109, 109), &a));
  EXPECT_EQ(m_Placer->CountOccupied(), 0);
  EXPECT_EQ(Inked(), TLongRect(kWidth, kHeight, -1, -1)) << "nothing is drawn";
  EXPECT_TRUE(m_Placer->PlaceLabel(Point(109, 109), m_AB));
  EXPECT_EQ(m_Placer->CountOccupied(), 25 + 1);
}

TEST_F(PlaceLabelTest, PointLabelIsDrawnBesideItsBoxAndOccupiesBoth) {
  EXPECT_TRUE(m_Placer->PlaceLabel(Point(109, 109), m_AB));
  // The box covers cells 25-29; the label of 2 x 2 cells goes to its lower right.
  EXPECT_EQ(Inked(), TLongRect(120, 120, 127, 127));
  EXPECT_TRUE(m_Canvas->IsTranslating()) << "pretranslation is back on";
  EXPECT_EQ(m_Placer->CountOccupied(), 25 + 4);
  for (int32_t r = 25; r < 30; ++r)
    for (int32_t c = 25; c < 30; ++c) EXPECT_TRUE(m_Placer->IsOccupied(c, r));

  // A second point with the same text finds the lower right taken: below, centred.
  EXPECT_TRUE(m_Placer->PlaceLabel(Point(109, 109), m_AB));
  EXPECT_EQ(Inked(100, 118), TLongRect(104, 120, 127, 127));

  // With every cell taken a point gets nothing and marks nothing.
  m_Placer->ResetMask();
  m_Placer->Occupy(0, 0, 120, 160);
  const std::vector<uint8_t> full = m_Placer->Occupancy();
  m_Placer->ResetMask();
  m_Placer->Occupy(0, 0, 120, 24);
  m_Placer->Occupy(0, 31, 120, 129);
  m_Placer->Occupy(0, 24, 24, 7);
  m_Placer->Occupy(31, 24, 89, 7);
  const std::vector<uint8_t> before = m_Placer->Occupancy();
  EXPECT_FALSE(m_Placer->PlaceLabel(Point(109, 109), m_AB));
  EXPECT_EQ(m_Placer->Occupancy(), before) << "the box stays free";
  EXPECT_NE(before, full);
}

TEST_F(PlaceLabelTest, LineCandidatesStartInTheMiddleAndMoveOutward) {
  // "A" is one cell wide: each label takes the first free candidate centre, so the
  // labels of one line, placed again and again, show the candidates in order. The
  // line's points lie 40 pixels (10 cells) apart at y = 100.
  CString a(u"A");
  struct Case {
    std::vector<int32_t> xs;       // pixels
    std::vector<int32_t> columns;  // the cells labelled, in order
  } cases[] = {
      {{40, 80}, {15}},
      {{40, 80, 120}, {25, 20, 15}},
      {{40, 80, 120, 160}, {25, 30, 35, 20, 15}},
      {{40, 80, 120, 160, 200}, {35, 30, 25, 40, 45, 20, 15}},
      {{40, 40, 120}, {20, 10}},  // a segment without length has no midpoint
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xs.size());
    m_Placer->ResetMask();
    std::vector<TLongPoint> pixels;
    for (int32_t x : c.xs) pixels.emplace_back(x, 100);
    CPolyline* line = Line(pixels);
    std::vector<int32_t> columns;
    for (size_t i = 0; i <= c.columns.size(); ++i) {
      const std::vector<uint8_t> before = m_Placer->Occupancy();
      EXPECT_TRUE(m_Placer->PlaceLabel(line, &a));
      const std::vector<TLongPoint> cells = NewCells(before);
      if (cells.empty()) break;
      // One column, rows 24 and 25: a label two rows high stands centred on row 25.
      ASSERT_EQ(cells.size(), 2u);
      EXPECT_EQ(cells[0].y, 24);
      columns.push_back(cells[0].x);
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_FALSE(m_Placer->m_SingleDirection);
  }
  // The text stands where its cells are: the last label of the last line.
  EXPECT_EQ(Inked(0, 90, kWidth, 110).MinY, 96);
}

TEST_F(PlaceLabelTest, LineLongerThanTheWindowIsLabelledOnItsVisiblePart) {
  // A close view of a long street: its vertices and the middles of its segments lie
  // outside the 480 x 640 window, yet the part in view gets the label.
  struct Case {
    std::vector<TLongPoint> pixels;
    bool placed;
    TLongPoint cell;  // the label's top-left cell
  } cases[] = {
      {{{-1000, 100}, {600, 100}}, true, {58, 24}},  // visible x 0..479, middle 239
      {{{-2000, 100}, {-1000, 100}, {600, 100}}, true, {58, 24}},
      {{{240, -2000}, {240, 900}}, true, {59, 79}},  // visible y 0..639, middle 319
      {{{-1000, 700}, {3000, 700}}, false, {}},      // wholly below the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels.front().x);
    m_Placer->ResetMask();
    const std::vector<uint8_t> before = m_Placer->Occupancy();
    EXPECT_TRUE(m_Placer->PlaceLabel(Line(c.pixels), m_AB));
    const std::vector<TLongPoint> cells = NewCells(before);
    if (!c.placed) {
      EXPECT_TRUE(cells.empty());
      continue;
    }
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], c.cell);
  }
}

TEST_F(PlaceLabelTest, AreaLabelsLieInsideTheFirstRing) {
  // The square of pixels 100-200 x 200-300 is cells 25-50 x 50-75; rows go out from
  // row 62, and a label two rows high is found from row 61 reaching down to row 62.
  EXPECT_TRUE(m_Placer->PlaceLabel(Square(100, 200, 200, 300), m_AB));
  EXPECT_EQ(Inked(), TLongRect(144, 244, 151, 251));
  EXPECT_EQ(m_Placer->m_PolygonID, 1);

  // An area with a hole fills only its outer ring: the label may stand over the hole.
  m_Placer->ResetMask();
  auto* holed = new CComplexArea;
  holed->GetPolygons()->DoAppend(Square(100, 200, 200, 300));
  holed->GetPolygons()->DoAppend(Square(130, 230, 170, 270));
  const std::vector<uint8_t> before = m_Placer->Occupancy();
  EXPECT_TRUE(m_Placer->PlaceLabel(holed, m_AB));
  const std::vector<TLongPoint> cells = NewCells(before);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0], TLongPoint(36, 61));

  // Far larger than the screen: cut to three screens around it, labelled on screen.
  m_Placer->ResetMask();
  auto* huge = new CPolygon;
  huge->FromRect(-30000, -30000, 30000, 30000);
  const std::vector<uint8_t> empty = m_Placer->Occupancy();
  EXPECT_TRUE(m_Placer->PlaceLabel(huge, m_AB));
  ASSERT_EQ(NewCells(empty).size(), 4u);
  EXPECT_EQ(NewCells(empty)[0], TLongPoint(59, 119));

  // Without a scaler there is no clip rectangle and no label, yet the answer is true.
  m_Placer->ResetMask();
  m_Canvas->SetScaler(nullptr);
  EXPECT_TRUE(m_Placer->PlaceLabel(Square(100, 200, 200, 300), m_AB));
  EXPECT_EQ(m_Placer->CountOccupied(), 0);
}

TEST_F(PlaceLabelTest, AreaBoxTurnsWithTheView) {
  // A band of 200 x 40 pixels centred on the pivot stands upright at 90 degrees:
  // 40 x 200 pixels. A label of 24 x 48 pixels (6 x 12 cells) fits only the upright
  // band, so the search must scan the box turned with it.
  m_Scaler.CenterMap(2400, 3200);
  m_Scaler.SetRotationAngle(90.0);
  int32_t x = 1400, y = 2800;
  m_Canvas->PreparePoint(x, y);
  ASSERT_EQ(TLongPoint(x, y), TLongPoint(280, 420)) << "the band's lower left corner turned";
  m_Canvas->GetFont()->SetHeight(18);
  CString a(u"A");
  int32_t w = 0, h = 0;
  m_Canvas->GetTextSize(&a, w, h);
  ASSERT_EQ(TLongPoint(w, h), TLongPoint(24, 48));
  const std::vector<uint8_t> before = m_Placer->Occupancy();
  EXPECT_TRUE(m_Placer->PlaceLabel(Square(140, 300, 340, 340), &a));
  const std::vector<TLongPoint> cells = NewCells(before);
  ASSERT_EQ(cells.size(), 72u);
  for (const TLongPoint& c : cells) {
    EXPECT_GE(c.x, 55);
    EXPECT_LT(c.x, 65);
    EXPECT_GE(c.y, 55);
    EXPECT_LT(c.y, 105);
  }
}

TEST_F(PlaceLabelTest, CompositeLabelsEachPrimitiveInOrder) {
  auto* composite = new CGeoObject;
  CPolygon* first = Square(100, 100, 200, 200);
  CPolygon* second = Square(300, 100, 400, 200);
  CGeoPoint* point = Point(249, 409);
  ASSERT_TRUE(composite->AddPolygon(first, 0));
  ASSERT_TRUE(composite->AddPolygon(second, 0));
  ASSERT_TRUE(composite->AddPoint(point, 0));
  EXPECT_TRUE(m_Placer->PlaceLabel(composite, m_AB));
  EXPECT_EQ(m_Placer->m_Asked, (std::vector<CGeoType*>{composite, first, second, point}));
  EXPECT_EQ(m_Placer->CountOccupied(), 3 * 4 + 25);
}

// A pass of several hundred points, lines and areas, some partly off the screen, in
// two fonts and one text colour per geometry: no two labels share a cell, each lies
// inside the mask on cells that were free before it, and what is drawn is exactly
// what was placed.
TEST_F(PlaceLabelTest, OnePassNeverOverlapsLabels) {
  std::mt19937 random(20261217);
  auto between = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
  struct Placed {
    TLongRect cells;  // maxima exclusive
    int kind;
  };
  std::vector<Placed> placed;
  std::map<uint32_t, size_t> colourOf;
  int32_t points = 0, pointsPlaced = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    CGeoType* geometry = nullptr;
    const int kind = between(0, 2);
    if (kind == 0) {
      geometry = Point(between(-20, 500), between(-20, 660));
      ++points;
    } else if (kind == 1) {
      std::vector<TLongPoint> pixels;
      for (int32_t n = between(2, 6), x = between(-40, 480), y = between(-40, 660); n > 0; --n) {
        pixels.emplace_back(x, y);
        x += between(-60, 60), y += between(-60, 60);
      }
      geometry = Line(pixels);
    } else {
      const int32_t x = between(-60, 480), y = between(-60, 640);
      geometry = Square(x, y, x + between(10, 150), y + between(10, 150));
    }
    std::u16string text(static_cast<size_t>(between(1, 6)), u'A');
    CString label(text.c_str());
    m_Canvas->GetFont()->SetHeight(i % 2 ? 3 : 4);
    const uint32_t colour = i + 1;
    m_Canvas->GetFont()->SetTextColor(static_cast<int32_t>(colour));
    int32_t w = 0, h = 0;
    m_Canvas->GetTextSize(&label, w, h);
    const int32_t lw = (w + 2) / 4, lh = (h + 2) / 4;

    const std::vector<uint8_t> before = m_Placer->Occupancy();
    const bool answer = m_Placer->PlaceLabel(geometry, &label);
    const std::vector<TLongPoint> cells = NewCells(before);
    if (kind != 0) {
      EXPECT_TRUE(answer);
    }
    if (cells.empty()) {
      EXPECT_FALSE(kind == 0 && answer);
      continue;
    }
    // The label's top-left pixel, found by its colour near the new cells.
    TLongRect near(120, 160, -1, -1);
    for (const TLongPoint& c : cells) {
      near.MinX = std::min(near.MinX, c.x), near.MinY = std::min(near.MinY, c.y);
      near.MaxX = std::max(near.MaxX, c.x), near.MaxY = std::max(near.MaxY, c.y);
    }
    TLongPoint at(kWidth, kHeight);
    for (int32_t y = near.MinY * 4; y < (near.MaxY + 1) * 4; ++y)
      for (int32_t x = near.MinX * 4; x < (near.MaxX + 1) * 4; ++x)
        if (At(x, y) == colour) at = TLongPoint(std::min(at.x, x), std::min(at.y, y));
    ASSERT_LT(at.x, kWidth) << "cells were taken but nothing was drawn";
    if (kind == 0) {
      EXPECT_TRUE(answer);
      ++pointsPlaced;
    }
    ASSERT_EQ(at.x % 4, 0);
    ASSERT_EQ(at.y % 4, 0);
    const TLongRect block(at.x / 4, at.y / 4, at.x / 4 + lw, at.y / 4 + lh);
    EXPECT_GE(block.MinX, 0);
    EXPECT_GE(block.MinY, 0);
    EXPECT_LE(block.MaxX, 120);
    EXPECT_LE(block.MaxY, 160);
    const std::vector<uint8_t> after = m_Placer->Occupancy();
    for (int32_t r = block.MinY; r < block.MaxY; ++r)
      for (int32_t c = block.MinX; c < block.MaxX; ++c) {
        ASSERT_EQ(before[r * 120 + c], 0) << "cell " << c << ", " << r << " was taken";
        ASSERT_EQ(after[r * 120 + c], 1);
      }
    // Only a point's box joins the label's cells.
    if (kind != 0) {
      EXPECT_EQ(cells.size(), static_cast<size_t>(lw * lh));
    }
    for (const Placed& p : placed)
      ASSERT_FALSE(block.MinX < p.cells.MaxX && p.cells.MinX < block.MaxX && block.MinY < p.cells.MaxY &&
                   p.cells.MinY < block.MaxY);
    colourOf[colour] = placed.size();
    placed.push_back({block, kind});
  }
  // Every colour on the screen is a placed label's.
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t v = At(x, y);
      if (v != static_cast<uint32_t>(kWhite)) {
        ASSERT_TRUE(colourOf.count(v)) << x << ", " << y << ": " << v;
      }
    }
  int byKind[3] = {};
  for (const Placed& p : placed) ++byKind[p.kind];
  EXPECT_GT(byKind[0], 30);
  EXPECT_GT(byKind[1], 30);
  EXPECT_GT(byKind[2], 30);
  EXPECT_LT(pointsPlaced, points) << "some points found no place";
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// A font with a halo sets a line's label along the line: turned to its direction and
// upright, left out where the line is bent or shorter than the text, the text standing
// on its halo over the line and a space from the next label.
class ReadableLabelTest : public PlaceLabelTest {
 protected:
  void SetUp() override {
    PlaceLabelTest::SetUp();
    m_Canvas->GetFont()->SetOreol(2);
    m_Canvas->GetFont()->SetOreolColor(kWhite);
    CTextLabelPosition::SetPlacedRecord(&m_Placed);
  }
  void TearDown() override {
    CTextLabelPosition::SetPlacedRecord(nullptr);
    PlaceLabelTest::TearDown();
  }
  std::vector<CTextLabelPosition::TPlacedLabel> m_Placed;
};

TEST_F(ReadableLabelTest, LineLabelsRunAlongStraightStretchesUpright) {
  CString name(u"ABCDEF");  // 24 x 8 pixels
  struct Case {
    const char* what;
    std::vector<TLongPoint> pixels;
    bool placed;
    double angle;  // degrees, counter-clockwise on the screen
    // The centre's distance from the chord of the first and last points, up negative.
    double off = 0;
  } cases[] = {
      {"east", {{100, 300}, {300, 300}}, true, 0},
      {"west, read left to right", {{300, 300}, {100, 300}}, true, 0},
      {"rising to the right", {{100, 400}, {200, 300}}, true, 45},
      {"falling to the right, drawn backwards", {{200, 400}, {100, 300}}, true, -45},
      {"down, read from the bottom up", {{200, 100}, {200, 300}}, true, 90},
      {"in many short steps", {{100, 300}, {110, 300}, {120, 300}, {130, 300}, {140, 300}, {150, 300}}, true, 0},
      {"shorter than the text", {{100, 300}, {120, 300}}, false, 0},
      {"bent at a right angle", {{100, 300}, {116, 300}, {116, 284}}, false, 0},
      // The text (8 pixels high) keeps the line within a third of its height of its
      // middle line, set halfway between the bow's top (3.4 above the stretch's chord) and
      // its ends.
      {"bowed gently", {{100, 300}, {108, 298}, {116, 296}, {124, 298}, {132, 300}}, true, 0, -2.3},
      {"bowed more than the text's two thirds", {{100, 300}, {108, 296}, {116, 292}, {124, 296}, {132, 300}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Placer->ResetMask();
    m_Placed.clear();
    CPtr<CPolyline> line(Line(c.pixels));
    EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
    ASSERT_EQ(m_Placed.size(), c.placed ? 1u : 0u);
    if (!c.placed) continue;
    EXPECT_NEAR(m_Placed[0].angle, c.angle, 0.5);
    // On the line: the centre lies on the chord of the first and last points.
    const TLongPoint a = c.pixels.front(), b = c.pixels.back();
    const double cross = (b.x - a.x) * (m_Placed[0].centreY - a.y) - (b.y - a.y) * (m_Placed[0].centreX - a.x);
    EXPECT_NEAR(cross / std::hypot(b.x - a.x, b.y - a.y), c.off, 0.5);
    // The text with its halo (2 pixels) and half a space (2 pixels) at each end.
    EXPECT_DOUBLE_EQ(m_Placed[0].length, 24 + 4 + 4);
    EXPECT_DOUBLE_EQ(m_Placed[0].height, 8 + 4);
  }
}

// A pass in two runs: the lines' labels with a halo in the first, the others in the
// second; each run leaves the other's labels unset.
TEST_F(ReadableLabelTest, EachPhaseSetsItsOwnLabels) {
  CString name(u"ABCDEF");
  CPtr<CPolyline> line(Line({{100, 300}, {300, 300}}));
  CPtr<CGeoPoint> point(Point(200, 100));
  struct Case {
    CTextLabelPosition::TPhase phase;
    size_t lines, points;
  } cases[] = {{CTextLabelPosition::TPhase::kHaloLines, 1, 0},
               {CTextLabelPosition::TPhase::kRest, 0, 1},
               {CTextLabelPosition::TPhase::kAll, 1, 1}};
  for (const Case& c : cases) {
    m_Placer->ResetMask();
    m_Placed.clear();
    m_Placer->SetPhase(c.phase);
    EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
    const size_t afterLine = m_Placed.size();
    m_Placer->PlaceLabel(point.Get(), &name);
    EXPECT_EQ(afterLine, c.lines);
    EXPECT_EQ(m_Placed.size() - afterLine, c.points);
  }
  m_Placer->SetPhase(CTextLabelPosition::TPhase::kAll);
}

TEST_F(ReadableLabelTest, TextStandsOnItsHaloOverTheLineAndASpaceFromTheNext) {
  // A red line two pixels wide under a line labelled twice.
  constexpr uint32_t kRed = 0x0000FF;
  HPEN pen = CreatePen(PS_SOLID, 2, kRed);
  const HGDIOBJ old = SelectObject(m_Dc, pen);
  MoveToEx(m_Dc, 100, 300, nullptr);
  LineTo(m_Dc, 240, 300);
  SelectObject(m_Dc, old);
  DeleteObject(pen);
  CString name(u"ABCDEF");
  CPtr<CPolyline> line(Line({{100, 300}, {240, 300}}));
  EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
  EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
  ASSERT_EQ(m_Placed.size(), 2u);
  // The two texts (24 pixels each) stand at least a space (4 pixels) apart.
  EXPECT_GE(std::abs(m_Placed[1].centreX - m_Placed[0].centreX), 24 + 4);
  int inked = 0;
  for (int y = 280; y < 320; ++y)
    for (int x = 90; x < 250; ++x) {
      if (At(x, y) != 0) continue;
      ++inked;
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_NE(At(x + dx, y + dy), kRed) << x << "," << y;
    }
  EXPECT_GT(inked, 0);
}

// Two names along one line stand at least three of their letters (12 pixels) apart:
// nearer, the second takes another place along its line or none. Names across the
// line, or on a line beside it, keep the space apart that any two labels keep.
TEST_F(ReadableLabelTest, TwoNamesAlongOneLineStandAFewLettersApart) {
  CString name(u"ABCDEF");  // 24 x 8 pixels, letters 4 wide
  struct Case {
    const char* what;
    std::vector<TLongPoint> next;  // the second line; the first runs from 100 to 140 at y = 300
    bool placed;
    TLongPoint centre;  // of the second name
  } cases[] = {
      // At its one place the name would stand 10 pixels from the first.
      {"straight on from the first, too short to keep away", {{140, 300}, {168, 300}}, false, {}},
      {"straight on along a longer line, a step on", {{100, 300}, {208, 300}}, true, {158, 300}},
      {"across the line's end", {{146, 250}, {146, 350}}, true, {146, 300}},
      {"beside it on a line of its own", {{140, 314}, {168, 314}}, true, {154, 314}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Placer->ResetMask();
    m_Placed.clear();
    CPtr<CPolyline> first(Line({{100, 300}, {140, 300}})), next(Line(c.next));
    EXPECT_TRUE(m_Placer->PlaceLabel(first.Get(), &name));
    ASSERT_EQ(m_Placed.size(), 1u);
    EXPECT_NEAR(m_Placed[0].centreX, 120, 0.5);
    EXPECT_TRUE(m_Placer->PlaceLabel(next.Get(), &name));
    EXPECT_EQ(m_Placed.size(), c.placed ? 2u : 1u);
    if (!c.placed || m_Placed.size() != 2) continue;
    EXPECT_NEAR(m_Placed[1].centreX, c.centre.x, 0.5);
    EXPECT_NEAR(m_Placed[1].centreY, c.centre.y, 0.5);
  }
  // A pass begun anew forgets the names of the one before.
  m_Placer->ResetMask();
  m_Placed.clear();
  CPtr<CPolyline> next(Line({{140, 300}, {168, 300}}));
  EXPECT_TRUE(m_Placer->PlaceLabel(next.Get(), &name));
  EXPECT_EQ(m_Placed.size(), 1u);
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// The points of a half circle about (240, 400), from 180 to 0 degrees over the top or,
// with under, from 180 to 360 beneath, in steps of 5 degrees.
std::vector<TLongPoint> Arc(double radius, bool under = false) {
  std::vector<TLongPoint> points;
  for (int degrees = 180; degrees >= 0; degrees -= 5) {
    const double t = (under ? 360 - degrees : degrees) * M_PI / 180;
    points.emplace_back(static_cast<int32_t>(std::lround(240 + radius * std::cos(t))),
                        static_cast<int32_t>(std::lround(400 - radius * std::sin(t))));
  }
  return points;
}

// Whether (x, y) lies inside the polygon (crossings of a ray to the right).
bool Inside(const std::vector<POINT>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const POINT a = polygon[i], b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * double(b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Where no straight stretch holds the text, it follows a bent one glyph by glyph: each
// glyph on the line and turned to it, the text upright, left out where the line turns
// too sharply under a glyph or so far that the text would read backwards. The glyphs
// stand a glyph's advance apart along the line with their middles on it, and the ink
// stands on its halo over the line: one band along the whole run, where the cells of
// two glyphs part on the bend's outer side as well.
TEST_F(ReadableLabelTest, LineLabelsFollowAGentleBendGlyphByGlyph) {
  CString name(u"ABCDEFGHIJ");  // 40 x 8 pixels, ten glyphs
  struct Case {
    const char* what;
    std::vector<TLongPoint> points;
    bool placed;
    double radius = 0;  // of a placed label's arc
    bool under = false;
  } cases[] = {
      // Bowed more than a straight stretch allows (a 40 pixel chord sags 6.4 pixels).
      {"over an arc", Arc(30), true, 30},
      {"under an arc, drawn the other way",
       [] {
         std::vector<TLongPoint> arc = Arc(30, true);
         std::reverse(arc.begin(), arc.end());
         return arc;
       }(),
       true, 30, true},
      {"round a corner of legs shorter than the text", {{150, 300}, {180, 300}, {186, 306}, {186, 336}}, false},
      // The text would span 143 degrees of it.
      {"round so far that the text would read backwards", Arc(16), false},
  };
  constexpr uint32_t kRed = 0x0000FF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Placer->ResetMask();
    m_Placed.clear();
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(kWhite);
    ::FillRect(m_Dc, &all, white);
    DeleteObject(white);
    const std::vector<TLongPoint>& arc = c.points;
    HPEN pen = CreatePen(PS_SOLID, 2, kRed);
    const HGDIOBJ old = SelectObject(m_Dc, pen);
    MoveToEx(m_Dc, arc[0].x, arc[0].y, nullptr);
    for (const TLongPoint& p : arc) LineTo(m_Dc, p.x, p.y);
    SelectObject(m_Dc, old);
    DeleteObject(pen);
    CPtr<CPolyline> line(Line(arc));
    platform::SetGdiTrace(true, true);
    EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
    std::vector<std::vector<POINT>> band;
    for (const platform::GdiTraceEntry& e : platform::GdiTrace())
      if (e.call == "Polygon" && e.brush_look == "solid ffffff") band.push_back(e.points);
    platform::SetGdiTrace(false);
    ASSERT_EQ(m_Placed.size(), c.placed ? 1u : 0u);
    if (!c.placed) {
      EXPECT_EQ(m_Placer->CountOccupied(), 0);
      continue;
    }
    const CTextLabelPosition::TPlacedLabel& label = m_Placed[0];
    ASSERT_EQ(label.cells.size(), 10u);
    EXPECT_NEAR(label.angle, 0, 0.5);
    // The glyphs' middles: the first and last cells hold half a space (2) beyond the text.
    std::vector<std::pair<double, double>> middles;
    for (size_t i = 0; i < label.cells.size(); ++i) {
      const auto& cell = label.cells[i];
      const double shift = i == 0 ? 1 : i + 1 == label.cells.size() ? -1 : 0;
      const double ux = std::cos(cell.angle * M_PI / 180), uy = -std::sin(cell.angle * M_PI / 180);
      middles.emplace_back(cell.centreX + ux * shift, cell.centreY + uy * shift);
    }
    std::vector<double> at;  // each middle's direction from the arc's centre, radians
    for (size_t i = 0; i < label.cells.size(); ++i) {
      const auto& cell = label.cells[i];
      // On the arc, turned to its tangent there, left to right along it.
      const double dx = middles[i].first - 240, dy = 400 - middles[i].second;
      at.push_back(std::atan2(dy, dx));
      EXPECT_NEAR(std::hypot(dx, dy), c.radius, 0.5) << i;
      const double tangent = at.back() * 180 / M_PI + (c.under ? 90 : -90);
      EXPECT_NEAR(std::remainder(cell.angle - tangent, 360.0), 0, 4) << i;
      if (i > 0) {
        EXPECT_GT(cell.centreX, label.cells[i - 1].centreX) << i;
        // A glyph's advance (4) along the arc from the one before.
        EXPECT_NEAR(c.radius * std::abs(std::remainder(at[i] - at[i - 1], 2 * M_PI)), 4, 0.25) << i;
      }
      // Each glyph's cell (4 x 8) with its halo (2) round it.
      EXPECT_DOUBLE_EQ(cell.height, 8 + 4);
    }
    // The band under the run, from the first glyph's start to the last one's end, on
    // the text's middle line and a pixel inside its cells' edges.
    const double from = at.front(), to = at.back(), edge = (2 - 1) / c.radius;
    int uncovered = 0;
    for (double t = 0; t <= 1; t += 1.0 / 200) {
      const double phi = from + (to - from) * t + (from > to ? edge : -edge) * (1 - 2 * t);
      for (double r : {c.radius - 3, c.radius, c.radius + 3}) {
        const double x = 240 + r * std::cos(phi), y = 400 - r * std::sin(phi);
        bool covered = false;
        for (const std::vector<POINT>& piece : band) covered = covered || Inside(piece, x, y);
        uncovered += covered ? 0 : 1;
      }
    }
    EXPECT_EQ(uncovered, 0) << band.size() << " pieces of band";
    // The ink stands on its halo: no text pixel touches the red line. And it keeps to
    // the glyphs' cells about the arc, as far as a pixel's rounding of their corners.
    int inked = 0;
    for (int y = 300; y < 480; ++y)
      for (int x = 150; x < 330; ++x) {
        if (At(x, y) != 0) continue;
        ++inked;
        const double r = std::hypot(x + 0.5 - 240, y + 0.5 - 400);
        EXPECT_TRUE(r > c.radius - 4 - 1.5 && r < std::hypot(c.radius + 4, 2) + 1.5) << x << "," << y;
        for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
          EXPECT_NE(At(x + ox, y + oy), kRed) << x << "," << y;
      }
    EXPECT_GT(inked, 40);
  }
}

}  // namespace
}  // namespace gnx
