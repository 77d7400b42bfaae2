// The grid as a window: creation, delivery of notifications, timers and locking on
// the driven clock, the memory canvas's pixels, scrolling and cell geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxforms/grid_ctrl.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/input.h"
#include "platform/metrics.h"
#include "platform/registry.h"
#include "platform/testing/screen_settings.h"

namespace gnx {
namespace {

std::string Text(const CRect& r) {
  return std::to_string(r.GetMinX()) + "," + std::to_string(r.GetMinY()) + "," + std::to_string(r.GetMaxX()) + "," +
         std::to_string(r.GetMaxY());
}

struct TNote {
  UINT m_Code;
  int32_t m_Row;
  int32_t m_Column;
  intptr_t m_LParam;
};

// What the windows below record lives outside them: kernel-heap objects are not
// destroyed by the tests' letting go.
std::vector<TNote> g_Notes;
std::vector<UINT> g_DialogCodes;
std::vector<TLongRect> g_Clips;

// An owner window that records every notification and answers m_Answer.
class COwner : public CWindow {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, wParam, lParam, result);
    const auto* nm = reinterpret_cast<GRID_NOTIFY*>(lParam);
    g_Notes.push_back({nm->hdr.code, nm->iRow, nm->iColumn, nm->lParam});
    *result = m_Answer;
    return 1;
  }
  LRESULT m_Answer = 0;
};

// A dialog-like owner: notifications arrive through OnNotify.
class CDialogOwner : public CWindow {
 public:
  bool IsDialog() override { return true; }
  bool OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    g_DialogCodes.push_back(reinterpret_cast<GRID_NOTIFY*>(lParam)->hdr.code);
    *result = 7;
    return true;
  }
};

// A grid handler that logs which operation ran and answers m_Answer.
class CLoggingHandler : public CGridEvent {
 public:
  CLoggingHandler(std::string name, bool answer, std::vector<std::string>* log)
      : m_Name(std::move(name)), m_Answer(answer), m_Log(log) {}
  bool OnGridEvent1(CWindow*, void*) override { return Note("1"); }
  bool OnGridEvent2(CWindow*, void*) override { return Note("2"); }
  bool OnGridEvent7(CWindow*, void*) override { return Note("7"); }
  bool Note(const char* operation) {
    m_Log->push_back(m_Name + operation);
    return m_Answer;
  }
  std::string m_Name;
  bool m_Answer;
  std::vector<std::string>* m_Log;
};

// Reaches the protected parts the window tests look at.
class CGridProbe : public CGridCtrl {
 public:
  using CGridCtrl::CGridCtrl;
  using CGridCtrl::IsOnRowResizeBorder;
  using CGridCtrl::SendCellNotify;
  using CGridCtrl::SendNotify;
  TLongPoint Origin() const { return m_TopLeftOrigin; }
  CCellID Cached() const { return m_TopLeft; }
  bool Locked() const { return m_LockCount != 0; }
  CBitmap* MemoryBitmap() const { return m_MemBitmap; }
  COLORREF Pixel(int x, int y) { return ::GetPixel(GetMemoryCanvas()->GetDevice(), x, y); }
  void Fill(uint32_t colour) {
    GetMemoryCanvas()->GetBrush()->SetColor(static_cast<int32_t>(colour));
    GetMemoryCanvas()->FillRect(0, 0, 2000, 2000, nullptr);
  }
  int m_Draws = 0;

 protected:
  void Draw(CCanvas* canvas, const TLongRect& clip) override {
    if (IsValidWindow() && !IsUpdateLocked()) {
      ++m_Draws;
      g_Clips.push_back(clip);
    }
    CGridCtrl::Draw(canvas, clip);
  }
};

class GridWindowTest : public testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    g_Notes.clear();
    g_DialogCodes.clear();
    g_Clips.clear();
    m_Owner = new COwner;
    const CRect top(0, 0, 240, 320);
    ASSERT_TRUE(m_Owner->Create(u"Owner", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  }
  void TearDown() override {
    if (m_Grid) m_Grid->DestroyWindow();
    m_Grid.Remove();
    if (m_Owner) m_Owner->DestroyWindow();
    m_Owner = nullptr;
    FormsTest::TearDown();
  }
  CGridProbe* MakeGrid(int width, int height, int rows, int cols, bool rowHeader = true, bool colHeader = true) {
    m_Grid = new CGridProbe(rows, cols, rowHeader, colHeader);
    const CRect rect(0, 0, static_cast<TCoord>(width), static_cast<TCoord>(height));
    EXPECT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 77));
    Settle();
    return m_Grid;
  }
  // Lets the driven clock run the grid's timers.
  static void Settle(int ms = 30) {
    platform::PumpMessages();
    for (int t = 0; t < ms; t += 10) {
      platform::AdvanceClock(10);
      platform::PumpMessages();
    }
  }
  // The sizes below are those of a 96 dpi screen.
  platform::testing::ScreenSettings m_Screen{240, 320, 96};
  CPtr<COwner> m_Owner;
  CPtr<CGridProbe> m_Grid;
};

