// A line's label in the perspective view of guidance: the view cuts each line at the
// viewer before it projects it, so a line may keep none of its points, or gain the
// points that join its stretches ahead of the viewer.
#include <vector>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/projective_scaler.h"
#include "label_fixture.h"

namespace gnx {
namespace {

class PerspectiveLabelTest : public testing::LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    // The map 10 units a pixel, its lower edge (y 0) the view's near edge at the
    // screen's bottom: what lies below y 0 is behind the viewer.
    m_View.InitScaler(TLongRect(0, 0, 4800, 6400), TSize(kWidth, kHeight), TSize(kWidth, kHeight), 40.0, 1.0, 0.05);
    m_View.SetVisibleBox(0, 0, 4800, 6400, true);
    m_Canvas->SetScaler(&m_View);
    CTextLabelPosition::SetPlacedRecord(&m_Placed);
  }
  void TearDown() override {
    CTextLabelPosition::SetPlacedRecord(nullptr);
    LabelTest::TearDown();
  }

  CProjectiveScaler m_View;
  std::vector<CTextLabelPosition::TPlacedLabel> m_Placed;
};

TEST_F(PerspectiveLabelTest, LinesAreLabelledOnWhatLiesBeforeTheViewer) {
  CString name(u"ABCDEF");  // 24 x 8 pixels
  struct Case {
    const char* what;
    std::vector<TPoint> points;  // map units
    bool placed;
  } cases[] = {
      {"wholly behind", {{1000, -2000}, {4000, -2000}}, false},
      {"one point behind", {{1000, -2000}, {1000, -2000}}, false},
      // Ahead a few pixels, behind, then ahead far: the cut line has a point more than
      // the line, and its long last stretch takes the label.
      {"ahead, behind, ahead", {{2000, 100}, {2200, -3000}, {2400, 4000}}, true},
      {"crossing to the viewer", {{2400, -3000}, {2400, 4000}}, true},
  };
  for (const int halo : {2, 0}) {
    m_Canvas->GetFont()->SetOreol(halo);
    m_Canvas->GetFont()->SetOreolColor(kWhite);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (halo ? " along the line" : " plain"));
      m_Placer->ResetMask();
      m_Placed.clear();
      CPtr<CPolyline> line(new CPolyline);
      for (const TPoint& p : c.points) line->GetPoints()->Append(p.x, p.y);
      EXPECT_TRUE(m_Placer->PlaceLabel(line.Get(), &name));
      ASSERT_EQ(m_Placed.size(), c.placed ? 1u : 0u);
      if (!c.placed) continue;
      // On the screen, on the stretch ahead (x 2400 runs up the screen's middle).
      EXPECT_NEAR(m_Placed[0].centreX, kWidth / 2, 16);
      EXPECT_GT(m_Placed[0].centreY, 0);
      EXPECT_LT(m_Placed[0].centreY, kHeight);
    }
  }
}

}  // namespace
}  // namespace gnx
