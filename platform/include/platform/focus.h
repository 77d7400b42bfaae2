// Keyboard focus, activation, the foreground window, stylus capture and key states.
//
// The focus window gets the keys; the active window is the top-level window that holds
// it. WM_KILLFOCUS and WM_SETFOCUS carry the other window in wParam; WM_ACTIVATE
// carries WA_ACTIVE or WA_INACTIVE and the other window in lParam. The old capture
// window gets WM_CAPTURECHANGED with the new one in lParam. Calls act for the calling
// thread's windows.
#pragma once

#include "platform/window.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_KANA = 0x15;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;

// Gives hwnd the focus (0: none). Activates its top-level window first. Answers the
// old focus window; 0 and no change for a disabled, hidden or foreign window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Makes a top-level window the active one; answers the old active window.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Brings the top-level window of hwnd to the top and activates it.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// Stylus messages go to hwnd until released; answers the old capture window.
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();

// The stylus cursor shown over the screen (the handheld shows it only as the wait
// cursor). SetCursor answers the previous one; ShowCursor counts up and down and
// answers the new count (shown while >= 0).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
// Where the stylus was last seen (screen pixels), as the input read so far left it;
// (0, 0) before any. FALSE for a null point.
BOOL GetCursorPos(POINT* point);

// The key's state as the messages read so far left it: the high bit (the value is
// negative) while it is down, the low bit toggled at every press (Caps Lock, Num Lock).
SHORT GetKeyState(int vk);
// The same, from injected input not yet read.
SHORT GetAsyncKeyState(int vk);
