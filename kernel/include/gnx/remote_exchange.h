// CRemoteExchange: the one connection of a remote server as its callers share it. The
// administration and page requests of the calling threads and the commit requests of
// the write-behind thread all go over the same connection; the write of a request and
// the read of its reply are one unit under the exchange's lock, so a reply always
// reaches the request it answers.
//
// A dead or silent peer cannot hold a caller (who may hold the page-cache lock)
// forever: the transport's own time-outs fail the read, and that counts as a refusal.
#pragma once

#include "gnx/memory_buffer.h"
#include "gnx/net_protocol.h"
#include "gnx/remote_protocol.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CRemoteExchange {
 public:
  CRemoteExchange() = default;
  CRemoteExchange(const CRemoteExchange&) = delete;
  CRemoteExchange& operator=(const CRemoteExchange&) = delete;

  // Writes request as one message and reads the next message into reply. False, with
  // reply empty, when protocol is null, the request is empty (it could not be built),
  // the write fails or no reply arrives.
  bool Exchange(CAnyNetProtocol* protocol, const TMessage& request, CAnyMemoryBuffer& reply);
  // Writes request and reads nothing (the disconnect message). False as above.
  bool Post(CAnyNetProtocol* protocol, const TMessage& request);

  // The reply as the readers take it.
  static TReply View(const CAnyMemoryBuffer& reply) {
    return TReply(static_cast<const uint8_t*>(reply.GetBuffer()), reply.GetSize());
  }

 private:
  gnxsys::CMutex m_Lock;
};

}  // namespace gnx
