// An opt-in record of GDI selections and deletions, for tests that check that drawing
// code puts back what it selected and deletes what it made.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/types.h"

namespace platform {

struct GdiTraceEntry {
  enum class Op { kSelect, kDelete, kDeleteDC } op;
  uint32_t dc;        // 0 for deletions of objects
  uint32_t object;    // the object selected or deleted (the DC for kDeleteDC)
  uint32_t previous;  // kSelect: what came out; 0 on failure
  bool ok;            // the call's answer was a success
};

// Starts (clearing what was kept) or stops recording. Off by default.
void SetGdiTrace(bool on);
std::vector<GdiTraceEntry> GdiTrace();
// A line per entry: "select dc=3 obj=9 prev=4", "delete obj=9 ok", "delete obj=9 refused".
std::vector<std::string> GdiTraceLines();

}  // namespace platform
