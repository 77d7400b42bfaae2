// EDIT: single-line and multi-line text fields with a selection, scrolling, one step
// of undo and the clipboard.
#include <algorithm>

#include "control_support.h"
#include "platform/focus.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/clipboard.h"
#include "platform/painting.h"
#include "platform/scroll_bar.h"

namespace platform::controls {
namespace {

constexpr size_t kDefaultLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;

// The state of one field, made on WM_NCCREATE and deleted on WM_NCDESTROY. Line starts and widths
// are not stored: LineStarts and TextWidth work them out from text each time, so a change to text
// leaves no cache to bring up to date. anchor and caret are indexes into text, and either may be
// the larger. Edits at the selection run through ReplaceSelection, then Remember or ForgetUndo,
// then TextChanged.
struct Edit {
  std::u16string text;
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  char16_t password = 0;
  // 0 stands for the system font, through FontOr. The field selects the font but does not delete
  // it.
  HFONT font = 0;
  int left_margin = kMargin, right_margin = kMargin;
  int first_line = 0;  // multi-line: the line at the top of the view
  int x_offset = 0;    // pixels scrolled sideways
  // One step of undo: what the text and selection were before the last change.
  bool can_undo = false;
  bool typing = false;  // the last change was typing, which further typing continues
  std::u16string undo_text;
  size_t undo_anchor = 0, undo_caret = 0;
};

// Taken before an edit is tried, because ReplaceSelection changes text and selection in place; it
// becomes the undo step only if something changed.
struct Snapshot {
  std::u16string text;
  size_t anchor, caret;
};
Snapshot Take(const Edit& e) { return Snapshot{e.text, e.anchor, e.caret}; }

// Records before as the step to undo, unless typing goes on with the same step.
void Remember(Edit* e, Snapshot before, bool typing) {
  // A run of typing shares one step: typing a, b, c records the text before a and keeps it for b
  // and c, so one undo removes all three. A caret move or an undo clears typing, and the next
  // character then records a step of its own.
  if (!(typing && e->typing && e->can_undo)) {
    e->undo_text = std::move(before.text);
    e->undo_anchor = before.anchor;
    e->undo_caret = before.caret;
    e->can_undo = true;
  }
  e->typing = typing;
}

void ForgetUndo(Edit* e) {
  e->can_undo = false;
  e->typing = false;
  e->undo_text.clear();
}

// A DC of the edit with its font, released on leaving.
class FontDC {
 public:
  FontDC(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)), old_(SelectObject(dc_, FontOr(font))) {}
  ~FontDC() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  // Members are initialised in declaration order, so dc_ must stay declared before old_, whose
  // initialiser uses it.
  HDC dc_;
  HGDIOBJ old_;
};

size_t SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }

void ScrollToCaret(HWND hwnd, Edit* e);

// Marks the text changed, keeps the caret in view, redraws and tells the parent.
void TextChanged(HWND hwnd, Edit* e, bool notify) {
  e->modified = true;
  ScrollToCaret(hwnd, e);
  InvalidateRect(hwnd, nullptr, FALSE);
  // Sent last and synchronously, so a parent that reads the text or asks for an undo from its
  // handler finds the finished change. Callers therefore record the undo step before calling.
  if (notify) {
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
  }
}

// Replaces the selection with insert, cut to what the limit leaves room for. Answers
// whether anything changed.
bool ReplaceSelection(HWND hwnd, Edit* e, std::u16string insert) {
  const size_t start = SelStart(*e), end = SelEnd(*e);
  const size_t kept = e->text.size() - (end - start);
  // With limit 10, 8 units of text and 2 of them selected, kept is 6, so an insert of 7 is cut to
  // 4. kept can already exceed the limit, as WM_SETTEXT does not check it; the room is then 0
  // rather than a wrapped size_t difference.
  if (kept + insert.size() > e->limit) {
    insert.resize(e->limit > kept ? e->limit - kept : 0);
    Notify(hwnd, EN_MAXTEXT);
  }
  // Even when the insert was cut to nothing, a selection is still removed and counts as a change.
  if (insert.empty() && start == end) return false;
  e->text.replace(start, end - start, insert);
  e->anchor = e->caret = start + insert.size();
  return true;
}

