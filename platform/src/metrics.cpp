/*
 * Gives the sizes of window parts and turns client rectangles into window rectangles. Both
 * GetSystemMetrics and FrameFor draw on the same constants, scaled to the screen, so the sizes a
 * program asks for agree with the frames worked out here.
 */
#include "platform/metrics.h"

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace platform {
namespace {

// Sizes at 96 dpi; the table at the screen's dpi scales them all except the 1-pixel
// borders.
constexpr int kScrollBar96 = 13;
constexpr int kCaption96 = 26;
constexpr int kMenu96 = 26;
constexpr int kIcon96 = 32;
constexpr int kSmallIcon96 = 16;
constexpr int kCursor96 = 32;
constexpr int kEdge96 = 2;
constexpr int kDialogFrame96 = 3;
constexpr int kSizingFrame96 = 4;
constexpr int kBorder = 1;

}  // namespace

// Edges add up on all four sides, then the caption adds to the top and the scroll bars to the
// right and bottom. At 96 dpi a sizing frame with a caption and a client edge has 4 + 2 = 6 on
// each side and 6 + 26 = 32 on top.
FrameInsets FrameFor(DWORD style, DWORD ex_style, bool with_scroll_bars) {
  int edge = 0;
  if (style & WS_THICKFRAME) {
    edge = ScaleToScreen(kSizingFrame96);
  } else if (style & WS_BORDER) {
    edge = kBorder;  // a caption (border and dialog frame) keeps the thin border
  } else if (style & WS_DLGFRAME) {
    edge = ScaleToScreen(kDialogFrame96);
  }
  if (ex_style & WS_EX_DLGMODALFRAME) edge += ScaleToScreen(kDialogFrame96);
  if (ex_style & WS_EX_CLIENTEDGE) edge += ScaleToScreen(kEdge96);
  if (ex_style & WS_EX_STATICEDGE) edge += kBorder;
  FrameInsets f{edge, edge, edge, edge};
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain non-zero test
  // would give a title bar to a window with only a border.
  if ((style & WS_CAPTION) == WS_CAPTION) f.top += ScaleToScreen(kCaption96);
  if (with_scroll_bars) {
    if (style & WS_VSCROLL) f.right += ScaleToScreen(kScrollBar96);
    if (style & WS_HSCROLL) f.bottom += ScaleToScreen(kScrollBar96);
  }
  return f;
}

}  // namespace platform

int GetSystemMetrics(int index) {
  using platform::ScaleToScreen;
  switch (index) {
    case SM_CXSCREEN: return platform::Screen().width;
    case SM_CYSCREEN: return platform::Screen().height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return ScaleToScreen(platform::kScrollBar96);
    case SM_CYCAPTION: return ScaleToScreen(platform::kCaption96);
    case SM_CXBORDER:
    case SM_CYBORDER: return platform::kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return ScaleToScreen(platform::kDialogFrame96);
    case SM_CXFRAME:
    case SM_CYFRAME: return ScaleToScreen(platform::kSizingFrame96);
    case SM_CXEDGE:
    case SM_CYEDGE: return ScaleToScreen(platform::kEdge96);
    case SM_CXICON:
    case SM_CYICON: return ScaleToScreen(platform::kIcon96);
    case SM_CXSMICON:
    case SM_CYSMICON: return ScaleToScreen(platform::kSmallIcon96);
    case SM_CXCURSOR:
    case SM_CYCURSOR: return ScaleToScreen(platform::kCursor96);
    case SM_CYMENU: return ScaleToScreen(platform::kMenu96);
    // The full-screen sizes come from the visible desktop, which may be smaller than the screen.
    case SM_CXFULLSCREEN: {
      const RECT d = platform::VisibleDesktopRect();
      return d.right - d.left;
    }
    case SM_CYFULLSCREEN: {
      const RECT d = platform::VisibleDesktopRect();
      return d.bottom - d.top;
    }
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return platform::kDoubleTapPixels;
  }
  // An index not handled above gives 0.
  return 0;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL /*menu: no window menus here*/,
                        DWORD ex_style) {
  if (rect == nullptr) return FALSE;
  // Scroll bars are left out, as in Win32: a caller that wants them adds their size itself. At 96
  // dpi, WS_CAPTION turns 0,0,100,50 into -1,-27,101,51.
  const platform::FrameInsets f = platform::FrameFor(style, ex_style, false);
  rect->left -= f.left;
  rect->top -= f.top;
  rect->right += f.right;
  rect->bottom += f.bottom;
  return TRUE;
}
