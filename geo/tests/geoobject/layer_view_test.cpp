// Layer views: the scale and visibility tests, the label pass rule, passes that draw
// each record once with the tools of the view that owns it, sublayer views made,
// cloned and found, the flag word, selections and the stored form.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/object_view.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnx/stream.h"
#include "gnxgeo/sublayer.h"
#include "gnx/subtable.h"
#include "gnxgeo/text_label_position.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

struct TDrawn {
  int id;
  CGeoTools* tools;
  bool label;
  CAnyProjection* from;  // the parameters' object projection
};

// A point that logs who drew or labelled it, and with which tool set; registered, so
// that the layer takes it for a geometry.
class CLoggedPoint : public CGeoPoint {
 public:
  CLoggedPoint() = default;
  CLoggedPoint(int id, std::vector<TDrawn>* log) : CGeoPoint(static_cast<TCoord>(id * 10), 0), m_Id(id), m_Log(log) {}
  bool DoPaint(CCanvas*, TDrawParams* params) override {
    if (m_Log) m_Log->push_back({m_Id, params->m_Tools, false, params->m_SrcProjection});
    return true;
  }
  bool DoSignByObject(CCanvas*, CString&, TDrawParams* params) override {
    if (m_Log) m_Log->push_back({m_Id, params->m_Tools, true, params->m_SrcProjection});
    return true;
  }

 private:
  int m_Id = -1;
  std::vector<TDrawn>* m_Log = nullptr;
};

constexpr const char16_t* kLoggedPointText =
    u"<class name='CLoggedPoint' title='Logged point' description='a point' package='test' module='test' "
    u"platform='' version='1.0.0'> <public> <parent name='CGeoPoint'/> </public> </class>";

// A scaler whose ratio is set outright; one pixel is one map unit.
class TestScaler : public CScaler {
 public:
  void SetRatio(int32_t ratio) {
    m_UsePrinterScaleFactor = true;
    m_PrinterScaleFactor = ratio;
    m_ScreenToVisible = 1.0;
  }
};

void SetRange(CGeoTools* tools, int32_t kind, int32_t min, int32_t max) {
  CGeoTool* tool = tools->GetTool(kind, true);
  tool->SetMinScale(min, tools);
  tool->SetMaxScale(max, tools);
}

