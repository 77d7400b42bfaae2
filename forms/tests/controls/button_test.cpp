// The button wrappers on the platform's real buttons: creation styles, check states
// both ways, labels and the owner-draw hook.
#include "gnxforms/button.h"

#include <gtest/gtest.h>

#include <string>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/window_dc.h"

namespace {

using gnx::CBitmapButton;
using gnx::CButton;
using gnx::CButtonCtrl;
using gnx::CCheckBox;
using gnx::CPtr;
using gnx::CRadioButton;
using gnx::CRect;
using gnx::CWindow;

// Runs the button wrappers on real child windows and compares what the wrapper answers with what
// the platform's window reports or with the pixels drawn. ButtonTest makes a top-level parent
// before each test and destroys it afterwards. BitmapButtonTest adds a bitmap button that starts
// without pictures, so its drawing tests load some first and then call Drawn, which hands the
// button a made-up drawing request and reads one pixel back.
class CDrawnButton : public CButton {
 public:
  void DrawItem(DRAWITEMSTRUCT* r) override { m_Drawn.push_back(r->itemState); }
  std::vector<UINT> m_Drawn;
};

class ButtonTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    m_Parent = new CWindow;
    const CRect top(0, 0, 300, 300);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  }
  void TearDown() override {
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
  }
  static uint32_t Style(CWindow* w) { return static_cast<uint32_t>(GetWindowLongW(w->GetHandle(), GWL_STYLE)); }
  const CRect kPlace{10, 10, 150, 40};
  CPtr<CWindow> m_Parent;
};

TEST_F(ButtonTest, CreatesWithTheirStylesAndCaptions) {
  CPtr<CCheckBox> check(new CCheckBox);
  // The parent may be given as a wrapper, as here, or as a bare window handle, as for the radio
  // button below.
  ASSERT_TRUE(check->Create(&kPlace, u"Check", m_Parent.Get(), 1, gnx::kNoBorder));
  EXPECT_EQ(Style(check.Get()), 0x54000003u);
  CPtr<CRadioButton> radio(new CRadioButton);
  ASSERT_TRUE(radio->Create(&kPlace, u"Radio", m_Parent->GetHandle(), 2, gnx::kNoBorder));
  EXPECT_EQ(Style(radio.Get()), 0x54000004u);
  EXPECT_EQ(GetDlgCtrlID(radio->GetHandle()), 2);
  CPtr<CButton> push(new CButton);
  // The push button takes its whole style word from the caller, where the check box and radio
  // button take a border argument and supply the style themselves.
  ASSERT_TRUE(push->Create(&kPlace, u"Push", m_Parent.Get(), 3, 0x50800001));
  EXPECT_EQ(Style(push.Get()), 0x50800001u) << "the caller's style as it is";
  char16_t caption[16] = {};
  GetWindowTextW(push->GetHandle(), caption, 16);
  EXPECT_EQ(std::u16string(caption), u"Push");
  // The label is the wrapper's own, not the caption.
  EXPECT_EQ(std::u16string(push->GetLabel().GetBuffer()), u"");
  // SetLabel changes both the stored label and the window's text; Create above set the window's
  // text alone.
  push->SetLabel(u"Go");
  EXPECT_EQ(std::u16string(push->GetLabel().GetBuffer()), u"Go");
  GetWindowTextW(push->GetHandle(), caption, 16);
  EXPECT_EQ(std::u16string(caption), u"Go");
}

