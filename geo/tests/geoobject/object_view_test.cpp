// Object and collection views: projection only with both projections, rectangles,
// types and identification, what the parameter record carries, members of one kind,
// and the stored forms.
#include <limits>
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/object_view.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/rect.h"

namespace gnx::testing {
namespace {

// Builds object and collection views over small geometries and checks their rectangle, hit tests,
// paint parameters and stored bytes. The fixture registers a second record class before each test;
// View and Other then assemble views and odd records, handing each to Keep. RectOf starts from the
// rectangle 1, 2, 3, 4, so a GetMbr that writes nothing shows up as those numbers in a comparison.
TRect RectOf(CGeoType* g) {
  TRect r(1, 2, 3, 4);
  g->GetMbr(r);
  return r;
}

// A record class of another layout: its geometry is not where the map record keeps it.
class COtherRecord : public CAnyObject {
 public:
  CString m_Label;
  CRef<CGeoType> m_Where;
  GNX_MEMBERS(COtherRecord);
};
GNX_MEMBER_TABLE(COtherRecord) {
  // Static because the returned table points at this array; the 2 below has to match its number of
  // entries.
  static const TMemberOffset k[] = {GNX_MEMBER(COtherRecord, m_Label), GNX_MEMBER(COtherRecord, m_Where)};
  return {k, 2};
}

// Names the same two fields, in the same order, as the member table; m_Where is the one marked
// with db_type 'geo'.
constexpr const char16_t* kOtherRecordText =
    u"<class name='COtherRecord' title='Other record' description='a record' package='test' module='test' "
    u"platform='' version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <public> <field "
    u"name='m_Label'> <type name='CString'/> </field> <field name='m_Where' db_type='geo'> <type name='CRef'> "
    u"<type name='CGeoType'/> </type> </field> </public> </class>";

class ObjectViewTest : public LayerFixture {
 protected:
  // The class has to be registered before FindClass can return it, and Other() creates its records
  // through the class found here.
  void SetUp() override {
    LayerFixture::SetUp();
    NewLayer();  // gives the record class its "geo" field
    CClass::Register(new CFactory<COtherRecord>, CString(kOtherRecordText));
    m_OtherClass = m_Host.FindClass(CString(u"COtherRecord"));
    ASSERT_NE(m_OtherClass, nullptr);
  }
  CAnyObject* Other(CGeoType* where) {
    auto* record = static_cast<COtherRecord*>(m_OtherClass->CreateInstance());
    record->m_Where = where;
    record->m_Label = u"other";
    return Keep(record);
  }
  CClass* m_OtherClass = nullptr;
  // A null projection is not assigned, so that reference stays as the constructor left it, while a
  // null object is assigned as it is.
  CObjectView* View(CAnyObject* object, CAnyProjection* from, CAnyProjection* to) {
    auto* view = Keep(new CObjectView);
    view->GetObject() = object;
    if (from) view->GetObjectProjection() = from;
    if (to) view->GetMapProjection() = to;
    return view;
  }
};

// Each case states the line's rectangle and its far end as the view should present them. With a
// doubling source and a plain target the end (10, 5) becomes (20, 10); with a shift of 100 it
// becomes (110, 5). One projection alone changes nothing.
TEST_F(ObjectViewTest, AViewIsProjectedOnlyWithBothProjections) {
  CMapRecord* road = Record(MapLine({{0, 0}, {10, 5}}), u"r");
  CAnyProjection* twice = Keep(new AffineProjection(2, 0, 0));
  CAnyProjection* shifted = Keep(new AffineProjection(1, 100, 0));
  CAnyProjection* plain = Keep(new AffineProjection(1, 0, 0));
  const struct {
    CAnyProjection *from, *to;
    TRect rect;
    TCoord onX, onY;  // a point on the line as the view presents it
  } cases[] = {
      {nullptr, nullptr, TRect(0, 0, 10, 5), 10, 5},    {twice, nullptr, TRect(0, 0, 10, 5), 10, 5},
      {nullptr, twice, TRect(0, 0, 10, 5), 10, 5},      {twice, plain, TRect(0, 0, 20, 10), 20, 10},
      {shifted, plain, TRect(100, 0, 110, 5), 110, 5},
  };
  for (const auto& c : cases) {
    CObjectView* view = View(road, c.from, c.to);
    EXPECT_EQ(view->IsProjected(), c.from && c.to);
    EXPECT_EQ(RectOf(view), c.rect);
    EXPECT_EQ(view->GetType(), 0x10000800);
    double d = -1;
    EXPECT_NE(view->Identify(c.onX, c.onY, 1, &d), nullptr) << c.rect.MaxX;
    CPtr<CGeoPoint> at(new CGeoPoint(c.onX, c.onY));
    EXPECT_TRUE(view->IsIntersect(at.Get(), nullptr)) << c.rect.MaxX;
    // No canvas is needed here: the checks below read only what DoPaint leaves in the parameter
    // record.
    TDrawParams params;
    EXPECT_TRUE(view->DoPaint(nullptr, &params));
    EXPECT_EQ(params.m_Tools, view->GetTools().Get()) << "the caller's record carries the view's tools";
    // With just one projection set, both fields stay null, including the one the view does hold.
    EXPECT_EQ(params.m_SrcProjection, view->IsProjected() ? c.from : nullptr);
    EXPECT_EQ(params.m_DstProjection, view->IsProjected() ? c.to : nullptr);
  }
  // Without object, geometry or parameters the view answers nothing.
  CObjectView* empty = View(nullptr, nullptr, nullptr);
  EXPECT_EQ(empty->GetType(), 0);
  // Non-zero values, so that a failed GetMbr which still wrote to the caller's rectangle would be
  // noticed.
  TRect untouched(1, 2, 3, 4);
  EXPECT_FALSE(empty->GetMbr(untouched));
  EXPECT_EQ(untouched, TRect(1, 2, 3, 4));
  EXPECT_FALSE(View(road, nullptr, nullptr)->DoPaint(nullptr, nullptr));
  EXPECT_EQ(View(Record(nullptr), nullptr, nullptr)->CreateBufferZone(5, 8), nullptr);
  // A conversion target of another type is refused.
  CObjectView* projected = View(road, twice, plain);
  CPtr<CGeoPoint> point(new CGeoPoint(1, 1));
  EXPECT_EQ(projected->GetInMapProjection(road->m_Shape.Get(), point.Get()), nullptr);
  // An unprojected view returns the source geometry itself, so the point passed as target does not
  // matter, though the projected view above refuses it.
  EXPECT_EQ(View(road, nullptr, nullptr)->GetInMapProjection(road->m_Shape.Get(), point.Get()), road->m_Shape.Get());
}

// The first member, a map record, decides which kind counts. The line and the foreign record both
// lie at x = 40, so reading either would stretch the rectangle to 40 and make the queries at (40,
// 0) succeed.
TEST_F(ObjectViewTest, CollectionsReadMembersOfTheFirstMembersKindOnly) {
  auto* members = Keep(new CAnyPtrArray);
  members->DoAppend(Record(new CGeoPoint(0, 0), u"a"));
  members->DoAppend(Record(new CGeoPoint(10, 0), u"b"));
  members->DoAppend(Record(new CGeoPoint(-10, 0), u"c"));
  members->DoAppend(Keep(MapLine({{40, -5}, {40, 5}})));      // a geometry among records: passed over
  members->DoAppend(Other(new CGeoPoint(40, 0)));              // a record of another class: passed over
  auto* view = Keep(new CCollectionView);
  view->GetCollection() = members;

  EXPECT_EQ(view->GetType(), 0x10001000);
  EXPECT_EQ(RectOf(view), TRect(-10, 0, 10, 0)) << "the line and the other record are not of the records' kind";
  CPtr<CGeoPoint> onLine(new CGeoPoint(40, 0));
  EXPECT_FALSE(view->IsIntersect(onLine.Get(), nullptr));
  EXPECT_EQ(view->Identify(40, 0, 2, nullptr), nullptr);
  // b and a are both 5 from (5, 0): the first met wins, with or without a distance.
  CGeoType* a = static_cast<CMapRecord*>(members->DoGetInstance(0))->m_Shape.Get();
  // The third record, at x = -10, is 15 away and outside the tolerance of 6, so only the tie
  // between the first two matters.
  double d = 0;
  EXPECT_EQ(view->Identify(5, 0, 6, &d), a);
  EXPECT_DOUBLE_EQ(d, 5.0);
  EXPECT_EQ(view->Identify(5, 0, 6, nullptr), a);

  // The view draws with a record of its own.
  TDrawParams params;
  // A marker value: it must still be 7 after painting, and m_Tools still null, unlike a plain
  // object view, which fills in the caller's record.
  params.m_OffsetX = 7;
  m_Canvas.m_Calls.clear();
  EXPECT_TRUE(view->DoPaint(nullptr, &params));
  EXPECT_FALSE(m_Canvas.m_Calls.empty());
  EXPECT_EQ(params.m_Tools, nullptr);
  EXPECT_EQ(params.m_OffsetX, 7);

  // Projected, the united rectangle is converted.
  view->GetObjectProjection() = Keep(new AffineProjection(2, 0, 0));
  // Only now are both projections set; the doubling turns -10..10 into -20..20.
  view->GetMapProjection() = Keep(new AffineProjection(1, 0, 0));
  EXPECT_EQ(RectOf(view), TRect(-20, 0, 20, 0));

  // Members without geometry: nothing drawn, nothing found, the empty rectangle.
  auto* words = Keep(new CAnyPtrArray);
  words->DoAppend(Keep(new CString(u"x")));
  auto* plain = Keep(new CCollectionView);
  plain->GetCollection() = words;
  EXPECT_EQ(plain->GetType(), 0);
  CRect box;
  // Succeeds although no member has a rectangle, and gives an inverted one, its minimum above its
  // maximum. An object view without an object returns false instead.
  EXPECT_TRUE(plain->GetMbr(box));
  EXPECT_EQ(TRect(box.GetMinX(), box.GetMinY(), box.GetMaxX(), box.GetMaxY()), TRect(32767, 32767, -32768, -32768));
  // A collection with nothing to draw still paints successfully, even with null parameters; only a
  // missing collection, checked at the end, makes it fail.
  EXPECT_TRUE(plain->DoPaint(nullptr, nullptr));
  EXPECT_EQ(plain->Identify(0, 0, 100, nullptr), nullptr);
  // The buffer zone is the view's object's, not the collection's.
  EXPECT_EQ(view->CreateBufferZone(5, 8), nullptr);
  // Leaves the map projection alone in place, so the view is unprojected again before it gets an
  // object.
  view->GetObjectProjection() = nullptr;
  view->GetObject() = Keep(new CGeoPoint(0, 0));
  EXPECT_NE(view->CreateBufferZone(5, 8), nullptr);
  EXPECT_FALSE(Keep(new CCollectionView)->DoPaint(nullptr, nullptr)) << "no collection";
}

TEST_F(ObjectViewTest, PresentationTravelsWithItsToolsAndStoredFormsFailWholeWhenCut) {
  CObjectView* source = View(nullptr, Keep(new AffineProjection(2, 0, 0)), nullptr);
  auto* line = static_cast<CLineTool*>(source->GetTools()->GetTool(CGeoTools::kLine, true));
  line->GetPen()->SetWidth(6);
  CAnyProjection* map = Keep(new AffineProjection(1, 0, 0));
  CObjectView* target = View(nullptr, nullptr, map);
  target->ImportPresentation(source);
  EXPECT_EQ(target->GetObjectProjection().Get(), source->GetObjectProjection().Get());
  EXPECT_EQ(target->GetMapProjection().Get(), map) << "a projection not set in the source stays";
  auto* copied = static_cast<CLineTool*>(target->GetTools()->GetTool(CGeoTools::kLine, false));
  ASSERT_NE(copied, nullptr);
  // The target gets a line tool of its own with the same pen width, not a reference to the
  // source's tool.
  EXPECT_NE(copied, line);
  EXPECT_EQ(copied->GetPen()->GetWidth(), 6);

  for (bool collection : {false, true}) {
    CObjectView* fresh = collection ? Keep(new CCollectionView) : Keep(new CObjectView);
    CStream stream;
    ASSERT_TRUE(fresh->ObjectToBuffer(&stream));
    // The collection view's form is 8 bytes longer than the object view's.
    const uint32_t size = collection ? 40 : 32;
    ASSERT_EQ(stream.GetSize(), size);
    EXPECT_EQ(fresh->GetPreferredSize(), size);
    const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
    const std::vector<uint8_t> bytes(p, p + size);
    EXPECT_EQ(bytes, std::vector<uint8_t>(size, 0));
    CObjectView* back = collection ? Keep(new CCollectionView) : Keep(new CObjectView);
    // Set beforehand so that a failed read which cleared the object would show.
    back->GetObject() = Keep(new CGeoPoint(1, 1));
    // Tries each length short of the full form, from 0 to 31 or 39 bytes. The same view is reused
    // throughout, so its object has to survive every failed read in turn.
    for (uint32_t n = 0; n < size; ++n) {
      CStream cut;
      if (n) cut.Write(bytes.data(), n);
      // Writing leaves the position at the end; without going back, the read would fail for lack
      // of bytes whatever the cut.
      cut.Seek(0);
      EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
      EXPECT_TRUE(back->GetObject().IsExist()) << n;
    }
  }
}

}  // namespace
}  // namespace gnx::testing
