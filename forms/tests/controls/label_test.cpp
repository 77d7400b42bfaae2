// The text and image labels on the platform's real static control, checked by pixels
// on the headless screen in test-font mode: colours, the parent's repainting, alignment,
// fonts and pictures.
#include "gnxforms/label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/handles.h"
#include "platform/settings.h"

namespace {

using gnx::CImageLabel;
using gnx::CPtr;
using gnx::CRect;
using gnx::CTextLabel;
using gnx::CWindow;

// Checks the text and image labels through the pixels they leave on the headless screen, the style
// bits of their windows and the number of brushes alive. The fixture puts a 200 x 30 text label on
// a parent that paints itself and records the area of each paint, so a test can tell whether
// changing the label also repainted what lies under it. Pixel repaints a window before reading
// from it, and the tests read one point inside the text's boxes and one outside to tell the text
// colour from the background.
constexpr COLORREF kPattern = 0x00336699;
// Titles naming the test program's bitmaps by number, as a bitmap static reads them.
constexpr char16_t kRedPicture[] = {0xFFFF, 301, 0};
constexpr char16_t kGreenPicture[] = {0xFFFF, 302, 0};

// A parent that paints itself in one colour and counts the strips it paints.
class CPaintedParent : public CWindow {
 public:
  bool OnDraw(gnx::CCanvas* canvas) override {
    RECT box{};
    // During a paint the clip box is the area being repainted, so the record shows which strip was
    // asked for although the fill covers the whole client area.
    GetClipBox(canvas->GetDevice(), &box);
    m_Painted.push_back(box);
    const HBRUSH brush = CreateSolidBrush(kPattern);
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    FillRect(canvas->GetDevice(), &client, brush);
    // Deleted within the same paint, so the parent does not disturb the brush counts taken in the
    // colour test.
    DeleteObject(brush);
    return true;
  }
  std::vector<RECT> m_Painted;
};

class LabelTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
    m_Parent = new CPaintedParent;
    const CRect top(0, 0, 300, 200);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Label = new CTextLabel;
    ASSERT_TRUE(m_Label->Create(&kPlace, u"ab", m_Parent.Get(), 3, false, gnx::kNoBorder));
    // Gets the parent's first paint over with, so it does not turn up later in a test's record.
    UpdateWindow(m_Parent->GetHandle());
  }
  void TearDown() override {
    m_Label = nullptr;
    // The window object may outlive the test on the kernel heap; its record goes now.
    if (m_Parent) std::vector<RECT>().swap(m_Parent->m_Painted);
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // Invalidates with erasing and paints at once, so background and text are both fresh when the
  // pixel is read.
  COLORREF Pixel(HWND hwnd, int x, int y) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    const HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  uint32_t Style() { return static_cast<uint32_t>(GetWindowLongW(m_Label->GetHandle(), GWL_STYLE)); }

  const CRect kPlace{20, 20, 220, 50};
  CPtr<CPaintedParent> m_Parent;
  CPtr<CTextLabel> m_Label;
};

TEST_F(LabelTest, CreatesALeftLabelAndTogglesNotify) {
  EXPECT_EQ(Style(), 0x5400000Cu);
  EXPECT_FALSE(m_Label->GetNotify());
  m_Label->SetNotify(true);
  // Differs from the style above in the bit 0x100 alone; the rest of the style must survive the
  // switch both ways.
  EXPECT_EQ(Style(), 0x5400010Cu);
  EXPECT_TRUE(m_Label->GetNotify());
  m_Label->SetNotify(false);
  EXPECT_EQ(Style(), 0x5400000Cu);
  CPtr<CTextLabel> notifying(new CTextLabel);
  const CRect place(20, 60, 220, 80);
  // Asking for notifications at creation gives the same style as switching them on afterwards.
  ASSERT_TRUE(notifying->Create(&place, u"n", m_Parent->GetHandle(), 4, true, gnx::kNoBorder));
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(notifying->GetHandle(), GWL_STYLE)), 0x5400010Cu);
}

