// Map layers over a registered record class: the geometry field, index upkeep, exact
// spatial conditions with and without an index, painting and labelling, the stored
// form and the cosmetic layer.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geoobject/layer_fixture.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using Q = CQueryContext;
using testing::MapLine;
using testing::MapSquare;

// Fixture builds a layer of six known records and Names runs one spatial condition over it, giving
// the answer as sorted initials. Expected results can thus be written as short strings, whatever
// order the records are found in.
class LayerTest : public testing::LayerFixture {
 protected:
  // The fixture: A a line whose box meets Q = (60, 0, 90, 30) but whose course misses
  // it; B a line across Q; C a square apart; D a point inside Q; E a square holding Q;
  // F a record without geometry (taken in by the table's own append).
  CLayer* Fixture(bool indexed) {
    CLayer* layer = NewLayer();
    m_Records = {Record(MapLine({{0, 0}, {100, 100}}), u"A"), Record(MapLine({{50, 20}, {100, 20}}), u"B"),
                 Record(MapSquare(200, 200, 300, 300), u"C"), Record(new CGeoPoint(70, 10), u"D"),
                 Record(MapSquare(0, 0, 150, 150), u"E"), Record(nullptr, u"F")};
    // The layer's own append refuses a record without geometry, so F is added through the base
    // class below and takes position 5.
    for (int i = 0; i < 5; ++i) layer->AppendRecord(m_Records[i]);
    layer->CTable::AppendRecord(m_Records[5], true, false);
    // The index is made after the records are in, so it is built from the table's present content.
    if (indexed) layer->SetIndex(u"m_Shape");
    // An EXPECT rather than an ASSERT, since an ASSERT returns without a value and this function
    // has to return the layer.
    EXPECT_EQ(layer->GetGeoIndex() != nullptr, indexed);
    return layer;
  }

  // The names of the records a node of code over constant selects.
  std::string Names(CLayer* layer, Q::TOperationType code, CAnyDomain* constant, bool negate = false) {
    // The condition has the field as operand 0 and the constant as operand 1. The field is called
    // m_Geo, not by its own name m_Shape, so the layer's naming of its geometry field is exercised
    // as well.
    CPtr<CGeoQueryContext> node(new CGeoQueryContext);
    node->SetOperationType(code);
    node->SetOperandType(0, Q::otField);
    node->SetOperandField(0, CString(u"m_Geo"));
    node->SetOperandType(1, Q::otConstant);
    node->SetOperandConst(1, constant);
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    // A failed call gives "false", which keeps it apart from a call that succeeds with nothing
    // found and gives an empty string.
    if (!node->Process(layer, kSortNone, out.Get(), nullptr, negate, nullptr)) return "false";
    return NamesOf(out.Get());
  }

  // A to F at 0 to 5, the same as their positions in a freshly built layer. Fixture refills this
  // with every call, so the entries belong to the latest layer. The fixture's m_Keep holds the
  // records.
  std::vector<testing::CMapRecord*> m_Records;
};

