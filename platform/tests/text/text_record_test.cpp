// The record of texts drawn cut: what counts as a text's room (the rectangle of a
// clipped call, the window, a clip the drawing code chose, a memory bitmap's edge where
// a paint copies it, never the update region), and dialog controls lying over each
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/template_builder.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gdi/text_record.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/settings.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace {

std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  for (const platform::TextRecordEntry& e : platform::TakeTextRecord()) lines.push_back(platform::TextRecordLine(e));
  return lines;
}

int CutLines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind("cut ", 0) == 0;
  return n;
}

BOOL Out(HDC dc, int x, int y, std::u16string_view text, UINT options = 0, const RECT* rect = nullptr) {
  return ExtTextOutW(dc, x, y, options, rect, text.data(), static_cast<UINT>(text.size()), nullptr);
}

// A window whose paint draws "Wide text" at (2, 2); a class of its own.
LRESULT Painting(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Out(dc, 2, 2, u"Wide text");
  EndPaint(hwnd, &ps);
  return 0;
}

class TextRecordTest : public wmtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::SetSetting("TestFont", "1");
    WNDCLASSW wc{};
    wc.lpfnWndProc = Painting;
    wc.hInstance = wmtest::kModule;
    wc.lpszClassName = u"RecordProbe";
    RegisterClassW(&wc);
    platform::SetTextRecord(true);
  }
  void TearDown() override {
    platform::SetTextRecord(false);
    platform::SetSetting("TestFont", "");
    WindowTest::TearDown();
  }
  HWND Probe(int width, int height) {
    return CreateWindowExW(0, u"RecordProbe", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, wmtest::kModule,
                           nullptr);
  }
  static SIZE Extent(HDC dc, std::u16string_view text) {
    SIZE s{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
    return s;
  }
};

// One window DC, one text, in each kind of room: the window holds it or not, a
// clipped call's rectangle replaces the window, a clip region the code chose narrows
// either; text that fits in all of them is only drawn, and so is a list's row half
// shown at its top or bottom edge (its scroll bar says there is more). Its place on the screen is kept,
// and a caption ended in "…" is found there by its whole text.
TEST_F(TextRecordTest, ATextIsCutWhereItsInkLeavesItsRoom) {
  HWND wide = Probe(400, 100), narrow = Probe(30, 100);
  HDC dc = GetDC(wide);
  const SIZE text = Extent(dc, u"Wide text");
  // Lists that scroll up and down, too low for the text and too narrow for it.
  HWND low_list = Probe(400, text.cy / 2 + 2), narrow_list = Probe(30, 100);
  for (HWND list : {low_list, narrow_list})
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | WS_VSCROLL);
  ASSERT_GT(text.cx, 40);
  const RECT fits{0, 0, text.cx + 10, text.cy + 10}, thin{0, 0, text.cx / 2, text.cy + 10},
      low{0, 0, text.cx + 10, text.cy / 2};
  struct {
    const char* what;
    HWND window;
    const RECT* clipped;
    RECT chosen;  // a clip region the drawing code selects; empty for none
    int cut;
  } cases[] = {
      {"in the window", wide, nullptr, {}, 0},
      {"wider than the window", narrow, nullptr, {}, 1},
      {"a rectangle that holds it, in a narrow window", narrow, &fits, {}, 0},
      {"a rectangle too narrow", wide, &thin, {}, 1},
      {"a rectangle too low", wide, &low, {}, 1},
      {"a chosen clip too narrow", wide, nullptr, thin, 1},
      {"a chosen clip that holds it", wide, &fits, fits, 0},
      {"a row half shown at the bottom of a list", low_list, nullptr, {}, 0},
      {"past the side of a list", narrow_list, nullptr, {}, 1},
  };
  ReleaseDC(wide, dc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines();
    HDC d = GetDC(c.window);
    if (c.chosen.right > 0) {
      HRGN r = CreateRectRgn(c.chosen.left, c.chosen.top, c.chosen.right, c.chosen.bottom);
      SelectClipRgn(d, r);
      DeleteObject(r);
    }
    Out(d, 2, 2, u"Wide text", c.clipped ? ETO_CLIPPED : 0, c.clipped);
    ReleaseDC(c.window, d);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "drawn RecordProbe 0 \"Wide text\"");
    EXPECT_EQ(CutLines(lines), c.cut);
  }
  // Where the text was drawn last on a window, on the screen: its ink's box.
  SetWindowPos(wide, 0, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HDC moved = GetDC(wide);
  Out(moved, 2, 2, u"Wide text");
  ReleaseDC(wide, moved);
  RECT place{};
  ASSERT_TRUE(platform::TextPlace(u"Wide text", place));
  EXPECT_GE(place.left, 52);
  EXPECT_GE(place.top, 62);
  EXPECT_LE(place.right, 52 + text.cx);
  EXPECT_LE(place.bottom, 62 + text.cy);
  EXPECT_FALSE(platform::TextPlace(u"Never drawn", place));
  // A caption shortened to its room is found by its whole text.
  moved = GetDC(wide);
  Out(moved, 2, 40, u"Route recal\u2026");
  ReleaseDC(wide, moved);
  ASSERT_TRUE(platform::TextPlace(u"Route recalculation", place));
  EXPECT_GE(place.top, 100);
  EXPECT_FALSE(platform::TextPlace(u"Route", place));
  // A row shortened before its end in brackets, by its whole text.
  moved = GetDC(wide);
  Out(moved, 2, 80, u"Mill St\u2026 (Old Town)");
  ReleaseDC(wide, moved);
  ASSERT_TRUE(platform::TextPlace(u"Mill Street (Old Town)", place));
  EXPECT_GE(place.top, 140);
  EXPECT_FALSE(platform::TextPlace(u"Mill Street (Riverside)", place));
  DestroyWindow(wide);
  DestroyWindow(narrow);
  DestroyWindow(low_list);
  DestroyWindow(narrow_list);
}

