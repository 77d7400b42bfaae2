// EDIT: single-line and multi-line text fields with a selection.
#include <algorithm>

#include "control_support.h"
#include "platform/focus.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"

namespace platform::controls {
namespace {

constexpr size_t kDefaultLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;

struct Edit {
  std::u16string text;
  size_t anchor = 0;  // the selection runs from anchor to caret
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  char16_t password = 0;
  HFONT font = 0;
};

size_t SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }

// Marks the text changed, redraws and tells the parent.
void TextChanged(HWND hwnd, Edit* e, bool notify) {
  e->modified = true;
  InvalidateRect(hwnd, nullptr, FALSE);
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
  if (kept + insert.size() > e->limit) {
    insert.resize(e->limit > kept ? e->limit - kept : 0);
    Notify(hwnd, EN_MAXTEXT);
  }
  if (insert.empty() && start == end) return false;
  e->text.replace(start, end - start, insert);
  e->anchor = e->caret = start + insert.size();
  return true;
}

// Where each line starts; lines end at "\r\n" or "\n".
std::vector<size_t> LineStarts(const std::u16string& text) {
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
  bool changed = false;
  if (c == u'\b') {
    if (SelStart(*e) == SelEnd(*e) && e->caret > 0) {
      size_t back = 1;
      if (e->caret >= 2 && e->text[e->caret - 1] == u'\n' && e->text[e->caret - 2] == u'\r') back = 2;
      e->anchor = e->caret - back;
    }
    changed = ReplaceSelection(hwnd, e, u"");
  } else if (c == u'\r' || c == u'\n') {
    if (Multiline(hwnd)) changed = ReplaceSelection(hwnd, e, u"\r\n");
  } else if (c >= 0x20 || (c == u'\t' && Multiline(hwnd))) {
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    changed = ReplaceSelection(hwnd, e, std::u16string(1, Filtered(hwnd, c)));
  }
  if (changed) TextChanged(hwnd, e, true);
}

void MoveCaret(Edit* e, size_t to, bool extend) {
  e->caret = to;
  if (!extend) e->anchor = to;
}

void Key(HWND hwnd, Edit* e, int vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const std::vector<size_t> starts = LineStarts(e->text);
  const size_t line = LineOf(starts, e->caret);
  switch (vk) {
    case VK_LEFT:
      if (e->caret > 0) {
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
      const size_t column = std::min(e->caret - starts[line], LineLength(e->text, starts, target));
      MoveCaret(e, starts[target] + column, shift);
      break;
    }
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (SelStart(*e) == SelEnd(*e) && e->caret < e->text.size()) {
        size_t step = e->text[e->caret] == u'\r' && e->caret + 1 < e->text.size() && e->text[e->caret + 1] == u'\n' ? 2 : 1;
        e->anchor = e->caret + step;
      }
      if (ReplaceSelection(hwnd, e, u"")) TextChanged(hwnd, e, true);
      return;
    default: return;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

std::u16string Shown(HWND hwnd, const Edit& e, const std::u16string& line) {
  if (e.password == 0 && !(StyleOf(hwnd) & ES_PASSWORD)) return line;
  return std::u16string(line.size(), e.password ? e.password : u'*');
}

void Paint(HWND hwnd, HDC dc) {
  Edit* e = StateOf<Edit>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const bool read_only = (StyleOf(hwnd) & ES_READONLY) || !IsWindowEnabled(hwnd);
  HBRUSH brush = ControlBrush(hwnd, dc, read_only ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  HGDIOBJ old = SelectObject(dc, FontOr(e->font));
  const int h = LineHeight(dc);
  const std::vector<size_t> starts = LineStarts(e->text);
  const DWORD align_bits = StyleOf(hwnd) & 3;
  const int align = align_bits == ES_CENTER ? 1 : align_bits == ES_RIGHT ? 2 : 0;
  const bool show_selection = e->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
  int top = Multiline(hwnd) ? kMargin : (client.bottom - h) / 2;
  for (size_t l = 0; l < starts.size(); ++l) {
    const size_t length = LineLength(e->text, starts, l);
    const std::u16string text = Shown(hwnd, *e, e->text.substr(starts[l], length));
    RECT row{client.left + kMargin, top, client.right - kMargin, top + h};
    DrawLine(dc, row, text, align, false);
    const size_t a = std::max(SelStart(*e), starts[l]), b = std::min(SelEnd(*e), starts[l] + length);
    if (show_selection && a < b && align == 0) {
      const int x0 = row.left + TextWidth(dc, text.substr(0, a - starts[l]));
      const int x1 = row.left + TextWidth(dc, text.substr(0, b - starts[l]));
      const COLORREF fore = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      const std::u16string part = text.substr(a - starts[l], b - a);
      RECT box{x0, top, x1, top + h};
      ExtTextOutW(dc, x0, top, ETO_OPAQUE | ETO_CLIPPED, &box, part.c_str(), static_cast<UINT>(part.size()), nullptr);
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
    }
    if (e->focused && LineOf(starts, e->caret) == l && SelStart(*e) == SelEnd(*e) && align == 0) {
      const int x = row.left + TextWidth(dc, text.substr(0, e->caret - starts[l]));
      RECT caret{x, top, x + 1, top + h};
      FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    top += h;
  }
  SelectObject(dc, old);
}

// The text index nearest to a tap at (x, y) in client coordinates.
size_t IndexAt(HWND hwnd, Edit* e, int x, int y) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(e->font));
  const int h = LineHeight(dc);
  const std::vector<size_t> starts = LineStarts(e->text);
  size_t line = 0;
  if (Multiline(hwnd) && y > kMargin) line = std::min(static_cast<size_t>((y - kMargin) / h), starts.size() - 1);
  const size_t length = LineLength(e->text, starts, line);
  const std::u16string text = Shown(hwnd, *e, e->text.substr(starts[line], length));
  size_t column = 0;
  while (column < length && kMargin + TextWidth(dc, text.substr(0, column + 1)) <= x) ++column;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return starts[line] + column;
}

LRESULT DlgCode(HWND hwnd, WPARAM key) {
  LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (Multiline(hwnd) && (StyleOf(hwnd) & ES_WANTRETURN) && key == VK_RETURN) code |= DLGC_WANTALLKEYS;
  return code;
}

LRESULT GetLine(const Edit& e, WPARAM line, char16_t* buffer) {
  if (buffer == nullptr) return 0;
  const size_t capacity = buffer[0];  // the caller puts its capacity in the first unit
  const std::vector<size_t> starts = LineStarts(e.text);
  if (line >= starts.size()) return 0;
  const size_t n = std::min(capacity, LineLength(e.text, starts, line));
  std::copy_n(e.text.data() + starts[line], n, buffer);
  return static_cast<LRESULT>(n);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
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
      DetachState<Edit>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(hwnd, wParam);
    case WM_SETTEXT: {
      const std::u16string text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
      const bool changed = text != e->text;
      e->text = text;
      e->anchor = e->caret = 0;
      if (changed) TextChanged(hwnd, e, true);
      e->modified = false;
      DefWindowProcW(hwnd, message, wParam, lParam);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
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
      const auto start = static_cast<intptr_t>(static_cast<int32_t>(wParam));
      const auto end = static_cast<intptr_t>(static_cast<int32_t>(lParam));
      const size_t n = e->text.size();
      if (start < 0) {
        e->anchor = e->caret;  // -1: no selection, the caret stays
      } else {
        e->anchor = std::min(static_cast<size_t>(start), n);
        e->caret = end < 0 ? n : std::min(static_cast<size_t>(end), n);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL: {
      const std::u16string text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
      if (ReplaceSelection(hwnd, e, text)) TextChanged(hwnd, e, true);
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
    case EM_LIMITTEXT: e->limit = wParam == 0 ? kDefaultLimit : static_cast<size_t>(wParam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: e->password = static_cast<char16_t>(wParam); InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_CHAR: TypeChar(hwnd, e, static_cast<char16_t>(wParam)); return 0;
    case WM_KEYDOWN: Key(hwnd, e, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      MoveCaret(e, IndexAt(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        MoveCaret(e, IndexAt(hwnd, e, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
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
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return e->font;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  Registration() { RegisterControlClass(kEditClass, EditProc, CS_DBLCLKS); }
} registration;

}  // namespace
}  // namespace platform::controls
