#include "gnx/database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cartridges/file_path.h"
#include "gnx/backup_copy.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

std::u16string NameOf(CFileProtocol& file) {
  auto* name = static_cast<CString*>(file.GetPropertyValue(0));
  return name ? Units(*name) : std::u16string();
}

}  // namespace

// The copy's path is resolved the way the protocol resolves the database's own name,
// so a relative database name puts its copy beside it too.
CDatabaseFiles::CDatabaseFiles(CFileProtocol& database)
    : m_Database(database),
      m_CopyPath(internal::FilePath(Units(BackupCopyPath(CString(NameOf(database).c_str()))))) {
  CString name(platform::FromUtf8(m_CopyPath).c_str());
  m_Copy.SetPropertyValue(0, &name);
}

CDatabaseFiles::~CDatabaseFiles() { CloseCopy(); }

bool CDatabaseFiles::Read(TFile file, uint32_t offset, uint32_t size, void* buffer) {
  return Of(file).Read(offset, size, buffer);
}

bool CDatabaseFiles::Write(TFile file, uint32_t offset, uint32_t size, const void* buffer) {
  return Of(file).Write(offset, size, buffer);
}

bool CDatabaseFiles::Sync(TFile file) { return Of(file).Sync(); }

bool CDatabaseFiles::Cut(TFile file, uint64_t size) {
  return Of(file).Seek(int64_t(size)) && Of(file).SetEOF();
}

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
  DeleteCopy();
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

bool CDatabaseFiles::DeleteCopy() {
  CloseCopy();
  return !m_CopyPath.empty() && ::unlink(m_CopyPath.c_str()) == 0;
}

bool CDatabaseFiles::SyncFolder() {
  size_t slash = m_CopyPath.rfind('/');
  std::string folder = slash == std::string::npos ? "." : m_CopyPath.substr(0, slash ? slash : 1);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace gnx
