#include "demomap/map_language.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/page_format.h"
#include "gnx/startup_record.h"

namespace demomap {
namespace {

// The file the program holds locked while it runs on the folder (app/main).
constexpr char kProgramLock[] = "/.quorlanpda.lock";
constexpr size_t kLanguageInFile = gnx::kStartupInPage + gnx::TStartup::kLanguageAt;
constexpr size_t kBackupCountInFile = gnx::kStartupInPage + gnx::TStartup::kBackupCountAt;

std::string Why(const std::string& what, const std::string& path) { return what + " " + path + ": " + std::strerror(errno); }

// A descriptor closed when it goes.
struct TFile {
  int fd = -1;
  ~TFile() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadWhole(int fd, std::vector<uint8_t>& bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteWhole(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Why page 0 of the file's bytes is no map page to change; empty when it is one.
std::string PageZeroProblem(const std::vector<uint8_t>& bytes, const gnx::TPage& page) {
  if (bytes.size() < gnx::kPageSize) return "it is shorter than one page";
  if (!gnx::HasSoundChecksum(page)) return "its first page does not match its sum";
  if (gnx::LoadU16(page.m_Bytes + gnx::kStartupInPage + gnx::TStartup::kBaseIDAt) == 0)
    return "it is a system database, not a map";
  if (page.m_Bytes[kLanguageInFile] > gnx::kMaxLanguage) return "its language byte is out of range";
  if (gnx::LoadU32(page.m_Bytes + kBackupCountInFile) != 0)
    return "it holds a commit the program has not finished; start and end the program once first";
  return std::string();
}

}  // namespace

int32_t LanguageFromName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kNames[][2] = {{"ru", "0"}, {"uk", "1"}, {"en", "2"}};
  for (int32_t i = 0; i < 3; ++i)
    if (lower == kNames[i][0] || lower == kNames[i][1]) return i;
  return -1;
}

bool SetMapLanguage(const std::string& folder, int32_t language, std::string& error) {
  // 1. Hold the program's lock: no program may read or write the map meanwhile.
  TFile lock;
  const std::string lockPath = folder + kProgramLock;
  lock.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock.fd < 0) {
    error = Why("cannot open", lockPath);
    return false;
  }
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    error = "the program is running on " + folder + "; end it first";
    return false;
  }
  // 2. Read the map and check its first page before anything is written.
  const std::string path = folder + "/" + kDatabaseFile;
  TFile map;
  map.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (map.fd < 0) {
    error = errno == ENOENT ? "no map " + path + " to change; make it first" : Why("cannot open", path);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWhole(map.fd, bytes)) {
    error = Why("cannot read", path);
    return false;
  }
  auto page = std::make_unique<gnx::TPage>();
  std::memcpy(page->m_Bytes, bytes.data(), std::min<size_t>(bytes.size(), gnx::kPageSize));
  if (const std::string problem = PageZeroProblem(bytes, *page); !problem.empty()) {
    error = "the map " + path + " is left as it is: " + problem;
    return false;
  }
  if (page->m_Bytes[kLanguageInFile] == language) return true;
  // 3. The byte and the sum that covers it, in the copy of the whole file.
  page->m_Bytes[kLanguageInFile] = static_cast<uint8_t>(language);
  gnx::StampPageChecksum(*page);
  std::memcpy(bytes.data(), page->m_Bytes, gnx::kPageSize);
  // 4. The new file beside the old, on disc before it takes the old one's name (the
  //    fsync), and the rename on disc before the lock goes (the folder's fsync).
  struct stat info {};
  ::fstat(map.fd, &info);
  const std::string fresh = path + ".language";
  TFile out;
  out.fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777);
  if (out.fd < 0 || !WriteWhole(out.fd, bytes) || ::fsync(out.fd) != 0) {
    error = Why("cannot write", fresh);
    ::unlink(fresh.c_str());
    return false;
  }
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    error = Why("cannot replace", path);
    ::unlink(fresh.c_str());
    return false;
  }
  TFile dir;
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

}  // namespace demomap
