// In a real start the network transport is a registered protocol: remote servers are
// attached through it and the replication service makes its connection from the class
// the server finds by name.
#include <gtest/gtest.h>

#include <memory>

#include "gnx/class.h"
#include "gnx/remote_server.h"
#include "gnx/replication_service.h"
#include "gnx/tcp_socket.h"
#include "gnx/testing/kernel_fixture.h"

namespace gnx::testing {
namespace {

class RegisteredTransport : public StartedKernelTest {};

TEST_F(RegisteredTransport, RemoteServersAndReplicationFindItByName) {
  CClass* transport = Server()->GetProtocol(CString(u"CTCPSocket"));
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(transport->IsClass(u"CAnyNetProtocol"));

  ASSERT_TRUE(Server()->AttachRemoteServer(CString(u"maps.example"), 7010));
  CRemoteServer* remote = Server()->GetRemoteServer(CString(u"maps.example"));
  ASSERT_NE(remote, nullptr);
  EXPECT_NE(dynamic_cast<CTCPSocket*>(remote->GetProtocol()), nullptr);

  std::unique_ptr<CAnyNetProtocol> made(CReplicationService::MakeTCPSocket());
  EXPECT_NE(dynamic_cast<CTCPSocket*>(made.get()), nullptr);
}

}  // namespace
}  // namespace gnx::testing
