// The library's classes registered from their texts, and the record-to-geometry walk
// over "geo" fields.
#include <string>

#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgraphics/rect.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// A record whose geometry sits in a field of database type "geo".
class CGeoRecord : public CAnyObject {
 public:
  // The walk under test finds this field through its database type, which is given in the class
  // text in RegisterRecords and not here.
  CRef<CAnyObject> m_Geo;
  GNX_MEMBERS(CGeoRecord);
};

// Pairs the field named in the class text with its place in the object. The count returned beside
// the array must equal the number of entries in it, here one.
GNX_MEMBER_TABLE(CGeoRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoRecord, m_Geo)};
  return {k, 1};
}

// A record without a "geo" field.
class CPlainRecord : public CAnyObject {};

// Sets up a registry holding the graphics and geometry libraries, with helpers to add two record
// classes and to make objects by class name. The records are not registered by SetUp, so a test
// that needs them calls RegisterRecords first.
class GeoRegistrationTest : public testing::ClassRegistryTest {
 protected:
  void SetUp() override {
    ClassRegistryTest::SetUp();
    // The graphics library first, as the kernel connects what a library imports before it.
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    // The second name is the key the classes are listed under: the first test asks
    // GetLibraryClasses for this same string.
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
  }

  // Registers both records with a factory and a class text. Only the first text declares a field,
  // with db_type 'geo'; the second stops at its parent, so the walk has nothing to follow in it.
  void RegisterRecords() {
    CClass::Register(new CFactory<CGeoRecord>,
                     CString(u"<class name='CGeoRecord' title='Record' description='a record' package='test' "
                             u"module='test' platform='' version='1.0.0'> <public> <parent name='CAnyObject'/> "
                             u"</public> <private> <field name='m_Geo' db_type='geo'> <type name='CRef'> <type "
                             u"name='CAnyObject'/> </type> </field> </private> </class>"));
    CClass::Register(new CFactory<CPlainRecord>,
                     CString(u"<class name='CPlainRecord' title='Record' description='a record' package='test' "
                             u"module='test' platform='' version='1.0.0'> <public> <parent name='CAnyObject'/> "
                             u"</public> </class>"));
  }
  // Looks the class up by name and has it create the object, so a name that was not registered
  // gives null. The cast is unchecked: T must be the named class or a base of it.
  template <class T>
  T* Make(const char16_t* name) {
    CClass* c = m_Host.FindClass(CString(name));
    return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
  }
};