TEST_F(GridWindowTest, CreationGivesTheClassStyleAndParent) {
  CGridProbe* grid = MakeGrid(200, 100, 3, 3);
  ASSERT_TRUE(grid->IsValidWindow());
  char16_t name[32] = {};
  ::GetClassNameW(grid->GetHandle(), name, 32);
  EXPECT_EQ(std::u16string(name), u"CGridCtrl2");
  EXPECT_EQ(grid->GetStyle() & 0xFFFF0000u, 0x50B10000u);
  EXPECT_EQ(grid->GetParent(), m_Owner.Get());
  EXPECT_EQ(grid->SendMessageW(WM_GETDLGCODE), 0x81);
  WNDCLASSW info{};
  ASSERT_TRUE(::GetClassInfoW(GetInstanceHandle(), u"CGridCtrl2", &info));
  EXPECT_EQ(info.style & CS_DBLCLKS, static_cast<UINT>(CS_DBLCLKS));

  CPtr<CGridProbe> bare(new CGridProbe(2, 2));
  bare->SetScrollBarsWanted(false, true);
  const CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(bare->Create(&rect, m_Owner.Get(), 78));
  EXPECT_EQ(bare->GetStyle() & (WS_HSCROLL | WS_VSCROLL), static_cast<uint32_t>(WS_VSCROLL));
  bare->DestroyWindow();
  bare.Remove();
}

TEST_F(GridWindowTest, TheMessageMapHasTheGridsEntriesInOrder) {
  const UINT expected[] = {WM_HSCROLL,     WM_VSCROLL,    WM_SIZE,         WM_DESTROY,   WM_LBUTTONUP,
                           WM_LBUTTONDOWN, WM_TIMER,      WM_KEYDOWN,      WM_CHAR,      WM_LBUTTONDBLCLK,
                           WM_SYSKEYDOWN,  WM_ERASEBKGND, WM_SETFOCUS,     WM_KILLFOCUS, WM_COMMAND,
                           WM_CAPTURECHANGED, WM_RBUTTONDOWN, WM_MOUSEWHEEL, WM_CREATE,  WM_SETFONT,
                           WM_GETFONT,     WM_GETDLGCODE, WM_SHOWWINDOW};
  const TMsgMap* map = CGridCtrl::GetThisMessageMap();
  ASSERT_EQ(map->m_Base, &CWindow::GetThisMessageMap);
  size_t n = 0;
  for (const TMsgMapEntry* e = map->m_Entries; e->m_Signature != 0; ++e, ++n) {
    ASSERT_LT(n, std::size(expected));
    EXPECT_EQ(e->m_Message, expected[n]) << n;
  }
  EXPECT_EQ(n, std::size(expected));
  EXPECT_EQ(map->m_Entries[14].m_FirstID, kEditSelectAllCommand);
}

TEST_F(GridWindowTest, WheelLinesComeFromTheRegistry) {
  const struct {
    const char16_t* m_Value;  // null: no value
    int m_Lines;
  } cases[] = {{nullptr, 3}, {u"7", 7}, {u"abc", 0}};
  for (const auto& c : cases) {
    platform::ClearRegistry();
    if (c.m_Value) {
      const std::u16string text(c.m_Value);
      std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.c_str()),
                                 reinterpret_cast<const uint8_t*>(text.c_str() + text.size() + 1));
      platform::SetRegistryValue(HKEY_CURRENT_USER, u"Control Panel\\Desktop", u"WheelScrollLines", REG_SZ, bytes);
    }
    CPtr<CGridCtrl> grid(new CGridCtrl);
    EXPECT_EQ(grid->GetWheelScrollLines(), c.m_Lines);
    grid.Remove();
  }
  platform::ClearRegistry();
}

