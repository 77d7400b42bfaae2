#include "storage/start_journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cartridges/file_path.h"
#include "gnx/client.h"
#include "gnx/database_files.h"
#include "gnx/file_protocol.h"
#include "gnx/page_format.h"
#include "gnx/startup_record.h"
#include "gnx/stream.h"
#include "storage/file_step.h"

namespace gnx::internal {
namespace {

constexpr const char16_t* kWriteKey = u"internal.gnx.CPageCache.WriteDatabase";
constexpr const char16_t* kRestoreKey = u"internal.gnx.CLocalDatabase.Restore";
constexpr char kTag[8] = {'G', 'N', 'X', 'S', 'T', 'A', 'R', 'T'};
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kPageNumberSize = 2;
// The longest file the database format addresses, pages 0 to kMaxPageNumber.
constexpr uint64_t kMaxFileSize = (uint64_t(kMaxPageNumber) + 1) * kPageSize;
constexpr const char* kFreshSuffix = ".new";
constexpr int kPartsPerCall = 1024;  // IOV_MAX on Linux

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

[[noreturn]] void Fail(const char16_t* key, const char16_t* what) {
  CClient::RaiseException(nullptr, key, u"%S", what);
  std::abort();  // not reached: internal errors throw
}

// A descriptor closed when it goes.
struct TDescriptor {
  int fd = -1;
  ~TDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

bool SyncFolderOf(const std::string& path) {
  NoteFileStep("sync folder");
  TDescriptor folder;
  folder.fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folder.fd >= 0 && ::fsync(folder.fd) == 0;
}

bool Unlink(const std::string& path) {
  NoteFileStep("delete journal");
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// The header and the page numbers, field by field.
void WriteHead(CStream& head, const TStartJournal& journal) {
  const TFormerFile& former = journal.m_Former;
  head.Write(kTag, sizeof(kTag));
  head.WriteU8(journal.m_Existed ? 1 : 0);
  for (int i = 0; i < 3; ++i) head.WriteU8(0);
  head.WriteU32(uint32_t(former.m_Pages.size()));
  head.WriteU64(former.m_Size);
  head.WriteU32(uint32_t(former.m_Tail.size()));
  head.WriteU32(0);
  for (const auto& entry : former.m_Pages) head.WriteU16(entry.first);
}

// Every part written from offset 0 on, in calls of at most kPartsPerCall parts.
bool WriteParts(int fd, std::vector<iovec>& parts) {
  off_t at = 0;
  for (size_t begin = 0; begin < parts.size();) {
    const int count = int(std::min<size_t>(parts.size() - begin, kPartsPerCall));
    NoteFileStep("write journal");
    iovec* part = parts.data() + begin;
    int left = count;
    while (left > 0) {
      const ssize_t n = ::pwritev(fd, part, left, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size_t done = size_t(n);
      while (left > 0 && done >= part->iov_len) {
        done -= part->iov_len;
        ++part;
        --left;
      }
      if (left > 0) {
        part->iov_base = static_cast<uint8_t*>(part->iov_base) + done;
        part->iov_len -= done;
      }
    }
    begin += size_t(count);
  }
  return true;
}

bool ReadFully(int fd, uint64_t at, uint64_t count, void* into) {
  auto* bytes = static_cast<uint8_t*>(into);
  while (count > 0) {
    const ssize_t n = ::pread(fd, bytes, size_t(std::min<uint64_t>(count, kPageSize)), off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    at += uint64_t(n);
    count -= uint64_t(n);
  }
  return true;
}

// Why the header and page numbers cannot describe a journal of length bytes; null when
// they can. The images and the tail are read only then.
const char16_t* CheckHead(CStream& head, uint64_t length, TStartJournal& journal, std::vector<uint16_t>& pages,
                          uint32_t& tail) {
  char tag[sizeof(kTag)] = {};
  head.Read(tag, sizeof(tag));
  uint8_t existed = 0, pad = 0;
  uint32_t count = 0, reserved = 0;
  uint64_t size = 0;
  bool padded = true;
  head.ReadU8(existed);
  for (int i = 0; i < 3; ++i) padded = head.ReadU8(pad) && pad == 0 && padded;
  if (!head.ReadU32(count) || !head.ReadU64(size) || !head.ReadU32(tail) || !head.ReadU32(reserved))
    return u"the journal's header is cut short";
  if (std::memcmp(tag, kTag, sizeof(kTag)) != 0) return u"the journal does not begin with its tag";
  if (existed > 1 || !padded || reserved != 0) return u"the journal's header holds stray bytes";
  if (size > kMaxFileSize) return u"the journal names a file longer than page numbers address";
  if (count > kMaxPageNumber + 1) return u"the journal holds more pages than a file has";
  if ((size == 0) != (count == 0) || (!existed && size != 0) || tail > size)
    return u"the journal's lengths do not fit together";
  const uint64_t expected = kHeaderSize + uint64_t(count) * (kPageNumberSize + kPageSize) + tail;
  if (length != expected) return u"the journal's length is not what its header says";
  journal.m_Existed = existed == 1;
  journal.m_Former.m_Size = size;
  pages.resize(count);
  return nullptr;
}

// Why the page numbers and page 0's record do not fit the journal; null when they do.
const char16_t* CheckPages(const std::vector<uint16_t>& pages, const TFormerFile& former, uint32_t tail) {
  for (size_t i = 0; i < pages.size(); ++i)
    if ((i == 0 && pages[i] != 0) || (i > 0 && pages[i] <= pages[i - 1]))
      return u"the journal's pages are out of order";
  if (pages.empty()) return nullptr;
  TStartup record;
  record.CopyFromPage(*former.m_Pages.at(0));
  if (pages.back() > record.GetStoredLastPage()) return u"the journal holds a page beyond its stored pages";
  const uint64_t stored = (uint64_t(record.GetStoredLastPage()) + 1) * kPageSize;
  if (tail != (former.m_Size > stored ? former.m_Size - stored : 0))
    return u"the journal's bytes beyond the stored pages are not what its length leaves";
  return nullptr;
}

}  // namespace

std::string StartJournalPath(const CString& databasePath) {
  std::u16string path = Units(databasePath);
  const std::u16string extension = u".gnx";
  if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
    path.resize(path.size() - extension.size());
  return FilePath(path + u".jnl");
}

void WriteStartJournal(const std::string& path, const TStartJournal& journal) {
  const TFormerFile& former = journal.m_Former;
  CStream head;
  WriteHead(head, journal);
  std::vector<iovec> parts;
  parts.push_back({head.GetBuffer(), head.GetSize()});
  for (const auto& entry : former.m_Pages) parts.push_back({entry.second->m_Bytes, kPageSize});
  if (!former.m_Tail.empty()) parts.push_back({const_cast<uint8_t*>(former.m_Tail.data()), former.m_Tail.size()});

  // The order of writes and syncs: the database may be written once the rename is
  // durable, and not before.
  //  1. The whole journal under a name of its own; sync 1: its bytes are on the disc
  //     before any name says it is the journal.
  const std::string fresh = path + kFreshSuffix;
  {
    TDescriptor out;
    out.fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out.fd < 0 || !WriteParts(out.fd, parts)) Fail(kWriteKey, u"the start journal cannot be written");
    NoteFileStep("sync journal");
    if (::fdatasync(out.fd) != 0) Fail(kWriteKey, u"the start journal cannot be synced");
  }
  //  2. It takes the journal's name, the former journal going in the same step; sync 2,
  //     of the folder: a power loss must not bring back a journal that misses pages the
  //     write about to follow overwrites.
  NoteFileStep("rename journal");
  if (::rename(fresh.c_str(), path.c_str()) != 0) Fail(kWriteKey, u"the start journal cannot take its name");
  if (!SyncFolderOf(path)) Fail(kWriteKey, u"the start journal's folder cannot be synced");
}

bool ReadStartJournal(const std::string& path, TStartJournal& journal) {
  TDescriptor in;
  in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) {
    if (errno == ENOENT) return false;
    Fail(kRestoreKey, u"the start journal cannot be opened");
  }
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) Fail(kRestoreKey, u"the start journal cannot be measured");
  const uint64_t length = uint64_t(info.st_size);
  uint8_t header[kHeaderSize] = {};
  if (length < kHeaderSize || !ReadFully(in.fd, 0, kHeaderSize, header))
    Fail(kRestoreKey, u"the journal's header is cut short");
  CStream head;
  head.Write(header, kHeaderSize);
  head.Seek(0);
  std::vector<uint16_t> pages;
  uint32_t tail = 0;
  TStartJournal read;
  if (const char16_t* fault = CheckHead(head, length, read, pages, tail)) Fail(kRestoreKey, fault);

