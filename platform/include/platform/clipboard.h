// The clipboard, kept inside the process.
//
// One opener at a time; data is set and read by format. The clipboard owns what it
// holds: EmptyClipboard deletes the bitmaps it was given (CF_BITMAP).
#pragma once

#include <string>

#include "platform/window.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_UNICODETEXT = 13;

// FALSE while another window (or another thread's null owner) has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// REQUIRES an open clipboard; FALSE otherwise.
BOOL EmptyClipboard();
// Stores data under format, replacing (and releasing) what was there. Answers data,
// or 0 when the clipboard is not open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data under format, or 0. REQUIRES an open clipboard.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

namespace platform {

// Texts on the clipboard as the standard controls exchange them (CF_UNICODETEXT),
// without memory handles. SetClipboardText empties the clipboard first.
bool SetClipboardText(const std::u16string& text);
bool GetClipboardText(std::u16string* text);

}  // namespace platform
