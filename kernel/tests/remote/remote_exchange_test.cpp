#include "gnx/remote_exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "gnx/integer.h"
#include "gnx/tcp_socket.h"
#include "object_fixture.h"
#include "platform/settings.h"
#include "remote_peer.h"

namespace gnx {
namespace {

using testing::Bytes;
using testing::ScriptedPeer;

class RemoteExchangeTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // The scripted peers answer every request: the bound only ends a test whose peer
    // waits wrongly, and a loaded machine may keep the peer's thread from answering
    // for longer than a short one.
    platform::SetSetting("TcpReadTimeout", "30000");
  }
  void TearDown() override {
    platform::SetSetting("TcpReadTimeout", "");
    KernelTest::TearDown();
  }
  static void Aim(CTCPSocket& socket, uint16_t port) {
    CString address(u"127.0.0.1");
    CInteger number(port);
    ASSERT_TRUE(socket.SetProperty(CString(u"Address"), &address));
    ASSERT_TRUE(socket.SetProperty(CString(u"Port"), &number));
    ASSERT_TRUE(socket.Connect());
  }
  static Bytes Content(const CAnyMemoryBuffer& b) {
    const uint8_t* p = static_cast<const uint8_t*>(b.GetBuffer());
    return p ? Bytes(p, p + b.GetSize()) : Bytes();
  }
};

TEST_F(RemoteExchangeTest, RequestGoesWholeAndItsReplyComesBack) {
  Bytes answer = testing::ReplyOf(17);
  testing::PutU32(answer, 36, 0x419);
  ScriptedPeer peer({ScriptedPeer::Answer(answer), ScriptedPeer::NoReply()});
  CTCPSocket socket;
  Aim(socket, peer.Port());
  CRemoteExchange exchange;
  CAnyMemoryBuffer reply;
  ASSERT_TRUE(exchange.Exchange(&socket, remote::BuildPlain(remote::kUserLanguage), reply));
  TReply view = CRemoteExchange::View(reply);
  EXPECT_TRUE(view.IsAccepted(remote::kUserLanguage));
  EXPECT_EQ(view.U32(36), 0x419u);
  EXPECT_TRUE(exchange.Post(&socket, remote::BuildPlain(remote::kDisconnect)));
  ASSERT_TRUE(peer.WaitForRequests(2));
  EXPECT_EQ(peer.Requests(), (std::vector<Bytes>{remote::BuildPlain(17), remote::BuildPlain(1)}));
}

TEST_F(RemoteExchangeTest, NothingToSendOrNoReplyIsAFailureWithAnEmptyReply) {
  ScriptedPeer peer({ScriptedPeer::Answer(testing::ReplyOf(8)), ScriptedPeer::Silence()});
  CTCPSocket socket;
  CRemoteExchange exchange;
  CAnyMemoryBuffer reply;
  EXPECT_FALSE(exchange.Exchange(nullptr, remote::BuildPlain(7), reply));
  EXPECT_FALSE(exchange.Exchange(&socket, remote::BuildPlain(7), reply));  // not connected
  Aim(socket, peer.Port());
  EXPECT_FALSE(exchange.Exchange(&socket, TMessage(), reply));  // a request that could not be built
  ASSERT_TRUE(exchange.Exchange(&socket, remote::BuildReadPage(1, 1), reply));
  // Only the silent peer's exchange waits out the bound: a short one, on a new connection.
  platform::SetSetting("TcpReadTimeout", "300");
  socket.Disconnect();
  Aim(socket, peer.Port());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(exchange.Exchange(&socket, remote::BuildReadPage(1, 2), reply));  // a silent peer
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(reply.IsEmpty());
  EXPECT_EQ(peer.Requests().size(), 2u);
}

TEST_F(RemoteExchangeTest, ThreadsSharingTheConnectionEachGetTheirOwnReply) {
  // The peer echoes every message; each thread checks that what comes back is the
  // request it sent, so a reply read by the wrong thread shows.
  ScriptedPeer peer({}, /*echo=*/true);
  CTCPSocket socket;
  Aim(socket, peer.Port());
  CRemoteExchange exchange;
  constexpr int kRounds = 200;
  auto worker = [&](uint16_t base, int& mismatches) {
    for (int i = 0; i < kRounds; ++i) {
      TMessage request = remote::BuildReadPage(base, uint16_t(i));
      CAnyMemoryBuffer reply;
      if (!exchange.Exchange(&socket, request, reply) || Content(reply) != request) ++mismatches;
    }
  };
  int first = 0, second = 0;
  std::thread other([&] { worker(2, second); });
  worker(1, first);
  other.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  socket.Disconnect();
}

}  // namespace
}  // namespace gnx
