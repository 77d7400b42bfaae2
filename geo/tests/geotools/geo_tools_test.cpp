// Drawing tools: scale ranges, the set's selection, widening and canvas loads, copies
// between tools and sets, and the stored forms.
#include <algorithm>
#include <functional>
#include <typeinfo>
#include <vector>

#include "geo_fixture.h"
#include "gnx/stream.h"
#include "gnx/string_table.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/pen.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

using T = CGeoTools;

std::vector<uint8_t> Bytes(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + stream.GetSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> Stored(CAnyObject* object) {
  CStream stream;
  EXPECT_TRUE(object->ObjectToBuffer(&stream));
  return Bytes(stream);
}

bool Load(CAnyObject* object, const std::vector<uint8_t>& bytes) {
  CStream stream;
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream.Seek(0);
  return object->ObjectFromBuffer(&stream);
}

// A picture of a given size (the graphics library's bitmaps measure their pixels).
class SizedBitmap : public CBitmap {
 public:
  SizedBitmap(int32_t w, int32_t h) : m_W(w), m_H(h) {}
  void GetSize(int32_t& w, int32_t& h) override {
    w = m_W;
    h = m_H;
  }
  int32_t m_W, m_H;
};

void Range(CGeoTool* tool, int32_t min, int32_t max) {
  tool->SetMinScale(min, nullptr);
  tool->SetMaxScale(max, nullptr);
}

class GeoToolsTest : public GeoTest {
 protected:
  // A canvas without a device whose scaler makes one pixel ten map units.
  CCanvas* ScaledCanvas() {
    auto* canvas = new CCanvas;
    canvas->SetScaler(new StubScaler(10));
    return canvas;
  }
};

TEST_F(GeoToolsTest, ScaleRangesIncludeBothEnds) {
  auto* tools = new CGeoTools;
  tools->CreateTools(-1);
  EXPECT_EQ(tools->DefinePrimitivesInRange(0), 0x1FC00u) << "new tools are in range at 0 only";
  EXPECT_EQ(tools->DefinePrimitivesInRange(1), 0u);
  EXPECT_EQ(tools->DefinePrimitivesInRange(-1), 0u);

  Range(tools->GetTool(T::kLine, false), 100, 5000);
  Range(tools->GetTool(T::kArea, false), -20, -10);
  const struct {
    int32_t ratio;
    uint32_t kinds;  // besides the tools still at 0..0
  } cases[] = {{99, 0}, {100, 0x800}, {5000, 0x800}, {5001, 0}, {-20, 0x400}, {-10, 0x400}, {-9, 0}};
  for (const auto& c : cases) EXPECT_EQ(tools->DefinePrimitivesInRange(c.ratio), c.kinds) << c.ratio;
}

TEST_F(GeoToolsTest, CommonRangeLeavesOutTheInscriptionAndEmptyRanges) {
  struct Limits {
    int32_t kind, min, max;
  };
  const struct {
    std::vector<Limits> tools;
    int32_t min, max;  // from a set range of 1..2
  } cases[] = {
      {{{T::kArea, 10, 100}, {T::kLine, 50, 500}}, 10, 500},
      {{{T::kArea, 10, 100}, {T::kLine, 50, 500}, {T::kInscription, 0, 100000}}, 10, 500},
      {{{T::kArea, 10, 100}, {T::kPoint, 70, 70}}, 10, 100},
      {{{T::kLabel, -30, -5}}, -30, 0},  // the maximum starts at 0
      {{{T::kLine, 70, 70}, {T::kInscription, 0, 9}}, 1, 2},
      {{}, 1, 2},
  };
  for (const auto& c : cases) {
    auto* tools = new CGeoTools;
    Range(tools, 1, 2);
    for (const Limits& l : c.tools) Range(tools->GetTool(l.kind, true), l.min, l.max);
    tools->CalculateScaleRange();
    EXPECT_EQ(tools->GetMinScale(), c.min) << c.tools.size();
    EXPECT_EQ(tools->GetMaxScale(), c.max) << c.tools.size();
  }

  // A range that nothing makes is not recorded as a change.
  auto* idle = new CGeoTools;
  MarkStored(idle);
  RecordingTransaction& t = BeginRecording();
  idle->CalculateScaleRange();
  EndRecording();
  EXPECT_FALSE(t.Recorded(idle));

  auto* tools = new CGeoTools;
  Range(tools->GetTool(T::kLine, true), 100, 500);
  tools->GetTool(T::kLine, false)->SetMinScale(100, tools);
  EXPECT_EQ(tools->GetMaxScale(), 0) << "an equal value does not recompute";
  tools->GetTool(T::kLine, false)->SetMinScale(120, tools);
  EXPECT_EQ(tools->GetMinScale(), 120);
  EXPECT_EQ(tools->GetMaxScale(), 500);
  EXPECT_EQ(tools->GetCommonMinScale(), 0) << "no inscription tool: its limits are 0";
  EXPECT_EQ(tools->GetCommonMaxScale(), 500);
  Range(tools->GetTool(T::kInscription, true), 200, 100000);
  EXPECT_EQ(tools->GetCommonMinScale(), 120);
  EXPECT_EQ(tools->GetCommonMaxScale(), 100000);
}

TEST_F(GeoToolsTest, GetToolTestsTheKindsInItsOrder) {
  const struct {
    int32_t present;  // kinds whose tools exist
    int32_t mask;
    int32_t found;  // kind of the tool answered, 0 for none
  } cases[] = {
      {T::kArea, 0x600, T::kArea},
      {T::kLabel | T::kPoint, T::kLabel | T::kPoint, T::kLabel},
      {T::kPoint, T::kLabel | T::kPoint, T::kPoint},
      {T::kInscription | T::kBoundImage, -1, T::kBoundImage},
      {-1, 0x3FF, 0},
      {-1, 0x20000, 0},
      {0, -1, 0},
  };
  for (const auto& c : cases) {
    auto* tools = new CGeoTools;
    tools->CreateTools(c.present);
    CGeoTool* tool = tools->GetTool(c.mask, false);
    EXPECT_EQ(tool ? tool->GetToolType() : 0, c.found) << std::hex << c.present << " " << c.mask;
  }
  auto* tools = new CGeoTools;
  EXPECT_EQ(tools->GetTool(0x100, true), nullptr);
  // With create the first kind of the mask decides, made when missing.
  tools->CreateTools(T::kPoint);
  CGeoTool* made = tools->GetTool(T::kLabel | T::kPoint, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(typeid(*made), typeid(CLabelTool));
  EXPECT_EQ(tools->GetTool(T::kLabel, false), made);

  // SetTool points every kind of the mask at the tool (a kind the tool is not of then
  // has none: its reference holds a tool of another kind); RemoveTools keeps the
  // directed point and the bound image.
  tools->CreateTools(-1);
  tools->RemoveTools(-1);
  EXPECT_EQ(tools->DefinePrimitivesInRange(0), static_cast<uint32_t>(T::kDirPoint | T::kBoundImage));
  auto* line = new CLineTool;
  auto* area = new CAreaTool;
  tools->SetTool(T::kLine | T::kArea, area);
  EXPECT_EQ(tools->GetTool(T::kArea, false), area);
  EXPECT_EQ(tools->GetTool(T::kLine, false), nullptr);
  tools->SetTool(T::kLine | T::kArea, line);
  EXPECT_EQ(tools->GetTool(T::kLine, false), line);
  EXPECT_EQ(tools->GetTool(T::kArea, false), nullptr);
  tools->SetTool(T::kArea, nullptr);
  EXPECT_EQ(tools->GetTool(T::kArea, false), nullptr);
  EXPECT_EQ(tools->GetLineTool(), line);
}

TEST_F(GeoToolsTest, ExtraWidthIsTheWidestReachInMapUnits) {
  struct Setup {
    int32_t lineWidth;  // -2: no line tool, -3: a line tool without a pen
    bool icon;          // a point tool with a 15 x 9 icon
    bool penlessArea;
    bool scaler;
    uint32_t expected;
  };
  const Setup cases[] = {
      {5, true, false, true, 80},     // max(ScreenToMap(3), ScreenToMap(8))
      {5, false, false, true, 30},
      {0, false, false, true, 10},    // a hairline still reaches one pixel
      {-3, false, true, true, 0},     // tools without pens reach nothing
      {5, true, false, false, 8},     // without a scaler: pixels
      {-1, true, false, false, 0x80000000u},  // the width is taken unsigned
  };
  for (const Setup& c : cases) {
    auto* tools = new CGeoTools;
    if (c.lineWidth >= -1) static_cast<CLineTool*>(tools->GetTool(T::kLine, true))->GetPen()->SetWidth(c.lineWidth);
    if (c.lineWidth == -3) tools->GetTool(T::kLine, true);
    if (c.icon) static_cast<CPointTool*>(tools->GetTool(T::kPoint, true))->SetIcon(new SizedBitmap(15, 9));
    if (c.penlessArea) tools->GetTool(T::kArea, true);
    CCanvas* canvas = c.scaler ? ScaledCanvas() : new CCanvas;
    EXPECT_EQ(tools->GetExtraWidth(canvas, -1), c.expected) << c.lineWidth << " " << c.icon;
  }
  // The mask limits the kinds asked; a bottom-up icon measures by its height's size.
  auto* tools = new CGeoTools;
  static_cast<CLineTool*>(tools->GetTool(T::kLine, true))->GetPen()->SetWidth(5);
  static_cast<CPointTool*>(tools->GetTool(T::kPoint, true))->SetIcon(new SizedBitmap(4, -21));
  EXPECT_EQ(tools->GetExtraWidth(nullptr, T::kLine), 3u);
  EXPECT_EQ(tools->GetExtraWidth(nullptr, T::kPoint), 11u);
}

TEST_F(GeoToolsTest, ExportToCanvasExLoadsOncePerRunAndDefaultsForMissingKinds) {
  auto* tools = new CGeoTools;
  CPen* pen = static_cast<CLineTool*>(tools->GetTool(T::kLine, true))->GetPen();
  pen->SetWidth(4);
  pen->SetColor(0x123456);
  auto* icon = new SizedBitmap(3, 3);
  static_cast<CPointTool*>(tools->GetTool(T::kPoint, true))->SetIcon(icon);
  CCanvas* canvas = new CCanvas;

  tools->ExportToCanvasEx(T::kLine, canvas);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 4);
  EXPECT_EQ(canvas->GetPen()->GetColor(), 0x123456);
  canvas->GetPen()->SetWidth(9);
  tools->ExportToCanvasEx(T::kLine, canvas);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 9) << "the same kind again loads nothing";
  tools->SetPrevToolType(0);
  tools->ExportToCanvasEx(T::kLine, canvas);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 4);

  tools->ExportToCanvasEx(T::kPoint, canvas);
  EXPECT_EQ(canvas->GetIcon(), icon);
  // Every kind of a mask the set has no tool for gets its defaults, and the icon goes.
  canvas->GetBrush()->SetColor(0x0000FF);
  canvas->GetFont()->SetHeight(40);
  canvas->GetBackground()->SetColor(0x00FF00);
  tools->ExportToCanvasEx(T::kArea | T::kLabel, canvas);
  EXPECT_EQ(canvas->GetIcon(), nullptr);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 1);
  EXPECT_EQ(canvas->GetPen()->GetColor(), 0);
  EXPECT_EQ(canvas->GetBrush()->GetColor(), 0xFFFFFF);
  EXPECT_EQ(canvas->GetBackground()->GetColor(), 0);
  CFont defaults;
  defaults.Default();
  EXPECT_EQ(canvas->GetFont()->GetHeight(), defaults.GetHeight());
  EXPECT_EQ(tools->GetPrevToolType(), T::kArea | T::kLabel);
}

