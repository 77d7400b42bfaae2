// Injected input: the raw event queue, its messages, key states and TranslateMessage.
#include "platform/input.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/window_position.h"
#include "controls/scroll_bar_parts.h"
#include "thread_queue.h"
#include "window_hooks.h"
#include "window_tree.h"

namespace platform {
namespace {

enum class Kind { kDown, kMove, kUp, kRightDown, kRightUp, kKeyDown, kKeyUp, kChar, kWheel };

// One injected event. Which fields count depends on kind: pt for stylus and wheel, vk for keys, ch
// for characters, notches for the wheel. Inject fills in time, so the value given by the callers
// is overwritten.
struct RawEvent {
  Kind kind;
  POINT pt;
  int vk;
  char16_t ch;
  int notches;
  DWORD time;
  // A key-down whose keyboard layout typed text: TranslateMessage types it.
  bool has_text = false;
  std::u16string text;
};

// The last key-down read from the queue with the text its layout typed, for
// TranslateMessage (which sees only the message).
struct TypedKey {
  bool valid = false;
  HWND hwnd = 0;
  WPARAM vk = 0;
  DWORD time = 0;
  std::u16string text;
};

// Everything here is guarded by lock. The two key tables differ while events wait: async_keys
// changes on injection, keys only when TakeInput removes the event, so a handler sees the keys as
// they were at its message.
struct InputState {
  std::mutex lock;
  std::deque<RawEvent> events;
  BYTE keys[256] = {};        // as the messages read so far left them
  BYTE async_keys[256] = {};  // as injected
  POINT stylus{0, 0};
  // The last press, for double taps.
  HWND last_down_window = 0;
  DWORD last_down_time = 0;
  POINT last_down_point{0, 0};
  bool last_down_valid = false;
  TypedKey typed;
};

// Never deleted, so code running during static destruction can still use the state and its mutex.
InputState& State() {
  static InputState* state = new InputState;
  return *state;
}

// Left and right variants of shift and control also move the generic key.
int GenericKey(int vk) {
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) return VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) return VK_CONTROL;
  return vk;
}

// Bit 0x80 says the key is down, bit 0x01 flips at each press. From 0x00 a press gives 0x81, the
// release 0x01, the next press 0x80 and its release 0x00. GetKeyState hands out the low bit, which
// is how TranslateMessage learns of caps lock.
void PressKey(BYTE* keys, int vk, bool down) {
  vk &= 0xFF;
  if (down) {
    keys[vk] = static_cast<BYTE>((keys[vk] ^ 0x01) | 0x80);
  } else {
    keys[vk] = static_cast<BYTE>(keys[vk] & ~0x80);
  }
  const int generic = GenericKey(vk);
  // Goes one level deep at most, because GenericKey maps the generic keys to themselves.
  if (generic != vk) PressKey(keys, generic, down);
}

// The async keys and the queue change under one lock, so no reader sees one without the other. The
// queues are woken after the lock is released, so a woken thread can enter TakeInput at once.
void Inject(RawEvent e) {
  e.time = GetTickCount();
  {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (e.kind == Kind::kKeyDown || e.kind == Kind::kKeyUp) {
      PressKey(s.async_keys, e.vk, e.kind == Kind::kKeyDown);
    }
    if (e.kind == Kind::kDown || e.kind == Kind::kUp) {
      PressKey(s.async_keys, VK_LBUTTON, e.kind == Kind::kDown);
    }
    s.events.push_back(e);
  }
  WakeAllQueues();
}

LPARAM PackPoint(POINT p) { return MAKELPARAM(p.x, p.y); }

