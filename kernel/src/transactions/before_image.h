// CBeforeImage: what an enclosed transaction keeps of an object before its first
// change, so that its rollback can give the object its former state back.
//
// The image is the object's own stored form, written as a copy between objects
// writes it (ObjectToBuffer into a transfer stream with full internal references) and
// read back into the object (ObjectFromBuffer), as a plain copy does. Reading it back
// is no change: guards record nothing meanwhile.
#pragma once

#include <memory>

#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

class CBeforeImage {
 public:
  ~CBeforeImage();
  CBeforeImage(const CBeforeImage&) = delete;
  CBeforeImage& operator=(const CBeforeImage&) = delete;

  // The image of object; null when the object writes nothing of itself (it then has
  // no state an image could give back).
  static std::unique_ptr<CBeforeImage> Take(CAnyObject* object);
  // Gives object the state of the image.
  void RestoreInto(CAnyObject* object);

 private:
  CBeforeImage();
  CPtr<CStream> m_Stream;  // a heap object of its own
};

}  // namespace gnx
