/*
 * Supplies the default answers of the protocol and request-handler bases: connecting, reading,
 * writing and accepting do nothing and report false, null or 0, and the two commit hooks are
 * empty. Output arguments of the refused calls keep what they held, so a caller has to test the
 * result first. Only the host name lookup and the handler count compute something.
 */
#include "gnx/protocol.h"

#include <string>

#include "gnx/net_protocol.h"
#include "gnx/request_handler.h"
#include "gnxsys/process.h"

namespace gnx {

bool CAnyProtocol::Connect() { return false; }
bool CAnyProtocol::Disconnect() { return false; }
bool CAnyProtocol::IsCorrect(const CString&) { return false; }
bool CAnyProtocol::IsConnected() { return false; }
bool CAnyProtocol::IsExist() { return false; }
uint32_t CAnyProtocol::GetHandle() { return 0; }
bool CAnyProtocol::Read(uint32_t, uint32_t, void*) { return false; }
bool CAnyProtocol::Write(uint32_t, uint32_t, const void*) { return false; }
void CAnyProtocol::DoBeforeCommit() {}
void CAnyProtocol::DoAfterCommit() {}

CAnyNetProtocol* CAnyNetProtocol::Accept() { return nullptr; }
bool CAnyNetProtocol::Read(CAnyMemoryBuffer&, uint32_t) { return false; }
bool CAnyNetProtocol::Read(CAnyMemoryBuffer&) { return false; }
bool CAnyNetProtocol::AsynchronousRead(void*) { return false; }
bool CAnyNetProtocol::GetAsynchronouslyReadData(void*, TAsynchronousRead&) { return false; }

void CAnyNetProtocol::GetCurrentHostName(CString& name) {
  constexpr int32_t kHostNameLength = 256;
  char host[kHostNameLength + 1] = {};
  // A failed lookup may leave part of a name behind; cutting it here makes the caller receive an
  // empty one.
  if (gnxsys::GetCurrentHostName(host, sizeof host) != 0) host[0] = 0;
  name.SetBuffer(host);
}

bool CAnyRequestHandler::Accept(uint32_t&) { return false; }
bool CAnyRequestHandler::Initialize(int32_t, CAnyObject*, CAnyObject*) { return false; }
bool CAnyRequestHandler::Deinitialize() { return false; }
// Doubles n: 4 gives 8, and 1,073,741,824 gives -2,147,483,648.
int32_t CAnyRequestHandler::GetHandlersCount(int32_t n) {
  return static_cast<int32_t>(2u * static_cast<uint32_t>(n));  // wraps, never overflows
}
CAnyNetProtocol* CAnyRequestHandler::GetConnection(uint32_t) { return nullptr; }
bool CAnyRequestHandler::ProcessQuery(uint32_t, void*) { return false; }
bool CAnyRequestHandler::AsynchronousRead(uint32_t) { return false; }

}  // namespace gnx
