// Windows: classes, window procedures, creation, the window tree and window longs.
//
// A window belongs to the thread that created it; its procedure runs on that thread
// only. Children are kept in creation order, which is also their stacking order from
// the top: GW_CHILD is the first child created, GW_HWNDNEXT the next one. Top-level
// windows (pop-ups and plain ones) stack with the newest on top, owned windows above
// their owner. Window handles come from the platform's handle table and are never
// reused, so a message or a call for a destroyed window reaches nothing.
#pragma once

#include "platform/types.h"
#include "platform/window_messages.h"

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);
using HMENU = uint32_t;
using HICON = uint32_t;
using HCURSOR = uint32_t;
using HBRUSH = uint32_t;
using ATOM = WORD;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
// Taps do not activate the window, nor does it take the activation from a window that goes.
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window longs.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int DWL_MSGRESULT = 0;

// Class longs.
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_STYLE = -26;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// What WM_NCCREATE and WM_CREATE carry in lParam, in the handheld's field order.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Registers a class for module wc->hInstance. The name compares without case. Answers
// a nonzero atom, or 0 when the class exists already for that module or the record
// lacks a name or procedure. Extra bytes are kept in multiples of a pointer.
ATOM RegisterClassW(const WNDCLASSW* wc);
// FALSE when no such class exists for module, or windows of it still live.
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE module);
// Fills wc with the class of name: the module's own class first, then system classes
// (registered with CS_GLOBALCLASS or by the platform), which any module finds.
BOOL GetClassInfoW(HINSTANCE module, LPCWSTR name, WNDCLASSW* wc);
// Copies the window's class name (capacity units, terminated); answers its length.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity);

// Creates a window. WM_NCCREATE and then WM_CREATE reach its procedure before this
// returns (WM_SIZE and WM_MOVE follow); either refusing (FALSE, -1) destroys it and
// answers 0. A child's x, y are in its parent's client coordinates; CW_USEDEFAULT puts
// a top-level window at the visible desktop's top-left with the desktop's size.
// menu is a child's control identifier. Answers 0 for an unknown class or a child
// without a live parent.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE module,
                     LPVOID param);
// Destroys the window, its owned windows and its children: WM_DESTROY goes to the
// window before its children, WM_NCDESTROY to the children first. Timers, posted
// messages, focus and capture inside go with them. FALSE for a window of another
// thread or no window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Default processing: text messages, WM_CLOSE destroys, WM_PAINT validates,
// WM_ERASEBKGND paints the class background, WM_ACTIVATE focuses, WM_MOUSEWHEEL goes
// to the parent, WM_CANCELMODE releases the capture, WM_NCPAINT draws the window's own
// scroll bars and WM_NCLBUTTONDOWN on one of them scrolls (WM_HSCROLL / WM_VSCROLL with
// lParam 0 to the window), WM_VKEYTOITEM and WM_CHARTOITEM answer -1 (the list box
// handles the key itself); others answer 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure directly (re-entrant). On another thread's window the
// call is refused with a debug log and answers 0.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Window longs: GWL_WNDPROC, GWL_HINSTANCE, GWL_ID, GWL_STYLE, GWL_EXSTYLE,
// GWL_USERDATA, or a byte offset into the class's window extra bytes. Set answers
// the previous value; 0 for no window or a bad index. Changing GWL_STYLE's border,
// caption or scroll-bar bits changes the client rectangle at once.
LONG_PTR GetWindowLongW(HWND hwnd, int index);
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value);

// Class longs of hwnd's class (shared by every window of it): GCL_HBRBACKGROUND,
// GCL_HCURSOR, GCL_HICON, GCL_WNDPROC (for windows made later), GCL_STYLE. Set answers
// the previous value; 0 for no window or a bad index.
LONG_PTR GetClassLongW(HWND hwnd, int index);
LONG_PTR SetClassLongW(HWND hwnd, int index, LONG_PTR value);

// The parent of a child, the owner of a pop-up, 0 for other windows.
HWND GetParent(HWND hwnd);
// Moves hwnd under parent (0: top level) at the bottom of its children; answers the
// old parent, 0 on failure.
HWND SetParent(HWND hwnd, HWND parent);
HWND GetWindow(HWND hwnd, UINT relation);
BOOL IsChild(HWND parent, HWND hwnd);
// The desktop window: the root of the tree; it has no procedure of its own.
HWND GetDesktopWindow();
// Calls proc for each top-level window of the process, topmost first, until it
// answers FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
int GetWindowTextLengthW(HWND hwnd);

// A message number shared by every caller of the same name (without case): 0xC000 up.
UINT RegisterWindowMessageW(LPCWSTR name);

namespace platform {

// Registers a class that every module finds (the platform's controls use it).
ATOM RegisterSystemClass(const WNDCLASSW* wc);

}  // namespace platform
