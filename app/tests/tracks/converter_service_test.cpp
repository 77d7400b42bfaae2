// The conversion service behind its progress dialog, as the track and waypoint tools
// use it: choosing a file and its type (the converter that type selects, the last type
// preselected), one pass on the service's thread reporting into the modal dialog,
// the open failure shown until "Stop", "Stop" during a long read, and the saved state.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../gps/nmea_test_support.h"
#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/screen.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/text.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/resource_instance.h"
#include "tracks/converter_service.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"
#include "tracks/text_file_converter.h"

namespace qrl {
namespace {

using testing::Sentence;

using qrl::testing::Text;

std::string ItemText(HWND dialog, int id) {
  char16_t text[600] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 600);
  return platform::ToUtf8(text);
}

class ConverterServiceTest : public testing::AppKernelTest {
 protected:
  void SetUp() override {
    AppKernelTest::SetUp();
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    m_Traces = Folder() + "/gpstraces";
    ::mkdir(m_Traces.c_str(), 0755);
    m_Service = new CConverterService;
  }
  void TearDown() override {
    platform::SetIdleHook({});
    if (m_Service.IsExist()) m_Service->FinishPass();
    m_Service.Remove();
    gnx::CAnyObject::SetLangID(m_Language);
    AppKernelTest::TearDown();
  }

  // What the file chooser showed.
  struct TChooser {
    std::vector<std::string> types;
    int selected = -1;
    RECT rect{};
  };
  // Runs the service's chooser: picks the type, types the name, presses OK (or Cancel).
  bool Choose(bool tracks, bool toWrite, int type, const char16_t* name, TChooser* seen = nullptr,
              bool ok = true) {
    platform::SetIdleHook([&]() {
      const HWND dialog = GetActiveWindow();
      const HWND combo = GetDlgItem(dialog, gnx::CQuorlanFileDlg::kTypeCombo);
      if (!combo) return true;
      if (seen) {
        seen->types.clear();
        for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
          char16_t text[100] = {};
          SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
          seen->types.push_back(platform::ToUtf8(text));
        }
        seen->selected = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        GetWindowRect(dialog, &seen->rect);
      }
      if (type >= 0) {
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(gnx::CQuorlanFileDlg::kTypeCombo, CBN_SELCHANGE),
                     static_cast<LPARAM>(combo));
      }
      if (name) SetWindowTextW(GetDlgItem(dialog, gnx::CQuorlanFileDlg::kNameEdit), name);
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(ok ? IDOK : IDCANCEL), 0);
      platform::SetIdleHook({});
      return true;
    });
    const bool chosen = toWrite ? m_Service->ChooseFileToWrite(tracks, gnx::CString(u"proposed"))
                                : m_Service->ChooseFileToRead(tracks);
    platform::SetIdleHook({});
    return chosen;
  }

  // What a run of the progress dialog showed and gave.
  struct TRun {
    int result = 0;
    std::string text;      // item 1085 when the dialog ended
    bool ended = false;    // the pass was over before the results were read
    bool stopped = false;  // "Stop" was pressed
    // The pass had ended and the dialog stayed with its notice: what its button read.
    std::string button;
  };
  // Runs the dialog over the service; stopWhen: a text that makes the script press
  // "Stop" once item 1085 shows it (empty: the pass ends the dialog). afterPass: the
  // press waits, too, for the pass to have ended with the dialog showing its notice.
  TRun RunDialog(const std::string& stopWhen = "", bool afterPass = false) {
    TRun run;
    gnx::CConverterServiceCallBckWnd dialog(m_Service.Get());
    dialog.SetTitle(gnx::CString(u"Load track from file..."));
    m_Service->SetCallbackWnd(&dialog);
    EXPECT_TRUE(dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CConverterServiceCallBckWnd::kTemplate}),
                              static_cast<HWND>(0), 0, gnx::CDialog::kTopLevelDialog, GetResourceInstance()));
    dialog.CenterOnScreen();
    platform::SetIdleHook([&]() {
      const HWND window = dialog.GetHandle();
      if (window) run.text = ItemText(window, gnx::CConverterServiceCallBckWnd::kTextItem);
      if (!stopWhen.empty() && run.text.find(stopWhen) != std::string::npos && !run.stopped &&
          (!afterPass || dialog.IsShowingNotice())) {
        run.stopped = true;
        if (dialog.IsShowingNotice()) run.button = ItemText(window, gnx::CConverterServiceCallBckWnd::kStopButton);
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
        return true;
      }
      // The service's posts wake the loop; nothing else to do meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return true;
    });
    run.result = dialog.ShowModal();
    platform::SetIdleHook({});
    if (run.text.empty() || stopWhen.empty()) run.text = Text(dialog.GetText());
    if (dialog.IsValidWindow()) dialog.DestroyWindow();
    m_Service->SetCallbackWnd(nullptr);
    run.ended = m_Service->FinishPass();
    run.ended = run.ended && !m_Service->IsThreadRunning();
    return run;
  }

  static std::string Rmcs(int count) {
    std::string text;
    char body[128];
    for (int i = 0; i < count; ++i) {
      const int seconds = 2 * i;
      std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,5027.%03d,N,03031.000,E,0.5,54.7,230505,,",
                    seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, i % 1000);
      text += Sentence(body);
    }
    return text;
  }
  void WriteTrace(const std::string& name, const std::string& bytes) {
    std::ofstream(m_Traces + "/" + name, std::ios::binary) << bytes;
  }
  std::string TracePath(const std::string& name) const {
    gnx::CString dir;
    gnx::CClient::GetSysDir(dir);
    return Text(dir) + "gpstraces/" + name;
  }

  gnx::CPtr<CConverterService> m_Service;
  std::string m_Traces;
  int32_t m_Language = 0;
};

