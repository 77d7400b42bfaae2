#include "gnx/kernel_state.h"

#include <new>

#include "gnx/client.h"
#include "gnx/transaction_link.h"
#include "gnxsys/memory.h"

namespace gnx {

TKernelState* g_KernelState = nullptr;

// With the raise flag the memory service logs and throws instead of returning null.
void* TKernelState::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  return p;
}

void TKernelState::operator delete(void* p, size_t size) {
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

namespace internal {

void InstallProcessClient(CClient* client) {
  if (!g_KernelState) g_KernelState = new TKernelState;
  g_KernelState->m_Client = client;
  if (client) {
    client->m_IsConnected = true;
    SetTransactionDirectory(client);
  }
}

// The client's transactions end while the kernel heap that holds them still exists.
void RemoveProcessClient() {
  TKernelState* state = g_KernelState;
  if (CClient* client = state ? state->m_Client : nullptr) {
    if (state->m_ObjectCache) client->EndTransactions();
    if (GetTransactionDirectory() == client) SetTransactionDirectory(nullptr);
    client->m_IsConnected = false;
  }
  g_KernelState = nullptr;
  delete state;
}

CClient* GetProcessClient() { return g_KernelState ? g_KernelState->m_Client : nullptr; }

}  // namespace internal
}  // namespace gnx
