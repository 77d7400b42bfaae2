/*
 * Turns X key symbols and input-method text into virtual-key codes and UTF-16 text. A key press
 * has two sides here: VirtualKey says which key it is, while Utf16Of, TypedText and LookupText say
 * what it types. The text functions drop control characters through IsControl, so a key such as
 * Enter comes through as a code and not as text as well. No state is kept between calls.
 */
#include "x11_keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/focus.h"
#include "platform/utf16.h"

namespace platform::x11_keys {
namespace {

struct KeyPair {
  unsigned long keysym;
  int vk;
};

// Virtual keys without a named constant in the platform's headers.
constexpr int kVkF1 = 0x70;
constexpr int kVkNumpad0 = 0x60;

constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},          {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},  {XK_Escape, VK_ESCAPE},    {XK_space, VK_SPACE},
    {XK_Shift_L, VK_SHIFT},    {XK_Shift_R, VK_SHIFT},    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},      {XK_Alt_R, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL}, {XK_Prior, VK_PRIOR},     {XK_Next, VK_NEXT},
    {XK_End, VK_END},          {XK_Home, VK_HOME},        {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},            {XK_Right, VK_RIGHT},      {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},    {XK_Delete, VK_DELETE},    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_KP_Left, VK_LEFT},   {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},         {XK_KP_Down, VK_DOWN},
    // The punctuation keys of a US keyboard (the OEM codes).
    {XK_semicolon, 0xBA},      {XK_equal, 0xBB},          {XK_comma, 0xBC},
    {XK_minus, 0xBD},          {XK_period, 0xBE},         {XK_slash, 0xBF},
    {XK_grave, 0xC0},          {XK_bracketleft, 0xDB},    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},   {XK_apostrophe, 0xDE},
};

// C0 controls, DEL and the C1 controls: the keys' codes carry them, not text. Zero
// (no character) counts too.
bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

}  // namespace

// Ranges are tried first, then the table. Letters of both cases give the capital's code: XK_c
// (0x63) becomes 0x43.
int VirtualKey(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>(keysym);
  // The offset in the range carries over: XK_KP_7 gives 0x60 + 7 = 0x67, and on the next line
  // XK_F5 gives 0x70 + 4 = 0x74.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return kVkNumpad0 + static_cast<int>(keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F12) return kVkF1 + static_cast<int>(keysym - XK_F1);
  // Each symbol stands in the table once, so its order doesn't matter. Several symbols may share a
  // code (both Shift keys), so the mapping can't be reversed.
  for (const KeyPair& k : kKeys) {
    if (k.keysym == keysym) return k.vk;
  }
  return 0;
}

int Utf16Of(unsigned long keysym, char16_t out[2]) {
  const uint32_t code = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  // A symbol without a character comes back as 0, which IsControl catches. Lone surrogates and
  // values past 0x10FFFF have no UTF-16 form. out is left unwritten.
  if (IsControl(code) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code < 0x10000) {
    out[0] = static_cast<char16_t>(code);
    return 1;
  }
  // U+1F600 leaves 0xF600: its top ten bits (0x3D) give 0xD83D, its low ten (0x200) give 0xDE00.
  const uint32_t above = code - 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (above >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
  return 2;
}

std::u16string TypedText(const char* utf8, int length) {
  if (utf8 == nullptr || length <= 0) return {};
  const std::u16string all = FromUtf8(std::string(utf8, static_cast<size_t>(length)));
  std::u16string text;
  // Testing single units can't split a pair: surrogates lie far above the control ranges.
  for (char16_t c : all)
    if (!IsControl(c)) text.push_back(c);
  return text;
}

std::u16string LookupText(XKeyEvent& key) {
  char text[64];
  KeySym symbol = NoSymbol;
  // Only the symbol is used, not the bytes in text. If none is found it stays NoSymbol, and the
  // result is empty.
  XLookupString(&key, text, sizeof text, &symbol, nullptr);
  char16_t units[2];
  const int n = Utf16Of(symbol, units);
  return std::u16string(units, static_cast<size_t>(n));
}

}  // namespace platform::x11_keys
