// The database behind the kernel's latest refusal of what a database file holds: a page
// or its record that fails its checks, a stored form its reader refuses, a database the
// system database lists whose file holds nothing, a database made beside another
// system database. The kernel notes the file as it refuses, before the error reaches
// its caller, so that whoever tells a person about a refused start or open can name the
// file and say what to do; the kernel's own text says why, for the debug log.
//
// One note per process, the latest: an error that passes through an outer read keeps
// the note of the database where it was raised. Noting is safe from any thread;
// reading the note names a database noted by its base id through the kernel's proxies,
// so it belongs to the kernel's thread, as the starts and opens that ask for it do.
#pragma once

#include <cstdint>
#include <string>

#include "gnx/string.h"

namespace gnx {

enum class TRefusalKind : uint8_t {
  kNone,     // no refusal noted
  kDamaged,  // what the file holds fails the kernel's checks
  kEmpty,    // the system database lists the database, but its file holds nothing
  kForeign,  // the file was made beside another system database
};

struct TDatabaseRefusal {
  TRefusalKind m_Kind = TRefusalKind::kNone;
  std::u16string m_File;  // the database file's path; empty with kNone
  bool m_System = false;  // the system database ("gnxkernel.gnx")
};

// The latest note; a database noted by its base id is named by the proxy the process's
// kernel keeps for it (the file stays empty once that proxy is gone).
TDatabaseRefusal GetDatabaseRefusal();
// Forgets it (a new start or open begins).
void ForgetDatabaseRefusal();

namespace internal {

// Notes the refusal of the database of baseID, as the kernel raises it.
void NoteDatabaseRefusal(uint16_t baseID, TRefusalKind kind);
// Notes the refusal of a database file no server lists (one being attached).
void NoteDatabaseRefusal(const CString& file, TRefusalKind kind);

}  // namespace internal
}  // namespace gnx
