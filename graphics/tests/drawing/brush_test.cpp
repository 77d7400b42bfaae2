/*
 * Drives brush and background objects against a GDI device context and compares what the device
 * reports with the settings the objects hold. Setters mark what changed, Validate carries the
 * marked settings to the device through a canvas and clears the marks, and Release takes the brush
 * off the device again. The tests therefore run in the order set, validate, query, release, and a
 * leaked or still selected brush shows up in the checks on live objects. The stored form is tested
 * as exact bytes and with truncated input.
 */
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_fixture.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

using testing::Bytes;

// The canvas is attached to the base class's m_Dc, so the base SetUp has to run first, and
// TearDown lets go of the device context before the base class cleans up.
class BrushTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    m_Canvas.Release(false);
    DrawingTest::TearDown();
  }
  CCanvas m_Canvas;
};

// Type, pattern, lines-only mode -> the device brush's kind.
TEST_F(BrushTest, DeviceBrushPerTypeAndMode) {
  auto* pattern = new CBitmap;
  const uint32_t bits = CreateCompatibleBitmap(m_Dc, 8, 8);
  pattern->AttachHandle(bits);
  struct Case {
    int32_t type;
    bool withPattern, linesOnly;
    UINT style;  // BS_NULL means the stock null brush
  };
  // Type 3 needs a pattern and falls back to the null brush without one. The unlisted type 9
  // becomes solid, and lines-only mode gives the null brush even when a pattern is set.
  const Case cases[] = {
      {0, false, false, BS_NULL},  {1, false, false, BS_SOLID}, {2, false, false, BS_SOLID},
      {9, false, false, BS_SOLID}, {3, false, false, BS_NULL},  {3, true, false, BS_PATTERN},
      {1, false, true, BS_NULL},   {3, true, true, BS_NULL},
  };
  for (const Case& c : cases) {
    {
      CBrush brush;
      brush.Create(c.type, 0x336699, 4);
      if (c.withPattern) brush.SetPattern(pattern);
      m_Canvas.SetLinesOnlyMode(c.linesOnly);
      brush.Validate(&m_Canvas);
      const std::string what = "type " + std::to_string(c.type) + (c.linesOnly ? " lines only" : "");
      // Validate has already selected the brush, so asking for the handle must return that same
      // object and not build another.
      EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), brush.GetHandle(&m_Canvas)) << what;
      if (c.style == BS_NULL) {
        EXPECT_EQ(brush.GetHandle(&m_Canvas), GetStockObject(NULL_BRUSH)) << what;
      } else {
        const LOGBRUSH lb = BrushOf(brush.GetHandle(&m_Canvas));
        EXPECT_EQ(lb.lbStyle, c.style) << what;
        if (c.style == BS_SOLID) {
          EXPECT_EQ(lb.lbColor, 0x336699u) << what;
        }
      }
      brush.Release(&m_Canvas);
      ExpectOwnObjects();
      // Release marks everything again, because the device brush is gone and the next Validate has
      // to build a new one.
      EXPECT_EQ(brush.GetInvalid(), CBrush::kAllBits);
    }
    m_Canvas.SetLinesOnlyMode(false);
  }
  // Each brush lived in the inner block, so none still refers to the pattern here.
  delete pattern;
  DeleteObject(bits);  // attached: the bitmap object leaves it to its owner
  ExpectNothingLeft();
}

TEST_F(BrushTest, OriginIsSetOnTheDeviceOnlyWhenMarked) {
  CBrush brush;
  brush.SetOrigin(3, 4);
  CCanvas detached;
  brush.Validate(&detached);  // no device: the origin stays marked
  EXPECT_TRUE(brush.GetInvalid() & CBrush::kOriginBit);
  brush.Validate(&m_Canvas);
  POINT origin{};
  GetBrushOrgEx(m_Dc, &origin);
  EXPECT_EQ(origin.x, 3);
  EXPECT_EQ(origin.y, 4);
  EXPECT_EQ(brush.GetInvalid(), 0);
  int64_t result = 0;
  brush.RunMessage(CBrush::kGetOrigin, nullptr, &result);
  // The message packs x into the high 32 bits and y into the low 32, so (3, 4) comes back as
  // 12884901892.
  EXPECT_EQ(result, (int64_t{3} << 32) | 4);
  brush.RunMessage(CBrush::kSetOrigin, nullptr, &result, -2, 7);
  int32_t x = 0, y = 0;
  brush.GetOrigin(x, y);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(brush.GetInvalid(), 0);  // the message does not mark
  brush.Release(&m_Canvas);
}

