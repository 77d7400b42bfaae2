// The start journal: what one start of the kernel overwrote in its system database, as
// the file held it before the start first wrote it, so that a start that ends refused
// leaves the file as it found it (CStartScope, gnx/start_scope.h, says when a start
// begins and ends).
//
// One journal serves the process. The start watches its system database's file; every
// ordered write of that file (CLocalDatabase::WriteDatabase) first shows the journal the
// pages it is about to overwrite, and the journal reads and keeps the file's image of
// each the first time (page 0, the file's length and what lies beyond its stored pages
// with the first write). A page the start adds has no image: the former length cuts it
// off. After a refusal no write of that file is let through until the next start
// begins without a kernel running: the kernel's objects in memory describe a state the
// file no longer holds, and a commit handed off before the refusal is no longer wanted.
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

namespace gnx::internal {

class CStartJournal {
 public:
  // The process's journal.
  static CStartJournal& Process();

  // A start begins: what an earlier one kept goes; the refused files too when no kernel
  // runs.
  void Begin();
  // The file the start writes into: path is the system database's file path; whether
  // it exists is noted now. Nothing outside a start.
  void Watch(const CString& path);
  // Before an ordered write of the file at path over files: keeps the images it is
  // about to overwrite. False when nothing may be written (a start on it was refused).
  // Raises "internal.gnx.CPageCache.WriteDatabase" when an image cannot be read.
  // REQUIRES: the caller holds the page-cache lock.
  bool BeforeWrite(const CString& path, IDatabaseFiles& files, const std::vector<TPage*>& modified);
  // The start ends refused: the watched file goes back to what the start found (a file
  // the start made is deleted), and nothing more is written into it. True when there
  // was nothing to undo or it was undone; false with the reason in the debug log (the
  // file then holds the start's last whole write, or, once the put-back announced its
  // copy, the former state for the next open to finish). Never raises.
  bool RollBack();
  // The start succeeded: what was kept goes.
  void Forget();

 private:
  CStartJournal() = default;
  void KeepFirstImages(IDatabaseFiles& files);
  void KeepImage(IDatabaseFiles& files, uint16_t n);
  // RollBack once it holds the page-cache lock. PutBack puts the written pages back
  // and deletes a file the start made; it raises where RollBack logs.
  bool RollBackLocked();
  void PutBack();
  void Clear();

  std::mutex m_Lock;
  bool m_Open = false;                 // a start is under way
  std::set<std::u16string> m_Refused;  // files put back: no write may reach them
  std::u16string m_Path;               // the watched file, empty when none
  bool m_Existed = false;              // the file existed when the start began
  bool m_Written = false;              // the start has written into it
  TFormerFile m_Former;
};

}  // namespace gnx::internal
