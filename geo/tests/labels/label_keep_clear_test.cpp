// What the labels leave uncovered: a drawing on the placer's blank canvas takes the
// cells of its pixels before a pass, so the labels placed then keep off it while the
// map itself is untouched. The map is 10 units a pixel on the 480 x 640 surface, map
// (x, y) at pixel (x / 10, 640 - y / 10); a character of the test font is 4 x 8 pixels.
#include <algorithm>
#include <string>
#include <vector>

#include "gnx/string.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polyline.h"
#include "label_fixture.h"

namespace gnx {
namespace {

using testing::LabelTest;

constexpr uint32_t kRoute = 0x0000FF;

TPoint Map(int32_t x, int32_t y) { return TPoint(static_cast<TCoord>(x * 10), static_cast<TCoord>((640 - y) * 10)); }

// A red line four pixels wide on the device, from (x1, y1) to (x2, y2) in pixels.
void DrawRoute(uint32_t dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  HPEN pen = CreatePen(PS_SOLID, 4, kRoute);
  const HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

class KeepClearTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    FitScaler();
  }
  // The pixels of colour within (x1, y1)..(x2, y2) exclusive.
  int Count(uint32_t colour, int x1 = 0, int y1 = 0, int x2 = kWidth, int y2 = kHeight) const {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += At(x, y) == colour;
    return n;
  }
  // The occupied cells as column, row pairs.
  std::vector<TLongPoint> OccupiedCells() const {
    std::vector<TLongPoint> cells;
    const std::vector<uint8_t> now = m_Placer->Occupancy();
    const int32_t columns = m_Placer->m_Width;
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i]) cells.emplace_back(static_cast<int32_t>(i % columns), static_cast<int32_t>(i / columns));
    return cells;
  }
};

// Each pixel drawn takes the cell it lies in, and only that one; the drawing never
// reaches the map, and each pass's canvas starts blank.
TEST_F(KeepClearTest, EveryCellDrawnOnIsOccupiedAndTheMapIsUntouched) {
  const struct {
    const char* what;
    std::vector<TLongPoint> pixels;
    std::vector<TLongPoint> cells;
  } cases[] = {
      {"nothing drawn", {}, {}},
      {"a cell's first pixel", {{40, 100}}, {{10, 25}}},
      {"its last", {{43, 103}}, {{10, 25}}},
      {"the next cell's first", {{44, 104}}, {{11, 26}}},
      {"the corners of the mask", {{0, 0}, {479, 639}}, {{0, 0}, {119, 159}}},
      {"two pixels of one cell, one of another", {{41, 101}, {42, 102}, {50, 101}}, {{10, 25}, {12, 25}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Placer->ResetMask();
    CCanvas* blank = m_Placer->BeginKeepClear();
    ASSERT_NE(blank, nullptr);
    ASSERT_NE(blank, m_Canvas.get());
    const bool before = blank->SetPretranslation(false);
    for (const TLongPoint& p : c.pixels) blank->SetPixel(p.x, p.y, static_cast<int32_t>(kRoute));
    blank->SetPretranslation(before);
    m_Placer->EndKeepClear();
    EXPECT_EQ(OccupiedCells(), c.cells);
    EXPECT_EQ(Inked().MaxX, -1) << "the map stays white";
  }
}

// The blank canvas carries the map's scaler: a line in map coordinates takes the cells
// of its pixels on the map's screen, also after the mask was made for another screen.
TEST_F(KeepClearTest, TheBlankCanvasDrawsInTheMapsCoordinatesAtTheMasksSize) {
  for (const int width : {kWidth, 240}) {
    SCOPED_TRACE(width);
    m_Placer->CreateMask(m_Canvas.get(), width, width * 4 / 3, 4);
    m_Placer->ResetMask();
    CCanvas* blank = m_Placer->BeginKeepClear();
    ASSERT_NE(blank, nullptr);
    blank->GetPen()->Create(CPen::kSolid, 0, 1, static_cast<int32_t>(kRoute));
    // Pixels (100, 200) to (300, 200), the last one not drawn; the part past a small
    // mask's edge takes nothing.
    const TPoint from = Map(100, 200), to = Map(300, 200);
    blank->Line(from.x, from.y, to.x, to.y);
    m_Placer->EndKeepClear();
    const std::vector<TLongPoint> cells = OccupiedCells();
    ASSERT_FALSE(cells.empty());
    for (const TLongPoint& cell : cells) EXPECT_EQ(cell.y, 50) << cell.x;
    EXPECT_EQ(cells.front().x, 25);
    EXPECT_EQ(cells.back().x, std::min(74, width / 4 - 1));
  }
}

TEST_F(KeepClearTest, AMaskWithoutCellsHasNoBlankCanvas) {
  m_Placer->CreateMask(m_Canvas.get(), 3, 640, 4);
  EXPECT_EQ(m_Placer->BeginKeepClear(), nullptr);
  m_Placer->EndKeepClear();
  EXPECT_TRUE(OccupiedCells().empty());
}

// A route drawn on the map and on the blank canvas: a street's name with its halo
// along a line it crosses, and a place's name beside a point it passes, each find a
// place off it, and every pixel of the route still shows. Without the blank canvas's
// drawing both labels lie over it.
TEST_F(KeepClearTest, LabelsGiveWayToWhatWasDrawnOnTheBlankCanvas) {
  m_Canvas->GetFont()->SetOreol(2);
  m_Canvas->GetFont()->SetOreolColor(kWhite);
  CString name(u"ABCDEF");  // 24 x 8 pixels
  CPtr<CPolyline> street(new CPolyline);
  for (const TPoint& p : {Map(100, 300), Map(300, 300)}) street->GetPoints()->Append(p.x, p.y);
  const TPoint place = Map(360, 300);
  CPtr<CGeoPoint> point(new CGeoPoint(place.x, place.y));
  // Across the street's middle, and through the lower right of the point's box, where
  // its label goes first.
  const TLongRect routes[] = {{200, 250, 200, 350}, {362, 300, 420, 320}};
  for (const bool keepClear : {false, true}) {
    SCOPED_TRACE(keepClear);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(kWhite);
    ::FillRect(m_Dc, &all, white);
    DeleteObject(white);
    for (const TLongRect& r : routes) DrawRoute(m_Dc, r.MinX, r.MinY, r.MaxX, r.MaxY);
    const int shown = Count(kRoute);
    m_Placer->ResetMask();
    if (keepClear) {
      CCanvas* blank = m_Placer->BeginKeepClear();
      ASSERT_NE(blank, nullptr);
      for (const TLongRect& r : routes) DrawRoute(blank->GetDevice(), r.MinX, r.MinY, r.MaxX, r.MaxY);
      m_Placer->EndKeepClear();
    }
    EXPECT_TRUE(m_Placer->PlaceLabel(street.Get(), &name));
    EXPECT_TRUE(m_Placer->PlaceLabel(point.Get(), &name));
    // The texts' black.
    EXPECT_GT(Count(0, 100, 280, 300, 320), 0) << "the street's name";
    EXPECT_GT(Count(0, 320, 260, 420, 340), 0) << "the place's name";
    const int still = Count(kRoute);
    EXPECT_EQ(still == shown, keepClear) << "the route whole, or the labels over it";
  }
}

}  // namespace
}  // namespace gnx
