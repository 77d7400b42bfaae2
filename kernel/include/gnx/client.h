// CClient: the process's connection to the kernel. This first form carries what
// error raising needs: the last numeric error code, the observers told about every
// error raised by code, and the static raising and description entry points.
//
// Raising by key: the key's first dot-separated part names the level ("message",
// "notify", "warning", "system", "debug", "internal", "fatal", any case). Message,
// system, internal and fatal log the text under the key; warning and debug write it,
// with CR LF, to the debugger output; system, internal and fatal then throw the system
// exception (gnxsys::CException::Raise), which a catch (...) receives. A key with
// another first part is logged under "notify." + key and the call returns.
//
// Raising by code: the code is stored in the process client and its observers are
// told (code, text), last attached first; then 1-999 log under "MESSAGE", 3000-3999
// and 5000-5999 throw without logging, 6000-6999 log under "FATAL" and throw, and the
// other codes do nothing more. With no process client the level still acts; nothing
// is stored or told.
//
// The format is the kernel's printf-like format ("%S" a UTF-16 text, "%s" an 8-bit
// one, "I64" 64-bit integers). Callers pass literal formats only: a text from a file,
// the network or a user goes in as an argument of "%S", never as the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gnx/client_event.h"

namespace gnx {

class CAnyObject;

class CClient {
 public:
  CClient();
  virtual ~CClient();
  CClient(const CClient&) = delete;
  CClient& operator=(const CClient&) = delete;

  // Raise by key. Does not return at the levels system, internal and fatal.
  static void RaiseException(const CAnyObject* sender, const char16_t* key, const char16_t* format, ...);
  // Raise by code; a null or empty format takes the code's built-in description.
  // Does not return for codes 3000-3999 and 5000-6999.
  static void RaiseException(const CAnyObject* sender, uint32_t code, const char16_t* format, ...);

  // The process client's last code raised by code, whatever client it is asked of;
  // 0 when there is no process client.
  uint32_t GetLastException() const;
  // Empties both texts and returns false: raising by key keeps nothing to read back.
  static bool GetLastException(std::u16string& key, std::u16string& text);
  // True and the built-in text for 5001 and 5002; false and text untouched otherwise.
  static bool GetExceptionDesc(uint32_t code, std::u16string& text);
  // Calls sink->OnEnumerate(name, description, u"") once per level, in level order.
  void EnumExceptions(CClientEvent* sink) const;
  // Does nothing.
  void EnumStatistics(CClientEvent* sink) const;

  // Observers of errors raised by code. Attaching twice keeps one entry.
  void AttachEvent(CClientEvent* sink);
  void DetachEvent(CClientEvent* sink);

 private:
  friend struct CClientRaise;
  uint32_t m_LastErrorCode;
  std::vector<CClientEvent*> m_Sinks;  // in attach order
};

namespace internal {

// The kernel's start-up stores the client that makes the process's first connection
// here; until the connection exists tests call it directly. Builds the kernel state
// when there is none. REQUIRES: client outlives its installation.
void InstallProcessClient(CClient* client);
// Tears the kernel state down; the process has no client afterwards.
void RemoveProcessClient();
// The process client, null when none.
CClient* GetProcessClient();

}  // namespace internal
}  // namespace gnx
