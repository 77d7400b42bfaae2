// The program's entry: one copy per folder, the application object made, run and ended.
#include "shell/program_entry.h"

#include "gnx/client.h"
#include "gnx/object.h"
#include "platform/focus.h"

namespace qrl {

namespace {

// Only meaningful between the enumeration and its test in RunProgramEntry.
bool g_RunningInstanceFound = false;

}  // namespace

const char16_t* FindText(const char16_t* text, const char16_t* pattern) {
  if (!text || !pattern) return nullptr;
  if (*pattern == 0) return text;
  for (; *text; ++text) {
    const char16_t* t = text;
    const char16_t* p = pattern;
    while (*t && *p && *t == *p) ++t, ++p;
    if (*p == 0) return text;
  }
  return nullptr;
}

BOOL FindRunningInstance(HWND window, LPARAM) {
  char16_t name[kClassNameUnits] = {};
  GetClassNameW(window, name, kClassNameUnits);
  g_RunningInstanceFound = false;
  if (!FindText(name, kRunningInstanceClass)) return TRUE;
  g_RunningInstanceFound = true;
  SetForegroundWindow(window);
  return FALSE;
}

bool IsRunningInstanceFound() { return g_RunningInstanceFound; }

void ClearRunningInstanceFound() { g_RunningInstanceFound = false; }

void DisconnectKernelClient() {
  if (gnx::CClient* client = gnx::CAnyObject::GetClient()) client->Disconnect();
}

}  // namespace qrl
