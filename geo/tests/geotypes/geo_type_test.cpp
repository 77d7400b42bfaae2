/*
 * Checks what CGeoType gives its derived kinds: error reports for operations it lacks, projection
 * of rectangles, redraw bounds, the shared paint and label steps, check markers and named
 * messages. Bare CGeoType objects show the base behaviour, while points and polygons show it at
 * work in a real geometry. Results are read from three places: the canvas call log of the GeoTest
 * fixture, the recent message list of gnxsys, and small local subclasses that count or collect
 * callbacks.
 */
#include "gnxgeo/geo_type.h"

#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/client.h"
#include "gnx/client_event.h"
#include "gnx/string.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/label.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"

namespace gnx {
namespace {

using testing::GeoTest;

// Collects the codes reported through the client, for failures that reach the caller as a null
// result instead of an exception. It must be detached before it goes out of scope, since the
// client is given its address.
class CodeWatch : public CClientEvent {
 public:
  bool OnException(uint32_t code, const char16_t*) override {
    m_Codes.push_back(code);
    return true;
  }
  std::vector<uint32_t> m_Codes;
};

class GeoTypeTest : public GeoTest {
 protected:
  // Reads the newest record, or an empty string when there is none. Tests clear the list before
  // the call they examine, so an older record cannot satisfy the comparison.
  static std::u16string LastKey() {
    auto messages = gnxsys::RecentMessages();
    return messages.empty() ? u"" : messages.back().key;
  }
  static std::u16string LastText() {
    auto messages = gnxsys::RecentMessages();
    return messages.empty() ? u"" : messages.back().text;
  }
};

TEST_F(GeoTypeTest, TheBareBaseReportsWhatItDoesNotProvide) {
  auto* bare = new CGeoType;
  gnxsys::ClearRecentMessages();
  EXPECT_THROW(bare->Move(1, 1), gnxsys::CException);
  EXPECT_NE(LastText().find(u"Abstract error <CGeoType::Move - undefined method>"), std::u16string::npos);

  gnxsys::ClearRecentMessages();
  EXPECT_THROW(bare->IsIntersect(bare, nullptr), gnxsys::CException);
  EXPECT_EQ(LastKey(), u"internal.gnx.CGeoType.IsIntersect");

  gnxsys::ClearRecentMessages();
  EXPECT_THROW(bare->ConvertToProjection(nullptr, nullptr, nullptr), gnxsys::CException);
  EXPECT_EQ(LastKey(), u"internal.gnx.ConvertToProjection.Subtract");

  CodeWatch watch;
  m_Client.AttachEvent(&watch);
  // Unlike the calls above, this one does not throw: it answers null and the watch receives code
  // 1014.
  EXPECT_EQ(bare->CreateBufferZone(5, 5), nullptr);
  m_Client.DetachEvent(&watch);
  EXPECT_EQ(watch.m_Codes, (std::vector<uint32_t>{1014}));

  // A kind that does not override the set operations answers silently.
  auto* point = new CGeoPoint(1, 1);
  auto* label = new CLabel;
  EXPECT_EQ(static_cast<CGeoType*>(label)->Intersect(point), nullptr);
}

TEST_F(GeoTypeTest, RectangleProjectionRoundsHalfAwayAndOrders) {
  const struct {
    // One corner starts at 0, 0, so the offset alone decides the rounding: 0.5 becomes 1 and -0.5
    // becomes -1, where rounding by floor(v + 0.5) would give 0 for the latter.
    double offset;
    TCoord expected;
  } cases[] = {{0.5, 1}, {-0.5, -1}, {0.4, 0}, {-0.4, 0}};
  for (const auto& c : cases) {
    testing::AffineProjection shift(1, c.offset, c.offset);
    TCoord x1 = 0, y1 = 0, x2 = 10, y2 = 10;
    CGeoType::ConvertRectToProjection(x1, y1, x2, y2, &shift, &shift);
    EXPECT_EQ(x1, c.expected) << c.offset;
    EXPECT_EQ(y1, c.expected) << c.offset;
  }
  // A scale of -1 turns X 1..5 into -1..-5, so the ends have to be swapped to keep the smaller
  // coordinate first: -5..-1, and likewise -7..-2 for Y.
  testing::AffineProjection mirror(-1, 0, 0);
  TCoord x1 = 1, y1 = 2, x2 = 5, y2 = 7;
  CGeoType::ConvertRectToProjection(x1, y1, x2, y2, &mirror, &mirror);
  EXPECT_EQ((TRect(x1, y1, x2, y2)), (TRect(-5, -7, -1, -2)));
}

TEST_F(GeoTypeTest, RedrawRectangleGrowsBySmallGeometriesCheckRadius) {
  testing::StubScaler scaler(3);  // 10 pixels are 30 map units
  m_Canvas.m_Scaler = &scaler;
  // The bounds grow only if both sides are below 30 map units, and then by twice that, 60: a 15 x
  // 15 square at 100 becomes 40..175. One side of exactly 30 is enough to stop the growth.
  const struct {
    int w, h;
    TCoord grow;
  } cases[] = {{15, 15, 60}, {30, 15, 0}, {15, 30, 0}, {29, 29, 60}};
  for (const auto& c : cases) {
    auto* square = new CPolygon;
    square->FromRect(100, 100, 100 + c.w, 100 + c.h);
    TRect r;
    ASSERT_TRUE(square->GetRedrawMbr(r, nullptr, nullptr, true));
    EXPECT_EQ(r, TRect(100 - c.grow, 100 - c.grow, 100 + c.w + c.grow, 100 + c.h + c.grow)) << c.w << "x" << c.h;
  }
  // A bare geometry has no bounds, so the call must report failure; what it leaves in the
  // rectangle is not checked.
  TRect unset(1, 2, 3, 4);
  EXPECT_FALSE(CGeoType().GetRedrawMbr(unset, nullptr, nullptr, true));
}

TEST_F(GeoTypeTest, PaintStepFiltersExportsAndDrawsThroughAConvertedCopy) {
  class Tools : public CGeoTools {
   public:
    void ExportToCanvasEx(int32_t type, CCanvas*) override { m_Exported.push_back(type); }
    std::vector<int32_t> m_Exported;
  };
  Tools tools;
  auto* square = new CPolygon;
  square->FromRect(0, 0, 10, 10);
  TDrawParams params;
  params.m_Tools = &tools;
  // The mask lacks the polygon's type, so the paint counts as done and returns true, with neither
  // drawing nor export.
  params.m_TypeMask = CGeoType::kLine;
  EXPECT_TRUE(square->DoPaint(nullptr, &params));
  EXPECT_TRUE(m_Canvas.m_Calls.empty());
  EXPECT_TRUE(tools.m_Exported.empty());

  params.m_TypeMask = -1;
  // The qualified call runs the base step alone, bypassing the polygon's own DoPaint. With every
  // mask bit set it exports the type and returns false, with no projection in play yet.
  EXPECT_FALSE(square->CGeoType::DoPaint(nullptr, &params));
  EXPECT_EQ(tools.m_Exported, (std::vector<int32_t>{CGeoType::kArea}));

  // Both projections have to be set for the converted paint. Doubling would turn the bounds into
  // 0..20, so the check of 0..10 below shows that the conversion worked on a copy.
  testing::AffineProjection twice(2, 0, 0);
  params.m_SrcProjection = &twice;
  params.m_DstProjection = &twice;
  EXPECT_TRUE(square->DoPaint(nullptr, &params));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Polygon"}));
  TRect r;
  square->GetMbr(r);
  EXPECT_EQ(r, TRect(0, 0, 10, 10));  // the value itself is not changed
}

TEST_F(GeoTypeTest, LabelWithoutToolsIsWrittenIntoTheShiftedBounds) {
  // Counts placement requests, which tells apart the two ways a label can go: written straight to
  // the canvas, or handed to the placement object.
  class Placement : public CTextLabelPosition {
   public:
    bool PlaceLabel(CGeoType*, CString*, int32_t) override {
      ++m_Placed;
      return true;
    }
    int m_Placed = 0;
  };
  class Inscriptions : public CInscriptionTool {
   public:
    TStyle GetStyle() override { return isAutomatic; }
  };
  Placement placement;
  auto* point = new CGeoPoint(5, 6);
  CString text(u"A");
  TDrawParams params;
  // The point's bounds are 5, 6 at both corners; the offset 2, -1 moves them to 7, 5, which is the
  // rectangle OutText receives.
  params.m_OffsetX = 2;
  params.m_OffsetY = -1;
  params.m_LabelPosition = &placement;
  EXPECT_TRUE(point->DoSignByObject(nullptr, text, &params));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"OutText 7 5 7 5"}));
  EXPECT_EQ(placement.m_Placed, 0);

  auto* tools = new CGeoTools;
  // An inscription tool with the automatic style is what brings the placement object into use;
  // setting m_LabelPosition alone left its count at 0 above.
  tools->SetTool(CGeoTools::kInscription, new Inscriptions);
  params.m_Tools = tools;
  EXPECT_TRUE(point->DoSignByObject(nullptr, text, &params));
  EXPECT_EQ(placement.m_Placed, 1);
}

