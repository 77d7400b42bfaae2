/*
 * Checks a socket that carries whole messages, each sent as a four-byte length and then its bytes.
 * A LoopbackPeer plays the other side in its own thread, as an echo or as a peer that breaks off,
 * lies about the length or stays silent. On reading, the socket asks a callback for room once it
 * knows the size, and a failed read closes it. The limits passed to Connect bound the waiting and
 * the message size.
 */
#include "cartridges/message_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "loopback_peer.h"

namespace gnx::internal {
namespace {

using gnx::testing::LoopbackPeer;
using Bytes = std::vector<uint8_t>;

// Two-second waits and a limit of 4 MiB, 4194304 bytes, which leaves room for the largest message
// below, 1 MiB.
constexpr TSocketLimits kLimits{2000, 2000, 2000, 4u << 20};

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  // The first term alone repeats every 256 bytes; the shifted one adds 1 after each 512, so bytes
  // 0 and 512 differ.
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 9));
  return b;
}

// Receives one message into out, sized by the callback to exactly the announced length.
bool ReceiveInto(CMessageSocket& s, Bytes& out) {
  static uint8_t none;
  return s.Receive([&](uint32_t size) -> void* {
    // The filler makes bytes that the read failed to deliver show up in the comparison.
    out.assign(size, 0xEE);
    // data() of an empty vector may be null, so an empty message gets the address of a static
    // byte.
    return size ? out.data() : &none;
  });
}

TEST(MessageSocketTest, MessagesArriveWholeAndInOrder) {
  LoopbackPeer peer(LoopbackPeer::Echo);
  CMessageSocket s;
  ASSERT_TRUE(s.Connect("127.0.0.1", peer.Port(), kLimits));
  EXPECT_GE(s.GetDescriptor(), 0);
  uint8_t seed = 1;
  // No bytes, one byte, a little over 64 KiB and 1 MiB, so both the empty message and ones that
  // may arrive in pieces are covered.
  for (size_t size : {size_t{0}, size_t{1}, size_t{65572}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    Bytes sent = Pattern(size, seed++), got;
    ASSERT_TRUE(s.Send(sent.data(), static_cast<uint32_t>(size)));
    ASSERT_TRUE(ReceiveInto(s, got));
    EXPECT_EQ(got, sent);
  }
  // Several in flight come back one per read, in the order written.
  std::vector<Bytes> burst = {Pattern(3, 9), Pattern(0, 0), Pattern(700, 4), Pattern(5, 2)};
  // All four go out before the first read, so only the lengths keep them apart, the empty one
  // included.
  for (const Bytes& b : burst) ASSERT_TRUE(s.Send(b.data(), static_cast<uint32_t>(b.size())));
  for (const Bytes& b : burst) {
    Bytes got;
    ASSERT_TRUE(ReceiveInto(s, got));
    EXPECT_EQ(got, b);
  }
  s.Close();
  EXPECT_FALSE(s.IsOpen());
}

TEST(MessageSocketTest, BrokenPeersFailTheRead) {
  struct {
    const char* what;
    bool reserves;  // whether the header was whole and within the limit
    LoopbackPeer::Behaviour behaviour;
  } cases[] = {
      {"length over the limit", false,
       [](int fd) {
         // One byte over the limit. The peer then keeps the connection open, so the refusal must
         // come from the length itself.
         Bytes h = LoopbackPeer::Header(kLimits.maxMessage + 1);
         LoopbackPeer::WriteAll(fd, h.data(), 4);
         LoopbackPeer::WaitForClose(fd);
       }},
      {"closed inside the message", true,
       [](int fd) {
         Bytes m = LoopbackPeer::Header(100);
         // Four bytes of header and 10 of the 100 promised.
         m.resize(14, 7);
         LoopbackPeer::WriteAll(fd, m.data(), m.size());
       }},
      {"closed inside the header", false,
       [](int fd) { LoopbackPeer::WriteAll(fd, "\x05\x00", 2); }},
      {"closed before anything", false, [](int) {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackPeer peer(c.behaviour);
    CMessageSocket s;
    ASSERT_TRUE(s.Connect("127.0.0.1", peer.Port(), kLimits));
    // Set by the callback, so it tells whether the socket got as far as asking for room.
    bool asked = false;
    Bytes room;
    EXPECT_FALSE(s.Receive([&](uint32_t size) -> void* {
      asked = true;
      room.resize(size);
      return room.data();
    }));
    EXPECT_EQ(asked, c.reserves) << "nothing may be reserved for a refused or unfinished header";
    // After a failed read the stream's place is unknown, so the socket is closed and sending fails
    // too.
    EXPECT_FALSE(s.IsOpen());
    EXPECT_FALSE(s.Send("x", 1));
  }
}

TEST(MessageSocketTest, SilentPeerTimesOut) {
  LoopbackPeer peer(LoopbackPeer::WaitForClose);
  TSocketLimits limits = kLimits;
  // Only the wait for reading is shortened; the peer says nothing until the client closes.
  limits.readTimeoutMs = 150;
  CMessageSocket s;
  ASSERT_TRUE(s.Connect("localhost", peer.Port(), limits));
  auto start = std::chrono::steady_clock::now();
  Bytes got;
  EXPECT_FALSE(ReceiveInto(s, got));
  auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound sits a little under 150 to allow for clock rounding; the upper one is far
  // below the peer's own 30 seconds.
  EXPECT_GE(waited, std::chrono::milliseconds(140));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_FALSE(s.IsOpen());
}

TEST(MessageSocketTest, ConnectFailsCleanly) {
  // Leaving the block joins the peer's thread and closes its listener, so nothing listens on this
  // port any more.
  uint16_t unused;
  {
    LoopbackPeer peer([](int) {});
    unused = peer.Port();
    CMessageSocket s;  // connect once so the peer ends; its port is then free
    ASSERT_TRUE(s.Connect("127.0.0.1", unused, kLimits));
  }
  CMessageSocket s;
  EXPECT_FALSE(s.Connect("127.0.0.1", unused, kLimits));
  EXPECT_FALSE(s.Connect("", 80, kLimits));
  // The .invalid domain is reserved and does not resolve, so the name lookup itself must fail.
  EXPECT_FALSE(s.Connect("host.invalid", 80, kLimits));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.Send("x", 1));
}

// With no setting made here: 10 seconds to connect, 30 to read, and 64 MiB, 67108864 bytes, for a
// message.
TEST(MessageSocketTest, LimitsComeFromSettings) {
  TSocketLimits defaults = SocketLimitsFromSettings();
  EXPECT_EQ(defaults.connectTimeoutMs, 10000u);
  EXPECT_EQ(defaults.readTimeoutMs, 30000u);
  EXPECT_EQ(defaults.maxMessage, 64u << 20);
}

}  // namespace
}  // namespace gnx::internal
