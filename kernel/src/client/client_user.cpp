// The client's user and server. The kernel is single-user: whatever name and password
// the connection is given, the client works as the predefined user "system".
#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/language_link.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "gnx/user.h"

namespace gnx {
namespace {

constexpr char16_t kNotConnected[] = u"Client not connected";
constexpr char16_t kSystemUser[] = u"system";

bool ProcessClientConnected() {
  CClient* client = internal::GetProcessClient();
  return client && client->IsConnected();
}

// The interface language of the process client's user, for the texts the kernel loads
// (installed while the process client has a user).
class CProcessUserLanguage final : public IUserLanguage {
 public:
  TLangID GetGUILangID() override {
    CClient* client = internal::GetProcessClient();
    CUser* user = client ? client->GetUser() : nullptr;
    return user ? user->GetGUILangID() : kCurrentLanguage;
  }
};

CProcessUserLanguage g_ProcessUserLanguage;

}  // namespace

CServer* CClient::GetServer() {
  if (!ProcessClientConnected())
    RaiseException(nullptr, u"internal.gnx.CClient.GetServer.autorization_error", u"%S", kNotConnected);
  return g_KernelState ? g_KernelState->GetServer() : nullptr;
}

CUser* CClient::GetUser() {
  if (!ProcessClientConnected())
    RaiseException(nullptr, u"internal.gnx.CClient.GetUser.autorization_error", u"%S", kNotConnected);
  return m_User.Get();
}

void CClient::SetUser(CUser* user) { m_User = user; }

void CClient::ReleaseUser() {
  m_User.DoSetInstance(nullptr);
  if (GetUserLanguage() == &g_ProcessUserLanguage && internal::GetProcessClient() == this)
    SetUserLanguage(nullptr);
}

void CClient::TakePredefinedUser() {
  m_User = new CPredefinedUser(CPredefinedUser::kSystem);
  if (internal::GetProcessClient() == this) SetUserLanguage(&g_ProcessUserLanguage);
}

bool CClient::TakeSystemUser() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  const CString name(kSystemUser);
  if (server) {
    m_User = server->GetUser(&name);
    if (!m_User.IsExist()) {
      CTransactor transactor(&m_Transaction);
      CPredefinedUser* user = new CPredefinedUser(CPredefinedUser::kSystem);
      m_User = user;
      server->GetUsers()->Append(user);
      transactor.Commit();
    }
  }
  try {
    if (!server) RaiseException(nullptr, u"internal.gnx.CClient.Connect.no_server", u"%S", u"There is no server");
    m_User = server->GetUser(&name);
    server->DoClientConnect(this);
  } catch (...) {
    FailConnection();
    return false;
  }
  if (internal::GetProcessClient() == this) SetUserLanguage(&g_ProcessUserLanguage);
  return true;
}

}  // namespace gnx
