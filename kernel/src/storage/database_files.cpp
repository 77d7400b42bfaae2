/*
 * Gives a database file and the copy beside it one set of operations, picked by a TFile argument.
 * The database goes through the protocol object the caller passes in, the copy through a protocol
 * held here. Writes, syncs, cuts and the making or deleting of the copy are told to a settable
 * hook before they are tried, and writes and syncs also add to process-wide counters. WriteRun and
 * Sync refuse a file that is not connected, so the copy needs CreateCopy or OpenCopy first.
 */
#include "gnx/database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "cartridges/file_path.h"
#include "gnx/backup_copy.h"
#include "gnx/page_format.h"
#include "gnxsys/info.h"
#include "platform/utf16.h"
#include "storage/file_step.h"

namespace gnx {
namespace {

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

// Property 0 of the protocol is its file name, handed out as a pointer to a CString; a null
// pointer gives an empty name.
std::u16string NameOf(CFileProtocol& file) {
  auto* name = static_cast<CString*>(file.GetPropertyValue(0));
  return name ? Units(*name) : std::u16string();
}

std::atomic<TFileStepHook> g_StepHook{nullptr};

const char* Named(IDatabaseFiles::TFile file, const char* database, const char* copy) {
  return file == IDatabaseFiles::kDatabase ? database : copy;
}

// Shared by all CDatabaseFiles objects of the process. Each counter is atomic by itself, so
// GetCounts may see a write's count before its bytes.
std::atomic<uint64_t> g_DatabaseWrites{0}, g_CopyWrites{0}, g_FileSyncs{0}, g_FolderSyncs{0};
std::atomic<uint64_t> g_DatabaseBytes{0}, g_CopyBytes{0};

void CountWrite(IDatabaseFiles::TFile file, uint64_t bytes) {
  const bool database = file == IDatabaseFiles::kDatabase;
  ++(database ? g_DatabaseWrites : g_CopyWrites);
  (database ? g_DatabaseBytes : g_CopyBytes) += bytes;
}

// Writes every byte of the vector at offset, going on after a short write.
bool WriteVectorFully(int fd, iovec* parts, int count, off_t offset) {
  while (count > 0) {
    ssize_t n = ::pwritev(fd, parts, count, offset);
    // An interrupted call wrote nothing, so the same parts go out again at the same offset.
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure too; retrying it could loop without end.
    if (n <= 0) return false;
    offset += n;
    // Drops the parts written whole, then trims the one cut in the middle. With two parts of 100
    // bytes and n = 150, the first is dropped, n becomes 50, and the second starts 50 bytes
    // further with 50 left. The caller's array is changed by this.
    while (count > 0 && size_t(n) >= parts->iov_len) {
      n -= ssize_t(parts->iov_len);
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + n;
      parts->iov_len -= size_t(n);
    }
  }
  return true;
}

}  // namespace

void SetFileStepHook(TFileStepHook hook) { g_StepHook = hook; }

void internal::NoteFileStep(const char* step) {
  if (TFileStepHook hook = g_StepHook.load()) hook(step);
}

// The plain form writes page by page and stops at the first failure, with the earlier pages
// already written.
bool IDatabaseFiles::WriteRun(TFile file, uint32_t offset, uint32_t count, const uint8_t* const* pages) {
  for (uint32_t i = 0; i < count; ++i)
    if (!Write(file, offset + i * kPageSize, kPageSize, pages[i])) return false;
  return true;
}

CDatabaseFiles::TCounts CDatabaseFiles::GetCounts() {
  TCounts counts;
  counts.m_DatabaseWrites = g_DatabaseWrites.load();
  counts.m_CopyWrites = g_CopyWrites.load();
  counts.m_FileSyncs = g_FileSyncs.load();
  counts.m_FolderSyncs = g_FolderSyncs.load();
  counts.m_DatabaseBytes = g_DatabaseBytes.load();
  counts.m_CopyBytes = g_CopyBytes.load();
  return counts;
}

// The copy's path is resolved the way the protocol resolves the database's own name,
// so a relative database name puts its copy beside it too.
CDatabaseFiles::CDatabaseFiles(CFileProtocol& database)
    : m_Database(database),
      m_CopyPath(internal::FilePath(Units(BackupCopyPath(CString(NameOf(database).c_str()))))) {
  // System calls here take the path as UTF-8, while the protocol's name property takes UTF-16.
  CString name(platform::FromUtf8(m_CopyPath).c_str());
  m_Copy.SetPropertyValue(0, &name);
}

CDatabaseFiles::~CDatabaseFiles() { CloseCopy(); }

bool CDatabaseFiles::Read(TFile file, uint32_t offset, uint32_t size, void* buffer) {
  return Of(file).Read(offset, size, buffer);
}

bool CDatabaseFiles::Write(TFile file, uint32_t offset, uint32_t size, const void* buffer) {
  internal::NoteFileStep(Named(file, "write database", "write copy"));
  // Counted before the attempt, so a failed write is in the totals as well.
  CountWrite(file, size);
  return Of(file).Write(offset, size, buffer);
}

// Writes straight to the descriptor at explicit offsets, gathering pages that are scattered in
// memory into few system calls.
bool CDatabaseFiles::WriteRun(TFile file, uint32_t offset, uint32_t count, const uint8_t* const* pages) {
  CFileProtocol& target = Of(file);
  if (!target.IsConnected()) return false;
  const int fd = int(target.GetHandle());
  // Offsets are 32-bit here as everywhere in the file's protocol.
  if (uint64_t(offset) + uint64_t(count) * kPageSize > UINT32_MAX + 1ull) return false;
  constexpr uint32_t kPartsPerCall = 1024;  // IOV_MAX on Linux
  iovec parts[kPartsPerCall];
  // A run of 2500 pages goes out in batches of 1024, 1024 and 452; each batch is one hook step and
  // one counted write.
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, kPartsPerCall);
    // A page refused by an observer stops its whole batch before any of it is written, but earlier
    // batches are already in the file.
    for (uint32_t i = 0; i < n; ++i) {
      // The process's write observers see every page, as with a plain write.
      if (!gnxsys::CInfo::AskFileWrite(pages[done + i], kPageSize)) return false;
      parts[i].iov_base = const_cast<uint8_t*>(pages[done + i]);
      parts[i].iov_len = kPageSize;
    }
    internal::NoteFileStep(Named(file, "write database", "write copy"));
    CountWrite(file, uint64_t(n) * kPageSize);
    if (!WriteVectorFully(fd, parts, int(n), off_t(offset) + off_t(done) * kPageSize)) return false;
    done += n;
  }
  return true;
}

