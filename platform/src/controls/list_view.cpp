// The list view control (report view).
#include "platform/list_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_state.h"
#include "controls/control_support.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"

namespace platform {
namespace {

// One line of the list. texts holds one string per sub-item and starts with the item's own label
// at index 0. ApplyItem grows it on demand, so it may be shorter than the number of columns and is
// read through TextOf.
struct Row {
  std::vector<std::u16string> texts = std::vector<std::u16string>(1);
  int image = 0;
  UINT state = 0;
  LPARAM data = 0;
  int indent = 0;
};

struct Column {
  int format = LVCFMT_LEFT;
  int width = kListDefaultColumnWidth;
  std::u16string text;
  int sub_item = 0;
};

// The state of one control window. top is the index of the first row drawn under the header, and
// screen positions are worked out relative to it. selection_mark follows each row that SetState
// changes to selected and can also be set by message.
struct ListView {
  std::vector<Row> rows;
  std::vector<Column> columns;
  COLORREF background = RGB(255, 255, 255);
  COLORREF text_colour = 0;
  COLORREF text_background = RGB(255, 255, 255);
  HIMAGELIST images[3] = {0, 0, 0};
  UINT callback_mask = 0;
  int top = 0;
  int selection_mark = -1;
  LRESULT icon_spacing = MAKELPARAM(32, 32);
};

bool Valid(const ListView& lv, int i) { return i >= 0 && i < static_cast<int>(lv.rows.size()); }

int HeaderHeight(HWND hwnd) {
  return (GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER) ? 0 : kListRowHeight;
}

// Without columns the list acts as one column of default width, so rows still have a size for
// painting and hit tests.
int TotalWidth(const ListView& lv) {
  int w = 0;
  for (const Column& c : lv.columns) w += c.width;
  return lv.columns.empty() ? kListDefaultColumnWidth : w;
}

// Client coordinates, with no range check: a row before lv.top lies above the first visible one.
// With a header and lv.top = 3, row 5 starts at 3 * kListRowHeight, one for the header and two for
// rows 3 and 4.
RECT RowRect(HWND hwnd, const ListView& lv, int i) {
  int top = HeaderHeight(hwnd) + (i - lv.top) * kListRowHeight;
  return RECT{0, top, TotalWidth(lv), top + kListRowHeight};
}

// Adds up the widths of the columns before sub: with widths 100, 50 and 80, sub 2 spans x from 150
// to 230. A sub past the last column keeps the row's right edge and comes out empty; without
// columns, sub 0 covers the default width.
RECT SubItemRect(HWND hwnd, const ListView& lv, int i, int sub) {
  RECT r = RowRect(hwnd, lv, i);
  int left = 0;
  for (int c = 0; c < sub && c < static_cast<int>(lv.columns.size()); ++c) left += lv.columns[c].width;
  r.left = left;
  if (sub < static_cast<int>(lv.columns.size())) r.right = left + lv.columns[sub].width;
  return r;
}

// capacity counts the terminating zero, so a text of 6 units copied into a capacity of 4 gives 3
// units and the zero. A null buffer or a capacity of 0 or less writes nothing.
void CopyOut(const std::u16string& text, LPWSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
  std::copy(text.begin(), text.begin() + static_cast<long>(n), out);
  out[n] = 0;
}

// Takes the new state from the row, so the row must be updated before this runs; the old state is
// passed in because it is gone by then.
void NotifyChange(HWND hwnd, const ListView& lv, int i, UINT old_state, UINT changed) {
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uOldState = old_state;
  nm.uNewState = Valid(lv, i) ? lv.rows[i].state : 0;
  nm.uChanged = changed;
  nm.lParam = Valid(lv, i) ? lv.rows[i].data : 0;
  SendNotify(hwnd, 0, LVN_ITEMCHANGED, &nm.hdr);
}

// Changes the state of row i (-1: every row); one notice per row that changed.
void SetState(HWND hwnd, ListView& lv, int i, UINT state, UINT mask) {
  // A row index is not checked here, so callers test it with Valid first. With -1 on an empty list
  // last is -1 and the loop does not run.
  int first = i < 0 ? 0 : i, last = i < 0 ? static_cast<int>(lv.rows.size()) - 1 : i;
  for (int r = first; r <= last; ++r) {
    UINT old = lv.rows[r].state;
    // Bits outside mask keep their value: a selected and focused row given state 0 and mask
    // LVIS_SELECTED stays focused.
    UINT now = (old & ~mask) | (state & mask);
    if (now == old) continue;
    // A single-selection list drops the other selected rows before this one is marked. The nested
    // call passes state 0, so its result lacks LVIS_SELECTED and it cannot nest further. Selecting
    // with i = -1 therefore leaves just the last row selected.
    if ((now & LVIS_SELECTED) && (GetWindowLongW(hwnd, GWL_STYLE) & LVS_SINGLESEL)) {
      for (int o = 0; o < static_cast<int>(lv.rows.size()); ++o)
        if (o != r && (lv.rows[o].state & LVIS_SELECTED)) SetState(hwnd, lv, o, 0, LVIS_SELECTED);
    }
    lv.rows[r].state = now;
    if (now & LVIS_SELECTED) lv.selection_mark = r;
    NotifyChange(hwnd, lv, r, old, LVIF_STATE);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Writes the fields named in item.mask into an existing row; setting an item, inserting one and
// setting its text all end here. A bad row or a sub-item outside 0 to 255 is refused before the
// row is touched.
bool ApplyItem(HWND hwnd, ListView& lv, const LVITEMW& item) {
  if (!Valid(lv, item.iItem) || item.iSubItem < 0 || item.iSubItem > 255) return false;
  Row& row = lv.rows[item.iItem];
  if (item.mask & LVIF_TEXT) {
    // Sub-items may come in any order: writing sub-item 3 to a row with one text grows it to four,
    // with 1 and 2 empty.
    if (static_cast<int>(row.texts.size()) <= item.iSubItem) row.texts.resize(item.iSubItem + 1);
    row.texts[item.iSubItem] = item.pszText ? item.pszText : u"";
  }
  if (item.iSubItem == 0) {
    if (item.mask & LVIF_IMAGE) row.image = item.iImage;
    if (item.mask & LVIF_PARAM) row.data = item.lParam;
    if (item.mask & LVIF_INDENT) row.indent = item.iIndent;
    // State goes last, because SetState sends LVN_ITEMCHANGED with the row's data, which must be
    // the new value by then.
    if (item.mask & LVIF_STATE) SetState(hwnd, lv, item.iItem, item.state, item.stateMask);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// Answers a reference, so the fallback for a text the row does not have is a static string that
// outlives the call.
const std::u16string& TextOf(const Row& row, int sub) {
  static const std::u16string empty;
  return sub >= 0 && sub < static_cast<int>(row.texts.size()) ? row.texts[sub] : empty;
}

// The reading side of ApplyItem: only fields in item.mask are written, and state is cut down to
// the bits in stateMask. Image, data and indent are the row's, whatever iSubItem says.
bool FillItem(const ListView& lv, LVITEMW& item) {
  if (!Valid(lv, item.iItem)) return false;
  const Row& row = lv.rows[item.iItem];
  if (item.mask & LVIF_TEXT) CopyOut(TextOf(row, item.iSubItem), item.pszText, item.cchTextMax);
  if (item.mask & LVIF_IMAGE) item.iImage = row.image;
  if (item.mask & LVIF_PARAM) item.lParam = row.data;
  if (item.mask & LVIF_INDENT) item.iIndent = row.indent;
  if (item.mask & LVIF_STATE) item.state = row.state & item.stateMask;
  return true;
}

// Starts at the row next to start, so start = -1 going down begins at row 0. A row must have every
// requested flag; with neither flag want is 0, which each row meets, and the neighbouring row is
// answered.
int NextItem(const ListView& lv, int start, UINT flags) {
  int n = static_cast<int>(lv.rows.size());
  int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start + step; i >= 0 && i < n; i += step) {
    UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
    if ((lv.rows[i].state & want) == want) return i;
  }
  return -1;
}

// Looks at the rows after start first. With 5 rows, start = 3 and LVFI_WRAP the order is 4, 0, 1,
// 2, 3; without the flag the search ends after row 4. k limits it to one full round.
int Find(const ListView& lv, int start, const LVFINDINFOW& find) {
  int n = static_cast<int>(lv.rows.size());
  for (int k = 0; k < n; ++k) {
    int i = start + 1 + k;
    if (i >= n) {
      if (!(find.flags & LVFI_WRAP)) return -1;
      i -= n;
    }
    const Row& row = lv.rows[i];
    if ((find.flags & LVFI_PARAM) && row.data == find.lParam) return i;
    if ((find.flags & (LVFI_STRING | LVFI_PARTIAL)) && find.psz != nullptr) {
      std::u16string key = find.psz;
      const std::u16string& text = TextOf(row, 0);
      if ((find.flags & LVFI_PARTIAL) ? text.compare(0, key.size(), key) == 0 : text == key) return i;
    }
  }
  return -1;
}

// The column at x on the header, -1 past the last one.
int ColumnAt(const ListView& lv, int x) {
  // A column owns its left edge but not its right one: widths 100 and 50 put x = 100 in column 1
  // and x = 150 past the end. A column of width 0 is never hit.
  int left = 0;
  for (size_t c = 0; c < lv.columns.size(); ++c) {
    if (x >= left && x < left + lv.columns[c].width) return static_cast<int>(c);
    left += lv.columns[c].width;
  }
  return -1;
}

// Gives 0 for left, 1 for centre and 2 for right. LVCFMT_RIGHT is 1 and LVCFMT_CENTER is 2, so the
// format cannot be passed on as it is; the mask drops its other bits.
int AlignOf(int format) {
  switch (format & 3) {
    case LVCFMT_RIGHT: return 2;
    case LVCFMT_CENTER: return 1;
    default: return 0;
  }
}

// The header: one raised cell per column with its title, the rest of the width plain.
void PaintHeader(HWND hwnd, HDC dc, const ListView& lv) {
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT strip{0, 0, client.right, HeaderHeight(hwnd)};
  FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int left = 0;
  for (const Column& c : lv.columns) {
    RECT cell{left, 0, left + c.width, strip.bottom};
    left += c.width;
    if (c.width <= 0) continue;
    DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
    RECT text{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
    controls::DrawLine(dc, text, c.text, AlignOf(c.format), true);
  }
}

void Paint(HWND hwnd, ListView& lv) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  // Transparent text leaves the highlight behind a selected row visible.
  SetBkMode(dc, TRANSPARENT);
  if (HeaderHeight(hwnd) > 0) PaintHeader(hwnd, dc, lv);
  bool owner_draw = (GetWindowLongW(hwnd, GWL_STYLE) & LVS_OWNERDRAWFIXED) != 0;
  for (int i = lv.top; i < static_cast<int>(lv.rows.size()); ++i) {
    RECT r = RowRect(hwnd, lv, i);
    // Rows run downwards, so the first one below the area to repaint ends the loop, however long
    // the list is.
    if (r.top > ps.rcPaint.bottom) break;
    // The parent draws the whole row here, highlight and columns included, so the row's state is
    // translated into ODS_ flags for it.
    if (owner_draw) {
      DRAWITEMSTRUCT draw{};
      draw.CtlType = ODT_LISTVIEW;
      draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      draw.itemID = static_cast<UINT>(i);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.itemState = ((lv.rows[i].state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                       ((lv.rows[i].state & LVIS_FOCUSED) ? ODS_FOCUS : 0);
      draw.hwndItem = hwnd;
      draw.hDC = dc;
      draw.rcItem = r;
      draw.itemData = static_cast<ULONG_PTR>(lv.rows[i].data);
      SendMessageW(GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
      continue;
    }
    if (lv.rows[i].state & LVIS_SELECTED) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // At least one pass, so a list without columns still shows each row's label.
    int columns = std::max<int>(1, static_cast<int>(lv.columns.size()));
    for (int c = 0; c < columns; ++c) DrawLabel(dc, SubItemRect(hwnd, lv, i, c), TextOf(lv.rows[i], c));
  }
  EndPaint(hwnd, &ps);
}

void Tap(HWND hwnd, ListView& lv, LPARAM point, bool twice) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  int y = GET_Y_LPARAM(point) - HeaderHeight(hwnd);
  if (y < 0) {
    // A tap on a column's title tells the parent which column (to sort by it).
    const int column = ColumnAt(lv, GET_X_LPARAM(point));
    if (column >= 0 && !(GetWindowLongW(hwnd, GWL_STYLE) & LVS_NOSORTHEADER)) {
      NMLISTVIEW nm{};
      nm.iItem = -1;
      nm.iSubItem = column;
      nm.ptAction = POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
      SendNotify(hwnd, 0, LVN_COLUMNCLICK, &nm.hdr);
    }
    return;
  }
  // y is counted from the lower edge of the header: y = 2 * kListRowHeight + 5 with lv.top = 3 is
  // row 5.
  int i = y / kListRowHeight + lv.top;
  // A tap below the last row leaves the selection as it is, but the click notice is still sent.
  if (Valid(lv, i)) {
    // Clearing every row first leaves exactly one selected. A tap on a row that is already
    // selected and focused thus sends two LVN_ITEMCHANGED notices, one for each change.
    SetState(hwnd, lv, -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    SetState(hwnd, lv, i, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  }
  NMHDR header{};
  SendNotify(hwnd, 0, twice ? NM_DBLCLK : NM_CLICK, &header);
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is attached before the lookup below. A window without state, as for messages that
  // arrive before WM_NCCREATE, gets the default handling.
  if (message == WM_NCCREATE) AttachState<ListView>(hwnd);
  ListView* lv = StateOf<ListView>(hwnd);
  if (lv == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  int index = static_cast<int>(wParam);
  // item and column are views of the same lParam and hold only in the cases whose message carries
  // that structure.
  auto* item = reinterpret_cast<LVITEMW*>(lParam);
  auto* column = reinterpret_cast<LVCOLUMNW*>(lParam);
  int count = static_cast<int>(lv->rows.size());
  switch (message) {
    case WM_NCDESTROY:
      DetachState<ListView>(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *lv);
      return 0;
    case WM_LBUTTONDOWN:
      Tap(hwnd, *lv, lParam, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      Tap(hwnd, *lv, lParam, true);
      return 0;
    case WM_KEYDOWN: {
      int caret = NextItem(*lv, -1, LVNI_FOCUSED);
      // -2 stands for no target. Without a focused row caret is -1, so Down goes to row 0 and Up
      // does nothing. Valid must come before SetState, which would take the -1 reached by Up on
      // row 0 as every row.
      int target = wParam == VK_DOWN ? caret + 1 : wParam == VK_UP ? caret - 1 : -2;
      if (wParam == VK_RETURN) {
        NMHDR header{};
        SendNotify(hwnd, 0, NM_RETURN, &header);
      } else if (Valid(*lv, target)) {
        SetState(hwnd, *lv, -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
        SetState(hwnd, *lv, target, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
      }
      return 0;
    }
    case LVM_GETBKCOLOR: return lv->background;
    case LVM_SETBKCOLOR: lv->background = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETTEXTCOLOR: return lv->text_colour;
    case LVM_SETTEXTCOLOR: lv->text_colour = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETTEXTBKCOLOR: return lv->text_background;
    case LVM_SETTEXTBKCOLOR: lv->text_background = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETIMAGELIST: return wParam < 3 ? lv->images[wParam] : 0;
    case LVM_SETIMAGELIST: {
      if (wParam >= 3) return 0;
      HIMAGELIST old = lv->images[wParam];
      // Only the handle is replaced: the previous list goes back to the caller and is not
      // destroyed here.
      lv->images[wParam] = static_cast<HIMAGELIST>(lParam);
      return old;
    }
    case LVM_GETITEMCOUNT: return count;
    case LVM_SETITEMCOUNT: return TRUE;  // storage grows as items come
    case LVM_DELETEITEM: {
      if (!Valid(*lv, index)) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = index;
      nm.lParam = lv->rows[index].data;
      // Sent while the row still exists, so the parent can still look the item up by the index in
      // the notice.
      SendNotify(hwnd, 0, LVN_DELETEITEM, &nm.hdr);
      lv->rows.erase(lv->rows.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS:
      lv->rows.clear();
      lv->top = 0;
      lv->selection_mark = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCALLBACKMASK: return lv->callback_mask;
    case LVM_SETCALLBACKMASK: lv->callback_mask = static_cast<UINT>(wParam); return TRUE;
    case LVM_GETNEXTITEM: return NextItem(*lv, index, LOWORD(lParam));
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!Valid(*lv, index) || rect == nullptr) return FALSE;
      // LVM_GETSUBITEMRECT passes the sub-item in rect->top, so it is read before the rectangle is
      // overwritten. Sub-item 0 answers the whole row, not just the first column.
      int sub = message == LVM_GETSUBITEMRECT ? rect->top : 0;
      *rect = sub > 0 ? SubItemRect(hwnd, *lv, index, sub) : RowRect(hwnd, *lv, index);
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (!Valid(*lv, index) || p == nullptr) return FALSE;
      RECT r = RowRect(hwnd, *lv, index);
      *p = POINT{r.left, r.top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION32: return FALSE;  // report rows keep their order
    case LVM_HITTEST: {
      auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      int y = hit->pt.y - HeaderHeight(hwnd);
      // Points on the header are set apart because division rounds towards zero and would count y
      // = -1 as the top row.
      int i = y < 0 ? -1 : y / kListRowHeight + lv->top;
      if (!Valid(*lv, i) || hit->pt.x < 0 || hit->pt.x >= TotalWidth(*lv)) i = -1;
      hit->flags = i < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
      hit->iItem = i;
      return i;
    }
    case LVM_ENSUREVISIBLE: {
      if (!Valid(*lv, index)) return FALSE;
      RECT client{};
      GetClientRect(hwnd, &client);
      // Only whole rows count. The minimum of 1 matters in a window too low for a row: with 0, top
      // would become index + 1 and hide the row asked for.
      int per_page = std::max(1, static_cast<int>((client.bottom - HeaderHeight(hwnd)) / kListRowHeight));
      // Scrolls no further than needed. With top = 0 and 5 rows per page, index 7 gives top = 3,
      // which shows rows 3 to 7.
      if (index < lv->top) lv->top = index;
      else if (index >= lv->top + per_page) lv->top = index - per_page + 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_SCROLL: {
      // lParam is a distance in pixels; a remainder of less than a row is dropped.
      int rows = static_cast<int>(lParam) / kListRowHeight;
      // The inner max keeps the upper bound at 0 for an empty list, since clamp needs its bounds
      // in order.
      lv->top = std::clamp(lv->top + rows, 0, std::max(0, count - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETEDITCONTROL:
    case LVM_EDITLABELW:
    case LVM_CREATEDRAGIMAGE:
      return 0;  // no label editing, no drag images
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= static_cast<int>(lv->columns.size())) return FALSE;
      lv->columns.erase(lv->columns.begin() + index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return index >= 0 && index < static_cast<int>(lv->columns.size()) ? lv->columns[index].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= static_cast<int>(lv->columns.size())) return FALSE;
      // Read as a signed 16-bit value, because the LVSCW_ codes are negative and LOWORD alone
      // turns -1 into 65535.
      int width = static_cast<int16_t>(LOWORD(lParam));
      if (width < 0) {  // automatic: the widest text of the column (or its heading)
        HDC dc = GetDC(hwnd);
        width = 0;
        auto measure = [&](const std::u16string& s) {
          SIZE size{};
          GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
          // The extra 8 pixels equal the two 4-pixel margins PaintHeader leaves beside a title.
          width = std::max<int>(width, size.cx + 8);
        };
        for (const Row& row : lv->rows) measure(TextOf(row, index));
        if (static_cast<int16_t>(LOWORD(lParam)) == LVSCW_AUTOSIZE_USEHEADER) measure(lv->columns[index].text);
        ReleaseDC(hwnd, dc);
      }
      lv->columns[index].width = width;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      *rect = RECT{0, 0, TotalWidth(*lv), HeaderHeight(hwnd) + count * kListRowHeight};
      return TRUE;
    }
    case LVM_GETTOPINDEX: return lv->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT client{};
      GetClientRect(hwnd, &client);
      return std::max<int>(0, (client.bottom - HeaderHeight(hwnd)) / kListRowHeight);
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (p == nullptr) return FALSE;
      *p = POINT{0, 0};
      return TRUE;
    }
    case LVM_SETITEMSTATE:
      // Here -1 addresses every row, as SetState takes it.
      if (item == nullptr || (index != -1 && !Valid(*lv, index))) return FALSE;
      SetState(hwnd, *lv, index, item->state, item->stateMask);
      return TRUE;
    case LVM_GETITEMSTATE:
      return Valid(*lv, index) ? (lv->rows[index].state & static_cast<UINT>(lParam)) : 0;
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (compare == nullptr) return FALSE;
      LPARAM data = static_cast<LPARAM>(wParam);
      // The callback gets the data of two rows and the caller's value from wParam. The stable sort
      // keeps rows it calls equal in their present order, so an earlier sort survives within them.
      // Texts and state move along with each Row.
      std::stable_sort(lv->rows.begin(), lv->rows.end(),
                       [&](const Row& a, const Row& b) { return compare(a.data, b.data, data) < 0; });
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(lv->rows.begin(), lv->rows.end(),
                           [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_SETICONSPACING: {
      LRESULT old = lv->icon_spacing;
      lv->icon_spacing = lParam;
      return old;
    }
    case LVM_GETSELECTIONMARK: return lv->selection_mark;
    case LVM_SETSELECTIONMARK: {
      int old = lv->selection_mark;
      lv->selection_mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_GETITEMW:
      return item != nullptr && FillItem(*lv, *item);
    case LVM_SETITEMW:
      return item != nullptr && ApplyItem(hwnd, *lv, *item);
    case LVM_INSERTITEMW: {
      if (item == nullptr || item->iSubItem != 0 || item->iItem < 0) return -1;
      int at = std::min(item->iItem, count);
      // A blank row goes in first, because ApplyItem only writes to rows that exist. With 3 rows,
      // an iItem of 100 becomes 3; the copy carries that index and the caller's structure stays
      // unchanged.
      lv->rows.insert(lv->rows.begin() + at, Row{});
      LVITEMW copy = *item;
      copy.iItem = at;
      ApplyItem(hwnd, *lv, copy);
      return at;
    }
    case LVM_FINDITEMW: {
      auto* find = reinterpret_cast<LVFINDINFOW*>(lParam);
      return find == nullptr ? -1 : Find(*lv, index, *find);
    }
    case LVM_GETSTRINGWIDTHW: {
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      if (text == nullptr) return 0;
      HDC dc = GetDC(hwnd);
      SIZE size{};
      GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string(text).size()), &size);
      ReleaseDC(hwnd, dc);
      return size.cx;
    }
    case LVM_GETCOLUMNW: {
      if (column == nullptr || index < 0 || index >= static_cast<int>(lv->columns.size())) return FALSE;
      const Column& c = lv->columns[index];
      if (column->mask & LVCF_FMT) column->fmt = c.format;
      if (column->mask & LVCF_WIDTH) column->cx = c.width;
      if (column->mask & LVCF_TEXT) CopyOut(c.text, column->pszText, column->cchTextMax);
      if (column->mask & LVCF_SUBITEM) column->iSubItem = c.sub_item;
      return TRUE;
    }
    case LVM_SETCOLUMNW:
    case LVM_INSERTCOLUMNW: {
      // 0 is a valid index for an inserted column, so a failed insert answers -1 and not FALSE.
      if (column == nullptr || index < 0) return message == LVM_SETCOLUMNW ? FALSE : -1;
      int n = static_cast<int>(lv->columns.size());
      if (message == LVM_SETCOLUMNW && index >= n) return FALSE;
      if (message == LVM_INSERTCOLUMNW) {
        // An index past the end appends. The sub-item defaults to the column's position and is
        // replaced below if the caller gives LVCF_SUBITEM.
        index = std::min(index, n);
        Column fresh;
        fresh.sub_item = index;
        lv->columns.insert(lv->columns.begin() + index, fresh);
      }
      Column& c = lv->columns[index];
      if (column->mask & LVCF_FMT) c.format = column->fmt;
      if (column->mask & LVCF_WIDTH) c.width = column->cx;
      if (column->mask & LVCF_TEXT) c.text = column->pszText ? column->pszText : u"";
      if (column->mask & LVCF_SUBITEM) c.sub_item = column->iSubItem;
      InvalidateRect(hwnd, nullptr, TRUE);
      return message == LVM_SETCOLUMNW ? TRUE : index;
    }
    case LVM_GETITEMTEXTW: {
      if (item == nullptr || !Valid(*lv, index)) return 0;
      const std::u16string& text = TextOf(lv->rows[index], item->iSubItem);
      CopyOut(text, item->pszText, item->cchTextMax);
      // The length without the terminating zero: a text of 10 units in a buffer of 5 answers 4.
      return item->cchTextMax <= 0 ? 0 : std::min<LRESULT>(text.size(), item->cchTextMax - 1);
    }
    case LVM_SETITEMTEXTW: {
      if (item == nullptr) return FALSE;
      LVITEMW copy = *item;
      copy.iItem = index;
      // Forcing the mask to text means that the other fields of the caller's structure, its own
      // mask included, have no effect.
      copy.mask = LVIF_TEXT;
      return ApplyItem(hwnd, *lv, copy);
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListViewClass() { RegisterCommonControlClass(WC_LISTVIEWW, ListProc); }

}  // namespace platform
