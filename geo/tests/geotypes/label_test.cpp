// Labels and bound images: the turned rectangle they share (corners, creation from
// corners, turns, mirrors, scales), their angle rules, stored forms, drawing and the
// mended answers.
#include <cstring>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/label.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"

namespace gnx::testing {
namespace {

// Copies the stream's content out, so a test can compare it after the stream has moved on. A null
// buffer gives an empty vector, which keeps the pointer arithmetic off null.
std::vector<uint8_t> Bytes(CStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + stream.GetSize()) : std::vector<uint8_t>();
}

// Reads the unturned rectangle, the one that together with the angle defines the label. The area
// it covers on the map comes from Mbr below, and for a turned label the two differ.
TRect LabelRect(CLabel& l) {
  TRect r;
  l.GetLabelRect(&r.MinX, &r.MinY, &r.MaxX, &r.MaxY);
  return r;
}
TRect ImageRect(CBoundImage& b) {
  TRect r;
  b.GetBoundRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
  return r;
}
// The result of GetMbr is dropped here, so a comparison relies on the coordinates alone.
TRect Mbr(CGeoType& g) {
  TRect r;
  g.GetMbr(r);
  return r;
}
// Corners of r turned by angle degrees, in the order GetRectPoints appends them. They are copied
// into a vector because the points object dies with the function. The parameter is const, so the
// call gets a local copy of the rectangle.
std::vector<TPoint> Corners(const TRect& r, double angle) {
  CPoints points(false);
  TRect copy = r;
  CLabel::GetRectPoints(&points, copy, angle);
  return std::vector<TPoint>(points.GetPoints(), points.GetPoints() + points.GetCount());
}

class LabelTest : public GeoTest {};

TEST_F(LabelTest, AngleRulesOfBoth) {
  struct Case {
    double angle;
    int32_t label, image;  // stored tenths
  };
  // Angles are kept in whole tenths of a degree, reduced by full turns with the sign kept: 450
  // loses one turn and gives 900, -450 gives -900, and 3650 loses ten turns and gives 500. Halves
  // round away from zero, so 0.05 gives 1 and -0.05 gives -1, while 359.94 is 3599.4 tenths and
  // gives 3599.
  const Case cases[] = {{90, 900, 900},   {-90, -900, -900}, {450, 900, 900},  {0.04, 0, 0},
                        {0.05, 1, 1},     {360, 0, 0},       {-450, -900, -900}, {359.94, 3599, 3599},
                        {-0.05, -1, -1},  {3650, 500, 500}};
  for (const Case& c : cases) {
    auto* label = new CLabel;
    label->SetAngle(c.angle);
    EXPECT_DOUBLE_EQ(label->GetAngle(), c.label / 10.0) << c.angle;
    auto* image = new CBoundImage;
    image->SetAngle(c.angle);
    EXPECT_DOUBLE_EQ(image->GetAngle(), c.image / 10.0) << c.angle;
    delete label;
    delete image;
  }
}

// One table of the turned rectangle's rules, run over the label and the bound image
// (whose rectangle is the label's rectangle).
TEST_F(LabelTest, CornersTurnsMirrorsAndScalesAgreeForBoth) {
  // The turn is about the anchor (MinX, MaxY), here (0, 0), which is also the first corner
  // returned. A turn by 90 takes (x, y) to (-y, x), so (100, 0) goes to (0, 100) and (100, -10) to
  // (10, 100).
  EXPECT_EQ(Corners(TRect(0, -10, 100, 0), 90),
            (std::vector<TPoint>{TPoint(0, 0), TPoint(0, 100), TPoint(10, 100), TPoint(10, 0)}));
  EXPECT_EQ(Corners(TRect(0, -10, 100, 0), 0),
            (std::vector<TPoint>{TPoint(0, 0), TPoint(100, 0), TPoint(100, -10), TPoint(0, -10)}));

  enum Op { kNone, kRotate, kMirror, kScale };
  // The meaning of a to d depends on op. For a rotation a, b is the centre and c the angle in
  // whole degrees. For a mirror they are two points of the line. For a scale a, b is the centre
  // and c, d are the factors times ten.
  struct Case {
    const char* what;
    TRect rect;
    double angle;
    Op op;
    int32_t a, b, c, d;  // centre / line / factors x 10
    TRect expectRect;
    int32_t expectTenths;
    TRect expectMbr;
  };
  // The rectangle moves by its anchor and keeps its size unless scaled. Rotating (100, 90, 200,
  // 100) by 90 about the origin takes the anchor (100, 100) to (-100, 100), hence the rectangle
  // (-100, 90, 0, 100). The mirror is expressed as a half turn: the anchor becomes (100, 0) with
  // -1800 tenths, and the area covered is (0, 0, 100, 10). A turned rectangle scales along its own
  // sides, so 100 by 10 becomes 200 by 20 at the same angle.
  const Case cases[] = {
      {"turned 90", TRect(0, -10, 100, 0), 90, kNone, 0, 0, 0, 0, TRect(0, -10, 100, 0), 900, TRect(0, 0, 10, 100)},
      {"rotate about the origin", TRect(100, 90, 200, 100), 0, kRotate, 0, 0, 90, 0, TRect(-100, 90, 0, 100), 900,
       TRect(-100, 100, -90, 200)},
      {"mirror in the x axis", TRect(0, -10, 100, 0), 0, kMirror, 0, 0, 1, 0, TRect(100, -10, 200, 0), -1800,
       TRect(0, 0, 100, 10)},
      {"scale by 2", TRect(10, -10, 110, 0), 0, kScale, 0, 0, 20, 20, TRect(20, -20, 220, 0), 0, TRect(20, -20, 220, 0)},
      {"scale by 1", TRect(10, -10, 110, 0), 0, kScale, 5, 5, 10, 10, TRect(10, -10, 110, 0), 0, TRect(10, -10, 110, 0)},
      {"scale turned by 2", TRect(0, -10, 100, 0), 90, kScale, 0, 0, 20, 20, TRect(0, -20, 200, 0), 900,
       TRect(0, 0, 20, 200)},
  };
  for (const Case& c : cases) {
    auto* label = new CLabel;
    auto* image = new CBoundImage;
    CString text(u"x");
    label->Create(&text, c.rect.MinX, c.rect.MinY, c.rect.MaxX, c.rect.MaxY, c.angle);
    // The null bitmap is enough here, since the rectangle and the angle do not depend on it.
    image->Create(nullptr, c.rect.MinX, c.rect.MinY, c.rect.MaxX, c.rect.MaxY, c.angle);
    // Both objects are driven through the base class, so one switch applies the same operation to
    // each.
    for (CGeoType* g : {static_cast<CGeoType*>(label), static_cast<CGeoType*>(image)}) {
      switch (c.op) {
        case kRotate: g->Rotate(c.a, c.b, c.c); break;
        case kMirror: g->Symmetric(static_cast<TCoord>(c.a), static_cast<TCoord>(c.b), static_cast<TCoord>(c.c),
                                   static_cast<TCoord>(c.d)); break;
        // Dividing by 10.0 rather than 10 keeps the factors floating point, so a row of 15 would
        // mean 1.5.
        case kScale: g->Scale(c.a, c.b, c.c / 10.0, c.d / 10.0); break;
        case kNone: break;
      }
    }
    EXPECT_EQ(LabelRect(*label), c.expectRect) << c.what;
    EXPECT_EQ(ImageRect(*image), c.expectRect) << c.what;
    EXPECT_DOUBLE_EQ(label->GetAngle(), c.expectTenths / 10.0) << c.what;
    EXPECT_DOUBLE_EQ(image->GetAngle(), c.expectTenths / 10.0) << c.what;
    EXPECT_EQ(Mbr(*label), c.expectMbr) << c.what;
    EXPECT_EQ(Mbr(*image), c.expectMbr) << c.what;
    // The checks above are of the EXPECT kind, which go on after a failure, so these deletes are
    // still reached.
    delete label;
    delete image;
  }
}

TEST_F(LabelTest, CreatedFromCornersAndMovedIdentifiedAndConverted) {
  // The corners of (0, -10, 100, 0) turned by 90.
  CPoints corners(false);
  // The order matters, with the anchor first. The first side, (0, 0) to (0, 100), gives the width
  // 100 and the direction 90. The side from (0, 100) to (10, 100) gives the height 10. Laid flat
  // from the anchor this is (0, -10, 100, 0).
  for (TPoint p : {TPoint(0, 0), TPoint(0, 100), TPoint(10, 100), TPoint(10, 0)}) corners.Append(p.x, p.y);
  auto* label = new CLabel;
  CString text(u"Main St");
  label->Create(&text, &corners);
  EXPECT_EQ(LabelRect(*label), TRect(0, -10, 100, 0));
  EXPECT_DOUBLE_EQ(label->GetAngle(), 90.0);
  EXPECT_EQ(Mbr(*label), TRect(0, 0, 10, 100));
  EXPECT_TRUE(label->GetText()->IsEqual(text, true));
  EXPECT_TRUE(label->IsValid());
  auto* image = new CBoundImage;
  image->Create(nullptr, &corners);
  EXPECT_EQ(ImageRect(*image), TRect(0, -10, 100, 0));
  EXPECT_DOUBLE_EQ(image->GetAngle(), 90.0);

  // Identified inside the turned rectangle (distance 0 at tolerance 0), near its
  // outline within the tolerance, not outside.
  double distance = -1;
  // The turned label covers (0, 0) to (10, 100), so (5, 50) lies inside. The distance starts at
  // -1, so reading 0 proves that Identify wrote it. The calls below pass null and do without it.
  EXPECT_EQ(label->Identify(5, 50, 0, &distance), label);
  EXPECT_EQ(distance, 0.0);
  EXPECT_EQ(image->Identify(5, 50, 0, nullptr), image);
  EXPECT_EQ(label->Identify(50, -5, 0, nullptr), nullptr);  // inside the unturned rectangle only
  // The point (13, 50) is 3 to the right of the side at x = 10, so a tolerance of 4 finds the
  // label and a tolerance of 2 misses the image.
  EXPECT_EQ(label->Identify(13, 50, 4, nullptr), label);
  EXPECT_EQ(image->Identify(13, 50, 2, nullptr), nullptr);

  // Turned labels move their rectangle; unturned ones take the moved bounds.
  label->Move(5, -5);
  EXPECT_EQ(LabelRect(*label), TRect(5, -15, 105, -5));
  EXPECT_EQ(Mbr(*label), TRect(5, -5, 15, 95));
  image->Move(5, -5);
  EXPECT_EQ(ImageRect(*image), TRect(5, -15, 105, -5));

  // Converted into a target of the kind: the rectangle converts, text or image and
  // angle come along unconverted.
  AffineProjection twice(2, 0, 0);
  // This projection doubles coordinates: the moved rectangle (5, -15, 105, -5) becomes (10, -30,
  // 210, -10). The target's bounds must follow from the converted rectangle: the anchor (10, -10)
  // with 200 by 20 turned by 90 covers (10, -10, 30, 190).
  auto* into = new CLabel;
  EXPECT_TRUE(label->ConvertToProjection(&twice, &twice, into));
  EXPECT_EQ(LabelRect(*into), TRect(10, -30, 210, -10));
  EXPECT_DOUBLE_EQ(into->GetAngle(), 90.0);
  EXPECT_TRUE(into->GetText()->IsEqual(text, true));
  EXPECT_EQ(Mbr(*into), TRect(10, -10, 30, 190));
  EXPECT_EQ(LabelRect(*label), TRect(5, -15, 105, -5));  // the source stays
  delete into;
  delete label;
  delete image;
}

TEST_F(LabelTest, StoredFormsTheirCutsAndTheBoundsAsStored) {
  {  // A new label: the empty text, then 20 zero bytes.
    auto* label = new CLabel;
    CStream stream;
    ASSERT_TRUE(label->ObjectToBuffer(&stream));
    // The empty text's bytes are taken from CString itself, so the expectation does not repeat the
    // layout of a stored string.
    CStream empty;
    CString().ObjectToBuffer(&empty);
    std::vector<uint8_t> golden = Bytes(empty);
    golden.insert(golden.end(), 20, 0);
    EXPECT_EQ(Bytes(stream), golden);
    EXPECT_EQ(label->GetPreferredSize(), golden.size());
    EXPECT_FALSE(label->IsValid());
    delete label;
  }
  {  // Bounds that disagree with the rectangle come back as stored.
    auto* label = new CLabel;
    CString text(u"Ab");
    label->Create(&text, 1, -2, 3, 4, -12.3);
    CStream stream;
    ASSERT_TRUE(label->ObjectToBuffer(&stream));
    std::vector<uint8_t> bytes = Bytes(stream);
    // The text in front varies in length, so the fixed part is located from the end. Its 20 bytes
    // are the rectangle (four 16-bit values), the bounds (four more) and the angle in tenths as a
    // 32-bit value, all with the low byte first.
    const size_t tail = bytes.size() - 20;
    const std::vector<uint8_t> fixed(bytes.begin() + static_cast<long>(tail), bytes.end());
    const uint8_t anglePart[] = {0x85, 0xFF, 0xFF, 0xFF};  // -123
    EXPECT_EQ(std::vector<uint8_t>(fixed.begin(), fixed.begin() + 8),
              (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 3, 0, 4, 0}));
    EXPECT_EQ(std::vector<uint8_t>(fixed.begin() + 16, fixed.end()), std::vector<uint8_t>(anglePart, anglePart + 4));
    // Only the stored bounds are altered, while the rectangle stays as it was. Reading 12345 back
    // below shows that loading takes the bounds from the stream instead of deriving them from the
    // rectangle and the angle.
    bytes[tail + 8] = 0x39;  // min x of the bounds: 0x3039 = 12345
    bytes[tail + 9] = 0x30;
    CStream edited;
    edited.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    edited.Seek(0);
    auto* back = new CLabel;
    ASSERT_TRUE(back->ObjectFromBuffer(&edited));
    EXPECT_EQ(Mbr(*back).MinX, 12345);
    EXPECT_EQ(LabelRect(*back), TRect(1, -2, 3, 4));
    EXPECT_DOUBLE_EQ(back->GetAngle(), -12.3);
    CStream again;
    back->ObjectToBuffer(&again);
    EXPECT_EQ(Bytes(again), bytes);
    // Every cut, and a text whose stored length runs past the stream: false, unchanged.
    std::vector<uint8_t> lying = bytes;
    lying[0] = 200;
    // The loop includes the full length, because the form with the false text length must fail
    // even when no byte is missing. The untouched form at full length is the one valid input and
    // is skipped.
    for (size_t n = 0; n <= bytes.size(); ++n) {
      const bool whole = n == bytes.size();
      for (const std::vector<uint8_t>* form : {&bytes, &lying}) {
        if (whole && form == &bytes) continue;
        CStream cut;
        cut.Write(form->data(), static_cast<uint32_t>(n));
        cut.Seek(0);
        EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
        // The earlier good read left 12345 and the text in this object, so a load that wrote
        // anything to these before failing would show here.
        EXPECT_EQ(Mbr(*back).MinX, 12345) << n;
        EXPECT_TRUE(back->GetText()->IsEqual(text, true)) << n;
      }
    }
    delete back;
    delete label;
  }
  {  // A new bound image: an 8-byte reference, then 12 zero bytes.
    auto* image = new CBoundImage;
    CStream stream;
    ASSERT_TRUE(image->ObjectToBuffer(&stream));
    EXPECT_EQ(Bytes(stream), std::vector<uint8_t>(20, 0));
    EXPECT_EQ(image->GetPreferredSize(), 20u);
    image->Create(nullptr, -1, 2, 300, 4, 45);
    CStream full;
    image->ObjectToBuffer(&full);
    const std::vector<uint8_t> bytes = Bytes(full);
    // After the reference come the rectangle and the angle, without bounds: -1 is FF FF, 300 is
    // 0x012C and 45 degrees is 450 tenths, 0x01C2.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()),
              (std::vector<uint8_t>{0xFF, 0xFF, 2, 0, 0x2C, 1, 4, 0, 0xC2, 1, 0, 0}));
    auto* back = new CBoundImage;
    // Values that differ from the stored ones, so a partial load cannot pass for an unchanged
    // object.
    back->Create(nullptr, 7, 7, 9, 9, 10);
    for (uint32_t n = 0; n < bytes.size(); ++n) {
      CStream cut;
      cut.Write(bytes.data(), n);
      cut.Seek(0);
      EXPECT_FALSE(back->ObjectFromBuffer(&cut)) << n;
      EXPECT_EQ(ImageRect(*back), TRect(7, 7, 9, 9)) << n;
    }
    // Writing left the position at the end, so the stream is rewound before it is read.
    full.Seek(0);
    ASSERT_TRUE(back->ObjectFromBuffer(&full));
    EXPECT_EQ(ImageRect(*back), TRect(-1, 2, 300, 4));
    EXPECT_DOUBLE_EQ(back->GetAngle(), 45.0);
    delete back;
    delete image;
  }
}

