// CRemoteDatabase: the proxy of a database that lives on a remote server. To the rest
// of the kernel it is a database proxy like any other: the page cache reads its pages
// through it, the object store asks it for pages with free room and for new pages, the
// class registry keeps its class table through it and the transactions lock and
// unlock its objects through it. Each of these becomes a request over the connection
// of the remote server it was attached through (gnx/remote_server.h). Its pages are
// never written here: changed objects reach the server through the commit requests.
//
// Page flag 0x40 marks a page this client holds on the server (a page lock or a free
// page granted); the page cache never evicts such a page.
//
// Refused replies change nothing and raise nothing: the operations return false (0
// where they return a number). A reply too short for the fields read counts as a
// refusal.
//
// Stored form: m_RemoteServer (an 8-byte reference), then the proxy's own form.
#pragma once

#include <cstdint>

#include "gnx/collection.h"
#include "gnx/database_proxy.h"
#include "gnx/reference.h"
#include "gnx/remote_protocol.h"

namespace gnx {

class CRemoteServer;

class CRemoteDatabase : public CDatabaseProxy {
 public:
  CRemoteDatabase() = default;
  ~CRemoteDatabase() override = default;

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // The proxy's size + 8.
  uint32_t GetPreferredSize() override;

  // --- proxy operations ---
  // The remote server's cartridge.
  CAnyProtocol* OpenStorage() override;
  bool IsRemote() override { return true; }
  // Connected: true. Else, under the proxy lock: the server connects, the database is
  // opened (1006 "notify.CRemoteDatabase::Connect. Authorization failed" when
  // refused), page 0 is taken through the page cache and held (0x40), and its
  // start-up record copied.
  bool Connect() override;
  // Lowers the pointer count Connect raised; true.
  bool Disconnect() override;
  // Request 2 with the name and the login; the reply's base id becomes the proxy's.
  bool DoOpenDatabase() override;
  // Request 35; the class table of the reply replaces the record's. 0 when refused.
  uint16_t RegisterClassID(const CObjectID& classObjectID) override;
  // Request 36; the class table of the reply replaces the record's.
  void SetClassID(uint16_t index, const CObjectID& classObjectID) override;
  // Request 37; the entry joins the record's class free list.
  void UnregisterClassID(uint16_t index) override;
  // Deferred: the identifier waits in the server's pending unlocks (true). Else
  // request 12 for it alone.
  bool DoUnlockObject(CAnyObject* object, bool deferred) override;
  // The server's FlushUnlocks.
  bool DoFlushUnlocks() override;
  // A change of the flag goes to the proxy; a change to true marks the server too.
  void SetModified(bool value) override;
  // A page already held: true, nothing sent. Else request 13; granted: held and listed.
  bool DoLockPage(TPage* page) override;
  // Gives back an unmodified current page, then request 10; the granted page becomes
  // the current page (into *page, or m_FreePage when page is null), held and listed
  // once. skipPage is not used.
  void DoLockFreePage(TPage** page, uint32_t size, uint16_t skipPage) override;
  void DoUnlockFreePage(TPage** /*page*/) override {}
  // A page number beyond the record's last page raises
  // "internal.CCacheL2.GetPage.bad_objectid" before anything is sent. Else request 8;
  // an accepted reply's 65,536 bytes replace the frame's, else it stays as it was.
  void ReadPage(uint16_t pageNumber, TPage* frame) override;
  // Pages of a remote database are never written by this client: true, nothing done.
  bool WritePage(uint16_t /*pageNumber*/, TPage* /*frame*/) override { return true; }
  // The server writes its own files; the commit reached it through its requests.
  void WriteDatabase(TPage& /*page0*/, const std::vector<TPage*>& /*modified*/) override {}
  // Request 9; the new page's number (the object's identifier reserved in it when an
  // object is given); 0 when refused.
  uint16_t NewPage(CAnyObject* object) override;

  // --- what the transactions call ---
  // Request 11 for one object; accepted: the database is marked modified.
  bool LockObject(CAnyObject* object);
  // Request 11 for the collection's objects of this database (possibly none): 0 when
  // accepted, else the refusal the reply carries at byte 36 (never 0).
  uint32_t LockObjects(CAnyCollection* objects);
  // Request 12 for every object of the collection, whatever its database; 0.
  uint32_t UnlockObjects(CAnyCollection* objects);

  // --- further members ---
  // The server the database is reached through; null while none is set.
  CRemoteServer* GetServer();
  void SetServer(CRemoteServer* server);
  // The record copy itself (GetStartup would connect first).
  TStartup& GetRecord() { return m_Startup; }
  // Connected (and not detached) or not, as the remote server's attach decides.
  void MarkConnected(bool value) {
    m_IsConnected = value;
    if (value) m_IsDetached = false;
  }
  // The object's lock record: its identifier and the version counter of its head
  // block as the page cache holds it (0 when the page cannot be read).
  TLockObject MakeLockRecord(CAnyObject* object);

 private:
  // Applies a class-table reply to the record; false when it cannot be read.
  bool TakeClassTable(const TReply& reply);
  bool Request(const TMessage& request, CAnyMemoryBuffer& reply);

  CSoftRef<CRemoteServer> m_RemoteServer;

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CRemoteDatabase);
};

}  // namespace gnx
