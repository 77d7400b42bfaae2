// The GPS reader service's receiver path against a plain read-and-split loop, both on a
// pty at 115200 baud fed half a second of a 10 Hz log (GGA, RMC, GSA and three GSV a
// fix) at once. The service's passes are driven here; "passes" is how many passes a
// burst takes, each of which costs the service loop's pause (20 ms) on top.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_started_kernel.h"
#include "gps/nmea_service.h"
#include "platform/settings.h"
#include "ratio_report.h"

namespace {

constexpr int kFixes = 5;  // half a second at 10 Hz
constexpr int kSentencesPerFix = 6;

std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string Burst() {
  std::string log;
  for (int i = 0; i < kFixes; ++i) {
    char body[160];
    std::snprintf(body, sizeof body, "GNGGA,1235%02d.%d0,4807.%03d,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", i / 10,
                  i % 10, i);
    log += Sentence(body);
    std::snprintf(body, sizeof body, "GNRMC,1235%02d.%d0,A,4807.%03d,N,01131.000,E,022.4,084.4,230394,003.1,W", i / 10,
                  i % 10, i);
    log += Sentence(body);
    log += Sentence("GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    log += Sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    log += Sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00");
    // The fix's own last sentence (its SNR field), so that the burst's end is unique.
    std::snprintf(body, sizeof body, "GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,%02d,,,,", 10 + i);
    log += Sentence(body);
  }
  return log;
}

struct TPty {
  TPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
  }
  ~TPty() { close(master); }
  int master;
  std::string path;
};

bench::TStartedKernel& Kernel() {
  static bench::TStartedKernel kernel{GNX_BENCH_PROGRAM_FOLDER};
  return kernel;
}

void BM_ReaderService(benchmark::State& state) {
  Kernel();
  TPty pty;
  platform::SetSetting("COM9", pty.path);
  qrl::CNmeaService service;
  service.SetPort(u"COM9");
  service.SetBaudRate(u"115200");
  service.GetParser()->SetCoordinatesOnly(false);
  if (!service.Start()) {
    state.SkipWithError("COM9 did not open");
    return;
  }
  service.Disconnect();
  service.WaitForService(gnx::CAnyService::kWaitForever);
  const std::string burst = Burst();
  // The burst's last sentence marks its end in the parser.
  const std::string last = burst.substr(burst.rfind('$'), 20);
  int64_t passes = 0;
  for (auto _ : state) {
    if (write(pty.master, burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) {
      state.SkipWithError("write");
      break;
    }
    do {
      service.Main();
      ++passes;
    } while (std::strncmp(service.GetParser()->GetSentence(), last.c_str(), last.size()) != 0);
    // Leave the parser away from the marker for the next burst.
    service.GetParser()->Reset();
  }
  service.Stop(false);
  platform::SetSetting("COM9", "");
  state.SetItemsProcessed(state.iterations() * kFixes * kSentencesPerFix);
  state.counters["passes"] = benchmark::Counter(static_cast<double>(passes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReaderService)->Unit(benchmark::kMicrosecond);

void BM_ReadAndSplit(benchmark::State& state) {
  TPty pty;
  const int port = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  tcgetattr(port, &raw);
  cfmakeraw(&raw);
  cfsetspeed(&raw, B115200);
  tcsetattr(port, TCSANOW, &raw);
  const std::string burst = Burst();
  const int expected = kFixes * kSentencesPerFix;
  char buffer[4096];
  for (auto _ : state) {
    if (write(pty.master, burst.data(), burst.size()) != static_cast<ssize_t>(burst.size())) {
      state.SkipWithError("write");
      break;
    }
    int lines = 0;
    std::string line;
    while (lines < expected) {
      pollfd p{port, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) break;
      const ssize_t n = read(port, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          ++lines;
          benchmark::DoNotOptimize(line.data());
          line.clear();
        } else {
          line += buffer[i];
        }
      }
    }
  }
  close(port);
  state.SetItemsProcessed(state.iterations() * expected);
}
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"pty receiver: CNmeaService / read-and-split", "BM_ReaderService",
                                            "BM_ReadAndSplit"}});
}