TEST_F(GeoTypeTest, VertexMarkerInvertsASquareAroundTheScreenPoint) {
  testing::StubScaler scaler(1);
  m_Canvas.m_Scaler = &scaler;
  // The point maps to screen 20, -40, and the flag selects the reach: 3 pixels give 17..23, 5
  // pixels give 15..25. Pretranslation is off during PatBlt because these are already screen
  // coordinates.
  CGeoType::CheckPoint(nullptr, 10, 20, false);
  CGeoType::CheckPoint(nullptr, 10, 20, true);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pretranslation 0", "PatBlt 17 -43 23 -37 2", "Pretranslation 1",
                                                         "Pretranslation 0", "PatBlt 15 -45 25 -35 2", "Pretranslation 1"}));
  // Left off, the flag would make later drawing in map units land in the wrong place.
  EXPECT_TRUE(m_Canvas.m_Pretranslate);
}

TEST_F(GeoTypeTest, CheckFrameRestoresTheCanvasState) {
  // Distinct values for brush and pen make a lost or mixed-up restore visible, since the XOR frame
  // needs a pen of its own while it is drawn.
  m_Canvas.m_Rop = 0;
  m_Canvas.m_Brush = 3;
  m_Canvas.m_Pen = {2, 5, 0x123456};
  // Makes the inherited DrawCheckFrame callable from the test through a using declaration.
  class Probe : public CPolygon {
   public:
    using CGeoType::DrawCheckFrame;
  };
  auto* square = new Probe;
  square->DrawCheckFrame(nullptr, CRect(1, 2, 3, 4));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"XorPen 1", "Rectangle 1 2 3 4"}));
  EXPECT_EQ(m_Canvas.m_Rop, 0);
  EXPECT_EQ(m_Canvas.m_Brush, 3);
  EXPECT_EQ(m_Canvas.m_Pen, (CCanvasAccess::TPenState{2, 5, 0x123456}));
}

