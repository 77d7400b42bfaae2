/*
 * Answers a memory unload by collecting garbage through the process client, or with false without
 * one.
 */
#include "gnx/info_events.h"

#include "gnx/client.h"

namespace gnx {

bool CInfoEvents::OnThreadConnect() { return true; }

bool CInfoEvents::OnMemoryUnload(uint32_t /*size*/) {
  CClient* client = internal::GetProcessClient();
  if (!client) return false;
  client->CollectGarbage();
  return true;
}

}  // namespace gnx
