// A kernel start in a process of its own, for tests of what one start leaves to the next
// on one program folder.
#ifndef GNX_KERNEL_TESTS_SERVER_CHILD_START_H_
#define GNX_KERNEL_TESTS_SERVER_CHILD_START_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "gnx/client.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx::testing {

// Exit codes of a start: its work answered true or false, or it raised.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kRaised = 2;

// Runs work in a process of its own, on the kernel's start-up and shutdown; the child's
// exit code, or 100 plus the signal that ended it.
inline int InChild(const std::function<bool(CClient&)>& work) {
  pid_t child = fork();
  if (child == 0) {
    int code = kRaised;
    try {
      CClient client;
      if (client.Connect(nullptr, nullptr, nullptr, nullptr, false)) code = work(client) ? kDone : kRefused;
      client.Disconnect();
    } catch (const gnxsys::CException& e) {
      std::fprintf(stderr, "raised %u %s\n", e.GetCode(), platform::ToUtf8(e.GetText()).c_str());
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace gnx::testing

#endif  // GNX_KERNEL_TESTS_SERVER_CHILD_START_H_
