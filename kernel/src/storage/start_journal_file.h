// The start journal on disc: what a start of the kernel overwrote in its system
// database, kept in a file beside it from before the start's first write reaches the
// database until the start ends. A start cut off anywhere (a kill, a power loss) leaves
// it behind, and the next open puts the database back from it before anything else reads
// or writes the file, as the refusal of a start that ran to its end does.
//
// The journal of "<folder>/<storage name>.gnx" is "<folder>/<storage name>.jnl". It is
// written whole into "<journal>.new", synced and renamed over the journal, and the
// folder synced: the journal is absent or whole, never half written, and the database
// is written only once the journal that covers the write is durable. A start that
// succeeds deletes it, so a journal found by an open is always one of a start that did
// not end well.
//
// Stored form, little-endian, a header of 32 bytes:
//   0   8 bytes  "GNXSTART"
//   8   u8       1 when the database file existed as the start found it, else 0
//   9   3 bytes  0
//   12  u32      n, the page images
//   16  u64      the file's length as the start found it (at most 65,536 pages)
//   24  u32      t, the bytes the file held beyond its stored-last page
//   28  u32      0
// then n page numbers (u16, strictly ascending, the first 0), the n page images of
// 65,536 bytes in that order (a hole of the file is a zero image), and the t bytes. A
// file that was empty or absent has n = 0, length 0 and t = 0; one that held anything
// has page 0 among its images. The journal's length is exactly what the header says.
#pragma once

#include <string>

#include "gnx/backup_copy.h"
#include "gnx/string.h"

namespace gnx::internal {

// The file as a start found it.
struct TStartJournal {
  bool m_Existed = false;
  TFormerFile m_Former;  // m_Size 0 and nothing else for an empty or absent file
};

// The journal's path for a database file's path (a trailing ".gnx" replaced, else
// ".jnl" appended), in the file system's bytes.
std::string StartJournalPath(const CString& databasePath);

// Writes the journal in the order above. Raises "internal.gnx.CPageCache.WriteDatabase"
// when any step fails; the journal then holds what it held before (or nothing).
// REQUIRES: journal.m_Former.m_Size at most 65,536 pages.
void WriteStartJournal(const std::string& path, const TStartJournal& journal);

// Reads the journal at path into journal; false when there is none. Every field is
// checked against the form above and the journal's length before anything is kept; a
// journal that fails raises "internal.gnx.CLocalDatabase.Restore" with the reason.
bool ReadStartJournal(const std::string& path, TStartJournal& journal);

// Deletes the journal (and a "<journal>.new" a write cut off left) and syncs the folder.
// True when no journal is left.
bool DeleteStartJournal(const std::string& path);

// Puts the database file at path back as journal says the start found it: through the
// crash-recovery copy (PutBackDatabase) when it held anything, cut to nothing when it
// was empty, deleted with its copy when it was absent. Safe to run again on what it
// left, whole or cut off. Raises as PutBackDatabase, or
// "internal.gnx.CPageCache.WriteDatabase" when a file cannot be opened or deleted.
void PutBackFile(const CString& path, const TStartJournal& journal);

}  // namespace gnx::internal
