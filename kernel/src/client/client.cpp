// The first form of the process client: error raising, its levels and the code kept
// for callers to read back.
#include "gnx/client.h"

#include <algorithm>
#include <cstdarg>

#include "gnx/kernel_state.h"
#include "gnxsys/exception.h"
#include "strings/string_format.h"

namespace gnx {
namespace {

// The order is fixed by two uses: a level indexes kLevelNames, and from kNotify to kFatal it
// equals the thousands digit of a numeric code.
enum TLevel { kMessage, kNotify, kWarning, kSystem, kDebug, kInternal, kFatal, kNone };

// Compared without regard to case, in this order.
constexpr const char16_t* kLevelNames[] = {u"MESSAGE", u"NOTIFY", u"WARNING", u"SYSTEM",
                                           u"DEBUG", u"INTERNAL", u"FATAL"};

struct TLevelDesc {
  const char16_t* name;
  const char16_t* description;
};
// The enumeration's order differs from the matching order (debug before system).
constexpr TLevelDesc kLevelDescs[] = {
    {u"message", u"Оповещение о том что в системе произошло то или иное событие"},
    {u"notify", u"Протоколирования произощедшего в системе события"},
    {u"warning", u"Серъезное предупреждение разработчику кода, о наличие недоработок которые необъодимо исправлять"},
    {u"debug", u"Точка останова в программе"},
    {u"system", u"Ошибка произошедшая в функциях операционной системы"},
    {u"internal", u"Серъезная внутренняя ошибка в коде, приводящая к перезапуску клиента в случае если ошибка не обработана"},
    {u"fatal", u"Критическая ошибка в коде, приводящая к остановке клиента в случае если ошибка не обработана"},
};

// Folds ASCII letters only, which is enough for the level names; other characters pass unchanged.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The level is the part of the key before the first dot, and it must match a whole name:
// "internal.gnx.x" gives kInternal, while "inter.x" and an empty key give kNone.
TLevel LevelOfKey(const char16_t* key) {
  size_t n = 0;
  while (key[n] && key[n] != u'.') ++n;
  for (int level = kMessage; level <= kFatal; ++level) {
    const char16_t* name = kLevelNames[level];
    size_t i = 0;
    while (i < n && name[i] && Upper(key[i]) == name[i]) ++i;
    if (i == n && name[i] == 0) return static_cast<TLevel>(level);
  }
  return kNone;
}

// Code 5001 gives 5001 / 1000 = 5, kInternal. Codes 1 to 999 are messages; 0 and anything from
// 7000 up have no level.
TLevel LevelOfCode(uint32_t code) {
  if (code >= 1 && code <= 999) return kMessage;
  if (code >= 1000 && code < 7000) return static_cast<TLevel>(code / 1000);
  return kNone;
}

std::u16string WithLineEnd(const std::u16string& text) { return text + u"\r\n"; }

}  // namespace

// Raising's access to the process client's private state.
struct CClientRaise {
  static void Store(CClient* client, uint32_t code) { client->m_LastErrorCode = code; }
  static uint32_t Code(const CClient* client) { return client->m_LastErrorCode; }
  // Calls the last attached sink first. The round runs over a copy, so a sink detached by another
  // during the round is still called and must stay alive until it ends.
  static void Tell(CClient* client, uint32_t code, const char16_t* text) {
    std::vector<CClientEvent*> sinks = client->m_Sinks;  // a sink may detach itself
    for (size_t i = sinks.size(); i-- > 0;) sinks[i]->OnException(code, text);
  }
};

// Returns to the caller for message, notify, warning and debug keys and throws for system,
// internal and fatal ones. This form neither stores a code nor tells the sinks.
void CClient::RaiseException(const CAnyObject*, const char16_t* key, const char16_t* format, ...) {
  if (!key) key = u"";
  std::u16string text;
  va_list ap;
  va_start(ap, format);
  try {
    internal::FormatV(text, format, ap);
  } catch (...) {
    // The argument list must be ended before the exception leaves the function.
    va_end(ap);
    throw;
  }
  va_end(ap);
  std::u16string logKey = key;
  TLevel level = LevelOfKey(key);
  // A key without a known level, say "disk.full", is shown as "notify.disk.full". A key that
  // itself begins with "notify" reaches the default branch below and shows nothing.
  if (level == kNone) {
    logKey = u"notify." + logKey;
    level = kMessage;
  }
  switch (level) {
    case kMessage:
      gnxsys::CException::ShowMessage(logKey.c_str(), text.c_str(), nullptr);
      break;
    case kWarning:
    case kDebug:
      gnxsys::CException::Debug(WithLineEnd(text).c_str());
      break;
    case kSystem:
    case kInternal:
    case kFatal:
      gnxsys::CException::ShowMessage(logKey.c_str(), text.c_str(), nullptr);
      // The exception carries the text, so that whoever catches it can tell why.
      throw gnxsys::CException(gnxsys::CException::kRaiseCode, text.c_str());
    default:
      break;
  }
}

void CClient::RaiseException(const CAnyObject*, uint32_t code, const char16_t* format, ...) {
  CClient* client = internal::GetProcessClient();
  // Stored before formatting, so the code can be read back even when FormatV throws.
  if (client) CClientRaise::Store(client, code);
  std::u16string text;
  if (format && *format) {
    va_list ap;
    va_start(ap, format);
    try {
      internal::FormatV(text, format, ap);
    } catch (...) {
      va_end(ap);
      throw;
    }
    va_end(ap);
  } else {
    // For a code without a description the text stays empty, and raising goes on.
    GetExceptionDesc(code, text);
  }
  // The sinks are told before the switch, so they also hear of errors that end in a throw.
  if (client) CClientRaise::Tell(client, code, text.c_str());
  // Codes 1000 to 2999 and 4000 to 4999 take the default branch: after the sinks, nothing more
  // happens. System and internal codes throw without showing a message, unlike the keyed form.
  switch (LevelOfCode(code)) {
    case kMessage:
      gnxsys::CException::ShowMessage(u"MESSAGE", text.c_str(), nullptr);
      break;
    case kSystem:
    case kInternal:
      throw gnxsys::CException(gnxsys::CException::kRaiseCode, text.c_str());
    case kFatal:
      gnxsys::CException::ShowMessage(u"FATAL", text.c_str(), nullptr);
      throw gnxsys::CException(gnxsys::CException::kRaiseCode, text.c_str());
    default:
      break;
  }
}

// Reads the process client, whichever object it is called on. The code stays until the next raise
// by number.
uint32_t CClient::GetLastException() const {
  const CClient* client = internal::GetProcessClient();
  return client ? CClientRaise::Code(client) : 0;
}

bool CClient::GetLastException(std::u16string& key, std::u16string& text) {
  key.clear();
  text.clear();
  return false;
}

// An unknown code leaves text untouched.
bool CClient::GetExceptionDesc(uint32_t code, std::u16string& text) {
  if (code == 5001) text = u"Class does not exist";
  else if (code == 5002) text = u"Object cannot vizualize";
  else return false;
  return true;
}

void CClient::EnumExceptions(CClientEvent* sink) const {
  if (!sink) return;
  for (const TLevelDesc& d : kLevelDescs) sink->OnEnumerate(d.name, d.description, u"");
}

void CClient::EnumStatistics(CClientEvent*) const {}

// A sink is held once however often it is attached, so it gets one call per raise and one
// DetachEvent removes it.
void CClient::AttachEvent(CClientEvent* sink) {
  if (sink && std::find(m_Sinks.begin(), m_Sinks.end(), sink) == m_Sinks.end()) m_Sinks.push_back(sink);
}

void CClient::DetachEvent(CClientEvent* sink) {
  auto it = std::find(m_Sinks.begin(), m_Sinks.end(), sink);
  if (it != m_Sinks.end()) m_Sinks.erase(it);
}

}  // namespace gnx
