/*
 * Picks a message's caption and icon in two steps: FromKey looks at one letter, then Shown checks
 * the rest of the key's first part against the caption found.
 */
#include "message_kind.h"

#include "platform/message_box.h"

namespace gnxsys::message_kind {
namespace {

constexpr TKind kNotify{u"notify", MB_ICONINFORMATION};
// Shown returns this only for a null or empty key or one starting with a dot, since keys in "N"
// get kNotify.
constexpr TKind kDefault{u"Notify", MB_ICONINFORMATION};

}  // namespace

TKind FromKey(const char16_t* key) {
  switch (key ? key[0] : u'\0') {
    case u'd': case u'D': return {u"debug message", MB_ICONQUESTION};
    case u'f': case u'F': return {u"fatal error", MB_ICONSTOP};
    case u'i': case u'I': return {u"internal error", MB_ICONSTOP};
    case u'm': case u'M': return {u"message", MB_ICONINFORMATION};
    case u'n': case u'N': return kNotify;
    case u's': case u'S': return {u"system error", MB_ICONSTOP};
    case u'w': case u'W': return {u"warning", MB_ICONEXCLAMATION};
    default: return kDefault;
  }
}

// "system.gnx" stays "system error", as "system" begins that caption; "System.gnx" fails at "S"
// and becomes "notify".
TKind Shown(const char16_t* key) {
  TKind kind = FromKey(key);
  if (!key) return kind;
  // A first part longer than the caption differs at the caption's terminator.
  for (size_t i = 0; key[i] != u'\0' && key[i] != u'.'; ++i)
    if (key[i] != kind.caption[i]) return kNotify;
  return kind;
}

}  // namespace gnxsys::message_kind
