// X key symbols as the handheld's virtual keys and characters (internal).
#pragma once

#include <cstdint>

namespace platform::x11_keys {

// The virtual-key code of an unshifted key symbol; 0 when it has none.
int VirtualKey(unsigned long keysym);

// The UTF-16 text of a (shifted) key symbol into out[2]; answers its length (0 for
// symbols that type nothing, 2 for characters beyond the basic plane).
int Utf16Of(unsigned long keysym, char16_t out[2]);

// Whether TranslateMessage types the character of vk itself (letters, digits, space,
// enter ...), so the backend must not inject it a second time.
bool TranslatedByMessageLoop(int vk);

}  // namespace platform::x11_keys
