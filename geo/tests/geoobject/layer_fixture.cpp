/*
 * Lists CMapRecord's two member offsets in the order kMapRecordText declares the fields.
 */
#include "geoobject/layer_fixture.h"

namespace gnx::testing {

GNX_MEMBER_TABLE(CMapRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CMapRecord, m_Shape), GNX_MEMBER(CMapRecord, m_Name)};
  return {k, 2};
}

}  // namespace gnx::testing
