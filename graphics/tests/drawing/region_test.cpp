/*
 * Checks how a region object clips a canvas and what it leaves behind. Creating, combining or
 * moving a region also updates the context's clip, so the tests compare the object's own answers
 * with the clip box read straight from the platform. Coordinates may pass through the canvas's
 * scaler on the way in and out. Most tests keep their regions in an inner block, so that
 * destructors have run before leftover objects are counted.
 */
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/region.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

// Gives the tests a canvas on the base fixture's context, plus two helpers: one reads the clip box
// from the platform and one paints a small bitmap.
class RegionTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    m_Canvas.Release(false);
    DrawingTest::TearDown();
  }
  RECT ClipBox() const {
    RECT box{};
    GetClipBox(m_Dc, &box);
    return box;
  }
  // A bitmap of w x h pixels of colour, with the listed pixels in another colour.
  static uint32_t Picture(int w, int h, COLORREF color, std::initializer_list<POINT> others, COLORREF other) {
    const uint32_t dc = CreateCompatibleDC(0);
    const uint32_t bitmap = CreateCompatibleBitmap(dc, w, h);
    const uint32_t own = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ::SetPixel(dc, x, y, color);
    for (POINT p : others) ::SetPixel(dc, p.x, p.y, other);
    // The bitmap has to be out of the context before that is deleted, since the caller goes on to
    // use it and must delete it.
    SelectObject(dc, own);
    DeleteDC(dc);
    return bitmap;
  }
  CCanvas m_Canvas;
};

TEST_F(RegionTest, RectangleRegionsClipAndCombine) {
  {
    CRegion region;
    EXPECT_TRUE(region.IsInside(-100, 5000));  // no region: everywhere
    region.Create(10, 10, 20, 20, &m_Canvas);
    // Right and bottom edges lie outside: 10 and 19 are in a region from 10 to 20, and 20 is not.
    EXPECT_TRUE(region.IsInside(10, 19));
    EXPECT_FALSE(region.IsInside(20, 10));
    const RECT box = ClipBox();
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 20);
    // Mode 1 intersects: x from 15 to 20 and y from 10 to 20 remain. The two points refused below
    // each lie in just one of the rectangles.
    region.Create(15, 0, 40, 40, &m_Canvas, 1);  // intersection with the current one
    EXPECT_TRUE(region.IsInside(15, 15));
    EXPECT_FALSE(region.IsInside(12, 15));
    EXPECT_FALSE(region.IsInside(30, 30));
    TLongRect r;
    region.GetRegionBox(r, &m_Canvas);
    EXPECT_EQ(r, TLongRect(15, 10, 20, 20));
    region.Offset(5, 0, &m_Canvas);
    // The region's left edge moves from 15 to 20 and the clip follows without a separate call.
    EXPECT_EQ(ClipBox().left, 20);
    region.SetNullRegion(&m_Canvas);
    EXPECT_EQ(region.GetHandle(), 0u);
    EXPECT_EQ(ClipBox().right, kSize);
  }
  ExpectNothingLeft();
}

TEST_F(RegionTest, MapRectanglesGoThroughTheScaler) {
  CScaler scaler;
  // 1 pixel per unit; screen (0, 0) shows map (0, 100).
  scaler.InitScaler(TLongRect(0, 0, 100, 100), TSize(100, 100), TSize(100, 100), 40.0, 1.0, 0.05);
  m_Canvas.SetScaler(&scaler);
  {
    CRegion region;
    region.Create(10, 90, 30, 70, &m_Canvas);
    TLongRect screen;
    // Translation is switched off after the region was made, and a canvas without a scaler then
    // reads the box in plain pixels: map y 90 becomes 100 - 90 = 10, and 70 becomes 30.
    m_Canvas.SetPretranslation(false);
    CCanvas plain;
    region.GetRegionBox(screen, &plain);
    EXPECT_EQ(screen, TLongRect(10, 10, 30, 30));
    TLongRect map;
    // The way back uses the scaler even with translation off. Flipping y swaps top and bottom, so
    // the box is put in order again, 70 before 90.
    region.GetRegionBox(map, &m_Canvas);  // back in map orientation
    EXPECT_EQ(map, TLongRect(10, 70, 30, 90));
    // The same numbers are now taken as pixels, and top 90 and bottom 70 are swapped into order.
    region.Create(10, 90, 30, 70, &m_Canvas);  // not translating now
    region.GetRegionBox(screen, &plain);
    EXPECT_EQ(screen, TLongRect(10, 70, 30, 90));
    m_Canvas.SetPretranslation(true);
    // Exclusion maps whenever there is a scaler, and forgets the region object's own.
    region.ExcludeClipRect(&m_Canvas, 0, 100, 10, 90);
    EXPECT_EQ(region.GetHandle(), 0u);
  }
  // The canvas belongs to the fixture and outlives the local scaler, so it must not keep a pointer
  // to it.
  m_Canvas.SetScaler(nullptr);
}

