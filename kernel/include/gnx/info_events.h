// CInfoEvents: the kernel's observer of the system layer. It has no fields; the kernel
// state holds the one instance, and the kernel start-up registers it with the system's
// information object (the constructor does not).
#pragma once

#include <cstdint>

#include "gnxsys/info.h"

namespace gnx {

class CInfoEvents : public gnxsys::CInfoEvents {
 public:
  CInfoEvents() = default;
  ~CInfoEvents() override = default;

  // Threads may always start.
  bool OnThreadConnect() override;
  // With a process client: one collection pass over the kernel heap (the pass of
  // CClient::CollectGarbage), then true. Without a client: false, nothing was freed.
  bool OnMemoryUnload(uint32_t size) override;
};

}  // namespace gnx