TEST_F(GeoTypeTest, MessagesGetMbrAndDrawTakeTheWholeParameter) {
  auto* point = new CGeoPoint(3, 4);
  TRect r(9, 9, 9, 9);
  int64_t result = 0;
  // The rectangle's address travels inside the 64-bit parameter; cutting it to 32 bits would make
  // the handler write to another address on a 64-bit platform.
  EXPECT_TRUE(point->RunMessage(u"GetMbr", nullptr, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&r))));
  EXPECT_EQ(r, TRect(3, 4, 3, 4));
  TRect kept(9, 9, 9, 9);
  // A geometry without bounds still counts the message as handled, but must leave the caller's
  // rectangle as it was.
  EXPECT_TRUE(CGeoType().RunMessage(u"GetMbr", nullptr, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(&kept))));
  EXPECT_EQ(kept, TRect(9, 9, 9, 9));
  EXPECT_TRUE(point->RunMessage(u"Draw", nullptr, &result, 0, 0));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pixel 3 4"}));
  // Message names are case-sensitive: "draw" is not "Draw", so it is reported as not handled.
  EXPECT_FALSE(point->RunMessage(u"draw", nullptr, &result));
}

TEST_F(GeoTypeTest, CombineOfNullAnswersTheOther) {
  auto* point = new CGeoPoint(1, 1);
  // With one side null the other comes back as the same object, not a copy, so the caller must not
  // treat the result as a new geometry.
  EXPECT_EQ(CGeoType::Combine(nullptr, point, 0), point);
  EXPECT_EQ(CGeoType::Combine(point, nullptr, 0), point);
}

}  // namespace
}  // namespace gnx
