// The caption and icon of a message, chosen from its dotted key.
#pragma once

#include <cstdint>

namespace gnxsys::message_kind {

struct TKind {
  const char16_t* caption;
  uint32_t icon;  // the message box's icon flag
};

// By the key's first character alone: "d" debug message, "f" fatal error, "i" internal
// error, "m" message, "n" notify, "s" system error, "w" warning (either case); any other
// character, or an empty key, "Notify".
TKind FromKey(const char16_t* key);

// What a message box shows: the kind of FromKey, kept only when the key's first part
// (up to the first "." or the end) matches the beginning of that caption exactly, case
// included; otherwise "notify" with the information icon. An empty key keeps "Notify".
TKind Shown(const char16_t* key);

}  // namespace gnxsys::message_kind
