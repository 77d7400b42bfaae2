// What every form of the R-tree asks of an indexed object: its geometry (the indexed
// field's value when the index has a field, else the object itself) and that
// geometry's rectangle.
#pragma once

#include "gnx/ptr.h"
#include "gnxgraphics/coord.h"

namespace gnx {
class CAnyIndex;
class CAnyObject;
class CGeoType;
}  // namespace gnx

namespace gnx::geoindex {

// The geometry of object; null when it has none. hold keeps a field's value alive.
CGeoType* GeometryOf(CAnyIndex* index, CAnyObject* object, CAnyPtr& hold);

// The rectangle of object's geometry; false when there is no geometry or it reports no
// rectangle (a geometry without points reports the inverted one: none either).
bool ValueMbr(CAnyIndex* index, CAnyObject* object, TRect& rect);

}  // namespace gnx::geoindex
