#include "gnx/regex.h"

namespace gnx {

namespace {
constexpr char16_t kAnyRun = u'*';
constexpr char16_t kAnyOne = u'?';
constexpr char16_t kEmpty[] = u"";

bool MatchesOne(char16_t maskUnit, char16_t nameUnit) { return maskUnit == kAnyOne || maskUnit == nameUnit; }
}  // namespace

bool CGNXRegEx::MatchNameByMask(const char16_t* name, const char16_t* mask) {
  if (!name) name = kEmpty;
  if (!mask) mask = kEmpty;

  // 1. The literal prefix up to the first star.
  while (*name && *mask != kAnyRun) {
    if (!MatchesOne(*mask, *name)) return false;
    ++name;
    ++mask;
  }

  // 2. Star sections: on a mismatch go back to just after the last star and let that
  // star swallow one more name character. Backing up no further is enough for masks of
  // '*' and '?' only, and bounds the work by the product of the lengths.
  const char16_t* restartMask = mask;
  const char16_t* restartName = name;
  while (*name) {
    if (*mask == kAnyRun) {
      ++mask;
      if (!*mask) return true;
      restartMask = mask;
      restartName = name + 1;
    } else if (*mask && MatchesOne(*mask, *name)) {
      ++name;
      ++mask;
    } else {
      mask = restartMask;
      name = restartName;
      ++restartName;
    }
  }

  // 3. The name is used up: only stars may remain.
  while (*mask == kAnyRun) ++mask;
  return !*mask;
}

}  // namespace gnx
