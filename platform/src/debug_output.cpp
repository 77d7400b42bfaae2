#include "platform/debug_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/settings.h"
#include "platform/utf16.h"

namespace platform {
namespace {

constexpr size_t kKeptTexts = 64;
// A log that grew past this is begun anew: it holds what a developer looks at now,
// not a record of every run.
constexpr off_t kLogLimitBytes = 1 << 20;

struct Recent {
  std::mutex lock;
  std::vector<std::u16string> texts;
};

Recent& RecentState() {
  static Recent* recent = new Recent;  // outlives every static destructor
  return *recent;
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Called under the state's lock, which keeps one text's bytes together in the file.
void AppendToLog(const std::string& bytes) {
  const std::string path = ProgramFolder() + "/" + kDebugLogName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;  // a folder we may not write to has no debug log
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > kLogLimitBytes) (void)::ftruncate(fd, 0);
  WriteAll(fd, bytes);
  ::close(fd);
}

}  // namespace

bool DebugOutputToStderr() { return GetSetting(kDebugOutputKey) == "stderr"; }

std::vector<std::u16string> RecentDebugOutput() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.texts;
}

void ClearRecentDebugOutput() {
  Recent& r = RecentState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.texts.clear();
}

}  // namespace platform

void OutputDebugStringW(LPCWSTR text) {
  platform::Recent& r = platform::RecentState();
  std::u16string s = text ? std::u16string(text) : std::u16string();
  std::string bytes = platform::ToUtf8(s);
  // Read before the lock: the settings have a lock of their own.
  const bool to_stderr = platform::DebugOutputToStderr();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.texts.size() == platform::kKeptTexts) r.texts.erase(r.texts.begin());
  r.texts.push_back(std::move(s));
  platform::AppendToLog(bytes);
  if (to_stderr) std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}
