#include "before_image.h"

#include "gnx/modificator.h"
#include "untracked.h"

namespace gnx {
namespace {

// Giving an object its former state back is no change of it: no guard may record it
// in whatever transaction is current.
class TUnrecorded {
 public:
  TUnrecorded() : m_Before(CModificator::SetHook(&CModificator::DoSkipModificated)) {}
  ~TUnrecorded() { CModificator::SetHook(m_Before); }
  TUnrecorded(const TUnrecorded&) = delete;
  TUnrecorded& operator=(const TUnrecorded&) = delete;

 private:
  CModificator::THook m_Before;
};

}  // namespace

CPtr<CStream> TakeBeforeImage(CAnyObject* object) {
  if (!object) return {};
  CPtr<CStream> image;
  {
    TUntracked untracked;
    image = new CStream;
  }
  image->SetLocalFlags(CAnyObject::kFullInternalRefs);
  if (!object->ObjectToBuffer(image)) image.Remove();
  return image;
}

void RestoreBeforeImage(CStream* image, CAnyObject* object) {
  if (!image || !object) return;
  TUnrecorded unrecorded;
  image->Seek(0);
  object->ObjectFromBuffer(image);
}

}  // namespace gnx
