// Ports over termios: open, line state, bounded reads, close.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/handles.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "port_line.h"

namespace platform {
namespace {

// Holds the descriptor of one open device. The handle table and running calls share it through
// shared_ptr, so the descriptor closes only when the last of them lets go.
class Port : public HandleObject {
 public:
  explicit Port(int fd) : HandleObject(HandleKind::kPort), fd_(fd) {}
  ~Port() override {
    // Has to come before close, because the ioctl needs a descriptor that is still open.
    ioctl(fd_, TIOCNXCL);  // the next opener of the device starts unlocked
    close(fd_);            // drops the flock with the last descriptor
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// "COMn:" -> "COMn"; empty when name is no port name.
std::string PortKey(const std::u16string& name) {
  // The shortest accepted name is "COM1:" with five characters, so "COM:" fails here.
  if (name.size() < 5 || name.back() != u':') return {};
  std::string key = "COM";
  for (size_t i = 0; i < 3; ++i) {
    const char16_t c = name[i];
    // Folds ASCII letters only, so "com3:" and "COM3:" give the same key.
    const char16_t upper = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    if (upper != key[i]) return {};
  }
  // Stops before the colon: "COM12:" has six characters, so i takes 3 and 4 and appends "12".
  // Leading zeros stay, which makes "COM01" a different key from "COM1".
  for (size_t i = 3; i + 1 < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return {};
    key += static_cast<char>(name[i]);
  }
  return key;
}

// Opens path as the only user of the device: the descriptor's flock keeps out other
// openers that play by the same rule (root included), TIOCEXCL keeps out everyone
// else who is not root.
int OpenExclusive(const std::string& path) {
  // O_NONBLOCK keeps open from waiting for a carrier and later lets read return EAGAIN instead of
  // blocking. O_NOCTTY keeps the device from becoming the controlling terminal, and O_CLOEXEC
  // keeps an executed program from inheriting the descriptor and with it the flock.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (!isatty(fd)) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = ENOTTY;
    return -1;
  }
  // LOCK_NB makes a device in use fail at once instead of waiting. If only TIOCEXCL fails, the
  // close below gives the flock back too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    const int error = (errno == EWOULDBLOCK) ? EBUSY : errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::shared_ptr<Port> FindPort(HANDLE handle) {
  auto port = LookupAs<Port>(handle, HandleKind::kPort);
  // The callers return failure without touching errno, so it has to be set here.
  if (!port) errno = EBADF;
  return port;
}

}  // namespace
}  // namespace platform

HANDLE CreateFileW(LPCWSTR name, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) {
  const std::string key = name ? platform::PortKey(name) : std::string();
  if (key.empty()) {
    errno = ENOTSUP;  // files are the system layer's business
    return INVALID_HANDLE_VALUE;
  }
  // The settings map the port key to a device path; a key without a path counts as a missing
  // device.
  const std::string path = platform::GetSetting(key);
  if (path.empty()) {
    errno = ENODEV;
    return INVALID_HANDLE_VALUE;
  }
  const int fd = platform::OpenExclusive(path);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return platform::RegisterHandle(std::make_shared<platform::Port>(fd));
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD to_read, DWORD* read, void* overlapped) {
  // Cleared before any check, so the early returns below, successful or not, report zero bytes.
  if (read) *read = 0;
  auto port = platform::FindPort(handle);
  if (!port) return FALSE;
  if (overlapped || (!buffer && to_read)) {
    errno = EINVAL;
    return FALSE;
  }
  if (to_read == 0) return TRUE;
  pollfd p{port->fd(), POLLIN, 0};
  // Bounds the wait for the first byte. A timeout is a success with zero bytes, which callers must
  // tell from a failure by the return value.
  const int ready = poll(&p, 1, platform::kPortReadWaitMs);
  if (ready < 0) return errno == EINTR ? TRUE : FALSE;
  if (ready == 0) return TRUE;  // silence
  // Testing POLLIN rather than POLLHUP lets bytes that arrived before a hang-up still be read.
  if (!(p.revents & POLLIN)) {  // hang-up or error with nothing left to read
    errno = EIO;
    return FALSE;
  }
  // Takes what is there, possibly less than to_read, without waiting for the rest. The :: is
  // needed because the parameter read hides the function.
  const ssize_t n = ::read(port->fd(), buffer, to_read);
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? TRUE : FALSE;
  if (n == 0) {  // readable yet empty: the line was hung up
    errno = EIO;
    return FALSE;
  }
  if (read) *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL GetCommState(HANDLE handle, LPDCB dcb) {
  auto port = platform::FindPort(handle);
  if (!port) return FALSE;
  if (!dcb) {
    errno = EINVAL;
    return FALSE;
  }
  platform::port_line::LineState line;
  if (!platform::port_line::Get(port->fd(), &line)) return FALSE;
  bool dtr = false, rts = false;
  platform::port_line::GetModemLines(port->fd(), &dtr, &rts);
  *dcb = DCB{};
  dcb->DCBlength = sizeof(DCB);
  dcb->BaudRate = line.rate;
  dcb->fBinary = 1;
  dcb->fParity = line.parity != NOPARITY;
  dcb->fOutxCtsFlow = line.rts_cts;
  dcb->fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb->fTXContinueOnXoff = 1;
  dcb->fOutX = line.xon_out;
  dcb->fInX = line.xon_in;
  // Under hardware flow control RTS follows the receive buffer, so its momentary level says
  // nothing about the setting and handshake is reported instead.
  dcb->fRtsControl = line.rts_cts ? RTS_CONTROL_HANDSHAKE : (rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE);
  dcb->ByteSize = static_cast<BYTE>(line.byte_size);
  dcb->Parity = static_cast<BYTE>(line.parity);
  dcb->StopBits = line.two_stop_bits ? TWOSTOPBITS : ONESTOPBIT;
  dcb->XonChar = line.xon_char;
  dcb->XoffChar = line.xoff_char;
  dcb->EofChar = line.eof_char;
  return TRUE;
}

BOOL SetCommState(HANDLE handle, LPDCB dcb) {
  auto port = platform::FindPort(handle);
  if (!port) return FALSE;
  // One and a half stop bits and DSR or DTR handshakes have no termios form.
  if (!dcb || dcb->BaudRate == 0 || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
      dcb->StopBits == ONE5STOPBITS || dcb->StopBits > TWOSTOPBITS || dcb->fOutxDsrFlow ||
      dcb->fDtrControl == DTR_CONTROL_HANDSHAKE || dcb->fRtsControl == RTS_CONTROL_TOGGLE) {
    errno = EINVAL;
    return FALSE;
  }
  platform::port_line::LineState line;
  line.rate = dcb->BaudRate;
  line.byte_size = dcb->ByteSize;
  line.parity = dcb->Parity;
  line.two_stop_bits = dcb->StopBits == TWOSTOPBITS;
  // LineState has one switch for both directions, so asking for either CTS or RTS handshaking
  // turns on both.
  line.rts_cts = dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE;
  line.xon_out = dcb->fOutX;
  line.xon_in = dcb->fInX;
  // A zero character means "not given" and keeps LineState's default, 0x11 here and 0x13 for XOFF.
  line.xon_char = dcb->XonChar ? dcb->XonChar : line.xon_char;
  line.xoff_char = dcb->XoffChar ? dcb->XoffChar : line.xoff_char;
  const int fd = port->fd();
  if (!platform::port_line::Set(fd, line)) return FALSE;
  if (!platform::port_line::SetDtr(fd, dcb->fDtrControl == DTR_CONTROL_ENABLE)) return FALSE;
  // With handshaking on, the driver moves RTS itself, so it is left alone here.
  if (!line.rts_cts && !platform::port_line::SetRts(fd, dcb->fRtsControl == RTS_CONTROL_ENABLE)) return FALSE;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  using platform::HandleKind;
  bool closable = false;
  // Only the kinds listed here can be closed through this call; a handle of another kind ends in
  // EBADF. The || skips further lookups after the first match.
  for (HandleKind kind : {HandleKind::kPort, HandleKind::kFile, HandleKind::kEvent, HandleKind::kThread,
                          HandleKind::kOther}) {
    closable = closable || platform::LookupHandle(handle, kind) != nullptr;
  }
  if (!closable || !platform::CloseHandleEntry(handle)) {
    errno = EBADF;
    return FALSE;
  }
  return TRUE;
}