// A brush that no context holds makes its new device brush without a canvas; one
// still selected into a context refuses and leaves everything as it was.
TEST_F(BrushTest, HandleWithoutCanvasReplacesOnlyAnUnselectedBrush) {
  CBrush loose;
  const uint32_t first = loose.GetHandle(nullptr);
  // The new colour makes the first device brush stale, and the next GetHandle call replaces it.
  loose.SetColor(0x0000FF);
  const uint32_t second = loose.GetHandle(nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetObjectType(first), 0u);  // deleted
  EXPECT_EQ(BrushOf(second).lbColor, 0x0000FFu);

  CBrush selected;
  selected.Validate(&m_Canvas);
  const uint32_t inUse = selected.GetHandle(&m_Canvas);
  selected.SetColor(0x00FF00);
  // Taken before the refused call, so that a replacement brush created and then abandoned by the
  // throw would show as a difference.
  const testing::TLiveObjects before = testing::TLiveObjects::Now();
  {
    testing::SinkCapture capture;
    EXPECT_THROW(selected.GetHandle(nullptr), gnxsys::CException);
    EXPECT_NE(capture.Output().find("internal.Brush"), std::string::npos) << capture.Output();
    EXPECT_NE(capture.Output().find("Handle is in use"), std::string::npos);
  }
  EXPECT_EQ(testing::TLiveObjects::Now(), before);
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), inUse);
  selected.Validate(&m_Canvas);  // with its canvas the change goes through
  EXPECT_EQ(BrushOf(GetCurrentObject(m_Dc, OBJ_BRUSH)).lbColor, 0x00FF00u);
  selected.Release(&m_Canvas);
}

TEST_F(BrushTest, SystemColourBrushIsSharedAndNeverDeleted) {
  {
    CBrush brush;
    brush.Validate(&m_Canvas);
    // Replaces the brush's own device brush and selects the system one at once, with no further
    // Validate. The object also takes over the system colour and becomes type 1.
    brush.CreateSysColorBrush(CBrush::kButtonFace, &m_Canvas);
    EXPECT_EQ(brush.GetHandle(&m_Canvas), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(brush.GetColor(), static_cast<int32_t>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(brush.GetType(), 1);
    EXPECT_EQ(CCanvas::GetSysColor(CBrush::kWindowColor), static_cast<int32_t>(GetSysColor(COLOR_WINDOW)));
    // Tracing starts just before Release, so an attempt to delete the shared system brush would be
    // recorded as a failed delete.
    platform::SetGdiTrace(true);
    brush.Release(&m_Canvas);
    for (const auto& entry : platform::GdiTrace())
      EXPECT_FALSE(entry.op == platform::GdiTraceEntry::Op::kDelete && !entry.ok) << "a refused delete";
    ExpectOwnObjects();
  }
  ExpectNothingLeft();
}

TEST_F(BrushTest, SettersAndStoredForm) {
  auto* brush = new CBrush;
  MarkStored(brush);
  BeginCounting();
  // Clears the initial marks, so any bit seen below comes from the setter under test.
  brush->Validate(&m_Canvas);
  m_Counting.Reset();
  brush->SetColor(0xFFFFFF);  // equal
  brush->SetType(1);
  brush->SetStyle(4);
  brush->SetPattern(nullptr);
  EXPECT_EQ(Guards(brush).opened, 0);
  EXPECT_EQ(brush->GetInvalid(), 0);
  // The origin has its own bit and opens no guard, while a changed style opens one and marks
  // everything.
  brush->SetOrigin(1, 1);
  EXPECT_EQ(Guards(brush).opened, 0);
  EXPECT_EQ(brush->GetInvalid(), CBrush::kOriginBit);
  brush->SetStyle(6);
  EXPECT_EQ(Guards(brush).opened, 1);
  EXPECT_EQ(brush->GetInvalid(), CBrush::kAllBits);
  brush->Release(&m_Canvas);

  brush->Create(3, 0x123456, 2);
  CStream stream;
  ASSERT_TRUE(brush->ObjectToBuffer(&stream));
  EXPECT_EQ(brush->GetPreferredSize(), 20u);
  // Little-endian colour 0x123456, then style 2, then type 3, then eight zero bytes. The origin
  // (1, 1) set earlier does not appear.
  const std::vector<uint8_t> golden = {0x56, 0x34, 0x12, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(stream), golden);
  CBrush back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.IsEqualSettings(brush));
  // Every length from 0 to 19 must be refused without a partial load. At n = 4 the colour is
  // already complete, yet the object has to keep 0xFFFFFF and not take 0x123456.
  for (uint32_t n = 0; n < 20; ++n) {
    CStream cut;
    cut.Write(stream.GetBuffer(), n);
    cut.Seek(0);
    CBrush fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetColor(), 0xFFFFFF);
    EXPECT_EQ(fresh.GetType(), 1);
  }
  delete brush;
}

