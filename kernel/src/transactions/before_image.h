// Before images: what an enclosed transaction keeps of an object before its first
// change, so that its rollback can give the object its former state back.
//
// An image is a stream (a heap object of its own) holding the object's stored form,
// written as a copy between objects writes it (ObjectToBuffer with full internal
// references) and read back into the object (ObjectFromBuffer), as a plain copy does.
// Reading it back is no change: guards record nothing meanwhile.
#pragma once

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

// The image of object, made with new-object tracking off; null when the object writes
// nothing of itself (it then has no state an image could give back). Whoever keeps the
// stream frees it with a counted pointer's Remove.
CPtr<CStream> TakeBeforeImage(CAnyObject* object);
// Gives object the state of image. Nothing when either is null.
void RestoreBeforeImage(CStream* image, CAnyObject* object);

}  // namespace gnx
