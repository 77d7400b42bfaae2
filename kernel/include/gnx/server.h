// CServer: the in-process database server, itself a persistent object. Every database
// holds one, referenced from its start-up record; the server of the system database
// (base id 0) is the process's server, held by the kernel state. It keeps the
// directories, users, groups and rights, the library catalogue, the proxies of the
// attached databases, the remote servers and the class lists of the registered
// cartridges.
//
// Lists behind references (the library catalogue, the class lists ...) are made empty
// on the first use of their accessor; the instance lists and the remote servers stay
// null until something fills them.
//
// Stored form, in this order (not the descriptor's): m_Directories, m_Users, m_Groups,
// m_Rights (arrays); m_Libraries, m_Databases (8-byte references); m_DatabaseProxies
// (array, element 0 written empty: the system database's proxy is the live one, never
// stored); m_CodecContexts, m_Codecs, m_Converters, m_Indexes, m_Logins, m_Protocols,
// m_Languages, m_Locales, m_Services, m_Utilities, m_RootUtilities, m_RemoteServers,
// then the three instance lists (references). The detached list, the lock and the
// modified flag are not stored.
//
// Threads: the caller's; the server lock serialises DetachDatabase only, which also
// takes the page cache's lock first (the write pass empties the detached list under
// it).
#pragma once

#include <cstdint>

#include "gnx/any_server.h"
#include "gnx/array.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CAnyBuffer;
class CAnyCodec;
class CAnyLogin;
class CAnyProtocol;
class CAnyService;
class CClass;
class CClient;
class CDatabase;
class CDatabaseProxy;
class CGroup;
class CLibrary;
class CLocalDatabase;
class CRemoteServer;
class CUser;
class CVersion;

class CServer : public CAnyServer {
 public:
  // Every list empty, the modified flag false.
  CServer();
  ~CServer() override;
  CServer(const CServer&) = delete;
  CServer& operator=(const CServer&) = delete;

  // --- object ---
  // The stored form above; after the last field the server is marked unmodified.
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream does not hold a whole form (the fields read so far stay);
  // element 0 of a non-empty proxy array becomes the live system proxy without
  // counting as a change of the array.
  bool ObjectFromBuffer(CStream* stream) override;
  // The five arrays' preferred sizes + 136 (seventeen references).
  uint32_t GetPreferredSize() override;
  // A new server's first users and groups: the predefined group of kind 0 holding the
  // predefined "admin", the predefined groups of kinds 1 and 2, and two plain groups
  // named by the program's string resources 109 and 110.
  void DoInitialize() override;

  // --- connection (true, nothing done) and teardown ---
  bool Connect() override;
  // Disconnects every proxy of the list that is loaded; loads none. True.
  bool Disconnect() override;

  // --- databases ---
  bool AttachDatabase(const CString& storage, CString* name, const CString* directory) override;
  // False when no proxy answers to the name or a stored proxy cannot be connected;
  // 1008 while the database is in use.
  bool DetachDatabase(const CString& name) override;
  bool CreateDatabase(const CString& name, CString* storage, const CString* directory,
                      uint16_t baseID) override;
  // Deletes the first entry of the name list from index 1 on equal to name (without
  // regard to case); false when none.
  bool RemoveDatabase(const CString& name) override;
  // The names of the attached databases, the system database first.
  bool EnumDatabases(CPtrArray<CString>& out) override;
  // The database files of the folder "DB" below the database directory, without
  // extension, that no proxy answers to.
  bool EnumUnregistredDatabases(CPtrArray<CString>& out) override;

  // --- users, groups and rights ---
  bool CreateUser(const CString& name, CAnyBuffer& authenticator) override;
  bool CreateGroup(const CString& name) override;
  bool RemoveUser(const CString& name) override;
  bool RemoveGroup(const CString& name) override;
  bool AppendUserToGroup(const CString& group, const CString& user) override;
  bool RemoveUserFromGroup(const CString& group, const CString& user) override;
  bool ChangeAuthenticator(const CString& user, CAnyBuffer& authenticator) override;
  bool ChangeUserName(const CString& oldName, CString& newName) override;
  bool ChangeGroupName(const CString& oldName, CString& newName) override;
  bool ChangeUserRights(const CString& user, CObjectID& object, uint32_t rights, uint32_t mask) override;
  bool ChangeGroupRights(const CString& group, CObjectID& object, uint32_t rights,
                         uint32_t mask) override;
  bool GetUserRightsOnObject(const CString* user, CObjectID& object, uint32_t& rights,
                             bool withGroups) override;
  bool GetGroupRightsOnObject(const CString& group, CObjectID& object, uint32_t& rights) override;
  bool EnumUsers(CPtrArray<CString>& names) override;
  bool EnumGroups(CPtrArray<CString>& names) override;
  bool EnumUserGroups(CPtrArray<CString>& names, CString* user) override;
  bool EnumUsersInGroup(CPtrArray<CString>& names, CString& group) override;
  bool IsUserInGroup(CString* user, CString& group) override;