class LayerViewTest : public LayerFixture {
 protected:
  // Twelve logged points on y = 0 at x = 0, 10, ... 110 in the layer ROADS, shown by a
  // visible, labelled view P whose point and inscription tools cover ratios 10..100.
  void SetUp() override {
    LayerFixture::SetUp();
    CClass::Register(new CFactory<CLoggedPoint>, CString(kLoggedPointText));
    m_Names = {{nullptr, "none"}};
    m_Layer = NewLayer();
    *m_Layer->GetName() = u"ROADS";
    for (int i = 0; i < 12; ++i) m_Layer->AppendRecord(Record(new CLoggedPoint(i, &m_Log), u"p"));
    m_Layer->SetGeoIndex();
    m_View = View(m_Layer);
    m_Names[m_View->GetTools()] = "P";
    m_Canvas.m_Scaler = &m_Scaler;
    m_Scaler.SetRatio(50);
  }
  CLayerView* View(CTable* layer) {
    CLayerView* view = Keep(new CLayerView);
    view->SetLayer(layer);
    SetRange(view->GetTools(), CGeoTools::kPoint, 10, 100);
    SetRange(view->GetTools(), CGeoTools::kInscription, 10, 100);
    view->SetVisible(true);
    view->SetAutoSign(true);
    return view;
  }
  // A subtable of owner over the given base positions.
  CSubtable* Subtable(CTable* owner, std::vector<uint32_t> positions) {
    CFilter* filter = owner->CreateFilter(false);
    for (uint32_t p : positions) filter->GetBitset().SetBit(p, true);
    filter->ResetIndex();
    return Keep(owner->CreateSubtable(filter, true));
  }
  // Sublayer views A over 0, 1, 10 and B over 3, 4, 5, with C over 4 below B.
  void MakeSublayers() {
    m_A = m_View->CreateSublayer(Subtable(m_Layer, {0, 1, 10}));
    CSubtable* b = Subtable(m_Layer, {3, 4, 5});
    m_B = m_View->CreateSublayer(b);
    m_C = m_B->CreateSublayer(Subtable(b, {4}));
    ASSERT_TRUE(m_A && m_B && m_C);
    m_Names = {{m_View->GetTools(), "P"}, {m_A->GetTools(), "A"}, {m_B->GetTools(), "B"}, {m_C->GetTools(), "C"}};
  }
  // The log as "A0,1 C4 P2,6": runs of one tool set in drawing order, each run's
  // records in ascending order (a layer may take them from its R-tree in any order).
  std::string Log(bool labels) {
    std::vector<std::pair<std::string, std::vector<int>>> runs;
    for (const TDrawn& d : m_Log) {
      if (d.label != labels) continue;
      const std::string who = m_Names.count(d.tools) ? m_Names[d.tools] : "?";
      if (runs.empty() || runs.back().first != who) runs.push_back({who, {}});
      runs.back().second.push_back(d.id);
    }
    std::string s;
    for (auto& [who, ids] : runs) {
      std::sort(ids.begin(), ids.end());
      s += (s.empty() ? "" : " ") + who;
      for (size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
    }
    return s;
  }

  std::vector<TDrawn> m_Log;
  TestScaler m_Scaler;
  CLayer* m_Layer = nullptr;
  CLayerView* m_View = nullptr;
  CLayerView *m_A = nullptr, *m_B = nullptr, *m_C = nullptr;
  std::map<CGeoTools*, std::string> m_Names;
};

TEST_F(LayerViewTest, APassDrawsEachRecordOnceWithTheToolsOfTheViewThatOwnsIt) {
  MakeSublayers();
  CPtr<CRect> view(new CRect(-5, -5, 75, 5));  // records 0 .. 7
  const struct {
    const char* change;  // what differs from all visible, in range, a part of the map
    bool wholeMap;
    const char* drawn;
  } cases[] = {
      {"", true, "A0,1,10 C4 B3,5 P2,6,7,8,9,11"},
      {"", false, "A0,1 C4 B3,5 P2,6,7"},
      {"A hidden", false, "C4 B3,5 P0,1,2,6,7"},
      {"A out of range", false, "C4 B3,5 P0,1,2,6,7"},
      {"B hidden", false, "A0,1 C4 P2,3,5,6,7"},
      {"P hidden", false, "A0,1 C4 B3,5"},
      {"P out of range", false, "A0,1 C4 B3,5"},
  };
  for (const auto& c : cases) {
    const std::string change = c.change;
    m_A->SetVisible(change != "A hidden");
    m_B->SetVisible(change != "B hidden");
    m_View->SetVisible(change != "P hidden");
    SetRange(m_A->GetTools(), CGeoTools::kPoint, change == "A out of range" ? 60 : 10, 100);
    SetRange(m_View->GetTools(), CGeoTools::kPoint, change == "P out of range" ? 60 : 10, 100);
    m_Log.clear();
    TDrawParams params;
    params.m_Rect = view.Get();
    params.m_WholeMap = c.wholeMap;
    EXPECT_TRUE(m_View->DoPaint(nullptr, &params)) << c.change;
    EXPECT_EQ(Log(false), c.drawn) << c.change << " whole map " << c.wholeMap;
    EXPECT_EQ(params.m_PendingRecords, nullptr) << "the pass's own pending set is withdrawn";
  }
  // A pending set the caller supplies is used in place and stays: the sublayer views'
  // records leave it, and the view's own narrow it to those in view.
  SetRange(m_View->GetTools(), CGeoTools::kPoint, 10, 100);
  CBitset pending(12);
  pending.SetBits(true);
  TDrawParams params;
  params.m_Rect = view.Get();
  params.m_PendingRecords = &pending;
  m_Log.clear();
  m_View->DoPaint(nullptr, &params);
  EXPECT_EQ(params.m_PendingRecords, &pending);
  std::string left;
  for (uint32_t i = 0; i < 12; ++i)
    if (pending.GetBit(i)) left += std::to_string(i) + " ";
  EXPECT_EQ(left, "2 6 7 ");
}

TEST_F(LayerViewTest, LabelsComeInThePassOfTheirStyleAndReachBeyondTheView) {
  CTextLabelPosition placer;
  CPtr<CRect> view(new CRect(-5, -5, 75, 5));
  m_Canvas.m_CharWidth = 1;  // 24 "H" reach 24 map units: records 8 and 9 too
  const struct {
    bool sublayers;
    CInscriptionTool::TStyle style;
    bool automaticPass;
    bool answer;
    const char* labelled;
  } cases[] = {
      {false, CInscriptionTool::isAlongLine, false, true, "P0,1,2,3,4,5,6,7,8,9"},
      {false, CInscriptionTool::isAlongLine, true, false, ""},
      {false, CInscriptionTool::isAutomatic, false, false, ""},
      {false, CInscriptionTool::isAutomatic, true, true, "P0,1,2,3,4,5,6,7,8,9"},
      {true, CInscriptionTool::isAlongLine, false, true, "A0,1 C4 B3,5 P2,6,7,8,9"},
      {true, CInscriptionTool::isAutomatic, false, false, "A0,1 C4 B3,5"},
      // The sublayer views label beside lines: refused in the automatic pass, their
      // records fall back to the view.
      {true, CInscriptionTool::isAutomatic, true, true, "P0,1,2,3,4,5,6,7,8,9"},
  };
  for (const auto& c : cases) {
    if (c.sublayers && !m_A) {
      MakeSublayers();
      for (CLayerView* v : {m_A, m_B, m_C})
        v->GetTools()->GetInscriptionTool()->SetStyle(CInscriptionTool::isAlongLine);
    }
    m_View->GetTools()->GetInscriptionTool()->SetStyle(c.style);
    m_Log.clear();
    m_Scaler.SetAddAngleToFontAngle(false);
    TDrawParams params;
    params.m_Rect = view.Get();
    params.m_LabelPosition = c.automaticPass ? &placer : nullptr;
    EXPECT_EQ(m_View->DoSign(nullptr, &params), c.answer) << c.sublayers << c.style << c.automaticPass;
    EXPECT_EQ(Log(true), c.labelled) << c.sublayers << c.style << c.automaticPass;
    EXPECT_EQ(params.m_PendingRecords, nullptr) << "withdrawn on the early way out too";
    if (c.sublayers && c.answer) {
      EXPECT_TRUE(m_Scaler.GetAddAngleToFontAngle());
    }
  }
  EXPECT_EQ(Log(false), "") << "labels draw no geometry";
}

TEST_F(LayerViewTest, RangeVisibilityAndInscriptionGateTheLayer) {
  // Without sublayer views, and with an array of them that is empty.
  for (bool emptyArray : {false, true}) {
    if (emptyArray) m_View->GetSublayers()->GetCount();  // the array made, empty
    const struct {
      int32_t ratio;
      bool visible;
      bool painted;
    } cases[] = {{10, true, true}, {100, true, true}, {9, true, false}, {101, true, false},
                 {0, true, false}, {50, false, false}};
    for (const auto& c : cases) {
      m_Scaler.SetRatio(c.ratio);
      m_View->SetVisible(c.visible);
      m_Log.clear();
      TDrawParams params;
      params.m_WholeMap = true;
      EXPECT_EQ(m_View->DoPaint(nullptr, &params), c.painted) << c.ratio << c.visible << emptyArray;
      EXPECT_EQ(m_Log.size(), c.painted ? 12u : 0u) << c.ratio << c.visible << emptyArray;
      EXPECT_EQ(params.m_Tools, c.visible ? m_View->GetTools() : nullptr) << c.ratio;
    }
  }
  // The sublayer passes do not refuse ratio 0: a range that takes it in draws.
  m_View->SetVisible(true);
  m_Scaler.SetRatio(0);
  SetRange(m_View->GetTools(), CGeoTools::kPoint, 0, 100);
  TDrawParams params;
  params.m_WholeMap = true;
  m_Log.clear();
  EXPECT_TRUE(m_View->PaintSublayers(nullptr, &params));
  EXPECT_EQ(m_Log.size(), 12u);
  // A view without an inscription tool is not labelled, and gains none.
  m_Scaler.SetRatio(50);
  m_View->GetTools()->RemoveTools(CGeoTools::kInscription);
  EXPECT_FALSE(m_View->DoSign(nullptr, &params));
  EXPECT_TRUE(m_View->SignSublayers(nullptr, &params));
  EXPECT_FALSE(m_View->GetTools()->GetInscriptionToolRef().IsExist());
  // No layer: nothing to draw or select.
  CLayerView* empty = Keep(new CLayerView);
  empty->SetVisible(true);
  EXPECT_FALSE(empty->DoPaint(nullptr, &params));
  EXPECT_TRUE(empty->PaintSublayers(nullptr, &params));
  CPtr<CFilter> none(m_Layer->CreateFilter(false));
  CPtr<CRect> all(new CRect(-1000, -1000, 1000, 1000));
  EXPECT_FALSE(empty->SelectByRect(all.Get(), none.Get(), CQueryContext::opIntersect));
}

TEST_F(LayerViewTest, SublayerViewsAreNamedInOrderAndLoseTheFieldsTheirSubtableLacks) {
  m_View->SetType(0x81);
  CSubtable* named = Subtable(m_Layer, {0, 1});
  CSubtable* bare = Subtable(m_Layer, {2, 3});
  bare->GetFields(false)->Remove(bare->GetField(u"m_Name"));
  ASSERT_EQ(bare->GetField(u"m_Name"), nullptr);
  EXPECT_EQ(m_View->CreateSublayer(nullptr), nullptr);
  EXPECT_FALSE(m_View->GetSublayers().IsExist()) << "a null subtable changes nothing";
  const struct {
    CSubtable* subtable;
    const char16_t* name;
    bool hasName;
  } cases[] = {{named, u"ROADS0", true}, {bare, u"ROADS1", false}};
  for (const auto& c : cases) {
    CLayerView* view = m_View->CreateSublayer(c.subtable);
    ASSERT_NE(view, nullptr);
    auto* sublayer = dynamic_cast<CSublayer*>(view->GetLayer());
    ASSERT_NE(sublayer, nullptr);
    EXPECT_TRUE(sublayer->GetName()->IsEqual(c.name, true)) << platform::ToUtf8(c.name);
    EXPECT_EQ(sublayer->GetSubtable(), c.subtable);
    EXPECT_EQ(sublayer->GetField(u"m_Name") != nullptr, c.hasName) << platform::ToUtf8(c.name);
    bool entry = false;
    for (uint32_t i = 0; i < view->GetFields()->GetCount(); ++i)
      entry = entry || view->GetFields()->GetAt(i)->GetFieldName().IsEqual(u"m_Name", false);
    EXPECT_EQ(entry, c.hasName) << platform::ToUtf8(c.name);
    EXPECT_NE(sublayer->GetGeoIndex(), nullptr) << "the layer has an R-tree";
    EXPECT_EQ(view->GetFlags(), static_cast<int32_t>(0x81000009));
    EXPECT_EQ(view->GetTools()->GetMinScale(), 10);
    EXPECT_NE(view->GetTools(), m_View->GetTools());
  }
  EXPECT_NE(m_Layer->GetField(u"m_Name"), nullptr) << "the record class keeps its fields";
  EXPECT_EQ(m_View->GetSublayers()->GetCount(), 2u);
}

TEST_F(LayerViewTest, ClonesCopyTheViewAndDeepOnesTheSublayerViewsAfterTheTargetsOwn) {
  MakeSublayers();
  m_View->SetAlias(CString(u"Roads"), -1);
  const struct {
    bool deep;
    bool filledTarget;
    const char* sublayers;  // the target's sublayer tables afterwards
  } cases[] = {
      {true, false, "ROADS0 ROADS1"},
      {true, true, "OTHER0 ROADS0 ROADS1"},
      {false, false, ""},
      {false, true, "OTHER0"},
  };
  for (const auto& c : cases) {
    CLayerView* target = Keep(new CLayerView);
    if (c.filledTarget) {
      CLayer* other = NewLayer();
      *other->GetName() = u"OTHER";
      CLayerView* otherView = View(other);
      otherView->CreateSublayer(Subtable(other, {}));
      target->GetSublayers()->Append(otherView->GetSublayers()->GetAt(0));
    }
    EXPECT_EQ(m_View->Clone(target, c.deep), target);
    std::string names;
    if (target->GetSublayers().IsExist())
      for (uint32_t i = 0; i < target->GetSublayers()->GetCount(); ++i)
        names += (names.empty() ? "" : " ") +
                 platform::ToUtf8(target->GetSublayers()->GetAt(i)->GetTable()->GetName()->GetBuffer());
    EXPECT_EQ(names, c.sublayers) << c.deep << c.filledTarget;
    EXPECT_EQ(target->GetLayer(), m_Layer);
    EXPECT_EQ(target->GetFlags(), m_View->GetFlags());
    EXPECT_EQ(target->GetTools()->GetMaxScale(), 100);
    CString alias;
    target->GetAlias(alias, -1);
    EXPECT_TRUE(alias.IsEqual(u"Roads", true));
    if (c.deep && !c.filledTarget) {
      CLayerView* b = target->GetSublayers()->GetAt(1);
      EXPECT_NE(b, m_B) << "the views are copied";
      EXPECT_EQ(b->GetLayer(), m_B->GetLayer()) << "the sublayers are shared";
      ASSERT_TRUE(b->GetSublayers().IsExist());
      EXPECT_EQ(b->GetSublayers()->GetAt(0)->GetLayer(), m_C->GetLayer()) << "and the copy is deep";
    }
  }
  EXPECT_EQ(m_View->Clone(m_View, true), m_View);
  CLayerView* fresh = static_cast<CLayerView*>(Keep(m_View->Clone(nullptr)));
  EXPECT_EQ(fresh->GetSublayers()->GetCount(), 2u);
  // A foreign target is refused before anything is copied.
  CPtr<CObjectView> foreign(new CObjectView);
  try {
    m_View->Clone(foreign.Get(), true);
    ADD_FAILURE() << "no exception";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 1018);
  }
  EXPECT_FALSE(foreign->GetTools().IsExist());
}

