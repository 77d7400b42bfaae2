// Pixels of labels, text along a line, bound images and directed points on a memory
// canvas, drawn through the real canvas access.
#include <cmath>
#include <vector>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/label.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/bitmap.h"
#include "memory_canvas.h"

namespace gnx::testing {
namespace {

class TurnedPixelsTest : public MemoryCanvasTest {
 protected:
  void SetUp() override {
    MemoryCanvasTest::SetUp();
    SetCanvasAccess(nullptr);  // the real access: bitmaps measure themselves
    FitScaler();
    m_Canvas->GetFont()->SetHeight(12);
  }
  static int Width(const TLongRect& b) { return b.MaxX - b.MinX + 1; }
  static int Height(const TLongRect& b) { return b.MaxY - b.MinY + 1; }
  TLongPoint Screen(double x, double y) {
    int32_t sx = 0, sy = 0;
    m_Scaler.MapToScreen(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), sx, sy);
    return TLongPoint(sx, sy);
  }
};

TEST_F(TurnedPixelsTest, ALabelTurnedAQuarterStandsUpAndTheFontAngleIsPutBack) {
  CString text(u"HH");
  m_Canvas->GetFont()->SetAngle(150);
  TLongRect boxes[2];
  for (int turned = 0; turned < 2; ++turned) {
    Clear(0xFFFFFF);
    const std::vector<uint32_t> blank = Pixels();
    auto* label = new CLabel;
    label->Create(&text, 100, 0, 600, 250, turned ? 90 : 0);
    label->DoPaint(m_Canvas, nullptr);
    boxes[turned] = BoxChanged(blank);
    ASSERT_GT(CountChanged(blank), 0) << turned;
    EXPECT_EQ(m_Canvas->GetFont()->GetAngle(), 150) << turned;
    delete label;
  }
  const TLongRect& lying = boxes[0];
  const TLongRect& standing = boxes[1];
  EXPECT_GT(Width(lying), Height(lying));
  EXPECT_GT(Height(standing), Width(standing));
  // The same text turned: one box is about the other on its side (turned glyphs are
  // rasterised a few pixels differently).
  EXPECT_LE(std::abs(Height(standing) - Width(lying)), 7);
  EXPECT_LE(std::abs(Width(standing) - Height(lying)), 7);
  // Turned about its anchor (map (100, 250), screen (10, 39)): the text rises from it.
  EXPECT_LE(standing.MaxY, 41) << standing.MinY << " " << standing.MaxY;
  EXPECT_LT(standing.MinY, 20);
}

TEST_F(TurnedPixelsTest, TextAlongALineIsCentredOnItsFirstSegment) {
  // The canvas gets a rectangle of one point (the segment's middle, in pixels) and
  // lays the text out centred on it, turned with the font.
  for (const auto& segment : {std::vector<TCoord>{100, 320, 540, 320}, std::vector<TCoord>{320, 100, 320, 540}}) {
    Clear(0xFFFFFF);
    const std::vector<uint32_t> blank = Pixels();
    auto* line = new CPolyline;
    line->GetPoints()->Append(segment[0], segment[1]);
    line->GetPoints()->Append(segment[2], segment[3]);
    CString text(u"HHH");
    line->DoSignByObject(m_Canvas, text, nullptr);
    const TLongRect box = BoxChanged(blank);
    ASSERT_GT(CountChanged(blank), 0);
    const int middle = 32;  // map (320, 320)
    EXPECT_LE(std::abs((box.MinX + box.MaxX) / 2 - middle), 2) << box.MinX << " " << box.MaxX;
    EXPECT_LE(std::abs((box.MinY + box.MaxY) / 2 - middle), 2) << box.MinY << " " << box.MaxY;
    if (segment[0] == segment[2]) {
      EXPECT_GT(Height(box), Width(box));  // along the vertical line
    }
    delete line;
  }
}

TEST_F(TurnedPixelsTest, ABoundImageShowsEachQuarterOfItsBitmapAtItsCorner) {
  // A 4 x 4 picture of four colours: upper left red, upper right green, lower left
  // blue, lower right yellow (rows stored bottom first, blue-green-red).
  std::vector<uint8_t> dib(40 + 48, 0);
  const uint8_t header[] = {40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), dib.begin());
  const uint32_t colors[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};  // 0x00BBGGRR
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 4; ++x) {
      const bool top = row >= 2, left = x < 2;
      const uint32_t c = colors[(top ? 0 : 2) + (left ? 0 : 1)];
      uint8_t* p = &dib[40 + row * 12 + x * 3];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  auto* bitmap = new CBitmap;
  ASSERT_TRUE(bitmap->Create(dib.data()));
  for (const double angle : {0.0, 30.0}) {
    Clear(0xFFFFFF);
    auto* image = new CBoundImage;
    image->Create(bitmap, 150, 150, 450, 450, angle);
    image->DoPaint(m_Canvas, nullptr);
    // The parallelogram's corners, and points a fifth of the way in from each.
    const double a = angle * 3.141592653589793 / 180;
    const double ax = 150, ay = 450;
    auto at = [&](double u, double v) {  // u along the top edge, v down the left edge
      const double x = u * 300 * std::cos(a) + v * 300 * std::sin(a);
      const double y = u * 300 * std::sin(a) - v * 300 * std::cos(a);
      return Screen(ax + x, ay + y);
    };
    const struct {
      double u, v;
      uint32_t color;
    } probes[] = {{0.2, 0.2, colors[0]}, {0.8, 0.2, colors[1]}, {0.2, 0.8, colors[2]}, {0.8, 0.8, colors[3]}};
    for (const auto& p : probes) {
      const TLongPoint s = at(p.u, p.v);
      EXPECT_EQ(At(s.x, s.y), p.color) << angle << " at " << p.u << ", " << p.v;
    }
    const TLongPoint outside = at(-0.1, 0.5);
    EXPECT_EQ(At(outside.x, outside.y), 0xFFFFFFu) << angle;
    delete image;
  }
  delete bitmap;
}

