// The kernel library's per-process notifications. Loading leaves no kernel state (the
// state pointer starts null). Unloading at the end of the process disconnects a process
// client that the program did not disconnect, and deletes it when it was made with new;
// after the program's own Disconnect, the normal path, there is nothing left to do.
#include "gnx/client.h"
#include "gnx/kernel_state.h"

namespace gnx {
namespace {

__attribute__((destructor)) void OnProcessDetach() {
  TKernelState* state = g_KernelState;
  if (!state) return;
  CClient* client = state->m_Client;
  if (!client) {
    delete state;
    return;
  }
  client->Disconnect();
  // A stack or static client is not the library's to free.
  if (CClient::IsRegionClient(client)) delete client;
}

}  // namespace
}  // namespace gnx
