/*
 * Finds the geometry behind an indexed object and that geometry's rectangle: ValueMbr resolves it
 * through GeometryOf and keeps the holder in scope until the rectangle has been read.
 */
#include "geoindex/index_values.h"

#include "geoindex/rect_ops.h"
#include "gnx/field.h"
#include "gnx/index.h"
#include "gnxgeo/geo_type.h"

namespace gnx::geoindex {

CGeoType* GeometryOf(CAnyIndex* index, CAnyObject* object, CAnyPtr& hold) {
  if (!object) return nullptr;
  CRef<CField>& fieldRef = index->GetField();
  if (!fieldRef.IsExist()) return dynamic_cast<CGeoType*>(object);
  auto* field = static_cast<CField*>(fieldRef.DoGetInstance(nullptr, false));
  if (!field || !field->GetField(object, hold)) return nullptr;
  return dynamic_cast<CGeoType*>(hold.DoGetInstance());
}

bool ValueMbr(CAnyIndex* index, CAnyObject* object, TRect& rect) {
  CAnyPtr hold;
  CGeoType* geometry = GeometryOf(index, object, hold);
  TRect r;
  if (!geometry || !geometry->GetMbr(r) || IsEmptyRect(r)) return false;
  // Written only on success, so the caller's rectangle is unchanged after false.
  rect = r;
  return true;
}

}  // namespace gnx::geoindex