TEST_F(ConverterServiceTest, FileTypesSelectTheirConvertersAndAreRemembered) {
  struct Case {
    bool tracks;
    int type;
    const char* converter;
  };
  const Case cases[] = {{true, 0, "text"}, {true, 1, "plt"}, {true, 2, "nmea"}, {true, 3, "nmea"},
                        {false, 0, "text"}, {false, 1, "wpt"}};
  const auto kind = [](CFileConverter* c) -> std::string {
    if (dynamic_cast<CNmeaFileConverter*>(c)) return "nmea";
    if (dynamic_cast<CPltFileConverter*>(c)) return "plt";
    if (dynamic_cast<CWptFileConverter*>(c)) return "wpt";
    if (dynamic_cast<CTextFileConverter*>(c)) return "text";
    return "none";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.converter) + " " + std::to_string(c.type));
    TChooser seen;
    ASSERT_TRUE(Choose(c.tracks, false, c.type, u"trip", &seen));
    if (c.tracks) {
      EXPECT_EQ(seen.types, (std::vector<std::string>{"Text File (*.txt)", "Track Point File (*.plt)",
                                                      "NMEA Text File (*.vtr)", "NMEA Text File (*.nmea)"}));
    } else {
      EXPECT_EQ(seen.types, (std::vector<std::string>{"Text File (*.txt)", "Waypoint File (*.wpt)"}));
    }
    EXPECT_EQ(kind(m_Service->GetCurrentConverter()), c.converter);
    EXPECT_EQ(c.tracks ? m_Service->GetLastTrackType() : m_Service->GetLastWaypointType(),
              static_cast<uint32_t>(c.type));
    // The next choice of the kind starts on that type.
    TChooser next;
    ASSERT_TRUE(Choose(c.tracks, false, -1, u"trip", &next));
    EXPECT_EQ(next.selected, c.type);
  }
  const char* extensions[] = {".txt", ".plt", ".vtr", ".nmea"};
  ASSERT_TRUE(Choose(true, false, 2, u"walk"));
  EXPECT_EQ(Text(m_Service->GetFileName()), TracePath(std::string("walk") + extensions[2]));

  // Placed below the visible desktop's top, down to the input panel.
  SIPINFO sip{};
  sip.cbSize = sizeof sip;
  ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
  TChooser placed;
  ASSERT_TRUE(Choose(true, true, -1, nullptr, &placed));
  EXPECT_EQ(placed.rect.top, sip.rcVisibleDesktop.top + 3);
  EXPECT_EQ(placed.rect.bottom - placed.rect.top, sip.rcSipRect.top - sip.rcVisibleDesktop.top - 6);
  const int width = placed.rect.right - placed.rect.left;
  EXPECT_EQ(placed.rect.left, sip.rcVisibleDesktop.left + (sip.rcVisibleDesktop.right - sip.rcVisibleDesktop.left - width) / 2);
  EXPECT_EQ(Text(m_Service->GetFileName()), TracePath("proposed.vtr")) << "writing offers the proposed name";

  // Cancel chooses nothing and keeps the last type.
  EXPECT_FALSE(Choose(true, false, 0, u"x", nullptr, false));
  EXPECT_EQ(m_Service->GetLastTrackType(), 2u);
}

