// The status bar control.
#include "platform/status_bar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_state.h"
#include "platform/gdi.h"
#include "platform/painting.h"
#include "platform/utf16.h"

namespace platform {
namespace {

// Shows a row of text parts along the bottom of its parent, and answers the messages that set or
// read their edges, text and flags. Each part stores just its right edge, and PartRect derives the
// left one from the part before, so painting, SB_GETRECT and invalidation agree on the geometry.
// The state is attached at WM_NCCREATE, which lets WM_CREATE already align the bar, and it is
// dropped at WM_NCDESTROY. A right edge of -1 means the part runs to the client's right edge.
struct Part {
  int right = -1;
  std::u16string text;
  WPARAM flags = 0;
};

// The list starts with one part and SetParts refuses a count of zero, so there is at least one
// part to draw or address.
struct StatusBar {
  std::vector<Part> parts = std::vector<Part>(1);
  int min_height = 0;
  bool simple = false;
};

// The natural height: a line of text and the vertical borders.
constexpr int kStatusTextHeight = 16;

// The caller must pass an i below parts.size(). With edges 50 and -1, part 0 ends at 50, and part
// 1 starts at 50 plus the gap and ends at the client's right edge.
RECT PartRect(HWND hwnd, const StatusBar& bar, size_t i) {
  RECT client{};
  GetClientRect(hwnd, &client);
  int left = kStatusBorderHorizontal;
  if (i > 0) {
    int previous = bar.parts[i - 1].right;
    left = (previous < 0 ? client.right : previous) + kStatusBorderGap;
  }
  int right = bar.parts[i].right < 0 ? client.right : bar.parts[i].right;
  return RECT{left, kStatusBorderVertical, right, client.bottom - kStatusBorderVertical};
}

// Places the bar across the full width at the bottom of the parent's client area. min_height can
// raise the height above one line of text with its borders but not lower it.
void AlignToParent(HWND hwnd, const StatusBar& bar) {
  HWND parent = GetParent(hwnd);
  if (parent == 0 || (GetWindowLongW(hwnd, GWL_STYLE) & CCS_NOPARENTALIGN)) return;
  RECT client{};
  GetClientRect(parent, &client);
  int height = std::max(bar.min_height, kStatusTextHeight + 2 * kStatusBorderVertical);
  SetWindowPos(hwnd, 0, 0, client.bottom - height, client.right, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(HWND hwnd, const StatusBar& bar) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  // Text is drawn without a background of its own, so changes invalidate with TRUE to have the old
  // text erased first.
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < bar.parts.size(); ++i) {
    RECT r = PartRect(hwnd, bar, i);
    // The edge style comes from the part's flags: none, raised for SBT_POPOUT, otherwise sunken.
    if ((bar.parts[i].flags & SBT_NOBORDERS) == 0)
      DrawEdge(dc, &r, (bar.parts[i].flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
               BF_RECT);
    if ((bar.parts[i].flags & SBT_OWNERDRAW) == 0 && !bar.parts[i].text.empty()) {
      DrawLabel(dc, r, bar.parts[i].text);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT SetParts(HWND hwnd, StatusBar& bar, WPARAM count, const int* edges) {
  // A refused call leaves the bar as it was. The count is unsigned, so a negative number arrives
  // as a huge one and is refused too.
  if (count == 0 || count > kStatusBarMaxParts || edges == nullptr) return FALSE;
  // Parts that remain keep their text and flags, parts cut off lose them, and new ones start
  // empty.
  bar.parts.resize(count);
  for (size_t i = 0; i < count; ++i) bar.parts[i].right = edges[i];
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT StatusBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<StatusBar>(hwnd);
  StatusBar* bar = StateOf<StatusBar>(hwnd);
  if (bar == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Only the text messages use this: the low byte of wParam is the part, the next byte its flags.
  // 0x0102 means part 2 with flags 0x0100.
  size_t index = LOWORD(wParam) & 0xFF;
  switch (message) {
    case WM_NCDESTROY:
      // The state must not be touched after this, so the case returns at once.
      DetachState<StatusBar>(hwnd);
      return 0;
    case WM_CREATE:
      AlignToParent(hwnd, *bar);
      return 0;
    case WM_SIZE:
      return 0;
    case WM_PAINT:
      Paint(hwnd, *bar);
      return 0;
    case SB_SETPARTS:
      return SetParts(hwnd, *bar, wParam, reinterpret_cast<const int*>(lParam));
    case SB_GETPARTS: {
      int* edges = reinterpret_cast<int*>(lParam);
      // Copies no more edges than the caller asked for or the bar has. The return value is the
      // full count even with a null array, so a caller can ask for the size first.
      for (size_t i = 0; edges != nullptr && i < std::min<size_t>(wParam, bar->parts.size()); ++i)
        edges[i] = bar->parts[i].right;
      return static_cast<LRESULT>(bar->parts.size());
    }
    case SB_GETBORDERS: {
      int* borders = reinterpret_cast<int*>(lParam);
      if (borders == nullptr) return FALSE;
      borders[0] = kStatusBorderHorizontal;
      borders[1] = kStatusBorderVertical;
      borders[2] = kStatusBorderGap;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      // The new minimum takes effect at once, because AlignToParent works out the height again.
      bar->min_height = static_cast<int>(wParam);
      AlignToParent(hwnd, *bar);
      return 0;
    case SB_SIMPLE:
      bar->simple = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case SB_ISSIMPLE:
      return bar->simple;
    case SB_GETRECT:
      if (wParam >= bar->parts.size() || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = PartRect(hwnd, *bar, wParam);
      return TRUE;
    case SB_SETTEXTW: {
      if (index >= bar->parts.size()) return FALSE;
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      // A null pointer clears the text; assigning to a std::u16string copies it, so the caller's
      // buffer is not needed afterwards.
      bar->parts[index].text = text ? text : u"";
      bar->parts[index].flags = wParam & 0xFF00;
      RECT r = PartRect(hwnd, *bar, index);
      InvalidateRect(hwnd, &r, TRUE);
      return TRUE;
    }
    case SB_GETTEXTLENGTHW:
      if (index >= bar->parts.size()) return 0;
      // The length goes in the low word and the flags in the high word; SB_GETTEXTW returns the
      // same pair.
      return MAKELPARAM(bar->parts[index].text.size(), bar->parts[index].flags);
    case SB_GETTEXTW: {
      if (index >= bar->parts.size()) return 0;
      auto out = reinterpret_cast<LPWSTR>(lParam);
      // The caller's buffer is assumed large enough, as GETTEXTLENGTH tells it.
      if (out != nullptr) {
        std::copy(bar->parts[index].text.begin(), bar->parts[index].text.end(), out);
        out[bar->parts[index].text.size()] = 0;
      }
      return MAKELPARAM(bar->parts[index].text.size(), bar->parts[index].flags);
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStatusBarClass() { RegisterCommonControlClass(STATUSCLASSNAMEW, StatusBarProc); }

}  // namespace platform