bool CDatabaseFiles::Sync(TFile file) {
  CFileProtocol& target = Of(file);
  if (!target.IsConnected()) return false;
  internal::NoteFileStep(Named(file, "sync database", "sync copy"));
  ++g_FileSyncs;
  int result;
  // Retries after an interruption belong to the one sync counted above.
  do result = ::fdatasync(int(target.GetHandle()));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool CDatabaseFiles::Cut(TFile file, uint64_t size) {
  internal::NoteFileStep(Named(file, "cut database", "cut copy"));
  // SetEOF takes no size: the file ends at the position that Seek has just set, so the order
  // matters.
  return Of(file).Seek(int64_t(size)) && Of(file).SetEOF();
}

// Returns -1 when there is no size to give. The database is measured through its open descriptor,
// the copy by its path, so the copy need not be open; anything there but a regular file counts as
// no copy.
int64_t CDatabaseFiles::GetSize(TFile file) {
  struct stat st;
  if (file == kDatabase) {
    uint32_t fd = m_Database.GetHandle();
    if (!m_Database.IsConnected() || ::fstat(int(fd), &st) != 0) return -1;
  } else if (m_CopyPath.empty() || ::stat(m_CopyPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return -1;
  }
  return int64_t(st.st_size);
}

bool CDatabaseFiles::CreateCopy() {
  // Whatever an earlier copy held goes first. The result is ignored because having nothing to
  // delete is the usual case.
  DeleteCopy();
  internal::NoteFileStep("create copy");
  return !m_CopyPath.empty() && m_Copy.Connect();
}

// The protocol would make a missing file; a missing copy must stay missing.
bool CDatabaseFiles::OpenCopy() {
  if (GetSize(kCopy) < 0) return false;
  return m_Copy.IsConnected() || m_Copy.Connect();
}

void CDatabaseFiles::CloseCopy() {
  if (m_Copy.IsConnected()) m_Copy.Disconnect();
}

// Closes the copy before removing its name. False also means that there was no copy to delete.
bool CDatabaseFiles::DeleteCopy() {
  CloseCopy();
  internal::NoteFileStep("delete copy");
  return !m_CopyPath.empty() && ::unlink(m_CopyPath.c_str()) == 0;
}

// Syncing a file does not make its entry in the folder durable; after the copy is made or deleted,
// that takes a sync of the folder itself.
bool CDatabaseFiles::SyncFolder() {
  size_t slash = m_CopyPath.rfind('/');
  // "/data/a" gives "/data", "/a" gives "/" and "a" gives ".".
  std::string folder = slash == std::string::npos ? "." : m_CopyPath.substr(0, slash ? slash : 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  internal::NoteFileStep("sync folder");
  ++g_FolderSyncs;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace gnx
