// The tool bar control.
#include "platform/toolbar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_state.h"
#include "controls/control_support.h"
#include "controls/tool_tip.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/image_list.h"
#include "platform/painting.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/timers.h"

namespace platform {
namespace {

// One bitmap holding count pictures side by side, each bitmap_w wide. Strips are numbered one
// after another, so a button's iBitmap runs on from one strip into the next.
struct ImageStrip {
  HBITMAP bitmap;
  int count;
};

// The state of one bar, attached to its window at WM_NCCREATE and detached at WM_NCDESTROY.
// Messages change buttons, Relayout then rebuilds rects, extent and rows from them, and painting
// and hit testing read the result. A change that adds, removes, hides or resizes a button must end
// in Relayout, or rects no longer matches buttons. Texts are appended to strings and not removed,
// so an index kept in a button's iString stays valid.
struct ToolBar {
  std::vector<TBBUTTON> buttons;
  std::vector<RECT> rects;  // parallel to buttons; empty for hidden ones
  std::vector<std::u16string> strings;
  std::vector<std::u16string> tips;
  std::vector<ImageStrip> strips;
  // The sum of the strips' counts, which is also the index the first picture of the next strip
  // gets.
  int image_count = 0;
  int button_w = kDefaultButtonWidth;
  int button_h = kDefaultButtonHeight;
  int bitmap_w = 16;
  int bitmap_h = 15;
  int min_w = 0;  // TB_SETBUTTONWIDTH's limits (0: none)
  int max_w = 0;
  int max_text_rows = 1;
  int rows = 1;
  // How far the placed items reach to the right and down from (0,0), as the last Layout found it.
  SIZE extent{0, 0};
  HWND owner = 0;
  HIMAGELIST image_list = 0;
  int pressed = -1;  // the button the stylus went down on
  HWND tip = 0;      // the tip shown while the stylus rests on a button
};

// The stylus rests this long on a button before its tip shows.
constexpr UINT kTipTimer = 1;
// The timer is started at stylus down and stopped at stylus up, so a shorter tap shows no tip.
constexpr UINT kTipDelayMs = 500;

// Room around a button's text, at 96 dpi.
constexpr int kTextMargin96 = 6;
// iString values above this are pointers to a text, below it indexes of the bar's texts.
constexpr intptr_t kLargestStringIndex = 0xFFFF;

bool IsSeparator(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// The button's text, null when it has none (or texts are not shown).
const std::u16string* TextOf(const ToolBar& bar, const TBBUTTON& b) {
  if (bar.max_text_rows <= 0 || IsSeparator(b)) return nullptr;
  // An index outside the bar's texts means a button without text, not an error. The check runs at
  // each use, so a button may be inserted before the string it names is added.
  if (b.iString < 0 || b.iString >= static_cast<intptr_t>(bar.strings.size())) return nullptr;
  const std::u16string& text = bar.strings[static_cast<size_t>(b.iString)];
  return text.empty() ? nullptr : &text;
}
// A separator with a command id and a window handle in dwData keeps room for a control. The window
// is checked at each layout, so once it is destroyed the item counts as a plain gap again.
bool IsLiveControlSeparator(const TBBUTTON& b) {
  return IsSeparator(b) && b.idCommand != 0 && b.dwData != 0 &&
         IsWindow(static_cast<HWND>(b.dwData));
}

// The tool-tip texts belong to the buttons in order, separators left out.
const std::u16string* TipOf(const ToolBar& bar, int index) {
  size_t k = 0;
  // Counts the real buttons before index: for button, separator, button, the item at index 2 gets
  // tip 1. Hidden buttons count too, so hiding one does not shift the tips of those after it.
  for (int i = 0; i < index; ++i)
    if (!IsSeparator(bar.buttons[static_cast<size_t>(i)])) ++k;
  if (k >= bar.tips.size() || bar.tips[k].empty()) return nullptr;
  return &bar.tips[k];
}

// Runs when the timer started in StylusDown fires. A window timer repeats until it is killed, so
// that comes first. The pressed index is checked against the present buttons because a message may
// have deleted some while the stylus was down.
void ShowTip(HWND hwnd, ToolBar& bar) {
  KillTimer(hwnd, kTipTimer);
  if (bar.pressed < 0 || bar.pressed >= static_cast<int>(bar.buttons.size()) || bar.tip != 0) return;
  const std::u16string* text = TipOf(bar, bar.pressed);
  if (text == nullptr) return;
  RECT anchor = bar.rects[static_cast<size_t>(bar.pressed)];
  // The rects are in client coordinates while ShowToolTip wants screen ones. A RECT is converted
  // as its two corner points, hence the count of 2.
  MapWindowPoints(hwnd, 0, reinterpret_cast<POINT*>(&anchor), 2);
  bar.tip = ShowToolTip(hwnd, *text, anchor);
}

// Covers both stages of a press: the timer still waiting, or the tip already up. With neither
// there is nothing to do. Resetting tip to 0 matters, because ShowTip refuses to show another
// while it is set.
void HideTip(HWND hwnd, ToolBar& bar) {
  KillTimer(hwnd, kTipTimer);
  HideToolTip(bar.tip);
  bar.tip = 0;
}

// An auto-size button with a text is as wide as the text needs (at least a button).
// Within the limits TB_SETBUTTONWIDTH gave.
int ButtonWidth(HDC dc, const ToolBar& bar, const TBBUTTON& b) {
  const std::u16string* text = TextOf(bar, b);
  int w = bar.button_w;
  if (text != nullptr && (b.fsStyle & TBSTYLE_AUTOSIZE) != 0 && dc != 0)
    w = std::max(bar.button_w, controls::TextWidth(dc, *text) + 2 * ScaleToScreen(kTextMargin96));
  // The limits hold for buttons of fixed width too. The upper one is applied last and so wins a
  // conflict: with min_w 40 and max_w 30 the result is 30.
  w = std::max(w, bar.min_w);
  if (bar.max_w > 0) w = std::min(w, bar.max_w);
  return w;
}

// Places every item from (0,0): see the header for the rules.
void Layout(HDC dc, ToolBar& bar) {
  int x = 0, y = 0;
  SIZE extent{0, 0};
  int rows = 1;
  // Every item starts with an empty rectangle, so a hidden one, skipped below, keeps its slot in
  // rects but can never be hit.
  bar.rects.assign(bar.buttons.size(), RECT{0, 0, 0, 0});
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    const TBBUTTON& b = bar.buttons[i];
    // A hidden item takes no room, and its wrap bit is ignored along with it.
    if (b.fsState & TBSTATE_HIDDEN) continue;
    bool wraps = (b.fsState & TBSTATE_WRAP) != 0;
    // For a separator iBitmap is not a picture but the size of the gap.
    int dx = IsSeparator(b) ? b.iBitmap : ButtonWidth(dc, bar, b);
    bar.rects[i] = RECT{x, y, x + dx, y + bar.button_h};
    if (IsSeparator(b)) {
      // A separator that ends a row adds its gap below the row, not to the width. Otherwise it
      // widens the bar, but adds no height unless it holds a live control.
      if (wraps)
        extent.cy = std::max<LONG>(extent.cy, y + bar.button_h + b.iBitmap);
      else
        extent.cx = std::max<LONG>(extent.cx, x + dx);
      if (IsLiveControlSeparator(b)) extent.cy = std::max<LONG>(extent.cy, y + bar.button_h);
    } else {
      extent.cx = std::max<LONG>(extent.cx, x + dx);
      extent.cy = std::max<LONG>(extent.cy, y + bar.button_h);
    }
    x += dx;
    if (wraps) {
      x = 0;
      // The gap of a wrapping separator pushes the next row down: with button_h 22 and a gap of 8,
      // a row at 0 is followed by one at 30. After a wrapping button the next row starts at 22.
      y += bar.button_h + (IsSeparator(b) ? b.iBitmap : 0);
      ++rows;
    }
  }
  bar.extent = extent;
  bar.rows = rows;
}

// Recomputes all places and repaints the whole bar. The window's DC is needed because auto-size
// buttons measure their text with it.
void Relayout(HWND hwnd, ToolBar& bar) {
  HDC dc = GetDC(hwnd);
  Layout(dc, bar);
  ReleaseDC(hwnd, dc);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The first match wins when several items share an id. Separators are searched as well, so an id
// of 0 can find one.
int IndexOfCommand(const ToolBar& bar, WPARAM id) {
  for (size_t i = 0; i < bar.buttons.size(); ++i)
    if (bar.buttons[i].idCommand == static_cast<int>(id)) return static_cast<int>(i);
  return -1;
}

// The window that gets the bar's notifications and commands: the one TB_SETPARENT named, else the
// parent.
HWND Owner(HWND hwnd, const ToolBar& bar) { return bar.owner ? bar.owner : GetParent(hwnd); }

int ButtonAt(const ToolBar& bar, int x, int y) {
  for (size_t i = 0; i < bar.rects.size(); ++i) {
    const RECT& r = bar.rects[i];
    // Right and bottom edges are excluded, so a point on the border of two neighbours belongs to
    // just one of them. With buttons at 0 to 24 and 24 to 48, x 24 is in the second.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom && r.right > r.left &&
        !IsSeparator(bar.buttons[i]))
      return static_cast<int>(i);
  }
  return -1;
}

// Changes state bits of the button with command id; FALSE when there is none.
LRESULT ChangeState(HWND hwnd, ToolBar& bar, WPARAM id, BYTE bit, bool on) {
  int i = IndexOfCommand(bar, id);
  if (i < 0) return FALSE;
  BYTE before = bar.buttons[i].fsState;
  bar.buttons[i].fsState = on ? (before | bit) : (before & ~bit);
  // Of the bits changed here, hiding moves the other items and needs a new layout. The rest alter
  // just the look, so repainting the one button is enough. The xor tells whether the bit really
  // flipped.
  if ((before ^ bar.buttons[i].fsState) & TBSTATE_HIDDEN)
    Relayout(hwnd, bar);
  else
    InvalidateRect(hwnd, &bar.rects[i], TRUE);
  return TRUE;
}

LRESULT QueryState(const ToolBar& bar, WPARAM id, BYTE bit) {
  int i = IndexOfCommand(bar, id);
  // An unknown id answers 0, the same as a button whose bit is clear.
  return i < 0 ? 0 : ((bar.buttons[i].fsState & bit) ? TRUE : FALSE);
}

LRESULT InsertButtons(HWND hwnd, ToolBar& bar, size_t at, const TBBUTTON* records, size_t n) {
  if (records == nullptr) return FALSE;
  // An index past the end appends instead of failing.
  at = std::min(at, bar.buttons.size());
  // Works on a copy, so that replacing text pointers by indexes leaves the caller's records as
  // they were.
  std::vector<TBBUTTON> added(records, records + n);
  for (TBBUTTON& b : added) {
    // A text given by pointer joins the bar's texts; the button keeps its index.
    if (b.iString > kLargestStringIndex) {
      bar.strings.emplace_back(reinterpret_cast<const char16_t*>(b.iString));
      b.iString = static_cast<intptr_t>(bar.strings.size() - 1);
    }
  }
  bar.buttons.insert(bar.buttons.begin() + static_cast<long>(at), added.begin(), added.end());
  Relayout(hwnd, bar);
  return TRUE;
}

// Adds a strip of count pictures and answers the index of its first one, or -1 on failure. With 4
// pictures already there, adding 10 answers 4 and leaves image_count at 14.
int AddBitmap(ToolBar& bar, int count, const TBADDBITMAP* add) {
  if (add == nullptr || count <= 0) return -1;
  HBITMAP bitmap = static_cast<HBITMAP>(add->nID);
  if (add->hInst != 0) {
    // A resource of the module: loaded; none there adds nothing.
    bitmap = LoadBitmapW(add->hInst, MAKEINTRESOURCEW(static_cast<UINT>(add->nID)));
    // Leaving before the strip is recorded keeps image_count in step with strips, so later
    // pictures get the right indexes.
    if (bitmap == 0) return -1;
  } else if (GetObjectType(bitmap) != OBJ_BITMAP) {
    return -1;  // a number that names no bitmap (a resource id no module held)
  }
  int first = bar.image_count;
  bar.strips.push_back(ImageStrip{bitmap, count});
  bar.image_count += count;
  return first;
}

LRESULT ReplaceBitmap(HWND hwnd, ToolBar& bar, const TBREPLACEBITMAP* r) {
  if (r == nullptr) return FALSE;
  for (ImageStrip& strip : bar.strips) {
    if (strip.bitmap != static_cast<HBITMAP>(r->nIDOld)) continue;
    // Just the difference is added: a strip of 4 replaced by one of 6 raises the total by 2.
    // Pictures in later strips then move up by 2 as well, since DrawImage counts through the
    // strips in order.
    bar.image_count += r->nButtons - strip.count;
    strip.bitmap = static_cast<HBITMAP>(r->nIDNew);
    strip.count = r->nButtons;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  return FALSE;
}

// Adds one string of a module's table, or (module 0) a run of texts each ended by 0 and
// the run by an empty one. A numeric lParam is an id, never read as a text.
LRESULT AddStrings(ToolBar& bar, WPARAM module, LPARAM text) {
  const bool numeric = static_cast<uintptr_t>(text) < 0x10000;
  if (module != 0) {
    // With a module the value must be a string id; a pointer is refused here, just as an id is
    // refused below when there is no module.
    if (!numeric) return -1;
    char16_t buffer[1024] = {};
    const int n = LoadStringW(static_cast<HMODULE>(module), static_cast<UINT>(text), buffer, 1024);
    if (n <= 0) return -1;
    // Built from the returned length, so the stored text is exactly what was loaded.
    bar.strings.emplace_back(buffer, static_cast<size_t>(n));
    return static_cast<LRESULT>(bar.strings.size() - 1);
  }
  if (numeric) return -1;
  const char16_t* p = reinterpret_cast<const char16_t*>(text);
  // The answer is the index of the first text added; the others of the run follow it in order.
  int first = static_cast<int>(bar.strings.size());
  do {
    std::u16string s(p);
    bar.strings.push_back(s);
    // Steps over the text and its ending 0. Another 0 right there is the empty text that ends the
    // run.
    p += s.size() + 1;
  } while (*p != 0);
  return first;
}

// The button the info record names: by index with TBIF_BYINDEX, else by command.
int InfoTarget(const ToolBar& bar, WPARAM which, const TBBUTTONINFOW* info) {
  if (info == nullptr) return -1;
  // An index is checked against the present buttons; -1 stands for no such button, as it does for
  // an unknown command id.
  if (info->dwMask & TBIF_BYINDEX) return which < bar.buttons.size() ? static_cast<int>(which) : -1;
  return IndexOfCommand(bar, which);
}

// Fills just the fields whose bits are set in dwMask and answers the button's index, or -1 when
// there is no such button.
LRESULT GetButtonInfo(const ToolBar& bar, WPARAM which, TBBUTTONINFOW* info) {
  const int i = InfoTarget(bar, which, info);
  if (i < 0) return -1;
  const TBBUTTON& b = bar.buttons[static_cast<size_t>(i)];
  if (info->dwMask & TBIF_COMMAND) info->idCommand = b.idCommand;
  if (info->dwMask & TBIF_IMAGE) info->iImage = b.iBitmap;
  if (info->dwMask & TBIF_STATE) info->fsState = b.fsState;
  if (info->dwMask & TBIF_STYLE) info->fsStyle = b.fsStyle;
  if (info->dwMask & TBIF_LPARAM) info->lParam = b.dwData;
  // The width is the one the last layout gave, so a hidden button reports 0.
  if (info->dwMask & TBIF_SIZE) {
    const RECT& r = bar.rects[static_cast<size_t>(i)];
    info->cx = static_cast<WORD>(r.right - r.left);
  }
  if ((info->dwMask & TBIF_TEXT) && info->pszText != nullptr && info->cchText > 0) {
    // Looks the text up directly instead of through TextOf, so it is reported even while
    // max_text_rows keeps texts from being drawn.
    const std::u16string* text = b.iString >= 0 && b.iString < static_cast<intptr_t>(bar.strings.size())
                                     ? &bar.strings[static_cast<size_t>(b.iString)]
                                     : nullptr;
    // cchText counts the ending 0. For the text Paste and a cchText of 4, n is 3 and the caller
    // gets Pas. A button without text gives an empty string.
    const size_t n = text ? std::min(text->size(), static_cast<size_t>(info->cchText - 1)) : 0;
    if (text) std::copy(text->begin(), text->begin() + static_cast<long>(n), info->pszText);
    info->pszText[n] = 0;
  }
  return i;
}

LRESULT SetButtonInfo(HWND hwnd, ToolBar& bar, WPARAM which, const TBBUTTONINFOW* info) {
  const int i = InfoTarget(bar, which, info);
  // Widths come from Layout, not from the button, so a request to set one is refused whole, before
  // any other field is changed.
  if (i < 0 || (info->dwMask & TBIF_SIZE)) return FALSE;
  TBBUTTON& b = bar.buttons[static_cast<size_t>(i)];
  if (info->dwMask & TBIF_COMMAND) b.idCommand = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) b.iBitmap = info->iImage;
  if (info->dwMask & TBIF_STATE) b.fsState = info->fsState;
  if (info->dwMask & TBIF_STYLE) b.fsStyle = info->fsStyle;
  if (info->dwMask & TBIF_LPARAM) b.dwData = info->lParam;
  if ((info->dwMask & TBIF_TEXT) && info->pszText != nullptr) {
    // The new text is appended, not written over the old one, because other buttons may use the
    // same index.
    bar.strings.emplace_back(info->pszText);
    b.iString = static_cast<intptr_t>(bar.strings.size() - 1);
  }
  Relayout(hwnd, bar);
  return TRUE;
}

// Wraps the visible buttons into rows of equal count (the last may hold fewer).
void SetRows(HWND hwnd, ToolBar& bar, int rows, RECT* extent) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < bar.buttons.size(); ++i) {
    // Old wraps are cleared on hidden items too, so that none comes back to break a row when its
    // item is shown again.
    bar.buttons[i].fsState &= static_cast<BYTE>(~TBSTATE_WRAP);
    if (!(bar.buttons[i].fsState & TBSTATE_HIDDEN)) shown.push_back(i);
  }
  rows = std::max(1, rows);
  // Rounds up: 7 items in 3 rows give 3 per row, so rows of 3, 3 and 1. Rounding can also yield
  // fewer rows than asked: 5 items in 4 rows give 2 per row and just 3 rows. Visible separators
  // count as items.
  const size_t per = shown.empty() ? 1 : (shown.size() + static_cast<size_t>(rows) - 1) / static_cast<size_t>(rows);
  // Marks the last item of each full row. Stopping before shown.size() leaves the final item
  // unmarked; a wrap there would make Layout count an empty row.
  for (size_t k = per; k < shown.size(); k += per) bar.buttons[shown[k - 1]].fsState |= TBSTATE_WRAP;
  Relayout(hwnd, bar);
  if (extent != nullptr) *extent = RECT{0, 0, bar.extent.cx, bar.extent.cy};
}

