/*
 * Checks colour palettes and gradients, mostly as plain data and once against the device. Colours
 * are 0x00BBGGRR integers, so red is the low byte, which decides the expected text, stored bytes
 * and vertex channels. Stored forms carry a byte count ahead of their elements, and loading must
 * reject a cut stream or a count that splits an element, leaving the object empty. Only the device
 * palette part needs the canvas, and there the palette is selected, realized and released before
 * the canvas goes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drawing/drawing_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnxgraphics/gradient.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/points.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using testing::Bytes;

class PaletteTest : public testing::DrawingTest {};

TEST_F(PaletteTest, EntriesAndNearestColour) {
  CPalette palette;
  for (int32_t c : {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080}) palette.Append(c);
  int32_t out[10] = {};
  // Ten entries are asked for, but only indices 3 and 4 exist. The zeroed buffer shows that the
  // copy stops there.
  palette.GetEntries(out, 3, 10);
  EXPECT_EQ(out[0], 0xFF0000);
  EXPECT_EQ(out[1], 0x808080);
  EXPECT_EQ(out[2], 0);  // only two copied
  // 5 equals the entry count, so it is the first index past the end; -1 checks the lower bound.
  for (int32_t start : {5, -1}) {
    testing::SinkCapture capture;
    EXPECT_THROW(palette.GetEntries(out, start, 1), gnxsys::CException);
    EXPECT_NE(capture.Output().find("Out of range error : nStartIndex in <gnx::CPalette::GetEntries>"),
              std::string::npos);
  }
  for (int32_t index : {5, -1}) {
    testing::SinkCapture capture;
    EXPECT_THROW(palette.GetColor(index), gnxsys::CException);
    EXPECT_THROW(palette.SetColor(index, 1), gnxsys::CException);
    EXPECT_NE(capture.Output().find("Out of range error : Index in <gnx::CPalette::GetColors>"), std::string::npos);
  }
  const struct {
    // 0xFFFF00 is 255 away from both entry 2 and entry 3 by summed channel differences, and 382
    // from the grey. A squared distance would pick the grey instead (48642 against 65025), so this
    // case also pins down the measure.
    int32_t color, index;
  } nearest[] = {{0x101010, 0}, {0x0000F0, 1}, {0x707070, 4}, {0xFFFF00, 2}};  // ties: the first
  for (const auto& n : nearest) EXPECT_EQ(palette.GetNearestIndex(&n.color), n.index) << n.color;
  // With type 1 the search gives -1 although the palette has entries, the same answer as for an
  // empty palette.
  palette.SetType(1);
  EXPECT_EQ(palette.GetNearestIndex(&nearest[0].color), -1);
  CPalette empty;
  EXPECT_EQ(empty.GetNearestIndex(&nearest[0].color), -1);
  palette.Delete(0);
  EXPECT_EQ(palette.GetEntriesCount(), 4u);
  // Deleting entry 0 moves the others down, so red is now first.
  EXPECT_EQ(palette.GetColor(0), 0x0000FF);
  CPalette copy;
  copy.ApplyPalette(&palette);
  EXPECT_EQ(copy.GetType(), 1);
  EXPECT_EQ(copy.GetEntriesCount(), 4u);
  // Where char is signed, 0xF6 is negative. The bytes must be widened as unsigned, or sign
  // extension would spoil the upper bits.
  EXPECT_EQ(CPalette::GetColor(char(0x12), char(0x34), char(0xF6)), 0xF63412);
}

TEST_F(PaletteTest, ColourTextBothWays) {
  // The text runs red, green, blue, the reverse of the integer's digits: 0x0080FF has red FF,
  // green 80 and blue 00.
  EXPECT_EQ(Text(CPalette::GetColorStringToXML(0x0080FF)), u"ff8000(255,128,0)");
  EXPECT_EQ(Text(CPalette::GetColorStringToXML(0x0000FF)), u"ff0000(255,0,0)");
  EXPECT_EQ(CPalette::GetColorFromXML(CString(u"ff8000(255,128,0)")), 0x0080FF);
  EXPECT_EQ(CPalette::GetColorFromXML(CString(u"0000ff(0,0,255)")), 0x00FF0000);
  EXPECT_EQ(CPalette::GetColorFromXML(CString(u"FF8000")), 0x0080FF);  // either case
  EXPECT_EQ(CPalette::GetColorFromXML(CString(u"")), 0);
  // A fixed seed gives the same 200 colours on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    const int32_t color = static_cast<int32_t>(random() & 0xFFFFFF);
    const CString text = CPalette::GetColorStringToXML(color);
    EXPECT_EQ(CPalette::GetColorFromXML(text), color) << std::hex << color;
    const std::u16string s = Text(text);
    for (char16_t u : s.substr(0, 6)) EXPECT_TRUE((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'));
  }
}

TEST_F(PaletteTest, StoredFormAndDevicePalette) {
  CPalette palette;
  palette.SetType(2);
  palette.Append(0x112233);
  palette.Append(0x445566);
  CStream stream;
  palette.ObjectToBuffer(&stream);
  // Type 2, then 8 as the byte count of two colours, then each colour low byte first; 4 + 4 + 8
  // makes the 16 bytes expected below.
  const std::vector<uint8_t> golden = {2, 0, 0, 0, 8, 0, 0, 0, 0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0};
  EXPECT_EQ(Bytes(stream), golden);
  EXPECT_EQ(palette.GetPreferredSize(), 16u);
  CPalette back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetType(), 2);
  EXPECT_EQ(back.GetColor(1), 0x445566);
  for (uint32_t n = 0; n < golden.size(); ++n) {
    CStream cut;
    cut.Write(golden.data(), n);
    cut.Seek(0);
    CPalette fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetEntriesCount(), 0u);
  }
  // The three announced bytes are present, so the load has to fail on the count, which is no
  // multiple of 4, and not on a short stream.
  std::vector<uint8_t> odd = {0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3};  // no whole colour
  CStream bad;
  bad.Write(odd.data(), static_cast<uint32_t>(odd.size()));
  bad.Seek(0);
  CPalette fresh;
  EXPECT_FALSE(fresh.ObjectFromBuffer(&bad));
  EXPECT_EQ(fresh.GetEntriesCount(), 0u);

  // Selected into a canvas's context, given back on release.
  {
    CCanvas canvas;
    canvas.AttachToDevice(m_Dc, false, false, false);
    const uint32_t own = GetCurrentObject(m_Dc, OBJ_PAL);
    palette.Select(&canvas);
    EXPECT_FALSE(palette.IsInvalid());
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PAL), palette.GetHandle());
    palette.Realize(&canvas);
    palette.Release(&canvas);
    EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PAL), own);
    // The palette outlives this block, so Release has to delete the device palette for the count
    // at the end to match.
    EXPECT_EQ(palette.GetHandle(), 0u);
    canvas.Release(false);
  }
  ExpectNothingLeft();
}

TEST_F(PaletteTest, GradientVertices) {
  CGradient gradient;
  gradient.Append(-5, 7, 0x00112233);
  EXPECT_EQ(gradient.GetCount(), 1u);
  EXPECT_EQ(gradient.GetColor(0), 0x00112233);
  const CGradient::TGradVert v = gradient.GetVertex(0);
  // Each 8-bit channel goes into the high byte of a 16-bit one: 0x33 becomes 0x3300.
  EXPECT_EQ(v.Red, 0x3300);
  EXPECT_EQ(v.Green, 0x2200);
  EXPECT_EQ(v.Blue, 0x1100);
  EXPECT_EQ(v.Alpha, 0);
  int32_t x = 0;
  gradient.GetPoint(0, &x, nullptr);
  EXPECT_EQ(x, -5);
  CStream stream;
  gradient.ObjectToBuffer(&stream);
  // The count 16 covers one vertex: two 32-bit coordinates, with -5 as FB FF FF FF, and four
  // 16-bit channels, with 0x3300 as 00 33.
  const std::vector<uint8_t> golden = {16, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0,
                                       0, 0x33, 0, 0x22, 0, 0x11, 0, 0};
  EXPECT_EQ(Bytes(stream), golden);
  for (uint32_t n = 0; n < golden.size(); ++n) {
    CStream cut;
    cut.Write(golden.data(), n);
    cut.Seek(0);
    CGradient fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetCount(), 0u);
  }
  std::vector<uint8_t> odd = {5, 0, 0, 0, 1, 2, 3, 4, 5};
  CStream bad;
  bad.Write(odd.data(), static_cast<uint32_t>(odd.size()));
  bad.Seek(0);
  CGradient fresh;
  EXPECT_FALSE(fresh.ObjectFromBuffer(&bad));

  CPoints points;
  for (TCoord i = 0; i < 4; ++i) points.Append(i, static_cast<TCoord>(10 * i));
  CBuffer<int32_t> triangles;
  // Four points give five vertices, because point i becomes vertex i + 1 behind a shared vertex 0.
  // That vertex takes the second colour and the last point the first. Each triangle joins vertex 0
  // to two neighbouring points, giving three, and the fan is not closed from the last point to the
  // first.
  EXPECT_EQ(gradient.CreateRadial(&points, 100, 200, 0x0000FF, 0xFF0000, triangles), 3);
  EXPECT_EQ(gradient.GetCount(), 5u);
  EXPECT_EQ(gradient.GetColor(0), 0xFF0000);
  EXPECT_EQ(gradient.GetColor(4), 0x0000FF);
  int32_t y = 0;
  gradient.GetPoint(3, &x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 20);
  const std::vector<int32_t> expected = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  ASSERT_EQ(triangles.GetCount(), 9u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(triangles[i], expected[i]);
  CPoints one;
  one.Append(1, 1);
  // A single point has no neighbour, so there is no triangle to make; an empty list also returns
  // 0, not -1.
  EXPECT_EQ(gradient.CreateRadial(&one, 0, 0, 0, 0, triangles), 0);
  EXPECT_EQ(gradient.GetCount(), 5u);  // never shrinks
  CPoints none;
  EXPECT_EQ(gradient.CreateRadial(&none, 0, 0, 0, 0, triangles), 0);
  CGradient copy;
  copy.ApplyGradient(&gradient);
  EXPECT_EQ(copy.GetCount(), 5u);
}

}  // namespace
}  // namespace gnx
