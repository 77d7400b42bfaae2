// The program's entry: the running-copy search over headless top-level windows, the
// entry's order with a fake application object, the count of map databases, and the
// raise request between two parties on a program folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gnx/server.h"
#include "platform/focus.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "shell/map_databases.h"
#include "shell/program_entry.h"
#include "shell/raise_request.h"
#include "shell/resource_instance.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// The last unit of the needle matters: nine of its ten units are not a match. In "ququorlanpda"
// the attempt at 0 fails on its third unit, so the search has to start again at 1 and then 2. An
// empty needle matches at the start, and an empty text holds no "a".
TEST(FindTextTest, IsAPlainCaseSensitiveSubstringSearch) {
  const char16_t* text = u"abcquorlanpdaxyz";
  EXPECT_EQ(qrl::FindText(text, u"quorlanpda"), text + 3);
  EXPECT_EQ(qrl::FindText(text, u""), text);
  EXPECT_EQ(qrl::FindText(text, u"QuorlanPDA"), nullptr);
  EXPECT_EQ(qrl::FindText(u"quorlanpd", u"quorlanpda"), nullptr);
  const char16_t* repeated = u"ququorlanpda";
  EXPECT_EQ(qrl::FindText(repeated, u"quorlanpda"), repeated + 2);
  EXPECT_EQ(qrl::FindText(u"", u"a"), nullptr);
}

class RunningInstanceTest : public wmtest::WindowTest {
 protected:
  // Top-level windows of these classes; the last made is the topmost, so enumeration
  // meets them from the last to the first.
  std::vector<HWND> Make(const std::vector<std::u16string>& classes) {
    // Handle i belongs to class name i, whatever order enumeration meets the windows in. The
    // caller destroys the windows.
    std::vector<HWND> windows;
    for (const std::u16string& name : classes) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = wmtest::kModule;
      wc.lpszClassName = name.c_str();
      RegisterClassW(&wc);
      windows.push_back(CreateWindowExW(0, name.c_str(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0,
                                        wmtest::kModule, nullptr));
      EXPECT_NE(windows.back(), 0u);
    }
    return windows;
  }
};