TEST_F(LabelTest, MendedAnswersAndClones) {
  auto* label = new CLabel;
  auto* image = new CBoundImage;
  auto* other = new CLabel;
  // Starts at a value other than itNone, so the check below proves that the call sets it.
  CGeoType::TIntersect kind = CGeoType::itContain;
  EXPECT_FALSE(label->IsIntersect(other, &kind));
  EXPECT_EQ(kind, CGeoType::itNone);
  EXPECT_TRUE(label->TopologyTest(0xFF));
  EXPECT_TRUE(image->TopologyTest(0xFF));  // no abstract error for the composite's passes
  // The request is passed by reference and replaced: 1 goes in and 20229 comes out.
  int32_t request = 1;
  image->GenerateMessage(request);
  EXPECT_EQ(request, 20229);

  // A clone shares the bitmap; a label clone carries everything.
  auto* bitmap = new CBitmap;
  image->Create(bitmap, 0, 0, 10, 10, 30);
  // Clone with null makes a new object, which the test deletes. Given a target, as with other
  // below, it fills that one and returns it.
  auto* copy = static_cast<CBoundImage*>(image->Clone(nullptr));
  EXPECT_EQ(copy->GetImage(), bitmap);
  EXPECT_EQ(ImageRect(*copy), TRect(0, 0, 10, 10));
  EXPECT_DOUBLE_EQ(copy->GetAngle(), 30.0);
  CString text(u"Kirova");
  label->Create(&text, 0, -10, 100, 0, 90);
  EXPECT_EQ(label->Clone(other), other);
  EXPECT_EQ(LabelRect(*other), TRect(0, -10, 100, 0));
  EXPECT_EQ(Mbr(*other), TRect(0, 0, 10, 100));
  EXPECT_TRUE(other->GetText()->IsEqual(text, true));

  // The composite's builders.
  auto* composite = new CGeoObject;
  CLabel* added = composite->AddLabel(&text, 0, -10, 100, 0, 90);
  ASSERT_NE(added, nullptr);
  EXPECT_DOUBLE_EQ(added->GetAngle(), 90.0);
  CBoundImage* shown = composite->AddBoundImage(bitmap, 0, 0, 10, 10, 30.0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetImage(), bitmap);
  // The composite's type combines the codes of its parts as bits, so both must be set after the
  // two additions.
  EXPECT_EQ(composite->GetType() & (CGeoType::kLabel | CGeoType::kBoundImage),
            CGeoType::kLabel | CGeoType::kBoundImage);
  EXPECT_TRUE(composite->TopologyTest(0));
  // The label and the image added above are not deleted separately, as they belong to the
  // composite.
  delete composite;
  delete copy;
  delete other;
  delete label;
  delete image;
  delete bitmap;  // last: the values above refer to it
}

