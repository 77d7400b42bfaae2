// STATIC: text labels (left, centred, right, without wrapping), bitmaps and icons.
#include "control_support.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/object.h"
#include "platform/icons.h"
#include "platform/painting.h"

namespace platform::controls {
namespace {

// Shows a label, bitmap or icon, chosen by the style's type bits, and keeps its font and image
// handles in a state attached at WM_NCCREATE. StaticProc changes that state and invalidates the
// window; Paint then fills the background and draws the kind of content the style asks for. The
// image on show is held apart from the one loaded from the title, because only the loaded one
// belongs to the control. Messages that find no state go to DefWindowProcW.
struct Static {
  HFONT font = 0;
  HBITMAP image = 0;
  HBITMAP loaded = 0;  // the title's bitmap, deleted with the control
  HICON icon = 0;
  HICON loaded_icon = 0;  // the title's icon, destroyed with the control
};

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// The buffer has one more character than the text for the terminator GetWindowTextW writes, and
// resize then cuts it off.
std::u16string TextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// A bitmap static's title names its bitmap: 0xFFFF and an id, "#id", or a name.
HBITMAP LoadTitleBitmap(HINSTANCE module, const char16_t* title) {
  if (title == nullptr || title[0] == 0) return 0;
  // After the 0xFFFF marker the next character is the resource id itself, not text.
  if (title[0] == u'\xFFFF') return LoadBitmapW(module, MAKEINTRESOURCEW(title[1]));
  return LoadBitmapW(module, title);
}

// An icon static's title names its icon the same ways.
HICON LoadTitleIcon(HINSTANCE module, const char16_t* title) {
  if (title == nullptr || title[0] == 0) return 0;
  if (title[0] == u'\xFFFF') return LoadIconW(module, MAKEINTRESOURCEW(title[1]));
  if (title[0] == u'#') {
    int id = 0;
    // Reading stops at the first non-digit or once the id passes 0xFFFF, so a long run of digits
    // cannot overflow the int. "#12ab" gives 12; "#65536" and "#abc" load nothing.
    for (const char16_t* c = title + 1; *c >= u'0' && *c <= u'9' && id <= 0xFFFF; ++c) id = id * 10 + (*c - u'0');
    return id > 0 && id <= 0xFFFF ? LoadIconW(module, MAKEINTRESOURCEW(id)) : 0;
  }
  return LoadIconW(module, title);
}

void PaintIcon(HWND hwnd, HDC dc, const RECT& client, HICON icon) {
  SIZE size{0, 0};
  if (!IconSize(icon, &size)) return;
  int x = 0, y = 0;
  if (StyleOf(hwnd) & SS_CENTERIMAGE) {
    // An icon of 32 in a client width of 48 starts at 8; in a width of 20 it starts at -6 and
    // loses both edges.
    x = (client.right - size.cx) / 2;
    y = (client.bottom - size.cy) / 2;
  }
  DrawIcon(dc, x, y, icon);
}

// Words wrapped into lines no wider than width (a word wider than a line stands alone).
std::vector<std::u16string> Wrap(HDC dc, const std::u16string& text, int width) {
  std::vector<std::u16string> out;
  for (const std::u16string& paragraph : SplitLines(text)) {
    std::u16string line;
    size_t i = 0;
    // An empty paragraph still yields a line, so blank lines in the text keep their height.
    if (paragraph.empty()) out.emplace_back();
    while (i < paragraph.size()) {
      size_t j = paragraph.find(u' ', i);
      if (j == std::u16string::npos) j = paragraph.size();
      const std::u16string word = paragraph.substr(i, j - i);
      // Words join the line one at a time and the whole candidate is measured. Spaces at the start
      // of a paragraph vanish, because an empty word leaves the line empty, while double spaces
      // between words stay.
      const std::u16string candidate = line.empty() ? word : line + u' ' + word;
      // The test for an empty line lets a word wider than the control through; otherwise an empty
      // line would be pushed before it.
      if (!line.empty() && TextWidth(dc, candidate) > width) {
        out.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      i = j + 1;
    }
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

void PaintImage(HWND hwnd, HDC dc, const RECT& client, HBITMAP image) {
  BITMAP bm{};
  // GetObjectW both supplies the size to copy and turns away a handle that is no longer a bitmap.
  if (image == 0 || GetObjectW(image, sizeof(bm), &bm) == 0) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, image);
  int x = 0, y = 0;
  if (StyleOf(hwnd) & SS_CENTERIMAGE) {
    x = (client.right - bm.bmWidth) / 2;
    y = (client.bottom - bm.bmHeight) / 2;
  }
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
  // The bitmap is selected out before its DC is deleted, so it is free to be selected again at the
  // next paint or deleted.
  SelectObject(source, old);
  DeleteDC(source);
}

void Paint(HWND hwnd, HDC dc) {
  Static* s = StateOf<Static>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = ControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  // The whole client area is filled here because WM_ERASEBKGND is answered with 1 and does no
  // erasing. That is also why the messages below invalidate with FALSE.
  FillRect(dc, &client, brush);
  const DWORD type = TypeOf(hwnd);
  if (type == SS_BITMAP) {
    PaintImage(hwnd, dc, client, s->image);
    return;
  }
  if (type == SS_ICON) {
    PaintIcon(hwnd, dc, client, s->icon);
    return;
  }
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  const int align = type == SS_CENTER ? 1 : type == SS_RIGHT ? 2 : 0;
  const std::u16string text = TextOf(hwnd);
  const int h = LineHeight(dc);
  std::vector<std::u16string> lines =
      type == SS_LEFTNOWORDWRAP || type > SS_RIGHT ? SplitLines(text) : Wrap(dc, text, client.right);
  // Vertical centring applies to a single line, counted after wrapping; then the line's rectangle
  // is the whole client area. A longer text starts at the top and moves down by h per line.
  const bool centre = (StyleOf(hwnd) & SS_CENTERIMAGE) && lines.size() == 1;
  RECT line{client.left, client.top, client.right, client.top + h};
  if (centre) line = client;
  for (const std::u16string& l : lines) {
    DrawLine(dc, line, l, align, centre);
    OffsetRect(&line, 0, h);
  }
  SelectObject(dc, old);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    Static* s = AttachState<Static>(hwnd);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
    // loaded remembers what must be deleted, while image may later be replaced by STM_SETIMAGE.
    if (type == SS_BITMAP) s->image = s->loaded = LoadTitleBitmap(cs->hInstance, cs->lpszName);
    if (type == SS_ICON) s->icon = s->loaded_icon = LoadTitleIcon(cs->hInstance, cs->lpszName);
  }
  Static* s = StateOf<Static>(hwnd);
  if (s == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      // The handles are kept in the state, so they are released before DetachState; s is not used
      // after that.
      if (s->loaded != 0) DeleteObject(s->loaded);
      if (s->loaded_icon != 0) DestroyIcon(s->loaded_icon);
      DetachState<Static>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: {
      const HICON old = s->icon;
      s->icon = static_cast<HICON>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      // The previous handle goes back to the caller. If it was the title's icon, loaded_icon still
      // holds it and WM_NCDESTROY destroys it.
      return old;
    }
    case STM_GETICON: return s->icon;
    case STM_SETIMAGE: {
      // Icons take one path whichever message sets them; note that the handle moves from lParam to
      // wParam.
      if (wParam == IMAGE_ICON_TYPE) return SendMessageW(hwnd, STM_SETICON, static_cast<WPARAM>(lParam), 0);
      const HBITMAP old = s->image;
      s->image = static_cast<HBITMAP>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case STM_GETIMAGE: return wParam == IMAGE_ICON_TYPE ? s->icon : s->image;
    case WM_LBUTTONUP:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_SETTEXT: {
      // The default procedure handles the new text first, and its result is returned whatever the
      // style.
      const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      if (TypeOf(hwnd) == SS_BITMAP) {
        // A new title names a new bitmap, from the module that made the control; the
        // one loaded for the old title goes (a bitmap set by STM_SETIMAGE is the
        // caller's and stays theirs).
        const auto module = static_cast<HINSTANCE>(GetWindowLongW(hwnd, GWL_HINSTANCE));
        const HBITMAP loaded = LoadTitleBitmap(module, reinterpret_cast<const char16_t*>(lParam));
        if (s->loaded != 0) DeleteObject(s->loaded);
        s->image = s->loaded = loaded;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return s->font;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  // The constructor registers the class during static initialisation, so linking this file in is
  // enough and no call is needed.
  Registration() { RegisterControlClass(kStaticClass, StaticProc, 0); }
} registration;

}  // namespace
}  // namespace platform::controls
