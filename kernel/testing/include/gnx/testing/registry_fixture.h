// The light class registry for tests that register classes without a database: an
// object cache that gives committed objects identifiers, and a host double standing
// for the server, the client's current library, the system database's metadata root
// and class table, and the descriptor reader.
//
// Usage (any library's tests; link with `gnx_tests(<lib> DEPS kernel_testing)`):
//
//   #include "gnx/testing/registry_fixture.h"
//   class PointTest : public gnx::testing::ClassRegistryTest {
//    protected:
//     void SetUp() override {
//       ClassRegistryTest::SetUp();   // the kernel's classes are registered
//       ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
//     }
//   };
//   TEST_F(PointTest, MadeByName) {
//     gnx::CClass* c = m_Host.FindClass(gnx::CString(u"CPoint"));
//     ASSERT_NE(c, nullptr);
//     gnx::CAnyObject* p = c->CreateInstance();
//     ...
//   }
//
// Registration reads every descriptor text with the kernel's own reader, so a library's
// texts and member tables are checked as on a real start (a mismatch fails the
// registration). Nothing is stored; for a database, a restart or a connected user take
// the started kernel of gnx/testing/kernel_fixture.h instead.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/gnml.h"
#include "gnx/kernel_state.h"
#include "gnx/metadata_link.h"
#include "gnx/registry_host.h"
#include "gnx/small_object_cache.h"
#include "gnx/testing/heap_fixture.h"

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

// Puts the host double in place as the class registry's host (its lists and system
// database made), and takes it down again: the registry's tables, which point into
// the kernel heap, are emptied before the heap goes.
void InstallRegistryDouble(HostDouble& host);
void RemoveRegistryDouble(HostDouble& host);

// A light kernel whose class registry holds the kernel's own classes, registered from
// their texts as the kernel's connection does; RegisterLibrary adds a library's.
class ClassRegistryTest : public LanguageHeapTest {
 protected:
  ClassRegistryTest() { m_HeapSize = 1 << 23; }
  void SetUp() override;
  void TearDown() override;
  CSmallObjectCache* MakeHeap() override { return new IdentityCache; }

  // Calls the AutoRegister of a module (its file name, such as "libGNXGraphics.so", or
  // a path; loaded when it is not yet, and kept loaded) inside the catalogued library
  // name (such as "GNXGraphics.dll").
  // False, with a test failure saying why, when the module or its function is missing
  // or the registration raised an error.
  bool RegisterLibrary(const char* module, const char16_t* name);

  HostDouble m_Host;
};

}  // namespace gnx::testing
