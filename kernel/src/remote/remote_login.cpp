#include "gnx/remote_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::remote {
namespace {

constexpr size_t kMaxPasswordFile = 4096;

// The first line of a file only its owner (this process's user) may read or write;
// empty for any other file. Opened without following a symbolic link, then checked on
// the open descriptor, so the file checked is the file read.
std::string ReadOwnerOnlyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    char buffer[kMaxPasswordFile];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, size_t(got));
  }
  ::close(fd);
  size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

std::u16string GetLoginUserName() { return platform::FromUtf8(platform::GetSetting("RemoteUser", "admin")); }

std::u16string GetLoginPassword() {
  if (const char* fromEnvironment = std::getenv("GNX_REMOTE_PASSWORD")) return platform::FromUtf8(fromEnvironment);
  std::string file = platform::GetSetting("RemotePasswordFile");
  if (file.empty()) return {};
  return platform::FromUtf8(ReadOwnerOnlyFile(file));
}

}  // namespace gnx::remote
