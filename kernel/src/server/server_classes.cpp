// The in-process server's answers by name: libraries of the catalogue, cartridge
// classes by kind, any class of the system database's class table, and the running
// services. None of them loads, registers or creates anything.
#include <bitset>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/reference.h"
#include "gnx/running_services.h"
#include "gnx/server.h"
#include "gnx/startup_record.h"

namespace gnx {
namespace {

// The first class of list that is, or descends from, a class of that name (without
// regard to case); holes are passed.
CClass* FirstOfKind(CArray<CClass>* list, const CString& name) {
  if (!list) return nullptr;
  for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) {
    if (!list->IsExist(i)) continue;
    CClass* cls = list->GetAt(i);
    if (cls && cls->IsClass(name)) return cls;
  }
  return nullptr;
}

// The class an entry of the class table names, read through the object cache.
CClass* ClassOfEntry(const CObjectID& id) {
  CAnySoftRef ref;
  CObjectID* raw = ref.GetRawID();
  raw->SetPageID(id.GetPageID());
  raw->SetBlockID(id.GetBlockID());
  raw->SetBaseID(id.GetBaseID());
  return dynamic_cast<CClass*>(ref.DoGetInstance(nullptr, false));
}

}  // namespace

CLibrary* CServer::GetLibrary(const CString& name) {
  if (name.IsEmpty()) return nullptr;
  // Catalogue entries are named by file name and extension, without a folder.
  CString file, extension;
  CString::SplitURL(name, nullptr, nullptr, nullptr, nullptr, &file, &extension);
  file += extension;
  CArray<CLibrary>* list = GetLibraries();
  for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) {
    if (!list->IsExist(i)) continue;
    CLibrary* library = list->GetAt(i);
    if (library && library->GetNameText().IsEqual(file, false)) return library;
  }
  return nullptr;
}

CClass* CServer::GetCodecContext(const CString& name) { return FirstOfKind(GetCodecContexts(), name); }
CClass* CServer::GetCodec(const CString& name) { return FirstOfKind(GetCodecsPatterns(), name); }
CClass* CServer::GetConverter(const CString& name) { return FirstOfKind(GetConverters(), name); }
CClass* CServer::GetIndex(const CString& name) { return FirstOfKind(GetIndexes(), name); }
CClass* CServer::GetLogin(const CString& name) { return FirstOfKind(GetLoginsPatterns(), name); }
CClass* CServer::GetLanguage(const CString& name) { return FirstOfKind(GetLanguages(), name); }
CClass* CServer::GetLocale(const CString& name) { return FirstOfKind(GetLocales(), name); }
CClass* CServer::GetProtocol(const CString& name) { return FirstOfKind(GetProtocolsPatterns(), name); }
CClass* CServer::GetService(const CString& name) { return FirstOfKind(GetServices(), name); }
CClass* CServer::GetUtility(const CString& name) { return FirstOfKind(GetUtilities(), name); }

CClass* CServer::FindClass(const CString& name, bool caseSensitive) {
  // The system database's proxy as the kernel state holds it: only its class table
  // knows every registered class.
  CDatabaseProxy* proxy = g_KernelState ? g_KernelState->m_SystemDBProxy.Get() : nullptr;
  TStartup* record = proxy ? proxy->GetStartup() : nullptr;
  if (!record) return nullptr;
  const uint32_t count = record->GetClassUsed();
  // An entry is unused only while it is on the free chain (a freed entry is empty but for
  // its link). An empty entry off the chain is a reserved index: it is counted as used,
  // so that a name that is not there ends the scan at the last counted entry instead of
  // at the table's end. The chain is walked once, each entry at most once.
  std::bitset<kMaxClassIndex + 1> unused;
  for (uint32_t free = record->GetClassFree(); free != 0 && free <= kMaxClassIndex && !unused[free];
       free = record->GetClassEntry(static_cast<uint16_t>(free)).GetBlockID())
    unused[free] = true;
  // The scan also ends at the table's last entry, whatever count a damaged record holds.
  uint32_t seen = 0;
  for (uint32_t i = 1; seen < count && i <= kMaxClassIndex; ++i) {
    if (unused[i]) continue;
    const CObjectID id = record->GetClassEntry(static_cast<uint16_t>(i));
    ++seen;
    // A live entry names a class object, whose page is never 0.
    if (id.GetPageID() == 0) continue;
    CClass* cls = ClassOfEntry(id);
    if (cls && cls->GetNameText().IsEqual(name, caseSensitive)) return cls;
  }
  return nullptr;
}

CAnyService* CServer::EnumServices(uint32_t index) {
  const std::vector<CAnyService*> services = GetRunningServices();
  return index < services.size() ? services[index] : nullptr;
}

}  // namespace gnx
