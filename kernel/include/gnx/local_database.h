// CLocalDatabase: the proxy of a database kept in a local ".gnx" file, reached through a
// file protocol cartridge.
//
// Where the file lies: the folder is m_Path when set (taken below the database
// directory when m_IsPathRelative is set), else the database directory; the file is
// the storage name followed by ".gnx". The crash-recovery copy lies beside it.
//
// Every Connect puts the file back from its copy first when page 0 announces one (or
// when page 0 is damaged and a copy exists), whoever made the proxy; an empty file is
// a database not yet written and reads as a zeroed page 0. Pages read from the file
// are checked (checksum, page number, base id, links within the database; page 0's
// record) and a damaged page raises "internal.gnx.CLocalDatabase.ReadPage".
//
// Stored form: m_Path, m_IsPathRelative as one byte, then the proxy's form.
//
// Locks: Connect and the free-page operations take the page-cache lock, then the
// proxy lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "gnx/database_proxy.h"
#include "gnx/file_protocol.h"
#include "gnx/ptr.h"

namespace gnx {

class CLocalDatabase : public CDatabaseProxy {
 public:
  CLocalDatabase();
  // A temporary database closes and deletes the file this proxy made, and removes the
  // folder the proxy made for it when it is empty; nothing else is deleted.
  ~CLocalDatabase() override;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // The proxy's size + m_Path's size + 1.
  uint32_t GetPreferredSize() override;

  // The file protocol of the database file, made and connected on the first call
  // (the file is created when absent); the same protocol afterwards.
  CAnyProtocol* OpenStorage() override;
  // Restores from the copy when needed, reads page 0 through the process's page cache
  // (pinned there with flag 0x40) and copies its record. False when already connected.
  // Base id 0 also needs the system database's objects, which a later step connects.
  // Raises when the file cannot be opened, the copy cannot be trusted or page 0 is
  // damaged; the proxy then stays unconnected.
  bool Connect() override;
  // Closes the file; false. The connected state stays as it was.
  bool Disconnect() override;
  bool DoOpenDatabase() override { return true; }
  // A free entry of the class table first, else used count + 1; the used count
  // rises. All 4,095 entries in use raises "internal.gnx.CLocalDatabase.RegisterClassID".
  uint16_t RegisterClassID(const CObjectID& classObjectID) override;
  // Nothing for index 0 or above 4,095, nor for a free entry; an entry kept empty by the
  // kernel's class list (used, on no free chain) takes a class object.
  void SetClassID(uint16_t index, const CObjectID& classObjectID) override;
  // Clears the entry and chains it as the free head; the used count falls. Nothing for
  // index 0, above 4,095, or an entry already free.
  void UnregisterClassID(uint16_t index) override;
  void SetModified(bool value) override;
  bool DoLockPage(TPage* page) override;
  // New pages beyond 65,535 raise "internal.gnx.CLocalDatabase.NewPage".
  void DoLockFreePage(TPage** page, uint32_t size, uint16_t skipPage) override;
  void DoUnlockFreePage(TPage** page) override;
  // Page 0 is zeroed first. A page between the stored-last and the last page exists
  // only in memory: zeroed. Above the last page raises
  // "internal.CCacheL2.GetPage.bad_objectid".
  void ReadPage(uint16_t pageNumber, TPage* frame) override;
  // Clears flag 0x10, stamps the checksum, raises the stored-last page when above it,
  // writes. The protocol's result.
  bool WritePage(uint16_t pageNumber, TPage* frame) override;
  // The ordered write (backup_copy.h). During a start the start journal keeps the file's
  // image of each page it overwrites first; once a refused start has put the file back,
  // the frames are only marked clean: nothing more reaches the file in this process.
  void WriteDatabase(TPage& page0, const std::vector<TPage*>& modified) override;

  // Deletes the copy that a write which finished (or never began) before a crash left
  // beside the file, once after each Connect (backup_copy.h). The open calls it once
  // the database is accepted: the system database when its server has connected, a
  // map when its database object has loaded; a refused database keeps its files.
  void DeleteLeftoverCopy();

  // The file's path: folder as above, the storage name and ".gnx".
  CString GetFilePath();
  CString* GetDirectory() { return &m_Path; }
  void SetDirectory(const CString& path, bool relative);
  bool IsTemporary() const { return m_IsTemporary; }
  void SetAsTemporary() { m_IsTemporary = true; }
  // The server gives a proxy the protocol it opened for the file.
  void SetProtocol(CAnyProtocol* protocol) { m_Protocol = protocol; }
  // What the server made for a database it created (the file, its folder), so that a
  // temporary database deletes them at its end. A file OpenStorage creates counts too.
  void MarkMadeForIt(bool file, bool folder);

 private:
  // The file protocol, connected; raises when there is none.
  CFileProtocol& File();
  void CheckReadPage(uint16_t pageNumber, const TPage& frame);

  CPtr<CAnyProtocol> m_Protocol;
  CString m_Path;
  bool m_IsTemporary;
  bool m_IsPathRelative;
  // What this proxy made, so that a temporary database deletes only that.
  bool m_MadeFile;
  bool m_MadeFolder;
  // Connect found no copy to put back; one may still lie beside the file. Atomic: the
  // open asks it from any thread without waiting for the cache's lock.
  std::atomic<bool> m_LeftoverCopyUnchecked{false};

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CLocalDatabase);
};

}  // namespace gnx