TEST_F(RunningInstanceTest, AClassNameHoldingTheTextInItsFirst127UnitsIsARunningCopy) {
  // The first name puts the text at units 130 to 139, beyond the 127 looked at. The second has 117
  // units before it, and 117 + 10 = 127, so its last letter is just inside. Both are 200 units
  // long.
  const std::u16string longTail = std::u16string(130, u'a') + u"quorlanpda" + std::u16string(60, u'b');
  const std::u16string longEdge = std::u16string(117, u'a') + u"quorlanpda" + std::u16string(73, u'b');
  struct Case {
    const char* what;
    std::vector<std::u16string> classes;  // made in this order
    bool found;
    int foreground;  // index of the window brought forward; -1: none
  };
  // Since the last window made is met first, index 1 is the expected match in both two-window
  // cases. The search stops there and never reaches index 0.
  const Case cases[] = {
      {"the frame's own class", {u"quorlanpda"}, true, 0},
      {"text inside a longer name", {u"abcquorlanpdaxyz"}, true, 0},
      {"other letter case", {u"QuorlanPDA"}, false, -1},
      {"200 units, the text after unit 127", {longTail}, false, -1},
      {"200 units, the text ending at unit 127", {longEdge}, true, 0},
      {"a non-matching window met last clears nothing found earlier",
       {u"Other", u"quorlanpda"}, true, 1},
      {"of two matches only the first met comes forward", {u"xquorlanpda", u"quorlanpday"}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HWND> windows = Make(c.classes);
    // Creating windows may itself change the foreground, so it is reset first and then read. A
    // case without a match compares with that reading.
    SetForegroundWindow(0);
    const HWND before = GetForegroundWindow();
    qrl::ClearRunningInstanceFound();
    EnumWindows(qrl::FindRunningInstance, 0);
    EXPECT_EQ(qrl::IsRunningInstanceFound(), c.found);
    EXPECT_EQ(GetForegroundWindow(), c.foreground < 0 ? before : windows[c.foreground]);
    // The windows go first, because a class cannot be unregistered while a window of it exists.
    for (HWND window : windows) DestroyWindow(window);
    for (const std::u16string& name : c.classes) UnregisterClassW(name.c_str(), wmtest::kModule);
  }
}

TEST_F(RunningInstanceTest, EachCallClearsTheFlagFirst) {
  std::vector<HWND> windows = Make({u"quorlanpda", u"Other"});
  // The callback is called directly to get past its own stop. A match answers FALSE, which ends
  // EnumWindows; a second call with another window answers TRUE and clears the flag. Going on
  // after a match would therefore lose the result.
  EXPECT_FALSE(qrl::FindRunningInstance(windows[0], 0));
  EXPECT_TRUE(qrl::IsRunningInstanceFound());
  EXPECT_TRUE(qrl::FindRunningInstance(windows[1], 0));
  EXPECT_FALSE(qrl::IsRunningInstanceFound());
  for (HWND window : windows) DestroyWindow(window);
}

// The application object's stand-in: what it saw and how often it was made.
struct FakeApp {
  // These are static because the entry makes and destroys the object itself, and the counts are
  // read after it is gone.
  static inline int made = 0, destroyed = 0;
  static inline HINSTANCE seen = 0;
  FakeApp() {
    ++made;
    seen = qrl::GetResourceInstance();
  }
  ~FakeApp() { ++destroyed; }
};
int g_Disconnects = 0;

TEST_F(RunningInstanceTest, TheEntryRunsTheApplicationAndDisconnectsOnlyAfterARun) {
  struct Case {
    const char* what;
    bool runningCopy;
    bool ran;
    int made, disconnects;
  };
  const Case cases[] = {
      {"a run that ended its loop", false, true, 1, 1},
      {"a failed start-up: no disconnection", false, false, 1, 0},
      {"a running copy: nothing is made", true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeApp::made = FakeApp::destroyed = 0;
    FakeApp::seen = 0;
    g_Disconnects = 0;
    std::vector<HWND> windows = Make({c.runningCopy ? u"quorlanpda" : u"Other"});
    // The result is 0 in all three cases, so the exit code does not tell a failed start-up or a
    // running copy from a normal run.
    const int code = qrl::RunProgramEntry<FakeApp>(
        HINSTANCE{4242},
        [&](FakeApp&) {
          // The application object must still be alive while its loop runs.
          EXPECT_EQ(FakeApp::destroyed, 0);
          return c.ran;
        },
        +[] {
          // The plus turns the lambda into a plain function pointer. It can capture nothing, which
          // is why the counter is a global.
          ++g_Disconnects;
          if (FakeApp::destroyed != 1) ADD_FAILURE() << "the kernel went before the application object";
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FakeApp::made, c.made);
    // Equal counts mean that the object is destroyed after a failed start-up too, though no
    // disconnection follows.
    EXPECT_EQ(FakeApp::destroyed, c.made);
    EXPECT_EQ(g_Disconnects, c.disconnects);
    if (c.made) { EXPECT_EQ(FakeApp::seen, HINSTANCE{4242}) << "stored before the object was made"; }
    for (HWND window : windows) DestroyWindow(window);
  }
  // The stored instance outlives the test, so it is put back to 0.
  qrl::SetResourceInstance(0);
}

TEST(MapDatabaseBaseTest, OnlyOtherThanSystemResourceAnd255Count) {
  struct Case {
    std::vector<uint16_t> bases;
    bool several;
  };
  // Several means any count other than one: {0, 3, 254, 255} counts only 3 and gives false, {0, 3,
  // 4} counts two, and {0, 254} counts none, which also gives true.
  const Case cases[] = {
      {{0}, true}, {{0, 3}, false}, {{0, 3, 254, 255}, false}, {{0, 3, 4}, true}, {{0, 254}, true},
  };
  for (const Case& c : cases) {
    uint32_t maps = 0;
    for (uint16_t base : c.bases) maps += qrl::IsMapDatabaseBase(base);
    EXPECT_EQ(maps != 1, c.several) << ::testing::PrintToString(c.bases);
  }
}

using MapDatabasesTest = qrl::testing::TownAppTest;

TEST_F(MapDatabasesTest, TheTownIsTheOneMapDatabaseUntilASecondIsMade) {
  // The town's folder: the system database, the town and the resource database.
  gnx::CDatabaseProxy* single = nullptr;
  EXPECT_EQ(qrl::CountMapDatabases(&single), 1u);
  ASSERT_NE(single, nullptr);
  EXPECT_FALSE(qrl::HasSeveralMapDatabases());
  ASSERT_TRUE(m_Client->GetServer()->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0));
  EXPECT_EQ(qrl::CountMapDatabases(&single), 2u);
  // The pointer was set by the first count, so null here shows that a count other than one
  // overwrites it.
  EXPECT_EQ(single, nullptr);
  EXPECT_TRUE(qrl::HasSeveralMapDatabases());
}

using NoMapDatabaseTest = qrl::testing::AppKernelTest;

TEST_F(NoMapDatabaseTest, WithoutAMapDatabaseThereAreSeveral) {
  EXPECT_EQ(qrl::CountMapDatabases(), 0u);
  EXPECT_TRUE(qrl::HasSeveralMapDatabases());
}

// The raise request between a listener and senders on one folder. The listener only
// counts: its count is looked at again, with a bound that only ends a hung test.
bool WaitForRequests(qrl::CRaiseListener& listener, int expected, int& got) {
  // Taken requests are added up over the rounds, at most 3000 with 10 ms between them, about 30
  // seconds. More than expected ends the loop too, but the comparison below then fails.
  for (int i = 0; i < 3000 && got < expected; ++i) {
    got += listener.TakeRequests();
    if (got < expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return got == expected;
}

int ConnectRaw(const std::string& path) {
  // Returns a connected socket that the caller closes, or -1. A path longer than sun_path is cut,
  // so this serves short folders only.
  const int peer = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(peer);
    return -1;
  }
  return peer;
}

TEST(RaiseRequestTest, OneByteBringsOneRequestAndAnythingElseIsIgnored) {
  platform::testing::TempFolder temp;
  const std::string folder = temp.path();
  EXPECT_FALSE(qrl::SendRaiseRequest(folder)) << "nobody listens yet";
  qrl::CRaiseListener listener;
  ASSERT_TRUE(listener.Start(folder));
  const std::string path = folder + "/" + qrl::kRaiseSocketName;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits; what remains gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Noise: other bytes, two bytes, nothing at all.
  for (const std::string& bytes : {std::string("X"), std::string("RR"), std::string()}) {
    const int peer = ConnectRaw(path);
    ASSERT_GE(peer, 0);
    if (!bytes.empty()) { ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    close(peer);
  }
  // Sent after the noise on the same listener, so a count of one also shows that the noise did not
  // stop it from serving.
  ASSERT_TRUE(qrl::SendRaiseRequest(folder));
  int got = 0;
  EXPECT_TRUE(WaitForRequests(listener, 1, got)) << got;
  // A request counted late would show up during this pause. Zero afterwards also shows that taking
  // the requests resets the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(listener.TakeRequests(), 0);

  listener.Stop();
  EXPECT_NE(stat(path.c_str(), &info), 0) << "the socket file goes with the listener";
  EXPECT_FALSE(qrl::SendRaiseRequest(folder));
}

TEST(RaiseRequestTest, AFolderPathTooLongForASocketAddressStillWorks) {
  platform::testing::TempFolder temp;
  std::string folder = temp.path();
  // Each level adds 26 characters, and mkdir makes one level at a time, so every step needs its
  // own call. The loop ends at 150 or more, beyond the roughly 108 bytes of a socket address on
  // Linux.
  while (folder.size() < 150) {
    folder += "/a-rather-long-folder-name";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  qrl::CRaiseListener listener;
  ASSERT_TRUE(listener.Start(folder));
  // A file left by a copy that ended is replaced.
  qrl::CRaiseListener again;
  // The first listener has to release the name before a plain file is put in its place. Binding a
  // socket to an existing name fails, so the second Start succeeds only if it removes that file.
  listener.Stop();
  std::string stale = folder + "/" + qrl::kRaiseSocketName;
  { FILE* f = std::fopen(stale.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  ASSERT_TRUE(again.Start(folder));
  // Start succeeding is not enough: the request has to arrive at the new listener through the
  // replaced name.
  ASSERT_TRUE(qrl::SendRaiseRequest(folder));
  int got = 0;
  EXPECT_TRUE(WaitForRequests(again, 1, got));
}

}  // namespace
}  // namespace shelltest
