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

  // The exit question as the message box lays it out on the default screen: the dialog
  // (393 x 303) centred, its navy title strip (40 pixels at 192 dpi) with white text
  // over the whole top, on the beige face; "Yes" and "No" at client x 28 and 201, 163
  // wide, 10 pixels apart.
  static void CheckQuestion(const TPicture& shot) {
    constexpr int left = 43, top = 168, width = 393, height = 303;
    constexpr uint32_t navy = 0x000080, beige = 0xECE9D8, white = 0xFFFFFF;
    int strip = 0, text = 0;
    for (int y = top; y < top + 40; ++y)
      for (int x = left; x < left + width; ++x) {
        strip += shot.At(x, y) == navy;
        text += shot.At(x, y) == white;
      }
    EXPECT_GT(strip, width * 40 * 3 / 4) << "the navy strip";
    EXPECT_GT(text, 100) << "its white title";
    EXPECT_NE(shot.At(left, top + 41), navy) << "the strip's height";
    EXPECT_EQ(shot.At(left + 5, top + 60), beige) << "the dialog's face";
    EXPECT_EQ(shot.At(left + width - 1, top + height - 1), beige);
    // At the buttons' middle row: a button face at each one's middle, beige left of the
    // first and in the gap between them.
    const int y = top + 238 + 22;
    EXPECT_EQ(shot.At(left + 20, y), beige);
    EXPECT_NE(shot.At(left + 28 + 10, y), beige);
    EXPECT_EQ(shot.At(left + 28 + 163 + 5, y), beige);
    EXPECT_NE(shot.At(left + 201 + 10, y), beige);
    EXPECT_EQ(shot.At(left + 201 + 163 + 5, y), beige);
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
  // asks; "No" keeps it running, and asked again "Yes" ends it (the default 480 x 640
  // screen's places: the question's buttons side by side, centred, 10 pixels apart).
  std::ofstream(m_Folder + "/setting/qrlroutepoints.cnf") << "points";
  const std::string again = m_Folder + "/again.png", asked = m_Folder + "/asked.png", kept = m_Folder + "/kept.png";
  const pid_t next = Start("wait 2000\nshot " + again + "\ntap 449 25\nwait 1000\nshot " + asked +
                           "\ntap 325 427\nwait 1000\nshot " + kept + "\ntap 449 25\nwait 1000\ntap 150 427\nbogus line\n");
  ASSERT_TRUE(WaitFor(again, 90));
  CheckTown(again);
  ASSERT_TRUE(WaitFor(asked, 30));
  TPicture question;
  ASSERT_TRUE(ReadPng(asked, question));
  CheckQuestion(question);
  ASSERT_TRUE(WaitFor(kept, 30)) << "\"No\" keeps the program running";
  CheckTown(kept);
  TPicture after;
  ASSERT_TRUE(ReadPng(kept, after));
  EXPECT_EQ(after.Count(0x000080, 168, 208), 0) << "the question is gone";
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

}  // namespace

