// The kernel's start-up on its state record: the bootstrap of the process's first
// connection (with or without the system database), the program folder's scan, the
// background services, and the loader of the kernel's pre-registration.
#include <atomic>
#include <filesystem>
#include <string>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_refusal.h"
#include "gnx/file_server.h"
#include "gnx/kernel_state.h"
#include "gnx/kernel_thread.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/local_database.h"
#include "gnx/running_services.h"
#include "gnx/server.h"
#include "gnx/service.h"
#include "gnx/transactor.h"
#include "gnx/write_behind.h"
#include "gnxsys/info.h"
#include "gnxsys/library.h"
#include "gnxsys/thread.h"
#include "platform/library_names.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "storage/start_journal.h"

namespace gnx {
namespace {

constexpr char16_t kDefaultStorageName[] = u"gnxkernel";
constexpr char16_t kKernelModule[] = u"gnxkernel.dll";
// The pre-registration export under the names the module may carry, in lookup order.
constexpr const char16_t* kPreRegisterNames[] = {u"?PreRegister@@YAXXZ", u"?PreRegister@@YGXXZ",
                                                 u"PreRegister"};
constexpr char16_t kFileServerClass[] = u"CFileServer";
constexpr char16_t kServiceClass[] = u"CAnyService";

void RaiseFolderTooLong(const char16_t* key, const std::u16string& folder) {
  CClient::RaiseException(nullptr, key, u"The folder '%S' does not fit 1023 characters", folder.c_str());
}

}  // namespace

TKernelState* TKernelState::Build() { return new TKernelState; }

// Start-up steps 1-3: the program folder, the observer, the client. A program folder
// too long for the record stops the start-up: the record is torn down before the
// error is raised.
void TKernelState::BeginStart(CClient* client) {
  const std::u16string folder = platform::FromUtf8(platform::ProgramFolder());
  if (!StoreFolder(m_SysDir, folder.c_str())) {
    delete this;
    CClient::RaiseException(nullptr, u"internal.gnx.CClient.Connect.sys_dir",
                            u"The program folder '%S' does not fit 1023 characters", folder.c_str());
  }
  gnxsys::CInfo::AppendEvents(&m_InfoEvents);
  // The registry is the metadata objects' source of classes from the start.
  CClass::InstallMetadataRegistry();
  m_Client = client;
  // The character classes and case maps are process-wide tables built on first use
  // (kernel/src/strings/char_tables.h); nothing is filled per record.
}

bool TKernelState::Start(CClient* client, const char16_t* database, const char16_t* directory) {
  BeginStart(client);
  internal::BeginKernelThread();
  OpenSystemDatabase(client, database, directory);
  ConnectKernelEntry();
  ScanProgramFolder();
  CreateServices();
  gnxsys::CThread::SetValue(nullptr);
  return true;
}

bool TKernelState::StartClientOnly(CClient* client) {
  BeginStart(client);
  internal::BeginKernelThread();
  client->Attach();
  gnxsys::CThread::SetValue(nullptr);
  return true;
}

void TKernelState::OpenSystemDatabase(CClient* client, const char16_t* database, const char16_t* directory) {
  client->Attach();
  const bool given = directory && *directory;
  if (!given) {
    platform::Utf16Copy(m_SysDBDir, kDirCapacity, m_SysDir);
  } else if (!StoreFolder(m_SysDBDir, directory)) {
    RaiseFolderTooLong(u"internal.gnx.CClient.Connect.sys_db_dir", directory);
  }
  const CString storage(database && *database ? database : kDefaultStorageName);

  CTransactor transactor(client->GetDefaultTransaction());
  CLocalDatabase* proxy = new CLocalDatabase;
  CPtr<CLocalDatabase> hold(proxy);
  if (given) proxy->SetDirectory(CString(m_SysDBDir), false);
  proxy->SetStorageName(storage);
  // Before anything opens or makes the file: a start cut off earlier is undone first,
  // and a refused start leaves the file as it was.
  try {
    internal::CStartJournal::Process().Watch(proxy->GetFilePath());
  } catch (...) {
    internal::NoteDatabaseRefusal(proxy->GetFilePath(), TRefusalKind::kDamaged);
    throw;
  }
  // The opening runs as the predefined user "system".
  client->TakePredefinedUser();
  // A fresh machine has no system database yet: its first contents are made when the
  // file is absent or empty (a damaged file is left to the connection's refusal).
  CreateSystemDatabase(*proxy, [] { g_KernelState->PreRegisterKernel(); });
  // Every local file, the system database's among them, is put back from its crash-
  // recovery copy first when it has one; the connection's answer is not examined.
  proxy->Connect();
  client->MakeNamedTransactions();
  transactor.Commit();
}

// Installed as any process server is, so the class registry, the database directory
// and the server's lists answer from it as they do after a start with a database.
void TKernelState::MakeEmptyServer() { InstallProcessServer(new CServer); }

// Pre-registration maps no compiled class to its class object; only the registration
// does. The directory pass cannot be relied on for the kernel's: the running kernel is
// always loaded, so the pass skips its entry, and a program that uses nothing but the
// kernel connects no library that imports it. Without this, objects made in any start
// after the first would have no class to be stored by.
void TKernelState::ConnectKernelEntry() {
  if (CLibrary* entry = FindListedLibrary(CString(kKernelModule))) entry->Connect();
}

// Catalogued libraries are connected and unknown programs registered, but only files
// of the program folder that the library name table lists and that are valid images
// for this machine: nothing else in the folder is loaded or run.
void TKernelState::ScanProgramFolder() { CLibrary::ConnectProgramFolder(); }

std::vector<TKernelState::TScanEntry> TKernelState::FindScanEntries(const char16_t* folder) {
  std::vector<TScanEntry> entries;
  std::error_code error;
  const std::filesystem::path root(platform::ToUtf8(folder));
  for (const auto& item : std::filesystem::directory_iterator(root, error)) {
    if (!item.is_regular_file(error)) continue;
    const std::string file = item.path().filename().string();
    const platform::LibraryName* row = platform::FindLibraryByFileName(file);
    if (!row) continue;
    const std::u16string path = platform::FromUtf8(item.path().string());
    if (!gnxsys::CLibrary::IsValidImage(path.c_str())) continue;
    entries.push_back({platform::FromUtf8(row->handheld), path, row->program});
  }
  return entries;
}

// Every registered service class but the file server gets an instance, in list order;
// the auto-connect ones start. The file server starts with the first commit.
void TKernelState::CreateServices() {
  CServer* server = GetServer();
  CArray<CClass>* services = server ? server->GetServices() : nullptr;
  if (!services) return;
  const uint32_t count = services->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    CClass* serviceClass = services->GetAt(i);
    if (serviceClass && serviceClass->IsClass(kServiceClass) && !serviceClass->IsClass(kFileServerClass))
      StartService(serviceClass);
  }
}

