// Message boxes.
//
// Headless, a message box writes its caption and text to stderr and answers its
// default button; the toolkit's dialogs give it a window later.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows text under caption; returns the button pressed. The box is a window that
// waits for its answer while a test script waits to answer it or while the screen is
// a person's X window; headless without a waiting answer the box is a line on stderr
// and the default button is the answer.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace platform {

// What the last message boxes showed, newest last; for tests.
struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
};
std::vector<MessageBoxRecord> RecentMessageBoxes();
void ClearRecentMessageBoxes();

}  // namespace platform
