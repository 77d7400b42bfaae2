// Serial ports over pty pairs: one made here (the openpty calls), one from socat as an independent peer.
#include "platform/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/settings.h"
#include "platform/testing/temp_folder.h"

namespace {

// Two sentences, each ending in CR LF. The array also holds a terminating null, so the tests send
// and expect sizeof kNmea - 1 bytes.
constexpr char kNmea[] =
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";

// A pty pair; the slave's path is mapped as COM7.
class PtyPort : public ::testing::Test {
 protected:
  // The slave can be opened only after grantpt and unlockpt on the master. The setting comes last,
  // when the path is known to open.
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // ptsname returns a pointer to storage that a later call may overwrite, so the path is copied
    // into a string.
    path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);  // held like an open-pty pair holds it
    ASSERT_GE(slave_, 0);
    platform::SetSetting("COM7", path_);
  }
  void TearDown() override {
    platform::SetSetting("COM7", "");
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  void CloseFarEnd() {
    close(master_);
    // Marks the descriptor as closed, so TearDown doesn't close a number that may by then belong
    // to another file.
    master_ = -1;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// The settings the GPS reader applies to what it read.
void ApplyReaderSettings(HANDLE port, DWORD rate) {
  DCB dcb{};
  // Starts from the port's present state, so fields that aren't assigned below go back unchanged.
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.DCBlength = 28;
  dcb.BaudRate = rate;
  dcb.fBinary = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = 0;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(SetCommState(port, &dcb)) << strerror(errno);
}

// A failed open gives INVALID_HANDLE_VALUE with the reason in errno, which the tests compare. The
// caller closes a handle it gets.
HANDLE OpenCom(const char16_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, 0);
}

// Reads single bytes until want bytes came or a long bound passes.
std::string ReadBytes(HANDLE port, size_t want) {
  std::string got;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // A silent port makes ReadFile succeed with n at 0, so the loop simply asks again until the
  // three seconds are over. Only a failed read ends it early, and the caller then gets the bytes
  // collected so far.
  while (got.size() < want && std::chrono::steady_clock::now() < give_up) {
    char c = 0;
    DWORD n = 0;
    if (!ReadFile(port, &c, 1, &n, nullptr)) break;
    if (n == 1) got += c;
  }
  return got;
}

TEST_F(PtyPort, BytesArriveInOrderAndSilenceIsShort) {
  HANDLE port = OpenCom(u"COM7:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << strerror(errno);
  ApplyReaderSettings(port, 4800);
  ASSERT_EQ(write(master_, kNmea, sizeof kNmea - 1), static_cast<ssize_t>(sizeof kNmea - 1));
  EXPECT_EQ(ReadBytes(port, sizeof kNmea - 1), kNmea);

  // Nothing waits: TRUE, no byte, well inside a small bound (scheduling allows slack).
  char c = 0;
  // Starts at 99 so that the 0 checked below must have been written by ReadFile.
  DWORD n = 99;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ReadFile(port, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_TRUE(CloseHandle(port));
  EXPECT_FALSE(CloseHandle(port));
}

TEST_F(PtyPort, ReaderSettingsGiveRawEightNoneOne) {
  HANDLE port = OpenCom(u"com7:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ApplyReaderSettings(port, 9600);
  termios2 t{};
  ASSERT_EQ(ioctl(master_, TCGETS2, &t), 0);  // the master reads the slave's settings
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // No parity, one stop bit and no hardware flow control: each of these flags has to be off.
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);

  // Nine data bits are not a valid size, so the whole call must fail with EINVAL.
  dcb.ByteSize = 9;
  EXPECT_FALSE(SetCommState(port, &dcb));
  EXPECT_EQ(errno, EINVAL);
  CloseHandle(port);
}

TEST_F(PtyPort, EveryReceiverRateReadsBack) {
  HANDLE port = OpenCom(u"COM7:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Linux has no B constant for some of these, such as 14400 or 128000. termios2 carries the speed
  // as a plain number, so each rate can be compared exactly from the far end as well as through
  // GetCommState.
  for (DWORD rate : {1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 56000u, 57600u, 115200u, 128000u,
                     256000u}) {
    ApplyReaderSettings(port, rate);
    termios2 t{};
    ASSERT_EQ(ioctl(master_, TCGETS2, &t), 0);
    EXPECT_EQ(t.c_ospeed, rate);
    EXPECT_EQ(t.c_ispeed, rate);
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    EXPECT_EQ(dcb.BaudRate, rate);
  }
  CloseHandle(port);
}

TEST_F(PtyPort, VanishedDeviceFailsTheRead) {
  HANDLE port = OpenCom(u"COM7:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  close(slave_);  // only the port holds the slave now
  // Gives TearDown an open descriptor to close in place of the slave closed above.
  slave_ = open("/dev/null", O_RDONLY);
  CloseFarEnd();
  char c = 0;
  DWORD n = 0;
  // With the master closed the slave is hung up, and this must be a failure, not the success with
  // no bytes that a silent line gives.
  EXPECT_FALSE(ReadFile(port, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u);
  CloseHandle(port);
}

TEST_F(PtyPort, SecondOpenFailsUntilClosed) {
  HANDLE first = OpenCom(u"COM7:");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // Cleared first, so that EBUSY can only come from the second open.
  errno = 0;
  EXPECT_EQ(OpenCom(u"COM7:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(errno, EBUSY);
  CloseHandle(first);
  HANDLE again = OpenCom(u"COM7:");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST(SerialPortNames, OnlyMappedPortsOpen) {
  struct Case {
    const char16_t* name;
    int error;
  };
  platform::SetSetting("COM8", "/nonexistent/tty");
  // COM9: has the right form but no mapping, which gives ENODEV. COM8: is mapped to a path that
  // doesn't exist, which gives ENOENT. The others aren't COM, a digit and a colon, so they give
  // ENOTSUP; COM1 lacks only the colon.
  for (const Case& c : {Case{u"COM9:", ENODEV}, Case{u"COM8:", ENOENT}, Case{u"COM1", ENOTSUP},
                        Case{u"/dev/ttyS0", ENOTSUP}, Case{u"COMX:", ENOTSUP}, Case{u":", ENOTSUP}}) {
    errno = 0;
    EXPECT_EQ(OpenCom(c.name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errno, c.error);
  }
  platform::SetSetting("COM8", "");
  char c = 0;
  DWORD n = 5;
  EXPECT_FALSE(ReadFile(12345, &c, 1, &n, nullptr));
  // The count is reset from 5 to 0 even though the handle is not a port.
  EXPECT_EQ(n, 0u);
}

// socat makes the pair and stays the peer: its far end is fed from a pipe.
TEST(SerialPortSocat, ReadsWhatAnIndependentPeerSends) {
  if (system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
  platform::testing::TempFolder folder;
  const std::string link = folder.path() + "/gps";
  int feed[2];
  ASSERT_EQ(pipe(feed), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(feed[0], 0);
    // The child must drop its copy of the write end. Otherwise socat would itself hold its input
    // open and never see the end of it.
    close(feed[1]);
    const std::string pty = "pty,raw,echo=0,link=" + link;
    execlp("socat", "socat", "-u", "STDIN", pty.c_str(), static_cast<char*>(nullptr));
    // Reached only if execlp fails. _exit leaves without running the exit handlers and stream
    // flushes copied from the test process.
    _exit(127);
  }
  close(feed[0]);
  struct stat st{};
  // socat makes the link once it runs and tells no one: looked for again, at most half a
  // minute, however loaded the machine.
  for (int i = 0; i < 3000 && lstat(link.c_str(), &st) != 0; ++i) usleep(10000);
  // The wait above stops both on success and when its rounds run out, so one more look tells which
  // it was.
  ASSERT_EQ(lstat(link.c_str(), &st), 0) << "socat made no pty";

  platform::SetSetting("COM3", link);
  HANDLE port = OpenCom(u"COM3:");
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << strerror(errno);
  ApplyReaderSettings(port, 4800);
  ASSERT_EQ(write(feed[1], kNmea, sizeof kNmea - 1), static_cast<ssize_t>(sizeof kNmea - 1));
  EXPECT_EQ(ReadBytes(port, sizeof kNmea - 1), kNmea);

  close(feed[1]);  // socat sees the end of its input, exits and closes the master
  int status = 0;
  // Waits until socat has exited, so the master is surely closed before the read. An earlier read
  // could still find a merely silent line and succeed.
  waitpid(child, &status, 0);
  char c = 0;
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(port, &c, 1, &n, nullptr));
  CloseHandle(port);
  platform::SetSetting("COM3", "");
}

}  // namespace
