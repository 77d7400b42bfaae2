// The X11 backend: one window showing the screen surface, its input as injected input.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "display_wait.h"
#include "gdi/dc.h"
#include "gdi/surface.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "thread_queue.h"
#include "x11_keys.h"

namespace platform {
namespace {

// While messages keep coming, X events are still read this often.
constexpr DWORD kBusyPumpMs = 16;
// How long opening waits for the window manager to map the window.
constexpr int kMapWaitMs = 2000;
constexpr int kWheelNotch = 1;

struct X11 {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Atom wm_delete = 0;
  XImage* image = nullptr;       // over shadow: what the window shows
  std::vector<uint8_t> shadow;   // BGRX rows, as the screen surface holds them
  int width = 0;
  int height = 0;
  DWORD last_pump = 0;
  Cursor arrow = 0;
  Cursor wait = 0;
  bool showing_wait = false;
  // The desktop's input method and this window's context in it (null without one): it
  // turns key events into text as the desktop's layout, its switch and its dead keys
  // and compose sequences say.
  XIM im = nullptr;
  XIC ic = nullptr;
};

X11* g_x11 = nullptr;  // owned by g_thread
std::atomic<DWORD> g_thread{0};
std::once_flag g_started;

bool OnDisplayThread() { return g_x11 && g_thread.load() == CurrentThreadId(); }

// Copies the rows of the screen surface that changed into the shadow and shows them.
void PushChanges(X11& x, bool all) {
  std::shared_ptr<Surface> screen = ScreenSurface();
  if (!screen || screen->width() != x.width || screen->height() != x.height || screen->bits_per_pixel() != 32)
    return;
  const size_t row_bytes = static_cast<size_t>(x.width) * 4;
  int top = -1, bottom = -1, left = x.width, right = 0;
  for (int y = 0; y < x.height; ++y) {
    const uint8_t* src = screen->row(y);
    uint8_t* dst = x.shadow.data() + row_bytes * static_cast<size_t>(y);
    if (!all && std::memcmp(src, dst, row_bytes) == 0) continue;
    int l = 0, r = x.width;
    if (!all) {
      while (l < r && std::memcmp(src + l * 4, dst + l * 4, 4) == 0) ++l;
      while (r > l && std::memcmp(src + (r - 1) * 4, dst + (r - 1) * 4, 4) == 0) --r;
    }
    std::memcpy(dst, src, row_bytes);
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (top < 0) return;
  XPutImage(x.display, x.window, x.gc, x.image, left, top, left, top, static_cast<unsigned>(right - left),
            static_cast<unsigned>(bottom - top + 1));
}

void ShowArea(X11& x, int left, int top, int w, int h) {
  XPutImage(x.display, x.window, x.gc, x.image, left, top, left, top, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
}

int ClampX(const X11& x, int v) { return std::clamp(v, 0, x.width - 1); }
int ClampY(const X11& x, int v) { return std::clamp(v, 0, x.height - 1); }

// The text a key press types: the input method's, else Xlib's own lookup with the
// key symbol's character.
std::u16string KeyText(X11& x, XKeyEvent& key) {
  if (!x.ic) return x11_keys::LookupText(key);
  char text[64];
  KeySym symbol = NoSymbol;
  Status status = 0;
  int n = Xutf8LookupString(x.ic, &key, text, sizeof text, &symbol, &status);
  if (status == XBufferOverflow) {
    std::vector<char> more(static_cast<size_t>(n));
    n = Xutf8LookupString(x.ic, &key, more.data(), n, &symbol, &status);
    return status == XLookupChars || status == XLookupBoth ? x11_keys::TypedText(more.data(), n) : u"";
  }
  return status == XLookupChars || status == XLookupBoth ? x11_keys::TypedText(text, n) : u"";
}

// A key becomes its virtual key's messages and the characters its layout types. The
// text travels with the key-down, so the message loop's translation types it (a
// Cyrillic letter on a letter key's code); a key without a code (a Cyrillic-only
// layout's letters, the input method's composed character) types its text alone.
// With Control or Alt held a key is a shortcut: its code alone.
void OnKey(X11& x, XKeyEvent& key, bool down) {
  const int vk = x11_keys::VirtualKey(XLookupKeysym(&key, 0));
  if (!down) {
    if (vk) InjectKeyUp(vk);
    return;
  }
  const bool shortcut = (key.state & (ControlMask | Mod1Mask)) != 0;
  const std::u16string text = shortcut ? std::u16string() : KeyText(x, key);
  if (vk == 0) {
    for (char16_t c : text) InjectChar(c);
  } else if (text.empty()) {
    InjectKeyDown(vk);
  } else {
    InjectKeyDown(vk, text);
  }
}

// The window manager asks to close: what a tap on the task bar's OK button does.
void OnCloseRequest() { TaskBarCloseRequest(); }

void Handle(X11& x, XEvent& e) {
  switch (e.type) {
    case Expose:
      PushChanges(x, false);
      ShowArea(x, e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
      break;
    case ButtonPress: {
      const int px = ClampX(x, e.xbutton.x), py = ClampY(x, e.xbutton.y);
      if (e.xbutton.button == Button1) InjectStylusDown(px, py);
      if (e.xbutton.button == Button3) InjectRightDown(px, py);
      if (e.xbutton.button == Button4) InjectWheel(px, py, kWheelNotch);
      if (e.xbutton.button == Button5) InjectWheel(px, py, -kWheelNotch);
      break;
    }
    case ButtonRelease: {
      const int px = ClampX(x, e.xbutton.x), py = ClampY(x, e.xbutton.y);
      if (e.xbutton.button == Button1) InjectStylusUp(px, py);
      if (e.xbutton.button == Button3) InjectRightUp(px, py);
      break;
    }
    case MotionNotify:
      if (e.xmotion.state & Button1Mask) InjectStylusMove(ClampX(x, e.xmotion.x), ClampY(x, e.xmotion.y));
      break;
    case KeyPress:
      OnKey(x, e.xkey, true);
      break;
    case KeyRelease:
      OnKey(x, e.xkey, false);
      break;
    case MappingNotify:
      // The desktop's layout changed (setxkbmap, a new keyboard): look keys up anew.
      if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
        XRefreshKeyboardMapping(&e.xmapping);
      break;
    case FocusIn:
      if (x.ic) XSetICFocus(x.ic);
      break;
    case FocusOut:
      if (x.ic) XUnsetICFocus(x.ic);
      break;
    case ClientMessage:
      if (static_cast<Atom>(e.xclient.data.l[0]) == x.wm_delete) OnCloseRequest();
      break;
    default:
      break;
  }
}

// Handles every event already read or waiting; true when there was one.
bool HandlePending(X11& x) {
  bool any = false;
  while (XPending(x.display) > 0) {
    XEvent e;
    XNextEvent(x.display, &e);
    any = true;
    // The input method takes the keys of a sequence it is composing (a dead key, a
    // compose sequence) and hands back the composed character as a key press of its own.
    if (XFilterEvent(&e, None)) continue;
    Handle(x, e);
  }
  return any;
}

// The handheld shows a cursor only as the wait cursor: any cursor set is that one.
void FollowCursor(X11& x) {
  const bool wait = GetCursor() != 0;
  if (wait == x.showing_wait) return;
  x.showing_wait = wait;
  XDefineCursor(x.display, x.window, wait ? x.wait : x.arrow);
}

void Cycle(X11& x) {
  HandlePending(x);
  FollowCursor(x);
  PushChanges(x, false);
  XFlush(x.display);
  x.last_pump = RealTickCount();
}

bool WaitMapped(X11& x) {
  const DWORD until = RealTickCount() + kMapWaitMs;
  XEvent e;
  while (static_cast<int32_t>(until - RealTickCount()) > 0) {
    if (XCheckTypedWindowEvent(x.display, x.window, MapNotify, &e)) return true;
    pollfd p{ConnectionNumber(x.display), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return false;
}

bool HasBgrxVisual(Display* d, int screen) {
  Visual* v = DefaultVisual(d, screen);
  return DefaultDepth(d, screen) == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
         v->blue_mask == 0xFF;
}

// The desktop's input method (the one XMODIFIERS names, else Xlib's own, which
// follows the server's layouts and the locale's compose sequences) and a context for
// the window; none leaves Xlib's plain key lookup. Answers the events the method
// needs the window to select.
long OpenInputMethod(X11& x) {
  for (const char* modifiers : {"", "@im=none"}) {
    XSetLocaleModifiers(modifiers);
    x.im = XOpenIM(x.display, nullptr, nullptr, nullptr);
    if (x.im) break;
  }
  if (!x.im) return 0;
  x.ic = XCreateIC(x.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, x.window, XNFocusWindow,
                   x.window, nullptr);
  if (!x.ic) {
    XCloseIM(x.im);
    x.im = nullptr;
    return 0;
  }
  long mask = 0;
  XGetICValues(x.ic, XNFilterEvents, &mask, nullptr);
  XSetICFocus(x.ic);
  return mask;
}

void FreeX11(X11* x) {
  if (x->ic) XDestroyIC(x->ic);
  if (x->im) XCloseIM(x->im);
  if (x->image) {
    x->image->data = nullptr;  // the shadow is ours
    XDestroyImage(x->image);
  }
  if (x->gc) XFreeGC(x->display, x->gc);
  if (x->arrow) XFreeCursor(x->display, x->arrow);
  if (x->wait) XFreeCursor(x->display, x->wait);
  if (x->window) XDestroyWindow(x->display, x->window);
  XCloseDisplay(x->display);
  delete x;
}

}  // namespace

DisplayBackend ChosenDisplayBackend() {
  const std::string choice = GetSetting("display_backend", "headless");
  const char* display = std::getenv("DISPLAY");
  const bool have_display = display && *display;
  if (choice == "x11") return have_display ? DisplayBackend::kX11 : DisplayBackend::kHeadless;
  if (choice == "auto") {
    const char* interactive = std::getenv("GNX_INTERACTIVE");
    if (have_display && interactive && *interactive) return DisplayBackend::kX11;
  }
  return DisplayBackend::kHeadless;
}

void StartDisplay() {
  std::call_once(g_started, [] {
    if (ChosenDisplayBackend() != DisplayBackend::kX11) return;
    if (!OpenX11Display("")) {
      std::fprintf(stderr, "display: cannot open the X display; running headless\n");
      return;
    }
    StartTaskBar();  // a person sees the screen: the shell's strip with it
  });
}

bool OpenX11Display(const std::string& display_name) {
  if (g_x11) return false;
  Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!d) return false;
  const int screen = DefaultScreen(d);
  if (!HasBgrxVisual(d, screen)) {
    XCloseDisplay(d);
    return false;
  }
  std::shared_ptr<Surface> surface = ScreenSurface();
  auto* x = new X11;
  x->display = d;
  x->width = surface->width();
  x->height = surface->height();
  x->shadow.assign(static_cast<size_t>(x->width) * x->height * 4, 0);
  x->window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(x->width),
                                  static_cast<unsigned>(x->height), 0, BlackPixel(d, screen), BlackPixel(d, screen));
  // The handheld's screen has one size: the window manager is asked not to resize it.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = x->width;
  hints->min_height = hints->max_height = x->height;
  XSetWMNormalHints(d, x->window, hints);
  XFree(hints);
  XStoreName(d, x->window, program_invocation_short_name);
  x->wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, x->window, &x->wm_delete, 1);
  const long method_events = OpenInputMethod(*x);
  XSelectInput(d, x->window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                   StructureNotifyMask | FocusChangeMask | method_events);
  x->gc = XCreateGC(d, x->window, 0, nullptr);
  x->arrow = XCreateFontCursor(d, XC_left_ptr);
  x->wait = XCreateFontCursor(d, XC_watch);
  XDefineCursor(d, x->window, x->arrow);
  x->image = XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0, reinterpret_cast<char*>(x->shadow.data()),
                          static_cast<unsigned>(x->width), static_cast<unsigned>(x->height), 32, x->width * 4);
  if (!x->image) {
    FreeX11(x);
    return false;
  }
  XMapWindow(d, x->window);
  WaitMapped(*x);
  CurrentQueue().WakeFd();  // made now, so no post between a look and a wait is missed
  g_x11 = x;
  g_thread = CurrentThreadId();
  PushChanges(*x, true);
  XFlush(d);
  return true;
}

void CloseDisplay() {
  if (!OnDisplayThread()) return;
  X11* x = g_x11;
  g_x11 = nullptr;
  g_thread = 0;
  FreeX11(x);
}

bool IsX11DisplayOpen() { return g_x11 != nullptr; }

uint64_t X11WindowId() { return g_x11 ? g_x11->window : 0; }

bool PumpDisplay(int wait_ms) {
  if (!OnDisplayThread()) return false;
  X11& x = *g_x11;
  // The server answers a round trip after every event it queued for this connection
  // before it, so what another client sent (and synced) before this call is read now.
  XSync(x.display, False);
  if (XPending(x.display) == 0 && wait_ms > 0) {
    pollfd p{ConnectionNumber(x.display), POLLIN, 0};
    poll(&p, 1, wait_ms);
  }
  const bool any = HandlePending(x);
  FollowCursor(x);
  PushChanges(x, false);
  XSync(x.display, False);  // the puts are done before another client looks
  return any;
}

namespace display {

void OnGetMessage() {
  StartDisplay();
  if (!OnDisplayThread()) return;
  if (RealTickCount() - g_x11->last_pump >= kBusyPumpMs) Cycle(*g_x11);
}

bool WaitWithDisplay(ThreadQueue& q) {
  if (!OnDisplayThread()) return false;
  X11& x = *g_x11;
  Cycle(x);  // what this dispatch cycle painted goes out before the wait
  const DWORD delay = q.NextTimerDelay();
  pollfd fds[2] = {{ConnectionNumber(x.display), POLLIN, 0}, {q.WakeFd(), POLLIN, 0}};
  if (XPending(x.display) == 0) {
    poll(fds, 2, delay == ThreadQueue::kForever ? -1 : static_cast<int>(std::min<DWORD>(delay, 0x7FFFFFFF)));
  }
  q.DrainWakeFd();
  Cycle(x);
  return true;
}

}  // namespace display
}  // namespace platform
