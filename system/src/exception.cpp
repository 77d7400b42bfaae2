/*
 * Carries an error code with a text of fixed capacity, and gives the library its last way to
 * report trouble. ShowMessage records the message, tries the error log and opens a message box
 * only when the log cannot be opened. GetLastError turns errno into text, and both leave errno as
 * they found it.
 */
#include "gnxsys/exception.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "error_log.h"
#include "message_kind.h"
#include "message_record_internal.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

constexpr size_t kLastErrorCapacity = 4096;  // units, terminator included
constexpr size_t kSystemTextBytes = 1024;

}  // namespace

CException::CException() : m_Code(0), m_Text{} {}
CException::CException(int32_t code) : m_Code(code), m_Text{} {}
CException::CException(int32_t code, const char16_t* text) : m_Code(code), m_Text{} { SetText(text); }

void CException::SetText(const char16_t* text) { platform::Utf16Copy(m_Text, kTextCapacity, text); }

void CException::Raise() { throw CException(kRaiseCode); }

void CException::Debug(const char16_t* text) { OutputDebugStringW(text ? text : u""); }

void CException::Notify(const char16_t*) {}

void CException::ShowMessage(const char16_t* key, const char16_t* text, const char16_t*) {
  const int saved = errno;  // callers often report GetLastError after this
  try {
    message_record::Note(key, text);
    if (!error_log::Append(text)) {
      const message_kind::TKind kind = message_kind::Shown(key);
      MessageBoxW(0, text ? text : u"", kind.caption, kind.icon | MB_TOPMOST | MB_OK);
    }
  } catch (...) {
    // The sink of last resort has nowhere to report its own failure.
  }
  errno = saved;
}

const char16_t* CException::GetLastError() {
  // One buffer per thread: the pointer stays usable after return, but the next call on the same
  // thread overwrites the text.
  thread_local char16_t text[kLastErrorCapacity];
  const int code = errno;
  text[0] = u'\0';
  if (code != 0) {
    char buffer[kSystemTextBytes];
    const char* message = strerror_r(code, buffer, sizeof buffer);  // "Unknown error N" when it has none
    platform::Utf16Copy(text, kLastErrorCapacity, platform::FromUtf8(message).c_str());
  }
  // The conversion above may change errno; restoring it lets a second call report the same error.
  errno = code;
  return text;
}

}  // namespace gnxsys
