// What the address and street records need of the map presentation, in one place:
// the layer of a package's map views found by its layer view's name, and the writing
// of a text along a line. Both reach the map views and layers through the two links
// below; tests may install links of their own.
#pragma once

#include <cstdint>

namespace gnx {

class CAnyObject;
class CCanvas;
class CGeoType;
class CPackage;
class CString;
class CTable;

namespace records {

struct TMapLinks {
  // The layer of the first layer view of the package's map views whose table name is
  // name (without regard to case, sublayers included); null when there is none.
  CTable* (*m_FindLayer)(CPackage* package, const char16_t* name);
  // Writes text along the first segment of the line.
  void (*m_SignByLine)(CCanvas* canvas, CGeoType* line, CString* text);
};

// The links in use; SetMapLinks answers the ones installed before.
const TMapLinks& MapLinks();
TMapLinks SetMapLinks(const TMapLinks& links);

// The package "Basic Maps" of the object package of the database that holds record
// (made when missing, as the map views are kept there); null without a database.
CPackage* BasicMaps(CAnyObject* record);
// The first record of the layer whose field "m_ID" equals id, through the layer's
// index "m_ID"; null when the layer has no such index or no such record.
CAnyObject* FindByID(CTable* layer, int64_t id);

}  // namespace records
}  // namespace gnx