LRESULT HitTest(const ToolBar& bar, const POINT* p) {
  if (p == nullptr) return -1;
  for (size_t i = 0; i < bar.rects.size(); ++i) {
    const RECT& r = bar.rects[i];
    if (p->x < r.left || p->x >= r.right || p->y < r.top || p->y >= r.bottom || r.right <= r.left) continue;
    // A button answers its index, a separator a negative number that still tells which one it is:
    // index 2 gives -3.
    return IsSeparator(bar.buttons[i]) ? -1 - static_cast<LRESULT>(i) : static_cast<LRESULT>(i);
  }
  // A point on no item lies one beyond the lowest separator answer: with 5 items it is -6, while a
  // separator at index 4 gives -5.
  return -1 - static_cast<LRESULT>(bar.buttons.size());
}

// An image list takes the place of the strips entirely. Without one, the strip holding index is
// found by adding up counts: with strips of 4 and 3, index 5 is picture 1 of the second, copied
// from x = bitmap_w. An index beyond the last strip draws nothing.
void DrawImage(HDC dc, const ToolBar& bar, int index, int x, int y) {
  if (bar.image_list != 0) {
    ImageList_Draw(bar.image_list, index, dc, x, y, ILD_TRANSPARENT);
    return;
  }
  int base = 0;
  for (const ImageStrip& strip : bar.strips) {
    if (index < base + strip.count) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, strip.bitmap);
      if (old != 0) {
        BitBlt(dc, x, y, bar.bitmap_w, bar.bitmap_h, memory, (index - base) * bar.bitmap_w, 0,
               SRCCOPY);
        // A bitmap can be selected into just one memory DC at a time, so it is taken out again
        // before the DC goes.
        SelectObject(memory, old);
      }
      DeleteDC(memory);
      return;
    }
    base += strip.count;
  }
}

