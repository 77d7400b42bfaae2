// First form of the sink: codes and texts, Raise and a plain stderr log. The log
// file, the caption table and the last-error text replace it.
#include "gnxsys/exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/utf16.h"

namespace gnxsys {

CException::CException() : m_Code(0), m_Text{} {}
CException::CException(int32_t code) : m_Code(code), m_Text{} {}
CException::CException(int32_t code, const char16_t* text) : m_Code(code), m_Text{} { SetText(text); }

void CException::SetText(const char16_t* text) { platform::Utf16Copy(m_Text, kTextCapacity, text); }

void CException::Raise() { throw CException(kRaiseCode); }

void CException::Debug(const char16_t* text) {
  std::string s = platform::ToUtf8(text);
  std::fwrite(s.data(), 1, s.size(), stderr);
}

void CException::Notify(const char16_t*) {}

void CException::ShowMessage(const char16_t* key, const char16_t* text, const char16_t*) {
  std::string s = platform::ToUtf8(key) + ": " + platform::ToUtf8(text) + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
}

const char16_t* CException::GetLastError() {
  thread_local std::u16string text;
  text = errno ? platform::FromUtf8(std::strerror(errno)) : std::u16string();
  return text.c_str();
}

}  // namespace gnxsys
