// The tool bar: buttons from resources and id lists, image strips, style words written
// once, texts, the row layout (measure, wrap, fit) against the control's own
// rectangles, heights, and the state part.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnx/stream.h"
#include "gnxforms/cmd_ui.h"
#include "gnxforms/tool_bar.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "platform/debug_output.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"

namespace {

using gnx::CControlBar;
using gnx::CPtr;
using gnx::CRect;
using gnx::CSize;
using gnx::CToolBar;

constexpr uint32_t kVisibleChild = WS_CHILD | WS_VISIBLE;

// Counts the button deletions and insertions the control receives.
class CCountingBar : public CToolBar {
 public:
  // The messages are counted before they are passed on, so a rewrite shows up here even if the
  // base class were to answer it differently. A test resets both counters itself before the step
  // it measures.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == TB_DELETEBUTTON) ++m_Deletes;
    if (message == TB_INSERTBUTTONW) ++m_Inserts;
    return CToolBar::OnWndMessage(message, wParam, lParam, result);
  }
  int m_Deletes = 0, m_Inserts = 0;
};

// A chain whose window part reports a saved state, so both bar parts are written.
class CStateToolBar : public CToolBar {
 public:
  // Both parts are written unconditionally and in this order, so a saved stream has the bar's part
  // first and the tool bar's part behind it. The state test relies on that order when it skips the
  // first 42 bytes.
  bool SaveState(gnx::CStream* stream) override {
    WriteBarState(stream);
    WriteToolBarState(stream);
    return true;
  }
};

// A bar with an update handler of its own.
class COwnUpdateBar : public CToolBar {
 public:
  void OnOwn(gnx::CCmdUI* ui) { ui->SetCheck(1); }
  GNX_DECLARE_MESSAGE_MAP()
};

// Command 210 has an entry here and 211 has none, which gives the update test one button the bar
// answers for and one it does not.
GNX_BEGIN_MESSAGE_MAP(COwnUpdateBar, CToolBar)
  GNX_ON_UPDATE_COMMAND_UI(210, OnOwn)
GNX_END_MESSAGE_MAP()

TBBUTTON Button(int id = 1) {
  TBBUTTON b{};
  b.idCommand = id;
  b.iString = -1;
  return b;
}
// For a separator the control reads iBitmap as a width in pixels, not as an image index. An id
// other than 0 marks the place of a child control, which the wrapping and measuring tests treat
// differently from a plain gap.
TBBUTTON Separator(int width, int id = 0) {
  TBBUTTON b{};
  b.iBitmap = width;
  b.idCommand = id;
  b.fsStyle = TBSTYLE_SEP;
  b.iString = -1;
  return b;
}
// The record is taken by value, so the caller's button stays visible and can be used again in the
// same list.
TBBUTTON Hidden(TBBUTTON b) {
  b.fsState |= TBSTATE_HIDDEN;
  return b;
}

// Returns the indexes of the records that end a row. With five records, {2} means that 0 to 2 form
// the first row and 3 and 4 the second; the last row carries no flag, so n rows give n - 1
// indexes.
std::vector<int> Wrapped(const std::vector<TBBUTTON>& records) {
  std::vector<int> at;
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].fsState & TBSTATE_WRAP) at.push_back(static_cast<int>(i));
  return at;
}

class ToolBarTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InitCommonControls();
  }
  template <class T = CToolBar>
  T* MakeToolBar(uint32_t barStyle = CControlBar::BarAlignTop, uint32_t id = 0xE810) {
    // Callers use the plain pointer after this local CPtr has gone out of scope and finish with
    // DestroyWindow. Bars that never get a window are kept in a CPtr by the test itself and end
    // with Remove. A failed Create is reported but does not stop the test.
    CPtr<T> bar(new T);
    EXPECT_TRUE(bar->Create(m_Frame.Get(), kVisibleChild | barStyle, id));
    return bar.Get();
  }
};