TEST_F(LayerViewTest, SublayersAreFoundFromTheLastByTableNameOrAlias) {
  EXPECT_EQ(m_View->FindSublayer(u"ROADS0", false), nullptr) << "no sublayers";
  MakeSublayers();  // A = ROADS0, B = ROADS1 and below it C = ROADS10
  CLayerView* twin = m_View->CreateSublayer(Subtable(m_Layer, {6}));  // ROADS2
  *twin->GetTable()->GetName() = u"ROADS0";
  m_A->SetAlias(CString(u"Motorways"), -1);
  m_C->SetAlias(CString(u"Motorways"), -1);
  const struct {
    const char16_t* name;
    bool byAlias;
    CLayerView* found;
  } cases[] = {{u"roads0", false, twin},      {u"ROADS10", false, m_C}, {u"ROADS1", false, m_B},
               {u"motorways", true, m_C},     {u"ROADS1", true, nullptr}, {u"Motorways", false, nullptr},
               {u"ROADS", false, nullptr}};
  for (const auto& c : cases)
    EXPECT_EQ(m_View->FindSublayer(c.name, c.byAlias), c.found) << platform::ToUtf8(c.name) << c.byAlias;
}

TEST_F(LayerViewTest, FlagsTypeAndPresentation) {
  CLayerView* view = Keep(new CLayerView);
  view->SetVisible(true);
  view->SetAutoSign(true);
  view->SetType(0x81);
  EXPECT_EQ(view->GetFlags(), static_cast<int32_t>(0x81000009));
  EXPECT_LT(view->GetFlags(), 0);
  EXPECT_EQ(view->GetType(), 0x81);
  view->SetVisible(false);
  view->SetActive(true);
  view->SetReadOnly(true);
  EXPECT_EQ(view->GetFlags(), static_cast<int32_t>(0x8100002A));
  EXPECT_TRUE(view->IsActive() && view->IsAutoSign() && !view->IsVisible());
  // Presentation goes both ways through the object view's tool set.
  CPtr<CObjectView> object(new CObjectView);
  view->ImportPresentation(object.Get());
  EXPECT_EQ(view->GetTools()->GetMaxScale(), 0) << "an object view without tools changes nothing";
  m_View->ExportPresentation(object.Get());
  ASSERT_TRUE(object->GetTools().IsExist());
  EXPECT_EQ(object->GetTools()->GetMaxScale(), 100);
  view->ImportPresentation(object.Get());
  EXPECT_EQ(view->GetTools()->GetMinScale(), 10);
  EXPECT_TRUE(view->GetTools()->GetInscriptionToolRef().IsExist());
}

