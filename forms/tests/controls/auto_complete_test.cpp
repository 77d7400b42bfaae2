// Auto-completion of the edit control, driven by typed characters and taps on the
// headless screen in test-font mode: which strings are offered, where the list goes,
// what it repaints and draws, and how a line is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/text_ctrl.h"
#include "gnxgraphics/rect.h"
#include "platform/controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/settings.h"

namespace {

using gnx::CAutoCompleteWnd;
using gnx::CPtr;
using gnx::CPtrArray;
using gnx::CRect;
using gnx::CString;
using gnx::CTextCtrl;
using gnx::CWindow;

constexpr int kEditId = 5;
// The field's font: 6 points at the screen's 192 dpi, 16 pixels a line in the test font.
constexpr int32_t kFieldFontPoints = 6;
constexpr int kLine = 16;

// Copies the strings out so that a whole list, order included, is compared in one expectation. The
// array must not be null.
std::vector<std::u16string> Texts(CPtrArray<CString>* strings) {
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < strings->GetCount(); ++i) out.emplace_back(strings->GetAt(i)->GetBuffer());
  return out;
}

// A parent that answers the candidate query with its own array while it has one.
class CCandidateParent : public CWindow {
 public:
  // The pointer travels as the message result and the parent keeps its reference. Without an array
  // the result is 0, and the control falls back on its own strings.
  LRESULT OnQuery(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_Candidates.Get()); }
  CPtr<CPtrArray<CString>> m_Candidates;
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CCandidateParent, CWindow)
  GNX_ON_MESSAGE(gnx::kAutoCompleteQuery, gnx::kSigResultWL, OnQuery)
GNX_END_MESSAGE_MAP()

class AutoCompleteTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    // Set before the base fixture starts and reset after it has ended, so the test font holds for
    // the whole life of the windows.
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
    m_Parent = new CCandidateParent;
    const CRect top(0, 0, 300, 400);
    ASSERT_TRUE(m_Parent->Create(u"Top", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Edit = new CTextCtrl;
    const CRect field(20, 30, 220, 54);
    ASSERT_TRUE(m_Edit->Create(&field, m_Parent.Get(), kEditId, gnx::kNoBorder));
    // The list takes its line height from this font, so it must be set before the first character
    // opens the list. The tests count lines in steps of 16 pixels.
    m_Edit->GetCanvas()->GetFont()->SetHeight(kFieldFontPoints);
    // Order and case both matter: matches are offered in this order, and "ANT" is the one entry
    // that lower-case typing must miss.
    for (const char16_t* s : {u"Banana", u"ANT", u"plant", u"and"}) m_Edit->AppendAutoCompleteString(s);
    m_Edit->SetAutoCompletion(true);
    SetFocus(m_Edit->GetHandle());
  }
  void TearDown() override {
    // The test's reference to the field is dropped first; the field's window then goes down with
    // its parent's.
    m_Edit = nullptr;
    if (m_Parent) m_Parent->DestroyWindow();
    m_Parent = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  void Type(const std::u16string& text) {
    for (char16_t c : text) {
      // SendMessageW returns only after the field has handled the character, so each one completes
      // its own lookup before the next is typed.
      SendMessageW(m_Edit->GetHandle(), WM_CHAR, c, 1);
    }
  }
  CAutoCompleteWnd* List() { return m_Edit->GetAutoCompleteWnd(); }
  // Both checks are needed: the list object stays after its window has closed, and tests still
  // read its strings then.
  bool ListOpen() { return List() && List()->IsValidWindow(); }
  // A point of the list's client area on the screen.
  POINT OnList(int x, int y) {
    POINT p{x, y};
    ClientToScreen(List()->GetHandle(), &p);
    return p;
  }

  CPtr<CCandidateParent> m_Parent;
  CPtr<CTextCtrl> m_Edit;
};

TEST_F(AutoCompleteTest, OffersTheCandidatesThatContainTheTextWithItsCase) {
  Type(u"a");
  ASSERT_TRUE(ListOpen());
  // The match may lie anywhere in the string, as in "Banana" and "plant", but case counts: "ANT"
  // has no lower-case a.
  EXPECT_EQ(Texts(m_Edit->GetAutoCompleteStrings()), (std::vector<std::u16string>{u"Banana", u"plant", u"and"}));
  EXPECT_EQ(Texts(List()->GetShownStrings()), Texts(m_Edit->GetAutoCompleteStrings()));
  // Typing on narrows the open list; it shows what is offered now, nothing of before.
  Type(u"n");
  EXPECT_EQ(Texts(m_Edit->GetAutoCompleteStrings()), (std::vector<std::u16string>{u"Banana", u"plant", u"and"}));
  Type(u"d");
  EXPECT_EQ(Texts(m_Edit->GetAutoCompleteStrings()), std::vector<std::u16string>{u"and"});
  EXPECT_EQ(Texts(List()->GetShownStrings()), std::vector<std::u16string>{u"and"});
  // Nothing matches: the open list stays as it was.
  Type(u"y");
  // Offered and shown strings part here. For "andy" the offered set is empty, while the window
  // keeps the "and" of the lookup before.
  EXPECT_TRUE(m_Edit->GetAutoCompleteStrings()->GetCount() == 0);
  EXPECT_TRUE(ListOpen());
  EXPECT_EQ(Texts(List()->GetShownStrings()), std::vector<std::u16string>{u"and"});
}

TEST_F(AutoCompleteTest, AnEmptyFieldOrTheSwitchOffShowsNoList) {
  // An empty text would be contained in every string, so the control has to treat it as a case of
  // its own and offer nothing.
  Type(u"\b");  // a backspace in the empty field
  EXPECT_FALSE(ListOpen());
  EXPECT_EQ(m_Edit->GetAutoCompleteStrings()->GetCount(), 0u);
  m_Edit->SetAutoCompletion(false);
  Type(u"a");
  EXPECT_FALSE(ListOpen());
  // Switching completion off leaves typing alone: the character still reaches the field.
  EXPECT_EQ(std::u16string(m_Edit->GetValue().GetBuffer()), u"a");
  m_Edit->SetAutoCompletion(true);
  m_Edit->ClearAutoCompleteStrings();
  // The field now holds "an", which three of the cleared strings contained, so a list here could
  // only come from leftovers.
  Type(u"n");
  EXPECT_FALSE(ListOpen()) << "no candidates; never placeholders";
}

TEST_F(AutoCompleteTest, TheParentsCandidatesComeFirst) {
  m_Parent->m_Candidates = new CPtrArray<CString>;
  for (const char16_t* s : {u"Kant", u"cant", u"CANT"}) m_Parent->m_Candidates->Append(new CString(s));
  Type(u"an");
  // The parent's array takes the place of the field's own strings and is not merged with them:
  // "Banana", "plant" and "and" also contain "an" but are absent. "CANT" falls to the case rule.
  EXPECT_EQ(Texts(m_Edit->GetAutoCompleteStrings()), (std::vector<std::u16string>{u"Kant", u"cant"}));
  // The parent's array is its own: the control copied what it offers.
  EXPECT_EQ(m_Parent->m_Candidates->GetCount(), 3u);
  m_Parent->m_Candidates = nullptr;
  // The text is now "ant" and the query answers 0, so the field's own strings count again; "plant"
  // is the one that contains it.
  Type(u"t");
  EXPECT_EQ(Texts(m_Edit->GetAutoCompleteStrings()), std::vector<std::u16string>{u"plant"});
}

TEST_F(AutoCompleteTest, TheListOpensUnderTheFieldAsATitledPopUp) {
  Type(u"a");
  ASSERT_TRUE(ListOpen());
  const HWND list = List()->GetHandle();
  RECT field;
  GetClientRect(m_Edit->GetHandle(), &field);
  POINT origin{0, 0};
  ClientToScreen(m_Edit->GetHandle(), &origin);
  const int h = field.bottom - field.top;
  RECT placed;
  GetWindowRect(list, &placed);
  EXPECT_EQ(placed.left, origin.x + field.left);
  EXPECT_EQ(placed.top, origin.y + field.top + h);
  EXPECT_EQ(placed.right, origin.x + field.right);
  // The list begins at the field's lower edge, has its width and is ten field heights tall. For a
  // field 24 pixels high it runs from 24 to 264 below the field's top.
  EXPECT_EQ(placed.bottom, origin.y + field.bottom + 10 * h);
  char16_t title[32] = {};
  GetWindowTextW(list, title, 32);
  EXPECT_EQ(std::u16string(title), u"Auto-completion");
  const auto style = static_cast<uint32_t>(GetWindowLongW(list, GWL_STYLE));
  // Masking both bits shows in one comparison that the pop-up style is set and the child style is
  // not.
  EXPECT_EQ(style & (WS_POPUP | WS_CHILD), static_cast<uint32_t>(WS_POPUP));
  EXPECT_EQ(style & WS_BORDER, static_cast<uint32_t>(WS_BORDER));
  // Typing on keeps the one list window.
  Type(u"n");
  EXPECT_EQ(List()->GetHandle(), list);
}

TEST_F(AutoCompleteTest, MovingRepaintsOnlyTheLinesWhoseHighlightChanged) {
  Type(u"a");
  ASSERT_TRUE(ListOpen());
  const HWND list = List()->GetHandle();
  EXPECT_EQ(List()->GetLineHeight(), kLine);
  RECT client;
  GetClientRect(list, &client);
  const HRGN update = CreateRectRgn(0, 0, 0, 0);
  struct Step {
    int y;
    int highlighted;
    RECT repainted;  // empty: nothing
  };
  const Step steps[] = {
      {kLine / 2, 0, {0, 0, 0, 0}},                               // within line 0, where the last point was
      {kLine + 3, 1, {0, 0, client.right, 2 * kLine}},            // lines 0 and 1
      {2 * kLine - 1, 1, {0, 0, 0, 0}},                           // still line 1
      {2 * kLine + 1, 2, {0, kLine, client.right, 3 * kLine}},    // lines 1 and 2
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.y);
    // Clears what is waiting to be painted, so the region read below holds only what this one move
    // invalidated.
    ValidateRect(list, nullptr);
    SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(5, s.y));
    EXPECT_EQ(List()->GetHighlighted(), s.highlighted);
    RECT box{};
    // FALSE keeps the query from erasing the background, so reading the region does not alter the
    // window. The same region object is refilled on each step and deleted after the loop.
    const int kind = GetUpdateRgn(list, update, FALSE);
    GetRgnBox(update, &box);
    if (s.repainted.right == 0) {
      EXPECT_EQ(kind, NULLREGION);
    } else {
      EXPECT_EQ(box.left, s.repainted.left);
      EXPECT_EQ(box.top, s.repainted.top);
      EXPECT_EQ(box.right, s.repainted.right);
      EXPECT_EQ(box.bottom, s.repainted.bottom);
    }
  }
  DeleteObject(update);
}

