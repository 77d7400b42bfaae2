/*
 * Checks the TCP protocol that carries whole messages. A test sets the peer's address and port by
 * property name, calls Connect, then uses Write and Read, where one Read gives one message. A
 * LoopbackPeer on this machine answers or misbehaves. Time and size limits come from settings,
 * which the fixture sets before a test and resets after it. A failed read ends the connection and
 * leaves the reply empty.
 */
#include "gnx/tcp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "gnx/integer.h"
#include "gnx/memory_buffer.h"
#include "loopback_peer.h"
#include "object_fixture.h"
#include "platform/settings.h"

namespace gnx {
namespace {

using testing::LoopbackPeer;
using Bytes = std::vector<uint8_t>;

class TCPSocketTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    // The kernel fixture is set up before anything else and torn down last, so the settings change
    // while it is in place.
    KernelTest::SetUp();
    // The peers answer every request: the bound only ends a test whose peer waits
    // wrongly, and a loaded machine may keep the peer's thread from answering for
    // longer than a short one.
    platform::SetSetting("TcpReadTimeout", "30000");
  }
  void TearDown() override {
    // A test may have lowered these to 150 ms and 1000 bytes; left so, the tests with messages up
    // to 1 MiB would fail.
    platform::SetSetting("TcpReadTimeout", "");
    platform::SetSetting("TcpMessageLimit", "");
    KernelTest::TearDown();
  }
  // Names the peer as the remote server does: the host as a string, the port as an
  // integer value, both by property name.
  static void Aim(CTCPSocket& socket, const char16_t* host, int64_t port) {
    // Both values end with this call, so the socket must have taken its own copies for the later
    // Connect.
    CString address(host);
    CInteger number(port);
    ASSERT_TRUE(socket.SetProperty(CString(u"Address"), &address));
    ASSERT_TRUE(socket.SetProperty(CString(u"Port"), &number));
  }
  static Bytes Content(const CAnyMemoryBuffer& b) {
    const uint8_t* p = static_cast<const uint8_t*>(b.GetBuffer());
    // A null buffer counts as no bytes, so an empty message compares equal to an empty vector.
    return p ? Bytes(p, p + b.GetSize()) : Bytes();
  }
};

TEST_F(TCPSocketTest, AddressAndPortAreItsProperties) {
  CTCPSocket socket;
  EXPECT_TRUE(socket.GetPropertyName(0).IsEqual(u"Address", true));
  EXPECT_TRUE(socket.GetPropertyName(1).IsEqual(u"Port", true));
  EXPECT_TRUE(socket.GetPropertyName(2).IsEmpty());
  EXPECT_FALSE(socket.GetPropertyReadOnly(0));
  Aim(socket, u"server.example", 4100);
  // Found whatever the case of the letters; the casts rely on the address being a string and the
  // port an integer.
  auto* address = static_cast<CString*>(socket.GetProperty(CString(u"address")));
  auto* port = static_cast<CInteger*>(socket.GetProperty(CString(u"PORT")));
  ASSERT_NE(address, nullptr);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(address->IsEqual(u"server.example", true));
  EXPECT_EQ(port->GetValue(), 4100);
  // Two properties exist, so index 2 has neither a name nor a value.
  EXPECT_EQ(socket.GetPropertyValue(2), nullptr);
}