TEST_F(LayerViewTest, PointSelectionsReachAsFarAsTheTools) {
  m_Canvas.m_Scaler = nullptr;  // the tools' reach in pixels
  CPtr<CPoint> near(new CPoint(0, 5));
  CPtr<CFilter> found(m_Layer->CreateFilter(false));
  EXPECT_FALSE(m_View->SelectByPoint(near.Get(), found.Get(), 0, nullptr)) << "tools without reach";
  m_View->GetTools()->GetAreaTool()->GetPen()->SetWidth(8);  // 8 / 2 + 1 = 5
  EXPECT_EQ(m_View->GetTools()->GetExtraWidth(nullptr, -1), 5u);
  EXPECT_TRUE(m_View->SelectByPoint(near.Get(), found.Get(), 0, nullptr));
  EXPECT_EQ(found->GetCount(), 1u);
}

TEST_F(LayerViewTest, StoredFormIsTheTableViewSublayersToolsAndReservedBytes) {
  m_View->SetType(0x81);
  CStream out;
  ASSERT_TRUE(m_View->ObjectToBuffer(&out));
  CStream tools;
  m_View->GetTools()->ObjectToBuffer(&tools);
  ASSERT_EQ(out.GetSize(), 44u + 8 + tools.GetSize() + 8);
  EXPECT_EQ(m_View->GetPreferredSize(), m_View->GetTools()->GetPreferredSize() + 16 + 48);
  const auto* p = static_cast<const uint8_t*>(out.GetBuffer());
  std::vector<uint8_t> bytes(p, p + out.GetSize());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 36), (std::vector<uint8_t>{9, 0, 0, 0x81}));
  const auto* t = static_cast<const uint8_t*>(tools.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 52, bytes.begin() + 52 + tools.GetSize()),
            std::vector<uint8_t>(t, t + tools.GetSize()));
  // The reserved bytes are carried as they are.
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<uint8_t>(i + 1);
  CLayerView* back = Keep(new CLayerView);
  CStream in;
  in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in.Seek(0);
  ASSERT_TRUE(back->ObjectFromBuffer(&in));
  EXPECT_EQ(back->GetFlags(), static_cast<int32_t>(0x81000009));
  EXPECT_EQ(back->GetTools()->GetMaxScale(), 100);
  CStream again;
  back->ObjectToBuffer(&again);
  const auto* a = static_cast<const uint8_t*>(again.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(a, a + again.GetSize()), bytes);
  // A form cut short fails and leaves the view as it was.
  for (uint32_t n = 0; n < bytes.size(); n += 5) {
    CStream cut;
    if (n) cut.Write(bytes.data(), n);
    cut.Seek(0);
    CLayerView* view = Keep(new CLayerView);
    view->SetVisible(true);
    EXPECT_FALSE(view->ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(view->GetFlags(), 1) << n;
  }
}