TEST_F(LayerTest, TheGeometryFieldAndTheIndexByItsNames) {
  CLayer* layer = Fixture(false);
  CField* geo = layer->GetGeoField();
  ASSERT_NE(geo, nullptr);
  EXPECT_TRUE(geo->GetName()->IsEqual(u"m_Shape", true));
  // The records refer to a geometry but are not geometries themselves.
  EXPECT_FALSE(layer->IsGeoTypeMembers());
  EXPECT_TRUE(layer->GetInscriptionField()->GetName()->IsEqual(u"m_Name", true));
  EXPECT_EQ(layer->GetCount(), 6u);

  // The geo index is built over the records already there.
  layer->SetIndex(u"M_SHAPE");
  CGeoIndex* index = layer->GetGeoIndex();
  ASSERT_NE(index, nullptr);
  // Positions follow the order of appending. F has no geometry and is not asked for here.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(index->GetPositionInContainer(m_Records[i]), i);
  // Letter case does not matter, and the general names lead to the same index as the field's own
  // name.
  for (const char16_t* name : {u"m_Geo", u"GEO", u"geo", u"m_gEO", u"m_Shape"})
    EXPECT_EQ(layer->GetIndex(name), index) << platform::ToUtf8(name);
  // An ordinary field has no index until one is set, and then it gets one separate from the
  // geometry index.
  EXPECT_EQ(layer->GetIndex(u"m_Name"), nullptr);
  layer->SetIndex(u"m_Name");
  CAnyIndex* names = layer->GetIndex(u"m_Name");
  EXPECT_NE(names, nullptr);
  EXPECT_NE(names, static_cast<CAnyIndex*>(index));

  // A record without geometry is not appended; one with geometry goes to the index at
  // the position it takes.
  layer->AppendRecord(Record(nullptr, u"G"));
  // Still six: G was turned away.
  EXPECT_EQ(layer->GetCount(), 6u);
  testing::CMapRecord* h = Record(new CGeoPoint(5, 5), u"H");
  layer->AppendRecord(h);
  // F counts although it is not indexed: it takes position 5, so H lands at 6.
  EXPECT_EQ(index->GetPositionInContainer(h), 6);
  uint32_t position = 0;
  EXPECT_TRUE(layer->FindRecord(m_Records[5], position)) << "not indexed: the table finds it";
  EXPECT_EQ(position, 5u);
  // Removing position 0 moves the later records down by one, so H goes from 6 to 5. For a record
  // no longer indexed the answer is -2.
  layer->DeleteRecord(0, true);
  EXPECT_EQ(index->GetPositionInContainer(h), 5);
  EXPECT_EQ(index->GetPositionInContainer(m_Records[0]), -2);

  // A geometry class makes geometry-value records.
  CLayer* values = NewLayer();
  values->SetTableClass(m_Host.FindClass(CString(u"CPolygon")), true);
  EXPECT_TRUE(values->IsGeoTypeMembers());
}

