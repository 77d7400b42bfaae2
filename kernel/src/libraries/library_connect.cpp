// Connection of catalogue entries: loading a module, connecting what it imports,
// letting it register its classes inside the client's registration transaction, and
// the directory pass over the program folder.
#include <memory>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/library_events.h"
#include "gnx/library_list.h"
#include "gnx/modificator.h"
#include "gnx/named_transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/folders.h"
#include "gnxsys/library.h"
#include "platform/utf16.h"

namespace gnx {

namespace {

// Catalogue entries live in the system database.
constexpr uint16_t kSystemBase = 0;
// A module the platform loads for itself and that is never connected.
constexpr const char16_t* kSkippedModule = u"unicows.dll";
// The names under which a module exports its registration function, in search order.
constexpr const char16_t* kAutoRegisterNames[] = {u"?AutoRegister@@YAXXZ", u"?AutoRegister@@YGXXZ", u"AutoRegister"};
// Units of a file name read from the platform.
constexpr uint32_t kPathCapacity = 4096;

// A module name without any folder part: no separator and no parent step. Only such a
// name is loaded, from the program folder or through the loader's own search.
bool IsPlainName(const CString& name) {
  const char16_t* text = name.GetBuffer();
  for (const char16_t* p = text; *p; ++p)
    if (*p == u'/' || *p == u'\\') return false;
  return std::u16string_view(text).find(u"..") == std::u16string_view::npos;
}

bool EndsWith(const CString& text, const char16_t* suffix) {
  const uint32_t length = text.GetLength();
  const uint32_t count = static_cast<uint32_t>(platform::Utf16Length(suffix));
  return length >= count && CString::IsEqual(text.GetBuffer() + length - count, suffix, false);
}

std::u16string ProgramFolder() { return g_KernelState ? std::u16string(g_KernelState->m_SysDir) : std::u16string(); }

// Connects module to the named entry's file: the program folder's file first, then the
// bare name through the loader's search. Names with a folder part are refused.
void LoadModule(gnxsys::CLibrary* module, const CString& name) {
  if (!IsPlainName(name)) {
    CClient::RaiseException(nullptr, u"debug.gnx.CLibrary.Connect.bad_name",
                            u"Library name '%S' holds a folder part and is not loaded", name.GetBuffer());
    return;
  }
  const std::u16string path = ProgramFolder() + name.GetBuffer();
  module->Connect(path.c_str());
  if (!module->IsConnected()) module->Connect(name.GetBuffer());
}

// Library objects that the directory pass connected to keep a module loaded; they stay
// connected until the process ends.
std::vector<std::unique_ptr<gnxsys::CLibrary>>& KeptModules() {
  static std::vector<std::unique_ptr<gnxsys::CLibrary>> modules;
  return modules;
}

// Puts the client's current library back when the registration call ends, also by an
// exception.
class CCurrentLibraryScope {
 public:
  CCurrentLibraryScope(CClient* client, CLibrary* entry) : m_Client(client), m_Previous(client->GetCurrLibrary()) {
    m_Client->SetCurrLibrary(entry);
  }
  ~CCurrentLibraryScope() { m_Client->SetCurrLibrary(m_Previous.Get()); }
  CCurrentLibraryScope(const CCurrentLibraryScope&) = delete;
  CCurrentLibraryScope& operator=(const CCurrentLibraryScope&) = delete;

