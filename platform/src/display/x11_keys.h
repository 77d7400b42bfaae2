// X key symbols as the handheld's virtual keys and characters (internal). Includes
// Xlib: a file that includes it puts it after the platform's headers, whose names Xlib's
// macros (None, Bool, Status) would break.
#pragma once

#include <X11/Xlib.h>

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

// What a key press types through Xlib's own lookup (the symbol the keyboard mapping
// gives the key with its modifiers and group, as Utf16Of turns it into text): the
// backend's way when no input method opens.
std::u16string LookupText(XKeyEvent& key);

}  // namespace platform::x11_keys
