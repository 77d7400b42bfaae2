// CException: the one exception type of the system, and the system's message sink.
//
// Objects carry a numeric code and a text of at most 511 UTF-16 units and are thrown
// and caught by value. The static members are the sink that every library reports
// through: ShowMessage appends a stamped line to "Errors.txt" in the program's folder
// (UTF-8, one line per message: "05-Mar-07 09:04:07   text") and shows a message box
// only when that file cannot be opened; Raise ends the current
// operation with the fatal exception (code kRaiseCode), which crosses library
// boundaries as an ordinary C++ exception.
#pragma once

#include <cstdint>

namespace gnxsys {

class CException {
 public:
  static constexpr int32_t kRaiseCode = 4095;
  static constexpr int kTextCapacity = 512;  // units, terminator included

  CException();
  explicit CException(int32_t code);
  CException(int32_t code, const char16_t* text);

  // Copies text, cut to its first 511 units. Never fails; null stores the empty text.
  void SetText(const char16_t* text);

  int32_t GetCode() const { return m_Code; }
  const char16_t* GetText() const { return m_Text; }

  // Throws CException(kRaiseCode). Does not return.
  [[noreturn]] static void Raise();

  // Writes text unchanged to the debugger output (stderr here). No line feed is added.
  static void Debug(const char16_t* text);

  // Accepts a text and does nothing.
  static void Notify(const char16_t* text);

  // Logs text, or shows it when the log cannot be opened. The caption and icon come
  // from the key's first character. reserved is ignored. Never throws; safe from any
  // thread, and concurrent callers never interleave within a line.
  static void ShowMessage(const char16_t* key, const char16_t* text,
                          const char16_t* reserved = nullptr);

  // The text of the calling thread's last error: strerror_r of errno ("Unknown error N"
  // for a code without a text); empty when errno is 0. errno is left unchanged.
  // The buffer belongs to the calling thread and stays valid until its next call.
  static const char16_t* GetLastError();

 private:
  int32_t m_Code;
  char16_t m_Text[kTextCapacity];
};

}  // namespace gnxsys