TEST_F(LabelTest, DrawingHandsTheCanvasTheRectangleAndPutsTheFontBack) {
  auto* label = new CLabel;
  CString text(u"Lenina");
  label->Create(&text, 0, -10, 100, 0, 90);
  // An angle unlike the label's, so that putting it back shows up as the third recorded call. The
  // canvas gets the unturned rectangle, and the turn reaches it through the font angle, 900
  // tenths.
  m_Canvas.m_FontAngle = 150;
  TDrawParams params;
  EXPECT_TRUE(label->DoPaint(nullptr, &params));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"FontAngle 900", "OutText 0 -10 100 0", "FontAngle 150"}));
  EXPECT_EQ(m_Canvas.m_FontAngle, 150);
  m_Canvas.m_Calls.clear();
  // A type mask without the label's kind makes DoPaint skip the drawing but still return true, so
  // being masked out does not count as a failure.
  params.m_TypeMask = CGeoType::kLine;
  EXPECT_TRUE(label->DoPaint(nullptr, &params));
  EXPECT_TRUE(m_Canvas.m_Calls.empty());

  // A bound image hands over its anchor, top-right and bottom-left corners; inverting,
  // only its outline.
  auto* image = new CBoundImage;
  auto* bitmap = new CBitmap;
  image->Create(bitmap, 0, -10, 100, 0, 90);
  m_Canvas.m_IconW = 0;
  EXPECT_TRUE(image->DoPaint(nullptr, nullptr));
  ASSERT_EQ(m_Canvas.m_Calls.size(), 1u);
  // Searching backwards from position 0 tests for a prefix, so the rest of the record is not
  // compared. The three points are (0, 0), (0, 100) and (10, 0). The fourth corner, (10, 100),
  // follows from them.
  EXPECT_EQ(m_Canvas.m_Calls[0].rfind("PlgBlt 0 0 0 100 10 0", 0), 0u) << m_Canvas.m_Calls[0];
  m_Canvas.m_Calls.clear();
  m_Canvas.m_Rop = 1;
  EXPECT_TRUE(image->DoPaint(nullptr, nullptr));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Polygon"}));
  // Back to the ordinary mode, so the image without a bitmap is not tried in the outline mode.
  m_Canvas.m_Rop = 0;
  m_Canvas.m_Calls.clear();
  auto* blank = new CBoundImage;  // no bitmap: nothing is shown
  EXPECT_TRUE(blank->DoPaint(nullptr, nullptr));
  EXPECT_TRUE(m_Canvas.m_Calls.empty());
  delete blank;
  delete image;
  delete bitmap;
  delete label;
}

}  // namespace
}  // namespace gnx::testing