TEST_F(ButtonTest, CheckStatesMapBothWays) {
  CPtr<CButton> box(new CButton);
  ASSERT_TRUE(box->Create(&kPlace, u"Three", m_Parent.Get(), 4, 0x50000000 | BS_AUTO3STATE));
  struct Case {
    CButtonCtrl::TButtonState set;
    LRESULT platform;
  };
  // Each row differs from the state the box holds before it, starting from unchecked, so a
  // SetChecked that sent nothing would show.
  const Case cases[] = {{CButtonCtrl::kChecked, BST_CHECKED},
                        {CButtonCtrl::kUnchecked, BST_UNCHECKED},
                        {CButtonCtrl::kIndeterminate, BST_INDETERMINATE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    box->SetChecked(c.set);
    EXPECT_EQ(SendMessageW(box->GetHandle(), BM_GETCHECK, 0, 0), c.platform);
    EXPECT_EQ(box->GetChecked(), c.set);
  }
  // A value that is no state sends nothing.
  box->SetChecked(CButtonCtrl::kChecked);
  // The box was put to checked first, so a fallback to 0 would read differently.
  box->SetChecked(static_cast<CButtonCtrl::TButtonState>(7));
  EXPECT_EQ(box->GetChecked(), CButtonCtrl::kChecked);
  // Before the window: the platform's 0 reads as unchecked.
  CPtr<CCheckBox> unmade(new CCheckBox);
  EXPECT_EQ(unmade->GetChecked(), CButtonCtrl::kUnchecked);
}

TEST_F(ButtonTest, AnOwnerDrawnButtonDrawsThroughItsHook) {
  CPtr<CDrawnButton> drawn(new CDrawnButton);
  ASSERT_TRUE(drawn->Create(&kPlace, u"", m_Parent.Get(), 5, 0x50000000 | BS_OWNERDRAW));
  // Forgets draws made during creation; a non-empty list below then comes from the repaint that
  // UpdateWindow forces without a message loop.
  drawn->m_Drawn.clear();
  InvalidateRect(drawn->GetHandle(), nullptr, TRUE);
  UpdateWindow(drawn->GetHandle());
  ASSERT_FALSE(drawn->m_Drawn.empty());
  EXPECT_EQ(drawn->m_Drawn.back() & ODS_SELECTED, 0u);
}

// The four test pictures (the test program's resources) and their colours.
constexpr uint32_t kNormal = 301, kSelected = 302, kFocused = 303, kDisabled = 304, kMissing = 399;
// A COLORREF holds red in its lowest byte, then green, then blue, so 0x00FFFF is red with green,
// which is yellow.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

class BitmapButtonTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    m_Button = new CBitmapButton;
    ASSERT_TRUE(m_Button->Create(&kPlace, u"", m_Parent.Get(), 6, 0x50000000));
  }
  void TearDown() override {
    // Lets go of the button before the base destroys the parent and the button's window with it.
    m_Button = nullptr;
    ButtonTest::TearDown();
  }
  // What the button draws for an item state, at a point inside every picture.
  COLORREF Drawn(UINT state) {
    const HWND hwnd = m_Button->GetHandle();
    const HDC dc = GetDC(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT blank{0, 0, client.right, client.bottom};
    // White marks the background, so a request that draws nothing reads back as 0xFFFFFF.
    FillRect(dc, &blank, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT item{ODT_BUTTON, 6, 0, ODA_DRAWENTIRE, state, hwnd, dc, client, 0};
    // Called directly and not through a paint, so a test can choose any combination of state bits.
    m_Button->DrawItem(&item);
    const COLORREF c = GetPixel(dc, 3, 3);
    ReleaseDC(hwnd, dc);
    return c;
  }
  CPtr<CBitmapButton> m_Button;
};

TEST_F(BitmapButtonTest, IsOwnerDrawnAndTakesItsNormalPicturesSize) {
  // Create was given no button type, so the owner-draw type comes from the wrapper.
  EXPECT_EQ(Style(m_Button.Get()) & BS_TYPEMASK, static_cast<uint32_t>(BS_OWNERDRAW));
  ASSERT_TRUE(m_Button->LoadBitmaps(kNormal, 0, 0, 0, 0));
  // The 140 x 30 window shrinks to the 12 x 10 picture and keeps its corner at (10, 10) in the
  // parent.
  m_Button->SizeToContent();
  RECT placed;
  GetWindowRect(m_Button->GetHandle(), &placed);
  POINT corner{placed.left, placed.top};
  ScreenToClient(m_Parent->GetHandle(), &corner);
  EXPECT_EQ(placed.right - placed.left, 12);
  EXPECT_EQ(placed.bottom - placed.top, 10);
  EXPECT_EQ(corner.x, 10);
  EXPECT_EQ(corner.y, 10);
}

TEST_F(BitmapButtonTest, DrawsThePictureOfTheItemsState) {
  ASSERT_TRUE(m_Button->LoadBitmaps(kNormal, kSelected, kFocused, kDisabled, 0));
  struct Case {
    UINT state;
    COLORREF colour;
  };
  // Selected wins over focused and focused over disabled: all three bits together draw green,
  // focus with disabled draws blue.
  const Case all[] = {
      {0, kRed},
      {ODS_SELECTED, kGreen},
      {ODS_FOCUS, kBlue},
      {ODS_DISABLED, kYellow},
      {ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, kGreen},
      {ODS_FOCUS | ODS_DISABLED, kBlue},
  };
  for (const Case& c : all) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(Drawn(c.state), c.colour);
  }
  // Only the normal picture: it stands in for every state.
  ASSERT_TRUE(m_Button->LoadBitmaps(kNormal, 0, 0, 0, 0));
  // Green here would mean that the selected picture of the earlier load had survived.
  EXPECT_EQ(Drawn(ODS_SELECTED), kRed);
  EXPECT_EQ(Drawn(ODS_DISABLED), kRed);
}

TEST_F(BitmapButtonTest, LoadingGoesOnPastAMissingPictureButNotPastTheNormalOne) {
  // A wrong disabled picture: false, the other three loaded all the same.
  EXPECT_FALSE(m_Button->LoadBitmaps(kNormal, kSelected, kFocused, kMissing, 0));
  EXPECT_EQ(Drawn(ODS_SELECTED), kGreen);
  EXPECT_EQ(Drawn(ODS_FOCUS), kBlue);
  EXPECT_EQ(Drawn(ODS_DISABLED), kRed);
  // Without the normal picture nothing is loaded: nothing is drawn.
  EXPECT_FALSE(m_Button->LoadBitmaps(kMissing, kSelected, kFocused, kDisabled, 0));
  // White and not the green seen above: when the normal picture fails, the pictures of the earlier
  // load are gone too.
  EXPECT_EQ(Drawn(ODS_SELECTED), 0xFFFFFFu);
  EXPECT_EQ(Drawn(0), 0xFFFFFFu);
  // By name, as the platform spells a number.
  EXPECT_TRUE(m_Button->LoadBitmaps(MAKEINTRESOURCEW(kNormal), nullptr, MAKEINTRESOURCEW(kFocused), nullptr, 0));
  EXPECT_EQ(Drawn(ODS_FOCUS), kBlue);
  // A null name is accepted for the other pictures, as above, but not for the normal one.
  EXPECT_FALSE(m_Button->LoadBitmaps(nullptr, MAKEINTRESOURCEW(kSelected), nullptr, nullptr, 0));
}

}  // namespace