TEST_F(ProgramTest, TheSelectedObjectsButtonPopsUpTheManagersMenuAndShowsTheList) {
  const std::string town = m_Folder + "/town.png", menu = m_Folder + "/selection-menu.png",
                    list = m_Folder + "/selection-list.png";
  // The map tool's "Selected objects" button (the default 480 x 640 screen's places),
  // then the only item with nothing selected, "Selected objects...", in its pop-up.
  const pid_t pid = Start("wait 2000\nshot " + town + "\ntap 356 607\nwait 800\nshot " + menu +
                          "\ntap 240 279\nwait 1500\nshot " + list + "\n");
  ASSERT_TRUE(WaitFor(list, 90)) << "no picture";
  TPicture before, popped, shown;
  ASSERT_TRUE(ReadPng(town, before) && ReadPng(menu, popped) && ReadPng(list, shown));
  // The pop-up: one item across the middle of the map, its text in navy on grey.
  auto band = [](const TPicture& p, uint32_t colour) {
    int n = 0;
    for (int y = 252; y < 308; ++y)
      for (int x = 40; x < 440; ++x) n += p.At(x, y) == colour;
    return n;
  };
  EXPECT_GT(band(popped, 0xC0C0C0), 10000) << "the menu's face";
  EXPECT_GT(band(popped, 0x000080), 300) << "its text";
  EXPECT_EQ(band(before, 0xC0C0C0), 0);
  EXPECT_LT(popped.Count(0xC0C0C0, 310, 580), 100) << "one item only";
  // The list tool's window fills the work area; the map is gone.
  EXPECT_GT(shown.Count(Rgb(0xD6BEB5), shown.height / 12, shown.height * 11 / 12), 100000) << "the list window";
  EXPECT_EQ(shown.Count(Rgb(demomap::kStreetPen), shown.height / 12, shown.height * 11 / 12), 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

TEST_F(ProgramTest, AWaypointMarkedByATapIsListedAgainByASecondRun) {
  const std::string menu = m_Folder + "/notepad-menu.png", dialog = m_Folder + "/waypoint-dialog.png",
                    marked = m_Folder + "/waypoint-marked.png", shown = m_Folder + "/waypoint-shown.png",
                    list = m_Folder + "/waypoint-list.png";
  // The map tool's "Notepad" button, "Waypoint on map", a tap on the town; the dialog
  // offers the time as the name, Enter takes it.
  const std::string town = m_Folder + "/town.png";
  pid_t pid = Start("wait 2000\nshot " + town + "\ntap 310 607\nwait 800\nshot " + menu + "\ntap 240 279\nwait 800\ntap 240 420\n"
                    "wait 1500\nshot " + dialog + "\nkey 13\nwait 1500\nshot " + marked + "\n");
  ASSERT_TRUE(WaitFor(marked, 90)) << "no picture";
  TPicture popped, asked;
  ASSERT_TRUE(ReadPng(menu, popped) && ReadPng(dialog, asked));
  EXPECT_GT(popped.Count(0xC0C0C0, 250, 460), 50000) << "the notepad's menu: marking, showing, the list";
  // The dialog: its navy strip, the name edit holding a text, the white description.
  EXPECT_GT(asked.Count(0x000080, 56, 96), 10000) << "the title strip";
  EXPECT_GT(asked.Count(0x000000, 130, 165), 100) << "the name offered";
  EXPECT_GT(asked.Count(0xFFFFFF, 205, 375), 50000) << "the description";
  kill(pid, SIGTERM);
  ASSERT_EQ(Exit(pid, 60), 0);

  // A second run: "Show waypoints" draws it where it was tapped, "Notepad..." lists it,
  // its row current.
  pid = Start("wait 2000\ntap 310 607\nwait 800\ntap 240 355\nwait 1500\nshot " + shown +
              "\ntap 310 607\nwait 800\ntap 240 431\nwait 1500\nshot " + list + "\n");
  ASSERT_TRUE(WaitFor(list, 90)) << "no picture";
  TPicture before, after, listed;
  ASSERT_TRUE(ReadPng(marked, before) && ReadPng(shown, after) && ReadPng(list, listed));
  // Its name (in the labels' red, colour 215) to the lower right of the tap, in both
  // runs: there the pictures differ from the town before it, and the text is reddish.
  TPicture plain;
  ASSERT_TRUE(ReadPng(town, plain));
  for (const TPicture* p : {&before, &after}) {
    int changed = 0, reddish = 0;
    for (int y = 400; y < 460; ++y)
      for (int x = 230; x < 470; ++x) {
        const uint32_t c = p->At(x, y);
        if (c == plain.At(x, y)) continue;
        ++changed;
        reddish += (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) < 120 && (c & 0xFF) < 120;
      }
    EXPECT_GT(changed, 300) << "the waypoint's label";
    EXPECT_GT(reddish, 150) << "in red";
    EXPECT_LT(changed, 240 * 60 / 2) << "nothing else moved";
  }
  EXPECT_EQ(listed.Count(Rgb(demomap::kStreetPen), 52, 586), 0) << "the list in the map's place";
  EXPECT_GT(listed.Count(0xFFFFFF, 90, 586), 100000) << "the list";
  EXPECT_GT(listed.Count(0x000080, 52, 90), 5000) << "the waypoint's row, chosen";
  EXPECT_GT(listed.Count(0xFFFFFF, 52, 90), 200) << "its name";
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}