WPARAM MouseFlags(const BYTE* keys, bool left_down, bool right_down) {
  WPARAM f = 0;
  if (left_down) f |= MK_LBUTTON;
  if (right_down) f |= MK_RBUTTON;
  if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// The window a stylus event at p reaches now, or 0 when it is dropped.
HWND StylusTarget(POINT p, bool* from_capture) {
  *from_capture = false;
  // A capture takes the event wherever it lands, ahead of the hit test and the disabled checks.
  if (HWND capture = GetCapture()) {
    *from_capture = true;
    return capture;
  }
  HWND hit = HitTest(p);
  if (hit == 0) return 0;
  TreeGuard guard(TreeLock());
  WindowPtr w = GetWindowObject(hit);
  WindowPtr top = TopLevelOf(w);
  // A disabled top-level window swallows the event. A disabled child merely passes it up, parent
  // by parent, until an enabled window or a non-child is reached.
  if (!top || (top->style & WS_DISABLED)) return 0;  // e.g. the owner of a modal dialog
  while (w && (w->style & WS_DISABLED) && w->is_child()) w = GetWindowObject(w->parent);
  return w ? w->hwnd : 0;
}

HWND KeyTarget() {
  if (HWND f = GetFocus()) return f;
  return GetActiveWindow();
}

bool ClassWantsDoubleTaps(HWND hwnd) {
  WindowPtr w = GetWindowObject(hwnd);
  return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

bool WithinDoubleTap(const InputState& s, HWND hwnd, const RawEvent& e) {
  if (!s.last_down_valid || s.last_down_window != hwnd) return false;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 the gap is
  // 0x20, or 32 ms.
  const DWORD gap = e.time - s.last_down_time;
  const int dx = std::abs(e.pt.x - s.last_down_point.x);
  const int dy = std::abs(e.pt.y - s.last_down_point.y);
  return gap <= kDoubleTapMs && dx <= kDoubleTapPixels && dy <= kDoubleTapPixels;
}

}  // namespace

namespace wm {

POINT StylusPosition() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.stylus;
}

// Turns the oldest raw event into a message for the calling thread. The event is copied first and
// popped only once the target, thread and filter are settled, so a refusal or a peek leaves a
// deliverable event in place. False means there is nothing for this caller now, not that the queue
// is empty.
bool TakeInput(DWORD thread, const MessageFilter& filter, bool remove, MSG* out) {
  InputState& s = State();
  while (true) {
    RawEvent e;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.events.empty()) return false;
      e = s.events.front();
    }
    // A window of 0 marks an event without a taker; the branches below break early and leave it
    // so.
    MSG m{0, 0, 0, 0, e.time, e.pt};
    HWND activate = 0;
    bool double_tap = false;
    switch (e.kind) {
      case Kind::kDown:
      case Kind::kMove:
      case Kind::kUp:
      case Kind::kRightDown:
      case Kind::kRightUp: {
        bool from_capture = false;
        m.hwnd = StylusTarget(e.pt, &from_capture);
        if (m.hwnd == 0) break;
        POINT local = e.pt;
        ScreenToClient(m.hwnd, &local);
        m.lParam = PackPoint(local);
        bool left, right;
        {
          std::lock_guard<std::mutex> guard(s.lock);
          left = (s.keys[VK_LBUTTON] & 0x80) != 0;
          right = (s.keys[VK_RBUTTON] & 0x80) != 0;
          double_tap = e.kind == Kind::kDown && ClassWantsDoubleTaps(m.hwnd) &&
                       WithinDoubleTap(s, m.hwnd, e);
          // The keys still show the state before this event, so a press adds its own button here
          // and a release leaves its own out.
          m.wParam = MouseFlags(s.keys, e.kind == Kind::kDown || (e.kind == Kind::kMove && left),
                                e.kind == Kind::kRightDown || (e.kind != Kind::kRightUp && right));
        }
        switch (e.kind) {
          case Kind::kDown: m.message = double_tap ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN; break;
          case Kind::kMove: m.message = WM_MOUSEMOVE; break;
          case Kind::kUp: m.message = WM_LBUTTONUP; break;
          case Kind::kRightDown: m.message = WM_RBUTTONDOWN; break;
          default: m.message = WM_RBUTTONUP; break;
        }
        // On a scroll bar the message changes kind: wParam becomes the hit code and lParam goes
        // back to screen coordinates, replacing the client ones set above. A captured press skips
        // this and stays a client message.
        if (e.kind == Kind::kDown && !from_capture) {
          // A press on the window's own scroll bar is the frame's, not the client's.
          const int hit = scrollbars::WindowBarHit(m.hwnd, e.pt);
          if (hit != HTNOWHERE) {
            m.message = WM_NCLBUTTONDOWN;
            m.wParam = static_cast<WPARAM>(hit);
            m.lParam = PackPoint(e.pt);
          }
        }
        // Only noted here and carried out after the event is removed, so a peek never activates a
        // window.
        if ((e.kind == Kind::kDown || e.kind == Kind::kRightDown) && !from_capture) {
          WindowPtr top = TopLevelOf(GetWindowObject(m.hwnd));
          if (top && top->hwnd != GetActiveWindow() && !(top->ex_style & WS_EX_NOACTIVATE))
            activate = top->hwnd;
        }
        break;
      }
      case Kind::kKeyDown:
      case Kind::kKeyUp: {
        m.hwnd = KeyTarget();
        if (m.hwnd == 0) break;
        bool was_down, alt;
        {
          std::lock_guard<std::mutex> guard(s.lock);
          // Read before this event is applied, so a key-down for a key already down is recognised
          // as a repeat.
          was_down = (s.keys[e.vk & 0xFF] & 0x80) != 0;
          // Alt counts for its own press and release too, though its press is not yet in the table
          // and so would be missed.
          alt = (s.keys[VK_MENU] & 0x80) != 0 || e.vk == VK_MENU;
        }
        const bool down = e.kind == Kind::kKeyDown;
        m.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = static_cast<WPARAM>(e.vk);
        // Bit 29 is alt, bit 30 the key was down before, bit 31 a release. A first press gives 1,
        // its repeat 0x40000001 and the release 0xC0000001.
        uint32_t l = 1;  // repeat count
        if (alt) l |= 1u << 29;
        if (was_down || !down) l |= 1u << 30;
        if (!down) l |= 1u << 31;
        // Going through int32_t carries the sign of a release along where LPARAM is wider than 32
        // bits.
        m.lParam = static_cast<LPARAM>(static_cast<int32_t>(l));
        break;
      }
      case Kind::kChar:
        m.hwnd = KeyTarget();
        m.message = WM_CHAR;
        m.wParam = e.ch;
        m.lParam = 1;
        break;
      case Kind::kWheel: {
        // The focus window gets the wheel wherever the pointer is; the window at the point is
        // asked only when nothing has the focus. Unlike stylus messages, lParam keeps screen
        // coordinates.
        m.hwnd = GetFocus();
        if (m.hwnd == 0) {
          bool from_capture = false;
          m.hwnd = StylusTarget(e.pt, &from_capture);
        }
        m.message = WM_MOUSEWHEEL;
        std::lock_guard<std::mutex> guard(s.lock);
        // Keys and buttons go in the low word, the signed distance in the high word: with a
        // WHEEL_DELTA of 120, -1 notch is stored as 0xFF88.
        m.wParam = MAKEWPARAM(static_cast<int>(MouseFlags(s.keys, (s.keys[VK_LBUTTON] & 0x80) != 0,
                                                          (s.keys[VK_RBUTTON] & 0x80) != 0)),
                              e.notches * WHEEL_DELTA);
        m.lParam = PackPoint(e.pt);
        break;
      }
    }
    // Tested before thread and filter, because an event without a window belongs to no thread and
    // would hold up those behind it. This removal happens on a peek as well.
    if (m.hwnd == 0) {
      // Nobody takes it: it is gone, as on the device.
      std::lock_guard<std::mutex> guard(s.lock);
      if (!s.events.empty()) s.events.pop_front();
      continue;
    }
    // An event for another thread stays at the front, and later events wait behind it even if they
    // are for this caller. That keeps input in order across threads; a filter that does not match
    // has the same effect.
    if (WindowThread(m.hwnd) != thread) return false;
    if (!filter.Passes(m.message) || !PassesWindowFilter(m.hwnd, filter.hwnd)) return false;
    *out = m;
    if (!remove) return true;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      // The lock was free since the event was copied, and ResetInput may have emptied the queue in
      // between. Popping and updating the keys under one lock keeps GetKeyState in step with the
      // messages read.
      if (!s.events.empty()) s.events.pop_front();
      switch (e.kind) {
        case Kind::kDown:
          PressKey(s.keys, VK_LBUTTON, true);
          s.last_down_valid = !double_tap;  // a third tap starts again
          s.last_down_window = m.hwnd;
          s.last_down_time = e.time;
          s.last_down_point = e.pt;
          s.stylus = e.pt;
          break;
        case Kind::kUp: PressKey(s.keys, VK_LBUTTON, false); s.stylus = e.pt; break;
        case Kind::kRightDown: PressKey(s.keys, VK_RBUTTON, true); s.stylus = e.pt; break;
        case Kind::kRightUp: PressKey(s.keys, VK_RBUTTON, false); s.stylus = e.pt; break;
        case Kind::kMove: s.stylus = e.pt; break;
        case Kind::kKeyDown:
          PressKey(s.keys, e.vk, true);
          // Replaced at each key-down, also one without text, so text from an earlier key cannot
          // be taken for this one.
          s.typed = TypedKey{e.has_text, m.hwnd, m.wParam, m.time, e.text};
          break;
        case Kind::kKeyUp: PressKey(s.keys, e.vk, false); break;
        default: break;
      }
    }
    // Runs with the event already removed and the lock released: the activation can read key
    // states or take input without blocking on this mutex or meeting the same press again.
    if (activate) {
      ActivateByTap(activate);
      // The activation may have destroyed or moved the target: tell what was tapped anyway.
      if (!IsWindow(out->hwnd)) return false;
    }
    return true;
  }
}

}  // namespace wm

