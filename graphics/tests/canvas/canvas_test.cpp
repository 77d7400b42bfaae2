/*
 * Checks what a CCanvas does with a device context: the neutral answers it gives while detached,
 * and which handles survive attach, bitmap assignment and release. Most device tests put the
 * canvas in an inner scope, so that its destructor has run before ExpectNothingLeft looks for
 * leftover handles. The last test works without a device and compares the stored bytes with those
 * of the canvas's parts.
 */
#include <gtest/gtest.h>

#include "drawing/drawing_fixture.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"

namespace gnx {
namespace {

using testing::Bytes;

class CanvasTest : public testing::DrawingTest {
 protected:
  // GetObjectType answers 0 for a handle that no longer exists, so a deleted DC can be detected
  // without drawing on it.
  static bool Alive(uint32_t dc) { return GetObjectType(dc) != 0; }
};

TEST_F(CanvasTest, FreshCanvasIsDetachedAndTranslatesNothing) {
  CCanvas canvas;
  EXPECT_EQ(canvas.GetDevice(), 0u);
  EXPECT_FALSE(canvas.IsDisplayCanvas());
  EXPECT_FALSE(canvas.IsTranslating());
  // 70000 does not fit in 16 bits: a coordinate cut to that size would come back as 4464.
  int32_t x = 70000, y = 5;
  canvas.PreparePoint(x, y);
  EXPECT_EQ(TLongPoint(x, y), TLongPoint(70000, 5));
  EXPECT_EQ(canvas.PrepareLength(-9), -9);
  // These setters return the previous setting, not success: pretranslation starts on, so switching
  // it off gives true and switching it on again gives false.
  EXPECT_TRUE(canvas.SetPretranslation(false));
  EXPECT_FALSE(canvas.SetPretranslation(true));
  EXPECT_FALSE(canvas.SetLinesOnlyMode(true));
  EXPECT_TRUE(canvas.SetLinesOnlyMode(false));
  EXPECT_FALSE(canvas.SetBlackLinesMode(false));
  int32_t w = 5, h = 7;
  canvas.GetWindowExtents(w, h);
  // Without a device the extents calls leave their output arguments alone, so w and h keep 5 and
  // 7.
  canvas.SetWindowExtents(1, 2, &w, &h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(canvas.GetMapMode(), 1);
  EXPECT_EQ(canvas.SetMapMode(8), 8);
  EXPECT_FALSE(canvas.IsAnisotropicMode());
  EXPECT_FALSE(canvas.GetResolution(w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(canvas.GetDPI(), 0);
  canvas.Release(true);  // detached: nothing
}

TEST_F(CanvasTest, AttachAndReleaseKeepOrDeleteTheDevice) {
  struct Case {
    bool memory, own, deleteOnRelease, alive;
  };
  // An owned DC dies on any release. One that is not owned dies only if it is a memory DC and
  // deletion is asked for, so the last case, neither memory nor owned, survives Release(true).
  const Case cases[] = {{true, false, false, true}, {true, false, true, false}, {false, true, false, false},
                        {false, true, true, false}, {false, false, true, true}};
  for (const Case& c : cases) {
    const uint32_t dc = CreateCompatibleDC(0);
    {
      CCanvas canvas;
      canvas.AttachToDevice(dc, c.memory, false, c.own);
      EXPECT_TRUE(canvas.IsDisplayCanvas());
      EXPECT_EQ(canvas.IsMemoryDC(), c.memory);
      canvas.Release(c.deleteOnRelease);
      EXPECT_EQ(canvas.GetDevice(), 0u);
      EXPECT_EQ(Alive(dc), c.alive) << c.memory << c.own << c.deleteOnRelease;
    }
    // Survivors belong to the test and must go before the final leftover check.
    if (Alive(dc)) DeleteDC(dc);
  }
  {
    CCanvas memory;
    memory.CreateMemoryCanvas();
    EXPECT_TRUE(memory.IsMemoryDC());
  }  // the destructor releases with deletion
  ExpectNothingLeft();
}

TEST_F(CanvasTest, ReleaseGivesBackWhatTheObjectsSelected) {
  {
    CCanvas canvas;
    canvas.GetBackground()->Validate(&canvas);
    canvas.AttachToDevice(m_Dc, false, false, false);
    // Attaching makes every background setting due again, even after the Validate call made while
    // detached.
    EXPECT_EQ(canvas.GetBackground()->GetInvalid(), CBackground::kAllBits);
    canvas.GetPen()->SetWidth(3);
    canvas.GetPen()->Validate(&canvas);
    canvas.GetBrush()->Validate(&canvas);
    canvas.GetFont()->Validate(&canvas);
    EXPECT_NE(GetCurrentObject(m_Dc, OBJ_PEN), m_OwnPen);
    EXPECT_NE(GetCurrentObject(m_Dc, OBJ_BRUSH), m_OwnBrush);
    EXPECT_NE(GetCurrentObject(m_Dc, OBJ_FONT), m_OwnFont);
    canvas.Release(false);
    ExpectOwnObjects();
    EXPECT_TRUE(canvas.GetPen()->IsInvalid());
  }
  ExpectNothingLeft();
}

TEST_F(CanvasTest, AssignBitmapKeepsTheDevicesOwnFirstBitmap) {
  auto* a = new CBitmap;
  auto* b = new CBitmap;
  const uint32_t ha = CreateCompatibleBitmap(m_Dc, 4, 4), hb = CreateCompatibleBitmap(m_Dc, 4, 4);
  a->AttachHandle(ha);
  b->AttachHandle(hb);
  {
    CCanvas canvas;
    canvas.CreateMemoryCanvas();
    const uint32_t own = GetCurrentObject(canvas.GetDevice(), OBJ_BITMAP);
    canvas.AssignBitmap(nullptr);  // never assigned: nothing changes
    EXPECT_EQ(GetCurrentObject(canvas.GetDevice(), OBJ_BITMAP), own);
    canvas.AssignBitmap(a);
    // Replacing a by b directly must not make a the bitmap to restore: the later null assignment
    // has to bring back own.
    canvas.AssignBitmap(b);
    EXPECT_EQ(GetCurrentObject(canvas.GetDevice(), OBJ_BITMAP), hb);
    EXPECT_EQ(canvas.GetBitmap(), b);
    canvas.AssignBitmap(nullptr);
    EXPECT_EQ(GetCurrentObject(canvas.GetDevice(), OBJ_BITMAP), own);
    EXPECT_EQ(canvas.GetBitmap(), nullptr);
    canvas.AssignBitmap(nullptr);
    EXPECT_EQ(GetCurrentObject(canvas.GetDevice(), OBJ_BITMAP), own);
    // A bitmap assigned before an attach is selected by it and given back by release.
    canvas.AssignBitmap(a);
    const uint32_t other = CreateCompatibleDC(0);
    const uint32_t otherOwn = GetCurrentObject(other, OBJ_BITMAP);
    canvas.AttachToDevice(other, true, true, false);
    EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), ha);
    canvas.Release(false);
    EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), otherOwn);
    DeleteDC(other);
  }
  // The canvas still refers to a until its scope ends, so the bitmaps are deleted only after it.
  delete a;
  delete b;
  // Deleting a CBitmap leaves an attached handle alive, so the test frees both itself.
  DeleteObject(ha);
  DeleteObject(hb);
  ExpectNothingLeft();
}

TEST_F(CanvasTest, StoredFormHoldsTheStylesAndTwoReferences) {
  CCanvas canvas;
  canvas.GetPen()->SetWidth(4);
  canvas.GetBrush()->SetColor(0x123456);
  canvas.GetFont()->SetHeight(20);
  canvas.GetBackground()->SetMode(1);
  canvas.SetLinesOnlyMode(true);
  CStream stream;
  ASSERT_TRUE(canvas.ObjectToBuffer(&stream));
  CStream parts;
  canvas.GetPen()->ObjectToBuffer(&parts);
  canvas.GetBrush()->ObjectToBuffer(&parts);
  canvas.GetFont()->ObjectToBuffer(&parts);
  canvas.GetBackground()->ObjectToBuffer(&parts);
  // The expected bytes are built from the parts in stored order: pen, brush, font, background.
  // Lines-only mode adds nothing, which is why it reads back as off.
  std::vector<uint8_t> golden = Bytes(parts);
  golden.insert(golden.end(), 16, 0);  // two empty references
  EXPECT_EQ(Bytes(stream), golden);
  // The preferred size counts the region on top of the bytes actually written.
  EXPECT_EQ(canvas.GetPreferredSize(), golden.size() + canvas.GetRegion()->GetPreferredSize());

  CCanvas back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.GetPen()->IsEqualSettings(canvas.GetPen()));
  EXPECT_EQ(back.GetBrush()->GetColor(), 0x123456);
  EXPECT_EQ(back.GetFont()->GetHeight(), 20);
  EXPECT_EQ(back.GetBackground()->GetMode(), 1);
  EXPECT_EQ(back.GetDevice(), 0u);
  EXPECT_FALSE(back.IsLinesOnlyMode());
  // The setter returns the old value, so this expects true: a restored canvas has pretranslation
  // on, like a fresh one.
  EXPECT_FALSE(back.SetPretranslation(true) == false);
  // The last length drops a single byte, from the second reference, and that alone must make the
  // read fail.
  for (uint32_t n : {0u, 10u, 29u, 48u, static_cast<uint32_t>(golden.size() - 1)}) {
    CStream cut;
    cut.Write(golden.data(), n);
    cut.Seek(0);
    CCanvas fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
  }
}

}  // namespace
}  // namespace gnx
