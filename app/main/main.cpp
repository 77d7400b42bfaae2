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
#include "shell/resource_instance.h"

// The kernel calls it when it connects the program as a library.
extern "C" void AutoRegister() { qrl::RegisterProgramClasses(); }

namespace {

// The main frame the signal thread closes; 0 until it exists.
std::atomic<HWND> g_Frame{0};
std::atomic<bool> g_Stop{false};

// The frame is found once the start-up made it: the script and the signals need it.
bool PollFrame(gnx::CContainerApp& app) {
  if (g_Frame.load() == 0)
    if (gnx::CContainerFrame* frame = app.GetMainFrame()) g_Frame = frame->GetHandle();
  return g_Frame.load() != 0;
}

gnx::CContainerApp* g_App = nullptr;

void FrameWatch(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_App || !PollFrame(*g_App)) return;
  KillTimer(0, id);
  // A signal that came during the start-up.
  if (g_Stop.load()) PostMessageW(g_Frame.load(), WM_CLOSE, 0, 0);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show) {
  (void)instance;
  (void)commandLine;
  (void)show;
  bool ran = false;
  {
    // The application object lives on this stack and goes before the kernel does.
    gnx::CContainerApp app;
    g_App = &app;
    // Found at the first timer tick of the loop, after the frame was made.
    SetTimer(0, 0, 50, FrameWatch);
    platform::StartTestScript();
    ran = app.Run();
    g_App = nullptr;
    g_Frame = 0;
  }
  if (ran)
    if (gnx::CClient* client = gnx::CAnyObject::GetClient()) client->Disconnect();
  return 0;
}

int main(int argc, char** argv) {
  // A second copy on the same program folder says so and leaves the first alone.
  const std::string lockPath = platform::ProgramFolder() + "/.quorlanpda.lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    std::fprintf(stderr, "QuorlanPDA is already running in %s\n", platform::ProgramFolder().c_str());
    return 0;
  }

  // SIGINT and SIGTERM end the program as a confirmed exit: a thread of its own waits
  // for them and closes the main frame through the queue.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    while (sigwait(&stops, &signal) == 0) {
      g_Stop = true;
      if (HWND frame = g_Frame.load()) PostMessageW(frame, WM_CLOSE, 0, 0);
    }
  }).detach();

  if (platform::ChosenDisplayBackend() == platform::DisplayBackend::kHeadless)
    std::fprintf(stderr, "QuorlanPDA runs headless (no X display); Ctrl+C ends it.\n");

  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += u' ';
    line += platform::FromUtf8(argv[i]);
  }
  return WinMain(platform::ProgramModule(), 0, line.data(), SW_SHOW);
}