TEST_F(GridWindowTest, NotificationsGoToHandlersFirstThenTheOwner) {
  CGridProbe* grid = MakeGrid(200, 100, 3, 3);
  // Without a window nothing is delivered.
  CPtr<CGridProbe> windowless(new CGridProbe(3, 3));
  GRID_NOTIFY nm;
  EXPECT_EQ(windowless->SendNotify(&nm, NM_CLICK), 0);
  EXPECT_EQ(windowless->SendCellNotify(1, 1, NM_DBLCLK), 0);
  windowless.Remove();

  std::vector<std::string> log;
  CLoggingHandler first("a", false, &log);
  CLoggingHandler second("b", true, &log);
  grid->GetGridEvents()->AttachEvent(&first);
  grid->GetGridEvents()->AttachEvent(&second);
  const struct {
    UINT m_Code;
    int32_t m_Row;
    LRESULT m_Owner;
    LRESULT m_Answer;
    const char* m_Log;
    size_t m_OwnerNotes;
  } cases[] = {
      // "Any" codes call every handler, last attached first; one true answers 1.
      {LVN_ITEMCHANGED, 1, 5, 1, "b1 a1", 0},
      {NM_DBLCLK, 1, 5, 1, "b2 a2", 0},
      // "First" codes stop at the first true answer.
      {LVN_GETDISPINFOW, 1, 5, 1, "b7", 0},
      // Other codes reach the owner directly.
      {NM_CLICK, 1, 5, 5, "", 1},
      // About a header cell the row-selection change is dropped.
      {LVN_ITEMCHANGED, 0, 5, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Code);
    log.clear();
    g_Notes.clear();
    m_Owner->m_Answer = c.m_Owner;
    GRID_NOTIFY record;
    record.iRow = c.m_Row;
    record.iColumn = 1;
    EXPECT_EQ(grid->SendNotify(&record, c.m_Code), c.m_Answer);
    std::string joined;
    for (const std::string& s : log) joined += (joined.empty() ? "" : " ") + s;
    EXPECT_EQ(joined, c.m_Log);
    EXPECT_EQ(g_Notes.size(), c.m_OwnerNotes);
    if (c.m_OwnerNotes) {
      EXPECT_EQ(record.hdr.hwndFrom, grid->GetHandle());
      EXPECT_EQ(record.hdr.idFrom, 77u);
    }
  }
  // With no handler answering, the owner answers.
  second.m_Answer = false;
  m_Owner->m_Answer = 9;
  GRID_NOTIFY record;
  record.iRow = 1;
  EXPECT_EQ(grid->SendNotify(&record, LVN_GETDISPINFOW), 9);
  grid->GetGridEvents()->DetachEvent(&first);
  grid->GetGridEvents()->DetachEvent(&second);

  // A grid without a column header delivers a row-0 selection change.
  CPtr<CGridProbe> plain(new CGridProbe(3, 3, true, false));
  const CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(plain->Create(&rect, m_Owner.Get(), 79));
  g_Notes.clear();
  GRID_NOTIFY row0;
  row0.iRow = 0;
  row0.iColumn = 1;
  plain->SendNotify(&row0, LVN_ITEMCHANGED);
  EXPECT_EQ(g_Notes.size(), 1u);
  plain->DestroyWindow();
  plain.Remove();
}

