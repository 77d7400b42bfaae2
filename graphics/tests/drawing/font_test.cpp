/*
 * Checks how a font's settings become a device font and come back. The canvas tests attach to the
 * fixture's memory DC, let Validate make and select the device font, read it through GetObjectW,
 * and release the font before the canvas. Heights in points go by the dpi, scaled heights by the
 * canvas's scaler. The remaining checks cover the marks setters leave for the next Validate and
 * the stored bytes, whole and cut short. Live objects are counted only after the releases, as a
 * held handle would upset the count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "drawing/drawing_fixture.h"
#include "gnxgraphics/font.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"

namespace gnx {
namespace {

using testing::Bytes;

class FontTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp and reset after the base TearDown, so the setting covers the whole
    // life of the memory DC.
    platform::SetSetting("TestFont", "1");
    DrawingTest::SetUp();
  }
  void TearDown() override {
    DrawingTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  static LOGFONTW FontOf(uint32_t font) {
    // Zeroed first, so a handle that GetObjectW cannot read gives height 0 and no face instead of
    // stray stack bytes.
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf;
  }
};

TEST_F(FontTest, PointHeightsFollowTheDeviceDpi) {
  const struct {
    int dpi;
    // The device height is -(points * dpi / 72), rounded to nearest: 10 pt at 96 dpi is 13.33, so
    // -13, and 7 pt at 192 dpi is 18.67, so -19. Measuring back rounds too: 13 * 72 / 96 = 9.75
    // gives 10 again.
    int32_t points, logical;
  } cases[] = {{96, 12, -16}, {192, 12, -32}, {96, 10, -13}, {192, 7, -19}, {96, 0, 0}};
  for (const auto& c : cases) {
    platform::testing::ScreenSettings screen(240, 320, c.dpi);
    {
      // The inner block destroys both fonts and the canvas before the DC is checked. The loose
      // font gets no Release call, so its destructor has to free the handle for the final count to
      // match.
      CCanvas canvas;
      canvas.AttachToDevice(m_Dc, false, false, false);
      CFont font;
      font.SetHeight(c.points);
      font.Validate(&canvas);
      EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_FONT), font.GetHandle());
      EXPECT_EQ(FontOf(font.GetHandle()).lfHeight, c.logical) << c.dpi << " dpi " << c.points << " pt";
      EXPECT_EQ(CFont::GetHeightInPunkts(m_Dc, c.logical), c.points);
      // Without a canvas the screen's context measures, and nothing is selected.
      CFont loose;
      loose.SetHeight(c.points);
      EXPECT_EQ(FontOf(loose.GetHandle(nullptr, true)).lfHeight, c.logical);
      font.Release(&canvas);
      canvas.Release(false);
    }
    ExpectOwnObjects();
  }
  ExpectNothingLeft();
}

// A height set in code is not range-checked: the device height is held at the 32-bit
// limits, and measuring it back stays in range too.
TEST_F(FontTest, ExtremeHeightsSaturate) {
  platform::testing::ScreenSettings screen(240, 320, 192);
  for (int32_t points : {INT32_MAX, INT32_MIN}) {
    CFont font;
    font.SetHeight(points);
    const int32_t logical = FontOf(font.GetHandle(nullptr, true)).lfHeight;
    // At 192 dpi the height grows by 192 / 72, so both limits overflow 32 bits. The sign still
    // flips, and the negative side stops at -INT32_MAX, which can be negated, unlike INT32_MIN.
    // Measuring back gives a positive size for either sign.
    EXPECT_EQ(logical, points > 0 ? -INT32_MAX : INT32_MAX) << points;
    EXPECT_GT(CFont::GetHeightInPunkts(m_Dc, logical), 0) << points;
  }
  ExpectNothingLeft();
}

TEST_F(FontTest, ScaledHeightsAndFaceNames) {
  CScaler scaler;
  // k = 1 pixel per unit at 2 metres per unit.
  scaler.InitScaler(TLongRect(0, 0, 100, 100), TSize(100, 100), TSize(100, 100), 40.0, 2.0, 0.05);
  CCanvas canvas;
  canvas.AttachToDevice(m_Dc, false, false, false);
  canvas.SetScaler(&scaler);
  const struct {
    int32_t metres, logical;
  } cases[] = {{40, -20}, {14, -7}, {10, -7}, {0, -7}};
  for (const auto& c : cases) {
    CFont font;
    font.SetScaled(true);
    font.SetHeight(c.metres);
    font.Validate(&canvas);
    EXPECT_EQ(FontOf(font.GetHandle()).lfHeight, c.logical) << c.metres;
    font.Release(&canvas);
  }
  CFont font;
  const std::u16string longName(40, u'x');
  font.SetName(longName.c_str());
  font.Validate(&canvas);
  // lfFaceName has room for 32 characters including the terminator, so 31 of the 40 remain.
  EXPECT_EQ(std::u16string(FontOf(font.GetHandle()).lfFaceName), longName.substr(0, 31));
  font.Release(&canvas);
  CFont unnamed;
  unnamed.Validate(&canvas);
  EXPECT_EQ(std::u16string(FontOf(unnamed.GetHandle()).lfFaceName), u"Microsoft Sans Serif");
  EXPECT_EQ(std::u16string(unnamed.GetName()), u"Microsoft Sans Serif");
  unnamed.Release(&canvas);
  canvas.Release(false);
  // The fonts and the canvas are still in scope here, so the count shows that Release itself frees
  // the handles, without help from the destructors.
  ExpectNothingLeft();
}

TEST_F(FontTest, FromHandleReadsADeviceFont) {
  platform::testing::ScreenSettings screen(240, 320, 96);
  LOGFONTW lf{};
  lf.lfHeight = -32;
  lf.lfEscapement = 450;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  std::u16string face = u"Tahoma";
  // Copies the letters without a terminator; the zeroed structure supplies it.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  const uint32_t device = CreateFontIndirectW(&lf);
  CFont font;
  font.FromHandle(device, nullptr);
  // 32 pixels at 96 dpi are 32 * 72 / 96 = 24 points, which Validate below turns back into -32.
  EXPECT_EQ(font.GetHeight(), 24);
  EXPECT_EQ(font.GetAngle(), 450);
  EXPECT_EQ(std::u16string(font.GetName()), u"Tahoma");
  EXPECT_TRUE(font.GetBold());
  EXPECT_TRUE(font.GetItalic());
  EXPECT_TRUE(font.GetUnderlined());
  EXPECT_TRUE(font.GetStrikedOut());
  // And the font it makes reads back the same.
  CCanvas canvas;
  canvas.AttachToDevice(m_Dc, false, false, false);
  font.Validate(&canvas);
  const LOGFONTW made = FontOf(font.GetHandle());
  EXPECT_EQ(made.lfHeight, -32);
  EXPECT_EQ(made.lfEscapement, 450);
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_EQ(made.lfItalic, 1);
  font.Release(&canvas);
  canvas.Release(false);
  DeleteObject(device);
}

// Setter -> the bits it marks.
TEST_F(FontTest, SettersMarkAsListed) {
  struct Case {
    // A name starting with "equal" also tells the loop that the setter must open no guard, so keep
    // that prefix for cases that change nothing.
    const char* name;
    std::function<void(CFont&)> set;
    int32_t marks;
  };
  const Case cases[] = {
      {"name", [](CFont& f) { f.SetName(u"Verdana"); }, 0x01},
      {"height", [](CFont& f) { f.SetHeight(20); }, 0x01},
      {"angle", [](CFont& f) { f.SetAngle(900); }, 0x01},
      {"style", [](CFont& f) { f.SetStyle(0x200 | 0x400); }, 0x01},
      {"bold", [](CFont& f) { f.SetBold(true); }, 0x01},
      {"italic", [](CFont& f) { f.SetItalic(true); }, 0x01},
      {"inscribed", [](CFont& f) { f.SetInscribed(true); }, 0x01},
      {"struck out", [](CFont& f) { f.SetStrikedOut(true); }, 0x01},
      {"underlined", [](CFont& f) { f.SetUnderlined(true); }, 0x01},
      {"framed", [](CFont& f) { f.SetFramed(true); }, 0x01},
      {"text colour", [](CFont& f) { f.SetTextColor(0xFF); }, 0x02},
      {"halo", [](CFont& f) { f.SetOreol(3); }, 0},
      {"halo colour", [](CFont& f) { f.SetOreolColor(0xFF); }, 0},
      {"alignment", [](CFont& f) { f.SetAlignment(0x24); }, 0},
      {"clipping", [](CFont& f) { f.SetClipping(false); }, 0},
      {"scaled", [](CFont& f) { f.SetScaled(true); }, 0},
      {"equal name", [](CFont& f) { f.SetName(u"Microsoft Sans Serif"); }, 0},
      {"equal height", [](CFont& f) { f.SetHeight(12); }, 0},
  };
  CCanvas canvas;
  canvas.AttachToDevice(m_Dc, false, false, false);
  BeginCounting();
  for (const Case& c : cases) {
    auto* font = new CFont;
    MarkStored(font);
    font->SetName(u"Microsoft Sans Serif");
    font->Validate(&canvas);
    ASSERT_EQ(font->GetInvalid(), 0);
    // Naming and validating the font are only preparation. The counts restart here so that just
    // the setter under test is measured, from a font with no marks.
    m_Counting.Reset();
    c.set(*font);
    EXPECT_EQ(font->GetInvalid(), c.marks) << c.name;
    EXPECT_EQ(Guards(font).opened, std::string(c.name).rfind("equal", 0) == 0 ? 0 : 1) << c.name;
    font->Release(&canvas);
    delete font;
  }
  canvas.Release(false);
  CFont font;
  font.SetStyle(0x18);
  font.SetOreol(9);
  // The halo shares the style word: 9 reads back as 1, and 0x18 | 1 gives 0x19.
  EXPECT_EQ(font.GetStyle(), 0x19);
  EXPECT_EQ(font.GetOreol(), 1);
  ExpectNothingLeft();
}

TEST_F(FontTest, TextColourFollowsBlackLines) {
  CCanvas canvas;
  canvas.AttachToDevice(m_Dc, false, false, false);
  CFont font;
  font.SetTextColor(0x0000FF);
  font.Validate(&canvas);
  EXPECT_EQ(GetTextColor(m_Dc), 0x0000FFu);
  canvas.SetBlackLinesMode(true);
  // The font was already validated with red, so it is marked again by hand to make Validate apply
  // the colour under the new mode.
  font.Invalidate();
  font.Validate(&canvas);
  EXPECT_EQ(GetTextColor(m_Dc), 0u);
  font.Release(&canvas);
  // Release leaves both marks set, 0x01 | 0x02, so a later Validate starts afresh.
  EXPECT_EQ(font.GetInvalid(), 3);
  canvas.Release(false);
}

TEST_F(FontTest, StoredForm) {
  CFont font;
  font.Create(u"Ab", 14, 0x112233, 900);
  font.SetStyle(0x408);
  font.SetOreolColor(0x0A);
  font.SetAlignment(0x24);
  CStream stream;
  font.ObjectToBuffer(&stream);
  CStream name;
  CString(u"Ab").ObjectToBuffer(&name);
  std::vector<uint8_t> golden = Bytes(name);
  // After the name come six 32-bit values, low byte first: alignment, style, text colour, halo
  // colour, height and angle. The angle 900 is 0x384, stored as 84 03 00 00.
  for (int32_t v : {0x24, 0x408, 0x112233, 0x0A, 14, 900})
    for (int i = 0; i < 4; ++i) golden.push_back(static_cast<uint8_t>(v >> (8 * i)));
  EXPECT_EQ(Bytes(stream), golden);
  EXPECT_EQ(font.GetPreferredSize(), golden.size());
  CFont back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.IsEqualSettings(&font));
  // Each shorter prefix must fail and leave the defaults in place. Even a cut after the alignment
  // field, which holds 0x24, still shows 9, so nothing is taken over before the whole form has
  // been read.
  for (uint32_t n = 0; n < golden.size(); ++n) {
    CStream cut;
    cut.Write(golden.data(), n);
    cut.Seek(0);
    CFont fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetHeight(), 12);
    EXPECT_EQ(fresh.GetAlignment(), 9);
  }
}

}  // namespace
}  // namespace gnx