// Where each line starts; lines end at "\r\n" or "\n".
std::vector<size_t> LineStarts(const std::u16string& text) {
  // There is at least one line, even for empty text. "ab\r\nc" gives 0 and 4, and a trailing break
  // adds a last empty line. A lone \r starts no line.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      starts.push_back(i + 2);
      ++i;
    } else if (text[i] == u'\n') {
      starts.push_back(i + 1);
    }
  }
  return starts;
}
size_t LineOf(const std::vector<size_t>& starts, size_t index) {
  size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= index) ++line;
  return line;
}
size_t LineLength(const std::u16string& text, const std::vector<size_t>& starts, size_t line) {
  size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
  while (end > starts[line] && (text[end - 1] == u'\n' || text[end - 1] == u'\r')) --end;
  return end - starts[line];
}

char16_t Filtered(HWND hwnd, char16_t c) {
  const DWORD style = StyleOf(hwnd);
  if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  return c;
}

void TypeChar(HWND hwnd, Edit* e, char16_t c) {
  const DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) return;
  Snapshot before = Take(*e);
  bool changed = false;
  if (c == u'\b') {
    if (SelStart(*e) == SelEnd(*e) && e->caret > 0) {
      // With nothing selected, Backspace selects the character before the caret and lets
      // ReplaceSelection remove it. A \r\n pair goes as one, since otherwise half a pair would be
      // left in the text.
      size_t back = 1;
      if (e->caret >= 2 && e->text[e->caret - 1] == u'\n' && e->text[e->caret - 2] == u'\r') back = 2;
      e->anchor = e->caret - back;
    }
    changed = ReplaceSelection(hwnd, e, u"");
  } else if (c == u'\r' || c == u'\n') {
    // Breaks are stored as \r\n whichever of the two characters arrived; a single-line field
    // ignores them.
    if (Multiline(hwnd)) changed = ReplaceSelection(hwnd, e, u"\r\n");
  } else if (c >= 0x20 || (c == u'\t' && Multiline(hwnd))) {
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    changed = ReplaceSelection(hwnd, e, std::u16string(1, Filtered(hwnd, c)));
  }
  if (!changed) return;
  Remember(e, std::move(before), true);
  TextChanged(hwnd, e, true);
}

void MoveCaret(Edit* e, size_t to, bool extend) {
  e->caret = to;
  if (!extend) e->anchor = to;
  e->typing = false;  // typing after a move is a change of its own
}