void TKernelState::StartService(CClass* serviceClass) {
  if (!serviceClass) return;
  CAnyObject* made = serviceClass->CreateInstance();
  CAnyService* service = dynamic_cast<CAnyService*>(made);
  if (service && service->IsAutoConnect()) service->Connect();
}

void TKernelState::StartFileServer() {
  if (IsServiceRunning(kFileServerClass) || FindRunningFileServer()) return;
  CServer* server = GetServer();
  if (!server) return;
  if (CClass* serviceClass = server->GetService(CString(kFileServerClass))) {
    StartService(serviceClass);
    return;
  }
  // A system database made in this run commits before the kernel's classes are filed
  // into the server's service list; a commit into the object store cannot do without
  // its writer, so the kernel's own file server is started.
  if (!GetWriteBehind()) return;
  CFileServer* fileServer = new CFileServer;
  fileServer->Connect();
}

bool TKernelState::IsServiceRunning(const char16_t* className) {
  if (!className) return false;
  for (CAnyService* service : GetRunningServices()) {
    CClass* serviceClass = service->GetClass();
    if (serviceClass && serviceClass->IsClass(className) && service->IsRunFlagSet()) return true;
  }
  return false;
}

namespace {
std::atomic<uint32_t> g_ServiceStopWaitMs{kServiceShutdownWaitMs};
}  // namespace

void internal::SetServiceStopWait(uint32_t milliseconds) { g_ServiceStopWaitMs = milliseconds; }

uint32_t TKernelState::StopServices() { return StopRunningServices(g_ServiceStopWaitMs.load()); }

bool TKernelState::PreRegisterKernel() {
  gnxsys::CLibrary module;
  module.Connect(kKernelModule);
  if (!module.IsConnected()) return false;
  using TPreRegister = void (*)();
  for (const char16_t* name : kPreRegisterNames) {
    if (auto entry = reinterpret_cast<TPreRegister>(module.GetFunction(name))) {
      entry();
      break;
    }
  }
  module.Disconnect();
  m_PreregisterIndex = 0;
  return true;
}

}  // namespace gnx