TEST_F(GridWindowTest, TheOwnerSuppliesTextsImagesAndChecks) {
  CGridProbe* grid = MakeGrid(200, 100, 3, 3);
  struct CSupplier : public COwner {
    int32_t OnWndMessage(UINT message, WPARAM w, LPARAM l, LRESULT* result) override {
      if (message != WM_NOTIFY) return CWindow::OnWndMessage(message, w, l, result);
      auto* nm = reinterpret_cast<GRID_NOTIFY*>(l);
      if (nm->mask == GNF_TEXT) {
        std::u16string text = u"r" + std::u16string(1, char16_t(u'0' + nm->iRow));
        text.copy(nm->pszText, static_cast<size_t>(nm->cchTextMax));
        nm->pszText[text.size()] = 0;
        *result = m_Answer;
      } else if (nm->mask == GNF_IMAGE) {
        nm->iImage = 6;
        *result = 1;
      } else if (nm->mask == GNF_CHECK) {
        nm->state = -1;
        *result = 0;  // the value counts whatever the answer
      }
      return 1;
    }
  };
  CPtr<CSupplier> supplier(new CSupplier);
  const CRect top(0, 0, 300, 300);
  ASSERT_TRUE(supplier->Create(u"Supplier", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  CPtr<CGridProbe> asked(new CGridProbe(3, 3));
  const CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(asked->Create(&rect, supplier.Get(), 5));
  for (const LRESULT answer : {LRESULT{1}, LRESULT{2}, LRESULT{0}}) {
    supplier->m_Answer = answer;
    EXPECT_EQ(std::u16string(asked->GetCellText(2, 1)), answer == 1 ? u"r2" : u"") << answer;
  }
  // Columns made with the count hold images (-1); an inserted one asks.
  EXPECT_EQ(asked->GetCellImage(1, 1), -1);
  const int inserted = asked->InsertColumn(u"", -1);
  EXPECT_EQ(asked->GetCellImage(1, inserted), 6);
  EXPECT_EQ(asked->GetCheck(1, 1), -1);
  asked->SetCheck(1, 1, true);
  EXPECT_EQ(asked->GetCheck(1, 1), 1);
  asked->ClearCheckBits(-1, -1);
  EXPECT_EQ(asked->GetCheck(1, 1), -1);
  asked->DestroyWindow();
  asked.Remove();
  supplier->DestroyWindow();
  supplier.Remove();
  (void)grid;
}

TEST_F(GridWindowTest, ADialogOwnerHearsThroughOnNotifyAndAForeignParentGetsAnObject) {
  CPtr<CDialogOwner> dialog(new CDialogOwner);
  const CRect top(0, 0, 300, 300);
  ASSERT_TRUE(dialog->Create(u"Dialog", &top, HWND{0}, -1, kPopupWindow, kNoBorder));
  CPtr<CGridProbe> grid(new CGridProbe(3, 3));
  const CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(grid->Create(&rect, dialog.Get(), 5));
  // Drawing asks the owner for header images on the way; only the click counts here.
  g_DialogCodes.clear();
  GRID_NOTIFY nm;
  EXPECT_EQ(grid->SendNotify(&nm, NM_CLICK), 7);
  ASSERT_EQ(g_DialogCodes, (std::vector<UINT>{NM_CLICK}));
  grid->DestroyWindow();
  grid.Remove();
  dialog->DestroyWindow();
  dialog.Remove();

  // A platform window without an object: the grid attaches a plain window and keeps it.
  wmtest::RegisterRecorder();
  const HWND foreign = wmtest::Make(u"Foreign", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  CPtr<CGridProbe> child(new CGridProbe(3, 3));
  ASSERT_TRUE(child->Create(&rect, foreign, 6));
  CWindow* parent = child->GetParent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->GetHandle(), foreign);
  GRID_NOTIFY again;
  child->SendNotify(&again, NM_CLICK);
  EXPECT_EQ(child->GetParent(), parent);
  child->DestroyWindow();
  child.Remove();
  ::DestroyWindow(foreign);
}

TEST_F(GridWindowTest, LockingAndTheDeferredRepaint) {
  CPtr<CGridProbe> windowless(new CGridProbe(3, 3));
  EXPECT_TRUE(windowless->LockUpdate());
  EXPECT_FALSE(windowless->Locked());
  windowless.Remove();

  CGridProbe* grid = MakeGrid(200, 100, 6, 3);
  EXPECT_TRUE(grid->LockUpdate());
  EXPECT_TRUE(grid->LockUpdate());
  EXPECT_TRUE(grid->RedrawCell(1, 1));
  grid->m_Draws = 0;
  for (int i = 0; i < 5; ++i) grid->SetCellText(1, 1, u"x");
  grid->Refresh(true, static_cast<CRect*>(nullptr));
  Settle();
  EXPECT_EQ(grid->m_Draws, 0);
  EXPECT_TRUE(grid->UnlockUpdate());
  EXPECT_FALSE(grid->Locked());
  Settle();
  EXPECT_EQ(grid->m_Draws, 1);  // one repaint for everything
  // A burst of requests within 10 ms gives one repaint, and nothing comes earlier.
  grid->m_Draws = 0;
  for (int i = 0; i < 10; ++i) grid->Refresh(true, static_cast<CRect*>(nullptr));
  platform::AdvanceClock(5);
  platform::PumpMessages();
  EXPECT_EQ(grid->m_Draws, 0);
  Settle();
  EXPECT_EQ(grid->m_Draws, 1);
}

TEST_F(GridWindowTest, TheFittingColumnTakesTheRestOfTheWidth) {
  // The client area of a 300 wide grid, without scroll bars, inside its border.
  m_Grid = new CGridProbe(1, 1);
  m_Grid->SetScrollBarsWanted(false, false);
  const CRect probe(0, 0, 300, 100);
  ASSERT_TRUE(m_Grid->Create(&probe, m_Owner.Get(), 70));
  const int client = m_Grid->GetClientWidth();
  m_Grid->DestroyWindow();
  m_Grid.Remove();
  const struct {
    int m_Other1;
    int m_Other2;
    int m_Fitting;  // -1: none
    int m_Width;    // of the fitting column afterwards
    intptr_t m_Sent;
  } cases[] = {{120, 100, 2, client - 220, client - 220}, {200, 150, 2, 100, 350}, {120, 100, -1, 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Other1);
    m_Grid = new CGridProbe(3, 3, true, true);
    m_Grid->SetScrollBarsWanted(false, false);
    m_Grid->SetColumnWidth(0, c.m_Other1);
    m_Grid->SetColumnWidth(1, c.m_Other2);
    m_Grid->SetFittingColumn(c.m_Fitting);
    g_Notes.clear();
    const CRect rect(0, 0, 300, 100);
    ASSERT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 70));
    ::SendMessageW(m_Grid->GetHandle(), WM_SIZE, 0, (100 << 16) | 300);
    platform::AdvanceClock(9);
    platform::PumpMessages();
    size_t resized = 0;
    for (const TNote& n : g_Notes) resized += n.m_Code == GRIDN_COLUMNRESIZED;
    EXPECT_EQ(resized, 0u) << "before 10 ms";
    Settle();
    const TNote* note = nullptr;
    for (const TNote& n : g_Notes)
      if (n.m_Code == GRIDN_COLUMNRESIZED) note = &n;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_Column, c.m_Fitting);
    EXPECT_EQ(note->m_LParam, c.m_Sent);
    EXPECT_EQ(m_Grid->GetColumnWidth(2), c.m_Width);
    m_Grid->DestroyWindow();
    m_Grid.Remove();
  }
}