TEST_F(GeoRegistrationTest, GeometryClassesAndTheSelectorInOrderMadeByName) {
  // The type column also steers the loop below: -2 marks a class that is no geometry, -1 the
  // abstract base, and zero or more is the exact code GetType must return. The row order is
  // checked too, so a new class has to go in at its registered position.
  const struct {
    const char16_t* name;
    int32_t type;
  } expected[] = {{u"CGeoType", 0}, {u"CGeoPoint", 0x1000}, {u"CCircle", 0},
                  {u"CPoly", -1}, {u"CPolygon", 0x400}, {u"CAreaCircle", 0x401},
                  {u"CComplexArea", 0x600}, {u"CPolyline", 0x800}, {u"CLineCircle", 0x802},
                  {u"CDirectedPoint", 0x2000}, {u"CBoundImage", 0x4000}, {u"CLabel", 0x8000},
                  {u"CGeoObject", 0x100}, {u"CLayer", -2}, {u"CCosmeticLayer", -2},
                  {u"CGeoTool", -2}, {u"CAreaTool", -2}, {u"CLineTool", -2},
                  {u"CLabelTool", -2}, {u"CPointTool", -2}, {u"CDirPointTool", -2},
                  {u"CBoundImageTool", -2}, {u"CInscriptionTool", -2}, {u"CGeoTools", -2},
                  {u"CGeoIndex", -2}, {u"CGeoNode", -2}, {u"CGeoLeaf", -2},
                  {u"CParking", -2}, {u"CAddress", 0x10011000}, {u"CAddressEx", 0x10011000},
                  {u"CMetro", -2}, {u"CStreetInscrip", 0x10010000}, {u"CStreet", -2},
                  {u"CStreetEx", -2}, {u"CDistrict", -2}, {u"CGeoIndexEx", -2},
                  {u"CSettlement", -2}, {u"CUkrRegion", -2}, {u"CUkrDistrict", -2},
                  {u"CRoads", -2}, {u"CHighways", -2}, {u"CMapView", -2},
                  {u"CLayerView", -2}, {u"CLayerViewEx", -2}, {u"CMapper", -2},
                  {u"CDatum", -2}, {u"CAnyProjection", -2}, {u"CProjection", -2},
                  {u"CGeoProjection", -2}, {u"CGoussKrugerPrj", -2}, {u"CGoussKrugerClassic", -2},
                  {u"CUTMProjection", -2}, {u"CSimpleProjection", -2}, {u"CSelector", -2},
                  {u"CSublayer", -2}, {u"CObjectView", 0}, {u"CCollectionView", 0},
                  {u"CGeoQueryContext", -2}, {u"CXMLDocument", -2}};
  CArray<CClass>* classes = m_Host.GetLibraryClasses(CString(u"GNXGeoObject.dll"));
  ASSERT_NE(classes, nullptr);
  // Must stop the test on a mismatch, because the loop indexes expected by the position in
  // classes.
  ASSERT_EQ(classes->GetCount(), std::size(expected));
  for (uint32_t i = 0; i < classes->GetCount(); ++i) {
    const auto& e = expected[i];
    EXPECT_TRUE(classes->GetAt(i)->GetName()->IsEqual(e.name, true)) << i;
    // These rows have to leave the loop before the cast to CGeoType below, which would be invalid
    // for them. Being creatable is all that is asked of them.
    if (e.type == -2) {  // not a geometry
      EXPECT_NE(classes->GetAt(i)->CreateInstance(), nullptr);
      continue;
    }
    if (e.type < 0) continue;  // the abstract base reports its missing type code
    auto* made = static_cast<CGeoType*>(classes->GetAt(i)->CreateInstance());
    ASSERT_NE(made, nullptr) << platform::ToUtf8(e.name);
    EXPECT_EQ(made->GetType(), e.type) << platform::ToUtf8(e.name);
    // An object made by name must lead back to the very class entry that made it.
    EXPECT_EQ(made->GetClass(), classes->GetAt(i));
  }
  // A name that is not registered gives null, which is what Make relies on.
  EXPECT_EQ(m_Host.FindClass(CString(u"CGeoRect")), nullptr);
}

// Creates each projection class by name and compares its preferred size in bytes. The sizes fall
// into groups: 104 for the plain ones, 260 for CProjection and CGeoProjection, and 264 for the
// three that carry four bytes more.
TEST_F(GeoRegistrationTest, ProjectionsAreMadeByNameWithTheirStoredSizes) {
  const struct {
    const char16_t* name;
    uint32_t size;
  } cases[] = {{u"CAnyProjection", 104}, {u"CDatum", 80},          {u"CProjection", 260},
               {u"CGoussKrugerPrj", 264}, {u"CUTMProjection", 264}, {u"CGoussKrugerClassic", 264},
               {u"CGeoProjection", 260},  {u"CSimpleProjection", 104}};
  for (const auto& c : cases) {
    CAnyObject* made = Make<CAnyObject>(c.name);
    ASSERT_NE(made, nullptr) << platform::ToUtf8(c.name);
    EXPECT_EQ(made->GetPreferredSize(), c.size) << platform::ToUtf8(c.name);
  }
  // Make casts without checking, so only a dynamic_cast shows that the factory built the named
  // class itself.
  EXPECT_NE(dynamic_cast<CGoussKrugerClassic*>(Make<CAnyObject>(u"CGoussKrugerClassic")), nullptr);
  EXPECT_NE(dynamic_cast<CSimpleProjection*>(Make<CAnyObject>(u"CSimpleProjection")), nullptr);
}

