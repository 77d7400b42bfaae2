/*
 * Pins down how CGeoPoint stores, transforms, compares, converts and draws a coordinate pair, then
 * checks the direction arithmetic of CGeoAngle. The point tests share the GeoTest fixture, whose
 * m_Canvas logs drawing calls as strings, so painting is judged by comparing that list. The log
 * grows from call to call, so a test that compares it again after another paint clears it first.
 * Expected values rest on 16-bit coordinates: results are rounded to whole units and stop at
 * -32768 and 32767.
 */
#include "gnxgeo/geo_point.h"

#include <cmath>
#include <vector>

#include "geo_fixture.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

using testing::GeoTest;

class GeoPointTest : public GeoTest {};

TEST_F(GeoPointTest, StoredFormIsFourLittleEndianBytesAndACutFormChangesNothing) {
  CStream stream;
  // -32768 is 0x8000 and 32767 is 0x7FFF, so the bytes 00 80 FF 7F prove both that X comes before
  // Y and that the low byte comes first.
  CGeoPoint point(-32768, 32767);
  ASSERT_TRUE(point.ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), 4u);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
  EXPECT_EQ(point.GetPreferredSize(), 4u);

  stream.Seek(0);
  CGeoPoint back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetX(), -32768);
  EXPECT_EQ(back.GetY(), 32767);

  // Three bytes already hold a whole X, so a reader that assigned X before it had Y would
  // overwrite the 5 and fail here.
  for (uint32_t size = 0; size < 4; ++size) {
    CStream cut;
    cut.Write(bytes, size);
    cut.Seek(0);
    CGeoPoint kept(5, 6);
    EXPECT_FALSE(kept.ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(kept.GetX(), 5);
    EXPECT_EQ(kept.GetY(), 6);
  }
}

TEST_F(GeoPointTest, CoordinateRoutines) {
  // The use of p1 to p4 depends on op: a rotation takes its centre from p1, p2 and its degrees
  // from a, a mirror takes two points on its axis, and a move takes its offset from p1, p2.
  struct Case {
    const char* what;
    TCoord x, y;
    int op;  // 0 rotate, 1 mirror, 2 move
    double a;
    TCoord p1, p2, p3, p4;
    TCoord ex, ey;
  };
  // Worked values: 10 turned by 45 degrees gives 7.07, so 7; 32000, 32000 turned by 45 gives Y =
  // 45254, held at 32767; -30000 mirrored in x = 10000 gives 50000, also held. Wrapping instead of
  // saturating would flip the sign of such results.
  const Case cases[] = {
      {"rotate 90", 10, 0, 0, 90, 0, 0, 0, 0, 0, 10},
      {"rotate 45", 10, 0, 0, 45, 0, 0, 0, 0, 7, 7},
      {"rotate 180", -1, 0, 0, 180, 0, 0, 0, 0, 1, 0},
      {"rotate out of range saturates", 32000, 32000, 0, 45, 0, 0, 0, 0, 0, 32767},
      {"mirror in x = 1", 3, 5, 1, 0, 1, 0, 1, 9, -1, 5},
      {"mirror in y = 2", 3, 5, 1, 0, 0, 2, 7, 2, 3, -1},
      {"mirror in (0,0)-(1,1)", 3, 5, 1, 0, 0, 0, 1, 1, 5, 3},
      {"mirror out of range saturates", -30000, 0, 1, 0, 10000, 0, 10000, 5, 32767, 0},
      {"move saturates", 32000, -32000, 2, 0, 1000, -1000, 0, 0, 32767, -32768},
  };
  for (const Case& c : cases) {
    auto* point = new CGeoPoint(c.x, c.y);
    if (c.op == 0) point->Rotate(c.p1, c.p2, c.a);
    if (c.op == 1) point->Symmetric(c.p1, c.p2, c.p3, c.p4);
    if (c.op == 2) point->Move(c.p1, c.p2);
    EXPECT_EQ(point->GetX(), c.ex) << c.what;
    EXPECT_EQ(point->GetY(), c.ey) << c.what;
  }
}

