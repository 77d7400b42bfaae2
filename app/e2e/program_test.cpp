// The program end to end: the real binary started in a program folder of its own, where
// the builder program made the town, driven by a test script; its screen shots read back
// from the PNG files it wrote, and under Xvfb its window read by a peer X client.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/testing/program_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct TPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int Count(uint32_t colour, int top, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width; ++x) n += At(x, y) == colour;
    return n;
  }
};

bool ReadPng(const std::string& path, TPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return true;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// 0x00BBGGRR colours of the map as 0xRRGGBB.
constexpr uint32_t Rgb(uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF); }

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Temp = std::make_unique<platform::testing::TempFolder>();
    m_Folder = m_Temp->path() + "/Program";
    ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(gnx::testing::LayOutProgramFolder(m_Folder, GNX_PROGRAM_BIN, {}, error)) << error;
    const std::string command = std::string("'") + GNX_DEMOMAP_TOOL + "' '" + m_Folder + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Starts the program with a script, headless or on an X display; its process id.
  pid_t Start(const std::string& script, const std::string& display = "") {
    const std::string path = m_Folder + "/script.txt";
    std::ofstream(path) << script;
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("GNX_PROGRAM_DIR", m_Folder.c_str(), 1);
      setenv("GNX_TEST_SCRIPT", path.c_str(), 1);
      if (display.empty()) {
        setenv("GNX_DISPLAY_BACKEND", "headless", 1);
        unsetenv("DISPLAY");
      } else {
        // As a person's start: the program chooses X11 itself.
        setenv("GNX_DISPLAY_BACKEND", "auto", 1);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("GNX_INTERACTIVE", "1", 1);
      }
      // The kernel keeps a transaction list to the process's end: not this test's
      // business (the in-process tests check leaks).
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      const std::string program = std::string(GNX_PROGRAM_BIN) + "/QuorlanPDA";
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Waits (real time) for a file; false after the limit.
  static bool WaitFor(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Exists(path)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  static int Exit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  void CheckTown(const std::string& shot) {
    TPicture picture;
    ASSERT_TRUE(ReadPng(shot, picture)) << shot;
    CheckTown(picture);
  }
  void CheckTown(const TPicture& picture) {
    ASSERT_GT(picture.height, 100);
    const int bar = picture.height / 12;
    // The command bar's buttons along the bottom: more than its face colour there.
    std::vector<uint32_t> colours;
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, picture.height - bar / 2);
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    EXPECT_GT(colours.size(), 5u) << "buttons along the bottom";
    // The town in the map window: streets and districts.
    EXPECT_GT(picture.Count(Rgb(demomap::kStreetPen), bar, picture.height - bar), 1000);
    EXPECT_GT(picture.Count(Rgb(0xC8E6C8), bar, picture.height - bar), 10000);
  }

  std::unique_ptr<platform::testing::TempFolder> m_Temp;
  std::string m_Folder;
};

TEST_F(ProgramTest, StartsWithTheTownAndEndsOnASignal) {
  const std::string first = m_Folder + "/first.png", about = m_Folder + "/about.png";
  // The town; then the Menu button, "About..." in its pop-up (the default 480 x 640
  // screen's places) and the About page.
  const pid_t pid = Start("wait 2000\nshot " + first + "\ntap 20 607\nwait 800\ntap 128 279\nwait 1500\nshot " +
                          about + "\n");
  ASSERT_TRUE(WaitFor(first, 90)) << "no picture";
  CheckTown(first);
  ASSERT_TRUE(WaitFor(about, 30)) << "no About picture";
  TPicture page;
  ASSERT_TRUE(ReadPng(about, page));
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), page.height / 12, page.height * 11 / 12), 100000) << "the About page";
  EXPECT_EQ(page.Count(Rgb(demomap::kStreetPen), 0, page.height), 0) << "the map is gone";
  // A second copy on the same folder leaves at once.
  const pid_t second = Start("");
  EXPECT_EQ(Exit(second, 20), 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_TRUE(Exists(m_Folder + "/setting/qrldbastartutility.cnf"));
  EXPECT_TRUE(Exists(m_Folder + "/gnxkernel.gnx"));
  EXPECT_FALSE(Exists(m_Folder + "/setting/qrlroutepoints.cnf"));
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The second run reuses the folder and shows the same town; the caption's OK button
  // asks, and "Yes" ends it (the default 480 x 640 screen's places).
  std::ofstream(m_Folder + "/setting/qrlroutepoints.cnf") << "points";
  const std::string again = m_Folder + "/again.png";
  const pid_t next = Start("wait 2000\nshot " + again + "\ntap 449 25\nwait 1000\ntap 147 427\nbogus line\n");
  ASSERT_TRUE(WaitFor(again, 90));
  CheckTown(again);
  EXPECT_EQ(Exit(next, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/setting/qrlroutepoints.cnf"));
}

// The windows a peer sees on the server's root that are mapped.
std::vector<Window> MappedWindows(Display* peer) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> mapped;
  if (!XQueryTree(peer, DefaultRootWindow(peer), &root, &parent, &children, &count)) return mapped;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(peer, children[i], &attributes) && attributes.map_state == IsViewable)
      mapped.push_back(children[i]);
  }
  if (children) XFree(children);
  return mapped;
}

// The window's pixels as the server holds them.
bool ReadWindow(Display* peer, Window window, TPicture& picture) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(peer, window, &attributes)) return false;
  XImage* image = XGetImage(peer, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return true;
}

