// The map renderer on a window of the headless screen: the passes and their owner
// messages, the memory image against the direct draw, copies without drawing, paints of
// a clip box, memory window canvases, the image grown with the screen, the startup
// image, the highlighted record, a layer's tool that a damaged map names wrongly, the
// distance grid and the clipboard copy.
#include "geoobject/mapper_fixture.h"
#include "gnx/stream.h"
#include "gnx/string_table.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/region.h"
#include "gnxsys/message_record.h"
#include "platform/clipboard.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

class MapperTest : public MapperFixture {};

TEST_F(MapperTest, ARedrawRunsThePassesInOrderAndTellsTheOwner) {
  for (bool autoLabels : {false, true}) {
    CMapper* mapper = NewMapper(autoLabels);
    EXPECT_EQ(m_WindowCanvas->GetScaler()->GetScreenToVisible(), 2.0) << "the fixture's scale";
    Scribble();
    mapper->Redraw(nullptr, false);
    const std::vector<TOwnerMessage> log = m_Owner->m_Log;
    EXPECT_EQ(m_Owner->Take(), autoLabels ? "2 3 7 3 1" : "2 3 1") << autoLabels;
    for (const TOwnerMessage& m : log) EXPECT_EQ(m.sender, mapper);
    EXPECT_EQ(log[0].p1, reinterpret_cast<int64_t>(m_WindowCanvas)) << "the owner draws on the window canvas";
    EXPECT_NE(log[0].p2, 0) << "with the clip rectangle";
    EXPECT_EQ(log[1].p3, 0) << "the first label pass has no placer";
    if (autoLabels) {
      // 0x52100007 hands a canvas of its own with the view's scaler, not the window's.
      auto* blank = reinterpret_cast<CCanvas*>(static_cast<uintptr_t>(log[2].p1));
      ASSERT_NE(blank, nullptr);
      EXPECT_NE(blank, m_WindowCanvas);
      EXPECT_NE(log[2].p2, 0) << "with the clip rectangle";
      EXPECT_EQ(log[2].p3, reinterpret_cast<int64_t>(mapper->GetLabelPosition()));
      EXPECT_EQ(log[3].p3, reinterpret_cast<int64_t>(mapper->GetLabelPosition()));
    }
    TLongRect query;
    m_WindowCanvas->GetScaler()->GetQueryRect(query, 0);
    EXPECT_EQ(m_Owner->m_Drawn, query) << "0x52100001 carries the drawn rectangle";

    const struct {
      int x, y;
      uint32_t color;
      const char* what;
    } pixels[] = {{5, 5, kBackground, "empty map"},
                  {40, 80, kGreen, "inside the area"},
                  {110, 60, kBlue, "on the road"},
                  {COwnerLog::kMarkerX + 1, COwnerLog::kMarkerY + 1, COwnerLog::kMarker, "the owner's marker"}};
    for (const auto& p : pixels) EXPECT_EQ(At(p.x, p.y), p.color) << p.what << " auto labels " << autoLabels;
    EXPECT_NE(At(120, 30), kBackground) << "the cosmetic square's outline";
    EXPECT_NE(At(130, 30), kBackground) << "the cosmetic square, in the canvas's brush";
    EXPECT_EQ(m_WindowCanvas->GetRegion()->GetHandle(), 0u) << "the clip is removed";
  }
}

TEST_F(MapperTest, WithoutOptionalDataOnlyTheMapIsDrawn) {
  CMapper* mapper = NewMapper(true);
  EXPECT_TRUE(mapper->IsOptionalDataEnabled()) << "on after construction";
  mapper->EnableOptionalData(false);
  Scribble();
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(m_Owner->Take(), "1") << "no 0x52100002 or 0x52100003, the redraw still told";
  EXPECT_EQ(At(40, 80), kGreen) << "the map's area";
  EXPECT_EQ(At(110, 60), kBlue) << "the map's road";
  EXPECT_NE(At(COwnerLog::kMarkerX + 1, COwnerLog::kMarkerY + 1), COwnerLog::kMarker) << "no owner data";
  EXPECT_EQ(At(130, 30), kBackground) << "no cosmetic layer";
  mapper->EnableOptionalData(true);
  mapper->UpdateWindow(nullptr, false);
  EXPECT_EQ(m_Owner->Take(), "2 3 7 3 1");
  EXPECT_NE(At(130, 30), kBackground);
}

TEST_F(MapperTest, TheMemoryImageAndTheDirectDrawGiveTheSameSurface) {
  CMapper* mapper = NewMapper();
  mapper->Redraw(nullptr, false);
  const std::vector<uint32_t> throughImage = Surface();
  Scribble();
  mapper->Redraw(nullptr, true);
  ExpectSameSurface(throughImage, Surface(), "direct");
}