TEST_F(GeoPointTest, SetValueToThePresentCoordinatesOpensNoGuard) {
  auto* point = new CGeoPoint(1, 2);
  MarkStored(point);
  // Recording starts after the point is marked stored, so the count covers just the setters below.
  // Equal values must leave it at 0, and the one real change, Y from 2 to 3, must raise it to 1.
  testing::RecordingTransaction& t = BeginRecording();
  point->SetValue(1, 2);
  point->SetX(1);
  EXPECT_EQ(t.m_Checks, 0);
  point->SetValue(1, 3);
  EndRecording();
  EXPECT_EQ(t.m_Checks, 1);
  EXPECT_TRUE(t.Recorded(point));
}

TEST_F(GeoPointTest, CodeMessageAnswersTheSignExtended32BitSum) {
  const struct {
    TCoord x, y;
    // The value is X * 65536 + Y wrapped to 32 bits, then widened with its sign. For -32768,
    // -32768 the sum -2147516416 lies below the 32-bit range and wraps to 2147450880.
    int64_t expected;
  } cases[] = {{1, 2, 65538}, {-1, 0, -65536}, {0, -1, -1}, {-32768, -32768, 2147450880}, {32767, 32767, 2147450879}};
  for (const auto& c : cases) {
    auto* point = new CGeoPoint(c.x, c.y);
    int64_t result = 0;
    EXPECT_TRUE(point->DoMessage(20203, &result, 0, 0, 0, 0));
    EXPECT_EQ(result, c.expected) << c.x << " " << c.y;
  }
  int32_t request = 1;
  CGeoPoint().GenerateMessage(request);
  EXPECT_EQ(request, 20204);
}

TEST_F(GeoPointTest, RelationsWithPointsAndAreas) {
  auto* point = new CGeoPoint(5, 5);
  auto* same = new CGeoPoint(5, 5);
  auto* far = new CGeoPoint(50, 5);
  auto* square = new CPolygon;
  square->FromRect(0, 0, 10, 10);
  // Starts at a kind that no check expects, and each later expectation differs from the one
  // before, so a call that failed to write its answer would be noticed, also when it returns
  // false.
  CGeoType::TIntersect kind = CGeoType::itApart;
  EXPECT_TRUE(point->IsIntersect(same, &kind));
  EXPECT_EQ(kind, CGeoType::itCross);
  EXPECT_FALSE(point->IsIntersect(far, &kind));
  EXPECT_EQ(kind, CGeoType::itNone);
  EXPECT_TRUE(point->IsIntersect(square, &kind));
  EXPECT_EQ(kind, CGeoType::itInside);
  // A point has no part to cut: inside the area nothing is left and the answer is null, outside it
  // the whole point comes back.
  EXPECT_EQ(point->Subtract(square), nullptr);
  auto* rest = static_cast<CGeoPoint*>(far->Subtract(square));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->GetX(), 50);

  double distance = -1;
  EXPECT_EQ(point->Identify(5, 5, 0, &distance), point);
  EXPECT_EQ(distance, 0);
  EXPECT_EQ(point->Identify(6, 5, 0, nullptr), nullptr);
  // The offsets are 3 and 4, so the distance is 5, yet a tolerance of 4 accepts the point: the
  // tolerance does not limit the straight-line distance.
  EXPECT_EQ(point->Identify(8, 9, 4, &distance), point);
  EXPECT_DOUBLE_EQ(distance, 5);
}

TEST_F(GeoPointTest, ConvertsIntoATargetOrItself) {
  // Scale 0.5 with offsets 0 and -1: X = 3 * 0.5 = 1.5 and Y = -3 * 0.5 - 1 = -2.5, both exact
  // halves that expose the rounding rule.
  testing::AffineProjection half(0.5, 0, -1);
  auto* point = new CGeoPoint(3, -3);
  auto* target = static_cast<CGeoPoint*>(point->CreateInstance(false));
  EXPECT_TRUE(point->ConvertToProjection(&half, &half, target));
  EXPECT_EQ(target->GetX(), 2);   // 1.5 rounds away from zero
  EXPECT_EQ(target->GetY(), -3);  // -2.5 likewise
  EXPECT_EQ(point->GetX(), 3);
  // Without a target the point itself is overwritten, which is why its unchanged X is checked
  // before this call.
  EXPECT_TRUE(point->ConvertToProjection(&half, &half, nullptr));
  EXPECT_EQ(point->GetX(), 2);
}

