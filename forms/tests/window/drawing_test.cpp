// The halftone brush and the dragged frame, by pixels.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace {

using gnx::CWindow;

// Gives each test a 40 by 40 bitmap selected into a memory DC and filled with one colour, so
// whatever a drawing call changes stands out against a uniform ground.
class DrawingTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_DC = CreateCompatibleDC(0);
    m_Bitmap = CreateCompatibleBitmap(0, 40, 40);
    m_Old = SelectObject(m_DC, m_Bitmap);
    const RECT all{0, 0, 40, 40};
    const HBRUSH fill = CreateSolidBrush(0x336699);
    FillRect(m_DC, &all, fill);
    DeleteObject(fill);
  }
  void TearDown() override {
    // The bitmap has to leave the DC first, because GDI does not delete a bitmap that is still
    // selected.
    SelectObject(m_DC, m_Old);
    DeleteObject(m_Bitmap);
    DeleteDC(m_DC);
    FormsTest::TearDown();
  }
  // Goes row by row, so pixel (x, y) sits at index y * 40 + x; the point (15, 15) is entry 615.
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> p;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) p.push_back(GetPixel(m_DC, x, y));
    return p;
  }
  HDC m_DC = 0;
  HBITMAP m_Bitmap = 0;
  HGDIOBJ m_Old = 0;
};

TEST_F(DrawingTest, TheHalftoneBrushIsOneCheckerboard) {
  const HBRUSH brush = CWindow::GetHalftoneBrush();
  ASSERT_NE(brush, 0u);
  EXPECT_EQ(CWindow::GetHalftoneBrush(), brush);
  SetTextColor(m_DC, 0x000000);
  SetBkColor(m_DC, 0xFFFFFF);
  const RECT r{0, 0, 8, 8};
  FillRect(m_DC, &r, brush);
  // The expression pairs columns 0-1, 2-3 and so on: x = 2 compares with 3 and x = 3 with 2, which
  // keeps the neighbour inside 0 to 7.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_NE(GetPixel(m_DC, x, y), GetPixel(m_DC, x + 1 - 2 * (x % 2), y)) << x << "," << y;
  // The loop compares within rows, and vertical stripes would pass it; this check down a column
  // rules them out.
  EXPECT_NE(GetPixel(m_DC, 0, 0), GetPixel(m_DC, 0, 1));
}

TEST_F(DrawingTest, DraggingTheFrameTwiceRestoresThePixels) {
  const std::vector<COLORREF> before = Pixels();
  const RECT first{5, 5, 25, 25}, second{10, 8, 35, 30};
  const SIZE band{3, 2};
  CWindow::DrawDragRect(m_DC, &first, band, nullptr, band, 0, 0);
  EXPECT_NE(Pixels(), before);
  EXPECT_EQ(GetPixel(m_DC, 15, 15), before[15 * 40 + 15]) << "inside the band nothing changes";
  CWindow::DrawDragRect(m_DC, &second, band, &first, band, 0, 0);  // moves the frame
  CWindow::DrawDragRect(m_DC, &second, band, nullptr, band, 0, 0);  // and takes it away
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
