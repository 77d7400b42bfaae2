// The map-tool world a tool's test runs it in under the map window tool.
#include "qrl/testing/map_tool_world.h"

#include "gnx/utility.h"

namespace qrl::testing {

bool CStoppingOwner::DoMessage(gnx::CMessage* message) {
  CRecordingOwner::DoMessage(message);
  if (!message->IsName(u"StopUtility")) return false;
  gnx::PointerParam<gnx::CAnyUtility>(message->GetParam1())->Deactivate();
  return true;
}

}  // namespace qrl::testing
