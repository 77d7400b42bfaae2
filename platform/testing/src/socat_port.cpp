// socat as a serial port's device: started, fed, ended.
#include "platform/testing/socat_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace platform::testing {

SocatPort::SocatPort(std::string link) : link_(std::move(link)) { signal(SIGPIPE, SIG_IGN); }

SocatPort::~SocatPort() { Stop(); }

bool SocatPort::Start() {
  if (pid_ > 0) return true;
  int feed[2];
  if (pipe2(feed, O_CLOEXEC) != 0) return false;
  // Made before the fork: the child only execs.
  const std::string pty = "pty,raw,echo=0,link=" + link_;
  pid_ = fork();
  if (pid_ < 0) {
    close(feed[0]);
    close(feed[1]);
    return false;
  }
  if (pid_ == 0) {
    // The copy on descriptor 0 does not inherit close-on-exec, so it outlives the exec while both
    // original pipe ends close.
    dup2(feed[0], 0);
    execlp("socat", "socat", "-u", "STDIN", pty.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's read end closed, only socat can read, so a write after it has gone fails.
  close(feed[0]);
  input_ = feed[1];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  struct stat st {};
  while (lstat(link_.c_str(), &st) != 0) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // no socat, or it refused the link
      // The child is already reaped here; clearing pid_ first makes EndInput close the pipe
      // without waiting for it again.
      pid_ = -1;
      EndInput();
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool SocatPort::Write(const std::string& bytes) {
  if (input_ < 0) return false;
  return write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void SocatPort::EndInput() {
  // Closing comes before waiting: socat sees the end of its input only when the write end closes,
  // and waiting first could block for good.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void SocatPort::Stop() {
  // pid_ stays set, so that EndInput still reaps the child.
  if (pid_ > 0) kill(pid_, SIGTERM);
  EndInput();
}

}  // namespace platform::testing