void InjectStylusDown(int x, int y) { Inject(RawEvent{Kind::kDown, {x, y}, 0, 0, 0, 0, false, {}}); }
void InjectStylusMove(int x, int y) { Inject(RawEvent{Kind::kMove, {x, y}, 0, 0, 0, 0, false, {}}); }
void InjectStylusUp(int x, int y) { Inject(RawEvent{Kind::kUp, {x, y}, 0, 0, 0, 0, false, {}}); }
void InjectTap(int x, int y) {
  InjectStylusDown(x, y);
  InjectStylusUp(x, y);
}
void InjectRightDown(int x, int y) { Inject(RawEvent{Kind::kRightDown, {x, y}, 0, 0, 0, 0, false, {}}); }
void InjectRightUp(int x, int y) { Inject(RawEvent{Kind::kRightUp, {x, y}, 0, 0, 0, 0, false, {}}); }
void InjectKeyDown(int vk) { Inject(RawEvent{Kind::kKeyDown, {0, 0}, vk & 0xFF, 0, 0, 0, false, {}}); }
// Text given here decides what is typed, even when empty: TranslateMessage then posts nothing. The
// overload without text leaves the choice to TranslateMessage's own key table.
void InjectKeyDown(int vk, const std::u16string& text) {
  Inject(RawEvent{Kind::kKeyDown, {0, 0}, vk & 0xFF, 0, 0, 0, true, text});
}
void InjectKeyUp(int vk) { Inject(RawEvent{Kind::kKeyUp, {0, 0}, vk & 0xFF, 0, 0, 0, false, {}}); }
void InjectKey(int vk) {
  InjectKeyDown(vk);
  InjectKeyUp(vk);
}
void InjectChar(char16_t ch) { Inject(RawEvent{Kind::kChar, {0, 0}, 0, ch, 0, 0, false, {}}); }
void InjectWheel(int x, int y, int notches) { Inject(RawEvent{Kind::kWheel, {x, y}, 0, 0, notches, 0, false, {}}); }

