// CLength: a length in metres (a CFloat) that writes itself in kilometres on request.
// The application keeps the length of tracks and the road graph that of routes in it.
//
// Its stored form, comparison and parsing are those of CFloat.
//
// Thread safety: none; a value belongs to one thread at a time.
#pragma once

#include "gnx/float.h"

namespace gnx {

class CLength : public CFloat {
 public:
  CLength() = default;
  explicit CLength(double metres) : CFloat(metres) {}
  ~CLength() override = default;

  // A format whose last two characters are "KM" (any case) writes the kilometres: the
  // format "KM" alone as "%f"; a longer one as the format, with the "KM" it printed cut
  // off, when it holds literal text and exactly one floating conversion (flags, width,
  // precision; f, e, E, g, G). Every other format, a refused one included, gives the
  // CFloat text of the metres. Answers true.
  bool ToString(CString& text, const char16_t* format) override;
};

}  // namespace gnx
