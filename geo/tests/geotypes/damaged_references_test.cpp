// Records whose kept geometry reference is damaged: an identifier that resolves to
// nothing, or to an object of another class. Asked what the layers and the renderer
// ask of every record, each answers false and an empty box and draws nothing; none
// calls through the damaged reference.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/stream.h"
#include "gnx/string_table.h"
#include "gnxgeo/address.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr uint16_t kNowherePage = 77;
constexpr uint16_t kOtherPage = 8;

class DamagedReferencesTest : public testing::GeoTest {
 protected:
  // An object of a class no geometry reference may name, kept under page 8, block 9.
  void SetUp() override {
    GeoTest::SetUp();
    m_Other = new CStringTable(CString(u"not a geometry"));
    m_Other->GetObjectID()->SetPageID(kOtherPage);
    m_Other->GetObjectID()->SetBlockID(9);
    m_Cache->EnterInstance(m_Other);
  }
  void TearDown() override {
    delete m_Other;
    GeoTest::TearDown();
  }
  static void Name(CAbstractRef& ref, uint16_t page) {
    ref.GetRawID()->SetPageID(page);
    ref.GetRawID()->SetBlockID(9);
  }
  // A complex area read from a stored form whose one contour names page.
  static CComplexArea* AreaNaming(uint16_t page) {
    CStream stream;
    stream.SetLocalFlags(CAnyObject::kStorageStream);  // identifiers kept as read
    stream.WriteU32(1);
    for (uint16_t v : {page, uint16_t(9), uint16_t(0), uint16_t(0)}) stream.WriteU16(v);
    stream.Seek(0);
    auto* area = new CComplexArea;
    EXPECT_TRUE(area->ObjectFromBuffer(&stream));
    return area;
  }
  CStringTable* m_Other = nullptr;
};

TEST_F(DamagedReferencesTest, RecordsAnswerNothingForADamagedGeometry) {
  const struct {
    const char* name;
    std::function<CGeoType*(uint16_t page)> make;
  } records[] = {
      {"address",
       [](uint16_t page) {
         auto* address = new CAddress;
         address->SetValue(50, 50);
         Name(address->GetGeo(), page);
         return address;
       }},
      {"street inscription",
       [](uint16_t page) {
         auto* inscription = new CStreetInscrip;
         Name(inscription->GetGeo(), page);
         Name(inscription->GetName(), page);
         return inscription;
       }},
      {"complex area", [](uint16_t page) { return AreaNaming(page); }},
  };
  for (const auto& record : records) {
    for (uint16_t page : {kNowherePage, kOtherPage}) {
      SCOPED_TRACE(std::string(record.name) + " naming page " + std::to_string(page));
      CGeoType* geo = record.make(page);
      TRect r(1, 2, 3, 4);
      EXPECT_FALSE(geo->GetMbr(r));
      EXPECT_EQ(r, TRect(0, 0, 0, 0));
      CRect rect(1, 2, 3, 4);
      EXPECT_FALSE(geo->GetMbr(rect));
      EXPECT_EQ(rect.GetMaxX(), 0);
      EXPECT_FALSE(geo->DoPaint(nullptr, nullptr));
      if (dynamic_cast<CStreetInscrip*>(geo)) { EXPECT_FALSE(geo->DoSign(nullptr, nullptr)); }
      EXPECT_TRUE(m_Canvas.m_Calls.empty());
      delete geo;
    }
  }
}

// A contour that resolves, but to a line, is no contour of an area.
TEST_F(DamagedReferencesTest, AnAreaRefusesAContourOfAnotherGeometry) {
  auto* line = new CPolyline;
  line->GetPoints()->Append(0, 0);
  line->GetPoints()->Append(9, 9);
  line->GetObjectID()->SetPageID(kOtherPage);
  line->GetObjectID()->SetBlockID(10);
  m_Cache->EnterInstance(line);
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  stream.WriteU32(1);
  for (uint16_t v : {kOtherPage, uint16_t(10), uint16_t(0), uint16_t(0)}) stream.WriteU16(v);
  stream.Seek(0);
  auto* area = new CComplexArea;
  ASSERT_TRUE(area->ObjectFromBuffer(&stream));
  TRect r;
  EXPECT_FALSE(area->GetMbr(r));
  EXPECT_FALSE(area->DoPaint(nullptr, nullptr));
  EXPECT_TRUE(m_Canvas.m_Calls.empty());
  delete area;
  delete line;
}

}  // namespace
}  // namespace gnx