TEST_F(GeoPointTest, PaintsThePixelOrTheIconCentred) {
  auto* point = new CGeoPoint(10, 20);
  EXPECT_TRUE(point->DoPaint(nullptr, nullptr));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pixel 10 20"}));

  // The 3 is map units per pixel; it shows only in the XOR rectangle below, as the bitmap is
  // placed in pixels: 20 - 9 / 2 = 16 and -40 - 4 / 2 = -42.
  testing::StubScaler scaler(3);
  m_Canvas.m_Scaler = &scaler;
  m_Canvas.m_Icon = reinterpret_cast<CBitmap*>(&scaler);  // any non-null bitmap
  m_Canvas.m_IconW = 9;
  m_Canvas.m_IconH = 4;
  m_Canvas.m_Calls.clear();
  point->DoPaint(nullptr, nullptr);
  // Screen (20, -40), the icon's centre on it.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"BitBlt 16 -42 9 4 0"}));

  // In XOR mode the icon's place is inverted, in map units.
  m_Canvas.m_Rop = 1;
  m_Canvas.m_Calls.clear();
  // The 9 x 4 pixel icon covers 27 x 12 map units here. Half of 27 is cut to 13, so X runs from 10
  // - 13 = -3 to 24, and Y from 20 - 6 = 14 to 26.
  point->DoPaint(nullptr, nullptr);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Rectangle -3 14 24 26"}));
}

TEST_F(GeoPointTest, CheckMarksAtTheIconCornersInScreenPixels) {
  testing::StubScaler scaler(3);
  m_Canvas.m_Scaler = &scaler;
  auto* point = new CGeoPoint(10, 20);
  TDrawParams params;
  params.m_CheckMode = cmVertices;
  // The corners are 19 and 21 across, -41 and -39 down, and each marker reaches 3 pixels from its
  // corner. Pretranslation is already off when a marker starts, so the marker puts back 0, and
  // only the last entry turns it on again.
  point->CheckSelf(nullptr, &params);
  // Screen (20, -40); without an icon the rectangle is 1 pixel each way; the markers
  // are not converted again.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pretranslation 0", "Pretranslation 0", "PatBlt 16 -44 22 -38 2",
                                                         "Pretranslation 0", "Pretranslation 0", "PatBlt 16 -42 22 -36 2",
                                                         "Pretranslation 0", "Pretranslation 0", "PatBlt 18 -42 24 -36 2",
                                                         "Pretranslation 0", "Pretranslation 0", "PatBlt 18 -44 24 -38 2",
                                                         "Pretranslation 0", "Pretranslation 1"}));
}

TEST(GeoAngleTest, Directions) {
  EXPECT_DOUBLE_EQ(CGeoAngle::GetSegmentAngle(0, 0, 0, -1), 270);
  EXPECT_DOUBLE_EQ(CGeoAngle::GetSegmentAngle(3, 3, 3, 3), 0);
  // The middle pair is the vertex. Swapping the arms gives 270 rather than -90, so this result is
  // a full-circle angle.
  EXPECT_DOUBLE_EQ(CGeoAngle::GetAngle(1, 0, 0, 0, 0, 1), 90);
  EXPECT_DOUBLE_EQ(CGeoAngle::GetAngle(0, 1, 0, 0, 1, 0), 270);
  EXPECT_LT(CGeoAngle::Angle(1, 0, 0, 0, -1, 1), 0);
  // The slope is multiplied by 1 / 2: atan(tan(45) / 2) is about 26.565. A vertical direction and
  // equal factors must come through unchanged.
  EXPECT_NEAR(CGeoAngle::Scale(45, 2, 1), 26.565051177, 1e-9);
  EXPECT_DOUBLE_EQ(CGeoAngle::Scale(90, 2, 1), 90);
  EXPECT_DOUBLE_EQ(CGeoAngle::Scale(30, 3, 3), 30);
  // The answer is twice the direction of the axis, within a full circle: a vertical axis gives 2 *
  // 90 = 180, and one at 315 degrees gives 630 - 360 = 270.
  EXPECT_DOUBLE_EQ(CGeoAngle::GetSymmetryAngle2(4, 0, 4, 9), 180);
  EXPECT_DOUBLE_EQ(CGeoAngle::GetSymmetryAngle2(0, 0, 1, 1), 90);
  EXPECT_DOUBLE_EQ(CGeoAngle::GetSymmetryAngle2(0, 0, 1, -1), 270);
}

}  // namespace
}  // namespace gnx
