// CServerEvent: an observer attached to a server object, told of client connections
// and library loads. Nothing in the system attaches one; the hooks exist for those
// who do. Each operation does nothing here.
#pragma once

#include "gnx/event.h"

namespace gnx {

class CClient;
class CLibrary;

class CServerEvent : public CAnyEvent {
 public:
  CServerEvent() = default;
  virtual ~CServerEvent() = default;

  virtual void OnClientConnect(CClient* client);
  virtual void OnClientDisconnect(CClient* client);
  virtual void OnLibraryLoad(CLibrary* library);
  virtual void OnLibraryUnload(CLibrary* library);
};

}  // namespace gnx
