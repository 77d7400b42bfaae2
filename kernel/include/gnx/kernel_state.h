// TKernelState: the one process-wide record of the kernel, in a zero-filled region
// of virtual memory of its own (outside the kernel heap, which it outlives), reached
// through g_KernelState.
//
// The zero state is the empty state of every member: the constructor builds the
// members that need building, and the rest (directories, switches) start as the
// region gives them. The first client connection builds the record and starts the
// kernel on it; the disconnection of that client tears it down. Other code reads and
// writes the members directly through g_KernelState.
//
// No lock of its own: the record is built, started and torn down on one thread at a
// time, and its hash tables lock themselves.
//
// Members whose classes arrive later are counted pointers to forward-declared classes:
// CPtr<T> holds a T only through its CAnyObject part, so declaring, building, emptying
// (DoSetInstance(nullptr)) and destroying such a member needs no complete T. Code that
// reads or assigns one includes T's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gnx/archiver.h"
#include "gnx/hash.h"
#include "gnx/info_events.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxsys/info.h"

namespace gnx {

class CAnyService;
class CCacheL2;
class CClass;
class CClient;
class CDatabaseProxy;
class CGNML;
class CHeap;
class CServer;

namespace internal {
void InstallProcessClient(CClient* client);
}  // namespace internal

struct TKernelState {
  // Directory members hold at most this many units and the terminator.
  static constexpr uint32_t kDirCapacity = 1024;
  static constexpr uint32_t kRegistryBuckets = 1024;
  static constexpr uint32_t kLibraryBuckets = 128;

  // Head of a list of clients; no operation links a client into it, so it stays empty.
  CPtr<CClient> m_Clients;
  // The page cache the clients of the process share.
  CPtr<CCacheL2> m_PageCache;
  // Head of the list of running background services.
  CPtr<CAnyService> m_RunningServices;
  // The object cache of the process (the kernel heap); not counted. Set from the
  // construction of the object cache until the client's caches are released.
  CHeap* m_ObjectCache;
  // The in-process server.
  CPtr<CServer> m_Server;
  // The proxies of the system database (base identifier 0) and of the active database.
  CPtr<CDatabaseProxy> m_SystemDBProxy;
  CPtr<CDatabaseProxy> m_ActiveDBProxy;
  // The character classes, case maps and default delimiters of the string operations
  // are process-wide read-only tables (kernel/src/strings/char_tables.h), built on first use:
  // strings work before any connection and need no copy per record.
  //
  // 1 while an enclosed transaction is current.
  uint8_t m_TrackNewObjects;
  // The language object that parses class descriptors, made on the first request.
  CPtr<CGNML> m_DescriptorLanguage;
  // The process client: the client of the connection that built the record. Not
  // counted while the client is no kernel object; the teardown never deletes it.
  CClient* m_Client;
  // The program folder and the system database's folder, each with its closing "/",
  // zero-terminated.
  char16_t m_SysDir[kDirCapacity];
  char16_t m_SysDBDir[kDirCapacity];
  // The kernel's observer of the system layer, registered by the start-up.
  CInfoEvents m_InfoEvents;
  // Built with the record so that the compression library's check runs once at start.
  CArchiver m_Archiver;
  // The class registry's tables.
  CHash<kRegistryBuckets> m_FactoryByClassObjID;   // class object identifier -> factory
  CHash<kRegistryBuckets> m_FactoryByClassIndex;   // class index -> factory
  CHash<kRegistryBuckets> m_TypeKeyByClassObjID;   // class object identifier -> type key
  CHash<kRegistryBuckets> m_FactoryByTypeKey;      // type key -> factory (ReleaseRegistry frees them)
  CHash<kRegistryBuckets> m_ClassIndexByTypeKey;   // type key -> class index
  // Resource entry identifier -> handle of the loaded resource.
  CHash<kRegistryBuckets> m_ResourceHandles;
  // Library entry identifier -> its gnxsys::CLibrary object.
  CHash<kLibraryBuckets> m_ConnectedLibraries;
  // Class index -> class.
  CPtrArray<CClass> m_ClassesByIndex;
  // The pre-registration counter.
  uint16_t m_PreregisterIndex;
  // 1 only while the object heap runs one of its passes over its objects.
  uint8_t m_Collecting;
  // The system layer's information object; the process's instance when none exists
  // yet (else inert). Declared last, so it is destroyed first.
  gnxsys::CInfo m_Info;

