// Directed points: direction and ratio rules, the stored form, transforms, the icon's
// placement and the mended answers (no icon, projections, clones, check mode).
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/polyline.h"

namespace gnx::testing {
namespace {

std::vector<uint8_t> Bytes(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + stream.GetSize()) : std::vector<uint8_t>();
}

// A stored form with the scaled flag set, read into point.
void MakeScaled(CDirectedPoint* point) {
  CStream stream;
  point->ObjectToBuffer(&stream);
  std::vector<uint8_t> bytes = Bytes(stream);
  bytes[24] = 1;
  CStream scaled;
  scaled.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  scaled.Seek(0);
  ASSERT_TRUE(point->ObjectFromBuffer(&scaled));
}

class DirectedPointTest : public GeoTest {
 protected:
  // An icon: a line from (0, 0) to (10, 0).
  CGeoObject* Icon() {
    auto* icon = new CGeoObject;
    CPoints points(false);
    points.Append(0, 0);
    points.Append(10, 0);
    icon->AddPolyline(&points, 0);
    return icon;
  }
};

TEST_F(DirectedPointTest, DirectionRatioAndTheConstructorsValues) {
  const struct {
    double degrees;
    int32_t tenths;
  } cases[] = {{360, 0}, {-45, -450}, {400, 400}, {365, 50}, {0.04, 0}, {-0.05, -1}};
  for (const auto& c : cases) {
    auto* point = new CDirectedPoint;
    point->SetDirection(c.degrees);
    EXPECT_DOUBLE_EQ(point->GetDirection(), c.tenths / 10.0) << c.degrees;
    delete point;
  }
  auto* fresh = new CDirectedPoint;
  EXPECT_DOUBLE_EQ(fresh->GetScaleRatio(), 1.0);
  EXPECT_EQ(fresh->GetIcon(), nullptr);
  EXPECT_FALSE(fresh->IsScaled());
  delete fresh;
  // On the stack every field is set by the constructor too.
  CGeoObject* icon = Icon();
  {
  CDirectedPoint made(3, -4, icon, 45.0, 1.0, 1, 2);
  CStream stream;
  ASSERT_TRUE(made.ObjectToBuffer(&stream));
  const std::vector<uint8_t> bytes = Bytes(stream);
  ASSERT_EQ(bytes.size(), 25u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16),
            (std::vector<uint8_t>{3, 0, 0xFC, 0xFF, 1, 0, 2, 0, 0xC2, 1, 0, 0, 0x80, 0x96, 0x98, 0}));
  EXPECT_EQ(bytes[24], 0);
  EXPECT_EQ(made.GetIcon(), icon);
  EXPECT_EQ(made.GetPreferredSize(), 25u);
  // Every cut reads as false and leaves the value as it was.
  auto* back = new CDirectedPoint(7, 7, nullptr, 10, 2, 0, 0);
  for (uint32_t n = 0; n < bytes.size(); ++n) {
    CStream cut;
    cut.Write(bytes.data(), n);
    cut.Seek(0);
    EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(back->GetReferenceX(), 7) << n;
    EXPECT_DOUBLE_EQ(back->GetScaleRatio(), 2.0) << n;
  }
  // The point's message packs the reference point and still reaches the base.
  int64_t result = 0;
  EXPECT_TRUE(made.DoMessage(20211, &result, 0, 0, 0, 0));
  EXPECT_EQ(result, 3 * 65536 - 4);
  delete back;
  }
  delete icon;
}

TEST_F(DirectedPointTest, TransformsMoveThePointAndTurnTheDirection) {
  auto* point = new CDirectedPoint(10, 0, nullptr, 30, 1.0, 4, 5);
  point->Rotate(0, 0, 90.0);
  TCoord x = 0, y = 0;
  point->GetPoint(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 10);
  EXPECT_DOUBLE_EQ(point->GetDirection(), 120.0);
  point->Move(5, -5);
  point->GetPoint(x, y);
  EXPECT_EQ(x * 100 + y, 505);
  point->GetPivotPoint(x, y);
  EXPECT_EQ(x * 10 + y, 45);  // an icon coordinate: it stays
  point->Symmetric(0, 0, 1, 0);
  point->GetPoint(x, y);
  EXPECT_EQ(y, -5);
  EXPECT_DOUBLE_EQ(point->GetDirection(), -120.0);
  // Scaling changes only the icon's size; a factor of 0 or below is refused.
  point->Scale(0, 0, 2.0, 2.0);
  EXPECT_DOUBLE_EQ(point->GetScaleRatio(), 0.5);
  point->GetPoint(x, y);
  EXPECT_EQ(x * 100 + y, 495);
  point->Scale(0, 0, 0.0, 0.0);
  point->Scale(0, 0, -1.0, -1.0);
  EXPECT_DOUBLE_EQ(point->GetScaleRatio(), 0.5);
  point->Scale(0, 0, 4.0, 1.0);  // sy of 1 does not count
  EXPECT_DOUBLE_EQ(point->GetScaleRatio(), 0.125);
  delete point;
}