TEST_F(GeoToolsTest, KindsLoadTheirOwnStylesAndReadNoMemberIntoBeing) {
  CCanvas* canvas = ScaledCanvas();
  auto* tools = new CGeoTools;
  // A label tool without a pen keeps the canvas pen; its font is the tool's.
  auto* label = static_cast<CLabelTool*>(tools->GetTool(T::kLabel, true));
  label->GetFont()->SetHeight(31);
  canvas->GetPen()->SetWidth(6);
  label->ExportToCanvas(canvas);
  EXPECT_EQ(canvas->GetFont()->GetHeight(), 31);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 6);
  EXPECT_FALSE(label->HasPen());

  // The inscription tool turns fonts with the map and writes on a clear background.
  auto* inscription = static_cast<CInscriptionTool*>(tools->GetTool(T::kInscription, true));
  canvas->GetBackground()->SetMode(1);
  inscription->ExportToCanvas(canvas);
  EXPECT_TRUE(canvas->GetScaler()->GetAddAngleToFontAngle());
  EXPECT_EQ(canvas->GetBackground()->GetMode(), 0);

  // An area tool without members loads default members and stays without them.
  auto* area = static_cast<CAreaTool*>(tools->GetTool(T::kArea, true));
  canvas->GetBrush()->SetColor(0x0000FF);
  canvas->GetBackground()->SetColor(0x00FF00);
  area->ExportToCanvas(canvas);
  EXPECT_EQ(canvas->GetPen()->GetWidth(), 1);
  EXPECT_EQ(canvas->GetBrush()->GetColor(), 0xFFFFFF);
  EXPECT_EQ(canvas->GetBackground()->GetColor(), 0x00FF00) << "a tool without a background keeps the canvas's";
  EXPECT_FALSE(area->HasPen());
  EXPECT_FALSE(area->HasBackground());
  EXPECT_EQ(Stored(area), std::vector<uint8_t>(32, 0));

  // Taking the style back from the canvas makes the members.
  area->ImportFromCanvas(canvas);
  EXPECT_EQ(area->GetBrush()->GetColor(), 0xFFFFFF);
  EXPECT_EQ(area->GetBackground()->GetColor(), 0x00FF00);

  auto* dir = static_cast<CDirPointTool*>(tools->GetTool(T::kDirPoint, true));
  dir->ExportToCanvas(canvas);
  EXPECT_EQ(canvas->GetVectIcon(), nullptr);
  EXPECT_FALSE(dir->HasIcon());
  auto* vector = new CGeoObject;
  canvas->SetVectIcon(vector);
  dir->ImportFromCanvas(canvas);
  EXPECT_EQ(dir->GetIcon(), vector);
  canvas->SetVectIcon(nullptr);
  tools->ExportToCanvasEx(T::kDirPoint, canvas);
  EXPECT_EQ(canvas->GetVectIcon(), vector);
}