TEST_F(ConverterServiceTest, SavedStateBytes) {
  ASSERT_TRUE(Choose(true, false, 3, u"ab"));
  ASSERT_TRUE(Choose(false, false, 1, u"ab"));
  m_Service->SetFileName(gnx::CString(u"ab"));
  gnx::CStream stream;
  m_Service->SaveState(&stream);
  const std::string bytes(static_cast<const char*>(stream.GetBuffer()), stream.GetSize());
  EXPECT_EQ(bytes, std::string("\x03\0\0\0" "\x01\0\0\0" "\x02\0\0\0\0ab", 15));

  gnx::CPtr<CConverterService> restored(new CConverterService);
  stream.Seek(0);
  ASSERT_TRUE(restored->LoadState(&stream));
  EXPECT_EQ(restored->GetLastTrackType(), 3u);
  EXPECT_EQ(restored->GetLastWaypointType(), 1u);
  EXPECT_EQ(Text(restored->GetFileName()), "ab");
  // A cut state changes nothing.
  gnx::CStream cut;
  cut.Write(bytes.data(), 6);
  cut.Seek(0);
  gnx::CPtr<CConverterService> fresh(new CConverterService);
  EXPECT_FALSE(fresh->LoadState(&cut));
  EXPECT_EQ(fresh->GetLastTrackType(), 0u);
  restored.Remove();
  fresh.Remove();
}

TEST_F(ConverterServiceTest, PassesThroughTheProgressDialog) {
  WriteTrace("trip.2004.nmea", "noise\n" + Rmcs(5));
  struct Case {
    const char* what;
    uint32_t operation;
    const char16_t* name;  // chosen as NMEA (type 3)
    int result;
    uint32_t points;
    const char* trackName;
    std::string text;  // what item 1085 shows at the end
  };
  const Case cases[] = {
      {"read", CConverterService::kReadTrack, u"trip.2004", IDOK, 5, "trip",
       "5 points: the track filter takes points at least 1 s apart"},
      {"missing file", CConverterService::kReadTrack, u"gone", IDCANCEL, 0, "",
       std::string("No such file or directory") + "Can't open file:" + TracePath("gone.nmea")},
      // An unknown operation fails without opening (so without emptying) the file.
      {"no operation", CConverterService::kNoOperation, u"trip.2004", IDCANCEL, 0, "", ""},
      {"read again", CConverterService::kReadTrack, u"trip.2004", IDOK, 5, "trip",
       "5 points: the track filter takes points at least 1 s apart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Choose(true, false, 3, c.name));
    gnx::CPtr<CTrack> track(new CTrack);
    m_Service->SetTrack(track.Get());
    m_Service->SetOperation(c.operation);
    // The failure waits for "Stop".
    const TRun run = RunDialog(c.result == IDOK || c.operation == 0 ? "" : "Can't open file:");
    EXPECT_EQ(run.result, c.result);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.text, c.text);
    EXPECT_EQ(CFileConverter::GetTrackPointCount(track.Get()), c.points);
    EXPECT_EQ(Text(track->m_Name), c.trackName);
    m_Service->SetTrack(nullptr);
  }

  // Writing the track read back as NMEA.
  ASSERT_TRUE(Choose(true, false, 3, u"trip.2004"));
  gnx::CPtr<CTrack> track(new CTrack);
  m_Service->SetTrack(track.Get());
  m_Service->SetOperation(CConverterService::kReadTrack);
  ASSERT_EQ(RunDialog().result, IDOK);
  ASSERT_TRUE(Choose(true, true, 2, u"copy"));
  m_Service->SetOperation(CConverterService::kWriteTrack);
  const TRun written = RunDialog();
  EXPECT_EQ(written.result, IDOK);
  EXPECT_EQ(written.text, "4 points have been processed");
  std::ifstream in(m_Traces + "/copy.vtr", std::ios::binary);
  std::stringstream copy;
  copy << in.rdbuf();
  EXPECT_EQ(copy.str().find("$GPRMC,000000.", 0), 0u) << copy.str();
  size_t lines = 0;
  for (char ch : copy.str()) lines += ch == '\n';
  EXPECT_EQ(lines, 5u);
  EXPECT_NE(copy.str().find("\r\n"), std::string::npos) << "8-bit text with CR LF ends";
}

