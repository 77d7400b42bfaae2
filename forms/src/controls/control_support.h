// What the control wrappers share: reading a control's text into a zeroed kernel
// buffer, the halves of a message answer, and handing the owner-draw messages the
// parent passes back to a wrapper's four hooks.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/string.h"
#include "gnxforms/window.h"
#include "platform/controls.h"
#include "platform/window_messages.h"

namespace gnx::controls {

inline uint32_t Lo(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
inline uint32_t Hi(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }
inline int16_t SLo(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int16_t SHi(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
// Two 16-bit halves in one parameter: low first.
inline LPARAM Pack(int32_t low, int32_t high) {
  return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

// A text of length units read by read(buffer) into length + 1 zeroed units; a string
// can not be written into, so the text goes through a buffer of its own.
template <class F>
CString ReadText(uint32_t length, F read) {
  CBuffer<char16_t> buffer;
  buffer.Resize((length + 1) * static_cast<uint32_t>(sizeof(char16_t)), true);
  read(buffer.GetBuffer());
  CString text;
  text.SetBuffer(buffer.GetBuffer());
  return text;
}

// The draw, measure, delete and compare messages go to the control's hooks (the
// comparison's answer into *result); true for those four, false for anything else.
template <class C>
bool OwnerDrawNotify(C* control, UINT message, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM: control->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return true;
    case WM_MEASUREITEM: control->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return true;
    case WM_DELETEITEM: control->DeleteItem(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)); return true;
    case WM_COMPAREITEM: {
      const int answer = control->CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lParam));
      if (result) *result = answer;
      return true;
    }
    default: return false;
  }
}

}  // namespace gnx::controls