// The update region of a paint says what is repainted, not where the text belongs: a
// small invalidated strip across a text that fits its window is no cut, while the
// same paint in a window too narrow is one, noted once however often it is painted.
// With the record off, nothing is noted.
TEST_F(TextRecordTest, TheUpdateRegionIsNoRoom) {
  HWND wide = Probe(400, 100), narrow = Probe(30, 100);
  UpdateWindow(wide);
  UpdateWindow(narrow);
  Lines();
  const RECT strip{10, 0, 14, 100};
  InvalidateRect(wide, &strip, FALSE);
  UpdateWindow(wide);
  EXPECT_EQ(Lines(), std::vector<std::string>{"drawn RecordProbe 0 \"Wide text\""});
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(narrow, &strip, FALSE);
    UpdateWindow(narrow);
  }
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("cut RecordProbe 0 \"Wide text\" ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" in 30x100"), std::string::npos) << lines[1];
  platform::SetTextRecord(false);
  InvalidateRect(narrow, nullptr, FALSE);
  UpdateWindow(narrow);
  platform::SetTextRecord(true);
  EXPECT_TRUE(Lines().empty());
  DestroyWindow(wide);
  DestroyWindow(narrow);
}

// A text drawn into a memory bitmap is judged where a paint copies the bitmap onto a
// window, and noted under that window: its room is the window's, narrowed by a cell's
// clip or a clipped call's rectangle, also through another bitmap; the bitmap's edge
// is none (a paint's buffer is the part it repaints), and a text across the edge of
// the part copied is judged whole. A copy takes the texts it shows whole, so the next
// copy notes only what was drawn since.
TEST_F(TextRecordTest, ATextInABitmapIsCutAsTheWindowItIsCopiedOntoShowsIt) {
  HWND window = Probe(400, 100);
  UpdateWindow(window);
  HDC memory = CreateCompatibleDC(0), between = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 200, 40), second = CreateCompatibleBitmap(memory, 200, 40);
  HGDIOBJ old = SelectObject(memory, bitmap), oldBetween = SelectObject(between, second);
  const SIZE text = Extent(memory, u"Header");
  const RECT cell{0, 0, text.cx / 2, 40}, whole{0, 0, 200, 40};
  const int pastTheWindow = 400 - text.cx / 2, pastTheBitmap = 200 - text.cx / 2;
  struct {
    const char* what;
    int x;       // of the text in the bitmap
    int to;      // where the bitmap lands in the window
    int halves;  // copied in one part or in two, split across the text
    const RECT* clipped;
    const RECT* chosen;
    bool through;  // copied into another bitmap first
    int cut;
  } cases[] = {
      {"inside the window", 2, 0, 1, nullptr, nullptr, false, 0},
      {"past the window's right edge", 2, pastTheWindow, 1, nullptr, nullptr, false, 1},
      {"past the bitmap's edge, inside the window", pastTheBitmap, 0, 1, nullptr, nullptr, false, 0},
      {"a cell's clip too narrow", 2, 0, 1, nullptr, &cell, false, 1},
      {"a clipped call's rectangle too narrow", 2, 0, 1, &cell, nullptr, false, 1},
      {"a clip round the whole bitmap", 2, 0, 1, nullptr, &whole, false, 0},
      {"past the window's edge, through another bitmap", 2, pastTheWindow, 1, nullptr, nullptr, true, 1},
      {"copied in two parts", 2, 0, 2, nullptr, nullptr, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines();
    if (c.chosen) {
      HRGN r = CreateRectRgn(c.chosen->left, c.chosen->top, c.chosen->right, c.chosen->bottom);
      SelectClipRgn(memory, r);
      DeleteObject(r);
    }
    Out(memory, c.x, 2, u"Header", c.clipped ? ETO_CLIPPED : 0, c.clipped);
    SelectClipRgn(memory, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"drawn (memory) 0 \"Header\""}) << "not yet seen";
    if (c.through) BitBlt(between, 0, 0, 200, 40, memory, 0, 0, SRCCOPY);
    EXPECT_TRUE(Lines().empty());
    HDC dc = GetDC(window);
    const int split = c.halves == 2 ? c.x + text.cx / 2 : 200;
    BitBlt(dc, c.to, 0, split, 40, c.through ? between : memory, 0, 0, SRCCOPY);
    if (c.halves == 2) BitBlt(dc, c.to + split, 0, 200 - split, 40, memory, split, 0, SRCCOPY);
    ReleaseDC(window, dc);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "drawn RecordProbe 0 \"Header\"");
    EXPECT_EQ(CutLines(lines), c.cut) << ::testing::PrintToString(lines);
    HDC again = GetDC(window);
    BitBlt(again, 0, 0, 200, 40, memory, 0, 0, SRCCOPY);
    ReleaseDC(window, again);
    EXPECT_EQ(Lines(), std::vector<std::string>{}) << "taken by the first copy";
  }
  SelectObject(between, oldBetween);
  SelectObject(memory, old);
  DeleteObject(second);
  DeleteObject(bitmap);
  DeleteDC(between);
  DeleteDC(memory);
  DestroyWindow(window);
}

