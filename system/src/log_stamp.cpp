/*
 * Splits the current CTimestamp value into calendar fields and lays these out by a fixed picture
 * into a stack buffer, whose text becomes the returned string.
 */
#include "log_stamp.h"

#include "gnxsys/timestamp.h"

namespace gnxsys::log_stamp {
namespace {

constexpr char16_t kPicture[] = u"dd-MMM-yy HH:mm:ss   ";
constexpr int32_t kEnglish = 2;
constexpr uint32_t kCapacity = 512;

}  // namespace

std::u16string Now() {
  // One flag per thread: a stamp in progress blanks only nested calls on its own thread, not those
  // of others.
  thread_local bool busy = false;
  if (busy) return std::u16string();
  busy = true;
  uint32_t year, month, day, hour, minute, second, millisecond, dayOfWeek;
  CTimestamp::GetValue(CTimestamp::GetCurrent(), year, month, day, hour, minute, second, millisecond, dayOfWeek);
  // Zeroed, so the text ends properly even if nothing is written into it.
  char16_t text[kCapacity] = {};
  CTimestamp::ToString(kPicture, text, kCapacity, kEnglish, static_cast<int32_t>(year), static_cast<int32_t>(month),
                       static_cast<int32_t>(day), static_cast<int32_t>(hour), static_cast<int32_t>(minute),
                       static_cast<int32_t>(second), static_cast<int32_t>(millisecond));
  busy = false;
  return text;
}

}  // namespace gnxsys::log_stamp