TEST_F(MapperTest, AnUnchangedViewIsCopiedWithoutDrawing) {
  CMapper* mapper = NewMapper(true);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(CCountingPolygon::s_Draws, 1) << "the first redraw after Initialize draws";
  EXPECT_FALSE(mapper->IsValidImage()) << "it also made the image, so that image is not trusted yet";
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(CCountingPolygon::s_Draws, 2);
  ASSERT_TRUE(mapper->IsValidImage());
  const std::vector<uint32_t> drawn = Surface();
  m_Owner->Take();

  Scribble();
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(CCountingPolygon::s_Draws, 2) << "copied, not drawn";
  EXPECT_EQ(m_Owner->Take(), "7 3 1") << "the automatic label pass and 0x52100001 still run";
  ExpectSameSurface(drawn, Surface(), "copied");

  mapper->UpdateWindow(nullptr, false);
  EXPECT_EQ(CCountingPolygon::s_Draws, 3) << "UpdateWindow draws again";
  EXPECT_EQ(m_Owner->Take(), "2 3 7 3 1");

  // A rectangle outside the view: nothing drawn, copied or sent.
  Scribble();
  TLongRect outside(200, 200, 300, 300);
  mapper->Redraw(&outside, false);
  EXPECT_EQ(m_Owner->Take(), "");
  EXPECT_EQ(At(40, 80), kScribble);
  EXPECT_EQ(CCountingPolygon::s_Draws, 3);
}

TEST_F(MapperTest, APaintRedrawsOnlyTheClipBoxOfThePaintCanvas) {
  CMapper* mapper = DrawnMapper();
  const std::vector<uint32_t> drawn = Surface();
  Scribble();
  const HDC paintDc = GetDC(m_Window);
  CCanvas paint;
  paint.AttachToDevice(paintDc, false, false, false);
  paint.GetRegion()->Create(40, 30, 80, 60, &paint);  // screen pixels: the canvas has no scaler
  EXPECT_TRUE(mapper->DoPaint(&paint, nullptr));
  // The box is redrawn with the margin of 5 pixels; the rest of the window stays.
  const std::vector<uint32_t> now = Surface();
  int restored = 0, kept = 0, wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t pixel = now[y * kWidth + x], expected = drawn[y * kWidth + x];
      const bool inBox = x >= 40 && x <= 80 && y >= 30 && y <= 60;
      const bool inMargin = x >= 35 && x < 85 && y >= 25 && y < 65;
      if (inBox) restored += pixel == expected;
      if (!inMargin) kept += pixel == kScribble;
      wrong += inMargin && !inBox && pixel != expected && pixel != kScribble;
    }
  EXPECT_EQ(restored, 41 * 31);
  EXPECT_EQ(kept, kWidth * kHeight - 50 * 40);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(CCountingPolygon::s_Draws, 2) << "an unchanged view is copied";
  paint.Release(false);
  ReleaseDC(m_Window, paintDc);
}

TEST_F(MapperTest, AMemoryWindowCanvasEndsWithTheDrawing) {
  // With a bitmap the canvas knows, the drawing lands in that bitmap and is copied
  // from there into the image; a bitmap selected into its context behind its back is
  // drawn through the image like a window.
  for (bool ownBitmap : {true, false}) {
    CCanvas* memory = Keep(new CCanvas);
    memory->CreateMemoryCanvas();
    CBitmap* bitmap = Keep(new CBitmap);
    uint32_t selected = 0;
    if (ownBitmap) {
      bitmap->CreateCompatible(kWidth, kHeight, nullptr);
      memory->AssignBitmap(bitmap);
    } else {
      selected = CreateCompatibleBitmap(m_Dc, kWidth, kHeight);
      SelectObject(memory->GetDevice(), selected);
    }
    CMapper* mapper = NewMapper(false, memory);
    for (int pass = 0; pass < 3; ++pass) {  // drawn, drawn again into the new image, copied
      mapper->Redraw(nullptr, false);
      EXPECT_EQ(GetPixel(memory->GetDevice(), 40, 80) & 0xFFFFFF, kGreen) << ownBitmap << " pass " << pass;
      EXPECT_EQ(GetPixel(memory->GetDevice(), 5, 5) & 0xFFFFFF, kBackground) << ownBitmap << " pass " << pass;
      EXPECT_EQ(GetPixel(mapper->GetMemCanvas()->GetDevice(), 40, 80) & 0xFFFFFF, kGreen)
          << "the image too; own bitmap " << ownBitmap << " pass " << pass;
    }
    EXPECT_EQ(CCountingPolygon::s_Draws, 2);
    CCountingPolygon::s_Draws = 0;
    if (!ownBitmap) DeleteObject(selected);
  }
}

