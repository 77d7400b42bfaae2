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
// The kernel's system database in the program folder, and the journal a start of the
// program cut off leaves beside it.
constexpr char kSystemDatabaseFile[] = "gnxkernel.gnx";
constexpr char kStartJournalFile[] = "gnxkernel.jnl";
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

// Why page 0 of the file's bytes is no page of the kind to change (a map, or the system
// database when system); empty when it is one.
std::string PageZeroProblem(const std::vector<uint8_t>& bytes, const gnx::TPage& page, bool system) {
  if (bytes.size() < gnx::kPageSize) return "it is shorter than one page";
  if (!gnx::HasSoundChecksum(page)) return "its first page does not match its sum";
  const bool isSystem = gnx::LoadU16(page.m_Bytes + gnx::kStartupInPage + gnx::TStartup::kBaseIDAt) == 0;
  if (isSystem && !system) return "it is a system database, not a map";
  if (!isSystem && system) return "it is a map, not the system database";
  if (page.m_Bytes[kLanguageInFile] > gnx::kMaxLanguage) return "its language byte is out of range";
  if (gnx::LoadU32(page.m_Bytes + kBackupCountInFile) != 0)
    return "it holds a commit the program has not finished; start and end the program once first";
  return std::string();
}

// One database file whose language byte is to change: its bytes, already changed, and
// its mode, read and checked before anything is written.
struct TRewrite {
  std::string path;
  std::vector<uint8_t> bytes;
  mode_t mode = 0644;
  bool changed = false;
};

// Reads the file and checks its page 0; the new byte and the page's sum in the copy.
bool Prepare(TRewrite& file, bool system, int32_t language, const char* what, std::string& error) {
  TFile in;
  in.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) {
    error = errno == ENOENT && !system ? "no map " + file.path + " to change; make it first"
                                       : Why("cannot open", file.path);
    return false;
  }
  struct stat info {};
  if (!ReadWhole(in.fd, file.bytes) || ::fstat(in.fd, &info) != 0) {
    error = Why("cannot read", file.path);
    return false;
  }
  file.mode = info.st_mode & 07777;
  auto page = std::make_unique<gnx::TPage>();
  std::memcpy(page->m_Bytes, file.bytes.data(), std::min<size_t>(file.bytes.size(), gnx::kPageSize));
  if (const std::string problem = PageZeroProblem(file.bytes, *page, system); !problem.empty()) {
    error = std::string(what) + " " + file.path + " is left as it is: " + problem;
    return false;
  }
  file.changed = page->m_Bytes[kLanguageInFile] != language;
  if (!file.changed) return true;
  page->m_Bytes[kLanguageInFile] = static_cast<uint8_t>(language);
  gnx::StampPageChecksum(*page);
  std::memcpy(file.bytes.data(), page->m_Bytes, gnx::kPageSize);
  return true;
}

// The new file beside the old, on disc before it may take the old one's name.
bool WriteBeside(const TRewrite& file, std::string& error) {
  const std::string fresh = file.path + ".language";
  TFile out;
  out.fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, file.mode);
  if (out.fd < 0 || !WriteWhole(out.fd, file.bytes) || ::fsync(out.fd) != 0) {
    error = Why("cannot write", fresh);
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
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
  // 2. A start cut off: the next start puts the system database back as that start
  //    found it, which would bring the old byte back.
  if (::access((folder + "/" + kStartJournalFile).c_str(), F_OK) == 0) {
    error = "the system database " + folder + "/" + kSystemDatabaseFile +
            " is left as it is: it holds a start the program has not finished; start and end the program once first";
    return false;
  }
  // 3. Read both files and check their first pages before anything is written: the
  //    system database holds the language the registry reads the field aliases in.
  TRewrite files[2];
  files[0].path = folder + "/" + kDatabaseFile;
  files[1].path = folder + "/" + kSystemDatabaseFile;
  if (!Prepare(files[0], false, language, "the map", error) ||
      !Prepare(files[1], true, language, "the system database", error))
    return false;
  // 4. Both new files on disc before either takes its old one's name, so that a write
  //    that fails leaves both as they were.
  for (const TRewrite& file : files)
    if (file.changed && !WriteBeside(file, error)) {
      for (const TRewrite& other : files) ::unlink((other.path + ".language").c_str());
      return false;
    }
  // 5. The renames, on disc before the lock goes (the folder's fsync).
  for (const TRewrite& file : files)
    if (file.changed && ::rename((file.path + ".language").c_str(), file.path.c_str()) != 0) {
      error = Why("cannot replace", file.path);
      for (const TRewrite& other : files) ::unlink((other.path + ".language").c_str());
      return false;
    }
  TFile dir;
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

}  // namespace demomap
