// The harness of the program's end-to-end tests: a program folder of its own with the
// town the builder program made, the real binary started there headless (or on an X
// display) with a test script, and its screen shots read back from the PNG files it wrote.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "screen_places.h"
#include "second_database.h"

namespace gnx_e2e {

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

// The title strip names every window: white text on its navy left of the OK button
// (smoothed, so light pixels are counted), on a screen of dpi.
inline bool TitleShown(const TPicture& shot, int dpi) {
  const auto S = [dpi](int v96) { return v96 * dpi / 96; };
  int light = 0;
  for (int y = S(4); y < S(22); ++y)
    for (int x = S(30); x < shot.width - S(30); ++x) {
      const uint32_t c = shot.At(x, y);
      light += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF) > 600;
    }
  return light > S(40);
}

inline bool ReadPng(const std::string& path, TPicture& picture) {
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

// Name, size and change time of the folder's database files (.gnx, .bkp).
inline std::vector<std::string> DatabaseFiles(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    const std::string name = entry->d_name;
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (extension != ".gnx" && extension != ".bkp") continue;
    struct stat info {};
    stat((folder + "/" + name).c_str(), &info);
    files.push_back(name + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                    std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_nsec));
  }
  if (dir) closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// An NMEA sentence: "$" + body + "*" + its checksum + CR LF.
inline std::string NmeaSentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

inline bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// gpstraces/day.plt of folder: an OziExplorer track "Day" of points at 1 Hz from noon of
// 2026-05-01, in loops of 150 m drifting across the town (its degrees from PROJ's
// invproj on the town's plane); false when the file could not be made.
inline bool WriteLoopingTrack(const std::string& folder, int points) {
  const std::string plane = folder + "/day-plane.txt", degrees = folder + "/day-degrees.txt";
  {
    std::ofstream out(plane);
    out.precision(10);
    for (int i = 0; i < points; ++i) {
      const double t = static_cast<double>(i) / points, loop = i * 2 * M_PI / 120;
      out << demomap::kOriginEasting + 1800 * std::sin(2 * M_PI * 3 * t) + 150 * std::cos(loop) << " "
          << demomap::kOriginNorthing + 1500 * std::cos(2 * M_PI * 5 * t) + 150 * std::sin(loop) << "\n";
    }
  }
  const std::string invproj =
      "invproj -f %.7f " + std::string(demomap::kProjDefinition) + " < '" + plane + "' > '" + degrees + "'";
  if (std::system(invproj.c_str()) != 0) return false;
  mkdir((folder + "/gpstraces").c_str(), 0755);
  std::ifstream in(degrees);
  std::ofstream plt(folder + "/gpstraces/day.plt", std::ios::binary);
  plt << "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
      << "0,2,255,Day,0,0,2,8421376\r\n"
      << points << "\r\n";
  plt.precision(10);
  int second = 0;
  for (std::string lon, lat; in >> lon >> lat; ++second)
    plt << lat << "," << lon << "," << (second == 0 ? 1 : 0) << ",-777.0," << 46143.5 + second / 86400.0 << ",,\r\n";
  return second == points && plt.good();
}

// The GPS button's "Tracks...", its "Load track from file...", the chooser's type "Track
// Point File (*.plt)", day.plt and OK, on the large screen (the chooser's places are the
// large screen's), until the list shows the track "Day".
inline CScript& LoadLoopingTrack(CScript& script) {
  const TScreen& s = kLarge;
  constexpr int kTrackFileButton = 8;
  const TPlace typeList = s.P(206, 181), plotType = s.P(80, 211), dayFile = s.P(100, 92), chooserOk = s.P(71, 202);
  return script.Menu(kGpsButton, {0})
      .Titled("Tracks")
      .Menu(kTrackFileButton, {0})
      .DialogShown()
      .Tap(typeList)
      .Tap(plotType)
      .Tap(dayFile)
      .Tap(chooserOk)
      .DialogGone()
      .Shows("Day");
}

// A process's resident set in kB (VmRSS), 0 when it cannot be read.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// 0x00BBGGRR colours of the map as 0xRRGGBB.
constexpr uint32_t Rgb(uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF); }