TEST_F(GridWindowTest, TopLeftCellFromScrollPositions) {
  // Both headers and none at (0, 0).
  CGridProbe* grid = MakeGrid(230, 150, 20, 4);
  EXPECT_EQ(grid->GetTopleftNonHeaderCell(), CCellID(1, 1));
  CPtr<CGridProbe> plain(new CGridProbe(20, 4, false, false));
  const CRect rect(0, 0, 150, 100);
  ASSERT_TRUE(plain->Create(&rect, m_Owner.Get(), 71));
  EXPECT_EQ(plain->GetTopleftNonHeaderCell(), CCellID(0, 0));
  plain->DestroyWindow();
  plain.Remove();

  // Data columns 100, 80, 60: positions 1-80 show the second first, larger the third,
  // walking afresh and from the cache in both directions.
  grid->SetColumnWidth(0, 50);
  grid->SetColumnWidth(1, 100);
  grid->SetColumnWidth(2, 80);
  grid->SetColumnWidth(3, 60);
  grid->ResetScrollBars();
  ASSERT_GT(grid->GetHScrollMax(), 81);
  const struct {
    int m_Pos;
    int m_Col;
  } walk[] = {{0, 1}, {1, 2}, {80, 2}, {81, 3}, {150, 3}, {40, 2}, {1, 2}, {0, 1}, {81, 3}, {80, 2}};
  for (const auto& w : walk) {
    grid->SetScrollPos32(SB_HORZ, w.m_Pos, false);
    ASSERT_EQ(grid->GetScrollPos32(SB_HORZ, false), w.m_Pos);
    EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Col, w.m_Col) << w.m_Pos;
  }
  grid->SetColumnWidth(2, 80);  // forgets the cache
  grid->SetScrollPos32(SB_HORZ, 81, false);
  EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Col, 3);

  // One row height of 24 with a header: position 250 is row 11.
  // (Rows are never lower than the font's character height.)
  grid->SetRowHeight(1, 24);
  const int h = grid->GetRowHeight(1);
  ASSERT_EQ(h, std::max(24, grid->GetCharHeight()));
  ASSERT_GT(grid->GetVScrollMax(), 10 * h + 10);
  grid->SetScrollPos32(SB_VERT, 10 * h + 10, false);
  EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Row, 11);
}