// Handles the movement keys and Delete. Moves go on to the scroll and redraw at the end, Delete
// returns early because TextChanged has done both, and unknown keys leave without a repaint.
void Key(HWND hwnd, Edit* e, int vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const std::vector<size_t> starts = LineStarts(e->text);
  const size_t line = LineOf(starts, e->caret);
  switch (vk) {
    case VK_LEFT:
      if (e->caret > 0) {
        // Steps over \r\n as a whole, so the caret does not come to rest inside a pair.
        size_t step = e->caret >= 2 && e->text[e->caret - 1] == u'\n' && e->text[e->caret - 2] == u'\r' ? 2 : 1;
        MoveCaret(e, e->caret - step, shift);
      } else {
        MoveCaret(e, 0, shift);
      }
      break;
    case VK_RIGHT:
      if (e->caret < e->text.size()) {
        size_t step = e->text[e->caret] == u'\r' && e->caret + 1 < e->text.size() && e->text[e->caret + 1] == u'\n' ? 2 : 1;
        MoveCaret(e, e->caret + step, shift);
      }
      break;
    case VK_HOME: MoveCaret(e, starts[line], shift); break;
    case VK_END: MoveCaret(e, starts[line] + LineLength(e->text, starts, line), shift); break;
    case VK_UP:
    case VK_DOWN: {
      if (!Multiline(hwnd)) break;
      if ((vk == VK_UP && line == 0) || (vk == VK_DOWN && line + 1 >= starts.size())) break;
      const size_t target = vk == VK_UP ? line - 1 : line + 1;
      // The column counts characters, not pixels, and is cut to the target line's length: from
      // column 7, a line of 3 puts the caret at its end. The longer column is not remembered for
      // the next move.
      const size_t column = std::min(e->caret - starts[line], LineLength(e->text, starts, target));
      MoveCaret(e, starts[target] + column, shift);
      break;
    }
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
    {
      Snapshot before = Take(*e);
      if (SelStart(*e) == SelEnd(*e) && e->caret < e->text.size()) {
        size_t step = e->text[e->caret] == u'\r' && e->caret + 1 < e->text.size() && e->text[e->caret + 1] == u'\n' ? 2 : 1;
        e->anchor = e->caret + step;
      }
      if (ReplaceSelection(hwnd, e, u"")) {
        Remember(e, std::move(before), false);
        TextChanged(hwnd, e, true);
      } else {
        e->anchor = before.anchor;
      }
      return;
    }
    default: return;
  }
  ScrollToCaret(hwnd, e);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Keeps one unit per unit of line, so an index into the shown text is also an index into the real
// one. Painting, hit testing and caret measuring rely on that.
std::u16string Shown(HWND hwnd, const Edit& e, const std::u16string& line) {
  if (e.password == 0 && !(StyleOf(hwnd) & ES_PASSWORD)) return line;
  return std::u16string(line.size(), e.password ? e.password : u'*');
}

int Align(HWND hwnd) {
  const DWORD bits = StyleOf(hwnd) & 3;
  return bits == ES_CENTER ? 1 : bits == ES_RIGHT ? 2 : 0;
}

// Where line l's text starts on the client area, and the view it is clipped to.
int LineTop(HWND hwnd, const Edit& e, const RECT& client, int h, size_t l) {
  if (!Multiline(hwnd)) return (client.bottom - h) / 2;
  return kMargin + (static_cast<int>(l) - e.first_line) * h;
}
RECT View(const Edit& e, const RECT& client) {
  // Margins wider than the client give an empty view rather than one whose right lies before its
  // left.
  return RECT{client.left + e.left_margin, client.top, std::max(client.left + e.left_margin, client.right - e.right_margin),
              client.bottom};
}

int VisibleLines(HWND hwnd, Edit* e) {
  RECT client;
  GetClientRect(hwnd, &client);
  FontDC fdc(hwnd, e->font);
  // Whole lines only: 100 pixels of client and 16-pixel lines give 98 / 16 = 6. At least 1, or
  // ScrollToCaret would put the top line below the caret's line.
  return std::max(1, static_cast<int>((client.bottom - kMargin) / LineHeight(fdc.dc())));
}

// The bars of a field made with WS_VSCROLL / WS_HSCROLL show the lines and the widest
// line's pixels in view.
void UpdateBars(HWND hwnd, Edit* e) {
  const DWORD style = StyleOf(hwnd);
  if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
  const std::vector<size_t> starts = LineStarts(e->text);
  if (style & WS_VSCROLL) {
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(starts.size()) - 1,
                  static_cast<UINT>(VisibleLines(hwnd, e)), e->first_line, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    FontDC fdc(hwnd, e->font);
    int widest = 0;
    for (size_t l = 0; l < starts.size(); ++l) {
      widest = std::max(widest, TextWidth(fdc.dc(), Shown(hwnd, *e, e->text.substr(starts[l], LineLength(e->text, starts, l)))));
    }
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT view = View(*e, client);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, widest, static_cast<UINT>(view.right - view.left + 1),
                  e->x_offset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

// Keeps the top line within the text, then scrolls as little as brings the caret into view.
void ScrollToCaret(HWND hwnd, Edit* e) {
  const std::vector<size_t> starts = LineStarts(e->text);
  const size_t line = LineOf(starts, e->caret);
  if (Multiline(hwnd)) {
    const int rows = VisibleLines(hwnd, e);
    // Clamped first, because the text may have become shorter since first_line was set.
    e->first_line = std::clamp(e->first_line, 0, static_cast<int>(starts.size()) - 1);
    if (static_cast<int>(line) < e->first_line) e->first_line = static_cast<int>(line);
    if (static_cast<int>(line) >= e->first_line + rows) e->first_line = static_cast<int>(line) - rows + 1;
  }
  if (Align(hwnd) != 0) {
    e->x_offset = 0;  // centred and right-aligned texts stay put
  } else {
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT view = View(*e, client);
    const int width = std::max(1, static_cast<int>(view.right - view.left));
    FontDC fdc(hwnd, e->font);
    const int x = TextWidth(fdc.dc(), Shown(hwnd, *e, e->text.substr(starts[line], e->caret - starts[line])));
    if (x < e->x_offset) e->x_offset = x;
    // A view 100 wide and a caret at x 130 give an offset of 31, which leaves the one-pixel caret
    // in the last column, 99.
    if (x >= e->x_offset + width) e->x_offset = x - width + 1;
  }
  UpdateBars(hwnd, e);
}

void Paint(HWND hwnd, HDC dc) {
  Edit* e = StateOf<Edit>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const bool read_only = (StyleOf(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
  // A read-only or disabled field takes the static colours. The brush is the parent's, if it
  // answers one.
  HBRUSH brush = ControlBrush(hwnd, dc, read_only ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // WM_ERASEBKGND draws nothing and redraws are asked for without erasing, so this fill is what
  // clears the old text.
  FillRect(dc, &client, brush);
  HGDIOBJ old = SelectObject(dc, FontOr(e->font));
  const int h = LineHeight(dc);
  const std::vector<size_t> starts = LineStarts(e->text);
  const int align = Align(hwnd);
  const bool show_selection = e->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  const RECT view = View(*e, client);
  const size_t first = Multiline(hwnd) ? static_cast<size_t>(std::max(0, e->first_line)) : 0;
  for (size_t l = first; l < starts.size(); ++l) {
    const int top = LineTop(hwnd, *e, client, h, l);
    if (top >= client.bottom) break;
    const size_t length = LineLength(e->text, starts, l);
    const std::u16string text = Shown(hwnd, *e, e->text.substr(starts[l], length));
    RECT row{view.left, top, view.right, top + h};
    const int x0 = view.left - e->x_offset;
    if (align == 0) {
      ExtTextOutW(dc, x0, top, ETO_CLIPPED, &row, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    } else {
      DrawLine(dc, row, text, align, false);
    }
    const size_t a = std::max(SelStart(*e), starts[l]), b = std::min(SelEnd(*e), starts[l] + length);
    if (show_selection && a < b && align == 0) {
      const int xa = x0 + TextWidth(dc, text.substr(0, a - starts[l]));
      const int xb = x0 + TextWidth(dc, text.substr(0, b - starts[l]));
      const COLORREF fore = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      const std::u16string part = text.substr(a - starts[l], b - a);
      RECT box{std::max(xa, static_cast<int>(view.left)), top, std::min(xb, static_cast<int>(view.right)), top + h};
      ExtTextOutW(dc, xa, top, ETO_OPAQUE | ETO_CLIPPED, &box, part.c_str(), static_cast<UINT>(part.size()), nullptr);
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
    }
    // The caret is a one-pixel bar painted with the text, so moving it takes a repaint. It shows
    // only with the focus and without a selection.
    if (e->focused && LineOf(starts, e->caret) == l && SelStart(*e) == SelEnd(*e) && align == 0) {
      const int x = x0 + TextWidth(dc, text.substr(0, e->caret - starts[l]));
      RECT caret{x, top, x + 1, top + h};
      if (x >= view.left && x < view.right) FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
  }
  SelectObject(dc, old);
}

// The text index nearest to a tap at (x, y) in client coordinates, and its line.
size_t IndexAt(HWND hwnd, Edit* e, int x, int y, size_t* line_out = nullptr) {
  FontDC fdc(hwnd, e->font);
  const int h = LineHeight(fdc.dc());
  const std::vector<size_t> starts = LineStarts(e->text);
  size_t line = 0;
  if (Multiline(hwnd)) {
    // Above the top margin counts as row -1, because division would round towards zero and give
    // row 0. Dragging there picks the line above the view, and ScrollToCaret then scrolls up to
    // it.
    const int row = y > kMargin ? (y - kMargin) / h : (y < kMargin ? -1 : 0);
    line = static_cast<size_t>(std::clamp(e->first_line + row, 0, static_cast<int>(starts.size()) - 1));
  }
  const size_t length = LineLength(e->text, starts, line);
  const std::u16string text = Shown(hwnd, *e, e->text.substr(starts[line], length));
  const int along = x - e->left_margin + e->x_offset;
  // Counts the characters that end at or before the point. With 8-pixel characters and along 20, 8
  // and 16 fit and 24 does not, so column is 2, the character under the point.
  size_t column = 0;
  while (column < length && TextWidth(fdc.dc(), text.substr(0, column + 1)) <= along) ++column;
  if (line_out) *line_out = line;
  return starts[line] + column;
}

// Where the character at index is drawn (its top-left), in client coordinates.
POINT PositionOf(HWND hwnd, Edit* e, size_t index) {
  RECT client;
  GetClientRect(hwnd, &client);
  FontDC fdc(hwnd, e->font);
  const int h = LineHeight(fdc.dc());
  const std::vector<size_t> starts = LineStarts(e->text);
  const size_t line = LineOf(starts, index);
  // An index inside a line break is taken back to the end of the line's text.
  const std::u16string before = Shown(hwnd, *e, e->text.substr(starts[line], std::min(index, starts[line] + LineLength(e->text, starts, line)) - starts[line]));
  const RECT view = View(*e, client);
  int x = view.left - e->x_offset + TextWidth(fdc.dc(), before);
  if (Align(hwnd) != 0) {
    const std::u16string whole = Shown(hwnd, *e, e->text.substr(starts[line], LineLength(e->text, starts, line)));
    const int w = TextWidth(fdc.dc(), whole);
    // The same arithmetic as DrawLine; the two must stay in step, or positions stop matching what
    // is painted.
    const int start = Align(hwnd) == 1 ? view.left + (view.right - view.left - w) / 2 : view.right - w;
    x = start + TextWidth(fdc.dc(), before);
  }
  return POINT{x, LineTop(hwnd, *e, client, h, line)};
}

// Scrolls by lines (multi-line only) and by pixels sideways, within the text.
void ScrollBy(HWND hwnd, Edit* e, int lines, int pixels) {
  const int count = static_cast<int>(LineStarts(e->text).size());
  // Moves the view and leaves the caret where it is, so the caret can go out of sight until
  // ScrollToCaret runs.
  if (Multiline(hwnd)) e->first_line = std::clamp(e->first_line + lines, 0, count - 1);
  e->x_offset = std::max(0, e->x_offset + pixels);
  UpdateBars(hwnd, e);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// SB_ codes of the field's own bars and of EM_SCROLL: lines scrolled (vertical).
int ScrollCode(HWND hwnd, Edit* e, bool vertical, WORD code) {
  // Kept to work out the lines really scrolled after clamping: with 10 lines, the top at 8 and a
  // page of 5, SB_PAGEDOWN stops at 9 and answers 1. A sideways scroll answers 0.
  const int before = e->first_line;
  RECT client;
  GetClientRect(hwnd, &client);
  const int page = vertical ? VisibleLines(hwnd, e) : std::max(1, static_cast<int>(View(*e, client).right - View(*e, client).left));
  FontDC fdc(hwnd, e->font);
  const int step = vertical ? 1 : std::max(1, TextWidth(fdc.dc(), u"x"));
  int by = 0;
  switch (code) {
    case SB_LINEUP: by = -step; break;
    case SB_LINEDOWN: by = step; break;
    case SB_PAGEUP: by = -page; break;
    case SB_PAGEDOWN: by = page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // Asks the bar for the dragged position, since only the code is passed in here.
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (!GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si)) return 0;
      by = si.nTrackPos - (vertical ? e->first_line : e->x_offset);
      break;
    }
    case SB_TOP: by = vertical ? -e->first_line : -e->x_offset; break;
    case SB_BOTTOM: by = vertical ? static_cast<int>(LineStarts(e->text).size()) : 0; break;
    default: return 0;
  }
  if (vertical) {
    ScrollBy(hwnd, e, by, 0);
  } else {
    ScrollBy(hwnd, e, 0, by);
  }
  return e->first_line - before;
}

// Replaces the selection as one undoable change (unless undoable is false, which
// leaves nothing to undo).
void ReplaceAsChange(HWND hwnd, Edit* e, const std::u16string& text, bool undoable) {
  Snapshot before = Take(*e);
  if (!ReplaceSelection(hwnd, e, text)) return;
  if (undoable) {
    Remember(e, std::move(before), false);
  } else {
    // Undo swaps in a whole earlier text, so an older step left here would take this change away
    // along with its own.
    ForgetUndo(e);
  }
  TextChanged(hwnd, e, true);
}

bool Copy(HWND hwnd, const Edit& e) {
  // A masked field gives nothing to the clipboard. The false answer also stops a cut, whose
  // callers delete the selection only after a successful copy.
  if (SelStart(e) == SelEnd(e) || e.password != 0 || (StyleOf(hwnd) & ES_PASSWORD)) return false;
  return SetClipboardText(e.text.substr(SelStart(e), SelEnd(e) - SelStart(e)));
}

void Paste(HWND hwnd, Edit* e) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  std::u16string text;
  if (!GetClipboardText(&text)) return;
  if (!Multiline(hwnd)) {
    // A single-line field takes only what comes before the first break.
    const size_t cut = text.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) text.resize(cut);
  }
  for (char16_t& c : text) c = Filtered(hwnd, c);
  ReplaceAsChange(hwnd, e, text, true);
}

// Undo swaps the text with the one remembered, so undoing twice redoes.
bool Undo(HWND hwnd, Edit* e) {
  if (!e->can_undo) return false;
  // From "abc" with "ab" remembered, the text becomes "ab" and "abc" is remembered in turn;
  // can_undo stays set for the way back.
  std::swap(e->text, e->undo_text);
  std::swap(e->anchor, e->undo_anchor);
  std::swap(e->caret, e->undo_caret);
  e->anchor = std::min(e->anchor, e->text.size());
  e->caret = std::min(e->caret, e->text.size());
  // The next character typed must record a step, not join the one just undone.
  e->typing = false;
  TextChanged(hwnd, e, true);
  return true;
}

// The clipboard and undo commands of the keys: Ctrl with X, C, V or Z, or their
// control characters from an input panel. Answers whether c was one.
bool Command(HWND hwnd, Edit* e, char16_t c) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  // Both forms end up as the control character: C is the third letter, so Ctrl with C gives 3, as
  // does a 3 that arrives ready made.
  const char16_t letter = control && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + 1)
                          : control && c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + 1)
                                                               : c;
  constexpr char16_t kCopy = 3, kPaste = 0x16, kCut = 0x18, kUndo = 0x1A;
  switch (letter) {
    case kCopy: Copy(hwnd, *e); return true;
    case kPaste: Paste(hwnd, e); return true;
    case kCut:
      if (!(StyleOf(hwnd) & ES_READONLY) && Copy(hwnd, *e)) ReplaceAsChange(hwnd, e, u"", true);
      return true;
    case kUndo:
      if (!(StyleOf(hwnd) & ES_READONLY)) Undo(hwnd, e);
      return true;
    default: return control;  // other Ctrl letters type nothing
  }
}

LRESULT DlgCode(HWND hwnd, WPARAM key) {
  LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
  // Enter is claimed only with this style and for this key; otherwise a dialog keeps it for its
  // default button.
  if (Multiline(hwnd) && (StyleOf(hwnd) & ES_WANTRETURN) && key == VK_RETURN) code |= DLGC_WANTALLKEYS;
  return code;
}

LRESULT GetLine(const Edit& e, WPARAM line, char16_t* buffer) {
  if (buffer == nullptr) return 0;
  const size_t capacity = buffer[0];  // the caller puts its capacity in the first unit
  const std::vector<size_t> starts = LineStarts(e.text);
  if (line >= starts.size()) return 0;
  const size_t n = std::min(capacity, LineLength(e.text, starts, line));
  // The copy gets no terminating 0, so the caller goes by the answered length. It overwrites the
  // capacity, which is why that was read first.
  std::copy_n(e.text.data() + starts[line], n, buffer);
  return static_cast<LRESULT>(n);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The state must exist before the messages that follow creation. The window name becomes the
    // first text, without notifications or an undo step.
    Edit* e = AttachState<Edit>(hwnd);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (cs->lpszName != nullptr) e->text = cs->lpszName;
    DefWindowProcW(hwnd, message, wParam, lParam);
    return TRUE;
  }
  Edit* e = StateOf<Edit>(hwnd);
  if (e == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      // e is dangling from here on, so the message goes straight to the default procedure.
      DetachState<Edit>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(hwnd, wParam);
    case WM_SETTEXT: {
      const std::u16string text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
      // Compared before the assignment: setting the same text again sends no notifications.
      const bool changed = text != e->text;
      e->text = text;
      e->anchor = e->caret = 0;
      e->first_line = e->x_offset = 0;
      ForgetUndo(e);
      if (changed) TextChanged(hwnd, e, true);
      else UpdateBars(hwnd, e);
      // TextChanged may just have set modified, so it is cleared afterwards; text set by message
      // does not count as a modification.
      e->modified = false;
      DefWindowProcW(hwnd, message, wParam, lParam);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      // wParam counts the terminator: 5 copies at most 4 characters and a 0.
      const size_t n = std::min(static_cast<size_t>(wParam) - 1, e->text.size());
      std::copy_n(e->text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(*e));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(*e));
      return MAKELPARAM(static_cast<int>(SelStart(*e)), static_cast<int>(SelEnd(*e)));
    case EM_SETSEL: {
      // Narrowed to 32 bits first, so a -1 passed as 0xFFFFFFFF is still negative. 0 and -1
      // together select everything, with the caret at the end. start may lie after end, since
      // SelStart and SelEnd sort them. The view does not move; EM_SCROLLCARET does that.
      const auto start = static_cast<intptr_t>(static_cast<int32_t>(wParam));
      const auto end = static_cast<intptr_t>(static_cast<int32_t>(lParam));
      const size_t n = e->text.size();
      if (start < 0) {
        e->anchor = e->caret;  // -1: no selection, the caret stays
      } else {
        e->anchor = std::min(static_cast<size_t>(start), n);
        e->caret = end < 0 ? n : std::min(static_cast<size_t>(end), n);
      }
      e->typing = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL: {
      ReplaceAsChange(hwnd, e, lParam ? reinterpret_cast<const char16_t*>(lParam) : u"", wParam != 0);
      return 0;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LineStarts(e->text).size());
    case EM_LINEINDEX: {
      const std::vector<size_t> starts = LineStarts(e->text);
      const auto line = static_cast<int32_t>(wParam);
      if (line < 0) return static_cast<LRESULT>(starts[LineOf(starts, e->caret)]);
      return static_cast<size_t>(line) < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINELENGTH: {
      const std::vector<size_t> starts = LineStarts(e->text);
      const auto index = static_cast<int32_t>(wParam);
      const size_t at = index < 0 ? e->caret : std::min(static_cast<size_t>(index), e->text.size());
      return static_cast<LRESULT>(LineLength(e->text, starts, LineOf(starts, at)));
    }
    case EM_GETLINE: return GetLine(*e, wParam, reinterpret_cast<char16_t*>(lParam));
    // Text already in the field is not cut.
    case EM_LIMITTEXT: e->limit = wParam == 0 ? kDefaultLimit : static_cast<size_t>(wParam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      // The style bit is the record of read-only; the checks read it afresh through StyleOf, so
      // the new setting holds from the next message on.
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: e->password = static_cast<char16_t>(wParam); InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_CHAR:
      if (!Command(hwnd, e, static_cast<char16_t>(wParam))) TypeChar(hwnd, e, static_cast<char16_t>(wParam));
      return 0;
    case WM_COPY: Copy(hwnd, *e); return 0;
    case WM_CUT:
      if (!(StyleOf(hwnd) & ES_READONLY) && Copy(hwnd, *e)) ReplaceAsChange(hwnd, e, u"", true);
      return 0;
    case WM_PASTE: Paste(hwnd, e); return 0;
    case WM_CLEAR:
      if (!(StyleOf(hwnd) & ES_READONLY)) ReplaceAsChange(hwnd, e, u"", true);
      return 0;
    case EM_UNDO:
    case WM_UNDO: return Undo(hwnd, e) ? TRUE : FALSE;
    case EM_CANUNDO: return e->can_undo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: ForgetUndo(e); return 0;
    case EM_GETPASSWORDCHAR: return e->password != 0 ? e->password : (StyleOf(hwnd) & ES_PASSWORD) ? u'*' : 0;
    case EM_SETMARGINS: {
      constexpr WORD kUseFontInfo = 0xFFFF;
      const WORD left = LOWORD(static_cast<uintptr_t>(lParam)), right = HIWORD(static_cast<uintptr_t>(lParam));
      // The marker value restores kMargin; a side whose flag is missing keeps its margin.
      if (wParam & EC_LEFTMARGIN) e->left_margin = left == kUseFontInfo ? kMargin : left;
      if (wParam & EC_RIGHTMARGIN) e->right_margin = right == kUseFontInfo ? kMargin : right;
      ScrollToCaret(hwnd, e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_GETMARGINS: return MAKELPARAM(e->left_margin, e->right_margin);
    case EM_LINEFROMCHAR: {
      const std::vector<size_t> starts = LineStarts(e->text);
      const auto index = static_cast<int32_t>(wParam);
      // A negative index means the start of the selection, where EM_LINEINDEX and EM_LINELENGTH
      // use the caret.
      const size_t at = index < 0 ? SelStart(*e) : std::min(static_cast<size_t>(index), e->text.size());
      return static_cast<LRESULT>(LineOf(starts, at));
    }
    case EM_POSFROMCHAR: {
      if (wParam > e->text.size()) return -1;
      const POINT p = PositionOf(hwnd, e, wParam);
      return MAKELPARAM(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
      size_t line = 0;
      const size_t index = IndexAt(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &line);
      return MAKELPARAM(static_cast<int>(index), static_cast<int>(line));
    }
    case EM_GETFIRSTVISIBLELINE: {
      if (Multiline(hwnd)) return e->first_line;
      // A single line answers the first character in view.
      FontDC fdc(hwnd, e->font);
      const std::u16string shown = Shown(hwnd, *e, e->text);
      // Counts the characters scrolled fully out: with 8-pixel characters and an offset of 20, two
      // have gone, and the third, partly in view, is the answer, index 2.
      size_t first = 0;
      while (first < shown.size() && TextWidth(fdc.dc(), shown.substr(0, first + 1)) <= e->x_offset) ++first;
      return static_cast<LRESULT>(first);
    }
    case EM_LINESCROLL: {
      if (!Multiline(hwnd)) return FALSE;
      FontDC fdc(hwnd, e->font);
      const int character = std::max(1, TextWidth(fdc.dc(), u"x"));
      ScrollBy(hwnd, e, static_cast<int>(lParam), static_cast<int>(static_cast<int32_t>(wParam)) * character);
      return TRUE;
    }
    case EM_SCROLL:
      if (!Multiline(hwnd)) return FALSE;
      return MAKELPARAM(ScrollCode(hwnd, e, true, static_cast<WORD>(wParam)), TRUE);
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // lParam names a scroll bar control; 0 means the field's own bars.
      if (lParam == 0) ScrollCode(hwnd, e, message == WM_VSCROLL, LOWORD(wParam));
      return 0;
    case WM_SIZE:
      // Rows and view width depend on the size, so the offsets and bars are worked out again.
      ScrollToCaret(hwnd, e);
      return 0;
    case WM_KEYDOWN: Key(hwnd, e, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      MoveCaret(e, IndexAt(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
      // The capture brings in moves from outside the window and also marks a drag in progress,
      // which WM_MOUSEMOVE tests for.
      SetCapture(hwnd);
      ScrollToCaret(hwnd, e);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        MoveCaret(e, IndexAt(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        ScrollToCaret(hwnd, e);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETFOCUS:
      e->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETFONT:
      e->font = static_cast<HFONT>(wParam);
      ScrollToCaret(hwnd, e);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return e->font;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  // Constructing the one static object below registers the class, so it happens during static
  // initialisation, without a call from elsewhere.
  Registration() { RegisterControlClass(kEditClass, EditProc, CS_DBLCLKS); }
} registration;

}  // namespace
}  // namespace platform::controls
