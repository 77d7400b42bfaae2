#include "gdi/trace.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::atomic<bool> g_on{false};
std::mutex g_lock;
std::vector<GdiTraceEntry>* g_entries = new std::vector<GdiTraceEntry>;

}  // namespace

void SetGdiTrace(bool on) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (on) g_entries->clear();
  g_on = on;
}

std::vector<GdiTraceEntry> GdiTrace() {
  std::lock_guard<std::mutex> guard(g_lock);
  return *g_entries;
}

std::vector<std::string> GdiTraceLines() {
  std::vector<std::string> lines;
  for (const GdiTraceEntry& e : GdiTrace()) {
    switch (e.op) {
      case GdiTraceEntry::Op::kSelect:
        lines.push_back("select dc=" + std::to_string(e.dc) + " obj=" + std::to_string(e.object) +
                        " prev=" + std::to_string(e.previous));
        break;
      case GdiTraceEntry::Op::kDelete:
        lines.push_back("delete obj=" + std::to_string(e.object) + (e.ok ? " ok" : " refused"));
        break;
      case GdiTraceEntry::Op::kDeleteDC:
        lines.push_back("deletedc dc=" + std::to_string(e.object) + (e.ok ? " ok" : " refused"));
        break;
    }
  }
  return lines;
}

void TraceGdi(GdiTraceEntry::Op op, uint32_t dc, uint32_t object, uint32_t previous, bool ok) {
  if (!g_on) return;
  std::lock_guard<std::mutex> guard(g_lock);
  g_entries->push_back(GdiTraceEntry{op, dc, object, previous, ok});
}

}  // namespace platform