// A pass that left a line out, or read nothing, ends with the dialog showing why until
// the person presses its button, which then reads "Close"; the dialog's result is the
// pass's. Without a notice the pass's end closes the dialog at once.
TEST_F(ConverterServiceTest, ANoticeStaysUntilTheDialogIsClosed) {
  std::string bad = Rmcs(4);
  bad.insert(bad.find("$GPRMC,000004"), Sentence("GPRMC,000003,A,5x27.000,N,03031.000,E,0.5,54.7,230505,,"));
  WriteTrace("bad.nmea", bad);
  WriteTrace("waypoints.nmea", Sentence("GPWPL,4807.038,N,01131.000,E,WPTNME"));
  const struct {
    const char16_t* name;
    int result;
    uint32_t points;
    const char* notice;
  } cases[] = {
      {u"bad", IDOK, 4, "Line 3: the latitude field cannot be read, lines left out: 1"},
      {u"waypoints", IDCANCEL, 0, "The file has no GGA, RMC or GLL sentence with a position"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.name));
    ASSERT_TRUE(Choose(true, false, 3, c.name));
    gnx::CPtr<CTrack> track(new CTrack);
    m_Service->SetTrack(track.Get());
    m_Service->SetOperation(CConverterService::kReadTrack);
    const TRun run = RunDialog(c.notice, true);
    EXPECT_TRUE(run.stopped) << "the dialog closed by itself";
    EXPECT_EQ(run.button, "Close");
    EXPECT_EQ(run.text, c.notice);
    EXPECT_EQ(run.result, c.result);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(CFileConverter::GetTrackPointCount(track.Get()), c.points);
    m_Service->SetTrack(nullptr);
  }
  // The next pass starts without the notice: it closes at its end.
  WriteTrace("good.nmea", Rmcs(3));
  ASSERT_TRUE(Choose(true, false, 3, u"good"));
  gnx::CPtr<CTrack> track(new CTrack);
  m_Service->SetTrack(track.Get());
  const TRun run = RunDialog();
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(run.text, "3 points: the track filter takes points at least 1 s apart");
  m_Service->SetTrack(nullptr);
}

TEST_F(ConverterServiceTest, StopDuringALongReadKeepsThePointsRead) {
  const int total = 40000;  // about 2.8 MB
  WriteTrace("long.nmea", Rmcs(total));
  ASSERT_TRUE(Choose(true, false, 3, u"long"));
  gnx::CPtr<CTrack> track(new CTrack);
  m_Service->SetTrack(track.Get());
  m_Service->SetOperation(CConverterService::kReadTrack);
  const TRun run = RunDialog(" points: the track filter");
  EXPECT_EQ(run.result, IDCANCEL) << "a stopped pass is no success";
  EXPECT_TRUE(run.ended) << "the pass ended before the results were read";
  const uint32_t points = CFileConverter::GetTrackPointCount(track.Get());
  EXPECT_GT(points, 0u);
  EXPECT_LT(points, static_cast<uint32_t>(total));
  // The points kept are the file's first ones, in order.
  EXPECT_NEAR(CFileConverter::GetTrackPoint(track.Get(), 0)->m_Latitude, 50.45, 1e-9);
}

// The program's own 20,000-point track (about 1 MB as .plt, ten times the handheld's
// old limit) written through the service and read back on its thread, whole.
TEST_F(ConverterServiceTest, ALargeTrackWrittenAsPltReadsBack) {
  constexpr int kPoints = 20000;
  gnx::CPtr<CTrack> track(new CTrack);
  track->m_Name = u"Long walk";
  for (int i = 0; i < kPoints; ++i) {
    auto* point = new CTrackPoint;
    point->SetGeoPosition(30.52 + (i % 100) * 1e-6, 50.45 + i * 1e-5);
    point->m_Time.SetValue(2005, 5, 23, 8, 0, 0, 0, true);
    gnx::CTimeinterval step;
    step.SetTotalMilliseconds(int64_t{i} * 1000);
    point->m_Time += step;
    track->AppendPoint(point, nullptr);
  }
  ASSERT_TRUE(Choose(true, true, 1, u"long"));
  m_Service->SetTrack(track.Get());
  m_Service->SetOperation(CConverterService::kWriteTrack);
  ASSERT_EQ(RunDialog().result, IDOK);
  m_Service->SetTrack(nullptr);
  struct stat written {};
  ASSERT_EQ(stat(TracePath("long.plt").c_str(), &written), 0);
  EXPECT_GT(written.st_size, 900 * 1024) << "about 1 MB";

  ASSERT_TRUE(Choose(true, false, 1, u"long"));
  gnx::CPtr<CTrack> back(new CTrack);
  m_Service->SetTrack(back.Get());
  m_Service->SetOperation(CConverterService::kReadTrack);
  const TRun run = RunDialog();
  EXPECT_EQ(run.result, IDOK) << run.text;
  ASSERT_EQ(CFileConverter::GetTrackPointCount(back.Get()), static_cast<uint32_t>(kPoints));
  EXPECT_NEAR(CFileConverter::GetTrackPoint(back.Get(), kPoints - 1)->m_Latitude, 50.45 + (kPoints - 1) * 1e-5, 1e-6);
  EXPECT_EQ(Text(back->m_Name), "Long walk");
  m_Service->SetTrack(nullptr);
}

