// The per-thread message queue.
//
// Every thread that asks for a message gets a queue of its own. Messages come out in
// the handheld's order: posted messages (FIFO), then the quit message, then input,
// then WM_PAINT for windows with an update region, then WM_TIMER for timers that are
// due. PostMessageW is safe from any thread; the other calls act on the calling
// thread's queue. A message posted to a window that is destroyed before it is read
// vanishes.
//
// On the driven clock (platform/clock.h) a GetMessageW that finds nothing to do runs
// the thread's idle hook, the test's script, so the test drives the program instead
// of hanging; with no hook it waits a short while for other threads' posts and then
// aborts the test loudly.
#pragma once

#include <functional>

#include "platform/types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
// The tick of a timer of the platform's own machinery (platform::SetSystemTimer).
constexpr UINT WM_SYSTIMER = 0x0118;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // the platform clock when the message was queued
  POINT pt;    // the stylus position when the message was queued
};
using LPMSG = MSG*;

// Waits for the next message of the calling thread that passes the filters and
// removes it. hwnd 0 takes any window's message and thread messages; another hwnd
// takes that window's and its descendants' messages; (HWND)-1 takes only thread
// messages. min 0 and max 0 take every message; otherwise message must lie in
// [min, max]. Returns 0 for WM_QUIT, -1 when msg is null or hwnd names no window of
// this thread, else a positive value.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max);

// As GetMessageW without waiting: TRUE and the message when one passes the filters
// (removed with PM_REMOVE, left in place with PM_NOREMOVE), else FALSE.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove);

// Calls the window procedure of msg->hwnd, or for a WM_TIMER (or WM_SYSTIMER) carrying
// a timer procedure in lParam, calls that procedure with the current platform time
// (only while the timer still exists). Returns the procedure's result, 0 otherwise.
LRESULT DispatchMessageW(const MSG* msg);

// Turns a key-down into a character message posted after it. TRUE when it did.
BOOL TranslateMessage(const MSG* msg);

// Queues a message for hwnd's thread (for the calling thread when hwnd is 0). Safe
// from any thread. FALSE when hwnd names no window.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the calling thread's next GetMessageW return 0 with exit_code in wParam,
// once the posted messages ahead of it are read.
void PostQuitMessage(int exit_code);

namespace platform {

// The calling thread's identity as the window manager sees it (never 0).
DWORD CurrentThreadId();

// Called by GetMessageW on the driven clock when the calling thread has nothing to
// do. It should make progress (advance the clock, inject input, post a message or
// quit); it returns false when the script is over. One hook per thread; an empty
// function removes it.
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);

// How long (real time) a driven-clock GetMessageW with no idle hook waits for
// another thread's post before it aborts the test.
constexpr DWORD kIdleGraceMs = 5000;

}  // namespace platform