TEST_F(GridWindowTest, TopLeftRowsBeyondSixteenBitsMatchABruteForceWalk) {
  // Filled before the window exists, where a height costs no scroll-bar work.
  m_Grid = new CGridProbe(5001, 3);
  CGridProbe* grid = m_Grid;
  grid->SetOneRowHeight(false);
  for (int r = 1; r < grid->GetRowCount(); ++r) grid->SetRowHeight(r, 20 + r % 7);
  const CRect rect(0, 0, 200, 100);
  ASSERT_TRUE(grid->Create(&rect, m_Owner.Get(), 72));
  grid->ResetScrollBars();
  ASSERT_GT(grid->GetVScrollMax(), 100000);
  const int positions[] = {0, 1, 30000, 32767, 32768, 40000, 65536, 70001, 100000, 50000, 12, 99999};
  for (const int pos : positions) {
    grid->SetScrollPos32(SB_VERT, pos, false);
    ASSERT_EQ(grid->GetScrollPos32(SB_VERT, false), pos);
    // The first data row whose heights after the first data row add up to pos.
    int row = 1;
    int64_t after = 0;
    while (after < pos && row < grid->GetRowCount() - 1) {
      ++row;
      after += grid->GetRowHeight(row);
    }
    const int64_t before = row == 1 ? 0 : after - grid->GetRowHeight(row) + grid->GetRowHeight(1);
    const CCellID tl = grid->GetTopleftNonHeaderCell();
    EXPECT_EQ(tl.m_Row, row) << pos;
    if (pos > 0) { EXPECT_EQ(grid->Origin().y, after - grid->GetRowHeight(row)) << pos; }
    TLongPoint position;
    grid->GetCellPosition(row, 1, &position);
    EXPECT_EQ(position.y, grid->GetColHeaderHeight() + before) << pos;
  }
}

TEST_F(GridWindowTest, CellRectanglesPointsAndBorders) {
  CGridProbe* grid = MakeGrid(230, 200, 5, 4);
  grid->SetOneRowHeight(false);
  grid->SetColumnWidth(0, 40);
  grid->SetColumnWidth(1, 100);
  for (int r = 0; r < 5; ++r) grid->SetRowHeight(r, 30);
  grid->SetRowHeight(1, 24);
  grid->ResetScrollBars();
  // The data cell (1, 1) is 100 x 24 at (40, 30).
  CRect rect;
  ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
  EXPECT_EQ(Text(rect), "40,30,139,53");
  grid->SetGridLines(false);
  ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
  EXPECT_EQ(Text(rect), "40,30,140,54");
  grid->SetGridLines(true);
  ASSERT_TRUE(grid->GetCellRect(0, 1, &rect));  // header cells keep the full rectangle
  EXPECT_EQ(Text(rect), "40,0,140,30");
  EXPECT_FALSE(grid->GetCellRect(5, 1, &rect));

  const struct {
    int m_X;
    int m_Y;
    bool m_Headers;
    CCellID m_Cell;
  } points[] = {{45, 35, false, {1, 1}}, {10, 35, true, {1, 0}}, {10, 35, false, {1, -1}},
                {-1, 35, true, {1, -1}}, {45, 199, false, {-1, 1}}, {150, 60, true, {2, 2}}};
  for (const auto& p : points)
    EXPECT_EQ(grid->GetCellFromPt(TLongPoint(p.m_X, p.m_Y), p.m_Headers), p.m_Cell) << p.m_X << "," << p.m_Y;

  // Row borders in the header column: 2 px above a bottom edge is on it, 2 px below
  // row 0's top edge is not.
  EXPECT_TRUE(grid->IsOnRowResizeBorder(TLongPoint(10, 30 + 24 - 2)));
  EXPECT_FALSE(grid->IsOnRowResizeBorder(TLongPoint(10, 2)));
  EXPECT_FALSE(grid->IsOnRowResizeBorder(TLongPoint(50, 52)));
}

