// The street ahead named without the settlement the car is in.
#include "guidance/road_name.h"

#include "gnx/string.h"
#include "gnx/string_table.h"
#include "gnxgeo/street.h"

namespace qrl {

bool NameInsideSettlement(gnx::CAnyObject* ahead, gnx::CAnyObject* current, gnx::CString& name) {
  auto* next = dynamic_cast<gnx::CStreetEx*>(ahead);
  auto* here = dynamic_cast<gnx::CStreetEx*>(current);
  if (!next || !here || next->GetSettlementID() == 0 || next->GetSettlementID() != here->GetSettlementID())
    return false;
  if (!next->GetName().IsExist() || next->GetName()->IsEmpty()) return false;
  name = *next->GetName().Get();
  return true;
}

}  // namespace qrl