TEST_F(LayerTest, SpatialConditionsAnswerTheSameWithAndWithoutAnIndex) {
  // The same area once as a rectangle and once as a polygon, so that both kinds of constant can be
  // held against the same answers.
  CPtr<CGeoRect> q(new CGeoRect(60, 0, 90, 30));
  CPtr<CPolygon> p(MapSquare(60, 0, 90, 30));
  // A is the telling case: its box meets the area, but between x = 60 and 90 the line runs at y =
  // 60 to 90, above the limit of 30. E meets the area without lying inside it. The outside codes
  // make the call fail, and negation gives the complement of BDE, which includes F although it has
  // no geometry.
  const struct {
    Q::TOperationType code;
    CAnyDomain* constant;
    bool negate;
    const char* names;
  } cases[] = {
      {Q::opIntersect, q.Get(), false, "BDE"},      {Q::opIntersectExact, p.Get(), false, "BDE"},
      {Q::opIntersect, p.Get(), false, "BDE"},      {Q::opInside, q.Get(), false, "D"},
      {Q::opInsideExact, p.Get(), false, "D"},      {Q::opOutside, q.Get(), false, "false"},
      {Q::opOutsideExact, p.Get(), false, "false"}, {Q::opIntersect, q.Get(), true, "ACF"},
  };
  // Both rounds build their own layer from the same records, so a difference in the answers can
  // only come from the index.
  for (bool indexed : {false, true}) {
    CLayer* layer = Fixture(indexed);
    for (const auto& c : cases)
      EXPECT_EQ(Names(layer, c.code, c.constant, c.negate), c.names) << std::hex << c.code << " indexed " << indexed;
    // A NOT node over the condition.
    CPtr<CGeoQueryContext> meets(new CGeoQueryContext);
    meets->SetOperationType(Q::opIntersect);
    meets->SetOperandType(0, Q::otField);
    meets->SetOperandField(0, CString(u"m_Geo"));
    meets->SetOperandType(1, Q::otConstant);
    meets->SetOperandConst(1, q.Get());
    // The NOT is a plain query node with the spatial node as its equation. It must agree with the
    // negate argument tested above.
    CPtr<CQueryContext> no(new CQueryContext);
    no->SetOperationType(Q::opNot);
    no->SetOperandType(0, Q::otEquation);
    no->SetOperandEquation(0, meets.Get());
    CPtr<CAnyPtrArray> out(new CAnyPtrArray);
    ASSERT_TRUE(no->Process(layer, kSortNone, out.Get(), nullptr, false, nullptr));
    EXPECT_EQ(NamesOf(out.Get()), "ACF") << indexed;

    // The layer's own selections.
    CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
    // With a reach of 0 the point hits D, which stands there, and E, which encloses it. B passes
    // at y = 20 and A at y = 70.
    CPtr<CPoint> at(new CPoint(70, 10));
    EXPECT_TRUE(layer->SelectByPoint(at.Get(), hits.Get(), 0, false));
    EXPECT_EQ(NamesOf(hits.Get()), "DE") << indexed;
    hits->Clear();
    CPtr<CPolygon> far(MapSquare(1000, 1000, 1010, 1010));
    // Nothing lies near 1000, and an empty selection is reported by returning false.
    EXPECT_FALSE(layer->SelectByPolygon(far.Get(), hits.Get(), Q::opIntersect));
  }
  // Joins pair meeting geometries under the intersect code only.
  CLayer* layer = Fixture(false);
  // This layer has refilled m_Records, so the positions used below are its own. B lies within E's
  // square and joins with it, while C and D are apart.
  CPtr<CGeoQueryContext> join(new CGeoQueryContext);
  join->SetOperationType(Q::opIntersect);
  CField* field = layer->GetGeoField();
  EXPECT_TRUE(join->ProcessJoinCondition(layer, *m_Records[1]->m_Shape.Get(), *field, *m_Records[4]->m_Shape.Get(), *field));
  EXPECT_FALSE(join->ProcessJoinCondition(layer, *m_Records[2]->m_Shape.Get(), *field, *m_Records[3]->m_Shape.Get(), *field));
  join->SetOperationType(Q::opInside);
  // D does lie inside E, yet the join is refused because of the operation code.
  EXPECT_FALSE(join->ProcessJoinCondition(layer, *m_Records[3]->m_Shape.Get(), *field, *m_Records[4]->m_Shape.Get(), *field));
}

TEST_F(LayerTest, ASaturatedSquareFindsPointsAtTheMapsEdge) {
  CLayer* layer = NewLayer();
  // Z stands in one corner of the coordinate range and Y near the opposite one.
  layer->AppendRecord(Record(new CGeoPoint(32767, -32768), u"Z"));
  layer->AppendRecord(Record(new CGeoPoint(-32760, 32767), u"Y"));
  CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
  CPtr<CPoint> corner(new CPoint(32767, -32768));
  // In 16 bits, 32767 + 10 would wrap to -32759 and -32768 - 10 to 32758, and the square would no
  // longer surround its own centre. The sides have to stop at the limits instead.
  EXPECT_TRUE(layer->SelectByPoint(corner.Get(), hits.Get(), 10, false));
  EXPECT_EQ(NamesOf(hits.Get()), "Z") << "x + 10 and y - 10 must not wrap";
}

