// The geometry's marks and fills on a real canvas: marks drawn twice leave no trace,
// and a filled ring shows the brush inside and the pen on its edge.
#include <cstdlib>
#include <vector>

#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/rect.h"
#include "memory_canvas.h"

namespace gnx {
namespace {

using testing::MemoryCanvasTest;

class Probe : public CPolygon {
 public:
  using CGeoType::DrawCheckFrame;
};

TEST_F(MemoryCanvasTest, VertexMarkerInvertsItsSquareAndTwiceRestores) {
  FitScaler();
  Scribble();
  const std::vector<uint32_t> before = Pixels();
  // Map (200, 440) is screen (20, 20).
  CGeoType::CheckPoint(m_Canvas, 200, 440, false);
  EXPECT_EQ(CountChanged(before), 36);
  EXPECT_EQ(BoxChanged(before), TLongRect(17, 17, 22, 22));
  EXPECT_TRUE(m_Canvas->SetPretranslation(true)) << "pretranslation is put back";
  CGeoType::CheckPoint(m_Canvas, 200, 440, false);
  EXPECT_EQ(Pixels(), before);

  CGeoType::CheckPoint(m_Canvas, 200, 440, true);
  EXPECT_EQ(CountChanged(before), 100);
  CGeoType::CheckPoint(m_Canvas, 200, 440, true);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(MemoryCanvasTest, CheckFrameTwiceRestoresPixelsAndTheCanvasState) {
  Scribble();
  m_Canvas->GetBrush()->Create(CBrush::kSolid, 0x0000FF, 0);
  m_Canvas->GetPen()->Create(CPen::kSolid, 0, 3, 0x00FF00);
  const std::vector<uint32_t> before = Pixels();
  auto* probe = new Probe;
  probe->DrawCheckFrame(m_Canvas, CRect(5, 6, 30, 20));
  // A one-pixel frame, the inside untouched.
  EXPECT_EQ(BoxChanged(before), TLongRect(5, 6, 30, 20));
  EXPECT_EQ(At(17, 13), before[13 * kSize + 17]);
  EXPECT_NE(At(5, 13), before[13 * kSize + 5]);
  probe->DrawCheckFrame(m_Canvas, CRect(5, 6, 30, 20));
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(m_Canvas->GetBrush()->GetType(), CBrush::kSolid);
  EXPECT_EQ(m_Canvas->GetPen()->GetWidth(), 3);
  EXPECT_EQ(m_Canvas->GetPen()->GetColor(), 0x00FF00);
  EXPECT_EQ(m_Canvas->GetBackground()->GetRop(), 0);
}

TEST_F(MemoryCanvasTest, XorCheckOfAnIconTwiceRestoresAndIsCentred) {
  Scribble();
  auto* icon = new CBitmap;
  m_Canvas->SetIcon(icon);
  m_Access.m_W = 9;
  m_Access.m_H = 5;
  auto* point = new CGeoPoint(30, 25);
  TDrawParams params;
  params.m_CheckMode = cmRedraw;
  params.m_XorCheck = true;
  params.m_NoCheckCircle = true;
  const std::vector<uint32_t> before = Pixels();
  point->CheckSelf(m_Canvas, &params);
  const TLongRect box = BoxChanged(before);
  EXPECT_GT(CountChanged(before), 0);
  // Centred on the point: as far to the left as to the right, above as below, within
  // the pixel an even split cannot share.
  EXPECT_LE(std::abs((30 - box.MinX) - (box.MaxX - 30)), 1) << box.MinX << " " << box.MaxX;
  EXPECT_LE(std::abs((25 - box.MinY) - (box.MaxY - 25)), 1) << box.MinY << " " << box.MaxY;
  point->CheckSelf(m_Canvas, &params);
  EXPECT_EQ(Pixels(), before);
  m_Canvas->SetIcon(nullptr);
}

TEST_F(MemoryCanvasTest, FilledRingShowsTheBrushInsideAndThePenOnItsEdge) {
  m_Canvas->GetBrush()->Create(CBrush::kSolid, 0x0000FF, 0);
  m_Canvas->GetPen()->Create(CPen::kSolid, 0, 1, 0xFF0000);
  auto* square = new CPolygon;
  square->FromRect(10, 10, 30, 30);
  EXPECT_TRUE(square->DoPaint(m_Canvas, nullptr));
  EXPECT_EQ(At(20, 20), 0x0000FFu);
  EXPECT_EQ(At(10, 20), 0xFF0000u);
  EXPECT_EQ(At(20, 10), 0xFF0000u);
  EXPECT_EQ(At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(At(35, 20), 0xFFFFFFu);
}

}  // namespace
}  // namespace gnx
