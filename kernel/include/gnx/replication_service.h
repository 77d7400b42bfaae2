// CReplicationService: keeps the notification connection to one remote server open
// and applies the change notices it sends (gnx/change_notice.h).
//
// One pass (Main) makes a network protocol, aims it at the server's host and port,
// connects, sends the 40-byte request that names the connection number, then reads
// messages while the run flag is set, applying each well-formed notice; other
// messages and refused notices are ignored. A failed read, a failure to connect or an
// exception ends the pass, and the service loop's next pass connects again. Between
// messages the pass looks at the run flag every kStopCheckMs, so a stop ends a silent
// connection well within the shutdown's wait.
//
// The remote server creates the service after its login and starts it with Connect;
// the service is not registered and has no factory.
#pragma once

#include <cstdint>

#include "gnx/change_notice.h"
#include "gnx/net_protocol.h"
#include "gnx/ptr.h"
#include "gnx/service.h"
#include "gnx/string.h"

namespace gnx {

class CReplicationService : public CAnyService {
 public:
  // Makes the network protocol of one connection (owned by the caller; null when none
  // can be made). The default makes one of the class registered as "CTCPSocket".
  using TProtocolMaker = CAnyNetProtocol* (*)();
  static CAnyNetProtocol* MakeTCPSocket();

  // host and port: where the server's notifications come from; connection: the
  // connection number its login answered; target: the caches notices change.
  // REQUIRES: target outlives the service's thread.
  CReplicationService(const CString& host, uint16_t port, uint16_t connection, IChangeNoticeTarget* target,
                      TProtocolMaker maker = &MakeTCPSocket);
  ~CReplicationService() override;

  uint16_t GetPort() const { return m_Port; }
  uint16_t GetConnectionNumber() const { return m_ConnectionNumber; }

 protected:
  void Main() override;

 private:
  static constexpr int kStopCheckMs = 50;
  bool AwaitMessage();
  void Receive();

  CString m_Host;
  CPtr<CAnyNetProtocol> m_Protocol;
  uint16_t m_Port;
  uint16_t m_ConnectionNumber;
  IChangeNoticeTarget* m_Target;
  TProtocolMaker m_Maker;
};

}  // namespace gnx