// Runs until no message is left and returns how many were dispatched; a quit message is not
// counted.
int PumpMessages() {
  // A window that never validates its update region would keep this busy for ever.
  constexpr int kMaxMessages = 1000000;
  MSG m;
  int count = 0;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit was taken off the queue by the read above, so it is posted again for an outer
      // loop to find.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    if (++count >= kMaxMessages) {
      std::fprintf(stderr, "PumpMessages: still busy after %d messages\n", count);
      std::abort();
    }
  }
  return count;
}

// Clears the toggle bits along with the down bits, so caps lock is off afterwards too. Events not
// yet read are dropped.
void ResetInput() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.events.clear();
  for (BYTE& k : s.keys) k = 0;
  for (BYTE& k : s.async_keys) k = 0;
  s.last_down_valid = false;
  s.stylus = POINT{0, 0};
  s.typed = TypedKey{};
}

namespace wm {

// Window, key and time must all match the last key-down read; a message made up by a program or
// kept from earlier normally fails this and is translated from the key table.
bool TypedTextOf(const MSG& msg, std::u16string* text) {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  const TypedKey& t = s.typed;
  if (!t.valid || t.hwnd != msg.hwnd || t.vk != msg.wParam || t.time != msg.time) return false;
  *text = t.text;
  return true;
}

}  // namespace wm

}  // namespace platform