TEST_F(ToolBarTest, ButtonsAndImagesFromAResource) {
  CToolBar* bar = MakeToolBar();
  ASSERT_TRUE(bar->LoadToolBar(400u, 0));
  ASSERT_EQ(bar->GetCount(), 3);
  // The control wrapper works on the bar's own window.
  EXPECT_EQ(bar->GetToolBarCtrl().GetButtonCount(), 3);
  EXPECT_EQ(bar->GetToolBarCtrl().GetButtonCommand(2), 101);
  struct Expect {
    int image, id;
    uint8_t style;
  };
  // The image numbers skip the separator, so the second real button has image 1 although it stands
  // at index 2. The 6 is the separator's width: 23 + 6 = 29 is the left edge checked for the last
  // button below.
  const Expect expected[] = {{0, 100, TBSTYLE_BUTTON}, {6, 0, TBSTYLE_SEP}, {1, 101, TBSTYLE_BUTTON}};
  for (int i = 0; i < 3; ++i) {
    TBBUTTON b{};
    bar->ReadButton(i, &b);
    EXPECT_EQ(b.iBitmap, expected[i].image);
    EXPECT_EQ(b.idCommand, expected[i].id);
    EXPECT_EQ(b.fsStyle, expected[i].style);
  }
  EXPECT_EQ(bar->m_ButtonSize.GetWidth(), 23);
  EXPECT_EQ(bar->m_ButtonSize.GetHeight(), 22);
  EXPECT_NE(bar->m_ImageBitmap, 0u);
  EXPECT_NE(bar->m_ImageResource, 0u);
  CRect r;
  bar->GetItemRect(2, &r);
  EXPECT_EQ(r.GetMinX(), 29);
  EXPECT_EQ(r.GetWidth(), 23);
  EXPECT_EQ(r.GetHeight(), 22);
  // Another strip replaces the first.
  const HBITMAP other = ::LoadBitmapW(0, MAKEINTRESOURCEW(400));
  // An accepted bitmap is not deleted by this test afterwards. It comes as a bare handle, so the
  // resource recorded by the load has to be cleared along with the old strip.
  EXPECT_TRUE(bar->SetBitmap(other));
  EXPECT_EQ(bar->m_ImageBitmap, other);
  EXPECT_EQ(bar->m_ImageResource, 0u);
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, BadResourcesAndImageSizesAreRefused) {
  struct Case {
    const char* name;
    uint32_t resource;
    bool loaded;
    int buttons;
  };
  // A failed load does not always leave an empty bar. A damaged or missing button list adds
  // nothing, but when just the bitmap is missing the one button is already in place by the time
  // the load answers false.
  const Case cases[] = {
      {"shorter than its count", 401, false, 0},
      {"missing", 499, false, 0},
      {"without its bitmap", 402, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CToolBar* bar = MakeToolBar();
    EXPECT_EQ(bar->LoadToolBar(c.resource, 0), c.loaded);
    EXPECT_EQ(::SendMessageW(bar->GetHandle(), TB_BUTTONCOUNT, 0, 0), c.buttons);
    bar->DestroyWindow();
  }
  // An image width of 0 counts no images: the strip is refused and nothing divides.
  CToolBar* bar = MakeToolBar();
  bar->SetSizes(CSize(23, 22), CSize(0, 15));
  const HBITMAP strip = ::LoadBitmapW(0, MAKEINTRESOURCEW(400));
  // A refused strip still belongs to the caller, which is why the test deletes it here and not
  // after the accepted call in the test above.
  EXPECT_FALSE(bar->SetBitmap(strip));
  EXPECT_EQ(bar->m_ImageBitmap, 0u);
  ::DeleteObject(strip);
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, StyleWordsMapToTheControlAndRewriteOnce) {
  auto* bar = MakeToolBar<CCountingBar>();
  const uint32_t ids[] = {10, 11};
  ASSERT_TRUE(bar->SetButtons(ids, 2));
  struct Case {
    uint32_t word;
    uint8_t state;  // the control's
  };
  // The disabled bit is the inverse of the control's enabled bit: a word without it yields
  // TBSTATE_ENABLED, and wrap plus disabled yields TBSTATE_WRAP alone. The other bits each map to
  // one state bit.
  const Case cases[] = {
      {0, TBSTATE_ENABLED},
      {CToolBar::kStyleChecked, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {CToolBar::kStylePressed, TBSTATE_ENABLED | TBSTATE_PRESSED},
      {CToolBar::kStyleDisabled, 0},
      {CToolBar::kStyleHidden, TBSTATE_ENABLED | TBSTATE_HIDDEN},
      {CToolBar::kStyleIndeterminate, TBSTATE_ENABLED | TBSTATE_INDETERMINATE},
      {CToolBar::kStyleWrap | CToolBar::kStyleDisabled, TBSTATE_WRAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    bar->m_Deletes = bar->m_Inserts = 0;
    // Each word differs from the one before it, so the first call has something to write. The
    // second call repeats the word and must find nothing to do, which keeps both counters at 1.
    bar->SetButtonStyle(1, c.word | TBSTYLE_CHECK);
    bar->SetButtonStyle(1, c.word | TBSTYLE_CHECK);
    EXPECT_EQ(bar->m_Deletes, 1);
    EXPECT_EQ(bar->m_Inserts, 1);
    EXPECT_EQ(bar->GetButtonStyle(1), c.word | TBSTYLE_CHECK);
    // TB_GETSTATE takes the command id, 11, while the bar's own methods take the index, 1. The
    // rewrite deletes and inserts the button, so the id is checked afterwards as well.
    EXPECT_EQ(::SendMessageW(bar->GetHandle(), TB_GETSTATE, 11, 0), c.state);
    EXPECT_EQ(bar->GetItemID(1), 11u);
  }
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, WrapAndFitTable) {
  CPtr<CToolBar> bar(new CToolBar);  // buttons 23 x 22
  const TBBUTTON b = Button(), s = Separator(6);
  struct Case {
    const char* name;
    std::vector<TBBUTTON> records;
    int width;
    int rows;
    std::vector<int> wraps;
  };
  // With buttons 23 wide, the first case reaches 23 + 23 + 6 + 23 = 75 on its fourth record, over
  // 60, and breaks back at the separator, index 2. In the second, the third button would reach 69,
  // over 50, so index 1 ends the row. In the case with a control's separator, 23 + 30 = 53 breaks
  // after index 0; the next row is also 53 wide, but the control's place may not carry the wrap,
  // so the last button stays there and the count is 2.
  const Case wraps[] = {
      {"at the last plain separator", {b, b, s, b, b}, 60, 2, {2}},
      {"before the overflowing button", {b, b, b, b}, 50, 2, {1}},
      {"a button wider than the row sits alone", {b, b, b}, 10, 3, {0, 1}},
      {"hidden buttons take no room", {b, Hidden(b), b}, 50, 1, {}},
      {"never at a control's separator", {b, Separator(30, 5), b}, 50, 2, {0}},
      {"old wraps are cleared", {b, s, b}, 1000, 1, {}},
  };
  for (const Case& c : wraps) {
    SCOPED_TRACE(c.name);
    std::vector<TBBUTTON> records = c.records;
    // Plants a stale wrap for the last case, which is recognised by its three records and its
    // width of 1000. A new case with the same two values would get the flag too.
    if (records.size() == 3 && c.width == 1000) records[0].fsState |= TBSTATE_WRAP;
    // The return value is the number of rows, and the wrap flags are written into the records
    // passed in. That is why each case works on its own copy and needs no window.
    EXPECT_EQ(bar->WrapButtons(records.data(), static_cast<int>(records.size()), c.width), c.rows);
    EXPECT_EQ(Wrapped(records), c.wraps);
  }
  struct Fit {
    const char* name;
    int count;
    int length;
    bool vertical;
    std::vector<int> wraps;
  };
  // A length of 100 holds four buttons (92), so five need two rows; the narrowest width that still
  // gives two rows is 69, hence a break after index 2 and not after 3. Vertically the length is a
  // height: 44 allows two rows of 22 and 66 allows three, which leaves three buttons one to a row.
  const Fit fits[] = {
      {"narrowest width with the rows of the length", 5, 100, false, {2}},
      {"one row when it fits", 3, 500, false, {}},
      {"height of two rows", 6, 44, true, {2}},
      {"height of one button per row", 3, 66, true, {0, 1}},
  };
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.name);
    std::vector<TBBUTTON> records(static_cast<size_t>(f.count), b);
    bar->FitButtons(records.data(), f.count, f.length, f.vertical);
    EXPECT_EQ(Wrapped(records), f.wraps);
  }
  bar.Remove();
}

TEST_F(ToolBarTest, MeasureAgreesWithTheControlsRectangles) {
  CToolBar* bar = MakeToolBar();
  // Gives some separators a real child window to stand for. It is a child of the bar, so
  // destroying the bar at the end destroys it as well.
  const HWND live = CreateWindowExW(0, u"static", u"", WS_CHILD, 0, 0, 5, 5, bar->GetHandle(), 0,
                                    gnx::GetInstanceHandle(), nullptr);
  // The fixed seed makes the sequence repeatable, so a round number printed by SCOPED_TRACE leads
  // back to the same buttons.
  std::mt19937 random(1234);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    while (::SendMessageW(bar->GetHandle(), TB_BUTTONCOUNT, 0, 0) > 0) ::SendMessageW(bar->GetHandle(), TB_DELETEBUTTON, 0, 0);
    // Gives 0 to 11 buttons; the empty bar must measure 0 by 0.
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      TBBUTTON record{};
      switch (random() % 4) {
        case 0: record = Button(i + 1); break;
        case 1: record = Separator(static_cast<int>(random() % 20)); break;
        case 2:
          // Ids from 500 up cannot meet the button ids, which are at most 11. About half of these
          // separators get the window handle, so an id without a control behind it is covered too.
          record = Separator(static_cast<int>(random() % 40) + 1, 500 + i);
          if (random() % 2) record.dwData = static_cast<DWORD_PTR>(live);
          break;
        default: record = Button(i + 1); break;
      }
      record.fsState |= TBSTATE_ENABLED;
      if (random() % 5 == 0) record.fsState |= TBSTATE_HIDDEN;
      if (random() % 4 == 0) record.fsState |= TBSTATE_WRAP;
      ASSERT_TRUE(::SendMessageW(bar->GetHandle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&record)));
    }
    std::vector<TBBUTTON> records(static_cast<size_t>(count));
    int cx = 0, cy = 0;
    for (int i = 0; i < count; ++i) {
      TBBUTTON& record = records[static_cast<size_t>(i)];
      // The records are read back from the control, so the measurement works on what the control
      // actually holds and the comparison does not depend on the values generated above.
      bar->ReadButton(i, &record);
      RECT r{};
      if (record.fsState & TBSTATE_HIDDEN) continue;
      ASSERT_TRUE(::SendMessageW(bar->GetHandle(), TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
      const bool separator = (record.fsStyle & TBSTYLE_SEP) != 0, wraps = (record.fsState & TBSTATE_WRAP) != 0;
      const bool liveControl = separator && record.idCommand != 0 && record.dwData != 0;
      // The expected size is built from the control's own rectangles. A separator that ends a row
      // does not widen the bar, because nothing follows it on that row.
      if (!separator || !wraps) cx = std::max<int>(cx, r.right);
      // A plain separator adds no height of its own; one with a live control counts like a button.
      if (!separator || liveControl) cy = std::max<int>(cy, r.bottom);
      // A separator that ends a row becomes a gap below it, as high as the separator is wide. With
      // a rectangle from (23, 0) to (29, 22) the bottom becomes 22 + 6 = 28.
      if (separator && wraps) cy = std::max<int>(cy, r.bottom + (r.right - r.left));
    }
    const CSize measured = bar->MeasureButtons(records.data(), count);
    EXPECT_EQ(measured.GetWidth(), cx);
    EXPECT_EQ(measured.GetHeight(), cy);
  }
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, HeightsSplitBetweenTheGaps) {
  struct Case {
    uint32_t style;
    int height;
    int top, bottom;
    bool warns;
  };
  // The space left after the 22 pixel button is halved, with an odd pixel going to the top: 31 -
  // 22 = 9 gives 5 and 4. Each border line takes one pixel first, so 30 - 2 - 22 = 6 gives 3 and
  // 3. When the height is too small, the top stays 0 and the bottom takes the whole shortfall, 20
  // - 22 = -2.
  const Case cases[] = {
      {0, 20, 0, -2, true},
      {0, 30, 4, 4, false},
      {0, 31, 5, 4, false},
      {CControlBar::BarBorderTop | CControlBar::BarBorderBottom, 30, 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CToolBar* bar = MakeToolBar(0);
    bar->m_BarStyle = c.style;
    // Creating the bar may already have produced output, so the record is emptied right before the
    // call under test.
    platform::ClearRecentDebugOutput();
    bar->SetHeight(c.height);
    EXPECT_EQ(bar->m_TopBorder, c.top);
    EXPECT_EQ(bar->m_BottomBorder, c.bottom);
    const auto output = platform::RecentDebugOutput();
    if (c.warns) {
      // The size is asserted first because the next line reads element 0. The expected text
      // contains the height 20, so another warning case would need its own text.
      ASSERT_EQ(output.size(), 1u);
      EXPECT_EQ(output[0], u"Warning: gnx::CToolBar::SetHeight(20) is smaller than button.\n");
    } else {
      EXPECT_TRUE(output.empty());
    }
    bar->DestroyWindow();
  }
}

TEST_F(ToolBarTest, FloatingBarsKeepTheirWidthAndRectanglesFollowStyleChanges) {
  CToolBar* bar = MakeToolBar(CControlBar::BarAlignTop);
  const uint32_t ids[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(bar->SetButtons(ids, 6));
  bar->SetBarStyle(CControlBar::BarFloating | CControlBar::BarSizeDynamic);
  // 100 less the gaps (6 + 6) holds three buttons a row: the committed width is 69.
  const CSize size = bar->CalcDynamicLayout(100, CControlBar::LayoutHorz | CControlBar::LayoutCommit);
  EXPECT_EQ(bar->m_MRUWidth, 69u);
  EXPECT_EQ(size.GetWidth(), 69 + 12);
  EXPECT_EQ(size.GetHeight(), 44 + 6);
  CRect r;
  bar->GetItemRect(3, &r);
  EXPECT_EQ(r.GetMinX(), 0);
  EXPECT_EQ(r.GetMinY(), 22);
  // Hiding the first button: the next query lays the rows out again first.
  bar->m_MRUWidth = 50;
  // A width of 50 holds two buttons. With the first one hidden, the rows become 1 and 2, then 3
  // and 4, then 5. The style change by itself just marks the layout as pending.
  bar->SetButtonStyle(0, bar->GetButtonStyle(0) | CToolBar::kStyleHidden);
  EXPECT_TRUE(bar->m_LayoutPending);
  bar->GetItemRect(3, &r);
  EXPECT_FALSE(bar->m_LayoutPending);
  EXPECT_EQ(r.GetMinX(), 0);
  EXPECT_EQ(r.GetMinY(), 22);
  // This is the telling check: button 3 had the same corner before the change, while button 2
  // stood at 46 and moves to 23 when the rows are really laid out again.
  bar->GetItemRect(2, &r);
  EXPECT_EQ(r.GetMinX(), 23);
  EXPECT_EQ(r.GetMinY(), 0);
  // A docked horizontal bar stays on one row and reports its buttons plus the gaps.
  bar->SetBarStyle(CControlBar::BarAlignTop);
  const CSize docked = bar->CalcFixedLayout(false, true);
  // Five of the six buttons count, as the first is still hidden: 115 + 12 = 127.
  EXPECT_EQ(docked.GetWidth(), 5 * 23 + 12);
  EXPECT_EQ(docked.GetHeight(), 22 + 6);
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, ButtonTexts) {
  CToolBar* bar = MakeToolBar();
  const uint32_t ids[] = {1, 2, 3, 4};
  ASSERT_TRUE(bar->SetButtons(ids, 4));
  EXPECT_TRUE(bar->GetButtonText(0).IsEmpty());  // no text map yet
  EXPECT_TRUE(bar->SetButtonText(0, u"One"));
  EXPECT_TRUE(bar->SetButtonText(1, u"Two"));
  EXPECT_TRUE(bar->SetButtonText(2, u"One"));
  EXPECT_TRUE(bar->GetButtonText(0).IsEqual(u"One", true));
  EXPECT_TRUE(bar->GetButtonText(1).IsEqual(u"Two", true));
  EXPECT_TRUE(bar->GetButtonText(2).IsEqual(u"One", true));
  // Button 3 never receives a text. Unlike the first query, this one is made when texts already
  // exist, so a button without one must be told apart from its neighbours.
  EXPECT_TRUE(bar->GetButtonText(3).IsEmpty());
  TBBUTTON a{}, c{};
  bar->ReadButton(0, &a);
  bar->ReadButton(2, &c);
  EXPECT_EQ(a.iString, c.iString);  // one string for both
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, StatePartIsSeventyBytesAfterTheBarsPart) {
  auto* bar = MakeToolBar<CStateToolBar>();
  ::SetWindowPos(bar->GetHandle(), 0, 3, 4, 50, 20, SWP_NOZORDER);
  bar->m_StateLoaded = true;  // the most recent positions are written as they are
  bar->m_FloatStyle = 0x1234;
  bar->m_FloatPoint.SetValue(-2, 7);
  bar->m_DockRect.SetValue(1, 2, 300, 400, false);
  bar->m_SavedDockBarID = 0xE81B;
  bar->m_LayoutPending = false;
  // The frame's place on the screen is not fixed, so this rectangle is read at run time and merged
  // into the golden bytes. The parent-relative one is known: (3, 4) with 50 by 20 ends at (53,
  // 24).
  RECT screen{};
  ::GetWindowRect(bar->GetHandle(), &screen);
  gnx::CStream stream;
  ASSERT_TRUE(bar->SaveState(&stream));
  ASSERT_EQ(stream.GetSize(), 42u + 70u);
  // One byte and four 32-bit values, low byte first, make 17 bytes; the last two values are the
  // button size. The two rectangles add 32 bytes and the tail 21, which makes 70.
  std::vector<uint8_t> golden = {0, 16, 0, 0, 0, 15, 0, 0, 0, 23, 0, 0, 0, 22, 0, 0, 0};
  const int32_t rects[] = {static_cast<int32_t>(screen.left), static_cast<int32_t>(screen.top),
                           static_cast<int32_t>(screen.right), static_cast<int32_t>(screen.bottom), 3, 4, 53, 24};
  for (const int32_t v : rects)
    for (int k = 0; k < 4; ++k) golden.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
  // The dock bar id and the float style take four bytes each with a single byte between them. The
  // points that follow are 16-bit: -2 is FE FF and 300 is 2C 01. The saved rectangles above use 32
  // bits per edge.
  const uint8_t tail[] = {0x1B, 0xE8, 0, 0, 0, 0x34, 0x12, 0, 0, 0xFE, 0xFF, 7, 0, 1, 0, 2, 0, 0x2C, 1, 0x90, 1};
  golden.insert(golden.end(), std::begin(tail), std::end(tail));
  ASSERT_EQ(golden.size(), 70u);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer()) + 42;
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 70), golden);

  // A bar without a window (no parent) still writes all 16 bytes of each rectangle.
  CPtr<CStateToolBar> loose(new CStateToolBar);
  gnx::CStream looseStream;
  ASSERT_TRUE(loose->SaveState(&looseStream));
  EXPECT_EQ(looseStream.GetSize(), 112u);

  // Read back; every shorter stream is refused and changes nothing.
  CPtr<CToolBar> other(new CToolBar);
  stream.Seek(0);
  EXPECT_TRUE(other->LoadState(&stream));
  EXPECT_TRUE(other->m_StateLoaded);
  EXPECT_EQ(other->m_SavedParentRect[2], 53);
  EXPECT_EQ(other->m_SavedDockBarID, 0xE81B);
  EXPECT_EQ(other->m_FloatStyle, 0x1234u);
  EXPECT_EQ(other->m_FloatPoint.GetX(), -2);
  EXPECT_EQ(other->m_DockRect.GetMaxY(), 400);
  // The steps of 7 run from 0 to 105 and hit 42, where the bar's part is complete and the tool
  // bar's part is entirely absent. Even then the bar must not count as loaded and must keep its
  // left gap of 6.
  for (uint32_t size = 0; size < 112; size += 7) {
    gnx::CStream cut;
    cut.Write(stream.GetBuffer(), size);
    cut.Seek(0);
    CPtr<CToolBar> fresh(new CToolBar);
    EXPECT_FALSE(fresh->LoadState(&cut));
    EXPECT_FALSE(fresh->m_StateLoaded);
    EXPECT_EQ(fresh->m_LeftBorder, 6);
    fresh.Remove();
  }
  loose.Remove();
  other.Remove();
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, TheBarsOwnUpdateHandlersComeFirst) {
  auto* bar = MakeToolBar<COwnUpdateBar>();
  // The handler for 210 sets the check mark and never calls Enable, yet the button has to come out
  // enabled: having a handler is enough for that.
  const uint32_t ids[] = {210, 211};
  ASSERT_TRUE(bar->SetButtons(ids, 2));
  ::SendMessageW(bar->GetHandle(), gnx::kIdleUpdateCmdUI, 1, 0);
  // 210 is taken by the bar itself; 211 has no handler anywhere and is disabled.
  EXPECT_EQ(bar->GetButtonStyle(0) & (CToolBar::kStyleChecked | CToolBar::kStyleDisabled), CToolBar::kStyleChecked);
  EXPECT_EQ(bar->GetButtonStyle(1) & CToolBar::kStyleDisabled, CToolBar::kStyleDisabled);
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, TheUnboundCustomDrawShowsTheButtonsOwnImages) {
  CToolBar* bar = MakeToolBar();
  const uint32_t ids[] = {1, 2};
  ASSERT_TRUE(bar->SetButtons(ids, 2));
  // These words hold red in the high colour byte, 0x00RRGGBB, whereas GetPixel answers with a
  // COLORREF, 0x00BBGGRR. The value 0x00FF0000 here therefore reads back as RGB(255, 0, 0).
  std::vector<uint32_t> pixels(16 * 16, 0x00FF0000);  // red under a white key row
  for (int x = 0; x < 16; ++x) pixels[static_cast<size_t>(x)] = 0x00FFFFFF;
  gnx::CPtr<gnx::CBitmap> picture(new gnx::CBitmap);
  // The wrapper holds the GDI handle for the length of the test. The end detaches it and deletes
  // it by hand before letting the wrapper go, so it is freed once.
  picture->AttachHandle(static_cast<uint32_t>(::CreateBitmap(16, 16, 1, 32, pixels.data())));
  const HDC dc = ::CreateCompatibleDC(0);
  const HBITMAP surface = ::CreateBitmap(32, 32, 1, 32, nullptr);
  const HGDIOBJ old = ::SelectObject(dc, surface);
  // Each call paints the surface white first, so the pixels checked afterwards come from that call
  // alone. The result starts at -1, which shows up if the handler leaves it unset.
  auto draw = [&](DWORD stage, DWORD id, UINT state) {
    RECT all{0, 0, 32, 32};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    NMCUSTOMDRAW record{};
    record.dwDrawStage = stage;
    record.hdc = dc;
    record.rc = RECT{0, 0, 24, 24};
    record.dwItemSpec = id;
    record.uItemState = state;
    LRESULT result = -1;
    // The header is the first member of the record, so its address is also that of the whole
    // NMCUSTOMDRAW the handler needs.
    bar->OnImageCustomDraw(&record.hdr, &result);
    return result;
  };
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0), 0);  // no image list yet: the default drawing
  ASSERT_EQ(bar->AppendBitmap(picture.Get()), 0);
  EXPECT_EQ(draw(CDDS_PREPAINT, 0, 0), 0x20);
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0x40), 0);
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0), 0x4);
  // The 16 pixel picture is centred in the 24 pixel rectangle, so it starts at (24 - 16) / 2 = 4.
  // Pixel (4, 5) is the first red row, while (4, 4) lies in the key row and keeps the background.
  EXPECT_EQ(::GetPixel(dc, 4, 5), RGB(255, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 4, 4), RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0x08), 0x4);
  // The frame is looked for at 0 and at 22, and (2, 2) lies between the frame and the picture,
  // where the checked fill shows.
  EXPECT_EQ(::GetPixel(dc, 0, 0), COLORREF{0xB46446});
  EXPECT_EQ(::GetPixel(dc, 22, 22), COLORREF{0xB46446});
  EXPECT_EQ(::GetPixel(dc, 2, 2), COLORREF{0xD6BEB5});
  EXPECT_EQ(::GetPixel(dc, 4, 5), RGB(255, 0, 0));
  // Held down, checked or not, the picture stays where the others are, framed as a
  // checked one; a disabled button is the control's to draw.
  for (const UINT held : {0x01u, 0x09u}) {
    EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, held), 0x4) << held;
    EXPECT_EQ(::GetPixel(dc, 0, 0), COLORREF{0xB46446}) << held;
    EXPECT_EQ(::GetPixel(dc, 4, 5), RGB(255, 0, 0)) << held;
    EXPECT_EQ(::GetPixel(dc, 2, 2), COLORREF{0xD6BEB5}) << held;
  }
  EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0x04), 0);
  ::SelectObject(dc, old);
  ::DeleteObject(surface);
  ::DeleteDC(dc);
  ::DeleteObject(static_cast<HBITMAP>(picture->DetachHandle()));
  picture.Remove();
  bar->DestroyWindow();
}

