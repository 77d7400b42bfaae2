// Drawing tracks on a canvas over a 64 x 64 memory surface: an empty track draws
// nothing, a track that leaves the visible box draws what lies inside it, and given
// parameters take the track's tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"
#include "tracks/track.h"

namespace qrl {
namespace {

class OpenTrack : public CTrack {
 public:
  using CTrack::m_Tools;
};

class TrackDrawingTest : public gnx::testing::HeapTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    HeapTest::SetUp();
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kSize;
    h->biHeight = -kSize;
    h->biPlanes = 1;
    h->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    m_OwnBitmap = SelectObject(m_Dc, m_Surface);
    Clear();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
    // Map (0, 0, 640, 640) on the surface: 10 map units a pixel.
    m_Scaler.InitScaler(gnx::TLongRect(0, 0, 640, 640), gnx::TSize(kSize, kSize), gnx::TSize(kSize, kSize), 40.0, 1.0,
                        0.05);
    m_Canvas.SetScaler(&m_Scaler);
  }
  void TearDown() override {
    m_Canvas.SetScaler(nullptr);
    m_Canvas.Release(false);
    SelectObject(m_Dc, m_OwnBitmap);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    HeapTest::TearDown();
  }

  void Clear() {
    RECT all{0, 0, kSize, kSize};
    HBRUSH b = CreateSolidBrush(0xFFFFFF);
    ::FillRect(m_Dc, &all, b);
    DeleteObject(b);
  }
  std::vector<uint32_t> Pixels() const {
    const auto* p = static_cast<const uint32_t*>(m_Bits);
    return std::vector<uint32_t>(p, p + kSize * kSize);
  }
  // Draws a track through the points and returns the surface.
  std::vector<uint32_t> Draw(std::initializer_list<std::pair<int, int>> points) {
    Clear();
    OpenTrack track;
    for (auto [x, y] : points) track.Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    gnx::TDrawParams params;
    EXPECT_TRUE(track.DoPaint(&m_Canvas, &params));
    EXPECT_EQ(params.m_Tools, &track.m_Tools);
    return Pixels();
  }

  gnx::CCanvas m_Canvas;
  gnx::CScaler m_Scaler;
  uint32_t m_Dc = 0, m_Surface = 0, m_OwnBitmap = 0;
  void* m_Bits = nullptr;
};

TEST_F(TrackDrawingTest, EmptyTrackDrawsNothing) {
  const std::vector<uint32_t> before = Pixels();
  EXPECT_EQ(Draw({}), before);
}

TEST_F(TrackDrawingTest, ALineLeavingTheBoxDrawsItsVisiblePart) {
  const std::vector<uint32_t> blank = Pixels();
  // Inside, then out across the top: once just past the box (inside the margin) and
  // once far beyond it; what the surface shows is the same.
  const std::vector<uint32_t> near = Draw({{100, 320}, {320, 320}, {320, 700}});
  const std::vector<uint32_t> far = Draw({{100, 320}, {320, 320}, {320, 30000}});
  EXPECT_NE(near, blank);
  EXPECT_EQ(far, near);
  // Both ends outside, the line crossing the whole box.
  const std::vector<uint32_t> across = Draw({{-30000, 320}, {30000, 320}});
  const std::vector<uint32_t> within = Draw({{-70, 320}, {710, 320}});
  EXPECT_NE(across, blank);
  EXPECT_EQ(across, within);
}

// A day at 1 Hz crowds many points into each pixel: what is drawn is the line through
// them, and the track keeps every stored point.
TEST_F(TrackDrawingTest, ACrowdedTrackDrawsItsLineAndKeepsItsPoints) {
  const std::vector<uint32_t> ends = Draw({{100, 320}, {600, 320}});
  Clear();
  OpenTrack track;
  constexpr int kPoints = 20000;
  for (int i = 0; i < kPoints; ++i) track.Append(static_cast<TCoord>(100 + i * 500 / (kPoints - 1)), 320);
  std::vector<gnx::TPoint> stored(track.GetPoints()->GetPoints(), track.GetPoints()->GetPoints() + kPoints);
  gnx::TDrawParams params;
  EXPECT_TRUE(track.DoPaint(&m_Canvas, &params));
  EXPECT_EQ(Pixels(), ends);
  ASSERT_EQ(track.GetPoints()->GetCount(), static_cast<uint32_t>(kPoints));
  EXPECT_EQ(0, std::memcmp(stored.data(), track.GetPoints()->GetPoints(), sizeof(gnx::TPoint) * kPoints));
}

}  // namespace
}  // namespace qrl

