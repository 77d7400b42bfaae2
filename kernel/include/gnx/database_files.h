// IDatabaseFiles: the two files of one database as the ordered write and the restore
// use them — the ".gnx" file, its crash-recovery copy beside it, and the folder that
// holds both. Every read, write, sync, cut and deletion of those operations goes
// through this interface, so a test can watch the order in which they reach the disc.
//
// CDatabaseFiles is the real one, over the database's connected file protocol; the
// copy is "<folder>/<storage name>.bkp" beside "<folder>/<storage name>.gnx". It
// writes a run of pages with one call and syncs file data with fdatasync (the length
// of a grown file is data to it; only the times are left to the file system), and
// counts what it asks of the disc process-wide, so that a test or a benchmark can say
// what one commit cost.
// One object serves one operation on one thread; the counts are safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "gnx/file_protocol.h"

namespace gnx {

class IDatabaseFiles {
 public:
  enum TFile { kDatabase = 0, kCopy = 1 };

  virtual ~IDatabaseFiles() = default;

  // size bytes at offset into buffer; true only when every byte arrived.
  virtual bool Read(TFile file, uint32_t offset, uint32_t size, void* buffer) = 0;
  // size bytes from buffer at offset; true when the file took them all.
  virtual bool Write(TFile file, uint32_t offset, uint32_t size, const void* buffer) = 0;
  // count page images (65,536 bytes each) back to back from offset; true when the
  // file took them all. This default writes them one by one through Write.
  virtual bool WriteRun(TFile file, uint32_t offset, uint32_t count, const uint8_t* const* pages);
  // Makes what was written to the file durable.
  virtual bool Sync(TFile file) = 0;
  // Ends the file at size bytes.
  virtual bool Cut(TFile file, uint64_t size) = 0;
  // The file's length in bytes; -1 when it does not exist or cannot be measured.
  virtual int64_t GetSize(TFile file) = 0;

  // Makes a new empty copy (an old one is deleted first) and opens it.
  virtual bool CreateCopy() = 0;
  // Opens the existing copy; false when there is none.
  virtual bool OpenCopy() = 0;
  virtual void CloseCopy() = 0;
  // Closes and deletes the copy; true when there was one to delete.
  virtual bool DeleteCopy() = 0;
  // Makes the folder's names durable (a copy made or deleted).
  virtual bool SyncFolder() = 0;
};

// For tests: called with a short name of the step before every call of the storage layer
// that changes a database's files or their folder (a write, a sync, a cut, a copy or
// start journal made, renamed or deleted, a folder synced), on whichever thread makes
// it; null (the default) for none.
using TFileStepHook = void (*)(const char* step);
void SetFileStepHook(TFileStepHook hook);

class CDatabaseFiles : public IDatabaseFiles {
 public:
  // Calls made by every CDatabaseFiles of the process since it started.
  struct TCounts {
    uint64_t m_DatabaseWrites = 0;  // write calls of a database file (a run is one)
    uint64_t m_CopyWrites = 0;      // write calls of a copy
    uint64_t m_FileSyncs = 0;       // data syncs of a database file or a copy
    uint64_t m_FolderSyncs = 0;     // syncs of a folder's names
    uint64_t m_DatabaseBytes = 0;   // bytes given to write calls of a database file
    uint64_t m_CopyBytes = 0;       // bytes given to write calls of a copy
  };
  static TCounts GetCounts();

  // REQUIRES: database is connected and outlives this object.
  explicit CDatabaseFiles(CFileProtocol& database);
  ~CDatabaseFiles() override;

  bool Read(TFile file, uint32_t offset, uint32_t size, void* buffer) override;
  bool Write(TFile file, uint32_t offset, uint32_t size, const void* buffer) override;
  // One positioned vector write per 1,024 pages.
  bool WriteRun(TFile file, uint32_t offset, uint32_t count, const uint8_t* const* pages) override;
  bool Sync(TFile file) override;
  bool Cut(TFile file, uint64_t size) override;
  int64_t GetSize(TFile file) override;
  bool CreateCopy() override;
  bool OpenCopy() override;
  void CloseCopy() override;
  bool DeleteCopy() override;
  bool SyncFolder() override;

  // The copy's path, in the file system's bytes.
  const std::string& GetCopyPath() const { return m_CopyPath; }

 private:
  CFileProtocol& Of(TFile file) { return file == kDatabase ? m_Database : m_Copy; }

  CFileProtocol& m_Database;
  CFileProtocol m_Copy;
  std::string m_CopyPath;
};

}  // namespace gnx