// The scroll steps on a grid of 30 rows of 20 in a window 100 high.
TEST_F(GridWindowTest, ScrollStepsMoveThePositionAndRedraw) {
  // A reset without a window does nothing and leaves the next reset working.
  CPtr<CGridProbe> windowless(new CGridProbe(31, 3));
  windowless->ResetScrollBars();
  windowless.Remove();
  CGridProbe* grid = MakeGrid(200, 100, 31, 3);
  grid->SetOneRowHeight(false);
  for (int r = 0; r < 31; ++r) grid->SetRowHeight(r, 20);
  grid->ResetScrollBars();
  const int max = grid->GetVScrollMax();
  ASSERT_GT(max, 0);
  // The bar keeps its position within the range less a page.
  grid->SetScrollPos32(SB_VERT, max, false);
  const int end = grid->GetScrollPos32(SB_VERT, false);
  const struct {
    const char* m_Name;
    int m_Start;
    int m_Code;
    int m_Pos;
    int m_DrawsAtOnce;  // -1: not checked
  } cases[] = {
      {"line down", 0, SB_LINEDOWN, 20, 1},
      {"line down at the end", end, SB_LINEDOWN, end, -1},
      {"line up", 40, SB_LINEUP, 20, 1},
      {"line up at the top", 0, SB_LINEUP, 0, 0},
      {"bottom", 0, SB_BOTTOM, end, 0},
      {"top", 60, SB_TOP, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Name);
    grid->SetScrollPos32(SB_VERT, c.m_Start, false);
    grid->m_Draws = 0;
    grid->SendMessageW(WM_VSCROLL, static_cast<WPARAM>(c.m_Code), 0);
    EXPECT_EQ(grid->GetScrollPos32(SB_VERT, false), c.m_Pos);
    if (c.m_DrawsAtOnce >= 0) { EXPECT_EQ(grid->m_Draws > 0, c.m_DrawsAtOnce == 1); }
    Settle();
  }
  // Thumb tracking moves without drawing, the release draws (deferred).
  grid->SetScrollPos32(SB_VERT, 0, false);
  grid->m_Draws = 0;
  grid->SendMessageW(WM_VSCROLL, SB_THUMBTRACK, 0);
  Settle();
  EXPECT_EQ(grid->m_Draws, 0);
  grid->SendMessageW(WM_VSCROLL, SB_THUMBPOSITION, 0);
  Settle();
  EXPECT_EQ(grid->m_Draws, 1);

  // List mode: the top selects the first data row, the bottom the last row.
  grid->SetListMode(true);
  grid->SetScrollPos32(SB_VERT, 40, false);
  grid->SendMessageW(WM_VSCROLL, SB_TOP, 0);
  EXPECT_TRUE(grid->IsRowSelected(1));
  grid->SendMessageW(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_TRUE(grid->IsRowSelected(30));
  EXPECT_FALSE(grid->IsRowSelected(1));
}

// A list as the search windows lay theirs out (both bars wanted, a fitting column):
// the horizontal bar never shows, as the column leaves nothing to scroll across, and the
// vertical one shows while the rows pass the window; the client takes the room of a
// bar that is gone.
TEST_F(GridWindowTest, AWantedBarShowsOnlyWhileItHasSomethingToScroll) {
  m_Grid = new CGridProbe(3, 2, false, false);
  m_Grid->SetFittingColumn(1);
  const CRect rect(0, 0, 200, 120);
  ASSERT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 79));
  Settle();
  constexpr int32_t border = 2;  // the grid's one-pixel frame, both sides
  const struct {
    int32_t m_Rows;
    bool m_Vertical;
  } cases[] = {{2, false}, {30, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Rows);
    m_Grid->SetRowCount(c.m_Rows);
    Settle();
    const uint32_t style = m_Grid->GetStyle();
    EXPECT_EQ((style & WS_HSCROLL) != 0, false);
    EXPECT_EQ((style & WS_VSCROLL) != 0, c.m_Vertical);
    EXPECT_EQ(m_Grid->GetClientHeight(), 120 - border);
    const int32_t bar = c.m_Vertical ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
    EXPECT_EQ(m_Grid->GetClientWidth(), 200 - border - bar);
    EXPECT_EQ(m_Grid->GetColumnWidth(0) + m_Grid->GetColumnWidth(1), m_Grid->GetClientWidth()) << "the fitting column";
  }
}

TEST_F(GridWindowTest, ANarrowWindowHasNoScrollRanges) {
  CGridProbe* grid = MakeGrid(30, 100, 10, 3);
  grid->ResetScrollBars();
  int minimum = 0;
  int maximum = 0;
  EXPECT_EQ(grid->GetScrollRange(kVertical, minimum, maximum), 0);
  EXPECT_EQ(grid->GetScrollRange(kHorizontal, minimum, maximum), 0);
}