TEST_F(TurnedPixelsTest, ADirectedPointsIconIsSizedByTheMapOrByPixels) {
  // The icon: a filled square of 40 x 40 units with its pivot in the middle.
  auto* icon = new CGeoObject;
  CPoints square(false);
  for (TPoint p : {TPoint(0, 0), TPoint(0, 40), TPoint(40, 40), TPoint(40, 0), TPoint(0, 0)}) square.Append(p.x, p.y);
  icon->AddPolygon(&square, 0);
  m_Canvas->GetBrush()->Create(0, 0x000000, 0);
  m_Canvas->GetPen()->SetColor(0x000000);

  auto* point = new CDirectedPoint(320, 320, icon, 0, 1.0, 20, 20);
  // Unscaled: 40 pixels wide whatever the map's scale.
  for (const bool zoomed : {false, true}) {
    if (zoomed) m_Scaler.Zoom(160, 160, 480, 480, true);
    Clear(0xFFFFFF);
    const std::vector<uint32_t> blank = Pixels();
    point->DoPaint(m_Canvas, nullptr);
    const TLongRect box = BoxChanged(blank);
    EXPECT_NEAR(Width(box), 41, 1) << zoomed;
    const TLongPoint centre = Screen(320, 320);
    EXPECT_LE(std::abs((box.MinX + box.MaxX) / 2 - centre.x), 1) << zoomed;
  }
  delete point;

  // Scaled: the icon's map size is its own times the icon factor at the map ratio, a
  // factor held so that it grows as the view closes in (here 4 pixels, then 16).
  auto* big = new CGeoObject;
  CPoints wide(false);
  for (TPoint p : {TPoint(0, 0), TPoint(0, 20000), TPoint(20000, 20000), TPoint(20000, 0), TPoint(0, 0)})
    wide.Append(p.x, p.y);
  big->AddPolygon(&wide, 0);
  auto* scaled = new CDirectedPoint(320, 320, big, 0, 1.0, 10000, 10000);
  {
    CStream stream;
    scaled->ObjectToBuffer(&stream);
    static_cast<uint8_t*>(stream.GetBuffer())[24] = 1;
    stream.Seek(0);
    ASSERT_TRUE(scaled->ObjectFromBuffer(&stream));
  }
  for (const bool zoomed : {false, true}) {
    FitScaler();
    if (zoomed) m_Scaler.Zoom(160, 160, 480, 480, true);
    Clear(0xFFFFFF);
    const std::vector<uint32_t> blank = Pixels();
    scaled->DoPaint(m_Canvas, nullptr);
    const TLongRect box = BoxChanged(blank);
    const double side = 20000 * scaled->GetIconFactor(m_Scaler.GetRatio());
    const int expected = Screen(320 + side / 2, 320).x - Screen(320 - side / 2, 320).x + 1;
    EXPECT_NEAR(Width(box), expected, 2) << zoomed << " ratio " << m_Scaler.GetRatio();
  }
  delete scaled;
  delete big;
  delete icon;
}

}  // namespace
}  // namespace gnx::testing
