#include "gnx/file_server.h"

#include <atomic>
#include <cstdlib>

#include "gnx/kernel_state.h"
#include "gnx/kernel_thread.h"
#include "gnx/running_services.h"
#include "gnx/write_behind.h"
#include "gnxsys/exception.h"
#include "running_list.h"

namespace gnx {
namespace {

std::atomic<IWriteBehind*> g_WriteBehind{nullptr};

}  // namespace

IWriteBehind* SetWriteBehind(IWriteBehind* writeBehind) { return g_WriteBehind.exchange(writeBehind); }
IWriteBehind* GetWriteBehind() { return g_WriteBehind.load(); }

void CFileServer::Main() { WriteBehind(); }

void CFileServer::DoDisconnect() {
  WriteBehind();
  CAnyService::DoDisconnect();
}

void CFileServer::WriteBehind() {
  if (!g_KernelState) return;
  // The pass writes the kernel's thread's databases under the page-cache lock, which
  // that thread's commits and stores take too.
  CThreadHandOver handOver;
  try {
    IWriteBehind* writeBehind = GetWriteBehind();
    if (!writeBehind) return;
    while (writeBehind->IsPending()) writeBehind->Flush();
  } catch (...) {
    gnxsys::CException::ShowMessage(kFailureKey, kFailureText);
    // At once: no destructor may touch the half-written state.
    std::_Exit(kFailureExitCode);
  }
}

void WakeFileServers() {
  std::lock_guard<std::mutex> guard(internal::TRunningList::Lock());
  for (CAnyService* service : internal::TRunningList::Listed())
    if (dynamic_cast<CFileServer*>(service)) internal::TRunningList::Wake(service);
}

CFileServer* FindRunningFileServer() {
  for (CAnyService* service : GetRunningServices())
    if (auto* server = dynamic_cast<CFileServer*>(service); server && server->IsRunFlagSet()) return server;
  return nullptr;
}

}  // namespace gnx