TEST_F(MapperTest, AScreenLargerThanTheImageRemakesItAndLeavesItStale) {
  CMapper* mapper = DrawnMapper();
  EXPECT_EQ(mapper->GetWinShot()->GetWidth(), kWidth);
  m_WindowCanvas->GetScaler()->SetScreenSize(kWidth + 20, kHeight + 10);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(mapper->GetWinShot()->GetWidth(), kWidth + 20);
  EXPECT_EQ(mapper->GetWinShot()->GetHeight(), kHeight + 10);
  EXPECT_FALSE(mapper->IsValidImage());
  mapper->Redraw(nullptr, false);
  EXPECT_TRUE(mapper->IsValidImage()) << "the next draw fills the new image";
  // A smaller screen keeps the image.
  m_WindowCanvas->GetScaler()->SetScreenSize(kWidth, kHeight);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(mapper->GetWinShot()->GetWidth(), kWidth + 20);
  EXPECT_TRUE(mapper->IsValidImage());
}

TEST_F(MapperTest, AStartupImageStandsForTheWholeMap) {
  CMapper* mapper = NewMapper();
  CBitmap* image = Keep(new CBitmap);
  image->CreateCompatible(20, 10, nullptr);
  image->Fill(static_cast<int32_t>(kRed));
  mapper->SetStartupImage(image);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(m_Owner->Take(), "2 3 1") << "the owner's data are still drawn and labelled";
  EXPECT_EQ(CCountingPolygon::s_Draws, 0) << "the map is not drawn";
  EXPECT_EQ(At(70, 55), kRed) << "centred: (80 - 10, 60 - 5)";
  EXPECT_EQ(At(89, 64), kRed);
  EXPECT_EQ(At(69, 55), kBackground);
  EXPECT_EQ(At(90, 55), kBackground);
  EXPECT_EQ(At(40, 80), kBackground);
  EXPECT_EQ(At(COwnerLog::kMarkerX, COwnerLog::kMarkerY), COwnerLog::kMarker);
  // A part of the map shows the map.
  mapper->Zoom(true, 8);
  EXPECT_GT(CCountingPolygon::s_Draws, 0);
  EXPECT_NE(At(80, 60), kRed);
}

// An owner whose data is a square over the road's middle, drawn on the map and, when it
// keeps it clear, on the placer's blank canvas too.
class CSquareOwner : public COwnerLog {
 public:
  static constexpr uint32_t kSquare = 0x008080;
  // Screen (105, 55)-(115, 65): the middle of the road's 100 pixels.
  static constexpr int kLeft = 105, kTop = 55, kSide = 10;
  bool DoMessage(CMessage* message) override {
    COwnerLog::DoMessage(message);
    const int32_t code = message->GetCode();
    if (code == CMapper::kMsgDrawData || (code == CMapper::kMsgKeepClear && m_KeepClear)) {
      auto* canvas = reinterpret_cast<CCanvas*>(static_cast<uintptr_t>(message->GetParam1()));
      const bool before = canvas->SetPretranslation(false);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) canvas->SetPixel(kLeft + x, kTop + y, kSquare);
      canvas->SetPretranslation(before);
    }
    return true;
  }
  bool m_KeepClear = false;
};

// The map view's automatic labels are placed after the owner's 0x52100007: a road's name
// along the road finds its place off what the owner drew there, which then shows whole
// on the window; without that drawing the name lies on the owner's square.
TEST_F(MapperTest, TheMapsAutomaticLabelsGiveWayToWhatTheOwnerKeepsClear) {
  platform::SetSetting("TestFont", "1");
  m_SquareRecord->m_Name = u"";  // the area's label, in the first pass, would lie there too
  CInscriptionTool* inscription = m_RoadView->GetTools()->GetInscriptionTool();
  inscription->SetStyle(CInscriptionTool::isAutomatic);
  inscription->GetFont()->SetHeight(3);
  inscription->GetFont()->SetOreol(2);
  std::vector<CTextLabelPosition::TPlacedLabel> placed;
  CTextLabelPosition::SetPlacedRecord(&placed);
  CSquareOwner owner;
  m_Owner = &owner;
  for (const bool keepClear : {false, true}) {
    SCOPED_TRACE(keepClear);
    owner.m_KeepClear = keepClear;
    placed.clear();
    NewMapper(true)->Redraw(nullptr, false);
    ASSERT_EQ(placed.size(), 1u) << "the road's name";
    EXPECT_EQ(placed[0].text, u"Main");
    int shown = 0;
    for (int y = 0; y < CSquareOwner::kSide; ++y)
      for (int x = 0; x < CSquareOwner::kSide; ++x)
        shown += At(CSquareOwner::kLeft + x, CSquareOwner::kTop + y) == CSquareOwner::kSquare;
    EXPECT_EQ(shown == CSquareOwner::kSide * CSquareOwner::kSide, keepClear)
        << "the owner's square whole, or the name over it";
  }
  CTextLabelPosition::SetPlacedRecord(nullptr);
  m_Owner = &m_OwnerLog;
  platform::SetSetting("TestFont", "");
}