TEST_F(DirectedPointTest, IconFactorHoldsTheIconBetweenHalfAndTwice) {
  auto* point = new CDirectedPoint;
  EXPECT_DOUBLE_EQ(point->GetIconFactor(5.0), 0.4);
  EXPECT_DOUBLE_EQ(point->GetIconFactor(1.0), 1.0);
  EXPECT_DOUBLE_EQ(point->GetIconFactor(0.1), 5.0);
  EXPECT_DOUBLE_EQ(point->GetIconFactor(1.5), 1.0);  // within the clamp: 1 / ratio
  delete point;
}

TEST_F(DirectedPointTest, WithoutAnIconNothingIsDrawnMarkedOrShared) {
  auto* point = new CDirectedPoint(1, 2, nullptr, 0, 1.0, 0, 0);
  MakeScaled(point);
  TDrawParams params;
  EXPECT_TRUE(point->DoPaint(nullptr, &params));
  EXPECT_TRUE(point->DoPaintNotScaled(nullptr));
  params.m_CheckMode = cmRedraw;
  point->CheckSelf(nullptr, &params);
  point->CheckSelf(nullptr, nullptr);
  EXPECT_TRUE(m_Canvas.m_Calls.empty());
  auto* copy = static_cast<CDirectedPoint*>(point->Clone(nullptr));
  EXPECT_EQ(copy->GetIcon(), nullptr);
  EXPECT_TRUE(copy->IsScaled());  // the flag is copied
  delete copy;
  delete point;
}

TEST_F(DirectedPointTest, DrawnThroughAProjectionTheCopyHasItsIcon) {
  CGeoObject* icon = Icon();
  auto* point = new CDirectedPoint(10, 20, icon, 0, 1.0, 0, 0);
  AffineProjection shift(1, 100, 0);
  TDrawParams params;
  params.m_SrcProjection = &shift;
  params.m_DstProjection = &shift;
  EXPECT_TRUE(point->DoPaint(nullptr, &params));
  // The converted copy draws the icon at the converted point, in pixels with
  // pretranslation off.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pretranslation 0", "Polyline", "Pretranslation 1"}));
  TCoord x = 0, y = 0;
  point->GetPoint(x, y);
  EXPECT_EQ(x, 10);  // the value itself is not converted

  // Into a target every field arrives.
  auto* target = new CDirectedPoint;
  MakeScaled(point);
  point->SetPivotPoint(3, 4);
  point->SetDirection(45);
  point->SetScaleRatio(2.0);
  EXPECT_TRUE(point->ConvertToProjection(&shift, &shift, target));
  target->GetPoint(x, y);
  EXPECT_EQ(x * 100 + y, 11020);
  target->GetPivotPoint(x, y);
  EXPECT_EQ(x * 10 + y, 34);
  EXPECT_DOUBLE_EQ(target->GetDirection(), 45.0);
  EXPECT_DOUBLE_EQ(target->GetScaleRatio(), 2.0);
  EXPECT_EQ(target->GetIcon(), icon);
  EXPECT_TRUE(target->IsScaled());
  delete target;
  delete point;
  delete icon;
}

TEST_F(DirectedPointTest, MarksLeaveTheCallersCheckModeAndAPointWithoutScalerDrawsAtItsMapPlace) {
  CGeoObject* icon = Icon();
  auto* point = new CDirectedPoint(10, 20, icon, 90, 1.0, 0, 0);
  TDrawParams params;
  params.m_CheckMode = cmVertices;
  point->CheckSelf(nullptr, &params);
  EXPECT_EQ(params.m_CheckMode, cmVertices);
  m_Canvas.m_Calls.clear();
  EXPECT_TRUE(point->DoPaintNotScaled(nullptr));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pretranslation 0", "Polyline", "Pretranslation 1"}));
  // Relations: two points meet where they stand; the union of two apart is a composite
  // of both.
  auto* same = new CDirectedPoint(10, 20, nullptr, 0, 1.0, 0, 0);
  auto* apart = new CDirectedPoint(11, 20, nullptr, 0, 1.0, 0, 0);
  CGeoType::TIntersect kind = CGeoType::itNone;
  EXPECT_TRUE(point->IsIntersect(same, &kind));
  EXPECT_EQ(kind, CGeoType::itCross);
  EXPECT_FALSE(point->IsIntersect(apart, &kind));
  CPtr<CGeoType> both(point->Unite(apart));
  ASSERT_TRUE(both.IsExist());
  EXPECT_EQ(both->GetType(), CGeoType::kDirectedPoint | CGeoType::kComposite);
  CPtr<CGeoType> meet(point->Intersect(same));
  ASSERT_TRUE(meet.IsExist());
  EXPECT_EQ(meet->GetType(), CGeoType::kPoint);
  EXPECT_EQ(point->Subtract(same), nullptr);
  // The composite's builder.
  auto* composite = new CGeoObject;
  CDirectedPoint* added = composite->AddDirectedPoint(1, 2, icon, 45.0, 1.0, 0, 0, 0);
  ASSERT_NE(added, nullptr);
  EXPECT_DOUBLE_EQ(added->GetDirection(), 45.0);
  delete composite;
  delete same;
  delete apart;
  delete point;
  delete icon;
}

}  // namespace
}  // namespace gnx::testing
