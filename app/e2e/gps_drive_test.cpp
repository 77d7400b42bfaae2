// The GPS in the running program: "COM1" is a pty whose master the test feeds with a
// drive, fix by fix, in step with the program's test script; the voice prompts go to an
// ALSA file PCM that HOME's .asoundrc defines, one numbered file per prompt.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "demomap/town_plan.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_node.h"
#include "overlay_ink.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "program_harness.h"
#include "screen_places.h"
#include "texts_file.h"

namespace gnx_e2e {
namespace {

// A drive file's fixes: each its lines from its GGA up to the next fix's GGA (its RMC,
// and the satellites' sentences where the receiver writes them), as a receiver sends
// them.
std::vector<std::string> ReadFixes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> fixes;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if ((line.size() > 6 && line.compare(3, 3, "GGA") == 0) || fixes.empty()) fixes.emplace_back();
    fixes.back() += line + "\r\n";
  }
  return fixes;
}

// Fixes of a car that stands where the drive's fix is, a second apart after it: the
// receiver says its speed is 0.0 while its positions scatter some 10 m east and west.
std::vector<std::string> StandingFixes(const std::string& fix, size_t count) {
  std::vector<std::string> fields;
  std::stringstream gga(fix.substr(0, fix.find('\r')));
  for (std::string field; std::getline(gga, field, ',');) fields.push_back(field);
  std::vector<std::string> standing;
  if (fields.size() < 6) return standing;
  const int second = std::stoi(fields[1].substr(0, 2)) * 3600 + std::stoi(fields[1].substr(2, 2)) * 60 +
                     std::stoi(fields[1].substr(4, 2));
  const double east = std::stod(fields[4]);  // dddmm.mmmm
  for (size_t i = 1; i <= count; ++i) {
    const int t = second + static_cast<int>(i);
    char time[16], longitude[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", t / 3600 % 24, t / 60 % 60, t % 60);
    std::snprintf(longitude, sizeof longitude, "%010.4f", east + (i % 2 ? 0.008 : -0.004));
    const std::string at = fields[2] + "," + fields[3] + "," + longitude + "," + fields[5];
    standing.push_back(NmeaSentence("GPGGA," + std::string(time) + "," + at + ",1,08,0.9,150.00,M,,M,,") +
                       NmeaSentence("GPRMC," + std::string(time) + ",A," + at + ",0.0,90.4,010526,,"));
  }
  return standing;
}

// A receiver on a pty, feeding a drive in step with the program. Fix i is written and,
// once the program has read it (the slave's input queue is empty again), announced by
// the file "fed-<i>" in the signal folder; the program's script waits for that file,
// then until its queue is idle, and answers with the screen shot "ack-<i>.png", upon
// which the next fix goes. Meanwhile the current fix is repeated, as a receiver keeps
// talking, so the reader's two-second silence rule never fires; the program drops a
// repeated fix. The first fix counts as read only when the program has read it twice:
// the start tool takes the first sentence for itself. After the last fix the feeder
// keeps repeating it until it is stopped.
// A fix counts as read however long the program takes to read it: a loaded machine
// slows the reader, and a fix that had to be read within some time, or be written
// again, would never count once reading it takes longer.
class CPtyFeeder {
 public:
  ~CPtyFeeder() {
    Stop();
    if (m_Master >= 0) close(m_Master);
    if (m_Slave >= 0) close(m_Slave);
  }
  // The slave's path, for GNX_COM1; empty when no pty could be had.
  std::string Open() {
    char name[128] = {};
    if (openpty(&m_Master, &m_Slave, name, nullptr, nullptr) != 0) return "";
    termios raw{};
    tcgetattr(m_Slave, &raw);
    cfmakeraw(&raw);  // no echo into a master nobody reads
    tcsetattr(m_Slave, TCSANOW, &raw);
    fcntl(m_Master, F_SETFD, FD_CLOEXEC);
    fcntl(m_Slave, F_SETFD, FD_CLOEXEC);
    fcntl(m_Master, F_SETFL, fcntl(m_Master, F_GETFL) | O_NONBLOCK);
    return name;
  }
  // answered, when given, is called (on the feeder's thread) with each fix's number
  // once the script has answered it.
  void Start(std::vector<std::string> fixes, const std::string& signals,
             std::function<void(size_t)> answered = nullptr) {
    m_Fixes = std::move(fixes);
    m_Signals = signals;
    m_OnAnswer = std::move(answered);
    m_Thread = std::thread([this] { Run(); });
  }
  void Stop() {
    m_Quit = true;
    if (m_Thread.joinable()) m_Thread.join();
  }
  // The script answers with a file of this ending ("ack-<i>" and it).
  void AnswerWith(const std::string& ending) { m_Answer = ending; }
  // How many fixes the script has answered.
  size_t Answered() const { return m_Answered; }
  // The program fed: once its process has ended, no answer will come, and the feeder
  // stops waiting for one.
  void Watch(pid_t program) { m_Program = program; }
  // The watched program has ended (it is left to be reaped by its starter).
  bool ProgramGone() const {
    const pid_t program = m_Program;
    if (program <= 0) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == program;
  }
  // Real time until the file exists (true), the program has ended or seconds passed.
  // The script's shots and texts are written beside and renamed: one that is there is
  // whole.
  bool WaitFor(const std::string& path, int seconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < until && !ProgramGone()) {
      found = Exists(path);
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return found || Exists(path);
  }

 private:
  // A pty hands the bytes written to its master over to the slave's queue on a kernel
  // worker, so right after a write the queue can still look empty though the program
  // has read nothing: the fix would count as read, and the script's shot could come
  // before the program took it. A poll of the slave waits for that hand-over first.
  int Unread() const {
    pollfd slave{m_Slave, POLLIN, 0};
    if (poll(&slave, 1, 0) < 0) return 1;
    int n = 0;
    return ioctl(m_Slave, FIONREAD, &n) == 0 ? n : 1;
  }
  // Writes the fix when the program has read all before it; true when written. A line
  // feed follows the fix: the reader reads it only after it has posted the fix, so once
  // nothing is unread the fix is in the program's queue (the fix's own last byte read
  // would leave the post still to come). The parser keeps a sentence until the next
  // "$", so that line feed ends the last sentence once more: the same fix again.
  bool Say(const std::string& fix) {
    if (Unread() > 0) return false;
    const std::string bytes = fix + "\n";
    return write(m_Master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void Run() {
    using namespace std::chrono;
    constexpr auto kRepeat = milliseconds(250);
    for (size_t i = 0; !m_Quit; i = std::min(i + 1, m_Fixes.size() - 1)) {
      const std::string& fix = m_Fixes[i];
      // Written and read (twice for the first fix).
      for (int reads = 0; reads < (i == 0 ? 2 : 1) && !m_Quit;) {
        if (ProgramGone()) return;
        if (!Say(fix)) {
          std::this_thread::sleep_for(milliseconds(5));
          continue;
        }
        while (!m_Quit && Unread() > 0 && !ProgramGone()) std::this_thread::sleep_for(milliseconds(2));
        if (ProgramGone()) return;
        if (!m_Quit) ++reads;
      }
      std::ofstream(m_Signals + "/fed-" + std::to_string(i));
      const std::string answer = m_Signals + "/ack-" + std::to_string(i) + m_Answer;
      auto said = steady_clock::now();
      while (!m_Quit && !Exists(answer) && !ProgramGone()) {
        std::this_thread::sleep_for(milliseconds(5));
        if (steady_clock::now() - said >= kRepeat && Say(fix)) said = steady_clock::now();
      }
      if (m_Quit || !Exists(answer)) break;
      if (m_OnAnswer && m_Answered == i) m_OnAnswer(i);
      m_Answered = i + 1;
    }
  }

  int m_Master = -1, m_Slave = -1;
  std::vector<std::string> m_Fixes;
  std::string m_Signals;
  std::function<void(size_t)> m_OnAnswer;
  std::string m_Answer = ".png";
  std::thread m_Thread;
  std::atomic<bool> m_Quit{false};
  std::atomic<size_t> m_Answered{0};
  std::atomic<pid_t> m_Program{0};
};

// A wave file's samples (its "data" chunk); empty when it has none.
std::string WaveData(const std::string& path) {
  const std::string bytes = ReadText(path);
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    for (int k = 0; k < 4; ++k) size |= uint32_t{static_cast<uint8_t>(bytes[at + 4 + k])} << (8 * k);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return "";
}

// The pixels of the colour inside the rectangle, and their bounding box.
struct TSpot {
  int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
TSpot Find(const TPicture& p, uint32_t colour, int left, int top, int right, int bottom) {
  TSpot s;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (p.At(x, y) == colour) {
        ++s.count;
        s.left = std::min(s.left, x);
        s.right = std::max(s.right, x);
        s.top = std::min(s.top, y);
        s.bottom = std::max(s.bottom, y);
      }
  return s;
}

// Where fix i of the guidance drive lies, in map units: the drive goes along its
// corners at its speed, a fix a second.
std::pair<double, double> DrivePoint(size_t i) {
  double along = static_cast<double>(i) * demomap::kGuidanceDriveSpeed / demomap::kMetresInUnit;
  for (size_t k = 1; k < std::size(demomap::kGuidanceDrive); ++k) {
    const auto a = demomap::Intersection(demomap::kGuidanceDrive[k - 1].column, demomap::kGuidanceDrive[k - 1].row);
    const auto b = demomap::Intersection(demomap::kGuidanceDrive[k].column, demomap::kGuidanceDrive[k].row);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (along <= length || k + 1 == std::size(demomap::kGuidanceDrive)) {
      const double t = std::min(1.0, along / length);
      return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
    along -= length;
  }
  return {0, 0};
}

int Differing(const TPicture& a, const TPicture& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// --- the receiver's sentences ---

// Field n of an NMEA sentence (0: its name), "" past its last.
std::string Field(const std::string& sentence, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) at = sentence.find(',', at + 1);
  if (at == std::string::npos) return "";
  const size_t start = n == 0 ? 0 : at + 1, end = sentence.find_first_of(",*\r\n", start);
  return sentence.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A fix as a receiver tells it: where, how fast (knots) and whither (degrees).
struct TReceiverFix {
  double latitude = 0, longitude = 0, knots = 0, course = 0;
  // The fix metres east and north of this one (a plane is exact over a few metres).
  TReceiverFix Moved(double east, double north) const {
    constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;
    TReceiverFix moved = *this;
    moved.latitude += north / kMetresPerDegree;
    moved.longitude += east / (kMetresPerDegree * std::cos(latitude * M_PI / 180.0));
    return moved;
  }
  // Metres east and north from this fix to other.
  std::pair<double, double> To(const TReceiverFix& other) const {
    constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;
    return {(other.longitude - longitude) * kMetresPerDegree * std::cos(latitude * M_PI / 180.0),
            (other.latitude - latitude) * kMetresPerDegree};
  }
};

// A drive file's fix (its GGA, then its RMC) as the receiver told it.
TReceiverFix ReadReceiverFix(const std::string& fix) {
  // "ddmm.mmmm" or "dddmm.mmmm": degrees, then minutes.
  const auto degrees = [](const std::string& field) {
    const double value = std::atof(field.c_str());
    const double whole = std::floor(value / 100);
    return whole + (value - whole * 100) / 60;
  };
  const std::string gga = fix.substr(0, fix.find('\n')), rmc = fix.substr(fix.find("RMC,") - 3);
  return {degrees(Field(gga, 2)), degrees(Field(gga, 4)), std::atof(Field(rmc, 7).c_str()),
          std::atof(Field(rmc, 8).c_str())};
}

// The fix's GGA and RMC at second of 1 June 2026 from 09:00.
std::string ReceiverSentences(const TReceiverFix& fix, int second) {
  // Degrees as NMEA writes them: whole degrees, then minutes to four decimals.
  const auto coordinate = [](double value, int digits) {
    const long long tenThousandths = std::llround(value * 60 * 10000);
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", digits, tenThousandths / 600000,
                  tenThousandths % 600000 / 10000, tenThousandths % 10000);
    return std::string(text);
  };
  char time[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.00", 9 + second / 3600, second / 60 % 60, second % 60);
  const std::string lat = coordinate(fix.latitude, 2) + ",N", lon = coordinate(fix.longitude, 3) + ",E";
  char motion[40];
  std::snprintf(motion, sizeof motion, "%.1f,%.1f", fix.knots, fix.course);
  return NmeaSentence("GPGGA," + std::string(time) + "," + lat + "," + lon + ",1,08,1.0,150.00,M,,M,,") +
         NmeaSentence("GPRMC," + std::string(time) + ",A," + lat + "," + lon + "," + motion + ",010626,,");
}

// The fixes whose box showed one distance where a later fix shows two: the finish's
// alone, the manoeuvre's missing (once the finish is the manoeuvre, the two read the
// same and stay one); "" when there are none. distances(i) gives fix i's strip texts.
std::string BoxWithoutItsDistance(size_t fixes, const std::function<std::vector<std::string>(size_t)>& distances) {
  std::string blank, single;
  for (size_t i = 0; i < fixes; ++i) {
    const std::vector<std::string> box = distances(i);
    if (box.size() == 1) single += std::to_string(i) + " (" + box[0] + ") ";
    if (box.size() < 2) continue;
    blank += single;
    single.clear();
  }
  return blank;
}

// In a process of its own, on the folder the program left: the routes of the town's
// "ROUTES" layer as "name [start];" in the layer's order, or what was missing.
std::string StoredRoutes(const std::string& folder) {
  int link[2];
  if (pipe(link) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(link[0]);
    setenv("GNX_PROGRAM_DIR", folder.c_str(), 1);
    platform::SetProgramFolder(folder);
    auto* client = new gnx::CClient;
    std::string report = "no kernel";
    if (client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) {
      gnx::CServer* server = client->GetServer();
      if (gnx::CLibrary* graph = server->GetLibrary(gnx::CString(u"GNXGraph.dll"))) graph->Connect();
      gnx::CClient::SetActiveDBProxy(server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
      gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
      gnx::CPackage* maps =
          map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
      auto* view = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
      gnx::CLayerView* routes = view ? view->FindLayer(demomap::kRoutesLayer, 0, true, false) : nullptr;
      report = "no routes layer";
      if (gnx::CLayer* layer = routes ? routes->GetLayer() : nullptr) {
        report.clear();
        for (uint32_t i = 0; i < layer->GetCount(); ++i) {
          auto* route = dynamic_cast<gnx::CRoute*>(layer->GetRecord(i));
          if (!route) continue;
          gnx::CString start;
          if (gnx::CTerminalRouteNode* node = route->GetTerminalNode(0)) node->GetInscription(start);
          report += platform::ToUtf8(route->GetName().GetBuffer()) + " [" + platform::ToUtf8(start.GetBuffer()) + "];";
        }
      }
      client->Disconnect();
    }
    const ssize_t wrote = write(link[1], report.data(), report.size());
    _exit(wrote == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(link[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = read(link[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(link[0]);
  waitpid(pid, nullptr, 0);
  return report;
}

class GpsDriveTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    m_Signals = m_Temp->path() + "/signals";
    m_Home = m_Temp->path() + "/home";
    m_Prompts = m_Temp->path() + "/prompts";
    for (const std::string& folder : {m_Signals, m_Home, m_Prompts}) ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string port = m_Feeder.Open();
    ASSERT_FALSE(port.empty()) << "no pty";
    // Every prompt the program plays lands whole in a file of its own: "prompt", then
    // "prompt.0001" and on, in play order.
    std::ofstream(m_Home + "/.asoundrc") << "pcm.prompts {\n  type file\n  slave.pcm null\n  file \"" << m_Prompts
                                         << "/prompt\"\n  format raw\n  truncate false\n}\n";
    m_Environment = {{"GNX_COM1", port}, {"HOME", m_Home}, {"GNX_SOUNDOUTPUT", "alsa"}, {"GNX_SOUNDDEVICE", "prompts"}};
  }
  void TearDown() override {
    m_Feeder.Stop();
    ProgramTest::TearDown();
  }

  // The user's way to a running receiver on "COM1" at 4800 (the start tool's defaults),
  // shot as the tool shows it, then back to the map. With recording, the recording
  // file's "..." first, "rec" typed as its name and OK: the receiver's sentences go to
  // "gpstraces/rec.nmea".
  std::string StartGps(const std::string& page, bool recording = false) const {
    const TScreen& s = kLarge;
    const TPlace recordingFile = s.P(226, 121), startButton = s.P(73, 223);
    CScript script;
    script.Started().Menu(kGpsButton, {3, 1}).Titled("Start GPS");
    if (recording) script.Tap(recordingFile).DialogShown().Type("REC").Line("tap_text OK\nwait_idle").DialogGone();
    return script.Shot(page).Tap(startButton).File(m_Signals + "/fed-0").Press(kMapButton).MapDrawn();
  }
  // The fixes of an NMEA file as gpsbabel reads them: the distinct fix times.
  std::set<std::string> GpsbabelFixTimes(const std::string& nmea) const {
    const std::string csv = m_Temp->path() + "/fixes.csv";
    std::set<std::string> times;
    if (std::system(("gpsbabel -t -i nmea -f '" + nmea + "' -o unicsv -F '" + csv + "'").c_str()) != 0) return times;
    std::istringstream rows(ReadText(csv));
    std::string row;
    std::getline(rows, row);  // the heading
    while (std::getline(rows, row)) times.insert(row.substr(row.find_last_of(',') + 1));
    return times;
  }
  // The drive's part of the script: every fix waited for and answered, the shots taken
  // after the fixes that name them. The answer is the screen's shot, or with byTexts
  // the texts drawn meanwhile (a file far quicker to write; the feeder is told so).
  std::string Drive(size_t fixes, const std::map<size_t, std::string>& shots, bool byTexts = false) const {
    std::string script;
    for (size_t i = 0; i < fixes; ++i) {
      script += "wait_file " + m_Signals + "/fed-" + std::to_string(i) + "\nwait_idle\n";
      if (const auto shot = shots.find(i); shot != shots.end()) script += "shot " + shot->second + "\n";
      script += (byTexts ? "texts " : "shot ") + m_Signals + "/ack-" + std::to_string(i) + (byTexts ? ".txt\n" : ".png\n");
    }
    return script;
  }
  // The program started with script fed the fixes, each answered with the texts drawn
  // for it and the prompts begun by then counted; once the last is answered (within
  // seconds) and then `after` has run, the program ends, having logged nothing.
  void DriveAnsweredByTexts(const std::string& script, const std::vector<std::string>& fixes, int seconds,
                            const std::function<void()>& after = nullptr) {
    m_Begun.assign(fixes.size(), 0);
    m_Feeder.AnswerWith(".txt");
    m_Feeder.Start(fixes, m_Signals, [this](size_t i) { m_Begun[i] = Prompts().size(); });
    const pid_t pid = Start(script);
    m_Feeder.Watch(pid);
    ASSERT_TRUE(m_Feeder.WaitFor(m_Signals + "/ack-" + std::to_string(fixes.size() - 1) + ".txt", seconds))
        << (m_Feeder.ProgramGone() ? "the program ended" : "no answer") << "; fixes answered: " << m_Feeder.Answered();
    if (after) after();
    kill(pid, SIGTERM);
    EXPECT_EQ(Exit(pid, 60), 0);
    m_Feeder.Stop();
    EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  }
  // The prompt files in play order.
  std::vector<std::string> Prompts() const {
    std::vector<std::string> files;
    if (Exists(m_Prompts + "/prompt")) files.push_back(m_Prompts + "/prompt");
    for (int n = 1;; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/prompt.%04d", n);
      if (!Exists(m_Prompts + name)) break;
      files.push_back(m_Prompts + name);
    }
    return files;
  }

  // The name of each wave the program may play in the town's language, by its samples.
  std::map<std::string, std::string> Waves() const {
    std::map<std::string, std::string> waves;
    const std::string folder = m_Folder + "/msg/" + m_Language + "/";
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0)
        waves[WaveData(folder + name)] = name.substr(0, name.size() - 4);
    }
    if (dir) closedir(dir);
    return waves;
  }

  // A prompt by its wave, with the fix after which it was heard.
  struct THeard {
    std::string name;
    size_t fix;
  };
  // Each prompt played, by its wave ("?" for one cut off or mixed with another), in
  // play order; said gets them as "name@fix ".
  std::vector<THeard> Heard(std::string& said) const {
    const std::map<std::string, std::string> waves = Waves();
    std::vector<THeard> heard;
    const std::vector<std::string> played = Prompts();
    for (size_t k = 0; k < played.size(); ++k) {
      const auto wave = waves.find(ReadText(played[k]));
      const size_t fix = static_cast<size_t>(std::upper_bound(m_Begun.begin(), m_Begun.end(), k) - m_Begun.begin());
      heard.push_back({wave == waves.end() ? "?" : wave->second, fix});
      said += heard.back().name + "@" + std::to_string(fix) + " ";
    }
    return heard;
  }

  // The prompts begun by the time each fix was answered (the feeder's thread writes
  // them; the fixture outlives it).
  std::vector<size_t> m_Begun;
  CPtyFeeder m_Feeder;
  std::string m_Signals, m_Home, m_Prompts;
  std::string m_Language = "en";
};

// The screen under guidance at 480 x 640 (192 dpi): the map above the status strip of
// 2 x 55 pixels; in the strip the manoeuvre's picture at (0, 2)-(80, 110) and the
// distance to it at (82, 42)-(260, 110), on the strip's grey.
constexpr int kStripTop = 640 - 110, kMapHeight = kStripTop;
constexpr uint32_t kStripGrey = 0xC0C0C0, kNavy = 0x000080, kCorridor = 0xFF8000, kMarker = 0xE01010;
constexpr uint32_t kArrowBlue = 0x1F4FA8, kLabelBlack = 0x000000;

// The user's guided drive through the program: the start tool starts the receiver on
// the pty, the route goes from the GPS position to a tap on the finish crossing, and
// the GPS menu's "Navigation" hands the screen to guidance, which guides the town's
// guidance drive (4 km at 108 km/h, fed faster than real time) to the finish.
TEST_F(GpsDriveTest, TheGuidanceDriveIsAnnouncedAndShownFromTheGpsStartToTheFinish) {
  const std::vector<std::string> fixes =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  ASSERT_GT(fixes.size(), 100u);
  const std::string page = m_Folder + "/drive-gps-page.png", route = m_Folder + "/drive-route.png",
                    before = m_Folder + "/drive-before-turn.png", after = m_Folder + "/drive-after-deviation.png",
                    finish = m_Folder + "/drive-finish.png", later = m_Folder + "/drive-later.png";
  // Fix 10 is on the first street, the route's left turn 1.3 km ahead; fix 45 is on the
  // middle column after the first deviation, the new route's right turn 250 m ahead.
  constexpr size_t kBeforeTurn = 10, kAfterDeviation = 45;
  // The route menu with a running receiver: "Start by GPS" second, "Finish on map"
  // third; the finish crossing (column 3, row 1) where the start shows it.
  const demomap::TIntersection end = demomap::Intersection(3, 1);
  const std::string script =
      StartGps(page, true) +
      CScript()
          .Menu(kRouteButton, {1})
          .Menu(kRouteButton, {2})
          .TapTown(end)
          .MapDrawn()
          .Shot(route)
          .Menu(kGpsButton, {0})
          .Text() +
      Drive(fixes.size(), {{kBeforeTurn, before}, {kAfterDeviation, after}, {fixes.size() - 1, finish}}) +
      // Nothing is to change after the finish: a while without a moment to wait for.
      CScript().Meanwhile(3000).Idle().Line("texts " + m_Folder + "/drive.txt").Shot(later).Text();
  m_Feeder.Start(fixes, m_Signals);
  const pid_t pid = Start(script);
  m_Feeder.Watch(pid);
  m_Feeder.Watch(pid);
  ASSERT_TRUE(m_Feeder.WaitFor(later, 240))
      << (m_Feeder.ProgramGone() ? "the program ended" : "no picture") << "; fixes answered: " << m_Feeder.Answered();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  m_Feeder.Stop();
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  // The route the user planned is stored; the routes guidance planned around the
  // deviations (their start "GPS point") are followed, not stored.
  EXPECT_EQ(StoredRoutes(m_Folder), "Start by GPS - Finish on map [Start by GPS];");

  // The prompts, each the whole of its wave (none cut off by the next) and in order:
  // guidance begins; the first route's left turn at the street's end; after turning off
  // it at the first crossing, off the route by the deviation setting (30 m) and the
  // route recalculated from where the car is (so no "back on the route" after it), then
  // the new route's right turn at the middle row; after going straight on there the
  // same two, then the right turn at the one-way row; after the U-turn there, driving
  // back against the route is a deviation too, and the route from there turns left at
  // the middle row and left again into the finish's side street; at the finish, the
  // arrival. Nothing comes after it.
  const std::string language = std::vector<std::string>{"ru", "uk", "en"}[demomap::kLanguage];
  const std::vector<std::string> expected = {
      "begin_navigation", "left_1000", "deviat_30", "recalc",    "right_300", "right_100", "right",
      "deviat_30",        "recalc",    "right_300", "right_100", "right",     "deviat_30", "recalc",
      "left_300",         "left_100",  "left",      "left_300",  "left_100",  "left",      "finish"};
  const std::vector<std::string> played = Prompts();
  std::string heard;
  std::map<std::string, std::string> waves;
  for (const std::string& file : played) {
    const std::string samples = ReadText(file);
    std::string name = "?";
    for (const std::string& wave : expected) {
      if (!waves.count(wave)) waves[wave] = WaveData(m_Folder + "/msg/" + language + "/" + wave + ".wav");
      if (!waves[wave].empty() && waves[wave] == samples) name = wave;
    }
    heard += name + "(" + std::to_string(samples.size()) + ") ";
  }
  std::string wanted;
  for (const std::string& wave : expected) wanted += wave + "(" + std::to_string(waves[wave].size()) + ") ";
  EXPECT_EQ(heard, wanted);

  TPicture ahead, turned, done, quiet;
  ASSERT_TRUE(ReadPng(before, ahead) && ReadPng(after, turned) && ReadPng(finish, done) &&
              ReadPng(later, quiet));
  // Every name guidance drew on its map (window 769) and in its strip (770) is the
  // English town's: no Cyrillic letter.
  int guidanceTexts = 0;
  for (const TLine& l : ReadLines(m_Folder + "/drive.txt")) {
    if (l.id != 769 && l.id != 770) continue;
    ++guidanceTexts;
    EXPECT_TRUE(std::none_of(l.text.begin(), l.text.end(), [](char16_t c) { return c >= 0x400 && c <= 0x4FF; }))
        << l.utf8;
  }
  EXPECT_GT(guidanceTexts, 0);
  // Guidance has the whole screen: no caption, no command bar; the strip's grey.
  for (const TPicture* p : {&ahead, &turned, &done}) {
    EXPECT_EQ(p->Count(0x10246A, 0, 40), 0) << "no caption";
    EXPECT_GT(Find(*p, kStripGrey, 0, kStripTop, 480, 640).count, 20000) << "the strip";
  }
  // Before the turn: the turn's picture, the distance, the vehicle's marker at (cx / 2,
  // cy - cy / 4) of the map, the corridor straight ahead of it.
  EXPECT_GT(Find(ahead, kArrowBlue, 0, kStripTop, 80, 640).count, 3000) << "the turn's picture";
  EXPECT_GT(Find(ahead, kNavy, 86, kStripTop + 46, 254, 636).count, 200) << "the distance";
  // The street ahead by its own name, centred above the distances: with the town's name
  // in front ("Yasnohirsk apple Lane") it would start left of x 180.
  const TSpot road = Find(ahead, kNavy, 90, kStripTop + 6, 470, kStripTop + 38);
  EXPECT_GT(road.count, 200) << "the street ahead";
  EXPECT_GT(road.left, 180) << "named without the town the car is in";
  const TSpot marker = Find(ahead, kMarker, 0, 0, 480, kMapHeight);
  EXPECT_GT(marker.count, 100) << "the marker";
  EXPECT_NEAR(marker.left + marker.right, 480, 2) << "at the map's middle";
  EXPECT_NEAR(marker.top, kMapHeight - kMapHeight / 4, 1) << "a quarter above the map's bottom";
  EXPECT_LT(Find(ahead, kCorridor, 270, 0, 480, kMapHeight).count, 50) << "the road ahead goes straight";
  // The street driven along lies under the route, which no name covers: the strip
  // names it. After the deviation the crossing ahead is named on the map at guidance's
  // close range, its ends far beyond the window. A name's black core ("Tsentralna" has
  // some 190 pixels) is several times a house number's.
  EXPECT_LT(Find(ahead, kLabelBlack, 0, 0, 480, kMapHeight).count, 150) << "no name over the route";
  const TSpot name = Find(turned, kLabelBlack, 0, 0, 480, kMapHeight);
  EXPECT_GT(name.count, 150) << "a street's name on the map";
  EXPECT_GT(name.right - name.left, 80) << "a name, not a house number";
  // After the deviation: the new route's manoeuvre, another picture, and its corridor
  // turning right ahead.
  EXPECT_GT(Find(turned, kArrowBlue, 0, kStripTop, 80, 640).count, 3000);
  EXPECT_GT(Differing(ahead, turned, 0, kStripTop, 80, 640), 1000) << "the other turn's picture";
  EXPECT_GT(Find(turned, kCorridor, 270, 0, 480, kMapHeight).count, 500) << "the new route turns right";
  // At the finish: no picture; the same screen seconds later (nothing recalculated).
  EXPECT_EQ(Find(done, kArrowBlue, 0, kStripTop, 80, 640).count, 0) << "no picture at the finish";
  EXPECT_EQ(Find(done, kNavy, 86, kStripTop + 46, 254, 636).count, 0) << "no distance left to the manoeuvre";
  EXPECT_EQ(Find(done, kNavy, 266, kStripTop + 46, 374, kStripTop + 74).count, 0) << "nor to the finish";
  EXPECT_EQ(Differing(done, quiet, 0, 0, 480, 640), 0) << "nothing changed after the finish";

  // An independent reader of NMEA: the drive file's fixes are the ones fed, and the
  // program recorded every one of them as it read them (repeats aside).
  const std::set<std::string> fed =
      GpsbabelFixTimes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  EXPECT_EQ(fed.size(), fixes.size());
  EXPECT_EQ(m_Feeder.Answered(), fixes.size());
  EXPECT_EQ(GpsbabelFixTimes(m_Folder + "/" + demomap::kTracesFolder + "/rec.nmea"), fed) << "the recording";
}

// Tracing in the running program: the receiver started from the start tool, the map
// zoomed in three times at its middle, and the guidance drive's first 70 fixes:
// east along the first row, then north up the middle column. The screen after each fix
// is the script's answer shot.
TEST_F(GpsDriveTest, WhileTracingTheMarkerFollowsEachFixAndTheMapRecentresOnlyAtItsMargin) {
  std::vector<std::string> fixes =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  ASSERT_GT(fixes.size(), 70u);
  fixes.resize(70);
  const std::string page = m_Folder + "/tracing-gps-page.png";
  // Three taps at the map's middle, each a tap of its own (not a double tap).
  CScript zoom;
  zoom.Press(kZoomInButton);
  for (int i = 0; i < 3; ++i) (i > 0 ? zoom.Apart() : zoom).Tap(kLarge.Middle()).MapDrawn();
  std::string script = StartGps(page) + zoom.Text();
  script += Drive(fixes.size(), {});
  m_Feeder.Start(fixes, m_Signals);
  const pid_t pid = Start(script);
  const std::string last = m_Signals + "/ack-" + std::to_string(fixes.size() - 1) + ".png";
  ASSERT_TRUE(m_Feeder.WaitFor(last, 200))
      << (m_Feeder.ProgramGone() ? "the program ended; " : "") << "fixes answered: " << m_Feeder.Answered();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  m_Feeder.Stop();
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The map window between the caption and the command bar; the marker's red, 131
  // pixels of its 24 x 24 picture.
  constexpr int kTop = 53, kBottom = 587, kMargin = (kBottom - kTop) / 32;
  std::vector<TSpot> markers(fixes.size());
  std::vector<TPicture> shots(fixes.size());
  for (size_t i = 1; i < fixes.size(); ++i) {
    ASSERT_TRUE(ReadPng(m_Signals + "/ack-" + std::to_string(i) + ".png", shots[i])) << i;
    markers[i] = Find(shots[i], kMarker, 0, kTop, 480, kBottom);
    ASSERT_EQ(markers[i].count, 131) << "one whole marker after fix " << i;
  }
  auto centre = [&](size_t i) {
    return std::pair<double, double>{(markers[i].left + markers[i].right) / 2.0, (markers[i].top + markers[i].bottom) / 2.0};
  };
  // The map's scale, from the first row (fixes 1 to 26 lie on it, 15 units apart).
  const double unitsPerPixel = 25 * 15.0 / (centre(26).first - centre(1).first);
  ASSERT_GT(unitsPerPixel, 0.5);
  ASSERT_LT(unitsPerPixel, 5.0);
  // The first fix after the zoom lay outside the view: the map centred on it.
  EXPECT_NEAR(centre(1).first, 240, 1.5);
  EXPECT_NEAR(centre(1).second, (kTop + kBottom) / 2.0, 1.5);
  size_t anchor = 1;
  int recentred = 0;
  for (size_t i = 2; i < fixes.size(); ++i) {
    SCOPED_TRACE("fix " + std::to_string(i));
    const auto [x, y] = DrivePoint(i);
    const auto [cx, cy] = centre(i);
    const auto [wx, wy] = centre(i - 1);
    // Where the fix maps with the view unchanged since the last centring.
    const auto [ax, ay] = DrivePoint(anchor);
    const double ex = centre(anchor).first + (x - ax) / unitsPerPixel, ey = centre(anchor).second - (y - ay) / unitsPerPixel;
    if (std::abs(cx - ex) + std::abs(cy - ey) > 10) {
      // The map moved under the marker: only when the fix came within the margin of
      // the view, and then it shows the fix in the middle.
      ++recentred;
      EXPECT_LE(ey - kTop, kMargin + 1) << "recentred at the margin only";
      EXPECT_NEAR(cx, 240, 1.5);
      EXPECT_NEAR(cy, (kTop + kBottom) / 2.0, 1.5);
      anchor = i;
      continue;
    }
    // Within 3 pixels: the scale is measured to a pixel in 176.
    EXPECT_NEAR(cx, ex, 3) << "the marker where the fix maps";
    EXPECT_NEAR(cy, ey, 3);
    EXPECT_GT(ey - kTop, kMargin - 1) << "outside the margin";
    // No redraw: nothing changed but the marker's old and new boxes; the old place
    // shows the map again.
    int outside = 0;
    for (int v = kTop; v < kBottom; ++v)
      for (int u = 0; u < 480; ++u) {
        if (shots[i].At(u, v) == shots[i - 1].At(u, v)) continue;
        const bool inOld = std::abs(u - wx) <= 12.5 && std::abs(v - wy) <= 12.5;
        const bool inNew = std::abs(u - cx) <= 12.5 && std::abs(v - cy) <= 12.5;
        outside += !inOld && !inNew;
      }
    EXPECT_EQ(outside, 0) << "pixels changed away from the marker";
  }
  EXPECT_EQ(recentred, 1) << "once, at the top margin of the middle column";
}

// --- the guided drive through the town scripts/run makes ---

// The town's drive: its points, and the fix at which it passes each (a fix a second
// at the drive's speed, as the builder plans it).
struct TTownDrive {
  const std::vector<demomap::TIntersection>& points = demomap::DemoTownPlan().drive;
  size_t FixAt(size_t k) const {
    double along = 0;
    for (size_t i = 1; i <= k; ++i)
      along += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return static_cast<size_t>(std::ceil(along / (demomap::kDemoDriveSpeed / demomap::kMetresInUnit)));
  }
  // Where the drive turns back on itself: the end of the dead end it drives up.
  size_t DeadEnd() const {
    for (size_t k = 1; k + 1 < points.size(); ++k)
      if (points[k - 1].x == points[k + 1].x && points[k - 1].y == points[k + 1].y) return k;
    return 0;
  }
  // The fixes at which the drive turns (its way bends by more than 30 degrees at a
  // point of it).
  std::vector<size_t> Turns() const {
    std::vector<size_t> turns;
    for (size_t k = 1; k + 1 < points.size(); ++k) {
      const double a = std::atan2(points[k].y - points[k - 1].y, points[k].x - points[k - 1].x);
      const double b = std::atan2(points[k + 1].y - points[k].y, points[k + 1].x - points[k].x);
      if (std::fabs(std::remainder(a - b, 2 * M_PI)) > M_PI / 6) turns.push_back(FixAt(k));
    }
    return turns;
  }
  // Where the one-way highway forks (its slip branch leaves to the right).
  size_t Fork() const {
    for (const demomap::TPlanStreet& s : demomap::DemoTownPlan().streets)
      if (s.oneWay && s.branchOf == 0)
        for (size_t k = 0; k < points.size(); ++k)
          if (points[k].x == s.points[1].x && points[k].y == s.points[1].y) return k;
    return 0;
  }
};

class TownGuidanceDriveTest : public GpsDriveTest {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  void SetUp() override {
    GpsDriveTest::SetUp();
    if (HasFatalFailure()) return;
    // The town scripts/run makes, in the test's own program folder.
    const std::string make = std::string("'") + GNX_DEMOMAP_TOOL + "' --language en '" + m_Folder + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  // Where a map point of the town shows at the start on the 480 x 640 screen: the
  // town's scaler fits its 3000 map units across the map window's 480 pixels, map
  // point (0, 0) at the window's middle.
  static TPlace TownPlace(demomap::TIntersection p) { return {240 + p.x * 4 / 25, 318 - p.y * 4 / 25}; }
};

// The user's guided drive on the town a person is shown: the receiver started, the
// route planned from the GPS position to a tap on the drive's destination (the
// square's southern corner), guidance started, and the town's drive (22 minutes, every
// second's GGA, RMC, GSA and GSV) replayed fix by fix. Each prompt is heard whole, in
// the drive's order: turns left and right, the fork's "take right", the U-turn up the
// dead end (off the route: the deviation, the recalculation, back on the route), the
// arrival, and nothing after it. At 480 x 640 only: the drive's 1,300 fixes are each
// waited for and answered, minutes under the sanitizers for one screen.
TEST_F(TownGuidanceDriveTest, TheTownsDriveIsGuidedThroughEveryManoeuvreToTheSquare) {
  const std::vector<std::string> fixes = ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" +
                                                   demomap::kGuidanceDriveFile);
  const TTownDrive drive;
  ASSERT_GT(fixes.size(), 600u) << "ten minutes at least";
  // The dead end's lane: its root on the ring, its end, the root again; the fork.
  const size_t entry = drive.FixAt(drive.DeadEnd() - 2), deadEnd = drive.FixAt(drive.DeadEnd()),
               out = drive.FixAt(drive.DeadEnd() + 2), fork = drive.FixAt(drive.Fork());
  ASSERT_GT(drive.DeadEnd(), 2u);
  ASSERT_GT(fork, out);
  const std::string page = m_Folder + "/town-drive-gps-page.png", route = m_Folder + "/town-drive-route.png",
                    uTurn = m_Folder + "/town-drive-dead-end.png", atFork = m_Folder + "/town-drive-fork.png",
                    finish = m_Folder + "/town-drive-finish.png", later = m_Folder + "/town-drive-later.png";
  // The route menu with a running receiver: "Start by GPS" second, "Finish on map" third.
  const std::string script = StartGps(page) +
                             CScript()
                                 .Menu(kRouteButton, {1})
                                 .Menu(kRouteButton, {2})
                                 .Tap(TownPlace(drive.points.back()))
                                 .MapDrawn()
                                 .Shot(route)
                                 .Menu(kGpsButton, {0})
                                 .Text() +
                             Drive(fixes.size(), {{deadEnd, uTurn}, {fork - 2, atFork}, {fixes.size() - 1, finish}},
                                   true) +
                             // Nothing is to change after the finish: a while without a moment to wait for.
                             CScript().Meanwhile(3000).Idle().Shot(later).Text();
  m_Begun.assign(fixes.size(), 0);
  m_Feeder.AnswerWith(".txt");
  m_Feeder.Start(fixes, m_Signals, [this](size_t i) { m_Begun[i] = Prompts().size(); });
  const pid_t pid = Start(script);
  m_Feeder.Watch(pid);
  // Within the case's limit (app/CMakeLists.txt), so that a drive that stops says where.
  ASSERT_TRUE(m_Feeder.WaitFor(later, 480))
      << (m_Feeder.ProgramGone() ? "the program ended" : "no picture") << "; fixes answered: " << m_Feeder.Answered();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  m_Feeder.Stop();
  EXPECT_EQ(m_Feeder.Answered(), fixes.size());
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
  EXPECT_EQ(StoredRoutes(m_Folder), "Start by GPS - Finish on map [Start by GPS];");

  // Each prompt by its wave, whole, with the fix after which it was heard.
  std::string said;
  const std::vector<THeard> heard = Heard(said);
  SCOPED_TRACE(said);
  ASSERT_FALSE(heard.empty());
  for (const THeard& h : heard) EXPECT_NE(h.name, "?") << "a prompt cut off or mixed with another";
  EXPECT_EQ(heard.front().name, "begin_navigation");
  EXPECT_EQ(heard.back().name, "finish") << "nothing after the arrival";
  EXPECT_GE(heard.back().fix, fixes.size() - 10) << "at the drive's end";
  // The first prompt of a kind (its name's start) heard from fix from on.
  auto first = [&](const std::string& kind, size_t from) {
    size_t k = 0;
    while (k < heard.size() && (heard[k].fix < from || heard[k].name.rfind(kind, 0) != 0)) ++k;
    return k;
  };
  // Up the dead end, against the only way on: told, and planned round with a turn back
  // (no route without one, no question whether to stop).
  const size_t deviation = first("deviat_", entry);
  ASSERT_LT(deviation + 1, heard.size());
  EXPECT_LE(heard[deviation].fix, deadEnd) << "on the way up";
  EXPECT_EQ(heard[deviation + 1].name, "recalc");
  EXPECT_LE(heard[deviation + 1].fix, deadEnd);
  // The events among the turns: guidance begins and arrives once; each departure is
  // heard once, and answered by a new route or by the return to the route it left; a
  // new route starts where the car is, so "back on the route" never follows
  // "recalculated".
  std::vector<THeard> events;
  for (const THeard& h : heard)
    if (h.name.find("left") == std::string::npos && h.name.find("right") == std::string::npos) events.push_back(h);
  size_t begun = 0, finished = 0;
  for (size_t k = 0; k < events.size(); ++k) {
    SCOPED_TRACE("event " + events[k].name + "@" + std::to_string(events[k].fix));
    begun += events[k].name == "begin_navigation";
    finished += events[k].name == "finish";
    if (k == 0) continue;
    const std::string& before = events[k - 1].name;
    if (events[k].name.rfind("deviat_", 0) == 0) {
      EXPECT_NE(before.rfind("deviat_", 0), 0u) << "a departure said twice";
    }
    if (events[k].name == "we_on_route") { EXPECT_NE(before, "recalc") << "back on a route just planned from the car"; }
  }
  EXPECT_EQ(begun, 1u);
  EXPECT_EQ(finished, 1u);
  // A new route sets off the way the car goes: one left within 20 s of its "recalculated"
  // was left where the drive turns off it, at a turn of the drive between the two (a
  // prompt is heard a fix or two after its moment).
  const std::vector<size_t> turns = drive.Turns();
  for (size_t k = 1; k < events.size(); ++k) {
    if (events[k].name.rfind("deviat_", 0) != 0) continue;
    size_t r = k;
    while (r > 0 && events[r - 1].name != "recalc") --r;
    if (r == 0 || events[k].fix >= events[r - 1].fix + 20) continue;
    const size_t planned = events[r - 1].fix, left = events[k].fix;
    const bool turned =
        std::any_of(turns.begin(), turns.end(), [&](size_t t) { return t + 2 >= planned && t <= left + 2; });
    EXPECT_TRUE(turned) << "the route planned at fix " << planned << " left at fix " << left
                        << " with the car driving straight on";
  }
  TPicture tip;
  ASSERT_TRUE(ReadPng(uTurn, tip));
  EXPECT_LT(Find(tip, kNavy, 43, 168, 436, 208).count, 100) << "no message box at the dead end";
  // The turns in the drive's order: right before the dead end, the fork's "take
  // right" after it, counted down to it with the last just before it, then left.
  const size_t right = first("right", 0), takeRight = first("take_right", out);
  ASSERT_LT(right, heard.size());
  EXPECT_LT(heard[right].fix, entry);
  ASSERT_LT(takeRight, heard.size());
  size_t atTheFork = takeRight;
  while (atTheFork < heard.size() && heard[atTheFork].name != "take_right") ++atTheFork;
  ASSERT_LT(atTheFork, heard.size());
  EXPECT_LE(heard[atTheFork].fix, fork + 1);
  EXPECT_GE(heard[atTheFork].fix + 15, fork);
  EXPECT_LT(first("left", fork), heard.size()) << "a left turn after the fork";
  EXPECT_EQ(first("take_right", fork + 2), heard.size()) << "the fork's prompt once past it, never again";
  // The box shows the manoeuvre's distance after every fix up to the finish: also
  // right after a turn, where the follower kept the edge left behind at its end.
  EXPECT_EQ(
      BoxWithoutItsDistance(fixes.size(),
                            [&](size_t i) { return StripDistances(m_Signals + "/ack-" + std::to_string(i) + ".txt"); }),
      "");

  TPicture done, quiet;
  ASSERT_TRUE(ReadPng(finish, done) && ReadPng(later, quiet));
  EXPECT_EQ(Find(done, kArrowBlue, 0, kStripTop, 80, 640).count, 0) << "no picture at the finish";
  EXPECT_EQ(Differing(done, quiet, 0, 0, 480, 640), 0) << "nothing changed after the finish";
}

// A route that follows the drive's own path: the drive taken up from the ring road
// past its last side street before the north-western avenue, the finish tapped on
// ring 3 past the dead end. The shortest route goes the drive's way (in on the
// avenue, round ring 3), so the one departure is the U-turn's up the dead end, and
// its new route leads back down it and on to the finish. Each prompt is heard in
// order and only once: guidance begun, the turns counted down, the departure and
// its recalculation (never "back on the route" after it), the new route's turn and
// the arrival. At the finish the receiver falls silent (the engine off): guidance ends
// without the alarm of a receiver lost on the way, and the map is back.
TEST_F(TownGuidanceDriveTest, AStretchOnItsOwnRouteHearsNoDepartureButTheUTurns) {
  const std::vector<std::string> all =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  const TTownDrive drive;
  // From between the ring road's side street and the avenue to past the finish.
  constexpr size_t kFromPoint = 13, kFinishPoint = 30;
  const size_t from = drive.FixAt(kFromPoint) - 3, to = drive.FixAt(kFinishPoint + 1);
  ASSERT_GT(drive.DeadEnd(), kFromPoint);
  ASSERT_LT(drive.DeadEnd() + 2, kFinishPoint);
  ASSERT_LT(to, all.size());
  const std::vector<std::string> fixes(all.begin() + static_cast<std::ptrdiff_t>(from),
                                       all.begin() + static_cast<std::ptrdiff_t>(to));
  const size_t deadEnd = drive.FixAt(drive.DeadEnd()) - from;
  const std::string page = m_Folder + "/stretch-gps-page.png", route = m_Folder + "/stretch-route.png",
                    uTurn = m_Folder + "/stretch-dead-end.png", finish = m_Folder + "/stretch-finish.png";
  // After the last fix a key nobody takes (shift) marks the moment from which the map's next
  // drawing counts; the shot says it passed, and only then the receiver falls silent.
  const std::string marked = m_Signals + "/marked.png", silent = m_Folder + "/stretch-silent.png",
                    silentTexts = m_Signals + "/silent.txt";
  const std::string script = StartGps(page) +
                             CScript()
                                 .Menu(kRouteButton, {1})
                                 .Menu(kRouteButton, {2})
                                 .Tap(TownPlace(drive.points[kFinishPoint]))
                                 .MapDrawn()
                                 .Shot(route)
                                 .Menu(kGpsButton, {0})
                                 .Text() +
                             Drive(fixes.size(), {{deadEnd, uTurn}, {fixes.size() - 1, finish}}, true) +
                             CScript().Key(16).Shot(marked).MapDrawn().Line("texts " + silentTexts).Shot(silent).Text();
  bool ended = false;
  ASSERT_NO_FATAL_FAILURE(DriveAnsweredByTexts(script, fixes, 150, [&] {
    if (!m_Feeder.WaitFor(marked, 60)) return;
    m_Feeder.Stop();
    ended = WaitFor(silent, 60);
  }));
  ASSERT_TRUE(ended) << "the map back after the receiver fell silent";
  TPicture back;
  ASSERT_TRUE(ReadPng(silent, back));
  EXPECT_GT(back.Count(0x10246A, 0, 40), 0) << "the caption: navigation ended";
  const std::string drawn = ReadText(silentTexts);
  EXPECT_EQ(drawn.find("GPS data"), std::string::npos) << "no alarm: " << drawn;

  std::string said;
  const std::vector<THeard> heard = Heard(said);
  SCOPED_TRACE(said);
  // Each prompt, in play order, with the drive's point it is heard before (a prompt is
  // heard a fix or two after its moment): the right turn in on the avenue, the left
  // onto ring 3, the departure up the dead end and its new route, back down and left
  // onto ring 3 again, the arrival.
  const size_t turnIn = 19, ontoRing = 21, end = drive.DeadEnd(), backOnRing = drive.DeadEnd() + 2;
  const std::vector<size_t> turns = drive.Turns();
  for (const size_t turn : {turnIn, ontoRing, backOnRing})
    ASSERT_NE(std::find(turns.begin(), turns.end(), drive.FixAt(turn)), turns.end())
        << "the drive turns at point " << turn;
  const struct {
    const char* name;
    size_t before;
  } kExpected[] = {
      {"begin_navigation", kFromPoint},
      {"right_300", turnIn},
      {"right_100", turnIn},
      {"right", turnIn},
      {"left_300", ontoRing},
      {"left_100", ontoRing},
      {"left", ontoRing},
      {"deviat_30", end},
      {"recalc", end},
      {"left_100", backOnRing},
      {"left", backOnRing},
      {"finish", kFinishPoint + 1},
  };
  ASSERT_EQ(heard.size(), std::size(kExpected));
  for (size_t k = 0; k < heard.size(); ++k) {
    EXPECT_EQ(heard[k].name, kExpected[k].name) << "prompt " << k;
    EXPECT_LE(heard[k].fix, drive.FixAt(kExpected[k].before) - from + 2) << kExpected[k].name;
  }
  // The departure is told once the car is up the lane, not before it leaves the ring.
  const size_t root = drive.FixAt(drive.DeadEnd() - 2) - from;
  EXPECT_GT(heard[7].fix, root);
  EXPECT_GE(heard.back().fix + 10, drive.FixAt(kFinishPoint) - from) << "at the finish";
  TPicture tip;
  ASSERT_TRUE(ReadPng(uTurn, tip));
  EXPECT_LT(Find(tip, kNavy, 43, 168, 436, 208).count, 100) << "no message box at the dead end";
  EXPECT_GT(Find(tip, kArrowBlue, 0, kStripTop, 80, 640).count, 0) << "the way back shown at the dead end";
}

// The resident set of a drive's program after its first minute of fixes and after
// its last fix, each taken once the program has answered that fix.
struct TDriveMemory {
  long minuteKb = 0, endKb = 0;
  long GrowthKb() const { return endKb - minuteKb; }
};

// The whole town drive, fix by fix, in a program of its own: with guidance to the
// square (the route planned from the GPS position, guidance started) or only tracing.
// The sanitizer's quarantine holds what the program frees and grows by itself, so the
// program runs without it here: what is measured is the program's own memory.
class DriveMemoryTest : public TownGuidanceDriveTest {
 protected:
  // seconds bounds the wait for the drive's last answer, within the case's limit.
  TDriveMemory Drive(bool guidance, const std::string& name, int seconds) {
    CPtyFeeder feeder;
    const std::string port = feeder.Open();
    std::string signals = m_Temp->path() + "/signals-" + name;
    TDriveMemory memory;
    if (port.empty() || mkdir(signals.c_str(), 0755) != 0) return memory;
    m_Environment = {{"GNX_COM1", port},
                     {"HOME", m_Home},
                     {"GNX_SOUNDOUTPUT", "alsa"},
                     {"GNX_SOUNDDEVICE", "prompts"},
                     {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1:quarantine_size_mb=0"}};
    const std::vector<std::string> fixes =
        ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
    const TTownDrive drive;
    std::swap(signals, m_Signals);
    std::string script = StartGps(m_Folder + "/" + name + "-gps-page.png");
    if (guidance)
      script += CScript()
                    .Menu(kRouteButton, {1})
                    .Menu(kRouteButton, {2})
                    .Tap(TownPlace(drive.points.back()))
                    .MapDrawn()
                    .Menu(kGpsButton, {0})
                    .Text();
    script += GpsDriveTest::Drive(fixes.size(), {}, true);
    std::swap(signals, m_Signals);
    feeder.AnswerWith(".txt");
    std::atomic<pid_t> program{0};
    constexpr size_t kMinute = 60;
    feeder.Start(fixes, signals, [&](size_t i) {
      if (i == kMinute) memory.minuteKb = ResidentKb(program);
      if (i + 1 == fixes.size()) memory.endKb = ResidentKb(program);
    });
    program = Start(script);
    feeder.Watch(program);
    const bool done = feeder.WaitFor(signals + "/ack-" + std::to_string(fixes.size() - 1) + ".txt", seconds);
    const bool gone = feeder.ProgramGone();
    kill(program, SIGTERM);
    EXPECT_EQ(Exit(program, 60), 0) << name;
    feeder.Stop();
    EXPECT_TRUE(done) << name << (gone ? ": the program ended" : "") << ": fixes answered: " << feeder.Answered();
    return memory;
  }
};

// A driver's drive keeps the program's memory flat: guided to the square through the
// town's whole drive (its U-turn's deviation and recalculations too), the program
// ends within 8 MB of its resident set after the first minute, as the same drive only
// traced does. The two drives are cases of their own: each is minutes long.
void ExpectFlat(const TDriveMemory& memory, const char* name) {
  std::printf("resident set after the first minute and at the end of the drive, %s: %ld kB -> %ld kB (%+ld kB)\n", name,
              memory.minuteKb, memory.endKb, memory.GrowthKb());
  ::testing::Test::RecordProperty(std::string(name) + "_growth_kb", std::to_string(memory.GrowthKb()));
  ASSERT_GT(memory.minuteKb, 0) << name;
  EXPECT_LE(memory.GrowthKb(), 8 * 1024) << name;
}

TEST_F(DriveMemoryTest, GuidanceThroughTheWholeDriveKeepsTheResidentSetFlat) {
  ExpectFlat(Drive(true, "guided", 480), "guided");
}

TEST_F(DriveMemoryTest, TracingTheWholeDriveKeepsTheResidentSetFlat) {
  ExpectFlat(Drive(false, "traced", 300), "traced");
}

// --- the guidance screen in each language, at both screen sizes ---

struct TGuidanceScreen {
  const char* language;    // ru, uk, en
  const char* startTitle;  // the GPS start tool's title in the language
  TScreen screen;
};

void PrintTo(const TGuidanceScreen& c, std::ostream* os) { *os << c.language << "-" << c.screen.name; }

// The town scripts/run makes, in the case's language, on the case's screen: guidance
// begun on the town's drive and a stretch of its fixes, enough for the screen to show
// the first manoeuvre ahead.
class GuidanceScreenTest : public GpsDriveTest, public ::testing::WithParamInterface<TGuidanceScreen> {
 protected:
  bool MakesItsOwnTown() const override { return true; }
  void SetUp() override {
    GpsDriveTest::SetUp();
    if (HasFatalFailure()) return;
    const TScreen& s = GetParam().screen;
    m_Language = GetParam().language;
    MakeTown(GetParam().language, s.width, s.height, s.dpi);
  }
  // The user's way into guidance on the case's screen: the receiver started from its
  // tool (its page shot to startShot when one is named), the route from the GPS
  // position to a tap on finish, guidance started.
  std::string IntoGuidance(demomap::TIntersection finish, const std::string& startShot = "") const {
    const TGuidanceScreen& c = GetParam();
    CScript script(c.screen);
    script.Started().Menu(kGpsButton, {3, 1}).Titled(c.startTitle);
    if (!startShot.empty()) script.Shot(startShot);
    return script.Tap(StartGpsButton(c.screen))
        .File(m_Signals + "/fed-0")
        .Press(kMapButton)
        .MapDrawn()
        .Menu(kRouteButton, {1})
        .Menu(kRouteButton, {2})
        .Tap(c.screen.DemoTown(finish))
        .MapDrawn()
        .Menu(kGpsButton, {0})
        .Text();
  }
};

// The user's way into guidance on the town a person is shown: the receiver started
// from its tool, the route from the GPS position to a tap on the drive's destination,
// guidance started, and the drive's first fixes fed, then a few of the car standing.
// The whole screen is guidance's: the map shows the streets around the car by name; the
// strip shows the manoeuvre's picture and its distance, the street ahead whole or
// shortened to end in "…", and the receiver's speed, 0.0 while the car stands (never
// the speed its scattered positions would give).
TEST_P(GuidanceScreenTest, TheScreenShowsTheManoeuvreTheStreetAheadAndTheStreetsByName) {
  const TGuidanceScreen& c = GetParam();
  const TScreen& s = c.screen;
  std::vector<std::string> fixes =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  constexpr size_t kDriven = 30, kStanding = 4, kFixes = kDriven + kStanding;
  ASSERT_GT(fixes.size(), kDriven);
  fixes.resize(kDriven);
  for (const std::string& fix : StandingFixes(fixes.back(), kStanding)) fixes.push_back(fix);
  ASSERT_EQ(fixes.size(), kFixes);
  const TTownDrive drive;
  const std::string guided = m_Folder + "/guidance-" + c.language + "-" + s.name + ".png";
  const std::string texts = m_Signals + "/ack-" + std::to_string(kFixes - 1) + ".txt";
  const std::string script =
      IntoGuidance(drive.points.back(), m_Folder + "/guidance-start-" + c.language + "-" + s.name + ".png");
  m_Feeder.AnswerWith(".txt");
  m_Feeder.Start(fixes, m_Signals);
  const pid_t pid = Start(script + Drive(kFixes - 1, {}, true) + "wait_file " + m_Signals + "/fed-" +
                          std::to_string(kFixes - 1) + "\nwait_idle\nshot " + guided + "\ntexts " + texts + "\n");
  ASSERT_TRUE(WaitFor(texts, 200)) << "fixes answered: " << m_Feeder.Answered();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  m_Feeder.Stop();
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  TPicture p;
  ASSERT_TRUE(ReadPng(guided, p));
  ASSERT_EQ(p.width, s.width);
  // The strip of 55 (96-dpi) pixels under the map: the picture's column of 40, the
  // road's row of 20 right of it, under it the manoeuvre's distance in the left six
  // tenths of what the bar graph (50 wide, at the right) leaves.
  const int stripTop = s.height - s.S(55), left = s.S(41), barLeft = s.width - s.S(50);
  const int distanceRight = left + (barLeft - left) * 6 / 10;
  const int pixels = s.dpi * s.dpi / (96 * 96);  // a 96-dpi pixel's pixels
  EXPECT_EQ(p.Count(0x10246A, 0, s.S(20)), 0) << "no caption";
  EXPECT_GT(Find(p, kStripGrey, 0, stripTop, s.width, s.height).count, 5000 * pixels) << "the strip";
  EXPECT_GT(Find(p, kArrowBlue, 0, stripTop, s.S(40), s.height).count, 750 * pixels) << "the manoeuvre's picture";
  EXPECT_GT(Find(p, kNavy, left + s.S(2), stripTop + s.S(23), distanceRight - s.S(2), s.height - s.S(2)).count,
            50 * pixels)
      << "its distance";
  EXPECT_GT(Find(p, kNavy, left + s.S(2), stripTop + s.S(2), s.width - s.S(2), stripTop + s.S(19)).count, 50 * pixels)
      << "the street ahead";
  // Street names on the map: a name's width of the labels' black, smoothed into the
  // ground at the letters' edges; the map's other dark greys (the railway, the frames
  // of the icons, the house numbers) are not names.
  TSpot names;
  for (int y = 0; y < stripTop; ++y)
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = p.At(x, y);
      if (v == Rgb(demomap::kRailwayPen) || v == 0x202020 || (v >> 16) >= 0x40 || (v >> 8 & 0xFF) >= 0x40 ||
          (v & 0xFF) >= 0x40)
        continue;
      ++names.count;
      names.left = std::min(names.left, x);
      names.right = std::max(names.right, x);
    }
  EXPECT_GT(names.count, 50 * pixels) << "a street's name on the map";
  EXPECT_GT(names.right - names.left, s.S(40)) << "a name, not a house number";
  // The car is on a highway whose name would lie along the route ahead: the names give
  // way to the route and the car, so the corridor shows in one piece from the car to
  // the map's top, and the marker whole at a quarter above the map's bottom.
  const int mapHeight = stripTop;
  EXPECT_EQ(Pieces(p, kCorridor, 0, mapHeight, s.S(2)), 1) << "the route ahead in one piece";
  EXPECT_GT(Find(p, kCorridor, 0, 0, s.width, s.S(10)).count, 0) << "up to the map's top";
  const TSpot marker = Find(p, kMarker, 0, 0, s.width, mapHeight);
  EXPECT_GT(marker.count, 25 * pixels) << "the marker";
  EXPECT_NEAR(marker.top, mapHeight - mapHeight / 4, 1) << "where the car stands";

  // The texts as drawn: on the map (window 769) the name of a street of the town; in
  // the strip (770) first the street ahead, whole or shortened to end in "…", the
  // settlement's name perhaps in front; no text of the screen cut.
  const int language = static_cast<int>(std::string("ru uk en").find(c.language) / 3);
  std::vector<std::string> streets, settlements;
  for (const demomap::TPlanStreet& street : demomap::DemoTownPlan().streets)
    streets.push_back(platform::ToUtf8(demomap::LanguagePart(street.name, language).c_str()));
  for (const demomap::TPlanSettlement& place : demomap::DemoTownPlan().settlements)
    settlements.push_back(platform::ToUtf8(demomap::LanguagePart(place.name, language).c_str()));
  auto isStreet = [&](const std::string& text) {
    return std::find(streets.begin(), streets.end(), text) != streets.end();
  };
  // "Street" or "Settlement Street", or the start of either before "…".
  auto isStreetAhead = [&](const std::string& text) {
    const std::string ellipsis = "\u2026";
    const bool shortened = text.size() > ellipsis.size() && text.ends_with(ellipsis);
    const std::string stem = shortened ? text.substr(0, text.size() - ellipsis.size()) : text;
    for (const std::string& street : streets) {
      std::vector<std::string> forms = {street};
      for (const std::string& place : settlements) forms.push_back(place + " " + street);
      for (const std::string& form : forms)
        if (shortened ? form.rfind(stem, 0) == 0 && stem.size() < form.size() : form == stem) return true;
    }
    return false;
  };
  std::string mapNames, road, speed;
  for (const TLine& l : ReadLines(texts)) {
    SCOPED_TRACE(l.kind + " " + l.window_class + " " + std::to_string(l.id) + " " + l.utf8);
    EXPECT_NE(l.kind, "cut") << "a text cut";
    if (l.kind != "drawn" && l.kind != "cut") continue;
    const std::string& text = l.utf8;
    if (l.id == 769 && isStreet(text)) mapNames += text + "; ";
    if (l.id == 770 && road.empty()) road = text;
    if (l.id == 770 && text.find('/') != std::string::npos) speed = text;
  }
  EXPECT_FALSE(mapNames.empty()) << "a street named on the map";
  EXPECT_TRUE(isStreetAhead(road)) << road;
  const char* kmPerHour = language == 0 ? "км/ч" : language == 1 ? "км/год" : "km/h";
  EXPECT_EQ(speed, std::string("0.0 ") + kmPerHour) << "the receiver's speed of the car standing";
}

// A case's name: its language and its screen ("ruLarge").
std::string CaseName(const ::testing::TestParamInfo<TGuidanceScreen>& info) {
  return std::string(info.param.language) + (info.param.screen.width == 480 ? "Large" : "Small");
}

INSTANTIATE_TEST_SUITE_P(
    EachLanguageBothScreens, GuidanceScreenTest,
    ::testing::Values(TGuidanceScreen{"ru", "Пуск GPS", kLarge}, TGuidanceScreen{"uk", "Пуск GPS", kLarge},
                      TGuidanceScreen{"en", "Start GPS", kLarge}, TGuidanceScreen{"ru", "Пуск GPS", kSmall},
                      TGuidanceScreen{"uk", "Пуск GPS", kSmall}, TGuidanceScreen{"en", "Start GPS", kSmall}),
    CaseName);

// --- a car standing at a light ---

// Where a receiver puts a car standing at a light, metres along its way and to its
// left: 5 to 15 m off, every way, some past the crossing 12 m ahead.
constexpr struct {
  double along, left;
} kLightJitter[] = {{14, 3},  {-6, 8},    {13, -5}, {2, -12}, {-9, -9},  {12, 6},   {5, 0},
                    {-14, 2}, {8, 10},    {11, -8}, {0, 15},  {-4, -13}, {13.5, 1}, {-10, 5},
                    {6, -7},  {12.5, -6}, {9, 9},   {-3, -6}, {14, -4},  {-12, -8}};

class LightStopTest : public GuidanceScreenTest {};

// The town's drive taken up on the ring road and guided to a finish on ring 3 along
// its own way: right in on the avenue, left onto ring 3. At the light 12 m before the
// right turn the car stands 90 seconds, the receiver at 0 km/h and its fixes thrown 5
// to 15 m about, past the crossing too: guidance says nothing, the box keeps the
// manoeuvre and its distance, nothing counts as leaving the route. Driving on, each
// turn's prompts are heard once, and the box shows its distance after every fix.
TEST_P(LightStopTest, ACarStandingAtALightBeforeItsTurnHearsNothingAndTheBoxHolds) {
  const TGuidanceScreen& c = GetParam();
  const TScreen& s = c.screen;
  const std::vector<std::string> all =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  const TTownDrive drive;
  constexpr size_t kTurnIn = 19, kOntoRing = 21, kFinishPoint = 30, kStanding = 90;
  constexpr double kBefore = 12;
  // Fix i of the drive lies i times its speed along it.
  double stopAlong = -kBefore;
  for (size_t k = 1; k <= kTurnIn; ++k)
    stopAlong += std::hypot(drive.points[k].x - drive.points[k - 1].x, drive.points[k].y - drive.points[k - 1].y) *
                 demomap::kMetresInUnit;
  // From 360 m short of it (its turn's "in 300 m" ahead) to past the left onto ring 3.
  const size_t last = static_cast<size_t>(stopAlong / demomap::kDemoDriveSpeed);  // the last fix short of it
  const size_t from = last - 45, to = drive.FixAt(kOntoRing) + 4;
  ASSERT_LT(last + 1, to);
  ASSERT_LT(to, all.size());
  std::vector<TReceiverFix> way;
  for (size_t i = from; i < to; ++i) way.push_back(ReadReceiverFix(all[i]));
  // The stop line: on from the last fix short of it, the way the car came there.
  const TReceiverFix& came = way[last - from];
  const auto [east, north] = way[last - 1 - from].To(came);
  const double ue = east / std::hypot(east, north), un = north / std::hypot(east, north);
  const double rest = stopAlong - static_cast<double>(last) * demomap::kDemoDriveSpeed;
  TReceiverFix stop = came.Moved(ue * rest, un * rest);
  stop.knots = 0;
  std::vector<std::string> fixes;
  int second = 0;
  for (size_t i = from; i <= last; ++i) fixes.push_back(ReceiverSentences(way[i - from], second++));
  // Arrived: two fixes at the line, then the receiver's scatter.
  const size_t standFrom = fixes.size();
  for (size_t k = 0; k < kStanding; ++k) {
    const auto& j = kLightJitter[k % std::size(kLightJitter)];
    const double along = k < 2 ? 0 : j.along, left = k < 2 ? 0 : j.left;
    fixes.push_back(ReceiverSentences(stop.Moved(ue * along - un * left, un * along + ue * left), second++));
  }
  const size_t standTo = fixes.size();
  for (size_t i = last + 1; i < to; ++i) fixes.push_back(ReceiverSentences(way[i - from], second++));

  const std::string name = std::string(c.language) + "-" + s.name;
  const std::string early = m_Folder + "/light-standing-" + name + ".png",
                    late = m_Folder + "/light-still-standing-" + name + ".png";
  ASSERT_NO_FATAL_FAILURE(
      DriveAnsweredByTexts(IntoGuidance(drive.points[kFinishPoint]) +
                               Drive(fixes.size(), {{standFrom + 4, early}, {standTo - 1, late}}, true),
                           fixes, 400));

  // The prompts in order, each once; none begun while the car stands (one asked on
  // the way up may begin at the stand's first fixes).
  std::string said;
  const std::vector<THeard> heard = Heard(said);
  SCOPED_TRACE(said);
  std::vector<std::string> names;
  for (const THeard& h : heard) {
    names.push_back(h.name);
    EXPECT_FALSE(h.fix > standFrom + 3 && h.fix < standTo) << h.name << " while standing";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"begin_navigation", "right_300", "right_100", "right", "left_300",
                                             "left_100", "left"}));
  // The box after every fix it was drawn for: the manoeuvre's distance and the
  // finish's (one text once the finish is the manoeuvre); while standing, the same as
  // when the car stopped.
  const auto distances = [&](size_t i) { return StripDistances(m_Signals + "/ack-" + std::to_string(i) + ".txt"); };
  const std::vector<std::string> stood = distances(standFrom + 2);
  ASSERT_EQ(stood.size(), 2u);
  EXPECT_EQ(BoxWithoutItsDistance(fixes.size(), distances), "");
  for (size_t i = standFrom + 2; i < standTo; ++i) EXPECT_EQ(distances(i), stood) << "standing, fix " << i;
  // Early and late in the stand: the turn's picture, pixel for pixel, and its distance
  // (redrawn over itself, its letters' edges darken: the texts above say it is the
  // same).
  TPicture a, b;
  ASSERT_TRUE(ReadPng(early, a) && ReadPng(late, b));
  const int stripTop = s.height - s.S(55), left = s.S(41), barLeft = s.width - s.S(50);
  const int distanceRight = left + (barLeft - left) * 6 / 10;
  const int pixels = s.dpi * s.dpi / (96 * 96);
  EXPECT_GT(Find(a, kArrowBlue, 0, stripTop, s.S(40), s.height).count, 750 * pixels) << "the turn's picture";
  EXPECT_GT(Find(a, kNavy, left + s.S(2), stripTop + s.S(23), distanceRight - s.S(2), s.height - s.S(2)).count,
            50 * pixels)
      << "its distance";
  EXPECT_EQ(Differing(a, b, 0, stripTop, s.S(40), s.height), 0) << "the picture held";
  EXPECT_GT(Find(b, kNavy, left + s.S(2), stripTop + s.S(23), distanceRight - s.S(2), s.height - s.S(2)).count,
            50 * pixels)
      << "its distance still";
}

INSTANTIATE_TEST_SUITE_P(EachLanguageEachScreen, LightStopTest,
                         ::testing::Values(TGuidanceScreen{"ru", "Пуск GPS", kLarge},
                                           TGuidanceScreen{"uk", "Пуск GPS", kSmall},
                                           TGuidanceScreen{"en", "Start GPS", kSmall}),
                         CaseName);

// --- the satellite view of a receiver of four systems ---

// A fix of the town's drive with the satellites a receiver of GPS, GLONASS, Galileo and
// BeiDou reports: each system's solution, then each talker's group; the signals change
// by the second, so each fix's list is a new one. As some receivers do, the GPS talker
// carries the GLONASS satellites, in its solution too, and the BeiDou group comes
// twice, under its signal ID and then again without it and without ratios.
std::string FourSystemsFix(const std::string& fix, int second) {
  std::string kept;
  std::istringstream lines(fix);
  for (std::string line; std::getline(lines, line);)
    if (line.find("GSV,") == std::string::npos && line.find("GSA,") == std::string::npos) kept += line + "\n";
  // place: where its satellites stand, a number of the group's own (the operands of a
  // sum are made in no set order); signal: the ID after the last block, or none;
  // ratios: whether the blocks give their signal-to-noise ratios.
  const auto group = [&](const char* talker, std::vector<int> numbers, int place, const char* signal = "",
                         bool ratios = true) {
    std::string out;
    const size_t messages = (numbers.size() + 3) / 4;
    for (size_t m = 0; m < messages; ++m) {
      char body[160];
      int at = std::snprintf(body, sizeof body, "%sGSV,%zu,%zu,%02zu", talker, messages, m + 1, numbers.size());
      for (size_t i = m * 4; i < std::min(numbers.size(), m * 4 + 4); ++i) {
        at += std::snprintf(body + at, sizeof body - static_cast<size_t>(at), ",%02d,%02d,%03d,", numbers[i],
                            15 + (static_cast<int>(i) * 23 + place * 11) % 70,
                            (static_cast<int>(i) * 97 + place * 41) % 360);
        if (ratios)
          at += std::snprintf(body + at, sizeof body - static_cast<size_t>(at), "%02d",
                              30 + (second + static_cast<int>(i)) % 15);
      }
      std::snprintf(body + at, sizeof body - static_cast<size_t>(at), "%s", signal);
      out += NmeaSentence(body);
    }
    return out;
  };
  return kept + NmeaSentence("GPGSA,A,3,02,05,13,15,65,72,75,,,,,,1.5,0.9,1.2") +
         NmeaSentence("GAGSA,A,3,04,,,,,,,,,,,,1.5,0.9,1.2") + NmeaSentence("GBGSA,A,3,13,,,,,,,,,,,,1.5,0.9,1.2") +
         group("GP", {2, 5, 13, 15, 65, 72, 75, 80}, 1) + group("GA", {4, 11}, 2) +
         group("GB", {1, 13, 20, 33}, 3, ",1") + group("GB", {1, 13, 20, 33}, 3, "", false);
}

// The satellite page as the texts record names it: its window class and id.
constexpr char kSatellitePageClass[] = "GNX:4";
constexpr int kSatellitePageId = 3;

// The used satellites' bars are blue, the others' grey.
constexpr uint32_t kUsedBar = 0x0000C0, kUnusedBar = 0x808080;

// The bars in the band of the picture: runs of columns in which a bar's blue or grey
// shows (a value's white digits inside a bar leave its column a bar's); of one colour
// alone when one is given.
int BarsIn(const TPicture& p, int left, int top, int right, int bottom, uint32_t colour = 0) {
  int bars = 0;
  bool inBar = false;
  for (int x = left; x < right; ++x) {
    bool bar = false;
    for (int y = top; y < bottom && !bar; ++y) {
      const uint32_t at = p.At(x, y);
      bar = colour ? at == colour : at == kUsedBar || at == kUnusedBar;
    }
    bars += bar && !inBar;
    inBar = bar;
  }
  return bars;
}

// The GPS start tool's satellite page, the receiver on the pty sending the satellites
// of four systems: every satellite on the sky plot and under a bar of its own (twelve
// to a row), each by its system's letter and number; no bar for an empty channel, no
// label cut. The page opened after the first fix's satellites came shows them, and
// that fix's course, at once; the next fix's list replaces them.
class SatelliteViewTest : public GuidanceScreenTest {};

TEST_P(SatelliteViewTest, EverySystemsSatellitesAreShownEachWithItsOwnBarFromThePagesOpening) {
  const TGuidanceScreen& c = GetParam();
  const TScreen& s = c.screen;
  std::vector<std::string> fixes =
      ReadFixes(m_Folder + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
  ASSERT_GT(fixes.size(), 2u);
  fixes.resize(2);
  const TReceiverFix first = ReadReceiverFix(fixes[0]);
  for (size_t i = 0; i < fixes.size(); ++i) fixes[i] = FourSystemsFix(fixes[i], static_cast<int>(i));
  const int language = static_cast<int>(std::string("ru uk en").find(c.language) / 3);
  const std::string tab =
      std::vector<std::string>{"Спутники", "Супутники", "Satellites"}[static_cast<size_t>(language)];
  const std::string name = std::string(c.language) + "-" + s.name;
  const std::string opened = m_Folder + "/satellites-open-" + name + ".png",
                    sky = m_Folder + "/satellites-" + name + ".png";
  const std::string atOpening = m_Signals + "/ack-0.txt", texts = m_Signals + "/ack-1.txt";
  // The first fix read (its satellites with it) before the page is opened.
  CScript script(s);
  script.Started()
      .Menu(kGpsButton, {3, 1})
      .Titled(c.startTitle)
      .Tap(StartGpsButton(s))
      .File(m_Signals + "/fed-0")
      .Line("tap_text " + tab + "\nwait_idle")
      .Shot(opened)
      .Line("texts " + atOpening)
      .File(m_Signals + "/fed-1")
      .Shot(sky)
      .Line("texts " + texts);
  m_Feeder.AnswerWith(".txt");
  m_Feeder.Start(fixes, m_Signals);
  const pid_t pid = Start(script.Text());
  m_Feeder.Watch(pid);
  ASSERT_TRUE(m_Feeder.WaitFor(texts, 200)) << "fixes answered: " << m_Feeder.Answered();
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  m_Feeder.Stop();
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";

  // The page's labels as a texts file has them, each with how often it was drawn; none
  // for anything else, none cut. The other texts drawn go to others.
  const std::set<std::string> expected = {"G02", "G05", "G13", "G15", "R65", "R72", "R75",
                                          "R80", "E04", "E11", "C01", "C13", "C20", "C33"};
  const auto pageLabels = [&](const std::string& file, std::set<std::string>& others) {
    std::map<std::string, int> labels;
    for (const TLine& l : ReadLines(file)) {
      if (l.window_class != kSatellitePageClass || l.id != kSatellitePageId) continue;
      const std::string& text = l.utf8;
      SCOPED_TRACE(l.kind + " " + text);
      EXPECT_NE(l.kind, "cut") << "a label cut";
      if (l.kind != "drawn" && l.kind != "cut") continue;
      if (text.size() == 3 && std::isupper(static_cast<unsigned char>(text[0]))) {
        ++labels[text];
      } else {
        EXPECT_NE(text, "00") << "a bar for an empty channel";
        others.insert(text);
      }
    }
    for (const auto& [label, count] : labels) EXPECT_TRUE(expected.count(label)) << label << " is no satellite in view";
    return labels;
  };
  // Opened: the first fix's satellites, its course on the dial.
  std::set<std::string> openedTexts, laterTexts;
  std::map<std::string, int> labels = pageLabels(atOpening, openedTexts);
  for (const std::string& label : expected) EXPECT_GT(labels[label], 0) << label << " drawn as the page opened";
  char course[32];
  std::snprintf(course, sizeof course, "%.1f\u00B0", first.course);
  EXPECT_TRUE(openedTexts.count(course)) << "the first fix's course, " << course;
  // The second fix's list: each label drawn anew.
  labels = pageLabels(texts, laterTexts);
  for (const std::string& label : expected) EXPECT_EQ(labels[label], 1) << label << " drawn";

  // The shots: in the bar area (its light ground) a bar for each satellite, twelve in
  // the upper row and two in the lower, each used one's blue (GPS's four, GLONASS's
  // three from the GPS talker, E04, and C13 through its group sent again) and the
  // others' grey.
  for (const std::string& shot : {opened, sky}) {
    SCOPED_TRACE(shot);
    TPicture p;
    ASSERT_TRUE(ReadPng(shot, p));
    const TSpot area = Find(p, 0xF7F3E7, 0, s.height / 2, s.width, s.BarTop());
    ASSERT_GT(area.count, 0) << "the bar area";
    const int middle = (area.top + area.bottom) / 2;
    EXPECT_EQ(BarsIn(p, area.left, area.top, area.right, middle), 12) << "the upper row";
    EXPECT_EQ(BarsIn(p, area.left, middle, area.right, area.bottom), 2) << "the lower row";
    EXPECT_EQ(BarsIn(p, area.left, area.top, area.right, middle, kUsedBar) +
                  BarsIn(p, area.left, middle, area.right, area.bottom, kUsedBar),
              9)
        << "the used satellites' bars";
    EXPECT_EQ(BarsIn(p, area.left, area.top, area.right, middle, kUnusedBar) +
                  BarsIn(p, area.left, middle, area.right, area.bottom, kUnusedBar),
              5)
        << "the others' bars";
    EXPECT_GT(Find(p, kUsedBar, area.left, area.top, area.right, area.bottom).count, s.S(4) * s.S(4) * 6)
        << "the used satellites' bars";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachLanguageBothScreens, SatelliteViewTest,
    ::testing::Values(TGuidanceScreen{"ru", "Пуск GPS", kLarge}, TGuidanceScreen{"uk", "Пуск GPS", kLarge},
                      TGuidanceScreen{"en", "Start GPS", kLarge}, TGuidanceScreen{"ru", "Пуск GPS", kSmall},
                      TGuidanceScreen{"uk", "Пуск GPS", kSmall}, TGuidanceScreen{"en", "Start GPS", kSmall}),
    [](const ::testing::TestParamInfo<TGuidanceScreen>& info) {
      return std::string(info.param.language) + (info.param.screen.width == 480 ? "Large" : "Small");
    });

}  // namespace
}  // namespace gnx_e2e