// A program's environment: the test's own, with variables set and taken out, as
// "key=value" texts that execve takes.
class TEnvironment {
 public:
  TEnvironment() {
    for (char** variable = environ; *variable; ++variable) m_Variables.emplace_back(*variable);
  }
  void Set(const std::string& key, const std::string& value) {
    Unset(key);
    m_Variables.push_back(key + "=" + value);
  }
  void Unset(const std::string& key) {
    const std::string prefix = key + "=";
    m_Variables.erase(std::remove_if(m_Variables.begin(), m_Variables.end(),
                                     [&](const std::string& v) { return v.compare(0, prefix.size(), prefix) == 0; }),
                      m_Variables.end());
  }
  // Valid while this lives and is not changed; the last is null.
  std::vector<char*> Pointers() {
    std::vector<char*> pointers;
    for (std::string& variable : m_Variables) pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    return pointers;
  }

 private:
  std::vector<std::string> m_Variables;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Temp = std::make_unique<platform::testing::TempFolder>();
    m_Folder = m_Temp->path() + "/Program";
    ASSERT_EQ(mkdir(m_Folder.c_str(), 0755), 0);
    std::string error;
    ASSERT_TRUE(gnx::testing::LayOutProgramFolder(m_Folder, GNX_PROGRAM_BIN, {}, error)) << error;
    // The cases read the town's English texts, whatever the desktop's language.
    if (!MakesItsOwnTown()) MakeTown("en", true);
  }
  // A case that makes the town itself (in a language of its own) answers true.
  virtual bool MakesItsOwnTown() const { return false; }
  // The builder's town in the folder, in the language (ru, uk, en): the small grid town
  // the cases use, or the town scripts/run makes.
  void MakeTown(const std::string& language, bool grid) {
    const std::string command = std::string("'") + GNX_DEMOMAP_TOOL + "'" + (grid ? " --grid" : "") + " --language " +
                                language + " '" + m_Folder + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The town scripts/run makes, in the language, shown on the screen.
  void MakeTown(const std::string& language, int width, int height, int dpi) {
    UseScreen(width, height, dpi);
    MakeTown(language, false);
  }
  // The folder's screen, as platform.ini names it.
  void UseScreen(int width, int height, int dpi) {
    std::ofstream(m_Folder + "/platform.ini")
        << "ScreenWidth = " << width << "\nScreenHeight = " << height << "\nDpi = " << dpi << "\n";
  }

  // Starts the program with a script, headless or on an X display; its process id.
  // errors names a file for its standard error (empty: the test's own).
  pid_t Start(const std::string& script, const std::string& display = "", const std::string& errors = "") {
    const std::string path = m_Folder + "/script.txt";
    std::ofstream(path) << script;
    // Everything the child needs is made before the fork: a thread of the test's (a GPS
    // feeder's) may hold the allocator's lock at that moment, and the child then calls
    // nothing that allocates before it runs the program.
    TEnvironment environment;
    environment.Set("GNX_PROGRAM_DIR", m_Folder);
    environment.Set("GNX_TEST_SCRIPT", path);
    if (display.empty()) {
      environment.Set("GNX_DISPLAY_BACKEND", "headless");
      environment.Unset("DISPLAY");
    } else {
      // As a person's start: the program chooses X11 itself.
      environment.Set("GNX_DISPLAY_BACKEND", "auto");
      environment.Set("DISPLAY", display);
      environment.Set("GNX_INTERACTIVE", "1");
    }
    // A leak at the end aborts the program, so a case that waits for its exit goes red.
    environment.Set("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1");
    for (const std::string& key : m_Unset) environment.Unset(key);
    for (const auto& [key, value] : m_Environment) environment.Set(key, value);
    std::vector<char*> variables = environment.Pointers();
    const std::string program = std::string(GNX_PROGRAM_BIN) + "/QuorlanPDA";
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    const int error = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
      if (error >= 0) dup2(error, 2);
      execve(program.c_str(), arguments, variables.data());
      _exit(127);
    }
    if (error >= 0) close(error);
    m_Started.push_back(pid);
    return pid;
  }
  // Waits (real time) for a file of the script's (a shot or a texts record); false after
  // the limit. The script writes each beside its name and renames it, so a file that
  // is there is whole.
  static bool WaitFor(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (Exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Exists(path);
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

  // Where a map point of the town shows at the start on the default 480 x 640 screen:
  // the town's scaler fits the town into the map window, map point (0, 0) at pixel
  // (240, 318) and 5 map units to a pixel (the grid's crossings 80 pixels apart, where
  // the measuring case taps them).
  static int TownX(int32_t x) { return 240 + x / 5; }
  static int TownY(int32_t y) { return 318 - y / 5; }

  // What the builder adds to the town for the program's tools, as a fresh folder's
  // first picture shows it. The sample track in the track manager's pen (black, two
  // pixels) on every leg of the drive; each sample waypoint's name in
  // the waypoints' label red (colour 215) just to the lower right of its map point
  // (the waypoint manager's tools draw a waypoint as its label: the point has no
  // icon); and nothing of the road graph: the middle of a street segment away from
  // the drive and from the names (which give way to the track) keeps the street's own
  // colour (a graph drawn over the streets would put its passages there).
  static void CheckDemoContent(const TPicture& picture) {
    // A point of each leg clear of the town's labels; the line's pixels round either
    // way of a grid line, so a few pixels around the point are looked at.
    const struct {
      int32_t x, y;
    } legs[] = {{-600, -600}, {0, 100}, {700, 200}, {800, 400}};
    for (const auto& p : legs) {
      const int x = TownX(p.x), y = TownY(p.y);
      int black = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) black += picture.At(x + dx, y + dy) == 0x000000;
      EXPECT_GE(black, 4) << "the track at map point " << p.x << " " << p.y;
    }
    constexpr uint32_t kLabelRed = 0xD70000;
    for (const demomap::TSampleWaypoint& w : demomap::kSampleWaypoints) {
      const int x = TownX(w.x), y = TownY(w.y);
      int red = 0;
      for (int dy = 0; dy < 30; ++dy)
        for (int dx = 0; dx < 90; ++dx) red += picture.At(x + dx, y + dy) == kLabelRed;
      EXPECT_GT(red, 60) << "the waypoint's label at pixel " << x << " " << y;
    }
    const struct { int32_t x, y; } streets[] = {{-800, 400}, {-400, -400}, {600, 600}};
    for (const auto& p : streets)
      EXPECT_EQ(picture.At(TownX(p.x), TownY(p.y)), Rgb(demomap::kStreetPen))
          << "street at map point " << p.x << " " << p.y << ": the graph is hidden";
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

  // How far the pixels of colour within radius of the map window's centre (the work
  // area between the caption and the command bar) lie from it, on average; false when
  // there are none.
  static bool OffMapCentre(const TPicture& p, uint32_t colour, int radius, double& dx, double& dy) {
    const int bar = p.height / 12, cx = p.width / 2, cy = (bar + p.height - bar) / 2;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if (p.At(x, y) == colour) {
          sx += x - cx;
          sy += y - cy;
          ++n;
        }
    if (n == 0) return false;
    dx = sx / n;
    dy = sy / n;
    return true;
  }

  // GNX_E2E_KEEP names a folder that keeps the shots for a person to look at.
  void TearDown() override {
    // A case that stopped at a failed assertion leaves its program running, and the
    // program holds the test's output open: the whole run would wait for ctest's limit.
    for (const pid_t pid : m_Started)
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    if (const char* keep = std::getenv("GNX_E2E_KEEP"))
      std::system(("cp '" + m_Folder + "'/*.png '" + keep + "'/ 2>/dev/null").c_str());
  }

  std::unique_ptr<platform::testing::TempFolder> m_Temp;
  std::string m_Folder;
  std::vector<pid_t> m_Started;
  // Further variables of the program's environment (a case's devices and HOME).
  std::vector<std::pair<std::string, std::string>> m_Environment;
  // Variables the program is started without (the desktop's language of a case).
  std::vector<std::string> m_Unset;
};

}  // namespace gnx_e2e