 private:
  CClient* m_Client;
  CPtr<CLibrary> m_Previous;
};

CNamedTransaction* RegistrationTransaction(CClient* client) {
  return client ? client->GetTransaction(CLibrary::kRegistrationTransaction, nullptr) : nullptr;
}

}  // namespace

CLibrary* CLibrary::NewListedEntry(const char16_t* name) {
  auto* entry = new CLibrary;
  CPtr<CLibrary> hold(entry);
  {
    CModificator guard(entry);
    entry->GetName()->SetBuffer(name);
  }
  entry->CommitObject(kSystemBase, false);
  if (ILibraryList* list = GetLibraryList())
    if (CArray<CLibrary>* libraries = list->GetLibraries()) {
      libraries->Append(entry);
      libraries->CommitObject(kSystemBase, false);
    }
  return entry;
}

namespace {

void MoveToEnd(CLibrary* entry) {
  if (ILibraryList* list = GetLibraryList())
    if (CArray<CLibrary>* libraries = list->GetLibraries()) {
      CPtr<CLibrary> hold(entry);
      libraries->Remove(entry);
      libraries->Append(entry);
    }
}

}  // namespace

// ---------------------------------------------------------------- the entry

CLibrary::~CLibrary() {
  if (m_OwnsHandle) delete m_Handle;
}

void CLibrary::Connect() {
  TKernelState* state = g_KernelState;
  if (!state) return;
  const int64_t id = GetObjectID()->GetID();
  if (id != 0 && state->m_ConnectedLibraries.GetInstance(id) != 0) return;
  if (GetNameText().GetLength() == 0 || GetNameText().IsEqual(kSkippedModule, true)) return;
  CPtr<CLibrary> hold(this);
  try {
    DoConnect();
  } catch (...) {
    // What the failed connection recorded must not reach the next connection's commit:
    // half-registered classes and entries would be written into the system database.
    if (CNamedTransaction* transaction = RegistrationTransaction(internal::GetProcessClient()))
      transaction->Rollback();
    CClient::RaiseException(this, u"internal.gnx.CLibrary.Connect.connection_fail", u"Library '%S' generate error",
                            GetNameText().GetBuffer());
  }
}

void CLibrary::DoConnect() {
  CPtr<CLibrary> hold(this);
  CClient* client = internal::GetProcessClient();
  auto module = std::make_unique<gnxsys::CLibrary>();
  CTransactor scope(RegistrationTransaction(client));

  LoadModule(module.get(), GetNameText());
  const int64_t id = GetObjectID()->GetID();
  gnxsys::CLibrary* loaded = module.get();
  bool recorded = false;
  if (GetObjectID()->IsExist()) {
    // Tried once per process, whether the module loaded or not.
    g_KernelState->m_ConnectedLibraries.Append(id, reinterpret_cast<int64_t>(module.release()), true);
    recorded = true;
  }
  if (!loaded->IsConnected()) {
    if (!recorded) module.reset();
    return;
  }

  Refresh(loaded);

  for (uint32_t i = 0; i < m_Libraries.GetCount(); ++i) {
    CLibrary* import = m_Libraries.GetAt(i);
    if (!import) continue;
    if (CLibrary* listed = FindListedLibrary(import->GetNameText())) {
      listed->Connect();
      continue;
    }
    CLibrary* entry = NewListedEntry(import->GetNameText().GetBuffer());
    CPtr<CLibrary> entryHold(entry);
    entry->Connect();
    // It stands after the entries its own connection added.
    MoveToEnd(entry);
  }

  if (TAutoRegister function = FindAutoRegister(loaded, m_BaseAddress)) {
    if (client) {
      CCurrentLibraryScope current(client, this);
      function();
    } else {
      function();
    }
  } else {
    loaded->Disconnect();
  }

  if (m_OwnsHandle && m_Handle != loaded) delete m_Handle;
  m_Handle = loaded;
  m_OwnsHandle = !recorded;
  if (!recorded) module.release();

  if (CTransaction* transaction = scope.GetTransaction()) transaction->Commit();
  scope.Suspend(false);
  loaded->Initialize();
}

CLibrary::TAutoRegister CLibrary::FindAutoRegister(gnxsys::CLibrary* module, uint32_t /*baseAddress*/) {
  if (!module || !module->IsConnected()) return nullptr;
  if (!EndsWith(GetNameText(), u".exe")) {
    for (const char16_t* name : kAutoRegisterNames)
      if (void* function = module->GetFunction(name)) return reinterpret_cast<TAutoRegister>(function);
    return nullptr;
  }
  // A program: only the running one, found through its own export list.
  std::vector<char16_t> full(kPathCapacity), self(kPathCapacity);
  module->GetFullName(full.data(), kPathCapacity);
  gnxsys::_GetModuleFileName(0, self.data(), kPathCapacity);
  if (full[0] == 0 || !CString::IsEqual(full.data(), self.data(), false)) return nullptr;
  if (m_Functions.GetCount() == 0) {
    // The export list is not part of the entry's stored form: read in every start, it
    // leaves an entry that had no other change unchanged, with nothing to write.
    const bool changed = IsModified();
    {
      CLibraryEvents events(this);
      module->EnumExports(&events);
    }
    if (!changed) Unmodify();
  }
  const uint32_t addresses = m_FuncPtrs.GetSize() / sizeof(uint32_t);
  for (uint32_t i = 0; i < m_Functions.GetCount() && i < addresses; ++i) {
    CString* name = m_Functions.GetAt(i);
    if (!name) continue;
    for (const char16_t* candidate : kAutoRegisterNames) {
      if (!name->IsEqual(candidate, true)) continue;
      uint32_t offset = 0;
      m_FuncPtrs.Read(i * sizeof(uint32_t), sizeof(offset), &offset);
      // The export's offset from the module's real load base: the stored preferred
      // base of a position-independent image says nothing about where it lies.
      return reinterpret_cast<TAutoRegister>(module->GetFunction(reinterpret_cast<void*>(uintptr_t{offset})));
    }
  }
  return nullptr;
}

void CLibrary::ConnectTree(CLibrary* entry) {
  if (!entry || entry->m_IsExist) return;
  CPtr<CLibrary> hold(entry);
  if (!entry->IsLoaded()) {
    auto module = std::make_unique<gnxsys::CLibrary>();
    LoadModule(module.get(), entry->GetNameText());
    if (!module->IsConnected()) return;
    KeptModules().push_back(std::move(module));
    entry->Connect();
  }
  entry->m_IsExist = true;
  for (uint32_t i = 0; i < entry->m_Libraries.GetCount(); ++i) {
    CLibrary* import = entry->m_Libraries.GetAt(i);
    if (!import) continue;
    ConnectTree(FindListedLibrary(import->GetNameText()));
    ConnectTree(import);
  }
}

void CLibrary::ConnectProgramFolder() {
  if (!g_KernelState) return;
  const std::vector<TKernelState::TScanEntry> modules = TKernelState::FindScanEntries(g_KernelState->m_SysDir);
  for (const TKernelState::TScanEntry& module : modules)
    if (!module.program)
      if (CLibrary* entry = FindListedLibrary(CString(module.name.c_str()))) ConnectTree(entry);
  for (const TKernelState::TScanEntry& module : modules) {
    if (!module.program) continue;
    const std::u16string& name = module.name;
    CLibrary* entry = FindListedLibrary(CString(name.c_str()));
    CPtr<CLibrary> hold;
    if (!entry) {
      CClient* client = internal::GetProcessClient();
      CTransactor scope(RegistrationTransaction(client));
      entry = NewListedEntry(name.c_str());
      hold = entry;
      entry->Connect();
      scope.Commit();
    }
    ConnectTree(entry);
  }
}

}  // namespace gnx