TEST_F(GeoToolsTest, ImportFromToolsGivesCopiesOfExactlyTheSourcesKinds) {
  auto* source = new CGeoTools;
  auto* area = static_cast<CAreaTool*>(source->GetTool(T::kArea, true));
  area->GetPen()->SetWidth(3);
  area->GetBackground()->SetColor(0x445566);
  Range(area, 10, 100);
  auto* icon = new SizedBitmap(5, 5);
  static_cast<CPointTool*>(source->GetTool(T::kPoint, true))->SetIcon(icon);
  auto* inscription = static_cast<CInscriptionTool*>(source->GetTool(T::kInscription, true));
  inscription->SetStyle(CInscriptionTool::isBesideIcon);
  inscription->GetFont()->SetHeight(17);

  auto* target = new CGeoTools;
  CGeoTool* ownArea = target->GetTool(T::kArea, true);
  target->GetTool(T::kLabel, true);
  target->ImportFromTools(source);

  EXPECT_EQ(target->GetTool(T::kLabel, false), nullptr) << "a kind the source lacks goes";
  EXPECT_EQ(target->GetTool(T::kArea, false), ownArea) << "an existing tool is reused";
  auto* copied = static_cast<CAreaTool*>(ownArea);
  EXPECT_NE(copied->GetPen(), area->GetPen());
  EXPECT_EQ(copied->GetPen()->GetWidth(), 3);
  EXPECT_EQ(copied->GetBackground()->GetColor(), 0x445566);
  auto* point = target->GetTool(T::kPoint, false);
  ASSERT_NE(point, nullptr);
  EXPECT_NE(point, source->GetTool(T::kPoint, false));
  EXPECT_EQ(static_cast<CPointTool*>(point)->GetIcon(), icon);
  auto* words = static_cast<CInscriptionTool*>(target->GetTool(T::kInscription, false));
  ASSERT_NE(words, nullptr);
  EXPECT_NE(words, inscription);
  EXPECT_EQ(words->GetStyle(), CInscriptionTool::isBesideIcon);
  EXPECT_EQ(words->GetFont()->GetHeight(), 17);
  EXPECT_EQ(target->GetMinScale(), 10);
  EXPECT_EQ(target->GetMaxScale(), 100);
  EXPECT_EQ(target->DefinePrimitivesInRange(50), static_cast<uint32_t>(T::kArea));
}

