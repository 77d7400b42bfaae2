// The object heap's statistics queries: no work, one logged line each.
#include "gnx/client.h"
#include "gnx/heap.h"

namespace gnx {
namespace {

constexpr char16_t kLogKey[] = u"message";

// The name goes in as an argument, not as the format, so nothing in it is read as a conversion.
// The queries go on to return after this call, so they rely on it coming back.
void LogQuery(const char16_t* name) { CClient::RaiseException(nullptr, kLogKey, u"%S", name); }

}  // namespace

bool CHeap::GetCacheL1Status() {
  LogQuery(u"GetCacheL1Status");
  return true;
}

void CHeap::GetCacheL1Info() { LogQuery(u"GetCacheL1Info"); }

bool CHeap::GetCacheL1Location() {
  LogQuery(u"GetCacheL1Location");
  return true;
}

bool CHeap::GetCacheL1Buffer() {
  LogQuery(u"GetCacheL1Buffer");
  return true;
}

// Size and limit answer a fixed 1, allocated and flags a fixed 0, whatever the heap holds; none of
// them is a measurement.
uint32_t CHeap::GetCacheL1Size() {
  LogQuery(u"GetCacheL1Size");
  return 1;
}

uint32_t CHeap::GetCacheL1Limit() {
  LogQuery(u"GetCacheL1Limit");
  return 1;
}

uint32_t CHeap::GetCacheL1Allocated() {
  LogQuery(u"GetCacheL1Allocated");
  return 0;
}

uint32_t CHeap::GetCacheL1Flags() {
  LogQuery(u"GetCacheL1Flags");
  return 0;
}

void CHeap::GetCacheL1Owners() { LogQuery(u"GetCacheL1Owners"); }

void CHeap::SetCacheL1Marker() { LogQuery(u"SetCacheL1Marker"); }

}  // namespace gnx