TEST_F(LabelTest, ColoursComeFromTheLabelOnlyWhenItHasOwnOnes) {
  const HWND label = m_Label->GetHandle();
  // No colour calls: no brush, the platform's static colours.
  EXPECT_EQ(Pixel(label, 150, 5), GetSysColor(COLOR_STATIC));
  EXPECT_EQ(Pixel(label, 2, 5), GetSysColor(COLOR_STATICTEXT)) << "the test font's box";

  // A text colour of its own: a button-face brush, the text in the colour.
  m_Label->SetTextColor(0x0000FF);
  EXPECT_EQ(Pixel(label, 2, 5), 0x0000FFu);
  EXPECT_EQ(Pixel(label, 150, 5), GetSysColor(COLOR_BTNFACE));
  // Counted after the label has painted with its own brush, so a further paint that made another
  // would raise the number.
  const size_t brushes = platform::CountHandles(platform::HandleKind::kBrush);
  Pixel(label, 2, 5);
  EXPECT_EQ(platform::CountHandles(platform::HandleKind::kBrush), brushes) << "the brush is kept and reused";

  // A background colour of its own.
  m_Label->SetBackgroundColor(0x00FF00);
  EXPECT_EQ(Pixel(label, 150, 5), 0x00FF00u);
  EXPECT_EQ(m_Label->GetBackgroundColor(), 0x00FF00u);
  m_Label->SetBackgroundColor(0xFF0000);
  // Read before the next paint: the setter has already exchanged the brushes, and the total stays
  // as it was.
  EXPECT_EQ(platform::CountHandles(platform::HandleKind::kBrush), brushes) << "the old brush went";
  EXPECT_EQ(Pixel(label, 150, 5), 0xFF0000u);
}

TEST_F(LabelTest, SetTextRepaintsTheParentsStripAndSetValueDoesNot) {
  m_Parent->m_Painted.clear();
  m_Label->SetValue(u"quiet");
  // Would carry out a repaint of the parent left pending by SetValue, so an empty record means
  // that none was asked for.
  UpdateWindow(m_Parent->GetHandle());
  EXPECT_TRUE(m_Parent->m_Painted.empty());
  EXPECT_EQ(std::u16string(m_Label->GetValue().GetBuffer()), u"quiet");

  m_Label->SetText(u"loud");
  // No UpdateWindow comes before this, so SetText itself has the parent painted before it returns,
  // and does so once.
  ASSERT_EQ(m_Parent->m_Painted.size(), 1u);
  const RECT strip = m_Parent->m_Painted[0];
  // The strip is the label's place in the parent, from (20, 20) to (220, 50), and not the whole
  // parent.
  EXPECT_EQ(strip.left, 20);
  EXPECT_EQ(strip.top, 20);
  EXPECT_EQ(strip.right, 220);
  EXPECT_EQ(strip.bottom, 50);
  EXPECT_EQ(std::u16string(m_Label->GetValue().GetBuffer()), u"loud");
}

TEST_F(LabelTest, AlignmentReplacesTheTypeOfTheLabel) {
  const HWND label = m_Label->GetHandle();
  RECT client;
  GetClientRect(label, &client);
  struct Step {
    CTextLabel::TAlignment alignment;
    uint32_t type;
    int textX;   // a pixel inside the text's boxes
    int emptyX;  // and one outside them
  };
  // The label starts left-aligned, so with this order each step is a real change. In the 200 wide
  // client area the right-aligned text is looked for at x = 198 and the centred text at x = 100.
  const Step steps[] = {
      {CTextLabel::kAlignRight, SS_RIGHT, client.right - 2, 2},
      {CTextLabel::kAlignCentre, SS_CENTER, client.right / 2, 2},
      {CTextLabel::kAlignLeft, SS_LEFTNOWORDWRAP, 2, client.right - 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.type);
    m_Label->SetAlignment(s.alignment);
    // The old type must be cleared and not merely added to: SS_RIGHT, 2, put on top of the 0xC of
    // a left label would give 0xE, another type.
    EXPECT_EQ(Style() & SS_TYPEMASK, s.type);
    EXPECT_EQ(Pixel(label, s.textX, 5), GetSysColor(COLOR_STATICTEXT));
    EXPECT_EQ(Pixel(label, s.emptyX, 5), GetSysColor(COLOR_STATIC));
  }
}

