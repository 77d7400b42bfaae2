/*
 * Supplies what database proxies have in common: their saved form, names with fallbacks, the
 * lookup and registration of classes, and defaults for storage operations. The defaults reach no
 * storage: OpenStorage gives null, Connect gives false and WriteDatabase raises, so a derived
 * proxy such as CLocalDatabase overrides them. The startup record is the shared state: a
 * connection fills it, GetStartup tries to connect before handing it out, and GetClass finds class
 * objects through its table.
 */
#include "gnx/database_proxy.h"

#include <cstring>

#include "gnx/cache_l2.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

CDatabaseProxy::CDatabaseProxy()
    : m_IsModified(false),
      m_IsConnected(false),
      m_IsDetached(false),
      m_SessionsCount(0),
      m_FreePage(nullptr),
      m_BaseID(0) {}

CDatabaseProxy::~CDatabaseProxy() { std::memset(m_Startup.GetBytes(), 0, kStartupSize); }

// The order of the fields is the stored format: ObjectFromBuffer reads them in the same sequence,
// and CLocalDatabase puts its own path and flag in front of them.
bool CDatabaseProxy::ObjectToBuffer(CStream* stream) {
  m_Database.ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  m_Alias.ObjectToBuffer(stream);
  m_StorageName.ObjectToBuffer(stream);
  m_Description.ObjectToBuffer(stream);
  stream->WriteU16(m_BaseID);
  return true;
}

// Stops at the first field that cannot be read; the fields before it keep their newly read values.
bool CDatabaseProxy::ObjectFromBuffer(CStream* stream) {
  if (!m_Database.ObjectFromBuffer(stream)) return false;
  if (!m_Name.ObjectFromBuffer(stream) || !m_Alias.ObjectFromBuffer(stream) ||
      !m_StorageName.ObjectFromBuffer(stream) || !m_Description.ObjectFromBuffer(stream))
    return false;
  // Read into a local first, so that m_BaseID keeps its old value when the stream ends early.
  uint16_t base = 0;
  if (!stream->ReadU16(base)) return false;
  m_BaseID = base;
  return true;
}

uint32_t CDatabaseProxy::GetPreferredSize() {
  return m_Name.GetPreferredSize() + m_Alias.GetPreferredSize() + m_StorageName.GetPreferredSize() +
         m_Description.GetPreferredSize() + 10;
}

CAnyProtocol* CDatabaseProxy::OpenStorage() { return nullptr; }
bool CDatabaseProxy::IsRemote() { return false; }
bool CDatabaseProxy::Connect() { return false; }

// A proxy that is not connected has nothing to do and reports success; a connected one without a
// protocol reports failure.
bool CDatabaseProxy::Disconnect() {
  if (!m_IsConnected) return true;
  CAnyProtocol* protocol = OpenStorage();
  return protocol ? protocol->Disconnect() : false;
}

// Drops the cached objects of this base id. With no kernel state or object cache there is nothing
// to drop, and the result is still true.
bool CDatabaseProxy::Unload() {
  if (g_KernelState && g_KernelState->m_ObjectCache) g_KernelState->m_ObjectCache->UnloadObjects(m_BaseID);
  return true;
}

bool CDatabaseProxy::DoOpenDatabase() { return false; }
uint16_t CDatabaseProxy::RegisterClassID(const CObjectID&) { return 0; }
void CDatabaseProxy::SetClassID(uint16_t, const CObjectID&) {}
void CDatabaseProxy::UnregisterClassID(uint16_t) {}
bool CDatabaseProxy::DoUnlockObject(CAnyObject*, bool) { return true; }
bool CDatabaseProxy::DoFlushUnlocks() { return true; }
void CDatabaseProxy::SetModified(bool value) { m_IsModified = value; }
bool CDatabaseProxy::DoLockPage(TPage*) { return false; }
void CDatabaseProxy::DoLockFreePage(TPage**, uint32_t, uint16_t) {}
void CDatabaseProxy::DoUnlockFreePage(TPage**) {}
void CDatabaseProxy::ReadPage(uint16_t, TPage*) {}
bool CDatabaseProxy::WritePage(uint16_t, TPage*) { return false; }
// Gives 0 when there is no object store. Page 0 holds the startup record, so 0 can stand for no
// page.
uint16_t CDatabaseProxy::NewPage(CAnyObject* object) {
  CCacheL2* store = GetObjectStore();
  return store ? store->ReservePage(object, m_BaseID) : 0;
}
bool CDatabaseProxy::DoBeforeDetach() { return true; }