// The picture's size: the image list's when the bar has one, else the strips'.
SIZE ImageSize(const ToolBar& bar) {
  int cx = bar.bitmap_w, cy = bar.bitmap_h;
  if (bar.image_list != 0 && !ImageList_GetIconSize(bar.image_list, &cx, &cy)) cx = cy = 0;
  return SIZE{cx, cy};
}

// Below this (0 to 255) a pixel of a picture counts as drawn and is etched when the
// button is disabled; lighter pixels drop out into the face.
constexpr int kEtchedBelow = 192;

// Weighted brightness from 0 to 255; the weights add up to 1000. Pure red gives 76 and counts as
// dark, pure yellow gives 225 and falls above kEtchedBelow.
int Luminance(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

// A disabled button's picture, as the handheld's bar draws one that has no picture of
// its own for the state: the picture's darker pixels etched into the face (a shadow,
// with a highlight one pixel below and to the right), in no colour of their own; so a
// button that cannot act never looks like one that can.
void DrawDisabledImage(HDC dc, const ToolBar& bar, int index, int x, int y) {
  const SIZE size = ImageSize(bar);
  if (size.cx <= 0 || size.cy <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP picture = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ old = SelectObject(memory, picture);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // One flag per pixel, row by row. All stay false if the picture could not be selected below, and
  // then nothing is etched.
  std::vector<bool> drawn(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy), false);
  if (old != 0) {
    const RECT all{0, 0, size.cx, size.cy};
    // The picture is drawn over the face colour, so its transparent parts read back as exactly
    // that colour and are left out by the comparison with face.
    FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
    DrawImage(memory, bar, index, 0, 0);
    for (int py = 0; py < size.cy; ++py)
      for (int px = 0; px < size.cx; ++px) {
        const COLORREF c = GetPixel(memory, px, py);
        drawn[static_cast<size_t>(py) * static_cast<size_t>(size.cx) + static_cast<size_t>(px)] =
            c != face && Luminance(c) < kEtchedBelow;
      }
    // The picture has to leave the DC before DeleteObject, which fails for a bitmap that is still
    // selected.
    SelectObject(memory, old);
  }
  DeleteObject(picture);
  DeleteDC(memory);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // All highlights go down before any shadow. In a single pass a pixel's highlight could cover the
  // shadow of its neighbour below and to the right.
  for (int pass = 0; pass < 2; ++pass)
    for (int py = 0; py < size.cy; ++py)
      for (int px = 0; px < size.cx; ++px)
        if (drawn[static_cast<size_t>(py) * static_cast<size_t>(size.cx) + static_cast<size_t>(px)]) {
          if (pass == 0) SetPixel(dc, x + px + 1, y + py + 1, highlight);
          else SetPixel(dc, x + px, y + py, shadow);
        }
}

bool HasImage(const ToolBar& bar, const TBBUTTON& b) {
  // The strips' total bounds the index only when the bar has no image list; with one, the index
  // goes to the list unchecked.
  return b.iBitmap >= 0 && (bar.image_list != 0 || b.iBitmap < bar.image_count);
}

// A small arrow pointing down at the right of a drop-down button without a text.
void DrawDropArrow(HDC dc, const RECT& r, bool enabled) {
  const int s = ScaleToScreen(1);
  const int w = 5 * s;
  const int x = r.right - w - 2 * s;
  const int y = r.top + (r.bottom - r.top) / 2 - s;
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // Each row is one step down and narrower by one pixel on both sides. At scale 1, w is 5 and the
  // rows are 5, 3 and 1 pixels wide.
  for (int row = 0; row < (w + 1) / 2; ++row) {
    RECT line{x + row, y + row, x + w - row, y + row + 1};
    FillRect(dc, &line, brush);
  }
}

void DrawButton(HDC dc, const ToolBar& bar, size_t i) {
  const TBBUTTON& b = bar.buttons[i];
  RECT r = bar.rects[i];
  if (IsSeparator(b)) return;
  // A checked button looks just like a pressed one: sunken edge, with picture and text moved one
  // pixel right and down.
  const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
  const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
  const int shift = down ? 1 : 0;
  // BF_ADJUST is not given, so r still holds the full button afterwards and the positions below
  // are measured from its outer edge.
  DrawEdge(dc, &r, down ? EDGE_SUNKEN : BDR_RAISEDINNER, BF_RECT);
  const std::u16string* text = TextOf(bar, b);
  const bool image = HasImage(bar, b);
  if (image) {
    // Centred by the picture's own size: an image list's pictures need not be the size
    // TB_SETBITMAPSIZE gave.
    const SIZE picture = ImageSize(bar);
    const int width = r.right - r.left;
    int x = r.left + (width - picture.cx) / 2 + shift;
    int y = r.top + (bar.button_h - picture.cy) / 2 + shift;
    if (text != nullptr) y = r.top + ScaleToScreen(2) + shift;  // the text goes below
    if (enabled)
      DrawImage(dc, bar, b.iBitmap, x, y);
    else
      DrawDisabledImage(dc, bar, b.iBitmap, x, y);
  }
  if (text != nullptr) {
    RECT area{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    if (image) area.top += ScaleToScreen(2) + bar.bitmap_h;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    controls::DrawLine(dc, area, *text, 1, true);
  } else if (b.fsStyle & TBSTYLE_DROPDOWN) {
    DrawDropArrow(dc, r, enabled);
  }
}

void Paint(HWND hwnd, ToolBar& bar) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  // The buttons' faces first: a button drawn checked before and unchecked now would
  // keep the checked fill its custom drawing put there (the bar has no class brush).
  FillRect(dc, &ps.rcPaint, controls::ControlBrush(hwnd, dc, WM_CTLCOLORBTN));
  HWND owner = Owner(hwnd, bar);
  NMTBCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  GetClientRect(hwnd, &cd.nmcd.rc);
  // The owner is asked once for the whole bar. Its answer can suppress all the buttons, or request
  // a further notification for each one, which the loop sends before drawing that button.
  LRESULT answer = SendNotify(hwnd, owner, NM_CUSTOMDRAW, &cd.nmcd.hdr);
  if ((answer & CDRF_SKIPDEFAULT) == 0) {
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
      const TBBUTTON& b = bar.buttons[i];
      if ((b.fsState & TBSTATE_HIDDEN) || IsSeparator(b)) continue;
      LRESULT item_answer = CDRF_DODEFAULT;
      if (answer & CDRF_NOTIFYITEMDRAW) {
        NMTBCUSTOMDRAW item{};
        item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item.nmcd.hdc = dc;
        item.nmcd.rc = bar.rects[i];
        // The owner tells buttons apart by command id here, not by index.
        item.nmcd.dwItemSpec = static_cast<DWORD_PTR>(b.idCommand);
        item.nmcd.uItemState = ((b.fsState & TBSTATE_CHECKED) ? CDIS_CHECKED : 0) |
                               ((b.fsState & TBSTATE_PRESSED) ? CDIS_SELECTED : 0) |
                               ((b.fsState & TBSTATE_ENABLED) ? 0 : CDIS_DISABLED);
        item.nmcd.lItemlParam = static_cast<LPARAM>(b.dwData);
        item_answer = SendNotify(hwnd, owner, NM_CUSTOMDRAW, &item.nmcd.hdr);
      }
      // Decided per button: the owner may draw some itself and leave the others to DrawButton.
      if ((item_answer & CDRF_SKIPDEFAULT) == 0) DrawButton(dc, bar, i);
    }
  }
  EndPaint(hwnd, &ps);
}