TEST_F(GridWindowTest, SizingDrawsOnlyWhatIsUncovered) {
  CGridProbe* grid = MakeGrid(200, 100, 3, 3);
  const int width = grid->GetClientWidth();
  const int height = grid->GetClientHeight();
  CBitmap* bitmap = grid->MemoryBitmap();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_GE(bitmap->GetWidth(), width);
  const auto size = [&](int cx, int cy) {
    ::SendMessageW(grid->GetHandle(), WM_SIZE, 0, static_cast<LPARAM>((cy << 16) | cx));
  };
  // Large enough already: only the strip from the old right edge is drawn.
  size(width - 50, height);
  g_Clips.clear();
  size(width - 20, height);
  ASSERT_EQ(g_Clips.size(), 1u);
  EXPECT_EQ(g_Clips[0].MinX, width - 50);
  EXPECT_EQ(g_Clips[0].MaxX, width - 20);
  EXPECT_EQ(grid->MemoryBitmap(), bitmap);

  // Too small: a new bitmap takes the old one's place and the two strips around the
  // old picture are drawn.
  const int bw = bitmap->GetWidth();
  const int bh = bitmap->GetHeight();
  g_Clips.clear();
  size(bw + 100, bh + 40);
  CBitmap* grown = grid->MemoryBitmap();
  EXPECT_NE(grown, bitmap);
  EXPECT_GE(grown->GetWidth(), bw + 100);
  ASSERT_EQ(g_Clips.size(), 2u);
  EXPECT_EQ(g_Clips[0].MinY, bh);
  EXPECT_EQ(g_Clips[1].MinX, bw);
  EXPECT_EQ(g_Clips[1].MaxY, bh);
  // The old picture itself is copied: while updates are locked nothing is drawn.
  grid->Fill(0x00FF00);
  const COLORREF before = grid->Pixel(5, 5);
  const int grownWidth = grown->GetWidth();
  grid->LockUpdate();
  size(grownWidth + 50, grown->GetHeight() + 50);
  EXPECT_NE(grid->MemoryBitmap(), grown);
  EXPECT_EQ(grid->Pixel(5, 5), before);
  EXPECT_EQ(grid->Pixel(grownWidth - 1, 5), before);
  grid->UnlockUpdate();
}

// The memory canvas of a 3 x 3 grid with both headers: 40 wide, 20 high cells.
TEST_F(GridWindowTest, TheMemoryCanvasHoldsCellsLinesAndBackground) {
  const uint32_t face = ::GetSysColor(0x4000000F);
  const struct {
    const char* m_Name;
    bool m_Lines;
    int m_Columns;
    struct {
      int m_X;
      int m_Y;
      uint32_t m_Colour;
    } m_Pixels[6];
  } cases[] = {
      {"grid lines",
       true,
       3,
       {{45, 25, 0xE7F3F7}, {79, 25, 0x808080}, {45, 39, 0x808080}, {150, 25, 0xE7F3F7}, {36, 35, face},
        {60, 5, face}}},
      {"no grid lines",
       false,
       3,
       {{45, 25, 0xE7F3F7}, {79, 25, 0xE7F3F7}, {45, 39, 0xE7F3F7}, {150, 25, 0xE7F3F7}, {36, 35, face},
        {60, 5, face}}},
      {"alternate rows",
       false,
       102,
       {{45, 25, 0xFFFFFF}, {45, 45, 0xE7F3F7}, {79, 25, 0xFFFFFF}, {36, 35, face}, {60, 5, face},
        {45, 25, 0xFFFFFF}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Name);
    m_Grid = new CGridProbe(3, c.m_Columns);
    m_Grid->SetOneRowHeight(false);
    for (int r = 0; r < 3; ++r) m_Grid->SetRowHeight(r, 20);
    for (int col = 0; col < c.m_Columns; ++col) m_Grid->SetColumnWidth(col, c.m_Columns > 3 ? 4 : 40);
    m_Grid->SetColumnWidth(0, 40);
    m_Grid->SetColumnWidth(1, 40);
    m_Grid->SetGridLines(c.m_Lines);
    TGridColor colours{};
    m_Grid->GetGridColor(colours);
    colours.BackgroundColor = 0xE7F3F7;
    m_Grid->SetGridColor(colours);
    const CRect rect(0, 0, 200, 100);
    ASSERT_TRUE(m_Grid->Create(&rect, m_Owner.Get(), 73));
    Settle();
    for (const auto& p : c.m_Pixels)
      EXPECT_EQ(m_Grid->Pixel(p.m_X, p.m_Y), p.m_Colour) << p.m_X << "," << p.m_Y;
    m_Grid->DestroyWindow();
    m_Grid.Remove();
  }
}

}  // namespace
}  // namespace gnx