// Follows GetGeoType from an object to its geometry: a geometry is its own answer, a record
// answers with what its "geo" field leads to, and null comes back when there is no such field or
// it is empty.
TEST_F(GeoRegistrationTest, GeometryOfARecordFollowsGeoFieldsBounded) {
  RegisterRecords();
  auto* point = Make<CGeoPoint>(u"CGeoPoint");
  auto* record = Make<CGeoRecord>(u"CGeoRecord");
  auto* holder = Make<CGeoRecord>(u"CGeoRecord");
  auto* plain = Make<CPlainRecord>(u"CPlainRecord");
  auto* loop = Make<CGeoRecord>(u"CGeoRecord");
  ASSERT_TRUE(point && record && holder && plain && loop);

  EXPECT_EQ(CGeoType::GetGeoType(nullptr), nullptr);
  EXPECT_EQ(CGeoType::GetGeoType(point), point);
  EXPECT_EQ(CGeoType::GetGeoType(plain), nullptr);
  EXPECT_EQ(CGeoType::GetGeoType(record), nullptr);  // the field is empty
  record->m_Geo = point;
  EXPECT_EQ(CGeoType::GetGeoType(record), point);
  // Two steps are needed here: from holder to record, then from record to point.
  holder->m_Geo = record;  // a record holding a record
  EXPECT_EQ(CGeoType::GetGeoType(holder), point);
  loop->m_Geo = loop;  // holds itself: the walk ends
  EXPECT_EQ(CGeoType::GetGeoType(loop), nullptr);
  // Empties the field so that the record no longer refers to itself when the test ends.
  loop->m_Geo = static_cast<CAnyObject*>(nullptr);
}

// Copies a polygon with Clone and a point with CopyContentFrom, both on objects made by name.
TEST_F(GeoRegistrationTest, CopiesAreMadeThroughTheRegisteredClass) {
  auto* square = Make<CPolygon>(u"CPolygon");
  ASSERT_NE(square, nullptr);
  square->FromRect(0, 0, 4, 4);
  auto* copy = static_cast<CPolygon*>(square->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, square);
  // The 4 by 4 square has area 16, so the outline came across with the copy.
  EXPECT_DOUBLE_EQ(CPolygon::GetArea(copy->GetPoints()), 16);
  auto* point = Make<CGeoPoint>(u"CGeoPoint");
  auto* same = Make<CGeoPoint>(u"CGeoPoint");
  point->SetValue(7, 8);
  EXPECT_TRUE(same->CopyContentFrom(point));
  EXPECT_EQ(same->GetX(), 7);
  // A polygon is no source for a point, and the copy is refused with false.
  EXPECT_FALSE(same->CopyContentFrom(square));
}

// The header-level members the library provides for the classes it registers.
TEST_F(GeoRegistrationTest, HeaderMembersOfRegisteredClasses) {
  auto* inscription = Make<CStreetInscrip>(u"CStreetInscrip");
  ASSERT_NE(inscription, nullptr);
  EXPECT_EQ(inscription->GetType(), 0x10010000);
  TRect r{1, 1, 1, 1};
  // Without a geometry there is no box to give, and the call says so by returning false.
  EXPECT_FALSE(inscription->GetMbr(r));
  auto* line = Make<CPolyline>(u"CPolyline");
  const TPoint points[] = {{-5, 2}, {7, 9}};
  line->GetPoints()->SetPoints(points, 2);
  // GetGeo hands out a reference, so assigning to it attaches the line to the inscription.
  inscription->GetGeo() = line;
  ASSERT_TRUE(inscription->GetMbr(r));
  // The box is that of the attached line: from (-5, 2) to (7, 9), hence the -5 and 9 here and the
  // 7 read from the CRect overload below.
  EXPECT_EQ(r.MinX, -5);
  EXPECT_EQ(r.MaxY, 9);
  CRect rect;
  ASSERT_TRUE(inscription->GetMbr(rect));
  EXPECT_EQ(rect.GetMaxX(), 7);

  auto* map = Make<CMapView>(u"CMapView");
  ASSERT_NE(map, nullptr);
  // Checks the value a new map starts with, so it has to come before the setter.
  EXPECT_EQ(map->GetDrawInterval(), 2.0);
  map->SetDrawInterval(0.5);
  EXPECT_EQ(map->GetDrawInterval(), 0.5);
}

}  // namespace
}  // namespace gnx
