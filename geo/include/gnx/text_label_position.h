// CTextLabelPosition: the automatic placement of labels in the occupancy mask of one
// drawing pass, as the geometry values call it. The placement itself comes with the
// map presentation; this is the interface it derives from.
#pragma once

#include <cstdint>

namespace gnx {

class CGeoType;
class CString;

class CTextLabelPosition {
 public:
  CTextLabelPosition() = default;
  virtual ~CTextLabelPosition() = default;
  CTextLabelPosition(const CTextLabelPosition&) = delete;
  CTextLabelPosition& operator=(const CTextLabelPosition&) = delete;

  // Places and draws the label of geometry; true at once for a null or empty text.
  virtual bool PlaceLabel(CGeoType* geometry, CString* text, int32_t flags);
};

}  // namespace gnx
