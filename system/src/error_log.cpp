#include "error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "log_stamp.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnxsys::error_log {
namespace {

std::mutex& WriteLock() {
  static std::mutex* lock = new std::mutex;  // outlives every static destructor
  return *lock;
}

}  // namespace

bool Append(const char16_t* text) {
  const std::string path = platform::ProgramFolder() + "/" + kFileName;
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string line = platform::ToUtf8(log_stamp::Now());
  line += platform::ToUtf8(text ? text : u"");
  line += '\n';
  {
    // O_APPEND places each write at the end; the lock keeps a short write's remainder
    // next to its beginning.
    std::lock_guard<std::mutex> guard(WriteLock());
    size_t done = 0;
    while (done < line.size()) {
      ssize_t n = write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return true;
}

}  // namespace gnxsys::error_log
