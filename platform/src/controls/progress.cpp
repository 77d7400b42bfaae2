// The progress bar control.
#include <algorithm>

#include "controls/control_state.h"
#include "platform/gdi.h"
#include "platform/painting.h"
#include "platform/status_bar.h"

namespace platform {
namespace {

struct Progress {
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;
};

// Sets the position, kept inside the range; answers the previous one.
LRESULT MoveTo(HWND hwnd, Progress& bar, int64_t position) {
  int previous = bar.position;
  // position arrives as 64 bits, so adding a delta or a step cannot overflow before the result is
  // brought into the range.
  bar.position = static_cast<int>(std::clamp<int64_t>(position, bar.low, bar.high));
  if (bar.position != previous) InvalidateRect(hwnd, nullptr, TRUE);
  return previous;
}

void Paint(HWND hwnd, const Progress& bar) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT done = client;
  int span = bar.high - bar.low;
  // The filled part is proportional: range 0 to 200, position 50 and width 300 give 300 * 50 / 200
  // = 75 pixels. The product is taken in 64 bits, as it can exceed an int. Equal bounds skip the
  // division and fill the whole width.
  if (span > 0)
    done.right = client.left + static_cast<LONG>(static_cast<int64_t>(client.right - client.left) *
                                                 (bar.position - bar.low) / span);
  FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  EndPaint(hwnd, &ps);
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<Progress>(hwnd);
  Progress* bar = StateOf<Progress>(hwnd);
  if (bar == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      DetachState<Progress>(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *bar);
      return 0;
    case PBM_SETRANGE: {
      LRESULT previous = MAKELPARAM(bar->low, bar->high);
      bar->low = LOWORD(lParam);
      bar->high = HIWORD(lParam);
      // Moving to the present position pulls it inside the new range: 80 becomes 50 when the range
      // turns into 0 to 50.
      MoveTo(hwnd, *bar, bar->position);
      return previous;
    }
    case PBM_SETRANGE32: {
      LRESULT previous = MAKELPARAM(bar->low, bar->high);
      bar->low = static_cast<int>(wParam);
      // high is raised to low when lParam is smaller, because the clamp in MoveTo needs its bounds
      // in order.
      bar->high = std::max(bar->low, static_cast<int>(lParam));
      MoveTo(hwnd, *bar, bar->position);
      return previous;
    }
    case PBM_GETRANGE:
      return wParam ? bar->low : bar->high;
    case PBM_SETPOS:
      return MoveTo(hwnd, *bar, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      // The delta is signed, so a negative one moves the bar back.
      return MoveTo(hwnd, *bar, static_cast<int64_t>(bar->position) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      int previous = bar->step;
      bar->step = static_cast<int>(wParam);
      return previous;
    }
    case PBM_STEPIT: {
      // Stepping past the end starts again from the bottom, as a looping bar does.
      int64_t next = static_cast<int64_t>(bar->position) + bar->step;
      // The excess over high is carried to the bottom: in 0 to 100, position 95 with step 10 gives
      // 105 and then 5. Landing exactly on high does not wrap. MoveTo still clamps, which covers a
      // step longer than the range.
      if (next > bar->high) next = bar->low + (next - bar->high);
      return MoveTo(hwnd, *bar, next);
    }
    case PBM_GETPOS:
      return bar->position;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterProgressClass() { RegisterCommonControlClass(PROGRESS_CLASSW, ProgressProc); }

}  // namespace platform