// Starts a press on an enabled button. Nothing is sent to the owner yet except for a drop-down
// button, whose command is completed or dropped in StylusUp depending on where the stylus is
// lifted.
void StylusDown(HWND hwnd, ToolBar& bar, LPARAM point) {
  int i = ButtonAt(bar, GET_X_LPARAM(point), GET_Y_LPARAM(point));
  if (i < 0 || (bar.buttons[i].fsState & TBSTATE_ENABLED) == 0) return;
  // A drop-down button reports at once and returns, so it is never marked pressed and takes no
  // capture, and the matching stylus up sends no WM_COMMAND.
  if (bar.buttons[i].fsStyle & TBSTYLE_DROPDOWN) {
    NMTOOLBARW nm{};
    nm.iItem = bar.buttons[i].idCommand;
    nm.tbButton = bar.buttons[i];
    nm.rcButton = bar.rects[i];
    SendNotify(hwnd, Owner(hwnd, bar), TBN_DROPDOWN, &nm.hdr);
    return;
  }
  bar.pressed = i;
  bar.buttons[i].fsState |= TBSTATE_PRESSED;
  // Capture brings the stylus up here even when it happens outside the bar; without it the button
  // could stay pressed.
  SetCapture(hwnd);
  if (TipOf(bar, i) != nullptr) SetTimer(hwnd, kTipTimer, kTipDelayMs, nullptr);
  InvalidateRect(hwnd, &bar.rects[i], TRUE);
}

