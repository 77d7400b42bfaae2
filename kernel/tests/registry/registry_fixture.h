// A kernel for class-registry tests: an object cache that gives committed objects
// identifiers, and a host double standing for the server, the client's current library,
// the system database's metadata root and class table, and the descriptor reader.
//
// Descriptors are keys into a table of hand-built classes, or, with m_ReadTexts, texts
// that the kernel's descriptor reader turns into classes as a real library's would be.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../metadata/metadata_fixture.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/gnml.h"
#include "gnx/kernel_state.h"
#include "gnx/metadata_link.h"
#include "gnx/registry_host.h"
#include "gnx/small_object_cache.h"

namespace gnx::testing {

// Committing an object without identity gives it one, as a database would.
class IdentityCache : public CSmallObjectCache {
 protected:
  bool DoCreateObjectID(CAnyObject*, uint16_t base, CObjectID& id) override {
    id.SetPageID(++m_NextPage);
    id.SetBlockID(1);
    id.SetBaseID(base);
    return true;
  }
  // The object is entered under its new identifier, so that references to it resolve.
  void DoWriteObject(CAnyObject* object) override {
    if (!(object->GetLocalFlags() & CAnyObject::kPending)) return;
    object->ReserveObjectID(object->GetObjectID()->GetBaseID());
    EnterInstance(object);
  }

 private:
  uint16_t m_NextPage = 0;
};

// The start-up record's class table: free-list head, count and 8-byte entries.
struct ClassTableDouble {
  uint16_t m_FreeHead = 0;
  uint16_t m_Count = 0;
  std::vector<CObjectID> m_Entries = std::vector<CObjectID>(1);  // entry 0 is never given

  uint16_t Allocate(const CObjectID& id) {
    uint16_t index = m_FreeHead;
    if (index != 0) {
      m_FreeHead = m_Entries[index].GetBlockID();
    } else {
      index = ++m_Count;
      m_Entries.resize(index + 1u);
    }
    m_Entries[index] = id;
    return index;
  }
  void Free(uint16_t index) {
    if (index == 0 || index >= m_Entries.size()) return;
    m_Entries[index].Clear();
    m_Entries[index].SetBlockID(m_FreeHead);  // the freed entry links the next free one
    m_FreeHead = index;
  }
};

class HostDouble : public IClassRegistryHost {
 public:
  using TBuilder = std::function<CClass*()>;

  CClass* FindClass(const CString& name) override {
    for (CClass* c : m_Stored)
      if (c->GetName()->IsEqual(name, true)) return c;
    CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
    for (uint32_t i = 0; i < byIndex.GetCount(); ++i)
      if (CClass* c = byIndex.GetAt(i); c && c->GetName()->IsEqual(name, true)) return c;
    return nullptr;
  }
  CArray<CClass>* GetLibraryClasses(const CString& library) override {
    for (auto& [name, list] : m_Libraries)
      if (CString::IsEqual(name.c_str(), library.GetBuffer(), false)) return list;
    return nullptr;
  }
  bool ConnectLibrary(const CString& library) override {
    m_Connected.push_back(std::u16string(library.GetBuffer(), library.GetLength()));
    return false;
  }
  bool GetCurrentLibrary(CString& name) override {
    if (m_Current.empty()) return false;
    name = m_Current.c_str();
    return true;
  }
  CArray<CClass>* GetClassList(TClassList list) override { return m_Lists[list]; }
  CDatabase* GetDatabase(uint16_t base) override { return base == 0 ? m_Database : nullptr; }
  uint16_t AllocateClassIndex(uint16_t, const CObjectID& id) override { return m_Table.Allocate(id); }
  void SetClassEntry(uint16_t, uint16_t index, const CObjectID& id) override {
    if (index < m_Table.m_Entries.size()) m_Table.m_Entries[index] = id;
  }
  void FreeClassIndex(uint16_t, uint16_t index) override { m_Table.Free(index); }
  CObjectID GetClassEntry(uint16_t, uint16_t index) override {
    return index < m_Table.m_Entries.size() ? m_Table.m_Entries[index] : CObjectID();
  }
  CClass* ParseDescriptor(const CString& descriptor, CString& error) override {
    ++m_Parses;
    if (m_ReadTexts) return CGNML::ReadDescriptor(descriptor, error);
    auto found = m_Descriptors.find(std::u16string(descriptor.GetBuffer(), descriptor.GetLength()));
    if (found == m_Descriptors.end()) {
      error = u"unknown element";
      return nullptr;
    }
    return found->second();
  }

  // A catalogued library with an empty class list.
  CArray<CClass>* AddLibrary(const std::u16string& name) {
    auto* list = new CArray<CClass>;
    m_Libraries.emplace_back(name, list);
    return list;
  }

  std::vector<std::pair<std::u16string, CArray<CClass>*>> m_Libraries;
  std::u16string m_Current;
  std::vector<std::u16string> m_Connected;
  CArray<CClass>* m_Lists[kClassListCount] = {};
  CDatabase* m_Database = nullptr;
  ClassTableDouble m_Table;
  std::map<std::u16string, TBuilder> m_Descriptors;
  bool m_ReadTexts = false;  // descriptors are texts for the descriptor reader
  std::vector<CClass*> m_Stored;  // classes of the system database from earlier runs
  int m_Parses = 0;
};

class RegistryTest : public MetadataTest {
 protected:
  void SetUp() override {
    MetadataTest::SetUp();
    // The kernel heap becomes a cache that gives committed objects identifiers.
    delete m_Cache;
    m_Cache = new IdentityCache;
    ASSERT_TRUE(m_Cache->Initialize(m_HeapSize));
    g_KernelState->m_ObjectCache = m_Cache;
    SetClassRegistryHost(&m_Host);
    CClass::InstallMetadataRegistry();
    for (auto*& list : m_Host.m_Lists) list = new CArray<CClass>;
    m_Host.m_Database = new CDatabase;
    m_Host.m_Database->DoInitialize();
  }
  void TearDown() override {
    // The tables point into the kernel heap, which goes first.
    TKernelState* state = g_KernelState;
    for (CAnyHash* table : {static_cast<CAnyHash*>(&state->m_FactoryByClassObjID), static_cast<CAnyHash*>(&state->m_FactoryByClassIndex),
                            static_cast<CAnyHash*>(&state->m_TypeKeyByClassObjID), static_cast<CAnyHash*>(&state->m_FactoryByTypeKey),
                            static_cast<CAnyHash*>(&state->m_ClassIndexByTypeKey)})
      table->Clear();
    state->m_ClassesByIndex.Clear();
    state->m_PreregisterIndex = 0;
    state->m_DescriptorLanguage.Remove();  // a reading made it on the kernel heap
    CClass::ReleaseStructureRegistry();
    SetMetadataRegistry(nullptr);
    SetClassRegistryHost(nullptr);
    MetadataTest::TearDown();
  }

  HostDouble m_Host;
  uint32_t m_HeapSize = 1 << 21;  // bytes of the kernel heap
};

}  // namespace gnx::testing