TEST_F(ProgramTest, OnADesktopItsWindowShowsTheTownAndItsCloseRequestAsks) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not available";
  platform::testing::Xvfb server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  Display* peer = XOpenDisplay(server.name().c_str());
  ASSERT_NE(peer, nullptr);
  // The shot tells when the town is drawn; the second is taken while the question the
  // close request asked is open, and "Yes" is then tapped (the default screen's place).
  const std::string drawn = m_Folder + "/drawn.png", asked = m_Folder + "/asked.png";
  const pid_t pid = Start("wait 2000\nshot " + drawn + "\nwait 5000\nshot " + asked + "\ntap 147 427\n", server.name());
  ASSERT_TRUE(WaitFor(drawn, 90)) << "no picture";

  const std::vector<Window> windows = MappedWindows(peer);
  ASSERT_EQ(windows.size(), 1u) << "one window on the desktop";
  TPicture seen;
  ASSERT_TRUE(ReadWindow(peer, windows[0], seen));
  EXPECT_EQ(seen.width, 480);
  EXPECT_EQ(seen.height, 640);
  CheckTown(seen);

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = windows[0];
  request.xclient.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = static_cast<long>(XInternAtom(peer, "WM_DELETE_WINDOW", False));
  XSendEvent(peer, windows[0], False, NoEventMask, &request);
  XSync(peer, False);
  ASSERT_TRUE(WaitFor(asked, 30)) << "no picture of the question";
  TPicture question;
  ASSERT_TRUE(ReadPng(asked, question));
  TPicture before;
  ASSERT_TRUE(ReadPng(drawn, before));
  int changed = 0;
  for (size_t i = 0; i < before.pixels.size() && i < question.pixels.size(); ++i)
    changed += before.pixels[i] != question.pixels[i];
  EXPECT_GT(changed, 5000) << "the question is on the screen";
  // Only the question's "Yes" ends it: without the question the tap lands on the map.
  EXPECT_EQ(Exit(pid, 60), 0);
  XCloseDisplay(peer);
}

// Measuring: the ruler button (command 325), a tap on two intersections of the town's
// southern street one grid step apart, a double tap; then the button again (the default
// 480 x 640 screen's places: the grid's crossings lie 80 pixels apart).
TEST_F(ProgramTest, MeasuresADistanceOnTheMapAndTheStopClearsIt) {
  const std::string before = m_Folder + "/before.png", measured = m_Folder + "/measured.png",
                    after = m_Folder + "/after.png";
  // The script waits for the test to have read the measurement before it stops the tool.
  const std::string seen = m_Folder + "/seen.flag";
  const pid_t pid = Start("wait 2000\nshot " + before + "\ntap 210 607\nwait 1000\ntap 160 438\nwait 800\n" +
                          "tap 240 438\nwait 800\ntap 240 438\ntap 240 438\nwait 1500\nwait_idle\nshot " +
                          measured + "\nwait_file " + seen + "\ntap 210 607\nwait 1500\nwait_idle\nshot " + after +
                          "\n");
  ASSERT_TRUE(WaitFor(measured, 120)) << "no picture of the measurement";
  TPicture first, line, last;
  ASSERT_TRUE(ReadPng(before, first));
  ASSERT_TRUE(ReadPng(measured, line));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_FALSE(Exists(after)) << "the script waits for the file";
  std::ofstream(seen) << "seen";
  ASSERT_TRUE(WaitFor(after, 60)) << "no picture after the stop";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  ASSERT_TRUE(ReadPng(after, last));
  CheckTown(first);
  const int bar = first.height / 12;
  auto count = [](const TPicture& p, uint32_t rgb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y) == rgb;
    return n;
  };
  // The line between the two crossings in the measurement's colour, the magenta marker
  // on both vertices, and the white label box at the leg's end.
  EXPECT_GT(count(line, Rgb(0xF00F55), 165, 434, 235, 443), 60);
  EXPECT_EQ(count(first, Rgb(0xF00F55), 0, bar, first.width, first.height - bar), 0);
  EXPECT_GT(count(line, Rgb(0xFF00FF), 156, 434, 165, 443), 0) << "marker on the first vertex";
  EXPECT_GT(count(line, Rgb(0xFF00FF), 236, 434, 245, 443), 0) << "marker on the second vertex";
  EXPECT_GT(count(line, 0xFFFFFF, 243, 441, 320, 470), 500) << "the label box";
  // Stopped: the map as it was.
  int changed = 0;
  for (int y = bar; y < first.height - bar; ++y)
    for (int x = 0; x < first.width; ++x) changed += first.At(x, y) != last.At(x, y);
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

// A menu item by its id: the Menu button's pop-up closed again (Escape), then the About
// item's command (352) as the pop-up would send it.
TEST_F(ProgramTest, AScriptSendsAMenuCommandById) {
  const std::string about = m_Folder + "/about.png";
  const pid_t pid = Start("wait 2000\ntap 20 607\nwait 800\nkey 27\nwait 500\nwait_idle\ncommand 352\nwait 1500\n"
                          "wait_idle\nshot " + about + "\n");
  ASSERT_TRUE(WaitFor(about, 120)) << "no picture";
  TPicture page;
  ASSERT_TRUE(ReadPng(about, page));
  EXPECT_GT(page.Count(Rgb(0xD6BEB5), page.height / 12, page.height * 11 / 12), 100000) << "the About page";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
}

}  // namespace
