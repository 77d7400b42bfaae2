#include "gnx/kernel_state.h"

#include <new>

#include "gnx/client.h"
#include "gnxsys/exception.h"
#include "virtual_memory.h"

namespace gnx {

TKernelState* g_KernelState = nullptr;

void* TKernelState::operator new(size_t size) {
  void* p = vm::Reserve(static_cast<uint32_t>(size));
  if (p && !vm::Commit(p, static_cast<uint32_t>(size))) {
    vm::Release(p, static_cast<uint32_t>(size));
    p = nullptr;
  }
  if (!p) gnxsys::CException::Raise();
  return p;  // fresh pages read as zero
}

void TKernelState::operator delete(void* p, size_t size) {
  vm::Decommit(p, static_cast<uint32_t>(size));
  vm::Release(p, static_cast<uint32_t>(size));
}

namespace internal {

void InstallProcessClient(CClient* client) {
  if (!g_KernelState) g_KernelState = new TKernelState;
  g_KernelState->m_Client = client;
}

void RemoveProcessClient() {
  TKernelState* state = g_KernelState;
  g_KernelState = nullptr;
  delete state;
}

CClient* GetProcessClient() { return g_KernelState ? g_KernelState->m_Client : nullptr; }

}  // namespace internal
}  // namespace gnx