TEST_F(LayerTest, ReplacingAGeometryKeepsEveryRecordsPosition) {
  CLayer* layer = Fixture(true);
  CPtr<CGeoRect> q(new CGeoRect(60, 0, 90, 30));
  // F had no geometry: it gets one inside Q at its own position.
  EXPECT_EQ(layer->ReplaceGeoField(m_Records[5], new CGeoPoint(80, 20)), m_Records[5]);
  // F now stands at 80,20, within 60 to 90 by 0 to 30, and joins the earlier BDE.
  EXPECT_EQ(Names(layer, Q::opIntersect, q.Get()), "BDEF");
  // A's line moves across Q.
  layer->ReplaceGeoField(m_Records[0], MapLine({{60, 30}, {90, 0}}));
  // The new line is a diagonal of the area, so A now truly crosses it.
  EXPECT_EQ(Names(layer, Q::opIntersect, q.Get()), "ABDEF");
  // B loses its geometry but stays in the table: the later records keep their bits.
  layer->ReplaceGeoField(m_Records[1], nullptr);
  EXPECT_EQ(Names(layer, Q::opIntersect, q.Get()), "ADEF");
  EXPECT_EQ(layer->GetCount(), 6u);
  // D keeps position 3. Had B been taken out of the table, D would have moved to 2 and the
  // selection would name the wrong records.
  EXPECT_EQ(layer->GetGeoIndex()->GetPositionInContainer(m_Records[3]), 3);
  EXPECT_EQ(layer->GetGeoIndex()->GetPositionInContainer(m_Records[1]), -2);
}

TEST_F(LayerTest, PaintDrawsTheWidenedQueryAndSignLabelsFromTheInscription) {
  testing::StubScaler scaler(1);
  m_Canvas.m_Scaler = &scaler;
  CLayer* layer = NewLayer();
  // Points at x = 0, 14, 30 on y = 0; the query rectangle ends at x = 10.
  for (auto [x, name] : {std::pair<TCoord, const char16_t*>{0, u"a"}, {14, u"b"}, {30, u"c"}})
    layer->AppendRecord(Record(new CGeoPoint(x, 0), name));
  layer->SetGeoIndex();
  auto* tools = new CGeoTools;
  m_Keep.emplace_back(tools);
  // The line tool's pen widens the query even though the layer holds only points. The right edge
  // moves from 10 to 15, past the point at 14 and short of the one at 30.
  static_cast<CLineTool*>(tools->GetTool(CGeoTools::kLine, true))->GetPen()->SetWidth(9);  // reach 5
  CPtr<CRect> rect(new CRect(-10, -10, 10, 10));
  TDrawParams params;
  params.m_Rect = rect.Get();
  params.m_Tools = tools;
  params.m_UseScaleRange = false;
  // The calls are cleared first, so the count covers a single draw.
  auto painted = [&] {
    m_Canvas.m_Calls.clear();
    layer->DoPaint(nullptr, &params);
    return m_Canvas.m_Calls.size();
  };
  // The number of canvas calls one point takes is measured on a layer of its own, so the checks
  // below do not depend on how a point is drawn.
  const size_t one = [&] {
    CLayer* single = NewLayer();
    single->AppendRecord(Record(new CGeoPoint(0, 0), u"s"));
    m_Canvas.m_Calls.clear();
    single->DoPaint(nullptr, &params);
    return m_Canvas.m_Calls.size();
  }();
  // With a count of zero, the multiples compared below would match even if nothing were painted.
  ASSERT_GT(one, 0u);
  EXPECT_EQ(painted(), 2 * one) << "the rectangle widened by 5 takes in x = 14 only";
  params.m_WholeMap = true;
  EXPECT_EQ(painted(), 3 * one) << "the whole map draws every record";
  params.m_WholeMap = false;
  params.m_Tools = nullptr;
  // Without tools there is no pen to widen the rectangle, and only the point at x = 0 is left.
  EXPECT_EQ(painted(), one);

  // Labels reach 24 letters further: 24 x 1 pixel = 24 map units takes in x = 30.
  m_Canvas.m_CharWidth = 1;
  m_Canvas.m_Calls.clear();
  // The right edge reaches 10 + 24 = 34, so the label of the point at 30 is included.
  layer->DoSign(nullptr, &params);
  EXPECT_EQ(std::count_if(m_Canvas.m_Calls.begin(), m_Canvas.m_Calls.end(),
                          [](const std::string& s) { return s.rfind("OutText", 0) == 0; }),
            3);
  // Letters without width add no reach, so only the label at the origin remains, and it is the
  // only call recorded.
  m_Canvas.m_CharWidth = 0;
  m_Canvas.m_Calls.clear();
  layer->DoSign(nullptr, &params);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"OutText 0 0 0 0"}));
}