  // --- the server's own operations, in slot order ---
  // Files a new remote server for address and port (not connected). 1020 when one of
  // that address is attached, 1012 when no protocol class "CTCPSocket" is registered.
  virtual bool AttachRemoteServer(const CString& address, uint32_t port);
  virtual bool TryLogin(const CString& user, const CAnyBuffer& authenticator);
  virtual bool Login(const CString& user, const CAnyBuffer& authenticator);

  // --- plain members ---
  // Does nothing.
  void Terminate() {}
  // The version of the server's class ("1.0.0"). Not owned.
  CVersion* GetVersion();

  CArray<CString>* GetDirectories() { return &m_Directories; }
  CArray<CGroup>* GetGroups() { return &m_Groups; }
  CArray<CString>* GetRights() { return &m_Rights; }
  // Element 0 is the system database's proxy.
  CArray<CDatabaseProxy>* GetDatabaseProxies() { return &m_DatabaseProxies; }
  // The proxies detached since start; the page cache's write pass flushes, disconnects
  // and removes them. REQUIRES: the caller holds the page-cache lock.
  CPtrArray<CDatabaseProxy>* GetDetachedDatabases() { return &m_DetachedDatabases; }

  // Lists made empty on first use.
  CArray<CLibrary>* GetLibraries() { return m_Libraries.Get(); }
  CArray<CString>* GetDatabases() { return m_Databases.Get(); }
  CArray<CClass>* GetRootUtilities() { return m_RootUtilities.Get(); }
  CArray<CClass>* GetCodecContexts() { return m_CodecContexts.Get(); }
  CArray<CClass>* GetCodecsPatterns() { return m_Codecs.Get(); }
  CArray<CClass>* GetConverters() { return m_Converters.Get(); }
  CArray<CClass>* GetIndexes() { return m_Indexes.Get(); }
  CArray<CClass>* GetLoginsPatterns() { return m_Logins.Get(); }
  CArray<CClass>* GetProtocolsPatterns() { return m_Protocols.Get(); }
  CArray<CClass>* GetLanguages() { return m_Languages.Get(); }
  CArray<CClass>* GetLocales() { return m_Locales.Get(); }
  CArray<CClass>* GetServices() { return m_Services.Get(); }
  CArray<CClass>* GetUtilities() { return m_Utilities.Get(); }
  // Null while their reference is empty.
  CArray<CRemoteServer>* GetRemoteServers();
  CArray<CAnyCodec>* GetCodecs();
  CArray<CAnyLogin>* GetLogins();
  CArray<CAnyProtocol>* GetProtocols();

  // --- database lookups (null when nothing matches) ---
  // Base id 0: the kernel state's system proxy; others the first proxy of the list
  // with that base id. Connects nothing.
  CDatabaseProxy* GetDatabaseProxy(uint16_t baseID);
  // The first proxy whose name or alias equals name without regard to case, or whose
  // storage name equals it exactly. Connects nothing, counts nothing.
  CDatabaseProxy* GetDatabaseProxy(const CString& name);
  // The proxy's database object, the proxy connected first when it is not.
  CDatabase* GetDatabase(uint16_t baseID);
  // As GetDatabase(baseID) for the first proxy whose name or storage name, or whose
  // database object's name, equals name without regard to case; the proxy's use count
  // rises by one on every call.
  CDatabase* GetDatabase(const CString& name);
  // Makes an instance of the protocol class protocolClass unless name is listed;
  // nothing is kept. The third argument is not read.
  bool CreateDatabase(const CString& name, const CString& protocolClass, const CString&);
  // The names of the remote servers, in list order; false while there is none.
  bool EnumRemoteServers(CPtrArray<CString>& out);
  CRemoteServer* GetRemoteServer(const CString& name);

  // --- libraries, cartridge classes and classes (null when nothing matches) ---
  // The catalogued library of that file name and extension (a folder dropped),
  // compared without regard to case.
  CLibrary* GetLibrary(const CString& name);
  // The first class of the kind's list that is, or descends from, a class of that name.
  CClass* GetCodecContext(const CString& name);
  CClass* GetCodec(const CString& name);
  CClass* GetConverter(const CString& name);
  CClass* GetIndex(const CString& name);
  CClass* GetLogin(const CString& name);
  CClass* GetLanguage(const CString& name);
  CClass* GetLocale(const CString& name);
  CClass* GetProtocol(const CString& name);
  CClass* GetService(const CString& name);
  CClass* GetUtility(const CString& name);
  // The class of that name among the system database's class table.
  CClass* FindClass(const CString& name, bool caseSensitive);
  // The running service at that position of the kernel state's list; null past its end.
  CAnyService* EnumServices(uint32_t index);