// A converter that fails the way the kernel raises errors.
class CThrowingConverter : public CNmeaFileConverter {
 public:
  bool ReadTrack(gnxsys::CTextFile*, CTrack*) override { throw gnxsys::CException(5001, u"bad input"); }
};

TEST_F(ConverterServiceTest, AConvertersErrorIsShownUntilStop) {
  WriteTrace("trip.nmea", Rmcs(3));
  m_Service->GetConverters().SetAt(3, new CThrowingConverter);
  m_Service->GetConverters().GetAt(3)->SetOwner(m_Service.Get());
  ASSERT_TRUE(Choose(true, false, 3, u"trip"));
  gnx::CPtr<CTrack> track(new CTrack);
  m_Service->SetTrack(track.Get());
  m_Service->SetOperation(CConverterService::kReadTrack);
  const TRun run = RunDialog("bad input");
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.text, "bad input");
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(CFileConverter::GetTrackPointCount(track.Get()), 0u);
}

// A converter that does not look at the run flag for a while.
class CSlowConverter : public CNmeaFileConverter {
 public:
  bool ReadTrack(gnxsys::CTextFile*, CTrack*) override {
    while (!m_Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  }
  std::atomic<bool> m_Release{false};
};

TEST_F(ConverterServiceTest, APassThatDoesNotEndInTimeKeepsItsFileAndData) {
  WriteTrace("trip.nmea", Rmcs(3));
  auto* slow = new CSlowConverter;
  m_Service->GetConverters().SetAt(3, slow);
  slow->SetOwner(m_Service.Get());
  ASSERT_TRUE(Choose(true, false, 3, u"trip"));
  gnx::CPtr<CTrack> track(new CTrack);
  m_Service->SetTrack(track.Get());
  m_Service->SetOperation(CConverterService::kReadTrack);
  m_Service->Connect();
  EXPECT_FALSE(m_Service->FinishPass(50)) << "the caller is told to use nothing";
  EXPECT_TRUE(m_Service->IsThreadRunning());
  slow->m_Release.store(true);
  EXPECT_TRUE(m_Service->FinishPass());
  EXPECT_FALSE(m_Service->IsThreadRunning());
}

// The converters make track points and append them on the service's thread: the
// kernel heap takes allocations from two threads at once, and the change guards of a
// track that is in no transaction record nothing.
TEST_F(ConverterServiceTest, KernelObjectsAreMadeOnTheServiceThread) {
  gnx::CPtr<CTrack> worked(new CTrack);
  std::thread worker([&]() {
    for (int i = 0; i < 3000; ++i) {
      auto* point = new CTrackPoint;
      point->SetGeoPosition(30.0, 50.0 + i * 1e-5);
      worked->AppendPoint(point, nullptr);
    }
  });
  std::vector<gnx::CPtr<CTrackPoint>> here;
  for (int i = 0; i < 3000; ++i) here.emplace_back(new CTrackPoint);
  worker.join();
  EXPECT_EQ(CFileConverter::GetTrackPointCount(worked.Get()), 3000u);
  for (uint32_t i = 0; i < 3000; i += 999)
    EXPECT_NEAR(CFileConverter::GetTrackPoint(worked.Get(), i)->m_Latitude, 50.0 + i * 1e-5, 1e-12);
  for (auto& point : here) point.Remove();
  gnx::CModificator guard(worked.Get());
  EXPECT_EQ(guard.GetRecorded(), nullptr) << "no transaction records the new track";
}

}  // namespace
}  // namespace qrl
