/*
 * Sends a request and reads its reply under one lock, so concurrent callers cannot take each
 * other's answers; Post writes under the same lock without reading. A failed exchange leaves the
 * reply empty.
 */
#include "gnx/remote_exchange.h"

#include "gnx/lock.h"

namespace gnx {

bool CRemoteExchange::Exchange(CAnyNetProtocol* protocol, const TMessage& request, CAnyMemoryBuffer& reply) {
  reply.Clear();
  if (!protocol || request.empty()) return false;
  CLock lock(m_Lock);
  if (!protocol->Write(0, uint32_t(request.size()), request.data())) return false;
  if (!protocol->Read(reply)) {
    reply.Clear();
    return false;
  }
  return true;
}

bool CRemoteExchange::Post(CAnyNetProtocol* protocol, const TMessage& request) {
  if (!protocol || request.empty()) return false;
  CLock lock(m_Lock);
  return protocol->Write(0, uint32_t(request.size()), request.data());
}

}  // namespace gnx
