/*
 * Implements the process's server object: its stored form, the users and groups a new one starts
 * with, its lists and the events it fires. ConnectSystemServer brings a stored server to life,
 * registering the kernel's classes first, then reading the server named by the startup record and
 * installing it. Writing and reading follow one fixed field order, and both treat place 0 of the
 * proxy array specially, since it belongs to the system database's live proxy in g_KernelState.
 */
#include "gnx/server.h"

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/server_event.h"
#include "gnx/factory.h"
#include "gnx/group.h"
#include "gnx/user.h"
#include "server/kernel_strings.h"
#include "gnx/registry_host.h"
#include "gnx/stream.h"

namespace gnx {
namespace {

// Seventeen stored references of 8 bytes each.
constexpr uint32_t kStoredReferencesSize = 17 * 8;

// Null while there is no kernel state; place 0 of the proxy array is then filled with null.
CDatabaseProxy* SystemProxy() {
  return g_KernelState ? g_KernelState->m_SystemDBProxy.Get() : nullptr;
}

}  // namespace

void CServerEvent::OnClientConnect(CClient*) {}
void CServerEvent::OnClientDisconnect(CClient*) {}
void CServerEvent::OnLibraryLoad(CLibrary*) {}
void CServerEvent::OnLibraryUnload(CLibrary*) {}

// The descriptor names the instance lists like the class lists before them.
GNX_MEMBER_TABLE(CServer) {
  // The three rows written out by hand repeat the names m_Codecs, m_Logins and m_Protocols for the
  // instance lists, so a name alone does not identify a row; its offset does.
  static const TMemberOffset k[] = {
      GNX_MEMBER(CServer, m_Directories),
      GNX_MEMBER(CServer, m_Users),
      GNX_MEMBER(CServer, m_Groups),
      GNX_MEMBER(CServer, m_Rights),
      GNX_MEMBER(CServer, m_RootUtilities),
      GNX_MEMBER(CServer, m_Libraries),
      GNX_MEMBER(CServer, m_Databases),
      GNX_MEMBER(CServer, m_RemoteServers),
      GNX_MEMBER(CServer, m_DatabaseProxies),
      GNX_MEMBER(CServer, m_CodecContexts),
      GNX_MEMBER(CServer, m_Codecs),
      GNX_MEMBER(CServer, m_Converters),
      GNX_MEMBER(CServer, m_Indexes),
      GNX_MEMBER(CServer, m_Logins),
      GNX_MEMBER(CServer, m_Protocols),
      GNX_MEMBER(CServer, m_Languages),
      GNX_MEMBER(CServer, m_Locales),
      GNX_MEMBER(CServer, m_Services),
      GNX_MEMBER(CServer, m_Utilities),
      {"m_Codecs", static_cast<uint32_t>(offsetof(CServer, m_CodecInstances)),
       static_cast<uint32_t>(sizeof(CRef<CArray<CAnyCodec>>))},
      {"m_Logins", static_cast<uint32_t>(offsetof(CServer, m_LoginInstances)),
       static_cast<uint32_t>(sizeof(CRef<CArray<CAnyLogin>>))},
      {"m_Protocols", static_cast<uint32_t>(offsetof(CServer, m_ProtocolInstances)),
       static_cast<uint32_t>(sizeof(CRef<CArray<CAnyProtocol>>))},
      GNX_MEMBER_OTHER_SIZE(CServer, m_DetachedDatabases),
  };
  return {k, sizeof k / sizeof k[0]};
}

CServer::CServer() : m_IsDatabaseModified(0) {}

CServer::~CServer() = default;

// The references in the stored order after the proxy array.
#define GNX_SERVER_TAIL_REFS(F)                                                                  \
  F(m_CodecContexts) F(m_Codecs) F(m_Converters) F(m_Indexes) F(m_Logins) F(m_Protocols)      \
      F(m_Languages) F(m_Locales) F(m_Services) F(m_Utilities) F(m_RootUtilities)              \
          F(m_RemoteServers) F(m_CodecInstances) F(m_LoginInstances) F(m_ProtocolInstances)

// The sequence of writes is the stored format, and ObjectFromBuffer must match it step by step.
// The server is marked unmodified only after everything has been written.
bool CServer::ObjectToBuffer(CStream* stream) {
  m_Directories.ObjectToBuffer(stream);
  m_Users.ObjectToBuffer(stream);
  m_Groups.ObjectToBuffer(stream);
  m_Rights.ObjectToBuffer(stream);
  m_Libraries.ObjectToBuffer(stream);
  m_Databases.ObjectToBuffer(stream);
  // The system database's proxy is the live one of every start: its place is stored
  // empty. Taking it out and putting it back is no change of the array.
  bool hasProxies = m_DatabaseProxies.GetCount() != 0;
  // An empty array has no place 0 to clear.
  if (hasProxies) {
    // The former flag is kept and put back, not simply reset to false, so a caller that had
    // already set it finds it unchanged.
    bool was = m_DatabaseProxies.SetAsNotSerializable(true);
    m_DatabaseProxies.SetAt(0, nullptr);
    m_DatabaseProxies.SetAsNotSerializable(was);
  }
  m_DatabaseProxies.ObjectToBuffer(stream);
  if (hasProxies) {
    bool was = m_DatabaseProxies.SetAsNotSerializable(true);
    // The proxy comes from the kernel state again, not from a saved pointer; this must follow the
    // array's write, or the live proxy would be stored.
    m_DatabaseProxies.SetAt(0, SystemProxy());
    m_DatabaseProxies.SetAsNotSerializable(was);
  }
#define GNX_WRITE_REF(member) member.ObjectToBuffer(stream);
  // The same member list drives the reading side, so a reference added to the list is written and
  // read at the same position.
  GNX_SERVER_TAIL_REFS(GNX_WRITE_REF)
#undef GNX_WRITE_REF
  Unmodify();
  return true;
}

// Stops at the first member that fails. Members read before it keep their new values, so a server
// that returned false is only partly filled.
bool CServer::ObjectFromBuffer(CStream* stream) {
  if (!m_Directories.ObjectFromBuffer(stream) || !m_Users.ObjectFromBuffer(stream) ||
      !m_Groups.ObjectFromBuffer(stream) || !m_Rights.ObjectFromBuffer(stream))
    return false;
  if (!m_Libraries.ObjectFromBuffer(stream) || !m_Databases.ObjectFromBuffer(stream)) return false;
  if (!m_DatabaseProxies.ObjectFromBuffer(stream)) return false;
  // The stored place 0 is empty, so the live proxy is put in here. The kernel state must already
  // hold that proxy when a server is read, or the place stays null.
  if (m_DatabaseProxies.GetCount() != 0) {
    bool was = m_DatabaseProxies.SetAsNotSerializable(true);
    m_DatabaseProxies.SetAt(0, SystemProxy());
    m_DatabaseProxies.SetAsNotSerializable(was);
  }
// The macro returns from the enclosing function, so one failed reference ends the whole read.
#define GNX_READ_REF(member) \
  if (!member.ObjectFromBuffer(stream)) return false;
  GNX_SERVER_TAIL_REFS(GNX_READ_REF)
#undef GNX_READ_REF
  return true;
}

#undef GNX_SERVER_TAIL_REFS

// The five arrays measure themselves. The 17 references are m_Libraries, m_Databases and the 15 of
// the tail list, 136 bytes in all; a reference added to the stored form must raise that number
// too.
uint32_t CServer::GetPreferredSize() {
  return m_Users.GetPreferredSize() + m_Groups.GetPreferredSize() + m_Rights.GetPreferredSize() +
         m_DatabaseProxies.GetPreferredSize() + m_Directories.GetPreferredSize() +
         kStoredReferencesSize;
}

// A new server's users and groups: "admin" in the administrators' group (kind 0) on
// both sides, the groups of kinds 1 and 2, and two plain groups named from the
// kernel's string table.
void CServer::DoInitialize() {
  auto* administrators = new CPredefinedGroup(0);
  m_Groups.Append(administrators);
  auto* admin = new CPredefinedUser(CPredefinedUser::kAdmin);
  m_Users.Append(admin);
  // Membership is recorded on both sides, in the user's groups and in the group's users; filling
  // one alone would leave the two views disagreeing.
  admin->GetGroups()->Append(administrators);
  administrators->GetUsers()->Append(admin);
  m_Groups.Append(new CPredefinedGroup(1));
  m_Groups.Append(new CPredefinedGroup(2));
  for (uint32_t id : {kStringUsersGroup, kStringGuestsGroup}) {
    auto* group = new CGroup;
    m_Groups.Append(group);
    // KernelText is used because a server may be made before a client's user gives a language,
    // where LoadKernelString would raise; KernelText falls back to the device's language.
    group->SetName(KernelText(id));
  }
}

bool CServer::Connect() { return true; }

// Only proxies already in memory are told: a stored proxy nobody used has nothing to
// close.
bool CServer::Disconnect() {
  for (uint32_t i = 0; i < m_DatabaseProxies.GetCount(); ++i) {
    if (!m_DatabaseProxies.IsLoaded(i)) continue;
    // A loaded place can still hold null, as place 0 does without a system proxy.
    if (CDatabaseProxy* proxy = m_DatabaseProxies.GetAt(i)) proxy->Disconnect();
  }
  return true;
}

CVersion* CServer::GetVersion() {
  CClass* cls = GetClass();
  // The version is that of the server's class, and null when it has no class.
  return cls ? cls->GetVersion() : nullptr;
}

CArray<CRemoteServer>* CServer::GetRemoteServers() {
  // This getter and the three after it answer null, not an empty list, while the reference names
  // nothing, so callers must test before iterating.
  return m_RemoteServers.IsExist() ? m_RemoteServers.Get() : nullptr;
}
CArray<CAnyCodec>* CServer::GetCodecs() {
  return m_CodecInstances.IsExist() ? m_CodecInstances.Get() : nullptr;
}
CArray<CAnyLogin>* CServer::GetLogins() {
  return m_LoginInstances.IsExist() ? m_LoginInstances.Get() : nullptr;
}
CArray<CAnyProtocol>* CServer::GetProtocols() {
  return m_ProtocolInstances.IsExist() ? m_ProtocolInstances.Get() : nullptr;
}

void CServer::DoClientConnect(CClient* client) {
  CEventSite::FireEvent(GetEvents(), &CServerEvent::OnClientConnect, client);
}
void CServer::DoClientDisconnect(CClient* client) {
  CEventSite::FireEvent(GetEvents(), &CServerEvent::OnClientDisconnect, client);
}
void CServer::DoLibraryLoad(CLibrary* library) {
  CEventSite::FireEvent(GetEvents(), &CServerEvent::OnLibraryLoad, library);
}
void CServer::DoLibraryUnload(CLibrary* library) {
  CEventSite::FireEvent(GetEvents(), &CServerEvent::OnLibraryUnload, library);
}

// The kernel's classes take the class table's entries from 1 on, in their fixed
// order; the server named by the record is read through a reference that counts
// nothing, since the record holds the stored count.
void ConnectSystemServer(CDatabaseProxy& proxy) {
  // The root reference takes its identifier from the startup record, so the record must be filled
  // before this call.
  TStartup* record = proxy.GetStartupCopy();
  *proxy.GetDatabaseRef()->GetRawID() = record->GetDatabaseRef();
  if (g_KernelState) {
    // The index is reset before registering, so the kernel's classes get the same entries whatever
    // it held earlier.
    g_KernelState->m_PreregisterIndex = 1;
    g_KernelState->PreRegisterKernel();
  }
  if (IClassRegistryHost* host = GetClassRegistryHost()) {
    CClass* root = host->FindClass(CString(u"CAnyObject"));
    CClass* parent = root ? root->GetParent() : nullptr;
    // A count is added only when there is none, so connecting again does not pile up references.
    if (parent && parent->GetRefCount() == 0) parent->AddRef();
  }
  CObjectID id = record->GetServerRef();
  // The soft flag is set on a local copy, leaving the record's own identifier as it was, and
  // before the copy goes into the reference that reads the server.
  id.SetFlags(CAbstractRef::kSoft);
  CAnySoftRef reference;
  *reference.GetRawID() = id;
  CFactory<CServer> factory;
  // When no instance can be had, the null passes through the cast and reaches InstallProcessServer
  // as it is.
  InstallProcessServer(static_cast<CServer*>(reference.DoGetInstance(&factory, false)));
}

}  // namespace gnx
