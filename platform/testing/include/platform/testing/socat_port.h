// A serial port's device made by socat for a test: a pty under a link that the test
// names (the port's setting points at the link), fed through a pipe as a receiver
// writes to its port. Stop ends socat, which takes the pty and its link away: the
// device is gone, as the node of an unplugged USB receiver is; Start makes it anew
// under the same link, as plugging the receiver in again does.
//
// The pipe is closed on exec, so no other child of the test (a program it starts)
// holds it open. Writing to a socat that has gone fails instead of raising SIGPIPE,
// which the first SocatPort makes the process ignore.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::testing {

class SocatPort {
 public:
  explicit SocatPort(std::string link);
  // Stops socat when it runs.
  ~SocatPort();
  SocatPort(const SocatPort&) = delete;
  SocatPort& operator=(const SocatPort&) = delete;

  // Starts socat and waits for its link (at most 30 s, however loaded the machine);
  // false when socat is missing or made no link.
  bool Start();
  // The bytes to the port's reader; false when socat does not run or took them not all.
  bool Write(const std::string& bytes);
  // The receiver's last byte: socat hands on what it holds, leaves and takes the
  // device away; returns once it has.
  void EndInput();
  // Ends socat at once and waits for it; the device and its link are gone.
  void Stop();

  bool IsRunning() const { return pid_ > 0; }
  const std::string& link() const { return link_; }

 private:
  std::string link_;
  pid_t pid_ = -1;
  int input_ = -1;  // the pipe's end the test writes
};

}  // namespace platform::testing