// There is no result through which to report failure, so pages that cannot be stored raise an
// error instead of being lost silently.
void CDatabaseProxy::WriteDatabase(TPage&, const std::vector<TPage*>&) {
  CClient::RaiseException(this, u"internal.gnx.CDatabaseProxy.WriteDatabase", u"%S",
                          u"the database has no storage to write to");
}

// ---------------------------------------------------------------- classes

namespace {

constexpr const char16_t* kUserDefinedPackage = u"gnx.user_defined";

// The class of the plain object, through the registry's tables; null while it is not
// registered.
CClass* PlainObjectClass() {
  CAnyObject plain;
  return plain.GetClass();
}

}  // namespace

// Bounded by the table's size and a live entry rather than by the used count, which
// unregistering lowers below indexes still in use.
CClass* CDatabaseProxy::GetClass(uint16_t index) {
  if (index == 0 || index > kMaxClassIndex) return nullptr;
  CObjectID entry = m_Startup.GetClassEntry(index);
  if (entry.GetPageID() == 0) return nullptr;  // free: zero but for its link
  // The reference takes the page, block and base id of the entry, but not its flags.
  CAnySoftRef ref;
  CObjectID* raw = ref.GetRawID();
  raw->SetPageID(entry.GetPageID());
  raw->SetBlockID(entry.GetBlockID());
  raw->SetBaseID(entry.GetBaseID());
  CFactory<CClass> factory;
  // An entry that leads to an object of another type gives null through the cast.
  return dynamic_cast<CClass*>(ref.DoGetInstance(&factory, false));
}

// Returns null when a parent is given that is not a data class. Without a parent the class derives
// from the plain object's class, which may itself be null this early.
CClass* CDatabaseProxy::CreateUserDefinedClass(const char16_t* name, CClass* parent, bool registerIt) {
  if (parent && !parent->IsDataClass()) return nullptr;
  CString package(kUserDefinedPackage);
  // The name "Orders" gives the package "gnx.user_defined.Orders"; a null or empty name leaves
  // "gnx.user_defined".
  if (name && *name) {
    package += u".";
    package += name;
  }
  auto* cls = new CClass;
  cls->SetParent(parent ? parent : PlainObjectClass());
  {
    // The text is set in place: SetPackage would also file the class into the database
    // its identity names, which for a class not yet committed is the system database.
    auto* text = const_cast<CString*>(cls->GetPackage());
    CModificator guard(text);
    *text = package;
  }
  if (registerIt) RegisterClassInDatabase(package.GetBuffer(), cls);
  return cls;
}

void CDatabaseProxy::RegisterClassInDatabase(const char16_t* packageName, CClass* cls) {
  if (!cls) return;
  CPackage* package = m_Database->GetClassPackage()->GetPackage(CString(packageName ? packageName : u""), true);
  // The check keeps a class registered twice from being listed twice in its package.
  if (package && !package->GetObjects()->IsExist(cls)) package->GetObjects()->Append(cls);
  // The class is committed to this proxy's database even when no package was found for it.
  cls->CommitObject(m_BaseID, false);
}

// Falls back to the storage name, and GetAlias falls back to this: with only the storage name
// "sales" set, both give "sales".
void CDatabaseProxy::GetName(CString& name) const {
  name.SetBuffer(m_Name.IsEmpty() ? m_StorageName : m_Name);
}

void CDatabaseProxy::GetAlias(CString& alias) const {
  if (m_Alias.IsEmpty())
    GetName(alias);
  else
    alias.SetBuffer(m_Alias);
}

// The result of Connect is not looked at: if it returns false, the caller gets the record as it
// stands. The pointer leads into the proxy and is good only while the proxy lives.
CDatabaseProxy::TStartup* CDatabaseProxy::GetStartup() {
  if (!m_IsConnected) Connect();
  return &m_Startup;
}

void CDatabaseProxy::SetLangID(int32_t language) {
  // Setting the same language again must not mark the database modified, which would cause a
  // needless write.
  if (language == GetLangID()) return;
  {
    CModificator guard(this);
    m_Startup.SetLangID(uint8_t(language));
  }
  SetModified(true);
}

// The base id is part of the proxy's own saved form, not of the startup record, so unlike
// SetLangID this does not mark the database modified.
void CDatabaseProxy::SetBaseID(uint16_t baseID) {
  if (baseID == m_BaseID) return;
  CModificator guard(this);
  m_BaseID = baseID;
}

}  // namespace gnx
