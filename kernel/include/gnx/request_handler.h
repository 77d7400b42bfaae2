// CAnyRequestHandler: the base of the handlers a request server would drive. The
// system has no such server, so only the defaults exist.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"

namespace gnx {

class CAnyNetProtocol;

class CAnyRequestHandler : public CAnyCartridge {
 public:
  CAnyRequestHandler() = default;
  ~CAnyRequestHandler() override = default;

  // --- handler slots, in slot order; false / null by default ---
  virtual bool Accept(uint32_t& connection);
  virtual bool Initialize(int32_t mode, CAnyObject* server, CAnyObject* context);
  virtual bool Deinitialize();
  // How many handlers serve n connections: 2 x n by default.
  virtual int32_t GetHandlersCount(int32_t n);
  virtual CAnyNetProtocol* GetConnection(uint32_t connection);
  virtual bool ProcessQuery(uint32_t connection, void* query);
  virtual bool AsynchronousRead(uint32_t connection);
};

}  // namespace gnx
