// X key symbols as the handheld's virtual keys and characters (internal).
#pragma once

#include <cstdint>
#include <string>

namespace platform::x11_keys {

// The virtual-key code of an unshifted key symbol; 0 when it has none.
int VirtualKey(unsigned long keysym);

// The UTF-16 text of a (shifted) key symbol into out[2], as xkbcommon maps key
// symbols to characters; answers its length (0 for symbols that type nothing and for
// control characters, 2 for characters beyond the basic plane).
int Utf16Of(unsigned long keysym, char16_t out[2]);

// What an input method's UTF-8 text types: its characters without the control
// characters (Enter, Tab, Backspace, Escape, Delete, control-letters), which the
// keys' own codes carry. A malformed byte types the replacement character.
std::u16string TypedText(const char* utf8, int length);

}  // namespace platform::x11_keys