TEST_F(MapperTest, TheHighlightedRecordIsRedOverItsLayer) {
  CMapper* mapper = NewMapper();
  mapper->SetHighlightObject(m_SquareRecord);
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(At(20, 80), kRed) << "its outline";
  EXPECT_EQ(At(40, 80), kGreen) << "its inside keeps the layer's brush";
  mapper->SetHighlightObject(nullptr);
  mapper->UpdateWindow(nullptr, false);
  EXPECT_EQ(At(20, 80), kGreen);
}

// The area layer's tool set as a damaged map stores it: its area reference names a
// record of another class. The renderer draws that layer with no area tool (so no
// area of it is in range) and the road as ever, and the kernel reports the damage.
TEST_F(MapperTest, AToolThatNamesARecordOfAnotherClassIsNoTool) {
  auto* other = new CStringTable(CString(u"not a tool"));
  other->GetObjectID()->SetPageID(8);
  other->GetObjectID()->SetBlockID(9);
  m_Cache->EnterInstance(other);
  CStream form;
  form.SetLocalFlags(CAnyObject::kStorageStream);  // identifiers kept as read
  for (uint16_t v : {8, 9, 0, 0}) form.WriteU16(v);
  for (int i = 0; i < 6 * 4; ++i) form.WriteU16(0);  // the other six references empty
  form.WriteI32(0);
  form.WriteI32(1000000);
  form.Seek(0);
  ASSERT_TRUE(m_View->GetLayers().GetAt(0)->GetTools()->ObjectFromBuffer(&form));
  gnxsys::ClearRecentMessages();
  CMapper* mapper = NewMapper();
  mapper->Redraw(nullptr, false);
  EXPECT_EQ(At(20, 80), kBackground) << "the area's outline";
  EXPECT_EQ(At(40, 80), kBackground) << "inside the area";
  EXPECT_EQ(At(110, 60), kBlue) << "on the road";
  bool told = false;
  for (const gnxsys::TMessageRecord& m : gnxsys::RecentMessages())
    told = told || (platform::ToUtf8(m.key) == "internal.gnx.CRef.Get.wrong_class" &&
                    platform::ToUtf8(m.text).find("page 8, block 9") != std::string::npos);
  EXPECT_TRUE(told) << "the damage is reported";
  delete other;
}

TEST_F(MapperTest, TheDistanceGridIsDrawnOnlyForAPositiveSpacing) {
  const struct {
    int32_t spacing;
    bool lines;
  } cases[] = {{0, false}, {-20, false}, {20, true}};
  for (const auto& c : cases) {
    CMapper* mapper = NewMapper();
    mapper->SetStyle(1);
    mapper->SetDistGridRibLength(c.spacing);
    mapper->Redraw(nullptr, false);
    // Map x 20 is screen column 40, map y 20 screen row 80 (both on empty map there).
    EXPECT_EQ(At(40, 10) == 0, c.lines) << c.spacing;
    EXPECT_EQ(At(10, 80) == 0, c.lines) << c.spacing;
    EXPECT_EQ(At(45, 10), kBackground) << c.spacing;
  }
}

TEST_F(MapperTest, CopyPutsTheVisibleMapOnTheClipboard) {
  CMapper* mapper = DrawnMapper();
  mapper->Copy();
  ASSERT_TRUE(OpenClipboard(0));
  const HBITMAP bitmap = GetClipboardData(CF_BITMAP);
  ASSERT_NE(bitmap, 0u);
  BITMAP info{};
  ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, kWidth + 1);
  EXPECT_EQ(info.bmHeight, kHeight + 1);
  const HDC dc = CreateCompatibleDC(0);
  const HGDIOBJ before = SelectObject(dc, bitmap);
  ExpectSameSurface(Surface(), SurfaceOf(dc), "clipboard");
  SelectObject(dc, before);
  DeleteDC(dc);
  CloseClipboard();

  // While someone else holds the clipboard, Copy leaves it alone.
  ASSERT_TRUE(OpenClipboard(m_Window));
  mapper->Copy();
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
}  // namespace gnx::testing
