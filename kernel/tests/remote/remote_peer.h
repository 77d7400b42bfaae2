// A scripted remote server on 127.0.0.1 for the remote-protocol tests. It accepts
// connections one after the other and, for each request that arrives, takes the next
// step of its script: it records the request and answers with the step's reply (at
// once, or once the test releases it), or answers nothing (silence), or closes the
// connection. Requests beyond the script are
// recorded and answered with a refusal (or, for an echoing peer, with their own
// bytes). Framing (u32 little-endian length, then the
// bytes) is written out here, apart from the transport under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gnx::testing {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t GetU32(const Bytes& b, size_t at) {
  return b.size() < at + 4 ? 0xFFFFFFFF : (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}
inline uint16_t GetU16(const Bytes& b, size_t at) { return b.size() < at + 2 ? 0xFFFF : uint16_t(b[at] | (b[at + 1] << 8)); }

// A reply header: code, status, error code; size bytes in all (at least 40).
inline Bytes ReplyOf(uint32_t code, uint32_t status = 0, uint32_t error = 0, size_t size = 40) {
  Bytes b(size < 40 ? 40 : size, 0);
  PutU32(b, 0, code);
  PutU32(b, 20, status);
  PutU32(b, 24, error);
  return b;
}
// A list reply of texts (each item: u32 length of its text+0, the text+0).
inline Bytes ListReplyOf(uint32_t code, const std::vector<std::u16string>& texts) {
  Bytes b = ReplyOf(code);
  PutU32(b, 36, uint32_t(texts.size()));
  for (const std::u16string& t : texts) {
    size_t at = b.size();
    PutU32(b, at, uint32_t(2 * t.size() + 2));
    for (size_t i = 0; i <= t.size(); ++i) PutU16(b, at + 4 + 2 * i, i < t.size() ? uint16_t(t[i]) : 0);
  }
  return b;
}

class ScriptedPeer {
 public:
  struct Step {
    enum Kind { kReply, kSilence, kClose, kNoReply, kHeld } kind = kReply;
    Bytes reply;
  };
  static Step Answer(Bytes reply) { return Step{Step::kReply, std::move(reply)}; }
  static Step Silence() { return Step{Step::kSilence, {}}; }
  static Step Close() { return Step{Step::kClose, {}}; }
  // Records the request and answers nothing, but keeps reading (a message with no
  // reply, such as the disconnect).
  static Step NoReply() { return Step{Step::kNoReply, {}}; }
  // Records the request and answers with reply once Release is called: the client
  // waits inside that exchange, at a moment the test knows.
  static Step Held(Bytes reply) { return Step{Step::kHeld, std::move(reply)}; }

  explicit ScriptedPeer(std::vector<Step> script, bool echo = false) : m_Script(std::move(script)), m_Echo(echo) {
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_Listener, 4);
    socklen_t length = sizeof address;
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Run(); });
  }
  ~ScriptedPeer() {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      m_Stop = true;
    }
    m_Arrived.notify_all();
    m_Thread.join();
    close(m_Listener);
  }
  uint16_t Port() const { return m_Port; }

  // The requests received so far, in order.
  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Requests;
  }
  std::vector<uint32_t> Codes() {
    std::vector<uint32_t> codes;
    for (const Bytes& r : Requests()) codes.push_back(GetU32(r, 0));
    return codes;
  }
  // Waits (bounded) until count requests arrived.
  bool WaitForRequests(size_t count) {
    std::unique_lock<std::mutex> hold(m_Lock);
    return m_Arrived.wait_for(hold, std::chrono::seconds(5), [&] { return m_Requests.size() >= count; });
  }
  // Lets the held replies go.
  void Release() {
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      m_Released = true;
    }
    m_Arrived.notify_all();
  }

 private:
  bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size) {
      pollfd wait{fd, POLLIN, 0};
      int ready = poll(&wait, 1, 100);
      if (ready == 0) {
        if (m_Stop) return false;
        continue;
      }
      if (ready < 0) return false;
      ssize_t got = recv(fd, p, size, 0);
      if (got <= 0) return false;
      p += got, size -= size_t(got);
    }
    return true;
  }
  static bool WriteAll(int fd, const Bytes& body) {
    Bytes framed(4);
    PutU32(framed, 0, uint32_t(body.size()));
    framed.insert(framed.end(), body.begin(), body.end());
    const uint8_t* p = framed.data();
    size_t size = framed.size();
    while (size) {
      ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      p += sent, size -= size_t(sent);
    }
    return true;
  }
  void Run() {
    while (!m_Stop) {
      pollfd wait{m_Listener, POLLIN, 0};
      if (poll(&wait, 1, 100) != 1) continue;
      int fd = accept(m_Listener, nullptr, nullptr);
      if (fd < 0) continue;
      Serve(fd);
      close(fd);
    }
  }
  void Serve(int fd) {
    for (;;) {
      uint8_t h[4];
      if (!ReadAll(fd, h, 4)) return;
      uint32_t size = h[0] | (h[1] << 8) | (h[2] << 16) | (uint32_t(h[3]) << 24);
      Bytes body(size);
      if (size && !ReadAll(fd, body.data(), size)) return;
      Step step = Step{Step::kReply, m_Echo ? body : ReplyOf(GetU32(body, 0), 1, 1002)};
      {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Requests.push_back(body);
        if (m_Next < m_Script.size()) step = m_Script[m_Next++];
      }
      m_Arrived.notify_all();
      if (step.kind == Step::kClose) return;
      if (step.kind == Step::kNoReply) continue;
      if (step.kind == Step::kHeld) {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Arrived.wait(hold, [&] { return m_Released || m_Stop; });
      }
      if (step.kind == Step::kSilence) {
        uint8_t byte;
        while (ReadAll(fd, &byte, 1)) {
        }
        return;
      }
      if (!WriteAll(fd, step.reply)) return;
    }
  }

  std::vector<Step> m_Script;
  bool m_Echo;
  size_t m_Next = 0;
  bool m_Released = false;
  std::vector<Bytes> m_Requests;
  std::mutex m_Lock;
  std::condition_variable m_Arrived;
  std::atomic<bool> m_Stop{false};
  int m_Listener = -1;
  uint16_t m_Port = 0;
  std::thread m_Thread;
};

}  // namespace gnx::testing