TEST_F(AutoCompleteTest, DrawsTheHighlightedLineWhiteOnBlueAndTheGrip) {
  Type(u"a");
  ASSERT_TRUE(ListOpen());
  const HWND list = List()->GetHandle();
  SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(5, kLine + 2));  // line 1
  InvalidateRect(list, nullptr, TRUE);
  // UpdateWindow paints at once, before the pixels are read; otherwise the painting would wait for
  // the message loop.
  UpdateWindow(list);
  RECT client;
  GetClientRect(list, &client);
  const HDC dc = GetDC(list);
  // The test font draws each character as a box filling its cell, from x = 1.
  constexpr COLORREF kBlue = 0x923716;
  EXPECT_EQ(GetPixel(dc, 3, kLine / 2), 0u) << "line 0: black text";
  EXPECT_EQ(GetPixel(dc, 3, kLine + kLine / 2), 0xFFFFFFu) << "line 1: white text";
  EXPECT_EQ(GetPixel(dc, client.right - 2, kLine + kLine / 2), kBlue) << "line 1 filled";
  EXPECT_NE(GetPixel(dc, client.right - 2, kLine / 2), kBlue);
  EXPECT_NE(GetPixel(dc, client.right - 2, 2 * kLine + kLine / 2), kBlue);

  // The grip at the bottom right, the strip beside it in the button face.
  const HBITMAP grip = platform::LoadSystemBitmap(OBM_SIZE);
  ASSERT_NE(grip, 0u);
  BITMAP info{};
  GetObjectW(grip, sizeof info, &info);
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(memory, grip);
  int differing = 0;
  for (int y = 0; y < info.bmHeight; ++y) {
    for (int x = 0; x < info.bmWidth; ++x) {
      // Aligns the bitmap with the client area's bottom right corner: its column 0 falls on the
      // right edge minus its width. Counting the differences gives one failure, not one for each
      // pixel.
      const int sx = client.right - info.bmWidth + x, sy = client.bottom - info.bmHeight + y;
      differing += GetPixel(dc, sx, sy) != GetPixel(memory, x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(GetPixel(dc, 2, client.bottom - 1), GetSysColor(COLOR_BTNFACE));
  // The bitmap must be out of the memory DC before it can be deleted, hence the order: select the
  // old object, delete the DC, delete the bitmap.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(grip);
  ReleaseDC(list, dc);
}

TEST_F(AutoCompleteTest, ATapChoosesTheLineUnderItWithoutAMoveBefore) {
  Type(u"an");
  ASSERT_TRUE(ListOpen());
  // No move: the tap alone picks line 2.
  const POINT at = OnList(10, 2 * kLine + 4);
  platform::InjectTap(at.x, at.y);
  platform::PumpMessages();
  EXPECT_EQ(std::u16string(m_Edit->GetValue().GetBuffer()), u"and");
  EXPECT_FALSE(ListOpen());
  EXPECT_EQ(List()->GetShownStrings()->GetCount(), 0u);

  // Below the last line: nothing is chosen, and the list closes.
  m_Edit->SetValue(u"");
  SetFocus(m_Edit->GetHandle());
  Type(u"pl");
  ASSERT_TRUE(ListOpen());
  const POINT below = OnList(10, 3 * kLine + 2);
  platform::InjectTap(below.x, below.y);
  platform::PumpMessages();
  EXPECT_EQ(std::u16string(m_Edit->GetValue().GetBuffer()), u"pl");
  EXPECT_FALSE(ListOpen());
}

TEST_F(AutoCompleteTest, LosingTheFocusClosesTheListAndTheChoiceMessageSetsTheText) {
  Type(u"a");
  ASSERT_TRUE(ListOpen());
  // The list has to hold the focus before it can lose it, so the focus goes there first and then
  // on to the parent.
  SetFocus(List()->GetHandle());
  SetFocus(m_Parent->GetHandle());
  EXPECT_FALSE(ListOpen());
  EXPECT_EQ(List()->GetShownStrings()->GetCount(), 0u);

  // The message carries an index into the offered strings, which outlive the closed window: 1 is
  // "plant" in "Banana", "plant", "and". Index 3 is one past the end and leaves the text as it
  // was.
  SendMessageW(m_Edit->GetHandle(), gnx::kAutoCompleteSelected, 1, 0);
  EXPECT_EQ(std::u16string(m_Edit->GetValue().GetBuffer()), u"plant");
  SendMessageW(m_Edit->GetHandle(), gnx::kAutoCompleteSelected, 3, 0);
  EXPECT_EQ(std::u16string(m_Edit->GetValue().GetBuffer()), u"plant") << "no such string";
}

TEST_F(AutoCompleteTest, AFieldWithoutAParentOffersNothing) {
  CPtr<CTextCtrl> lone(new CTextCtrl);
  const CRect field(0, 0, 100, 20);
  ASSERT_TRUE(lone->Create(u"Lone", &field, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  lone->AppendAutoCompleteString(u"abc");
  lone->SetAutoCompletion(true);
  // "abc" contains the typed letter, so the missing parent alone keeps the list shut. The list
  // object exists all the same, but without a window.
  SendMessageW(lone->GetHandle(), WM_CHAR, u'a', 1);
  ASSERT_NE(lone->GetAutoCompleteWnd(), nullptr);
  EXPECT_FALSE(lone->GetAutoCompleteWnd()->IsValidWindow());
  lone->DestroyWindow();
}

}  // namespace