  // Builds the members in declaration order, stores the record in g_KernelState and
  // records the calling thread's stack base. A throwing member (the compression check)
  // leaves g_KernelState untouched.
  TKernelState();
  // Tears the kernel down: finalises the connected libraries (leaving them loaded),
  // empties every table and pointer member, releases the client's caches and sets
  // g_KernelState to null before the members are destroyed.
  ~TKernelState();
  TKernelState(const TKernelState&) = delete;
  TKernelState& operator=(const TKernelState&) = delete;

  // Frees the factories (operator delete, no destructor) and empties the class
  // registry's tables and m_ClassesByIndex, whose buffer goes back; deletes every
  // library object still in m_ConnectedLibraries. REQUIRES: the kernel heap still
  // exists when the tables hold anything of it.
  void ReleaseRegistry();

  // The descriptor language; made on the kernel heap on the first request.
  // REQUIRES: the kernel heap exists.
  CGNML* GetDescriptorLanguage();

  // The in-process server; null until the system database's server is loaded or made.
  CServer* GetServer();

  // Copies folder into target (a directory member) with a closing "/" added when it
  // lacks one. False, with target unchanged, when that does not fit kDirCapacity - 1
  // units. REQUIRES: folder is not null.
  static bool StoreFolder(char16_t (&target)[kDirCapacity], const char16_t* folder);

  // --- start-up (kernel/src/state/kernel_start.cpp) ---
  // A new record, published in g_KernelState.
  static TKernelState* Build();
  // The bootstrap of the process's first connection to a system database: program
  // folder, observer, client, the client's caches, the system database (database
  // "gnxkernel" and the program folder when null or empty), the program folder's scan,
  // the services. True; failures raise and pass to the caller.
  bool Start(CClient* client, const char16_t* database, const char16_t* directory);
  // The bootstrap without a database: program folder, observer, client, its caches.
  bool StartClientOnly(CClient* client);
  // A new, empty in-process server replaces the record's, installed as the process
  // server (InstallProcessServer).
  void MakeEmptyServer();
  // Loads "gnxkernel.dll" (the loaded kernel library: no second copy) and calls its
  // pre-registration export, looked up as "?PreRegister@@YAXXZ", "?PreRegister@@YGXXZ"
  // and "PreRegister", the first found; then the counter is 0. False when the module
  // cannot be loaded.
  bool PreRegisterKernel();
  // Starts the file server unless one runs.
  void StartFileServer();
  // True when a running, connected service's class is or derives from the named class
  // (names without regard to case).
  bool IsServiceRunning(const char16_t* className);
  // Stops every running service: each is asked, waited for up to 10,000 ms (see
  // internal::SetServiceStopWait) and, when it has not stopped, terminated (its thread
  // left detached, never killed). The teardown's first step. Returns how many were
  // left running.
  uint32_t StopServices();
  // The start-up's service step: every class of the server's service list that is a
  // service and no file server gets an instance, in list order; the auto-connect ones
  // start their threads, the others stay idle. (The file server waits for the first
  // commit.)
  void CreateServices();

  // A module of the program folder that the start-up's scan considers: its name as the
  // catalogue knows it, its absolute path, and whether it is the program.
  struct TScanEntry {
    std::u16string name;
    std::u16string path;
    bool program;
  };
  // The regular files of folder that the library name table lists and that are valid
  // images for this machine.
  static std::vector<TScanEntry> FindScanEntries(const char16_t* folder);

  // A zero-filled region of exactly size bytes, reserved and committed at once; the
  // memory service raises when it cannot give one.
  static void* operator new(size_t size);
  // The whole region goes back.
  static void operator delete(void* p, size_t size);

 private:
  friend void internal::InstallProcessClient(CClient* client);
  void BeginStart(CClient* client);
  void OpenSystemDatabase(CClient* client, const char16_t* database, const char16_t* directory);
  // Connects the kernel's own catalogue entry, which runs its AutoRegister: every
  // start maps the kernel's compiled classes to their stored class objects.
  void ConnectKernelEntry();
  void ScanProgramFolder();
  // An instance of the service class, started when it is an auto-connect service.
  static void StartService(CClass* serviceClass);
};

// Null before the first connection and after the teardown.
extern TKernelState* g_KernelState;

namespace internal {
// How long StopServices waits for each service, 10,000 ms unless a test that stops a
// service that never returns shortens it. Process-wide.
void SetServiceStopWait(uint32_t milliseconds);
}  // namespace internal

}  // namespace gnx
