// Support of the reader service's tests: a window that records what the service posts
// (copying each record under its class lock as the callback window does), a clock that
// stands still until the test moves it, and files in the program folder: a temporary
// folder of the test's own, so that the replays, traces and links a case makes never
// meet another process's (ctest runs each case in a process of its own, side by side).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gnx/client.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxforms/window.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/time_source.h"
#include "gps/gps_data.h"
#include "gps/nmea_service.h"
#include "platform/message_queue.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/window_recorder.h"
#include "platform/utf16.h"

namespace qrl::testing {

struct TPosted {
  uint32_t message;
  double latitude;  // of the position copy, for 1030
  uint32_t satellites;  // of the satellite copy, for 1034
};

class CRecordingGpsWindow : public gnx::CWindow {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    switch (message) {
      case CNmeaService::kMsgPosition:
        reinterpret_cast<CCoordGpsData*>(wParam)->CopyTo(&m_Position);
        m_Got->push_back({message, m_Position.m_Latitude, 0});
        return 1;
      case CNmeaService::kMsgSatellites:
        reinterpret_cast<CSatteliteGpsData*>(wParam)->CopyTo(&m_Satellites);
        m_Got->push_back({message, 0, m_Satellites.m_Info.m_Count});
        return 1;
      case CNmeaService::kMsgFirstSentence:
      case CNmeaService::kMsgSourceClosed:
      case CNmeaService::kMsgNoData:
      case CNmeaService::kMsgReceiverLost:
      case CNmeaService::kMsgReceiverBack:
        m_Got->push_back({message, 0, 0});
        return 1;
      default:
        return CWindow::OnWndMessage(message, wParam, lParam, result);
    }
  }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> ids;
    for (const TPosted& p : *m_Got) ids.push_back(p.message);
    return ids;
  }
  CCoordGpsData m_Position;
  CSatteliteGpsData m_Satellites;
  // The fixture's: window objects go with the heap, unmade.
  std::vector<TPosted>* m_Got = nullptr;
};

// Stands still until Advance; safe to read from the reader thread meanwhile.
class CSteppedClock : public gnxsys::CClock {
 public:
  explicit CSteppedClock(int64_t utc) : m_Utc(utc) {}
  int64_t UtcNow() override { return m_Utc.load(); }
  int64_t Counter() override { return m_Utc.load(); }
  int64_t CounterFrequency() override { return gnxsys::kTicksPerSecond; }
  void AdvanceMs(int64_t ms) { m_Utc += ms * 10000; }

 private:
  std::atomic<int64_t> m_Utc;
};

class NmeaServiceTest : public gnx::testing::HeapTest {
 protected:
  // Made with the fixture, before SetUp starts the kernel's record: its program folder
  // (SysDir) is this one.
  platform::testing::TempFolder m_Folder;

  void SetUp() override {
    HeapTest::SetUp();
    wmtest::BeginWindowTest();
    InitializeLibrary();
    m_Window = new CRecordingGpsWindow;
    m_Window->m_Got = &m_Got;
    const gnx::CRect rect(0, 0, 40, 40);
    ASSERT_TRUE(m_Window->Create(u"Gps", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  }
  void TearDown() override {
    m_Window->DestroyWindow();
    m_Window = nullptr;
    FinalizeLibrary();
    wmtest::EndWindowTest();
    if (m_ClockInstalled) gnxsys::SetClock(nullptr);
    HeapTest::TearDown();
  }

  std::unique_ptr<CNmeaService> MakeService() {
    std::unique_ptr<CNmeaService> service(new CNmeaService);
    service->SetHandlers(m_Window.Get(), &m_Window->m_Position, &m_Window->m_Satellites, &m_Busy);
    return service;
  }
  // Installs the stepped clock; the service's threads must not run yet.
  CSteppedClock& InstallClock() {
    gnxsys::SetClock(&m_Clock);
    m_ClockInstalled = true;
    return m_Clock;
  }

  static std::string SysDir() {
    gnx::CString dir;
    gnx::CClient::GetSysDir(dir);
    return platform::ToUtf8(dir.GetBuffer());
  }
  static std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = SysDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  static std::string ReadFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      std::fclose(f);
    }
    return bytes;
  }
  static gnx::CString Text(const std::string& utf8) { return gnx::CString(platform::FromUtf8(utf8).c_str()); }

  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Pumps until done() holds, for at most ms of real time: by default a bound only a
  // hung reader reaches, however loaded the machine.
  template <class F>
  static bool PumpUntil(F done, int ms = 30000) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Pumps for ms of real time.
  static void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  gnx::CPtr<CRecordingGpsWindow> m_Window;
  std::vector<TPosted> m_Got;
  bool m_Busy = false;
  CSteppedClock m_Clock{gnxsys::kUnixEpochTicks + 1797500000LL * gnxsys::kTicksPerSecond};
  bool m_ClockInstalled = false;
};

}  // namespace qrl::testing