SHORT GetKeyState(int vk) {
  platform::InputState& s = platform::State();
  std::lock_guard<std::mutex> guard(s.lock);
  const BYTE k = s.keys[vk & 0xFF];
  // A key that is down gives 0xFF80, which is negative as a SHORT, so callers can test for < 0;
  // the toggle stays in bit 0.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = platform::wm::StylusPosition();
  return TRUE;
}

// Answers from the keys as injected, so it can be ahead of GetKeyState while events wait in the
// queue.
SHORT GetAsyncKeyState(int vk) {
  platform::InputState& s = platform::State();
  std::lock_guard<std::mutex> guard(s.lock);
  const BYTE k = s.async_keys[vk & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Posts the characters to the queue of the window's thread, ahead of what already waits, so they
// are read before the next key. Text typed by the layout comes first; without it a small table of
// letters, digits and control keys decides.
BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const DWORD thread = platform::wm::WindowThread(msg->hwnd);
  std::shared_ptr<platform::ThreadQueue> q = platform::QueueOf(thread);
  if (!q) return FALSE;
  const UINT char_message = msg->message == WM_SYSKEYDOWN ? 0x0106u : WM_CHAR;
  std::u16string typed;
  if (platform::wm::TypedTextOf(*msg, &typed)) {
    // Posted each at the front: the last first, so they are read in order.
    for (auto it = typed.rbegin(); it != typed.rend(); ++it)
      q->PostNext(MSG{msg->hwnd, char_message, static_cast<WPARAM>(*it), msg->lParam, msg->time, msg->pt});
    return typed.empty() ? FALSE : TRUE;
  }
  const int vk = static_cast<int>(msg->wParam & 0xFF);
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  char16_t ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and caps lock cancel each other: 'A' is 65 and stays so with just one of them, while
    // with both or neither it becomes 97, 'a'.
    ch = static_cast<char16_t>((shift != caps) ? vk : vk + 32);
  } else if (vk >= '0' && vk <= '9') {
    ch = static_cast<char16_t>(vk);
  } else if (vk >= 0x60 && vk <= 0x69) {  // the number pad
    // Key 0x65 gives '0' + 5, the character '5'.
    ch = static_cast<char16_t>('0' + vk - 0x60);
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE) {
    ch = static_cast<char16_t>(vk == VK_RETURN ? u'\r' : vk);
  }
  // Keys without a character, such as the arrows, end here and post nothing.
  if (ch == 0) return FALSE;
  q->PostNext(MSG{msg->hwnd, char_message, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt});
  return TRUE;
}