// A text a fill has since wiped inside the part a paint copies is not shown there, even
// where it reached beyond the window: a row drawn before its column was fitted to the
// window and drawn again narrower before the paint. Every opaque fill wipes it: a filled
// rectangle, a pattern blit, an opaque text's box, an edge's middle. A fill that leaves
// some of it, or a hollow brush, wipes nothing that shows.
TEST_F(TextRecordTest, ATextWipedFromItsBitmapBeforeThePaintIsNotCut) {
  HWND window = Probe(120, 40);
  UpdateWindow(window);
  HDC memory = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 200, 40);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const SIZE text = Extent(memory, u"Header");
  const int x = 120 - text.cx / 2;  // across the window's right edge
  HBRUSH solid = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH hollow = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  using Fill = void (*)(HDC, RECT, HBRUSH);
  const Fill byFillRect = [](HDC d, RECT r, HBRUSH b) { FillRect(d, &r, b); };
  // The others paint with the DC's brush, or with no brush at all.
  const Fill byRectangle = [](HDC d, RECT r, HBRUSH b) {
    HGDIOBJ was = SelectObject(d, b);
    Rectangle(d, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);  // its outline just outside r
    SelectObject(d, was);
  };
  const Fill byPatBlt = [](HDC d, RECT r, HBRUSH b) {
    HGDIOBJ was = SelectObject(d, b);
    PatBlt(d, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    SelectObject(d, was);
  };
  const Fill byOpaqueText = [](HDC d, RECT r, HBRUSH) { Out(d, r.left, r.top, u"", ETO_OPAQUE, &r); };
  const Fill byEdgeMiddle = [](HDC d, RECT r, HBRUSH) { DrawEdge(d, &r, EDGE_SUNKEN, BF_MIDDLE); };
  const struct {
    const char* what;
    HBRUSH brush;  // 0: no fill
    int right;     // the fill's right edge
    int cut;
    Fill fill;
  } cases[] = {
      {"no fill", 0, 0, 1, byFillRect},
      {"its part in the window filled", solid, 120, 0, byFillRect},
      {"only its first letters filled", solid, x + 2, 1, byFillRect},
      {"filled with a hollow brush", hollow, 120, 1, byFillRect},
      {"its part in the window under a filled rectangle", solid, 120, 0, byRectangle},
      {"its part in the window under a pattern blit", solid, 120, 0, byPatBlt},
      {"its part in the window under an opaque text's box", solid, 120, 0, byOpaqueText},
      {"its part in the window under an edge's middle", solid, 120, 0, byEdgeMiddle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines();
    Out(memory, x, 2, u"Header");
    if (c.brush) c.fill(memory, RECT{0, 0, c.right, 40}, c.brush);
    HDC dc = GetDC(window);
    BitBlt(dc, 0, 0, 120, 40, memory, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    EXPECT_EQ(CutLines(Lines()), c.cut);
    // What stays held beyond the window goes with the next case's bitmap.
    const RECT all{0, 0, 200, 40};
    FillRect(memory, &all, solid);
  }
  DeleteObject(solid);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DestroyWindow(window);
}

// A dialog's static control too narrow for its label is noted under its class and id,
// and two of its controls that lie over each other are noted as a pair; a group box
// round them and a control apart are not.
TEST_F(TextRecordTest, ADialogsCutLabelAndOverlappingControlsAreNoted) {
  dlgtest::TemplateBuilder t(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, u"Record", 8, u"Tahoma");
  t.Item(dlgtest::kButtonAtom, 20, BS_GROUPBOX | WS_VISIBLE, 2, 2, 156, 60, u"")
      .Item(dlgtest::kStaticAtom, 21, SS_LEFT | WS_VISIBLE, 7, 8, 12, 10, u"Overlong")
      .Item(dlgtest::kStaticAtom, 22, SS_LEFT | WS_VISIBLE, 15, 12, 40, 10, u"Over")
      .Item(dlgtest::kStaticAtom, 23, SS_LEFT | WS_VISIBLE, 80, 70, 40, 10, u"Apart");
  HWND dialog = CreateDialogIndirectParamW(wmtest::kModule, t.data(), 0, nullptr, 0);
  ASSERT_NE(dialog, 0u);
  UpdateWindow(dialog);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
  const std::vector<std::string> lines = Lines();
  std::vector<std::string> noted;
  for (const std::string& l : lines)
    if (l.rfind("drawn ", 0) != 0) noted.push_back(l.substr(0, l.find(" ", l.find(" ", l.find(" ") + 1) + 1)));
  EXPECT_EQ(noted, (std::vector<std::string>{"cut STATIC 21", "overlap #32770 21"})) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "drawn STATIC 23 \"Apart\""), lines.end());
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// A text drawn in pieces is noted once, whole, and judged by the pieces' ink together:
// in the window it is drawn, across the window's edge it is cut.
TEST_F(TextRecordTest, ATextDrawnInPiecesIsNotedWhole) {
  HWND window = Probe(100, 100);
  HDC dc = GetDC(window);
  struct {
    const char* what;
    int last;  // where the last piece starts
    bool cut;
  } cases[] = {{"in the window", 40, false}, {"its last piece past the edge", 96, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines();
    {
      platform::TextPieces pieces(dc, u"Abc");
      Out(dc, 10, 10, u"A");
      Out(dc, 25, 14, u"b");
      Out(dc, c.last, 18, u"c");
    }
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "drawn RecordProbe 0 \"Abc\""), 1);
    EXPECT_EQ(CutLines(lines), c.cut ? 1 : 0);
    for (const std::string& l : lines) EXPECT_EQ(l.find("\"A\""), std::string::npos) << l;
  }
  // Outside a run, pieces are texts of their own again.
  Out(dc, 10, 10, u"A");
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "drawn RecordProbe 0 \"A\""), 1);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// Where each text noted on a window since the last take was last drawn, on the screen:
// one drawn on the window's DC at its ink, one of a memory bitmap where the copy put it
// (one never copied has no place yet); a text drawn over itself at another place is
// placed where it was drawn last, and the take clears what it took. A script's tap finds
// each at that same place, the copied one too.
TEST_F(TextRecordTest, TheTextsDrawnOnAWindowArePlacedWhereTheyShow) {
  HWND window = Probe(300, 100);
  SetWindowPos(window, 0, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  UpdateWindow(window);
  platform::TakeTextPlaces();
  HDC memory = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 200, 40);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const SIZE direct = Extent(memory, u"Mill Street"), copied = Extent(memory, u"Oak Lane");
  HDC dc = GetDC(window);
  Out(dc, 4, 4, u"Mill Street");
  Out(dc, 6, 8, u"Mill Street");
  Out(memory, 10, 2, u"Oak Lane");
  Out(memory, 10, 20, u"Never shown");
  BitBlt(dc, 30, 50, 200, 19, memory, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  const std::vector<platform::TextRecordPlace> places = platform::TakeTextPlaces();
  std::vector<std::string> lines;
  for (const platform::TextRecordPlace& p : places) lines.push_back(platform::TextPlaceLine(p));
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  // The ink lies inside the cell the extent gives, at the place drawn.
  const auto inside = [](const RECT& ink, int x, int y, SIZE cell) {
    return ink.left >= x && ink.top >= y && ink.right <= x + cell.cx && ink.bottom <= y + cell.cy &&
           ink.right > ink.left && ink.bottom > ink.top;
  };
  EXPECT_EQ(places[0].text, u"Mill Street");
  EXPECT_TRUE(inside(places[0].place, 56, 68, direct)) << lines[0];
  EXPECT_EQ(places[1].text, u"Oak Lane");
  EXPECT_TRUE(inside(places[1].place, 50 + 30 + 10, 60 + 50 + 2, copied)) << lines[1];
  const RECT& p = places[0].place;
  EXPECT_EQ(lines[0], std::to_string(p.left) + " " + std::to_string(p.top) + " " + std::to_string(p.right) + " " +
                          std::to_string(p.bottom) + " \"Mill Street\"");
  EXPECT_TRUE(platform::TakeTextPlaces().empty()) << "taken";
  for (size_t i = 0; i < places.size(); ++i) {
    RECT tapped{};
    ASSERT_TRUE(platform::TextPlace(places[i].text, tapped)) << lines[i];
    EXPECT_TRUE(EqualRect(&tapped, &places[i].place)) << lines[i];
  }
  RECT never{};
  EXPECT_FALSE(platform::TextPlace(u"Never shown", never));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  DestroyWindow(window);
}

}  // namespace