TEST_F(LayerTest, PointLabelsStandBesideTheIconByTheFontsAlignment) {
  testing::StubScaler scaler(3);
  m_Canvas.m_Scaler = &scaler;
  m_Canvas.m_IconW = 10;
  m_Canvas.m_IconH = 6;
  CLayer* layer = NewLayer();
  layer->AppendRecord(Record(new CGeoPoint(0, 0), u"p"));
  auto* tools = new CGeoTools;
  m_Keep.emplace_back(tools);
  auto* icon = new CBitmap;
  m_Keep.emplace_back(icon);
  static_cast<CPointTool*>(tools->GetTool(CGeoTools::kPoint, true))->SetIcon(icon);
  auto* words = static_cast<CInscriptionTool*>(tools->GetTool(CGeoTools::kInscription, true));
  words->SetStyle(CInscriptionTool::isBesideIcon);
  // With the icon 10 by 6 pixels and a scale of 3, the offsets work out as (5 + 2) x 3 = 21 and (3
  // + 2) x 3 = 15. In these cases 0x02 and 0x10 centre the label across and upright, giving 0,
  // while 0x04 and 0x08 turn the offset negative.
  const struct {
    int32_t alignment, x, y;
  } cases[] = {{0x12, 0, 0}, {0x00, 21, 15}, {0x0C, -21, -15}, {0x02 | 0x08, 0, -15}, {0x04 | 0x10, -21, 0}};
  for (const auto& c : cases) {
    words->GetFont()->SetAlignment(c.alignment);
    TDrawParams params;
    params.m_Tools = tools;
    // Starting from 99 shows that an offset of 0 was really written and not merely left alone.
    params.m_OffsetX = params.m_OffsetY = 99;
    layer->DrawAutoText(nullptr, layer->GetRecords(), &params);
    EXPECT_EQ(params.m_OffsetX, c.x) << c.alignment;
    EXPECT_EQ(params.m_OffsetY, c.y) << c.alignment;
  }
}

TEST_F(LayerTest, TextAlongALineNeverReadsUpsideDown) {
  CString text(u"Main");
  // Angles are in tenths of a degree. The line from 0,0 to -10,10 points at 1350, which would turn
  // the text over, so it is drawn at 3150 instead. The label stands at the middle of a segment: in
  // the three-point line that is the first, at 5,5, although the second is longer. A single point
  // has no direction and draws nothing.
  const struct {
    std::vector<TPoint> line;
    std::vector<std::string> calls;
  } cases[] = {
      {{{0, 0}, {-10, 0}}, {"FontAngle 0", "FontAlignment 18", "OutText -5 0 -5 0"}},
      {{{0, 0}, {10, 10}, {50, 0}}, {"FontAngle 450", "FontAlignment 18", "OutText 5 5 5 5"}},
      {{{0, 0}, {-10, 10}}, {"FontAngle 3150", "FontAlignment 18", "OutText -5 5 -5 5"}},
      {{{3, 3}}, {}},
  };
  for (const auto& c : cases) {
    m_Canvas.m_Calls.clear();
    CPtr<CPolyline> line(MapLine(c.line));
    CLayer::SignByLine(nullptr, line.Get(), &text);
    EXPECT_EQ(m_Canvas.m_Calls, c.calls) << c.line.size();
  }
}