TEST_F(GeoToolsTest, ClonesKeepTheToolsClassAndRefuseForeignTargets) {
  auto* line = new CLineTool;
  line->GetPen()->SetWidth(7);
  Range(line, 5, 50);
  CAnyObject* copy = line->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(typeid(*copy), typeid(CLineTool));
  auto* clone = static_cast<CLineTool*>(copy);
  EXPECT_EQ(clone->GetPen()->GetWidth(), 7);
  EXPECT_NE(clone->GetPen(), line->GetPen());
  EXPECT_EQ(clone->GetMaxScale(), 50);
  EXPECT_EQ(line->Clone(line), line);
  // Into another tool kind only the range travels.
  auto* area = new CAreaTool;
  EXPECT_EQ(line->Clone(area), area);
  EXPECT_EQ(area->GetMinScale(), 5);
  EXPECT_FALSE(area->HasPen());

  auto* tools = new CGeoTools;
  tools->SetTool(T::kLine, line);
  tools->CalculateScaleRange();
  auto* sets = static_cast<CGeoTools*>(tools->Clone(nullptr));
  ASSERT_NE(sets, nullptr);
  EXPECT_NE(sets->GetTool(T::kLine, false), line);
  EXPECT_EQ(static_cast<CLineTool*>(sets->GetTool(T::kLine, false))->GetPen()->GetWidth(), 7);
  EXPECT_EQ(sets->GetMaxScale(), 50);

  const std::function<void()> foreign[] = {
      [&] { line->Clone(new CGeoPoint); },
      [&] { tools->Clone(new CLineTool); },
      [&] { tools->Clone(new CGeoPoint); },
  };
  for (const auto& attempt : foreign) {
    try {
      attempt();
      ADD_FAILURE() << "no exception";
    } catch (const gnxsys::CException& e) {
      EXPECT_EQ(e.GetCode(), 1018);
      EXPECT_EQ(e.GetText()[0], u'\0');
    }
  }
}

