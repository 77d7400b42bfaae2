/*
 * Checks how a pen turns its settings into device pens and gives them back. A pen starts out
 * invalid; Validate makes the device pens its type and style need and selects the main one into
 * the canvas, and Release puts the context's own pen back and deletes them. Setters drop a valid
 * pen to invalid when the change affects drawing, so a new device pen appears at the next Validate
 * rather than at the setter. The tests follow that cycle through handles, a trace of platform
 * calls and counts of what is left, and also cover the style table, the stored form and numbered
 * messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "drawing/drawing_fixture.h"
#include "gnx/stream.h"
#include "gnxgraphics/pen.h"

namespace gnx {
namespace {

using testing::Bytes;
using testing::TGuardCount;

// Attaches a canvas to the context that the base fixture sets up, so the base SetUp has to run
// first. TearDown goes the other way round: the canvas lets go before the base takes the context
// down.
class PenTest : public testing::DrawingTest {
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

TEST_F(PenTest, StyleTableAndStaticQueries) {
  EXPECT_EQ(CPen::GetExtendedStylesCount(), 43);
  // The low 24 bits of a style word hold the style number plus one, so 0 can stand for "no such
  // style"; style 31 gives 0x20. The top byte carries flags.
  for (int32_t s = 0; s < 43; ++s) EXPECT_EQ(CPen::GetStyleWord(s) & 0xFFFFFF, static_cast<uint32_t>(s + 1)) << s;
  EXPECT_EQ(CPen::GetStyleWord(0), 0x14000001u);
  EXPECT_EQ(CPen::GetStyleWord(31), 0x48000020u);
  EXPECT_EQ(CPen::GetStyleWord(35), 0x19000024u);
  EXPECT_EQ(CPen::GetStyleWord(42), 0x2800002Bu);
  // Kept as literal lists, apart from the table, so that a changed flag in a style word shows up
  // here. A new style needs an entry wherever it applies, and the count 43 changed too.
  const std::set<int32_t> extra = {19, 21, 22, 23, 31, 32, 33, 42};
  const std::set<int32_t> noDash = {23, 31, 42};
  // A style outside the table answers false everywhere.
  for (int32_t s = -2; s <= 45; ++s) {
    const bool inTable = s >= 0 && s < 43;
    EXPECT_EQ(CPen::NeedExtraColor(s), extra.count(s) == 1) << s;
    EXPECT_EQ(CPen::NeedDashLength(s), inTable && noDash.count(s) == 0) << s;
    // Bit 0x04000000 marks styles with line endings: style 0 has 0x14 in its top byte, which
    // contains it, while 0x48 of style 31 does not.
    EXPECT_EQ(CPen::NeedEndings(s), inTable && (CPen::GetStyleWord(s) & 0x04000000) != 0) << s;
  }
  EXPECT_TRUE(CPen::NeedEndings(0));
  EXPECT_FALSE(CPen::NeedEndings(7));
  EXPECT_EQ(CPen::GetStyleWord(43), 0u);
  EXPECT_EQ(CPen::GetStyleWord(-1), 0u);
}

// Setter, equal value or not, pen type -> guards opened, pen invalid afterwards.
TEST_F(PenTest, SettersChangeOnceAndInvalidateAsListed) {
  struct Case {
    const char* name;
    int32_t type;
    std::function<void(CPen&, bool equal)> set;
    bool invalidates;
  };
  // The "equal" argument repeats the pen's present value, which for most rows is a default such as
  // width 1 or dash length 5. Extra colour and dash length appear twice because they invalidate a
  // styled pen, type 3, but not a solid one, type 1.
  const Case cases[] = {
      {"type", 1, [](CPen& p, bool eq) { p.SetType(eq ? 1 : 2); }, true},
      {"style", 1, [](CPen& p, bool eq) { p.SetStyle(eq ? 0 : 8); }, true},
      {"colour", 1, [](CPen& p, bool eq) { p.SetColor(eq ? 0 : 0xFF); }, true},
      {"width", 1, [](CPen& p, bool eq) { p.SetWidth(eq ? 1 : 4); }, true},
      {"extra colour", 1, [](CPen& p, bool eq) { p.SetExtraColor(eq ? 0 : 5); }, false},
      {"extra colour", 3, [](CPen& p, bool eq) { p.SetExtraColor(eq ? 0 : 5); }, true},
      {"dash length", 1, [](CPen& p, bool eq) { p.SetDashLength(eq ? 5 : 7); }, false},
      {"dash length", 3, [](CPen& p, bool eq) { p.SetDashLength(eq ? 5 : 7); }, true},
      {"end type", 3, [](CPen& p, bool eq) { p.SetEndType(eq ? 0 : 3); }, false},
      {"scaled", 3, [](CPen& p, bool eq) { p.SetScaled(!eq); }, false},
  };
  BeginCounting();
  for (const Case& c : cases) {
    for (bool equal : {true, false}) {
      auto* pen = new CPen;
      MarkStored(pen);
      pen->SetType(c.type);
      if (c.type == 3) pen->SetStyle(8);
      pen->Validate(&m_Canvas);
      ASSERT_FALSE(pen->IsInvalid());
      // Setting up the pen opens guards too, so the count restarts here and covers just the setter
      // under test.
      m_Counting.Reset();
      c.set(*pen, equal);
      // An equal value must return before any guard is opened; a real change opens exactly one,
      // even when the pen stays valid.
      const int opened = equal ? 0 : 1;
      EXPECT_EQ(Guards(pen).opened, opened) << c.name << " type " << c.type << " equal " << equal;
      EXPECT_EQ(pen->IsInvalid(), !equal && c.invalidates) << c.name << " type " << c.type << " equal " << equal;
      // An invalidated pen still holds its old device pen, so it has to be released before the
      // object is deleted.
      pen->Release(&m_Canvas);
      delete pen;
    }
  }
  ExpectNothingLeft();
}

TEST_F(PenTest, StoredFormIsTwentyNineBytesAndShortStreamsAreRefused) {
  CPen pen;
  pen.Create(3, 31, 7, 0x112233, 0x0102, 9, 0x445566);
  pen.SetScaled(true);
  CStream stream;
  ASSERT_TRUE(pen.ObjectToBuffer(&stream));
  EXPECT_EQ(pen.GetPreferredSize(), 29u);
  // Seven little-endian 32-bit values and one byte for the scaled flag: 7 * 4 + 1 = 29. The order
  // is not that of Create's arguments: end type 0x0102 comes third, ahead of width 7 and dash
  // length 9, and the two colours follow. Changing it would make forms already stored unreadable.
  const std::vector<uint8_t> golden = {3, 0, 0, 0, 31, 0, 0, 0, 2, 1, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0,
                                       0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0, 1};
  EXPECT_EQ(Bytes(stream), golden);

  // Reading back gives the same settings and leaves a valid pen valid.
  CPen back;
  // A new pen is invalid, so it is validated first; otherwise the later check could not tell
  // whether reading touched the flag.
  back.Validate(&m_Canvas);
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.IsEqualSettings(&pen));
  EXPECT_FALSE(back.IsInvalid());
  back.Release(&m_Canvas);

  // Cuts the form at each length from 0 to 28; at 28 just the scaled flag is lacking. A refused
  // read must leave the defaults in place, so a reader may not assign fields before it knows that
  // all of them arrived.
  for (uint32_t n = 0; n < 29; ++n) {
    CStream cut;
    cut.Write(stream.GetBuffer(), n);
    cut.Seek(0);
    CPen fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    CPen untouched;
    EXPECT_TRUE(fresh.IsEqualSettings(&untouched)) << n;
  }
}

// Type, style, pixel width -> the device pens made: main, overlay 1, overlay 2, each as
// (platform style, width, colour); "white" is the stock white pen, "-" none.
TEST_F(PenTest, ValidationMakesTheDevicePensOfEachTypeAndStyle) {
  struct TPen {
    int style;  // -1 none, -2 the stock white pen
    int width;
    uint32_t color;
  };
  constexpr TPen kNone{-1, 0, 0}, kWhite{-2, 0, 0};
  // Two different colours, neither of them black, so that a pen made with the wrong one is
  // noticed.
  const uint32_t c = 0x0000C0, e = 0x00A000;
  struct Case {
    int32_t type, style, width;
    TPen main, extra1, extra2;
  };
  // Widths of layered styles grow from the requested one: style 31 at width 1 gives 5, 3 and 1
  // pixels, with the extra colour in the middle, and style 42 at width 3 gives 5 with 3 on top.
  // Styles 26 and 40 get a null pen of width 1 whatever width was asked for.
  const Case cases[] = {
      {0, 0, 3, {PS_NULL, 0, c}, kNone, kNone},
      {1, 0, 3, {PS_SOLID, 3, c}, kNone, kNone},
      {2, 0, 1, {PS_DASH, 1, c}, kNone, kNone},
      {7, 0, 2, {PS_SOLID, 2, c}, kNone, kNone},  // an unknown type is solid
      {3, 0, 3, {PS_NULL, 3, c}, kNone, kNone},
      {3, 9, 3, {PS_SOLID, 3, c}, kNone, kNone},
      {3, 12, 3, kWhite, kNone, kNone},
      {3, 19, 2, {PS_SOLID, 2, c}, {PS_SOLID, 2, e}, kNone},
      {3, 20, 2, {PS_SOLID, 2, c}, {PS_SOLID, 4, c}, kNone},
      {3, 21, 2, {PS_SOLID, 2, c}, {PS_SOLID, 4, e}, kNone},
      {3, 23, 2, {PS_SOLID, 6, c}, {PS_SOLID, 2, e}, kNone},
      {3, 26, 4, {PS_NULL, 1, 0}, kNone, kNone},
      {3, 31, 1, {PS_SOLID, 5, c}, {PS_SOLID, 3, e}, {PS_SOLID, 1, c}},
      {3, 32, 1, {PS_SOLID, 3, c}, {PS_SOLID, 1, e}, kNone},
      {3, 42, 3, {PS_SOLID, 5, c}, {PS_SOLID, 3, e}, kNone},
      {3, 40, 3, {PS_NULL, 1, 0}, kNone, kNone},
  };
  auto expectPen = [](uint32_t handle, const TPen& want, const std::string& what) {
    if (want.style == -1) {
      EXPECT_EQ(handle, 0u) << what;
    } else if (want.style == -2) {
      EXPECT_EQ(handle, GetStockObject(WHITE_PEN)) << what;
    } else {
      // ASSERT leaves this lambda, not the test: a pen that was not made skips its own property
      // checks and the remaining pens are still compared.
      ASSERT_NE(handle, 0u) << what;
      const LOGPEN lp = PenOf(handle);
      EXPECT_EQ(static_cast<int>(lp.lopnStyle), want.style) << what;
      EXPECT_EQ(lp.lopnWidth.x, want.width) << what;
      EXPECT_EQ(lp.lopnColor, want.color) << what;
    }
  };
  for (const Case& k : cases) {
    const std::string what = "type " + std::to_string(k.type) + " style " + std::to_string(k.style);
    {
      CPen pen;
      pen.Create(k.type, k.style, k.width, static_cast<int32_t>(c), 0, 5, static_cast<int32_t>(e));
      pen.Validate(&m_Canvas);
      EXPECT_FALSE(pen.IsInvalid()) << what;
      // Validate leaves the main pen selected; the overlays exist as handles but are not selected
      // by it.
      EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PEN), pen.GetHandle()) << what;
      expectPen(pen.GetHandle(), k.main, what + " main");
      expectPen(pen.GetExtraHandle1(), k.extra1, what + " overlay 1");
      expectPen(pen.GetExtraHandle2(), k.extra2, what + " overlay 2");
      pen.Release(&m_Canvas);
      EXPECT_TRUE(pen.IsInvalid());
      EXPECT_EQ(pen.GetHandle(), 0u);
      ExpectOwnObjects();
    }
    ExpectNothingLeft();
  }
}

TEST_F(PenTest, ValidationSelectsKeepsTheDefaultAndDeletesWhatItReplaces) {
  CPen pen;
  platform::SetGdiTrace(true);
  pen.Validate(&m_Canvas);
  const uint32_t first = pen.GetHandle();
  pen.Validate(&m_Canvas);  // valid: nothing happens
  pen.SetColor(0xFF);
  pen.Validate(&m_Canvas);
  const uint32_t second = pen.GetHandle();
  pen.Release(&m_Canvas);
  const auto trace = platform::GdiTrace();
  // One select for the first Validate, none for the second, then a select and a delete for the new
  // colour and another pair for Release: 1 + 0 + 2 + 2 = 5.
  ASSERT_EQ(trace.size(), 5u);
  using Op = platform::GdiTraceEntry::Op;
  EXPECT_EQ(trace[0].op, Op::kSelect);
  EXPECT_EQ(trace[0].object, first);
  EXPECT_EQ(trace[0].previous, m_OwnPen);
  // The new pen is selected before the old one is deleted, because GDI objects must not be deleted
  // while selected into a context. Release keeps the same order with the context's own pen,
  // remembered from the first select.
  EXPECT_EQ(trace[1].op, Op::kSelect);
  EXPECT_EQ(trace[1].object, second);
  EXPECT_EQ(trace[1].previous, first);
  EXPECT_EQ(trace[2].op, Op::kDelete);
  EXPECT_EQ(trace[2].object, first);
  EXPECT_TRUE(trace[2].ok);
  EXPECT_EQ(trace[3].op, Op::kSelect);
  EXPECT_EQ(trace[3].object, m_OwnPen);
  EXPECT_EQ(trace[3].previous, second);
  EXPECT_EQ(trace[4].op, Op::kDelete);
  EXPECT_EQ(trace[4].object, second);
  EXPECT_TRUE(trace[4].ok);
  // Release of a pen never validated, or on a detached canvas, does nothing.
  CPen idle;
  idle.Release(&m_Canvas);
  CCanvas detached;
  pen.Validate(&m_Canvas);
  pen.Release(&detached);
  // The handle survives, since a detached canvas has no context to select the old pen back into.
  // The pen must then be released on the canvas it was validated on.
  EXPECT_NE(pen.GetHandle(), 0u);
  pen.Release(&m_Canvas);
  ExpectNothingLeft();
}

TEST_F(PenTest, PixelWidths) {
  CScaler scaler;
  scaler.InitScaler(TLongRect(0, 0, 1000, 500), TSize(200, 100), TSize(200, 100), 40.0, 2.0, 0.05);
  // k = 0.2 pixels per unit at 2 metres per unit: 0.1 pixels per metre.
  struct Case {
    bool scaled, withScaler;
    int32_t width;
    int expected;
  };
  // A scaled width is in metres and is multiplied by 0.1: 35 gives 3.5 and rounds to 4, 34 gives
  // 3.4 and rounds to 3, and 4 gives 0.4, which is raised to the minimum of 1. Without a scaler
  // the factor is 1, so 5 stays 5.
  const Case cases[] = {
      {false, true, 0, 1},  {false, true, 6, 6},  {true, false, 5, 5},  {true, false, 0, 1},
      {true, true, 0, 1},   {true, true, 4, 1},   {true, true, 35, 4},  {true, true, 34, 3},
  };
  for (const Case& c : cases) {
    CCanvas canvas;
    canvas.AttachToDevice(m_Dc, false, false, false);
    if (c.withScaler) canvas.SetScaler(&scaler);
    CPen pen;
    pen.SetWidth(c.width);
    pen.SetScaled(c.scaled);
    pen.Validate(&canvas);
    EXPECT_EQ(PenOf(pen.GetHandle()).lopnWidth.x, c.expected) << c.width << " scaled " << c.scaled;
    if (c.scaled) {
      EXPECT_DOUBLE_EQ(pen.GetMeterToPixelFactor(), c.withScaler ? 0.1 : 1.0);
    }
    pen.Release(&canvas);
    canvas.Release(false);
  }
  // The scaled flag alone keeps the device pen.
  CPen pen;
  pen.SetWidth(20);
  pen.Validate(&m_Canvas);
  pen.SetScaled(true);
  // As Validate skips a valid pen, the new flag takes effect on the width once something else
  // invalidates the pen.
  EXPECT_FALSE(pen.IsInvalid());
  pen.Release(&m_Canvas);
}

TEST_F(PenTest, StylesWithoutDevicePensBecomeSolid) {
  for (int32_t style : {1, 6, 15, 18, 22, 43, -4, 1000}) {
    CPen pen;
    pen.Create(3, style, 2, 0xAA, 0, 5, 0);
    pen.Validate(&m_Canvas);
    // Validate itself rewrites the type from 3 to 1 and leaves the style number as it was, so the
    // pen's settings differ afterwards from those given to Create. Numbers outside the table, such
    // as 43 and -4, take the same path.
    EXPECT_EQ(pen.GetType(), 1) << style;
    EXPECT_EQ(pen.GetStyle(), style);
    EXPECT_EQ(PenOf(pen.GetHandle()).lopnStyle, static_cast<UINT>(PS_SOLID)) << style;
    EXPECT_EQ(PenOf(pen.GetHandle()).lopnWidth.x, 2);
    pen.Release(&m_Canvas);
  }
  ExpectNothingLeft();
}

TEST_F(PenTest, BlackLinesGiveBlackDevicePensOnly) {
  m_Canvas.SetBlackLinesMode(true);
  CPen pen;
  // Style 19 has a main pen and one overlay, so both are seen turning black while the stored
  // colours stay.
  pen.Create(3, 19, 1, 0x0000FF, 0, 5, 0x00FF00);
  pen.Validate(&m_Canvas);
  EXPECT_EQ(PenOf(pen.GetHandle()).lopnColor, 0u);
  EXPECT_EQ(PenOf(pen.GetExtraHandle1()).lopnColor, 0u);
  EXPECT_EQ(pen.GetColor(), 0x0000FF);
  EXPECT_EQ(pen.GetExtraColor(), 0x00FF00);
  pen.Release(&m_Canvas);
  m_Canvas.SetBlackLinesMode(false);
}

TEST_F(PenTest, CompositesAndMessages) {
  CPen pen;
  pen.Create(3, 20, 4, 0x10, 3, 8, 0x20);
  CPen copy;
  copy.ApplyPen(&pen);
  EXPECT_TRUE(copy.IsEqualSettings(&pen));
  copy.Default();
  EXPECT_EQ(copy.GetType(), 1);
  EXPECT_EQ(copy.GetWidth(), 1);
  EXPECT_EQ(copy.GetColor(), 0);
  EXPECT_EQ(copy.GetStyle(), 20);       // kept
  EXPECT_EQ(copy.GetDashLength(), 8);   // kept
  copy.CreateXor(2);
  EXPECT_EQ(copy.GetColor(), 0xFFFFFF);
  EXPECT_TRUE(copy.IsEnabledEndings());
  EXPECT_FALSE(pen.IsEnabledEndings());  // style 20 has no endings

  const struct {
    int32_t set, get, value;
  } messages[] = {{10020, 10019, 0x123456}, {10022, 10021, 11}, {10024, 10023, 0x21},
                  {10026, 10025, 0x654321}, {10028, 10027, 1}, {10030, 10029, 7},
                  {10032, 10031, 2},        {10034, 10033, -3}};
  for (const auto& m : messages) {
    // Starts at a value that no row uses, so a getter that reports success without writing its
    // result fails.
    int64_t result = 99;
    EXPECT_TRUE(pen.RunMessage(m.set, nullptr, &result, m.value));
    EXPECT_TRUE(pen.RunMessage(m.get, nullptr, &result));
    EXPECT_EQ(result, m.value) << m.get;
  }
  // Makes the pen valid first, so that the invalid flag seen below can come from message 10080
  // alone.
  pen.Validate(&m_Canvas);
  int64_t result = 0;
  EXPECT_TRUE(pen.RunMessage(10080, nullptr, &result));
  EXPECT_TRUE(pen.IsInvalid());
  pen.Release(&m_Canvas);
}

}  // namespace
}  // namespace gnx