TEST_F(LabelTest, FontsComeFromTheControlAndGiveTheirColour) {
  CPtr<CTextLabel> unmade(new CTextLabel);
  // The font comes from the control, so there is none before the window exists.
  EXPECT_EQ(unmade->GetFont(), nullptr);
  gnx::CFont* system = m_Label->GetFont();
  ASSERT_NE(system, nullptr);
  gnx::CFont given;
  given.Create(u"Tahoma", 20, 0x00AA00, 0);
  m_Label->SetFont(&given);
  // The font carries a colour, and setting it also sets the label's text colour.
  EXPECT_EQ(m_Label->GetTextColor(), 0x00AA00u);
  // The control must hold the very handle the font gives for the label's canvas.
  EXPECT_EQ(static_cast<uint32_t>(SendMessageW(m_Label->GetHandle(), WM_GETFONT, 0, 0)),
            given.GetHandle(m_Label->GetCanvas(), false));
  m_Label->SetFont(nullptr);
  // Taking the font away does not bring back the earlier text colour.
  EXPECT_EQ(m_Label->GetTextColor(), 0x00AA00u);
}

TEST_F(LabelTest, AnImageLabelShowsItsBitmapOnBlack) {
  CPtr<CImageLabel> image(new CImageLabel);
  const CRect place(20, 60, 80, 100);
  // The caption names the picture, so the control loads it while it is being created.
  ASSERT_TRUE(image->Create(&place, kRedPicture, m_Parent.Get(), 5, false, gnx::kNoBorder));
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(image->GetHandle(), GWL_STYLE)), 0x5400000Eu);
  // The 12 x 10 red picture at the top left; the rest erased black.
  EXPECT_EQ(Pixel(image->GetHandle(), 3, 3), 0x0000FFu);
  const HDC dc = GetDC(image->GetHandle());
  // An answer of 1 tells the platform that the background has been erased.
  EXPECT_EQ(SendMessageW(image->GetHandle(), WM_ERASEBKGND, static_cast<WPARAM>(dc), 0), 1);
  // The point lies inside the 60 x 40 window but outside the 12 x 10 picture, so it shows the
  // background.
  EXPECT_EQ(GetPixel(dc, 40, 30), 0u);
  image->SetBackgroundColor(0xFFFFFF);
  SendMessageW(image->GetHandle(), WM_ERASEBKGND, static_cast<WPARAM>(dc), 0);
  EXPECT_EQ(GetPixel(dc, 40, 30), 0xFFFFFFu);
  ReleaseDC(image->GetHandle(), dc);

  // Another picture by name: the control loads it.
  image->SetBitmap(kGreenPicture);
  EXPECT_EQ(Pixel(image->GetHandle(), 3, 3), 0x00FF00u);
  // One the caller keeps.
  const HBITMAP blue = LoadBitmapW(0, MAKEINTRESOURCEW(303));
  image->SetBitmap(static_cast<uint32_t>(blue));
  // The control must hold the caller's handle itself and not a copy.
  EXPECT_EQ(SendMessageW(image->GetHandle(), STM_GETIMAGE, IMAGE_BITMAP_TYPE, 0), static_cast<LRESULT>(blue));
  EXPECT_EQ(Pixel(image->GetHandle(), 3, 3), 0xFF0000u);
  // The window goes before the bitmap is deleted, so the control does not hold a deleted one.
  image->DestroyWindow();
  DeleteObject(blue);
}

}  // namespace