TEST_F(TCPSocketTest, MessagesTravelWholeAndInOrder) {
  LoopbackPeer peer(LoopbackPeer::Echo);
  CTCPSocket socket;
  Aim(socket, u"127.0.0.1", peer.Port());
  ASSERT_TRUE(socket.Connect());
  EXPECT_TRUE(socket.IsConnected());
  EXPECT_NE(socket.GetHandle(), 0u);
  // A second Connect is refused but must not harm the connection in use.
  EXPECT_FALSE(socket.Connect());  // already open
  EXPECT_TRUE(socket.IsConnected());

  std::vector<Bytes> messages;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65572}, size_t{1} << 20}) {
    Bytes m(size);
    // The size is part of the pattern, so the one-byte message is not simply the start of a larger
    // one.
    for (size_t i = 0; i < size; ++i) m[i] = static_cast<uint8_t>(i * 13 + size);
    messages.push_back(m);
  }
  for (const Bytes& m : messages) {
    SCOPED_TRACE(m.size());
    ASSERT_TRUE(socket.Write(0, static_cast<uint32_t>(m.size()), m.data()));
    CAnyMemoryBuffer reply;
    reply.Write(0, 3, "old");  // replaced by exactly the message
    ASSERT_TRUE(socket.Read(reply));
    EXPECT_EQ(Content(reply), m);
  }
  // Three messages are written before any is read, the empty one in the middle, so a lost boundary
  // would mix them.
  for (const Bytes& m : {messages[1], messages[0], messages[2]})
    ASSERT_TRUE(socket.Write(0, static_cast<uint32_t>(m.size()), m.data()));
  for (const Bytes& m : {messages[1], messages[0], messages[2]}) {
    CAnyMemoryBuffer reply;
    ASSERT_TRUE(socket.Read(reply));
    EXPECT_EQ(Content(reply), m);
  }

  EXPECT_TRUE(socket.Disconnect());
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.GetHandle(), 0u);
  // The first Disconnect succeeds; with nothing open, a second one, a write and a read all report
  // false.
  EXPECT_FALSE(socket.Disconnect());
  EXPECT_FALSE(socket.Write(0, 1, "x"));
  CAnyMemoryBuffer none;
  EXPECT_FALSE(socket.Read(none));
}

TEST_F(TCPSocketTest, FailingPeersMakeTheReadFalse) {
  // Set before connecting; both are low so that each case below fails quickly.
  platform::SetSetting("TcpMessageLimit", "1000");
  platform::SetSetting("TcpReadTimeout", "150");
  struct {
    const char* what;
    LoopbackPeer::Behaviour behaviour;
  } cases[] = {
      {"over the limit",
       [](int fd) {
         // The length is one more than the limit of 1000; no body follows and the peer keeps the
         // connection open.
         Bytes h = LoopbackPeer::Header(1001);
         LoopbackPeer::WriteAll(fd, h.data(), 4);
         LoopbackPeer::WaitForClose(fd);
       }},
      {"closed inside the message",
       [](int fd) {
         Bytes m = LoopbackPeer::Header(500);
         // The header promises 500 bytes, but only 100 follow its four.
         m.resize(104, 1);
         LoopbackPeer::WriteAll(fd, m.data(), m.size());
       }},
      {"silent", LoopbackPeer::WaitForClose},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackPeer peer(c.behaviour);
    CTCPSocket socket;
    Aim(socket, u"localhost", peer.Port());
    ASSERT_TRUE(socket.Connect());
    CAnyMemoryBuffer reply;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Read(reply));
    // The peer would wait for 30 seconds, so ending within three shows that the socket's own
    // limits stopped the read.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The 100 bytes that did arrive in the second case must not be handed over as a message.
    EXPECT_EQ(reply.GetSize(), 0u);
    EXPECT_FALSE(socket.IsConnected());
  }
}

TEST_F(TCPSocketTest, ConnectNeedsAReachablePeer) {
  // No host, and ports outside 1 to 65535. Cut to 16 bits, -1 would become the usable port 65535,
  // so the range has to be checked on the full value.
  struct {
    const char16_t* host;
    int64_t port;
  } cases[] = {{u"", 4100}, {u"127.0.0.1", 0}, {u"127.0.0.1", 65536}, {u"127.0.0.1", -1}};
  for (auto& c : cases) {
    CTCPSocket socket;
    Aim(socket, c.host, c.port);
    EXPECT_FALSE(socket.Connect());
  }
  uint16_t closedPort;
  {
    // The peer takes one connection and ends at once; leaving the block closes its listener, which
    // frees the port.
    LoopbackPeer peer([](int) {});
    closedPort = peer.Port();
    CTCPSocket once;
    Aim(once, u"127.0.0.1", closedPort);
    ASSERT_TRUE(once.Connect());
  }
  CTCPSocket socket;
  // The address is well formed, but nobody listens there now, so Connect must fail and leave the
  // socket closed.
  Aim(socket, u"127.0.0.1", closedPort);
  EXPECT_FALSE(socket.Connect());
  EXPECT_FALSE(socket.IsConnected());
}

}  // namespace
}  // namespace gnx