TEST_F(GeoToolsTest, StoredFormsPutReferencesFirstAndFailWholeWhenCut) {
  // The base part of every case: min -2, max 0x1234.
  const std::vector<uint8_t> base = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0};
  const struct {
    std::function<CGeoTool*()> make;
    uint32_t references;
  } cases[] = {
      {[] { return new CGeoTool; }, 0},      {[] { return new CAreaTool; }, 3},
      {[] { return new CLineTool; }, 1},     {[] { return new CLabelTool; }, 3},
      {[] { return new CPointTool; }, 1},    {[] { return new CDirPointTool; }, 1},
      {[] { return new CGeoTools; }, 7},
  };
  for (const auto& c : cases) {
    CGeoTool* tool = c.make();
    Range(tool, -2, 0x1234);
    std::vector<uint8_t> golden(c.references * 8, 0);
    golden.insert(golden.end(), base.begin(), base.end());
    const std::vector<uint8_t> bytes = Stored(tool);
    EXPECT_EQ(bytes, golden) << typeid(*tool).name();
    EXPECT_EQ(tool->GetPreferredSize(), golden.size());
    CGeoTool* back = c.make();
    Range(back, 3, 4);
    for (size_t n = 0; n < bytes.size(); ++n) {
      EXPECT_FALSE(Load(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << n;
      EXPECT_EQ(back->GetMinScale(), 3) << n;
    }
    ASSERT_TRUE(Load(back, bytes));
    EXPECT_EQ(back->GetMinScale(), -2);
    EXPECT_EQ(back->GetMaxScale(), 0x1234);
  }

  // The inscription tool's style follows its base part; a stored 0 reads back as 3.
  const struct {
    int32_t stored, read;
  } styles[] = {{0, 3}, {1, 1}, {4, 4}};
  for (const auto& s : styles) {
    std::vector<uint8_t> form(8, 0);
    form.insert(form.end(), base.begin(), base.end());
    for (int i = 0; i < 4; ++i) form.push_back(static_cast<uint8_t>(s.stored >> (8 * i)));
    auto* inscription = new CInscriptionTool;
    ASSERT_TRUE(Load(inscription, form));
    EXPECT_EQ(inscription->GetStyle(), s.read);
    inscription->SetStyle(static_cast<CInscriptionTool::TStyle>(s.stored));
    EXPECT_EQ(Stored(inscription), form);
    EXPECT_EQ(inscription->GetPreferredSize(), 20u);
    EXPECT_FALSE(Load(inscription, std::vector<uint8_t>(form.begin(), form.end() - 1)));
  }

  // The bound-image tool keeps nothing: it reloads with 0..0.
  auto* image = new CBoundImageTool;
  Range(image, 10, 20);
  EXPECT_TRUE(Stored(image).empty());
  EXPECT_EQ(image->GetPreferredSize(), 8u);
  auto* reloaded = new CBoundImageTool;
  EXPECT_TRUE(Load(reloaded, {}));
  EXPECT_EQ(reloaded->GetMaxScale(), 0);

  // The set's references in their stored order: area, line, label, point, directed
  // point, bound image, inscription; the last loaded kind is not kept.
  const int32_t stored[] = {T::kArea, T::kLine, T::kLabel, T::kPoint, T::kDirPoint, T::kBoundImage, T::kInscription};
  for (int slot = 0; slot < 7; ++slot) {
    auto* tools = new CGeoTools;
    tools->CreateTools(stored[slot]);
    tools->SetPrevToolType(stored[slot]);
    const std::vector<uint8_t> bytes = Stored(tools);
    ASSERT_EQ(bytes.size(), 64u);
    for (int r = 0; r < 7; ++r) {
      const bool empty = std::all_of(bytes.begin() + r * 8, bytes.begin() + r * 8 + 8, [](uint8_t b) { return !b; });
      EXPECT_EQ(empty, r != slot) << slot << " " << r;
    }
  }
}

// A set as a damaged map stores it: one reference names an object that is no tool of
// its kind (a record of another class, or a tool of another kind). That kind has no
// tool, for every question a drawing pass asks, and the kernel reports the damage.
TEST_F(GeoToolsTest, AReferenceToAnObjectOfAnotherClassIsNoTool) {
  // The kinds in the set's stored order of references.
  const int32_t stored[] = {T::kArea, T::kLine, T::kLabel, T::kPoint, T::kDirPoint, T::kBoundImage, T::kInscription};
  auto* text = new CStringTable(CString(u"not a tool"));
  auto* line = new CLineTool;
  auto* area = new CAreaTool;
  uint16_t block = 9;
  for (CAnyObject* other : std::initializer_list<CAnyObject*>{text, line, area}) {
    other->GetObjectID()->SetPageID(8);
    other->GetObjectID()->SetBlockID(block++);
    m_Cache->EnterInstance(other);
  }
  auto* canvas = ScaledCanvas();
  for (int slot = 0; slot < 7; ++slot) {
    // A tool of another kind than the slot's: the line tool, in the line's slot the area
    // tool.
    CAnyObject* kinds[] = {text, stored[slot] == T::kLine ? static_cast<CAnyObject*>(area) : line};
    for (CAnyObject* other : kinds) {
      SCOPED_TRACE(std::to_string(slot) + (other == text ? " a string table" : " another kind's tool"));
      CStream form;
      form.SetLocalFlags(CAnyObject::kStorageStream);  // identifiers kept as read
      for (int r = 0; r < 7; ++r)
        for (uint16_t v : {uint16_t(r == slot ? 8 : 0), uint16_t(r == slot ? other->GetObjectID()->GetBlockID() : 0),
                           uint16_t(0), uint16_t(0)})
          form.WriteU16(v);
      form.WriteI32(0);
      form.WriteI32(100);
      form.Seek(0);
      auto* tools = new CGeoTools;
      ASSERT_TRUE(tools->ObjectFromBuffer(&form));
      gnxsys::ClearRecentMessages();
      EXPECT_EQ(tools->GetTool(stored[slot], false), nullptr);
      EXPECT_EQ(tools->DefinePrimitivesInRange(0), 0u);
      EXPECT_EQ(tools->GetExtraWidth(canvas, -1), 0u);
      EXPECT_EQ(tools->GetInscriptionMaxScale(), 0);
      tools->CalculateScaleRange();
      EXPECT_EQ(tools->GetMaxScale(), 100) << "no tool's range counts";
      tools->ExportToCanvasEx(stored[slot], canvas);  // the kind's defaults
      const std::vector<gnxsys::TMessageRecord> told = gnxsys::RecentMessages();
      ASSERT_FALSE(told.empty());
      EXPECT_EQ(platform::ToUtf8(told.front().key), "internal.gnx.CRef.Get.wrong_class");
      EXPECT_NE(platform::ToUtf8(told.front().text)
                    .find("page 8, block " + std::to_string(other->GetObjectID()->GetBlockID())),
                std::string::npos);
    }
  }
  for (CAnyObject* other : std::initializer_list<CAnyObject*>{text, line, area}) delete other;
}

}  // namespace
}  // namespace gnx::testing
