/*
 * Resolves compiled objects to classes and classes to factories through the tables in
 * g_KernelState. An object's virtual table address is its type key, the key leads to a class index
 * and the index to a class; the registry host and the reference cache step in when the table has
 * no class at that index. Index 0 means no class. A factory still being registered is kept in two
 * file variables and is tried before the tables.
 */
#include "registry_tables.h"

#include <cstring>
#include <string>

#include "gnx/class.h"
#include "gnx/kernel_state.h"
#include "gnx/reference_cache.h"
#include "gnx/registry_host.h"

namespace gnx::registry {
namespace {

// Registration runs on one thread (the one connecting a library), one class at a time.
CAnyFactory* g_RegisteringFactory = nullptr;
// An owned copy, replaced and freed in SetRegisteringFactory, so the caller's text need not
// outlive that call.
std::u16string* g_RegisteringName = nullptr;

CAnyFactory* AsFactory(int64_t value) { return reinterpret_cast<CAnyFactory*>(static_cast<intptr_t>(value)); }

}  // namespace

int64_t TypeKeyOf(const CAnyObject* object) {
  if (!object) return 0;
  // The first word of a polymorphic object is its virtual table's address.
  const void* table = nullptr;
  // Copying the bytes reads the address without accessing the object through a pointer of an
  // unrelated type.
  __builtin_memcpy(&table, object, sizeof(table));
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(table));
}

CAnyFactory* FactoryByClassIndex(uint16_t index) {
  if (!g_KernelState || index == 0) return nullptr;
  return AsFactory(g_KernelState->m_FactoryByClassIndex.GetInstance(index));
}

CAnyFactory* FactoryByClassObjID(const CObjectID& id) {
  if (!g_KernelState || !id.IsExist()) return nullptr;
  return AsFactory(g_KernelState->m_FactoryByClassObjID.GetInstance(static_cast<int64_t>(id.GetID())));
}

CAnyFactory* FactoryOf(CClass* cls) {
  if (!cls) return nullptr;
  // The name test keeps this factory from being returned for another class, such as a parent, that
  // is looked up during the registration.
  if (g_RegisteringFactory && g_RegisteringName && !g_RegisteringName->empty() &&
      cls->GetName()->IsEqual(g_RegisteringName->c_str(), true))
    return g_RegisteringFactory;
  if (CAnyFactory* factory = FactoryByClassIndex(cls->GetClassIDIndex())) return factory;
  return FactoryByClassObjID(*cls->GetObjectID());
}

const TMemberOffset* FindMember(const TMemberTable& table, const CString& name) {
  for (uint32_t i = 0; i < table.m_Count; ++i) {
    const char* member = table.m_Entries[i].m_Name;
    uint32_t length = static_cast<uint32_t>(std::strlen(member));
    // Equal lengths let the loop below index both texts without a bounds check.
    if (length != name.GetLength()) continue;
    bool same = true;
    for (uint32_t j = 0; j < length && same; ++j) same = name.GetBuffer()[j] == static_cast<char16_t>(member[j]);
    if (same) return &table.m_Entries[i];
  }
  return nullptr;
}

namespace {

CClass* LoadedClass(const CObjectID& id) {
  if (!id.IsExist()) return nullptr;
  CReferenceCache* cache = GetReferenceCache();
  CAnyObject* found = cache ? cache->FindInstance(id.GetHashID()) : nullptr;
  // A cached object that is not a class becomes null here.
  return dynamic_cast<CClass*>(found);
}

uint16_t ClassIndexOf(const CAnyObject* object) {
  if (!g_KernelState) return 0;
  return static_cast<uint16_t>(g_KernelState->m_ClassIndexByTypeKey.GetInstance(TypeKeyOf(object)));
}

}  // namespace

CObjectID ClassObjIDOfCompiled(const CAnyObject* object) {
  CObjectID id;
  uint16_t index = ClassIndexOf(object);
  if (index == 0) return id;
  if (index < g_KernelState->m_ClassesByIndex.GetCount())
    if (CClass* cls = g_KernelState->m_ClassesByIndex.GetAt(index)) id = *cls->GetObjectID();
  // Reached when the table has no class at this index or its class has no identifier yet.
  if (!id.IsExist())
    if (IClassRegistryHost* host = GetClassRegistryHost()) id = host->GetClassEntry(0, index);
  return id;
}

CClass* ClassOfObject(const CAnyObject* object, const CObjectID& userDefinedClass) {
  if (!object || !g_KernelState) return nullptr;
  // The identifier decides for user-defined instances, and the type key is not consulted.
  if (object->GetLocalFlags() & CAnyObject::kUserDefined) return LoadedClass(userDefinedClass);
  uint16_t index = ClassIndexOf(object);
  if (index == 0) return nullptr;
  if (index < g_KernelState->m_ClassesByIndex.GetCount())
    if (CClass* cls = g_KernelState->m_ClassesByIndex.GetAt(index)) return cls;
  IClassRegistryHost* host = GetClassRegistryHost();
  return host ? LoadedClass(host->GetClassEntry(0, index)) : nullptr;
}

CClass* ClassByObjID(const CObjectID& id) {
  if (!id.IsExist() || !g_KernelState) return nullptr;
  CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
  // Compares identifiers slot by slot because this table is ordered by index; empty slots are
  // skipped.
  for (uint32_t i = 0; i < byIndex.GetCount(); ++i)
    if (CClass* cls = byIndex.GetAt(i); cls && cls->GetObjectID()->GetID() == id.GetID()) return cls;
  return LoadedClass(id);
}

int64_t RegisteredClassObjID(const char16_t* name) {
  IClassRegistryHost* host = GetClassRegistryHost();
  CClass* cls = host && name ? host->FindClass(CString(name)) : nullptr;
  return cls ? cls->GetObjectID()->GetID() : 0;
}

// Frees the old name first, so repeated calls do not leak. A factory given without a name is
// stored, but FactoryOf passes over it because it requires both.
void SetRegisteringFactory(CAnyFactory* factory, const char16_t* name) {
  delete g_RegisteringName;
  g_RegisteringName = nullptr;
  g_RegisteringFactory = factory;
  if (factory && name) g_RegisteringName = new std::u16string(name);
}

}  // namespace gnx::registry
