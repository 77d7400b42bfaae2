// The start journal: what one start of the kernel overwrote in its system database, as
// the file held it before the start first wrote it, so that a start that ends refused
// leaves the file as it found it, and a start cut off anywhere (a kill, a power loss) is
// undone by the next open the same way (CStartScope, gnx/start_scope.h, says when a
// start begins and ends).
//
// One journal serves the process. The start watches its system database's file; every
// ordered write of that file (CLocalDatabase::WriteDatabase) first shows the journal the
// pages it is about to overwrite, and the journal reads and keeps the file's image of
// each the first time (page 0, the file's length and what lies beyond its stored pages
// with the first write). A page the start adds has no image: the former length cuts it
// off. What it keeps is on disc beside the file (storage/start_journal_file.h) before
// the write that needs it may go on; for a file that is absent when it is watched, from
// then on. A start that succeeds deletes it; one refused puts the file back and then
// deletes it; a journal an open finds is one of a start that did neither, and watching
// the file puts it back from it first. After a refusal no write of that file is let
// through until the next start begins without a kernel running: the kernel's objects in
// memory describe a state the file no longer holds, and a commit handed off before the
// refusal is no longer wanted.
//
// Locks: a writer holds the page-cache lock when it shows its pages; the rollback takes
// the page-cache lock, so it never runs beside a write. The journal's own lock comes
// after the page-cache lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/database_files.h"
#include "gnx/page_format.h"
#include "gnx/string.h"
#include "storage/start_journal_file.h"

namespace gnx::internal {

class CStartJournal {
 public:
  // The process's journal.
  static CStartJournal& Process();

  // A start begins: what an earlier one kept goes; the refused files too when no kernel
  // runs.
  void Begin();
  // The file the start writes into: path is the system database's file path. A journal
  // a start cut off left beside it first puts it back (also outside a start); then,
  // within a start, whether the file exists is noted, and a journal that says it did
  // not is written. Raises "internal.gnx.CLocalDatabase.Restore" for a journal that
  // fails its checks and "internal.gnx.CPageCache.WriteDatabase" where a put-back or a
  // journal's write or deletion fails; the file is then as the put-back left it
  // (PutBackDatabase) and the journal stays for the next open.
  void Watch(const CString& path);
  // Before an ordered write of the file at path over files: keeps the images it is
  // about to overwrite, on disc before it returns. False when nothing may be written (a
  // start on it was refused). Raises "internal.gnx.CPageCache.WriteDatabase" when an
  // image cannot be read or the journal cannot be written.
  // REQUIRES: the caller holds the page-cache lock.
  bool BeforeWrite(const CString& path, IDatabaseFiles& files, const std::vector<TPage*>& modified);
  // The start ends refused: the watched file goes back to what the start found (a file
  // the start made is deleted), and nothing more is written into it. True when there
  // was nothing to undo or it was undone; false with the reason in the debug log (the
  // journal then stays, and the next open puts the file back). Never raises.
  bool RollBack();
  // The start succeeded: what was kept goes, its journal from the disc too. A journal
  // that cannot be deleted would undo the start and whatever follows it at the next
  // open: the file then takes no more writes in the process (the debug log says so).
  void Forget();

 private:
  CStartJournal() = default;
  void KeepFirstImages(IDatabaseFiles& files);
  void KeepImage(IDatabaseFiles& files, uint16_t n);
  // What is kept so far onto the disc.
  void WriteJournal();
  // The put-back from a journal a start cut off left beside path, if any.
  static void PutBackLeftJournal(const CString& path);
  // RollBack once it holds the page-cache lock.
  bool RollBackLocked();
  void Clear();

  std::mutex m_Lock;
  bool m_Open = false;                 // a start is under way
  std::set<std::u16string> m_Refused;  // files put back: no write may reach them
  std::u16string m_Path;               // the watched file, empty when none
  std::string m_JournalPath;           // its journal's path, in the file system's bytes
  bool m_Written = false;              // the start has written into it
  bool m_Journaled = false;            // a journal of this start is on disc
  bool m_JournalBehind = false;        // images are kept that the journal lacks
  TStartJournal m_Found;               // the file as the start found it
};

}  // namespace gnx::internal
