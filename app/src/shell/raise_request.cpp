// The raise request: a second start asks the running copy to come forward.
#include "shell/raise_request.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qrl {

namespace {

// How long a connected peer may take to send its byte and end its stream.
constexpr int kPeerTimeoutMs = 1000;

// The socket's address. A folder path too long for the address is reached through
// the process's descriptor of the folder; dirfd then holds it (the caller closes it).
bool SocketAddress(const std::string& folder, sockaddr_un& address, int& dirfd) {
  dirfd = -1;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::string path = folder + "/" + kRaiseSocketName;
  if (path.size() >= sizeof(address.sun_path)) {
    dirfd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return false;
    path = "/proc/self/fd/" + std::to_string(dirfd) + "/" + kRaiseSocketName;
    if (path.size() >= sizeof(address.sun_path)) return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SameUser(int peer) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  return getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

// Exactly the request byte, then the end of the stream, within the time limit.
bool ReadRequest(int peer) {
  char bytes[2];
  size_t got = 0;
  for (;;) {
    pollfd wait{peer, POLLIN, 0};
    if (poll(&wait, 1, kPeerTimeoutMs) <= 0) return false;
    const ssize_t n = read(peer, bytes + got, sizeof(bytes) - got);
    if (n < 0) return false;
    if (n == 0) return got == 1 && bytes[0] == kRaiseRequest;
    got += static_cast<size_t>(n);
    if (got > 1) return false;
  }
}

}  // namespace

bool CRaiseListener::Start(const std::string& folder) {
  Stop();
  sockaddr_un address{};
  int dirfd = -1;
  bool ok = SocketAddress(folder, address, dirfd);
  if (ok) {
    m_Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    unlink(address.sun_path);
    // The file is made owner-only from the start: no moment where others reach it.
    const mode_t mask = umask(0177);
    ok = m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    umask(mask);
    ok = ok && listen(m_Socket, 4) == 0;
  }
  if (ok) {
    m_Path = folder + "/" + kRaiseSocketName;
    m_Wake = eventfd(0, EFD_CLOEXEC);
    ok = m_Wake >= 0;
  }
  if (dirfd >= 0) close(dirfd);
  if (!ok) {
    Stop();
    return false;
  }
  m_Thread = std::thread([this] { Listen(); });
  return true;
}

void CRaiseListener::Listen() {
  for (;;) {
    pollfd waits[2] = {{m_Socket, POLLIN, 0}, {m_Wake, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents) return;
    if (!(waits[0].revents & POLLIN)) continue;
    const int peer = accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    if (SameUser(peer) && ReadRequest(peer)) ++m_Requests;
    close(peer);
  }
}

void CRaiseListener::Stop() {
  if (m_Thread.joinable()) {
    const uint64_t one = 1;
    if (write(m_Wake, &one, sizeof(one)) != sizeof(one)) {
      // The eventfd cannot be full at one write; the join below still ends the thread.
    }
    m_Thread.join();
  }
  if (m_Socket >= 0) close(m_Socket);
  if (m_Wake >= 0) close(m_Wake);
  m_Socket = m_Wake = -1;
  if (!m_Path.empty()) {
    // A long folder path is removed through the folder's descriptor, as it was made.
    sockaddr_un address{};
    int dirfd = -1;
    const std::string folder = m_Path.substr(0, m_Path.size() - std::strlen(kRaiseSocketName) - 1);
    if (SocketAddress(folder, address, dirfd)) unlink(address.sun_path);
    if (dirfd >= 0) close(dirfd);
    m_Path.clear();
  }
}

bool SendRaiseRequest(const std::string& folder) {
  sockaddr_un address{};
  int dirfd = -1;
  bool ok = SocketAddress(folder, address, dirfd);
  const int peer = ok ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = peer >= 0 && connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
       write(peer, &kRaiseRequest, 1) == 1 && shutdown(peer, SHUT_WR) == 0;
  if (peer >= 0) close(peer);
  if (dirfd >= 0) close(dirfd);
  return ok;
}

}  // namespace qrl
