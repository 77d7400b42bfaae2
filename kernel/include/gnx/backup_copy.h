// The crash-recovery copy (".bkp") of one database and the ordered write that uses it.
//
// The copy holds whole page images back to back, no header: record 0 is page 0 as the
// file held it, then each page the write will overwrite (up to the stored-last page) in
// ascending page order, each as the file held it; the header's page number tells where
// a record goes back. Page 0 of the file carries the record count (start-up record byte
// 16) exactly while a write is under way. A page the file never held (a hole, all zero)
// is kept as a record that is zero but for its page number; it goes back as zeros.
//
// The copy lies beside its database: "<folder>/<storage name>.bkp" for
// "<folder>/<storage name>.gnx".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gnx/database_files.h"
#include "gnx/file_protocol.h"
#include "gnx/startup_record.h"
#include "gnx/string.h"

namespace gnx {

// The copy's path for a database file's path (a trailing ".gnx" replaced, else
// ".bkp" appended).
CString BackupCopyPath(const CString& databasePath);

// Writes a page as the database's page n: clears page flag 0x10, stamps the checksum,
// raises the record's stored-last page to n when above, and writes the 65,536 bytes at
// n x 65,536. Returns the protocol's result.
bool WriteDatabasePage(CFileProtocol& file, TStartup& record, uint16_t n, TPage& page);

// The boundaries of the ordered write, in order; a test build may stop there.
enum class TWriteStep {
  kCopyDurable,   // the copy and its folder are synced
  kAnnounced,     // page 0 with the record count is written and synced
  kPageWritten,   // one modified page written (index = its place in the write)
  kPagesDurable,  // every modified page written and synced
  kFinished,      // page 0 with count 0 is written and synced
  kCopyDeleted,   // the copy is gone (its folder is not synced for that)
};
using TWriteStepHook = void (*)(TWriteStep step, uint32_t index);
// For tests: called at every boundary of every ordered write; null (the default) for none.
void SetWriteStepHook(TWriteStepHook hook);

// The ordered write of one database: (1) the copy of page 0 and of the modified pages
// up to the stored-last page, read from the file, then the copy and its folder synced;
// (2) the record, with the copy's record count, into page 0, which is written and
// synced; (3) every modified page, ascending, each run of adjacent pages in one write,
// then the file synced; (4) count 0, stored-last = last, stored free head = free head;
// page 0 written and synced; (5) the copy deleted (the folder is not synced for it: a
// copy page 0 does not announce is deleted by the next accepted open, or replaced by
// the next write's copy). Five syncs in all,
// whatever the number of pages. A failure anywhere raises
// "internal.gnx.CPageCache.WriteDatabase" and stops there, the copy kept, so that the
// next open puts the file back.
// modified: the frames to write (page number in their header, 1 ... last page, any
// order, no repeats). page0: page 0's frame. REQUIRES: file is connected and names the
// database file; the caller holds the page-cache lock.
void WriteDatabase(CFileProtocol& file, TStartup& record, TPage& page0, const std::vector<TPage*>& modified);
// The same through the files' interface (a test watches the order of the steps).
void WriteDatabase(IDatabaseFiles& files, TStartup& record, TPage& page0, const std::vector<TPage*>& modified);

// One database's share of an ordered write that spans several databases.
struct TDatabaseWrite {
  IDatabaseFiles* m_Files;
  TStartup* m_Record;
  TPage* m_Page0;
  std::vector<TPage*> m_Modified;  // as WriteDatabase's modified
};
// The ordered write of several databases as one: (1)-(2) of WriteDatabase for every
// database first, so each page 0 announces its whole copy before any page of any of
// them is written; then (3) for each; then (4)-(5) for each. A writer that dies before
// the first (4) leaves every database to be put back at its next open. The step hook
// sees each database's steps; kPageWritten counts the pages of all of them. Raises as
// WriteDatabase. REQUIRES: as WriteDatabase, for each; no database twice.
void WriteDatabases(std::vector<TDatabaseWrite>& writes);

// Whether page 0 of the connected file announces a copy (its backup page count > 0).
// False when page 0 cannot be read.
bool IsCopyAnnounced(CFileProtocol& file);

// Puts the database back from its copy when page 0 announces one: the copy is checked
// first (exactly n whole records, record 0 a sound page 0 whose own count is 0, the
// other records sound pages of baseID in strictly ascending order up to record 0's
// stored-last page); then records 1 ... n - 1, the file synced, record 0, the file cut
// to (stored-last + 1) x 65,536 and synced, the copy deleted, its folder synced.
// A page 0 that fails its checks (torn by a power loss while it was written) cannot
// say how many records there are: when a copy exists, the copy's length tells, and
// the database goes back as the copy holds it (a write was under way while a copy
// exists). An empty file (a database not yet written) is left alone.
// Returns false when nothing was restored; a copy left beside a sound page 0 that
// announces none stays (DeleteLeftoverCopy, once the open is accepted). A missing or
// damaged copy, or a damaged page 0 without a copy, raises
// "internal.gnx.CLocalDatabase.Restore" and touches neither file.
// REQUIRES: file is connected and names the database file.
bool RestoreDatabase(CFileProtocol& file, uint16_t baseID);
bool RestoreDatabase(IDatabaseFiles& files, uint16_t baseID);

// What a database file held before a run of ordered writes (the start journal keeps it
// for a start of the kernel, storage/start_journal.h): its length, its page 0, the
// images of the pages up to its stored-last page that the writes overwrote, and the
// bytes it held beyond its stored-last page.
struct TFormerFile {
  uint64_t m_Size = 0;
  std::map<uint16_t, std::unique_ptr<TPage>> m_Pages;  // page 0 among them when m_Size > 0
  std::vector<uint8_t> m_Tail;
};

// Puts the file back as former says it stood, through the copy, so that a crash
// anywhere leaves either the state the writes made or, once page 0 announces the copy,
// the former state for the next open to finish: (1) a write of the file cut off (page 0
// still announcing its copy) is first put back from that copy; (2) the copy of the
// former page 0 and pages, checked as an open checks it; (3) page 0 announcing it;
// (4) RestoreDatabase; (5) the bytes beyond the stored-last page and the former length,
// also a length short of the stored pages. REQUIRES: m_Size at most 65,536 pages.
// A file that was empty is cut to 0 bytes and a copy beside it deleted. Raises
// "internal.gnx.CLocalDatabase.Restore" or "internal.gnx.CPageCache.WriteDatabase" with
// the reason; before (3) the file is left as the writes made it.
// REQUIRES: the file is connected; baseID is the database's.
void PutBackDatabase(IDatabaseFiles& files, uint16_t baseID, const TFormerFile& former);

// The start-up record the database will hold once RestoreDatabase has run: record 0 of
// the copy (fromCopy true) when page 0 announces one, or fails its checks while a copy
// exists; else page 0's own (zero when it cannot be read). Nothing is checked or
// written: an open that may refuse the database for its record decides before the
// restore changes anything. REQUIRES: file is connected.
TStartup RecordToOpen(CFileProtocol& file, bool& fromCopy);

// Deletes a copy that a sound page 0 does not announce (left by a write that finished,
// or never began, before a crash: nothing needs it) and syncs its folder; true when one
// was deleted. The open of a database calls it only once the database is accepted: a
// database the kernel refuses keeps both its files as they were, so that the user can
// still copy them away or repair them. REQUIRES: file is connected.
bool DeleteLeftoverCopy(CFileProtocol& file);
bool DeleteLeftoverCopy(IDatabaseFiles& files);

}  // namespace gnx