TEST_F(BrushTest, BackgroundSetsOnlyItsMarkedSettings) {
  struct Case {
    int32_t mode, rop;
    int deviceMode, deviceRop;
  };
  // The values 5 and -1 fall back to transparent and copy pen. That case runs after the opaque,
  // XOR one, so the device really has to be changed back.
  const Case cases[] = {{0, 0, TRANSPARENT, R2_COPYPEN}, {1, 1, OPAQUE, R2_XORPEN}, {5, -1, TRANSPARENT, R2_COPYPEN}};
  for (const Case& c : cases) {
    CBackground background;
    EXPECT_EQ(background.GetInvalid(), CBackground::kAllBits);
    background.SetMode(c.mode);
    background.SetRop(c.rop);
    background.SetColor(0x445566);
    background.Validate(&m_Canvas);
    EXPECT_EQ(GetBkMode(m_Dc), c.deviceMode);
    EXPECT_EQ(GetROP2(m_Dc), c.deviceRop);
    EXPECT_EQ(GetBkColor(m_Dc), 0x445566u);
    EXPECT_EQ(background.GetInvalid(), 0);
  }
  // Only the colour is marked: mode and mix mode on the device stay as they are.
  CBackground background;
  // Uses up the initial marks. The device is then changed behind the object's back, so a Validate
  // that wrote more than the colour would undo OPAQUE or R2_NOT.
  background.Validate(&m_Canvas);
  SetBkMode(m_Dc, OPAQUE);
  SetROP2(m_Dc, R2_NOT);
  background.SetColor(0x10);
  background.Validate(&m_Canvas);
  EXPECT_EQ(GetBkColor(m_Dc), 0x10u);
  EXPECT_EQ(GetBkMode(m_Dc), OPAQUE);
  EXPECT_EQ(GetROP2(m_Dc), R2_NOT);
  SetROP2(m_Dc, R2_COPYPEN);

  background.SetMode(1);
  background.SetRop(1);
  CStream stream;
  background.ObjectToBuffer(&stream);
  // Mode 1, colour 0x10 and mix mode 1, four little-endian bytes each.
  const std::vector<uint8_t> golden = {1, 0, 0, 0, 0x10, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(Bytes(stream), golden);
  for (uint32_t n = 0; n < 12; ++n) {
    CStream cut;
    cut.Write(stream.GetBuffer(), n);
    cut.Seek(0);
    CBackground fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    // The stored mode is 1 and complete from n = 4 on, so 0 here shows that a failed read leaves
    // the mode untouched.
    EXPECT_EQ(fresh.GetMode(), 0);
  }
  CBackground back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetColor(), 0x10);
  EXPECT_EQ(back.GetRop(), 1);
}

}  // namespace
}  // namespace gnx