// --- views of a layer kept in a projection of its own ---

class LayerViewExTest : public LayerViewTest {
 protected:
  // Map coordinates become layer coordinates through the map projection's affine
  // conversion (the layer projection's own is the identity from geographic values).
  CLayerViewEx* ViewEx(CAnyProjection* layer, CAnyProjection* map) {
    CLayerViewEx* view = Keep(new CLayerViewEx);
    view->SetLayer(m_Layer);
    SetRange(view->GetTools(), CGeoTools::kPoint, 10, 100);
    view->SetVisible(true);
    if (layer) view->GetLayerProjection() = layer;
    if (map) view->GetMapProjection() = map;
    m_Names[view->GetTools()] = "X";
    return view;
  }
  std::string Ids(bool labels = false) {
    std::vector<int> ids;
    for (const TDrawn& d : m_Log)
      if (d.label == labels) ids.push_back(d.id);
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (int id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
    return s;
  }
  void SetUp() override {
    LayerViewTest::SetUp();
    m_Plain = Keep(new AffineProjection(1, 0, 0));
    m_Twice = Keep(new AffineProjection(2, 0, 0));      // layer = 2 x map
    m_Shifted = Keep(new AffineProjection(1, 100, 0));  // layer = map + 100
  }
  CAnyProjection *m_Plain = nullptr, *m_Twice = nullptr, *m_Shifted = nullptr;
};

TEST_F(LayerViewExTest, PassesConvertTheQueryAndCarryBothProjectionsOnARecordOfTheirOwn) {
  CPtr<CRect> view(new CRect(-5, -5, 35, 5));
  const struct {
    const char* name;
    CAnyProjection *layer, *map;
    const char* drawn;
    bool projected;
  } cases[] = {
      {"plain", nullptr, nullptr, "0,1,2,3", false},
      {"layer projection only", m_Plain, nullptr, "0,1,2,3", false},
      {"map projection only", nullptr, m_Twice, "0,1,2,3", false},
      {"one projection for both", m_Twice, m_Twice, "0,1,2,3", false},
      {"scaled", m_Plain, m_Twice, "0,1,2,3,4,5,6,7", true},
  };
  for (const auto& c : cases) {
    CLayerViewEx* ex = ViewEx(c.layer, c.map);
    EXPECT_EQ(ex->IsProjected(), c.projected) << c.name;
    TDrawParams params;
    params.m_Rect = view.Get();
    m_Log.clear();
    EXPECT_TRUE(ex->DoPaint(nullptr, &params)) << c.name;
    EXPECT_EQ(Ids(), c.drawn) << c.name;
    for (const TDrawn& d : m_Log) EXPECT_EQ(d.from, c.projected ? c.layer : nullptr) << c.name;
    // A plain view's pass leaves its tools in the caller's record; a projected one
    // works on its own record and leaves the caller's as it was.
    EXPECT_EQ(params.m_Tools, c.projected ? nullptr : ex->GetTools()) << c.name;
    EXPECT_EQ(params.m_Rect, view.Get());
    EXPECT_EQ(params.m_SrcProjection, nullptr);
  }
  // Without parameters a default record still carries both projections.
  CLayerViewEx* ex = ViewEx(m_Plain, m_Twice);
  m_Log.clear();
  ex->DoPaint(nullptr, nullptr);
  ASSERT_FALSE(m_Log.empty());
  for (const TDrawn& d : m_Log) EXPECT_EQ(d.from, m_Plain);
  // With sublayer views the pass's own selection gets the rectangle converted once:
  // (-10, -10, 70, 10) takes in records 0 .. 7, of which A has 0 and 1.
  CLayerView* a = ex->CreateSublayer(Subtable(m_Layer, {0, 1, 10}));
  ASSERT_NE(a, nullptr);
  m_Names[a->GetTools()] = "A";
  TDrawParams params;
  params.m_Rect = view.Get();
  m_Log.clear();
  ex->DoPaint(nullptr, &params);
  EXPECT_EQ(Log(false), "A0,1 X2,3,4,5,6,7");
  EXPECT_EQ(params.m_PendingRecords, nullptr);
}

TEST_F(LayerViewExTest, SelectionsArriveInMapCoordinates) {
  m_Canvas.m_Scaler = nullptr;
  auto* odd = static_cast<CGeoPoint*>(Keep(new CGeoPoint(11, -11)));
  m_Layer->AppendRecord(Record(odd, u"odd"));  // record 12
  CAnyProjection* halves = Keep(new AffineProjection(1, 0.5, -0.5));
  const struct {
    const char* name;
    CAnyProjection* map;  // the layer projection is the plain one
    TCoord x, y;
    int32_t tolerance;
    uint32_t found;
  } points[] = {
      {"unprojected (10, -10) misses (11, -11)", nullptr, 10, -10, 0, 0},
      {"(10.5, -10.5) rounds away from zero", halves, 10, -10, 0, 1},
      {"tolerance 3 scaled by 2 reaches 6", m_Twice, 5, 3, 3, 1},
      {"unscaled tolerance 3 misses 6", m_Plain, 10, 6, 3, 0},
      {"a shift moves the point", m_Shifted, -90, 3, 3, 1},
      {"but not the tolerance", m_Shifted, -90, 10, 3, 0},
  };
  for (const auto& c : points) {
    CLayerViewEx* ex = ViewEx(m_Plain, c.map);
    CPtr<CPoint> point(new CPoint(c.x, c.y));
    CPtr<CFilter> found(m_Layer->CreateFilter(false));
    ex->SelectByPoint(point.Get(), found.Get(), c.tolerance, nullptr);
    EXPECT_EQ(found->GetCount(), c.found) << c.name;
  }
  // Rectangles and polygons: (0, -1, 10, 1) is (0, -2, 20, 2) in the layer.
  for (CAnyProjection* map : {static_cast<CAnyProjection*>(nullptr), m_Twice}) {
    CLayerViewEx* ex = ViewEx(m_Plain, map);
    CPtr<CRect> rect(new CRect(0, -1, 10, 1));
    CPtr<CPolygon> square(MapSquare(0, -1, 10, 1));
    CPtr<CFilter> byRect(m_Layer->CreateFilter(false)), byPolygon(m_Layer->CreateFilter(false));
    ex->SelectByRect(rect.Get(), byRect.Get(), CQueryContext::opIntersect);
    ex->SelectByPolygon(square.Get(), byPolygon.Get(), CQueryContext::opIntersect);
    EXPECT_EQ(byRect->GetCount(), map ? 3u : 2u);
    EXPECT_EQ(byPolygon->GetCount(), map ? 3u : 2u);
  }
}

TEST_F(LayerViewExTest, ConvertingTheLayerOnceLeavesTheViewUnconverted) {
  CLayerViewEx* ex = ViewEx(m_Twice, nullptr);
  CAnyPtr hold;
  auto* point = static_cast<CGeoPoint*>(m_Layer->GeometryOf(m_Layer->GetRecord(1), hold));
  ASSERT_NE(point, nullptr);
  ex->ConvertToProjection(m_Plain);  // from the layer projection: x = 2 x 10
  EXPECT_EQ(point->GetX(), 20);
  EXPECT_EQ(ex->GetMapProjection().Get(), m_Plain);
  EXPECT_EQ(ex->GetLayerProjection().Get(), m_Plain) << "the geometry is in the map projection now";
  EXPECT_FALSE(ex->IsProjected());
  // The layer's tree follows: records are found at their new places, the last one
  // (220, 0) outside every rectangle the tree held before, and nothing is found at a
  // place only the old coordinates had.
  for (const auto& [x, found] : {std::pair{20, "1"}, std::pair{220, "11"}, std::pair{110, ""}, std::pair{10, ""}}) {
    CPtr<CRect> near(new CRect(x - 2, -2, x + 2, 2));
    CPtr<CFilter> hits(m_Layer->CreateFilter(false));
    m_Layer->SelectByRect(near.Get(), hits.Get(), CQueryContext::opIntersect);
    std::string bits;
    for (uint32_t i = 0, n = 0; hits->GetBitset().FindNext(true, i, n); i = n + 1)
      bits += (bits.empty() ? "" : ",") + std::to_string(n);
    EXPECT_EQ(bits, found) << "at x = " << x;
  }
  ex->ConvertToProjection(m_Plain);
  EXPECT_EQ(point->GetX(), 20) << "the projection already set changes nothing";
  // Without a layer the map projection is set all the same.
  CLayerViewEx* bare = Keep(new CLayerViewEx);
  bare->ConvertToProjection(m_Twice);
  EXPECT_EQ(bare->GetMapProjection().Get(), m_Twice);
}

TEST_F(LayerViewExTest, ProjectionsTravelWithThePresentationAndAreStoredFirstButNotCloned) {
  CPtr<CObjectView> object(new CObjectView);
  object->GetObjectProjection() = m_Twice;
  CLayerViewEx* ex = ViewEx(nullptr, m_Plain);
  ex->ImportPresentation(object.Get());
  EXPECT_EQ(ex->GetLayerProjection().Get(), m_Twice);
  EXPECT_EQ(ex->GetMapProjection().Get(), m_Plain) << "a projection the object view lacks stays";
  CPtr<CObjectView> target(new CObjectView);
  ex->ExportPresentation(target.Get());
  EXPECT_EQ(target->GetObjectProjection().Get(), m_Twice);
  EXPECT_EQ(target->GetMapProjection().Get(), m_Plain);
  EXPECT_EQ(target->GetTools()->GetMaxScale(), 100);
  // Clones are layer views without projections.
  EXPECT_EQ(dynamic_cast<CLayerViewEx*>(Keep(ex->Clone(nullptr))), nullptr);
  CLayerViewEx* into = Keep(new CLayerViewEx);
  ex->Clone(into);
  EXPECT_FALSE(into->GetLayerProjection().IsExist() || into->GetMapProjection().IsExist());
  EXPECT_EQ(into->GetLayer(), m_Layer);
  // Stored form: the two references, then the layer view's own form.
  CLayerViewEx* stored = Keep(new CLayerViewEx);
  stored->SetVisible(true);
  CStream out, part;
  ASSERT_TRUE(stored->ObjectToBuffer(&out));
  stored->CLayerView::ObjectToBuffer(&part);
  ASSERT_EQ(out.GetSize(), part.GetSize() + 16);
  EXPECT_EQ(stored->GetPreferredSize(), Keep(new CLayerView)->GetPreferredSize() + 16);
  const auto* o = static_cast<const uint8_t*>(out.GetBuffer());
  const auto* q = static_cast<const uint8_t*>(part.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(o, o + 16), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(std::vector<uint8_t>(o + 16, o + out.GetSize()), std::vector<uint8_t>(q, q + part.GetSize()));
  for (uint32_t n = 0; n < out.GetSize(); n += 6) {
    CStream cut;
    if (n) cut.Write(o, n);
    cut.Seek(0);
    EXPECT_FALSE(ex->ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(ex->GetLayerProjection().Get(), m_Twice) << n;
  }
}

}  // namespace
}  // namespace gnx::testing
