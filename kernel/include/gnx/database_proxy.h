// CDatabaseProxy: a database as the server sees it — its names, base id, connection
// state, a copy of its start-up record and the virtual interface through which the
// page cache and the object store read, write and allocate its pages. This base is a
// database that holds nothing: it connects to nothing and its page operations do
// nothing. CLocalDatabase (local_database.h) is the proxy of a ".gnx" file.
//
// The record copy is a byte buffer with accessors (TStartup); its references are
// 8-byte identifiers. No handle or pointer of this process reaches a page.
//
// Stored form: m_Database (a stored reference), m_Name, m_Alias, m_StorageName,
// m_Description (each in the string's own form), m_BaseID as 2 bytes. Nothing else of
// the proxy, and not the record, is stored.
//
// Locks: the proxy lock serialises Connect and the free-page operations. The page
// cache's lock always comes first: whoever needs both takes the cache's, then this.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/database.h"
#include "gnx/object.h"
#include "gnx/page_format.h"
#include "gnx/protocol.h"
#include "gnx/reference.h"
#include "gnx/startup_record.h"
#include "gnx/string.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CClass;

class CDatabaseProxy : public CAnyObject {
 public:
  using TStartup = gnx::TStartup;
  using TPage = gnx::TPage;

  // Unconnected, base id 0, empty names, a zeroed record, no free page.
  CDatabaseProxy();
  // Zeroes the record copy.
  ~CDatabaseProxy() override;

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream does not hold a whole form; the fields read so far stay.
  bool ObjectFromBuffer(CStream* stream) override;
  // The four strings' sizes + 10.
  uint32_t GetPreferredSize() override;

  // --- proxy operations, in slot order ---
  // The storage's protocol; the base has none.
  virtual CAnyProtocol* OpenStorage();
  virtual bool IsRemote();
  // Makes the record copy valid; false when already connected (or, here, always).
  virtual bool Connect();
  // Not connected: true; else closes the storage's protocol and returns its result.
  virtual bool Disconnect();
  // The object heap's UnloadObjects for the base id; true.
  virtual bool Unload();
  virtual bool DoOpenDatabase();
  // Class table of the record: the index given to the class object's identifier (0
  // here; the local database raises when all 4,095 entries are in use).
  virtual uint16_t RegisterClassID(const CObjectID& classObjectID);
  virtual void SetClassID(uint16_t index, const CObjectID& classObjectID);
  virtual void UnregisterClassID(uint16_t index);
  virtual bool DoUnlockObject(CAnyObject* object, bool value);
  virtual bool DoFlushUnlocks();
  virtual void SetModified(bool value);
  // Admits a block of page to be freed: the page joins the free-page chain.
  virtual bool DoLockPage(TPage* page);
  // The current free page (into *page when given, else m_FreePage): one with a free
  // block of at least size bytes, other than skipPage, or a new one.
  virtual void DoLockFreePage(TPage** page, uint32_t size, uint16_t skipPage);
  // Takes the page (in *page when given, else m_FreePage) out of the free-page chain.
  virtual void DoUnlockFreePage(TPage** page);
  // The page's bytes from the storage into frame.
  virtual void ReadPage(uint16_t pageNumber, TPage* frame);
  // The frame to the storage as page pageNumber; the storage's result.
  virtual bool WritePage(uint16_t pageNumber, TPage* frame);
  // A new cluster page for object, made by the process's object store; 0 when none.
  virtual uint16_t NewPage(CAnyObject* object);
  virtual bool DoBeforeDetach();
  // The ordered write of the database's changes: its copy, page 0 announcing it, the
  // modified frames (pages 1 ... last, any order), page 0 again, the copy deleted.
  // Raises when any step fails; the next Connect puts the file back. The base has no
  // storage and raises. REQUIRES: the caller holds the page-cache lock.
  virtual void WriteDatabase(TPage& page0, const std::vector<TPage*>& modified);

  // --- classes of the database ---
  // The class object named by entry index of the record's class table, resolved
  // through the object cache (read on first use, the same instance afterwards). Null
  // for index 0, an index above 4,095, a free entry, or an entry that names no class.
  CClass* GetClass(uint16_t index);
  // A new user-defined class deriving from parent, or from the class of the plain
  // object when parent is null; its package text is "gnx.user_defined", followed by
  // "." and name when name is not empty. With registerIt the class is filed into that
  // package of this database and committed into it (RegisterClassInDatabase). Null,
  // with nothing made, when parent is given and is not a data class. The class is a
  // kernel-heap object; nothing owns it until it is filed.
  CClass* CreateUserDefinedClass(const char16_t* name, CClass* parent, bool registerIt);
  // Files cls among the objects of the package packageName (made when missing) of the
  // database root's class package, then commits cls into this database. Null cls does
  // nothing.
  void RegisterClassInDatabase(const char16_t* packageName, CClass* cls);

  // --- names ---
  // m_Name, or the storage name when the name is empty.
  void GetName(CString& name) const;
  void SetName(const CString& name) { m_Name.SetBuffer(name); }
  // m_Alias, or GetName when the alias is empty.
  void GetAlias(CString& alias) const;
  void SetAlias(const CString& alias) { m_Alias.SetBuffer(alias); }
  CString* GetStorageName() { return &m_StorageName; }
  void SetStorageName(const CString& name) { m_StorageName.SetBuffer(name); }
  CString* GetDescription() { return &m_Description; }

  // --- state ---
  // Connects first when not connected; the record copy either way.
  TStartup* GetStartup();
  // The record's language byte.
  int32_t GetLangID() const { return m_Startup.GetLangID(); }
  // A different value is set under a change guard on the proxy, then SetModified(true).
  void SetLangID(int32_t language);
  uint16_t GetBaseID() const { return m_BaseID; }
  // A different value is set under a change guard on the proxy.
  void SetBaseID(uint16_t baseID);
  void Release() { --m_SessionsCount; }
  bool IsReleased() const { return m_SessionsCount == 0; }
  void AddSession() { ++m_SessionsCount; }
  bool IsConnected() const { return m_IsConnected; }
  bool IsDetached() const { return m_IsDetached; }
  bool IsModified() const { return m_IsModified; }
  TPage* GetFreePage() const { return m_FreePage; }
  // The current free page is forgotten when it is that frame (the cache dropped it).
  void ForgetFreePage(const TPage* frame) {
    if (m_FreePage == frame) m_FreePage = nullptr;
  }
  CAnyRef* GetDatabaseRef() { return &m_Database; }
  // The database's root object; an empty reference is given a new, initialised root.
  CDatabase* GetDatabase() { return m_Database.Get(); }
  void SetDatabase(CDatabase* database) { m_Database = database; }
  gnxsys::CMutex& GetProxyLock() { return m_Lock; }

  // --- for the server, which attaches and creates databases without Connect ---
  // The record copy as it stands, never connecting first.
  TStartup* GetStartupCopy() { return &m_Startup; }
  void SetConnected(bool value) { m_IsConnected = value; }
  void SetDetached(bool value) { m_IsDetached = value; }

 protected:
  // The root object of the database.
  CRef<CDatabase> m_Database;
  bool m_IsModified;
  bool m_IsConnected;
  bool m_IsDetached;
  uint32_t m_SessionsCount;
  TPage* m_FreePage;
  CString m_Alias;
  CString m_Name;
  CString m_StorageName;
  CString m_Description;
  uint16_t m_BaseID;
  TStartup m_Startup;
  gnxsys::CMutex m_Lock;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CDatabaseProxy);
};

}  // namespace gnx
