#include "gnx/library_events.h"

#include <vector>

#include "gnx/class.h"
#include "gnx/library_list.h"
#include "gnx/modificator.h"
#include "gnx/registry_host.h"
#include "gnx/resource.h"
#include "gnx/section.h"

namespace gnx {

namespace {

// Catalogue entries live in the system database.
constexpr uint16_t kSystemBase = 0;

// A new string on the kernel heap holding at most the catalogue's text capacity of text.
CString* NewName(const char16_t* text) {
  thread_local std::vector<char16_t> buffer(CLibrary::kTextCapacity + 1);
  gnxsys::CLibrary::GetFunctionName(buffer.data(), text ? text : u"", CLibrary::kTextCapacity);
  return new CString(buffer.data());
}

// Whether the store can give the object's block its class (it refuses objects whose
// class is not registered while classes are registered at all).
bool HasStorableClass(const CAnyObject* object) {
  const CClass* cls = object->GetClass();
  return !GetClassRegistryHost() || (cls && cls->GetClassIDIndex() != 0);
}

template <class T>
T* FindByName(CArray<T>* list, const char16_t* name) {
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    T* element = list->GetAt(i);
    if (element && element->GetNameText().IsEqual(name, false)) return element;
  }
  return nullptr;
}

}  // namespace

void CLibraryEvents::OnEnumExports(char16_t* name, uint32_t address) {
  m_Library->m_Functions.Append(NewName(name));
  CBuffer<uint32_t>& addresses = m_Library->m_FuncPtrs;
  addresses.Write(addresses.GetSize(), sizeof(address), &address);
}

void CLibraryEvents::OnEnumImports(char16_t* function, char16_t* library, bool delayLoaded) {
  CLibrary* filling = m_Library;
  CLibrary* candidate = filling->m_CurrentLibrary;
  if (candidate && !candidate->GetNameText().IsEqual(library, false)) candidate = nullptr;
  if (!candidate) candidate = FindByName(&filling->m_Libraries, library);
  if (!candidate) {
    candidate = FindListedLibrary(CString(library));
    if (!candidate) {
      candidate = new CLibrary;
      {
        CModificator guard(candidate);
        candidate->GetName()->SetBuffer(library);
        candidate->GetOwner() = filling;
        candidate->m_IsDelayLoaded = delayLoaded;
      }
      // At start-up the kernel's own entry is connected (and so refreshed) before the
      // kernel's classes are registered, which that connection does: an entry made
      // then has no class to be stored by yet. It joins the server's list inside the
      // connection's registration transaction, whose commit stores it, classes
      // registered by then.
      if (HasStorableClass(candidate)) candidate->CommitObject(kSystemBase, false);
      // Listed once, at the end of the server's list.
      if (ILibraryList* list = GetLibraryList())
        if (CArray<CLibrary>* libraries = list->GetLibraries()) {
          libraries->Remove(candidate);
          libraries->Append(candidate);
        }
    }
    filling->m_Libraries.Append(candidate);
  }
  // A library the walker could tie no function to is reported with an empty name,
  // which names no function.
  if (function && *function) candidate->m_Functions.Append(NewName(function));
  filling->m_CurrentLibrary = candidate;
}

void CLibraryEvents::OnEnumResources(char16_t* name, char16_t* type, uint32_t offset, uint32_t size) {
  CLibrary* filling = m_Library;
  CResource* node = filling->m_CurrentResource;
  if (node && !node->GetNameText().IsEqual(type, false)) node = nullptr;
  if (!node) node = FindByName(&filling->m_Resources, type);
  if (!node) {
    node = new CResource;
    node->GetName()->SetBuffer(type);
    node->GetOwner() = filling;
    filling->m_Resources.Append(node);
  }
  filling->m_CurrentResource = node;
  auto* resource = new CResource;
  resource->GetName()->SetBuffer(name);
  resource->GetOwner() = node;
  resource->SetOffset(offset);
  resource->SetSize(size);
  node->GetResources()->Append(resource);
}

void CLibraryEvents::OnEnumSections(char16_t* name, char16_t* type, uint32_t address, uint32_t alignment,
                                    bool shared, bool cached, bool pageable, bool readable, bool writeable) {
  auto* section = new CSection;
  section->GetOwner() = m_Library.Get();
  section->GetName()->SetBuffer(name);
  section->GetType()->SetBuffer(type);
  section->SetAddress(address);
  section->SetAlignment(alignment);
  section->SetShared(shared);
  section->SetCached(cached);
  section->SetPageable(pageable);
  section->SetReadable(readable);
  section->SetWriteable(writeable);
  m_Library->m_Sections.Append(section);
}

}  // namespace gnx
