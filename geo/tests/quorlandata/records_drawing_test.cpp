// Drawing and geometry of the address and street-inscription values: the house number
// written at its point, the building's geometry answering for the address, and the
// street name handed along its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnxgeo/address.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "platform/utf16.h"
#include "quorlandata/map_links.h"

namespace gnx {
namespace {

// What the street inscription handed to the line writer.
struct SignedLine {
  std::vector<std::string> m_Lines;
  // Sign is a plain function pointer with no argument for state, so it reaches the running test's
  // record through this static. SetUp must set it before an inscription is drawn.
  static SignedLine* s_Current;
  static void Sign(CCanvas*, CGeoType* line, CString* text) {
    TRect r;
    // The bounds are taken during the call, so the record shows the coordinates that were handed
    // over, converted or not.
    line->GetMbr(r);
    s_Current->m_Lines.push_back(platform::ToUtf8(text->GetBuffer()) + " " + std::to_string(r.MinX) + "," +
                                 std::to_string(r.MinY) + "," + std::to_string(r.MaxX) + "," + std::to_string(r.MaxY));
  }
};
SignedLine* SignedLine::s_Current = nullptr;

CTable* NoLayer(CPackage*, const char16_t*) { return nullptr; }

class RecordsDrawingTest : public testing::GeoTest {
 protected:
  void SetUp() override {
    GeoTest::SetUp();
    SignedLine::s_Current = &m_Signed;
    // SetMapLinks returns the links that were in force. They are kept and put back in TearDown, so
    // that Sign is not called once m_Signed is gone.
    m_Links = records::SetMapLinks({NoLayer, SignedLine::Sign});
  }
  void TearDown() override {
    records::SetMapLinks(m_Links);
    GeoTest::TearDown();
  }
  SignedLine m_Signed;
  records::TMapLinks m_Links{};
};

TEST_F(RecordsDrawingTest, AHouseNumberIsWrittenWholeAtItsPoint) {
  auto* address = new CAddress;
  address->SetValue(3, -3);
  address->SetAddress(CString(u"12\u0410/5"));
  EXPECT_EQ(address->GetType(), 0x10011000);
  auto* canvas = new CCanvas;
  ASSERT_TRUE(canvas->GetFont()->IsClipping());
  EXPECT_TRUE(address->DoSign(canvas, nullptr));
  // DoSign switches clipping off on the canvas's own font and leaves it off afterwards.
  EXPECT_FALSE(canvas->GetFont()->IsClipping());  // a number may run past the clip rectangle
  // Halves both coordinates and then takes 1 from y: (3, -3) becomes (1.5, -2.5), which is written
  // at 2, -3.
  testing::AffineProjection half(0.5, 0, -1);
  TDrawParams params;
  params.m_SrcProjection = &half;
  params.m_DstProjection = &half;
  EXPECT_TRUE(address->DoSign(nullptr, &params));  // (1.5, -2.5) rounds away from zero
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"OutText 3 -3 3 -3", "OutText 2 -3 2 -3"}));
  delete canvas;
}

TEST_F(RecordsDrawingTest, TheBuildingAnswersForItsAddress) {
  auto* address = new CAddress;
  address->SetValue(50, 50);
  TRect r;
  ASSERT_TRUE(address->GetMbr(r));
  // Without a building the address is its point, so the rectangle has no extent and a hit needs
  // that very place.
  EXPECT_EQ(r, TRect(50, 50, 50, 50));
  EXPECT_EQ(address->Identify(50, 50, 0, nullptr), address);
  address->DoPaint(nullptr, nullptr);

  auto* building = new CPolygon;
  building->FromRect(0, 0, 10, 20);
  address->GetGeo() = building;
  ASSERT_TRUE(address->GetMbr(r));
  EXPECT_EQ(r, TRect(0, 0, 10, 20));
  // The value is still (50, 50), but once a building is set only its polygon counts, and that ends
  // at (10, 20).
  EXPECT_EQ(address->Identify(50, 50, 0, nullptr), nullptr);
  auto* inside = new CGeoPoint(5, 5);
  // The point lies inside the building and far from the address's own point, so the answer can
  // only come from the polygon.
  EXPECT_TRUE(address->IsIntersect(inside, nullptr));
  address->DoPaint(nullptr, nullptr);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pixel 50 50", "Polygon"}));
}

TEST_F(RecordsDrawingTest, AStreetInscriptionWritesItsNameAlongItsLine) {
  auto* inscription = new CStreetInscrip;
  TRect r;
  EXPECT_FALSE(inscription->GetMbr(r));
  // An inscription without a line succeeds and writes nothing; the list checked at the end holds
  // just the two later calls.
  EXPECT_TRUE(inscription->DoSign(nullptr, nullptr));  // nothing to write along
  auto* line = new CPolyline;
  line->GetPoints()->Append(2, 4);
  line->GetPoints()->Append(10, -6);
  inscription->GetGeo() = line;
  inscription->GetName() = new CStringTable(CString(u"Main"));
  ASSERT_TRUE(inscription->GetMbr(r));
  EXPECT_EQ(r, TRect(2, -6, 10, 4));
  EXPECT_EQ(inscription->GetType(), 0x10010000);
  EXPECT_TRUE(inscription->DoSign(nullptr, nullptr));
  testing::AffineProjection half(0.5, 0, -1);
  TDrawParams params;
  params.m_SrcProjection = &half;
  params.m_DstProjection = &half;
  EXPECT_TRUE(inscription->DoSign(nullptr, &params));
  // The second entry is the converted line: (2, 4) becomes (1, 1) and (10, -6) becomes (5, -4).
  EXPECT_EQ(m_Signed.m_Lines, (std::vector<std::string>{"Main 2,-6,10,4", "Main 1,-4,5,1"}));
  ASSERT_TRUE(inscription->GetMbr(r));
  EXPECT_EQ(r, TRect(2, -6, 10, 4));  // the line itself is not converted
}

}  // namespace
}  // namespace gnx