TEST_F(ToolBarTest, ABottomBorderFillsAToolBarsBackgroundButNotAnotherBars) {
  const HDC dc = ::CreateCompatibleDC(0);
  const HBITMAP surface = ::CreateBitmap(40, 20, 1, 32, nullptr);
  const HGDIOBJ old = ::SelectObject(dc, surface);
  gnx::CCanvas canvas;
  canvas.AttachToDevice(dc, false, false, false);
  // The green background colour is set after the white fill, so it is what DrawBorders finds
  // regardless of the fill. Pixel (20, 8) lies well inside the 40 by 20 area, away from the border
  // line: green there means the bar filled its background, white that it left it alone.
  auto drawn = [&](CControlBar& bar) {
    bar.m_BarStyle = CControlBar::BarBorderBottom;
    gnx::FillSolidRect(&canvas, 0, 0, 40, 20, 0x00FFFFFF);
    ::SetBkColor(dc, RGB(0, 128, 0));
    CRect rect(0, 0, 40, 20);
    bar.DrawBorders(&canvas, rect);
    return ::GetPixel(dc, 20, 8);
  };
  CToolBar* toolBar = MakeToolBar();
  EXPECT_EQ(drawn(*toolBar), RGB(0, 128, 0));
  CPtr<frametest::CTestBar> plain(new frametest::CTestBar);
  EXPECT_EQ(drawn(*plain), RGB(255, 255, 255));
  // The canvas lets go of the device context before the context is deleted.
  canvas.Release(false);
  ::SelectObject(dc, old);
  ::DeleteObject(surface);
  ::DeleteDC(dc);
  toolBar->DestroyWindow();
}

}  // namespace