TEST_F(LayerTest, StoredFormPutsTheLayerPartBeforeTheTablesAndFailsWholeWhenCut) {
  CLayer* layer = NewLayer();
  // A plain table of the same class serves as the measure for the table part of the layer's form.
  CTable* plain = new CTable;
  m_Keep.emplace_back(plain);
  plain->SetTableClass(m_Class, true);
  CStream ours, theirs;
  ASSERT_TRUE(layer->ObjectToBuffer(&ours));
  ASSERT_TRUE(plain->ObjectToBuffer(&theirs));
  const auto* a = static_cast<const uint8_t*>(ours.GetBuffer());
  // The table part names the layer's own record array and name, so only its length is
  // the plain table's.
  std::vector<uint8_t> bytes(a, a + ours.GetSize());
  EXPECT_EQ(bytes.size(), 29 + theirs.GetSize());
  // The layer's own part is 29 bytes, zero throughout for a new layer whose records are not
  // geometry values.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 29), std::vector<uint8_t>(29, 0));
  EXPECT_EQ(layer->GetPreferredSize(), plain->GetPreferredSize() + 29);

  // A geometry-values layer stores its flag; every cut form fails and changes nothing.
  CLayer* values = NewLayer();
  values->SetTableClass(m_Host.FindClass(CString(u"CGeoPoint")), true);
  CStream stream;
  ASSERT_TRUE(values->ObjectToBuffer(&stream));
  const auto* v = static_cast<const uint8_t*>(stream.GetBuffer());
  std::vector<uint8_t> form(v, v + stream.GetSize());
  // The flag is at offset 20, within the layer's own part and so ahead of the table's.
  EXPECT_EQ(form[20], 1);
  // Tries every length from empty up to one byte short. From 21 bytes on, the flag itself is
  // present, so a reader that stored it before finding the cut would turn IsGeoTypeMembers true
  // here.
  for (size_t n = 0; n < form.size(); ++n) {
    CStream cut;
    if (n) cut.Write(form.data(), static_cast<uint32_t>(n));
    // Writing leaves the position at the end, so the stream is wound back before it is read.
    cut.Seek(0);
    EXPECT_FALSE(layer->ObjectFromBuffer(&cut)) << n;
    EXPECT_FALSE(layer->IsGeoTypeMembers()) << n;
  }
  CStream whole;
  whole.Write(form.data(), static_cast<uint32_t>(form.size()));
  whole.Seek(0);
  // The complete form loads into the same layer and sets the flag, which shows that the failures
  // above came from the cuts alone.
  EXPECT_TRUE(layer->ObjectFromBuffer(&whole));
  EXPECT_TRUE(layer->IsGeoTypeMembers());
}

TEST_F(LayerTest, TheCosmeticLayerTakesOnlyWhatYieldsAGeometry) {
  NewLayer();  // gives the record class its "geo" field
  auto* cosmetic = new CCosmeticLayer;
  m_Keep.emplace_back(cosmetic);
  // The general geometry class as table class makes this a layer of geometry values.
  cosmetic->SetTableClass(m_Host.FindClass(CString(u"CGeoType")), true);
  EXPECT_TRUE(cosmetic->IsGeoTypeMembers());
  auto* text = new CString(u"no geometry");
  m_Keep.emplace_back(text);
  cosmetic->AppendRecord(text);
  // A string yields no geometry, so the append leaves the layer empty.
  EXPECT_EQ(cosmetic->GetCount(), 0u);
  cosmetic->AppendRecord(new CGeoPoint(1, 2));
  cosmetic->AppendRecord(Record(new CGeoPoint(3, 4), u"r"));  // through its "geo" field
  // One layer holds both a bare geometry and a record that only refers to one.
  EXPECT_EQ(cosmetic->GetCount(), 2u);
  EXPECT_EQ(cosmetic->GetGeoIndex(), nullptr);
  m_Canvas.m_Calls.clear();
  TDrawParams params;
  // There is no geometry index, so painting has to work without it. The parameters are left at
  // their defaults.
  cosmetic->DoPaint(nullptr, &params);
  EXPECT_FALSE(m_Canvas.m_Calls.empty());
}

}  // namespace
}  // namespace gnx
