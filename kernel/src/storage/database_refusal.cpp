/*
 * Keeps the latest refusal of a database for the whole process, so that it can be asked for after
 * the failure. A refusal is noted by base id or by file path, each note replaces the one before,
 * and GetDatabaseRefusal turns a base id into a path only when asked.
 */
#include "gnx/database_refusal.h"

#include <mutex>

#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/local_database.h"

namespace gnx {
namespace {

// The note: a base id the process's server names, or a file no server lists.
struct TNote {
  TRefusalKind kind = TRefusalKind::kNone;
  uint16_t baseID = 0;
  std::u16string file;
};

// Allocated once and not deleted, so it outlasts static destructors that may still use it; the
// same holds for the note.
std::mutex& NoteLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

TNote& Note() {
  static auto* note = new TNote;
  return *note;
}

}  // namespace

TDatabaseRefusal GetDatabaseRefusal() {
  TNote note;
  {
    std::lock_guard<std::mutex> guard(NoteLock());
    // Copied out so that the proxy lookup below runs without the lock.
    note = Note();
  }
  TDatabaseRefusal refusal;
  refusal.m_Kind = note.kind;
  if (note.kind == TRefusalKind::kNone) return refusal;
  refusal.m_File = note.file;
  if (refusal.m_File.empty())
    if (auto* proxy = dynamic_cast<CLocalDatabase*>(FindDatabaseProxy(note.baseID))) {
      const CString path = proxy->GetFilePath();
      refusal.m_File.assign(path.GetBuffer(), path.GetLength());
      refusal.m_System = note.baseID == 0;
    }
  return refusal;
}

void ForgetDatabaseRefusal() {
  std::lock_guard<std::mutex> guard(NoteLock());
  Note() = TNote();
}

namespace internal {

void NoteDatabaseRefusal(uint16_t baseID, TRefusalKind kind) {
  std::lock_guard<std::mutex> guard(NoteLock());
  Note() = TNote{kind, baseID, {}};
}

void NoteDatabaseRefusal(const CString& file, TRefusalKind kind) {
  std::lock_guard<std::mutex> guard(NoteLock());
  Note() = TNote{kind, 0, std::u16string(file.GetBuffer(), file.GetLength())};
}

}  // namespace internal
}  // namespace gnx