  // --- users ---
  bool IsExistUser(CString& name);

  // --- modified databases ---
  // Set when some local database was marked modified; never cleared.
  void MarkDatabaseModified() { m_IsDatabaseModified = 1; }
  bool IsDatabaseModified() const { return m_IsDatabaseModified != 0; }

  // The server's lock (DetachDatabase).
  gnxsys::CMutex& GetServerLock() { return m_Lock; }

  GNX_MEMBERS(CServer);

 protected:
  // Each tells the observers attached to the server, last attached first.
  virtual void DoClientConnect(CClient* client);
  virtual void DoClientDisconnect(CClient* client);
  virtual void DoLibraryLoad(CLibrary* library);
  virtual void DoLibraryUnload(CLibrary* library);

 private:
  friend class CClient;

  CArray<CUser>* GetUsers() { return &m_Users; }
  // The current user when name is null, else the first user of that name (compared
  // exactly).
  CUser* GetUser(const CString* name);
  CGroup* GetGroup(const CString& name);
  // The first proxy that GetDatabase(name) would hand out, without connecting it or
  // counting a use: duplicate checks must not pin a database.
  CDatabaseProxy* FindDatabaseProxy(const CString& name);

  CArray<CString> m_Directories;
  CArray<CUser> m_Users;
  CArray<CGroup> m_Groups;
  CArray<CString> m_Rights;
  CRef<CArray<CClass>> m_RootUtilities;
  CRef<CArray<CLibrary>> m_Libraries;
  CRef<CArray<CString>> m_Databases;
  CRef<CArray<CRemoteServer>> m_RemoteServers;
  CArray<CDatabaseProxy> m_DatabaseProxies;
  CRef<CArray<CClass>> m_CodecContexts;
  CRef<CArray<CClass>> m_Codecs;
  CRef<CArray<CClass>> m_Converters;
  CRef<CArray<CClass>> m_Indexes;
  CRef<CArray<CClass>> m_Logins;
  CRef<CArray<CClass>> m_Protocols;
  CRef<CArray<CClass>> m_Languages;
  CRef<CArray<CClass>> m_Locales;
  CRef<CArray<CClass>> m_Services;
  CRef<CArray<CClass>> m_Utilities;
  // The descriptor names the three instance lists m_Codecs, m_Logins and m_Protocols
  // again; C++ needs names of their own.
  CRef<CArray<CAnyCodec>> m_CodecInstances;
  CRef<CArray<CAnyLogin>> m_LoginInstances;
  CRef<CArray<CAnyProtocol>> m_ProtocolInstances;
  CPtrArray<CDatabaseProxy> m_DetachedDatabases;
  gnxsys::CMutex m_Lock;
  uint8_t m_IsDatabaseModified;
};

// Makes server the process's server (the kernel state holds it) and installs the
// server's answers to the class registry and to the page cache and proxies
// (gnx/registry_host.h, gnx/database_directory.h); null empties the kernel state's
// server and leaves the installations, which then answer nothing. Nothing without a
// kernel state.
void InstallProcessServer(CServer* server);

// The rest of connecting the system database (base id 0), once its record copy is
// read: the proxy's root becomes the database object the record names, the kernel's
// next class-id index is 1, and the server the record names is loaded and installed as
// the process's server. REQUIRES: proxy is the system database's proxy and its record
// names a server.
void ConnectSystemServer(CDatabaseProxy& proxy);

// Makes the first contents of the system database in proxy's file when that file is
// absent or empty, and writes them before returning: page 0 with base id 0, the
// device's language and a new version stamp; a new server (its first users and groups)
// installed as the process's server with proxy as its element 0; preregister (may be
// null) run to give the kernel's classes their indices, then, with it, the kernel's
// classes registered with their descriptors; the server and a database object committed
// into base id 0 and named by the record. The proxy is left unconnected, to be
// connected as an existing file is. False, with nothing written, for a file with
// contents (a damaged one is never overwritten), without the kernel's object cache or
// page cache, or for a connected proxy.
// REQUIRES: proxy is the system database's proxy, made on the kernel heap.
bool CreateSystemDatabase(CLocalDatabase& proxy, void (*preregister)());

}  // namespace gnx