namespace qrl {
namespace {

// A day at 1 Hz looping over the map (640 x 640 units): loops of a few dozen units
// drifting across it, a point every two units or so.
void AppendDay(CTrack& track) {
  constexpr int kPoints = 12000;
  for (int i = 0; i < kPoints; ++i) {
    const double t = static_cast<double>(i) / kPoints, loop = i * 2 * M_PI / 90;
    const double x = 320 + 230 * std::sin(2 * M_PI * 3 * t) + 40 * std::cos(loop);
    const double y = 320 + 230 * std::cos(2 * M_PI * 5 * t) + 40 * std::sin(loop);
    track.Append(static_cast<TCoord>(std::lround(x)), static_cast<TCoord>(std::lround(y)));
  }
}

// Whether every point of the track that the scaler shows has colour (or, for colour
// 0xFFFFFFFF, anything but white) within a pixel of it.
int PointsWithout(CTrack& track, const gnx::CScaler& scaler, const std::vector<uint32_t>& pixels, int size,
                  uint32_t colour) {
  int missing = 0;
  gnx::CScaler& s = const_cast<gnx::CScaler&>(scaler);
  for (uint32_t i = 0; i < track.GetPoints()->GetCount(); ++i) {
    int32_t x = 0, y = 0;
    s.MapToScreen(track.GetPoints()->GetPointX(i), track.GetPoints()->GetPointY(i), x, y);
    if (x < 1 || y < 1 || x >= size - 1 || y >= size - 1) continue;
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) {
        const uint32_t p = pixels[static_cast<size_t>((y + dy) * size + x + dx)] & 0xFFFFFF;
        found = colour == 0xFFFFFFFF ? p != 0xFFFFFF : p == colour;
      }
    missing += !found;
  }
  return missing;
}

// A day's track crowds thousands of points into the map: at the whole map and zoomed in
// to a quarter of it, the line reaches every point in view, each redraw at a scale
// draws what the first draw there drew, and a check over it (the selection's mark)
// reaches every point too.
TEST_F(TrackDrawingTest, ADaysTrackIsDrawnWholeAndAlikeAtEachScaleAndItsCheckMarksIt) {
  OpenTrack track;
  AppendDay(track);
  const gnx::TLongRect whole(0, 0, 640, 640), quarter(160, 160, 480, 480);
  const auto draw = [&](const gnx::TLongRect& box) {
    m_Scaler.SetVisibleBox(box.MinX, box.MinY, box.MaxX, box.MaxY, true);
    Clear();
    gnx::TDrawParams params;
    EXPECT_TRUE(track.DoPaint(&m_Canvas, &params));
    return Pixels();
  };
  const std::vector<uint32_t> first = draw(whole);
  EXPECT_EQ(PointsWithout(track, m_Scaler, first, kSize, 0xFFFFFFFF), 0) << "the whole map";
  const std::vector<uint32_t> zoomed = draw(quarter);
  EXPECT_EQ(PointsWithout(track, m_Scaler, zoomed, kSize, 0xFFFFFFFF), 0) << "a quarter";
  EXPECT_NE(zoomed, first);
  EXPECT_EQ(draw(whole), first);
  EXPECT_EQ(draw(quarter), zoomed);
  // The selection's mark: the line and then the check over it in the check colour.
  for (const gnx::TLongRect* box : {&whole, &quarter}) {
    draw(*box);
    gnx::TDrawParams check;
    check.m_CheckMode = gnx::cmRedraw;
    check.m_CheckColor = 0x0000FF;  // red, 0x00BBGGRR
    track.CheckSelf(&m_Canvas, &check);
    EXPECT_EQ(PointsWithout(track, m_Scaler, Pixels(), kSize, 0xFF0000), 0) << (box == &whole ? "whole" : "quarter");
  }
}

}  // namespace
}  // namespace qrl