TEST_F(RegionTest, BitmapRegionsLeaveOutTheTransparentColour) {
  struct Case {
    std::initializer_list<POINT> keyPixels;
    COLORREF background;
    int inside;  // pixels of the 8 x 4 bitmap in the region
  };
  // Red and blue are equal here, so this test does not show whether the two channels are read in
  // the right order.
  const COLORREF key = 0x00FF00FF;
  // All 32 pixels carry the key colour, then none, then three: 0, 32 and 32 - 3 = 29 pixels remain
  // inside.
  const Case cases[] = {{{}, key, 0}, {{}, 0x000000, 32}, {{{0, 0}, {1, 0}, {7, 3}}, 0x123456, 29}};
  for (const Case& c : cases) {
    const uint32_t picture = Picture(8, 4, c.background, c.keyPixels, key);
    auto* bitmap = new CBitmap;
    bitmap->AttachHandle(picture);
    {
      CRegion region;
      region.Create(bitmap, static_cast<int32_t>(key), &m_Canvas);
      int inside = 0;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) inside += region.IsInside(x, y);
      EXPECT_EQ(inside, c.inside);
      EXPECT_FALSE(region.IsInside(8, 0));
      // A fully transparent bitmap gives an empty region with a handle. That differs from having
      // no region, which counts as everywhere.
      if (c.inside == 0) {
        RECT box{};
        EXPECT_EQ(GetRgnBox(region.GetHandle(), &box), NULLREGION);
      }
      region.SetNullRegion(&m_Canvas);
    }
    delete bitmap;
    DeleteObject(picture);
  }
  ExpectNothingLeft();
}

TEST_F(RegionTest, SaveAndRestorePutTheClipBack) {
  {
    CRegion region;
    // The clip is set behind the region object's back, so SaveRegion has to take it from the
    // context and not from its own handle.
    IntersectClipRect(m_Dc, 5, 5, 25, 25);
    region.SaveRegion(&m_Canvas);
    EXPECT_NE(region.GetSavedHandle(), 0u);
    region.Create(0, 0, 3, 3, &m_Canvas);
    EXPECT_EQ(ClipBox().right, 3);
    region.RestoreRegion(&m_Canvas);
    const RECT box = ClipBox();
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 25);
    // Restoring moves the saved region into the current handle, so one save serves one restore.
    EXPECT_EQ(region.GetSavedHandle(), 0u);
    EXPECT_NE(region.GetHandle(), 0u);
    // A context without a clip region saves none, and restoring clears the clip.
    region.SetNullRegion(&m_Canvas);
    region.SaveRegion(&m_Canvas);
    EXPECT_EQ(region.GetSavedHandle(), 0u);
    region.Create(0, 0, 3, 3, &m_Canvas);
    region.RestoreRegion(&m_Canvas);
    EXPECT_EQ(ClipBox().right, kSize);

    CRegion copy;
    region.Create(1, 2, 3, 4, &m_Canvas);
    copy.ApplyRegion(&region, &m_Canvas);
    // The copy owns a region of equal shape under its own handle, so either object can be
    // destroyed without affecting the other.
    EXPECT_NE(copy.GetHandle(), region.GetHandle());
    EXPECT_TRUE(EqualRgn(copy.GetHandle(), region.GetHandle()));
  }
  ExpectNothingLeft();
}

TEST_F(RegionTest, PolygonRegionsAreRefused) {
  CRegion region;
  CPoints points;
  testing::SinkCapture capture;
  EXPECT_THROW(region.Create(&points, &m_Canvas), gnxsys::CException);
  EXPECT_NE(capture.Output().find("CreatePolygonRegion is not supported in WinCE"), std::string::npos);
  // The refusal comes as an exception plus a message in the captured output, and the object still
  // has no region afterwards.
  EXPECT_EQ(region.GetHandle(), 0u);
}

}  // namespace
}  // namespace gnx