void StylusUp(HWND hwnd, ToolBar& bar, LPARAM point) {
  // The index is saved before the press is cleared. The tip, the pressed mark and the capture are
  // all given up before any early return, so no path leaves a press half open.
  int i = bar.pressed;
  HideTip(hwnd, bar);
  bar.pressed = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  // Buttons may have been deleted since the stylus went down, so the index is checked again.
  if (i < 0 || i >= static_cast<int>(bar.buttons.size())) return;
  TBBUTTON& b = bar.buttons[i];
  b.fsState &= ~TBSTATE_PRESSED;
  InvalidateRect(hwnd, &bar.rects[i], TRUE);
  // Lifting the stylus anywhere but on the same button cancels the press: the button is redrawn
  // raised and no command is sent.
  if (ButtonAt(bar, GET_X_LPARAM(point), GET_Y_LPARAM(point)) != i) return;
  if (b.fsStyle & TBSTYLE_CHECK) {
    // A plain check button toggles at each tap. One in a group can be checked by a tap but not
    // unchecked, so tapping the chosen button again leaves it chosen.
    if ((b.fsStyle & TBSTYLE_GROUP) == 0 || (b.fsState & TBSTATE_CHECKED) == 0) {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  int id = b.idCommand;
  // Sent last, with the check state already updated, so the handler sees the new state if it asks
  // for it.
  SendMessageW(Owner(hwnd, bar), WM_COMMAND, MAKEWPARAM(id, 0), static_cast<LPARAM>(hwnd));
}

// Attaches the state at WM_NCCREATE and then serves each message from it. Most cases pass straight
// on to a helper above; those that alter sizes or the set of buttons end in Relayout.
LRESULT ToolBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<ToolBar>(hwnd);
  ToolBar* bar = StateOf<ToolBar>(hwnd);
  // Messages that arrive while no state is attached get the default handling.
  if (bar == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      // The tip goes while the state is still attached; WM_NCDESTROY comes later and detaches it.
      HideTip(hwnd, *bar);
      return 0;
    case WM_NCDESTROY:
      DetachState<ToolBar>(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kTipTimer) ShowTip(hwnd, *bar);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *bar);
      return 0;
    case WM_LBUTTONDOWN:
    // In a window class that takes double clicks, the second of two quick taps arrives as this
    // message. Treating it as another press keeps that tap from being lost.
    case WM_LBUTTONDBLCLK:
      StylusDown(hwnd, *bar, lParam);
      return 0;
    case WM_LBUTTONUP:
      StylusUp(hwnd, *bar, lParam);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ENABLEBUTTON:
      // The low word of lParam is the on/off value, as it is for the state messages that follow.
      return ChangeState(hwnd, *bar, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return ChangeState(hwnd, *bar, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
      return ChangeState(hwnd, *bar, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
      return ChangeState(hwnd, *bar, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
      return ChangeState(hwnd, *bar, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
      return QueryState(*bar, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return QueryState(*bar, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
      return QueryState(*bar, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return QueryState(*bar, wParam, TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
      return QueryState(*bar, wParam, TBSTATE_INDETERMINATE);
    case TB_GETSTATE: {
      int i = IndexOfCommand(*bar, wParam);
      return i < 0 ? -1 : bar->buttons[i].fsState;
    }
    case TB_SETSTATE: {
      int i = IndexOfCommand(*bar, wParam);
      if (i < 0) return FALSE;
      bar->buttons[i].fsState = static_cast<BYTE>(LOWORD(lParam));
      // The whole state byte is replaced, which may change the hidden and wrap bits, so a full
      // layout is made without comparing.
      Relayout(hwnd, *bar);
      return TRUE;
    }
    case TB_ADDBITMAP:
      return AddBitmap(*bar, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_REPLACEBITMAP:
      return ReplaceBitmap(hwnd, *bar, reinterpret_cast<const TBREPLACEBITMAP*>(lParam));
    case TB_ADDBUTTONSW:
      return InsertButtons(hwnd, *bar, bar->buttons.size(),
                           reinterpret_cast<const TBBUTTON*>(lParam), wParam);
    case TB_INSERTBUTTONW:
      return InsertButtons(hwnd, *bar, wParam, reinterpret_cast<const TBBUTTON*>(lParam), 1);
    case TB_DELETEBUTTON:
      if (wParam >= bar->buttons.size()) return FALSE;
      // The button's text stays in strings; removing it would shift the indexes other buttons
      // hold.
      bar->buttons.erase(bar->buttons.begin() + static_cast<long>(wParam));
      Relayout(hwnd, *bar);
      return TRUE;
    case TB_GETBUTTON:
      if (wParam >= bar->buttons.size() || lParam == 0) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = bar->buttons[wParam];
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(bar->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOfCommand(*bar, wParam);
    case TB_GETITEMRECT: {
      if (wParam >= bar->buttons.size() || lParam == 0) return FALSE;
      // A hidden button has just an empty rectangle, so the call fails instead of handing that
      // out.
      if (bar->buttons[wParam].fsState & TBSTATE_HIDDEN) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = bar->rects[wParam];
      return TRUE;
    }
    case TB_GETRECT: {
      int i = IndexOfCommand(*bar, wParam);
      if (i < 0 || lParam == 0 || (bar->buttons[i].fsState & TBSTATE_HIDDEN)) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = bar->rects[i];
      return TRUE;
    }
    case TB_SETBUTTONSIZE:
      // At least 1 in each direction, so a size of 0 cannot make buttons vanish or rows fall on
      // top of each other.
      bar->button_w = std::max(1, static_cast<int>(LOWORD(lParam)));
      bar->button_h = std::max(1, static_cast<int>(HIWORD(lParam)));
      Relayout(hwnd, *bar);
      return TRUE;
    case TB_GETBUTTONSIZE:
      return MAKELPARAM(bar->button_w, bar->button_h);
    case TB_SETBITMAPSIZE:
      bar->bitmap_w = LOWORD(lParam);
      bar->bitmap_h = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_AUTOSIZE:
      Relayout(hwnd, *bar);
      return 0;
    case TB_SETPARENT: {
      // Read before the change, so the caller gets the window that was notified until now, even if
      // that was just the parent.
      HWND old = Owner(hwnd, *bar);
      bar->owner = static_cast<HWND>(wParam);
      return static_cast<LRESULT>(old);
    }
    case TB_GETROWS:
      return bar->rows;
    case TB_SETROWS:
      SetRows(hwnd, *bar, LOWORD(wParam), reinterpret_cast<RECT*>(lParam));
      return 0;
    case TB_GETBITMAPFLAGS:
      // Pictures larger than the bar's starting size of 16 by 15 in either direction count as
      // large.
      return (bar->bitmap_w > 16 || bar->bitmap_h > 15) ? TBBF_LARGE : 0;
    case TB_SETBUTTONWIDTH:
      bar->min_w = LOWORD(lParam);
      bar->max_w = HIWORD(lParam);
      Relayout(hwnd, *bar);
      return TRUE;
    case TB_GETBUTTONINFOW:
      return GetButtonInfo(*bar, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam));
    case TB_SETBUTTONINFOW:
      return SetButtonInfo(hwnd, *bar, wParam, reinterpret_cast<const TBBUTTONINFOW*>(lParam));
    case TB_HITTEST:
      return HitTest(*bar, reinterpret_cast<const POINT*>(lParam));
    case TB_SETCMDID:
      if (wParam >= bar->buttons.size()) return FALSE;
      bar->buttons[wParam].idCommand = static_cast<int>(lParam);
      return TRUE;
    case TB_CHANGEBITMAP: {
      int i = IndexOfCommand(*bar, wParam);
      if (i < 0) return FALSE;
      bar->buttons[i].iBitmap = static_cast<int>(lParam);
      // A new picture does not affect the button's width, so no layout is needed.
      InvalidateRect(hwnd, &bar->rects[i], TRUE);
      return TRUE;
    }
    case TB_GETBITMAP: {
      int i = IndexOfCommand(*bar, wParam);
      return i < 0 ? -1 : bar->buttons[i].iBitmap;
    }
    case TB_SETIMAGELIST: {
      HIMAGELIST old = bar->image_list;
      bar->image_list = static_cast<HIMAGELIST>(lParam);
      return static_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
      return static_cast<LRESULT>(bar->image_list);
    case TB_SETMAXTEXTROWS:
      bar->max_text_rows = static_cast<int>(wParam);
      // Going to or from 0 turns the texts off or on, which changes the width of auto-size
      // buttons.
      Relayout(hwnd, *bar);
      return TRUE;
    case TB_GETTEXTROWS:
      return bar->max_text_rows;
    case TB_ADDSTRINGW:
      return AddStrings(*bar, wParam, lParam);
    case TB_SETTOOLTIPS: {
      bar->tips.clear();
      auto texts = reinterpret_cast<const LPCWSTR*>(lParam);
      for (WPARAM i = 0; texts != nullptr && i < wParam; ++i)
        bar->tips.emplace_back(texts[i] ? texts[i] : u"");
      return TRUE;
    }
    case TB_GETSTYLE:
      return GetWindowLongW(hwnd, GWL_STYLE) & 0xFFFF;
    case TB_SETSTYLE:
      // Just the low 16 bits, the control's own styles, are replaced. The upper half holds window
      // styles such as WS_CHILD and WS_VISIBLE, which must survive.
      SetWindowLongW(hwnd, GWL_STYLE,
                     (GetWindowLongW(hwnd, GWL_STYLE) & ~0xFFFF) | (lParam & 0xFFFF));
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterToolBarClass() { RegisterCommonControlClass(TOOLBARCLASSNAMEW, ToolBarProc); }

}  // namespace platform
