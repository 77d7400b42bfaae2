// gnx_concurrent_runs: runs one test program many times at once, as a loaded machine
// runs a test suite, and fails when any run fails or outlives its time.
//
//   gnx_concurrent_runs <runs> <seconds> <test program> [<argument> ...]
//
// Every run starts at once; one still running after <seconds> is killed (with the
// processes it started) and counts as hung. Each failed or hung run's output is printed. Exit code 0 when every run exited
// with 0.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TRun {
  pid_t pid = 0;
  std::string log;
  int status = 0;
  bool done = false;
  bool hung = false;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gnx_concurrent_runs <runs> <seconds> <test program> [<argument> ...]\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  const int seconds = std::atoi(argv[2]);
  if (count <= 0 || seconds <= 0) {
    std::fprintf(stderr, "gnx_concurrent_runs: runs and seconds must be positive\n");
    return 2;
  }
  char logs[] = "/tmp/gnx_concurrent_XXXXXX";
  if (!mkdtemp(logs)) {
    std::perror("gnx_concurrent_runs: mkdtemp");
    return 2;
  }
  std::vector<TRun> runs(count);
  for (int i = 0; i < count; ++i) {
    TRun& run = runs[i];
    run.log = std::string(logs) + "/run" + std::to_string(i) + ".log";
    run.pid = fork();
    if (run.pid == 0) {
      setpgid(0, 0);  // the run's own children go with it when it is killed
      if (!std::freopen(run.log.c_str(), "w", stdout) || !std::freopen(run.log.c_str(), "a", stderr)) _exit(127);
      setvbuf(stdout, nullptr, _IONBF, 0);
      execv(argv[3], argv + 3);
      std::perror("exec");
      _exit(127);
    }
    if (run.pid < 0) {
      std::perror("gnx_concurrent_runs: fork");
      run.done = true;
      run.status = -1;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int left = count;
  for (const TRun& run : runs) left -= run.done ? 1 : 0;
  while (left > 0) {
    for (TRun& run : runs) {
      if (run.done) continue;
      int status = 0;
      if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
        run.done = true;
        run.status = status;
        --left;
      }
    }
    if (left == 0) break;
    if (std::chrono::steady_clock::now() > deadline) {
      for (TRun& run : runs) {
        if (run.done) continue;
        run.hung = true;
        kill(-run.pid, SIGKILL);
        waitpid(run.pid, &run.status, 0);
        run.done = true;
        --left;
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int hung = 0, failed = 0;
  for (int i = 0; i < count; ++i) {
    const TRun& run = runs[i];
    const bool passed = !run.hung && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    if (run.hung) ++hung;
    else if (!passed) ++failed;
    if (!passed) {
      std::printf("--- run %d %s\n%s\n", i, run.hung ? "hung and was killed" : "failed", ReadAll(run.log).c_str());
    }
    std::remove(run.log.c_str());
  }
  rmdir(logs);
  std::printf("%d runs: %d passed, %d failed, %d hung (limit %d s)\n", count, count - hung - failed, failed, hung,
              seconds);
  return hung == 0 && failed == 0 ? 0 : 1;
}
