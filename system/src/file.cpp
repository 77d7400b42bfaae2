/*
 * Gives CFile its operations over one Linux descriptor, plus static helpers that work on paths. A
 * connect call fills m_Handle, reads and writes go through it in chunks, and Disconnect or the
 * destructor gives it up; -1 means not connected. Opening, copying, renaming and deleting report
 * failure as false, while seeking, sizing, flushing and failed writes throw CException. Each write
 * is first put to the observers through CInfo.
 */
#include "gnxsys/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "gnxsys/exception.h"
#include "gnxsys/file_search.h"
#include "gnxsys/info.h"
#include "gnxsys/string.h"
#include "native_path.h"
#include "platform/utf16.h"

namespace gnxsys {
namespace {

constexpr int64_t kChunk = 65536;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

[[noreturn]] void Throw(int32_t code, const char16_t* text) { throw CException(code, text); }

// Access with neither a read nor a write bit ends as O_RDONLY.
int OpenFlags(bool create, int access) {
  bool read = access & (CFile::kAccessRead | CFile::kAccessAll);
  bool write = access & (CFile::kAccessWrite | CFile::kAccessAll);
  // O_CREAT is set in both cases, so create decides only whether old content is cut: without it an
  // existing file keeps its bytes and a missing one still appears, empty.
  int flags = O_CLOEXEC | O_CREAT | (create ? O_TRUNC : 0);
  if (read && write) return flags | O_RDWR;
  return flags | (write ? O_WRONLY : O_RDONLY);
}

// Reads up to n bytes, retrying partial reads; returns the count read (short only at
// the end of the file) or -1.
ssize_t ReadFully(int fd, char* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, buffer + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

// Writes n bytes, retrying partial writes; false when the system stops writing.
bool WriteFully(int fd, const char* buffer, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buffer, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buffer += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The path to open: the path itself when it names something, else the one entry of
// its folder whose name matches the last part without regard to case (as IsExist
// matches it), else the path as given (a new file takes the name as written).
std::string OpenPath(const char16_t* path) {
  std::string native = NativePath(path);
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as an existing name and is not
  // searched for again.
  if (::lstat(native.c_str(), &st) == 0) return native;
  std::u16string whole(path);
  size_t slash = whole.rfind(u'/');
  std::u16string name = slash == std::u16string::npos ? whole : whole.substr(slash + 1);
  // Three cases: "a.txt" is looked up in ".", "/a.txt" in "/", and "/d/a.txt" in "/d".
  std::u16string folder = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : whole.substr(0, slash);
  if (name.empty()) return native;
  DIR* dir = ::opendir(NativePath(folder.c_str()).c_str());
  if (!dir) return native;
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    std::u16string candidate = platform::FromUtf8(entry->d_name);
    if (candidate.size() != name.size()) continue;
    bool same = true;
    // Both sides are lowered unit by unit, which works only because the lengths were found equal
    // above.
    for (size_t i = 0; i < name.size() && same; ++i) same = CString::Lower(candidate[i]) == CString::Lower(name[i]);
    if (!same) continue;
    found = entry->d_name;
    break;
  }
  ::closedir(dir);
  if (found.empty()) return native;
  // The folder part keeps its slash and the name comes raw from the directory: for "/d/Log.TXT"
  // with "log.txt" on disk, "/d/" is joined with "log.txt".
  return slash == std::u16string::npos ? found : NativePath(whole.substr(0, slash + 1).c_str()) + found;
}

}  // namespace

CFile::CFile() : m_Handle(-1) {}

CFile::~CFile() {
  // Disconnect can throw, and an exception leaving a destructor would end the program, so the
  // error is shown instead.
  try {
    CFile::Disconnect();
  } catch (const CException& e) {
    CException::ShowMessage(e.GetText(), CException::GetLastError());
  }
}

bool CFile::Connect(const char16_t* path, bool, bool create, int access, int) {
  // The old file is released first, even when the new path then proves empty or cannot be opened.
  Disconnect();
  if (!path || !*path) return false;
  int fd = ::open(OpenPath(path).c_str(), OpenFlags(create, access), kNewFileMode);
  if (fd < 0) return false;
  struct stat st;
  // The descriptor reaches m_Handle only after this test, so a failed Connect leaves the object
  // disconnected.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  m_Handle = fd;
  return true;
}

bool CFile::ConnectExclusive(const char16_t* path, const char16_t* permissionsOf) {
  Disconnect();
  if (!path || !*path) return false;
  // O_EXCL makes the call fail when the name exists, even as a symbolic link. The path is taken as
  // written, without the search by case that Connect does.
  int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return false;
  struct stat st;
  // Copying the permissions is optional: when the model file cannot be examined, the new file
  // keeps the mode the umask left.
  if (permissionsOf && *permissionsOf && ::stat(NativePath(permissionsOf).c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  }
  m_Handle = fd;
  return true;
}

void CFile::Flush() {
  if (m_Handle < 0 || ::fsync(m_Handle) != 0) Throw(kWriteError, u"system.gnx.CSysFile.Write");
}

void CFile::Disconnect() {
  if (m_Handle < 0) return;
  int fd = m_Handle;
  // Cleared before the close, so that a throw below still leaves the object disconnected and a
  // second call does nothing.
  m_Handle = -1;
  // Linux releases the descriptor even when close reports an error: never retry.
  if (::close(fd) != 0 && errno != EINTR) Throw(kDisconnectError, u"system.gnx.CSysFile.Disconnect");
}

int64_t CFile::GetPosition() {
  // A missing handle and a descriptor that cannot seek both end as -1 and share one throw.
  off_t position = m_Handle < 0 ? -1 : ::lseek(m_Handle, 0, SEEK_CUR);
  if (position < 0) Throw(kFileError, u"system.gnx.CSysFile.Seek");
  return position;
}

void CFile::Seek(int64_t offset, TSeekStart start) {
  int whence = start == kCurrent ? SEEK_CUR : start == kEnd ? SEEK_END : SEEK_SET;
  if (m_Handle < 0 || ::lseek(m_Handle, offset, whence) < 0) Throw(kFileError, u"system.gnx.CSysFile.Seek");
}

bool CFile::Read(void* buffer, int64_t size) {
  // An empty read succeeds even when nothing is connected; an empty Write, by contrast, returns
  // false.
  if (size == 0) return true;
  if (m_Handle < 0 || size < 0 || !buffer) return false;
  char* out = static_cast<char*>(buffer);
  for (int64_t offset = 0; offset < size; offset += kChunk) {
    // The last chunk is what remains: 150000 bytes go as 65536, 65536 and 18928.
    size_t n = static_cast<size_t>(std::min(size - offset, kChunk));
    // Too few bytes in the file also give false; the buffer may then be partly filled and the
    // position has moved.
    if (ReadFully(m_Handle, out + offset, n) != static_cast<ssize_t>(n)) return false;
  }
  return true;
}

bool CFile::Write(const void* buffer, int64_t size) {
  if (size <= 0 || !buffer) return false;
  if (m_Handle < 0) Throw(kWriteError, u"system.gnx.CSysFile.Write");
  // 1. The observers may refuse; when they allow it, the bytes count as written.
  if (!CInfo::AskFileWrite(const_cast<void*>(buffer), size)) return false;
  // 2. Where the write starts, to check the file size afterwards.
  int64_t start = GetPosition();
  // 3. Chunks of 64 KB, each written whole.
  const char* in = static_cast<const char*>(buffer);
  for (int64_t offset = 0; offset < size; offset += kChunk) {
    size_t n = static_cast<size_t>(std::min(size - offset, kChunk));
    if (!WriteFully(m_Handle, in + offset, n)) Throw(kWriteError, u"system.gnx.CSysFile.Write");
  }
  // 4. A file shorter than the end of the write lost bytes somewhere.
  struct stat st;
  // With start 100 and size 50 the file must hold at least 150 bytes; it may hold more when the
  // write fell inside it.
  if (fstat(m_Handle, &st) != 0 || st.st_size < start + size) Throw(kWriteError, u"system.gnx.CSysFile.Write");
  return true;
}

void CFile::SetEOF() {
  // The current position becomes the file's length: bytes after it are dropped, and a position
  // past the end extends the file with zeros.
  off_t position = m_Handle < 0 ? -1 : ::lseek(m_Handle, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(m_Handle, position) != 0) Throw(kFileError, u"system.gnx.CSysFile.SetEOF");
}

int64_t CFile::GetSize() {
  if (m_Handle < 0) Throw(kFileError, u"File was not connected");
  struct stat st;
  if (fstat(m_Handle, &st) != 0) Throw(kFileError, u"system.gnx.CSysFile.GetFileSize");
  return st.st_size;
}

bool CFile::Rename(const char16_t* from, const char16_t* to) {
  if (!from || !to || !*from || !*to) return false;
  std::string source = NativePath(from), target = NativePath(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean that the flag is not supported; others, such as an existing target,
  // are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace move: test first, then move.
  struct stat st;
  // Only ENOENT shows the target to be free; a different lstat error also stops the move.
  if (::lstat(target.c_str(), &st) == 0 || errno != ENOENT) return false;
  return std::rename(source.c_str(), target.c_str()) == 0;
}

bool CFile::Copy(const char16_t* from, const char16_t* to, bool overwrite) {
  if (!from || !to || !*from || !*to) return false;
  int in = ::open(NativePath(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  std::string target = NativePath(to);
  // The source's mode applies, less the umask, only when the target is created. Without overwrite
  // an existing target makes the open fail.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> chunk(kChunk);
  for (;;) {
    ssize_t n = ReadFully(in, chunk.data(), chunk.size());
    // A count of 0 is the end of the source and leaves ok true; a read or write error clears it.
    if (n < 0 || (n > 0 && !WriteFully(out, chunk.data(), static_cast<size_t>(n)))) ok = false;
    if (n <= 0 || !ok) break;
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(out) != 0) ok = false;
  // A failed copy is removed, so that no partial target remains.
  if (!ok) ::unlink(target.c_str());
  return ok;
}

bool CFile::Delete(const char16_t* path) {
  if (!path || !*path) return false;
  return ::unlink(NativePath(path).c_str()) == 0;
}

bool CFile::IsExist(const char16_t* path) {
  if (!path || !*path) return false;
  CFileSearch search;
  // The last part of the path works as a mask: case is ignored and '*' or '?' match as in a
  // search. The handle is closed with the local object.
  return search.FindFirst(path, nullptr, 0);
}

int64_t CFile::GetReadSize() { return CInfo::GetReadSize(); }
int64_t CFile::GetWriteSize() { return CInfo::GetWriteSize(); }

}  // namespace gnxsys