  std::vector<uint8_t> numbers(pages.size() * kPageNumberSize);
  if (!ReadFully(in.fd, kHeaderSize, numbers.size(), numbers.data()))
    Fail(kRestoreKey, u"the journal's pages cannot be read");
  CStream table;
  table.Write(numbers.data(), uint32_t(numbers.size()));
  table.Seek(0);
  for (uint16_t& n : pages) table.ReadU16(n);
  uint64_t at = kHeaderSize + numbers.size();
  for (uint16_t n : pages) {
    auto image = std::make_unique<TPage>();
    if (!ReadFully(in.fd, at, kPageSize, image->m_Bytes)) Fail(kRestoreKey, u"the journal's pages cannot be read");
    at += kPageSize;
    if (!read.m_Former.m_Pages.emplace(n, std::move(image)).second)
      Fail(kRestoreKey, u"the journal's pages are out of order");
  }
  read.m_Former.m_Tail.resize(tail);
  if (!ReadFully(in.fd, at, tail, read.m_Former.m_Tail.data()))
    Fail(kRestoreKey, u"the journal's bytes beyond the stored pages cannot be read");
  if (const char16_t* fault = CheckPages(pages, read.m_Former, tail)) Fail(kRestoreKey, fault);
  journal = std::move(read);
  return true;
}

bool DeleteStartJournal(const std::string& path) {
  const bool deleted = Unlink(path + kFreshSuffix) && Unlink(path);
  // Durable, so that a power loss does not bring back a journal of a start that ended
  // well (a later ordered write's sync of the folder would make it so in any case).
  SyncFolderOf(path);
  return deleted;
}

void PutBackFile(const CString& path, const TStartJournal& journal) {
  const std::string file = FilePath(Units(path));
  if (!journal.m_Existed) {
    // A file the start made goes with its copy, so that the next start makes it afresh;
    // the folder's sync keeps a power loss from bringing its name back.
    NoteFileStep("delete copy");
    const std::string copy = FilePath(Units(BackupCopyPath(path)));
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
      Fail(kWriteKey, u"the copy of the file the start made cannot be deleted");
    NoteFileStep("delete database");
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) Fail(kWriteKey, u"the file the start made cannot be deleted");
    if (!SyncFolderOf(file)) Fail(kWriteKey, u"the folder of the file the start made cannot be synced");
    return;
  }
  CString name(path);
  CFileProtocol protocol;
  protocol.SetPropertyValue(0, &name);
  if (!protocol.Connect()) Fail(kWriteKey, u"the file cannot be opened");
  CDatabaseFiles files(protocol);
  TStartup record;
  if (journal.m_Former.m_Size > 0) record.CopyFromPage(*journal.m_Former.m_Pages.at(0));
  PutBackDatabase(files, record.GetBaseID(), journal.m_Former);
  protocol.Disconnect();
}

}  // namespace gnx::internal
