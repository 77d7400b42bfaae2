// QuorlanPDA: the program's entry point. main hands the handheld entry its arguments;
// WinMain runs the application object and disconnects the kernel after a run that
// started. One copy runs per program folder.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "gnx/client.h"
#include "gnx/object.h"
#include "platform/display.h"
#include "platform/message_queue.h"
#include "platform/modules.h"
#include "platform/settings.h"
#include "platform/test_script.h"
#include "platform/timers.h"
#include "platform/utf16.h"
#include "platform/window_position.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/registration.h"
#include "shell/program_entry.h"
#include "shell/raise_request.h"
#include "shell/resource_instance.h"
#include "platform/focus.h"

// The kernel calls it when it connects the program as a library.
extern "C" void AutoRegister() { qrl::RegisterProgramClasses(); }

namespace {

// Set by the signal thread; the UI thread's timer ends the program on it.
std::atomic<bool> g_Stop{false};
gnx::CContainerApp* g_App = nullptr;
// The kernel refused the start: the program's exit says it failed.
bool g_Refused = false;
// A second start's requests to come forward.
qrl::CRaiseListener g_Raise;

// On the UI thread: a SIGINT or SIGTERM takes the confirmed exit, without the question.
// It also brings the frame forward when a second start asked for it.
void StopWatch(HWND, UINT, UINT_PTR, DWORD) {
  gnx::CContainerFrame* frame = g_App ? g_App->GetMainFrame() : nullptr;
  // Requests before the frame exists wait for it.
  if (frame && frame->IsValidWindow())
    if (const int raises = g_Raise.TakeRequests(); raises > 0) {
      SetForegroundWindow(frame->GetHandle());
      std::fprintf(stderr, "QuorlanPDA: brought forward at a second start's request (%d)\n", raises);
    }
  if (!g_Stop.exchange(false) || !g_App) return;
  if (!frame || !frame->IsValidWindow()) {
    g_Stop = true;  // the start-up is not over yet
    return;
  }
  frame->ConfirmExit();
  frame->SendMessageW(WM_CLOSE, 0, 0);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show) {
  return qrl::RunProgramEntry<gnx::CContainerApp>(instance, [&](gnx::CContainerApp& app) {
    g_App = &app;
    // A quarter second is soon enough for a signal, and slower than the quick timers a
    // test script's idle wait waits out.
    SetTimer(0, 0, 250, StopWatch);
    platform::StartTestScript();
    // The command line and the show command are not interpreted.
    (void)commandLine;
    (void)show;
    const bool ran = app.Run();
    g_Refused = app.IsStartRefused();
    g_App = nullptr;
    return ran;
  });
}

int main(int argc, char** argv) {
  // A second copy on the same program folder says so and leaves the first alone.
  const std::string lockPath = platform::ProgramFolder() + "/.quorlanpda.lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    // Nothing is made or connected here: the running copy comes forward instead.
    const bool asked = qrl::SendRaiseRequest(platform::ProgramFolder());
    std::fprintf(stderr, "QuorlanPDA is already running in %s%s\n", platform::ProgramFolder().c_str(),
                 asked ? "; it was asked to come forward" : "");
    return 0;
  }

  // SIGINT and SIGTERM end the program as a confirmed exit: a thread of its own waits
  // for them, and the UI thread's timer closes the main frame.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    while (sigwait(&stops, &signal) == 0) {
      g_Stop = true;
    }
  }).detach();

  // After the mask: the listener's thread must not take the signals either.
  if (!g_Raise.Start(platform::ProgramFolder()))
    std::fprintf(stderr, "QuorlanPDA: a second start cannot reach this copy (no socket in %s)\n",
                 platform::ProgramFolder().c_str());

  if (platform::ChosenDisplayBackend() == platform::DisplayBackend::kHeadless)
    std::fprintf(stderr, "QuorlanPDA runs headless (no X display); Ctrl+C ends it.\n");

  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += u' ';
    line += platform::FromUtf8(argv[i]);
  }
  const int code = WinMain(platform::ProgramModule(), 0, line.data(), SW_SHOW);
  g_Raise.Stop();
  return g_Refused ? 1 : code;
}
