// The client's user and server. The kernel is single-user: the client always works as
// the predefined user "system".
#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/server.h"

namespace gnx {
namespace {

constexpr char16_t kNotConnected[] = u"Client not connected";

bool ProcessClientConnected() {
  CClient* client = internal::GetProcessClient();
  return client && client->IsConnected();
}

}  // namespace

CServer* CClient::GetServer() {
  if (!ProcessClientConnected())
    RaiseException(nullptr, u"internal.gnx.CClient.GetServer.autorization_error", u"%S", kNotConnected);
  return g_KernelState ? g_KernelState->GetServer() : nullptr;
}

// The server's users arrive with the users' classes; until then the client keeps no
// user.
void CClient::TakePredefinedUser() {}

bool CClient::TakeSystemUser() { return true; }

}  // namespace gnx
