/*
 * Keeps the owning thread's thread pointer in an atomic, counts hand-overs per thread, and turns a
 * refused call into an exception whose text names the call cut out of its key.
 */
#include "gnx/kernel_thread.h"

#include <cstdint>
#include <string>

#include "gnx/client.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

constexpr std::u16string_view kKeyPrefix = u"internal.gnx.";
constexpr std::u16string_view kKeySuffix = u".foreign_thread";

// Asked only on a thread that is not the kernel's.
thread_local uint32_t t_HandOvers = 0;

}  // namespace

std::atomic<const void*> internal::g_KernelThread{nullptr};

bool internal::IsHandedOver() { return t_HandOvers != 0; }

void internal::RefuseForeignThread(const char16_t* key) {
  std::u16string_view call(key);
  if (call.substr(0, kKeyPrefix.size()) == kKeyPrefix) call.remove_prefix(kKeyPrefix.size());
  // The size test must come first: on a key shorter than the suffix the subtraction would wrap and
  // substr would throw out_of_range.
  if (call.size() >= kKeySuffix.size() && call.substr(call.size() - kKeySuffix.size()) == kKeySuffix)
    call.remove_suffix(kKeySuffix.size());
  // A view cut short has no terminator at its end, so c_str() needs this copy.
  const std::u16string name(call);
  CClient::RaiseException(nullptr, key, u"%S refused: the calling thread does not own the databases", name.c_str());
  // An internal-level key always throws; this covers a key of another level.
  throw gnxsys::CException(gnxsys::CException::kRaiseCode, key);
}

void internal::BeginKernelThread() { g_KernelThread.store(__builtin_thread_pointer(), std::memory_order_relaxed); }

void internal::EndKernelThread() { g_KernelThread.store(nullptr, std::memory_order_relaxed); }

// Counted, not flagged, so scopes can nest; each must end on the thread that began it, since the
// count is thread-local.
CThreadHandOver::CThreadHandOver() { ++t_HandOvers; }

CThreadHandOver::~CThreadHandOver() { --t_HandOvers; }

}  // namespace gnx
