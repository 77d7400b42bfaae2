/*
 * Checks the layer beneath the drawing calls: choosing a face for a description, measuring a run,
 * and building its coverage image around a reference point at (0, 0). A text goes through
 * RunAdvances first, and the advances then give either its width or its ink. The test font allows
 * exact numbers, while the real font is compared with FreeType read directly or held to bounds.
 * The last tests cover what a font handle remembers of its description. Test-font cases depend on
 * a shared setting that their fixture sets before a face is requested and clears afterwards.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/settings.h"
#include "text/font_files.h"
#include "text/font_object.h"
#include "text/text_face.h"
#include "text/text_run.h"

namespace {

using platform::FaceFor;
using platform::TextImage;

LOGFONTW Font(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  return lf;
}

int64_t Width(platform::TextFace& face, std::u16string_view text) {
  return platform::RunWidth(platform::RunAdvances(face, text.data(), text.size()));
}

// The angle is passed apart from the face, so a caller has to give the one the face was requested
// with. The box is relative to the reference point and goes negative when the text is turned.
TextImage Ink(platform::TextFace& face, std::u16string_view text, int32_t angle,
              platform::RunLines lines = {}) {
  // RunInk receives no length, so the advances must be those of this same text.
  return platform::RunInk(face, text.data(), platform::RunAdvances(face, text.data(), text.size()),
                          lines, angle);
}

class TestFontMode : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSetting("TestFont", "1"); }
  void TearDown() override { platform::SetSetting("TestFont", ""); }
};

TEST_F(TestFontMode, MetricsAndExtentsFollowTheHeight) {
  struct Case {
    LONG height;
    // The values follow from the height: descent is a quarter of it rounded down, ascent the rest,
    // width half of it but at least 1. So 9 gives 2, 7 and 4, and 1 gives 0, 1 and 1.
    int32_t ascent, descent, char_width;
  } cases[] = {{8, 6, 2, 4}, {9, 7, 2, 4}, {16, 12, 4, 8}, {1, 1, 0, 1}};
  for (const Case& c : cases) {
    // The test font has no internal leading, so em and cell height are the same and both signs
    // must give one result.
    for (LONG sign : {-1, 1}) {
      SCOPED_TRACE(c.height * sign);
      auto face = FaceFor(Font(c.height * sign));
      ASSERT_TRUE(face->is_test_font());
      const TEXTMETRICW tm = platform::TextMetricsOf(*face, Font(c.height * sign));
      EXPECT_EQ(tm.tmHeight, c.height);
      EXPECT_EQ(tm.tmAscent, c.ascent);
      EXPECT_EQ(tm.tmDescent, c.descent);
      EXPECT_EQ(tm.tmInternalLeading, 0);
      EXPECT_EQ(tm.tmExternalLeading, 0);
      EXPECT_EQ(tm.tmAveCharWidth, c.char_width);
      EXPECT_EQ(Width(*face, u""), 0);
      EXPECT_EQ(Width(*face, u"A"), c.char_width);
      EXPECT_EQ(Width(*face, u"AB"), 2 * c.char_width);
      EXPECT_EQ(Width(*face, u"Жж"), 2 * c.char_width);
    }
  }
}

TEST_F(TestFontMode, GlyphsAreCellBoxesTurnedAboutTheReferencePoint) {
  // "AB" at an em of 16: two 8 x 16 cells, 16 x 16 in all.
  struct Case {
    LONG escapement;
    RECT first;  // the first character's cell
    RECT whole;
  } cases[] = {
      {0, {0, 0, 8, 16}, {0, 0, 16, 16}},
      {900, {0, -8, 16, 0}, {0, -16, 16, 0}},          // upwards, tops to the left
      {1800, {-8, -16, 0, 0}, {-16, -16, 0, 0}},       // upside down, to the left
      {2700, {-16, 0, 0, 8}, {-16, 0, 0, 16}},         // downwards
      {-900, {-16, 0, 0, 8}, {-16, 0, 0, 16}},         // the same as 2700
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    auto face = FaceFor(Font(-16, c.escapement));
    // Brings the raw escapement into one turn, which lets -900 share the boxes of 2700.
    const int32_t angle = platform::NormalAngle(c.escapement);
    const TextImage one = Ink(*face, u"A", angle);
    EXPECT_EQ(one.box().left, c.first.left);
    EXPECT_EQ(one.box().top, c.first.top);
    EXPECT_EQ(one.box().right, c.first.right);
    EXPECT_EQ(one.box().bottom, c.first.bottom);
    EXPECT_EQ(one.count(), 8 * 16);
    const TextImage two = Ink(*face, u"AB", angle);
    // Test glyphs fill their cells, so the background box of a run 16 wide must cover just what
    // its ink covers.
    const TextImage box = platform::RunBox(*face, 16, angle);
    for (const TextImage* image : {&two, &box}) {
      EXPECT_EQ(image->box().left, c.whole.left);
      EXPECT_EQ(image->box().top, c.whole.top);
      EXPECT_EQ(image->box().right, c.whole.right);
      EXPECT_EQ(image->box().bottom, c.whole.bottom);
      EXPECT_EQ(image->count(), 16 * 16);
    }
  }
}

TEST_F(TestFontMode, TurnedBoxAtFortyFiveDegreesKeepsItsArea) {
  auto face = FaceFor(Font(-16, 450));
  const TextImage box = platform::RunBox(*face, 32, 450);
  // Pixel centres inside a 32 x 16 rectangle turned by 45 degrees: its area, give or
  // take the pixels along its edges.
  EXPECT_NEAR(static_cast<double>(box.count()), 32.0 * 16.0, 40.0);
  // The far end lies 32 along the slope, about 22.6 above the start. Upright text would not rise
  // at all.
  EXPECT_LT(box.box().top, -16);  // the far end rises
}

// FreeType read directly, as the test's own oracle.
class DejaVuOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    // The oracle opens the same font file that the platform names for its plain face.
    ASSERT_EQ(FT_New_Face(library_, platform::DejaVuFile(false, false).c_str(), 0, &face_), 0);
  }
  void TearDown() override {
    // The face goes before the library, since closing the library destroys the faces it still
    // holds.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  int64_t OracleWidth(int em, std::u16string_view text) {
    // The size is state of the face and has to be set before any glyph is loaded. A width of 0
    // means the same as the height.
    FT_Set_Pixel_Sizes(face_, 0, em);
    int64_t width = 0;
    for (char16_t unit : text) {
      // These load flags decide the hinted advance, so other flags could give other widths. EXPECT
      // is used because ASSERT cannot stand in a function that returns a value.
      EXPECT_EQ(FT_Load_Glyph(face_, FT_Get_Char_Index(face_, unit),
                              FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP), 0);
      // Advances are in 64ths of a pixel, and each is rounded before summing. Two of 656 (10.25
      // pixels) give 10 + 10 = 20, whereas rounding their sum of 1312 would give 21.
      width += (face_->glyph->advance.x + 32) >> 6;
    }
    return width;
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST_F(DejaVuOracle, ExtentIsTheSumOfFreeTypeAdvances) {
  // The last text is a character without a glyph, which must still measure like the others.
  const std::u16string texts[] = {u"A", u"AB", u"Hello, World", u"Жж Привет", u"àéîõü ß", u"\uFFFF"};
  for (int em : {8, 9, 12, 16, 24, 40}) {
    auto face = FaceFor(Font(-em));
    ASSERT_FALSE(face->is_test_font());
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(em);
      EXPECT_EQ(Width(*face, text), OracleWidth(em, text));
    }
    // No kerning: a pair is as wide as its two letters.
    EXPECT_EQ(Width(*face, u"AB"), Width(*face, u"A") + Width(*face, u"B"));
  }
}

TEST_F(DejaVuOracle, MissingGlyphMeasuresAndDrawsItsBox) {
  // Index 0 is FreeType's missing glyph; the test has no meaning if the font maps this character.
  EXPECT_EQ(FT_Get_Char_Index(face_, u'\uFFFF'), 0u);
  auto face = FaceFor(Font(-16));
  FT_Set_Pixel_Sizes(face_, 0, 16);
  ASSERT_EQ(FT_Load_Glyph(face_, 0, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP), 0);
  EXPECT_EQ(Width(*face, u"\uFFFF"), (face_->glyph->advance.x + 32) >> 6);
  EXPECT_GT(Width(*face, u"\uFFFF"), 0);
  const TextImage ink = Ink(*face, u"\uFFFF", 0);
  EXPECT_GT(ink.count(128), 0);
  EXPECT_LE(ink.box().right, Width(*face, u"\uFFFF"));
}

TEST(DejaVuFace, InkStaysInsideTheMeasuredBox) {
  for (LONG height : {-9, -12, -16, -24, 20}) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      SCOPED_TRACE(height);
      auto face = FaceFor(Font(height, 0, weight));
      const std::u16string_view text = u"Hello, World! 0123 ЖжЯя";
      const TextImage ink = Ink(*face, text, 0);
      // An empty image could meet the limits below without anything having been drawn.
      ASSERT_FALSE(ink.empty());
      EXPECT_GE(ink.box().left, 0);
      EXPECT_GE(ink.box().top, 0);
      EXPECT_LE(ink.box().right, Width(*face, text));
      EXPECT_LE(ink.box().bottom, face->metrics().height());
    }
  }
}

TEST(DejaVuFace, MetricsHoldTogether) {
  struct Case {
    LONG height;
    // 0: not fixed by the request, as for the cell below. A height of 0 falls back to an em of 16,
    // and a huge one is held to 1024.
    int32_t em;
    int32_t cell;  // 0: not fixed by the request
  } cases[] = {{-16, 16, 0}, {-12, 12, 0}, {19, 0, 19}, {10, 0, 10}, {0, 16, 0}, {-100000, 1024, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto face = FaceFor(Font(c.height));
    const TEXTMETRICW tm = platform::TextMetricsOf(*face, Font(c.height));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The leading is what the cell has beyond the em, and it may not be negative.
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - face->metrics().em);
    EXPECT_GE(tm.tmInternalLeading, 0);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    if (c.em) { EXPECT_EQ(face->metrics().em, c.em); }
    if (c.cell) { EXPECT_EQ(tm.tmHeight, c.cell); }
  }
}

TEST(DejaVuFace, BoldIsAtLeastAsWideAndObliqueFacesLoad) {
  const std::u16string_view text = u"The quick brown fox Съешь же";
  auto regular = FaceFor(Font(-16));
  auto bold = FaceFor(Font(-16, 0, FW_BOLD));
  // Equality is allowed; bold must not come out narrower.
  EXPECT_GE(Width(*bold, text), Width(*regular, text));
  for (bool bold_face : {false, true}) {
    // The oblique faces come from fonts-dejavu-extra.
    auto face = platform::MakeDejaVuFace(bold_face, true, -16, 0);
    // Stops here, as a missing face would be dereferenced on the next line.
    ASSERT_NE(face, nullptr);
    EXPECT_GT(Ink(*face, u"Жж", 0).count(128), 0);
  }
  auto cyrillic = Ink(*regular, u"Жж", 0);
  EXPECT_GT(cyrillic.count(128), 20);
}

TEST(DejaVuFace, TurnedTextRunsAlongItsEscapement) {
  auto upright = FaceFor(Font(-16));
  // Measured upright once, then used as the length for every direction.
  const int64_t width = Width(*upright, u"Hello");
  const int32_t h = upright->metrics().height();
  struct Case {
    LONG escapement;
    // At 900 the run rises by its width and its height extends to the right, giving (0, -width, h,
    // 0) before the slack.
    RECT within;  // the turned cell box, a pixel of slack for anti-aliasing
  } cases[] = {
      {900, {-1, static_cast<LONG>(-width - 1), h + 1, 1}},
      {1800, {static_cast<LONG>(-width - 1), -h - 1, 1, 1}},
      {2700, {-h - 1, -1, 1, static_cast<LONG>(width + 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    auto face = FaceFor(Font(-16, c.escapement));
    // The width is taken along the text, so turning does not change it.
    EXPECT_EQ(Width(*face, u"Hello"), width);
    const TextImage ink = Ink(*face, u"Hello", c.escapement);
    const RECT box = ink.box();
    EXPECT_GE(box.left, c.within.left);
    EXPECT_GE(box.top, c.within.top);
    EXPECT_LE(box.right, c.within.right);
    EXPECT_LE(box.bottom, c.within.bottom);
    // Most of the extent along the text is covered.
    const int64_t along = c.escapement == 1800 ? box.right - box.left : box.bottom - box.top;
    // Staying within the box is not enough, as a shrunken or cut run would do so too.
    EXPECT_GT(along, width * 3 / 4);
  }
}

TEST(DejaVuFace, UnderlineAndStrikeOutAreLinesAcrossTheRun) {
  auto face = FaceFor(Font(-16));
  // Dots leave most of the run blank, so nearly all of what the lines cover is new ink.
  const std::u16string_view text = u"..";
  const int64_t plain = Ink(*face, text, 0).count(128);
  const TextImage lined = Ink(*face, text, 0, platform::RunLines{true, true});
  const int64_t width = Width(*face, text);
  // Two lines, each at least one pixel thick over the full width, add at least twice the width.
  EXPECT_GE(lined.count(128), plain + 2 * width);
  EXPECT_LE(lined.box().bottom, face->metrics().height());
}

TEST(LogFont, LayoutAndDescriptionAsCreated) {
  // Programs pass this structure as raw bytes, so its offsets are fixed: four LONGs before the
  // weight, then five LONGs and eight single bytes before the name.
  EXPECT_EQ(offsetof(LOGFONTW, lfWeight), 16u);
  EXPECT_EQ(offsetof(LOGFONTW, lfItalic), 20u);
  EXPECT_EQ(offsetof(LOGFONTW, lfFaceName), 28u);
  LOGFONTW lf = Font(-16, 900, FW_BOLD, 1);
  lf.lfUnderline = 1;
  const std::u16string name = u"Tahoma";
  // Copies no terminator; the zeroed structure already supplies it.
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  const HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, 0u);
  LOGFONTW back{};
  // Without a buffer the answer is the size needed.
  EXPECT_EQ(platform::DescribeFont(font, 0, nullptr), 92);
  // One byte short gets nothing, not a partial copy.
  EXPECT_EQ(platform::DescribeFont(font, 91, &back), 0);
  ASSERT_EQ(platform::DescribeFont(font, sizeof back, &back), 92);
  EXPECT_EQ(back.lfHeight, -16);
  EXPECT_EQ(back.lfEscapement, 900);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfItalic, 1);
  EXPECT_EQ(back.lfUnderline, 1);
  EXPECT_EQ(std::u16string(back.lfFaceName), name);
  // A null description creates no font.
  EXPECT_EQ(CreateFontIndirectW(nullptr), 0u);
}

TEST(LogFont, FaceNameIsReadWithinItsField) {
  LOGFONTW lf = Font(-16);
  for (char16_t& unit : lf.lfFaceName) unit = u'x';  // no terminator
  LOGFONTW back{};
  ASSERT_EQ(platform::DescribeFont(CreateFontIndirectW(&lf), sizeof back, &back), 92);
  // The field has 32 units, so an unterminated name is cut to 31 and the last unit becomes the
  // terminator.
  EXPECT_EQ(std::u16string(back.lfFaceName), std::u16string(31, u'x'));
  // Units after a terminator are not kept.
  lf.lfFaceName[3] = 0;
  ASSERT_EQ(platform::DescribeFont(CreateFontIndirectW(&lf), sizeof back, &back), 92);
  // Unit 4 was 'x' in the request, so a plain copy of the whole field would fail here.
  EXPECT_EQ(back.lfFaceName[4], 0);
}

}  // namespace
