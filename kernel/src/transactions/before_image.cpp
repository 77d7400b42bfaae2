#include "before_image.h"

#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/stream.h"

namespace gnx {
namespace {

// The transaction's own working objects are not objects made in the transaction:
// new-object tracking is off while one is made.
class TUntracked {
 public:
  TUntracked() : m_Before(g_KernelState ? g_KernelState->m_TrackNewObjects : 0) {
    if (g_KernelState) g_KernelState->m_TrackNewObjects = 0;
  }
  ~TUntracked() {
    if (g_KernelState) g_KernelState->m_TrackNewObjects = m_Before;
  }
  TUntracked(const TUntracked&) = delete;
  TUntracked& operator=(const TUntracked&) = delete;

 private:
  uint8_t m_Before;
};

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

CBeforeImage::CBeforeImage() = default;

CBeforeImage::~CBeforeImage() { m_Stream.Remove(); }

std::unique_ptr<CBeforeImage> CBeforeImage::Take(CAnyObject* object) {
  if (!object) return nullptr;
  std::unique_ptr<CBeforeImage> image(new CBeforeImage);
  {
    TUntracked untracked;
    image->m_Stream = new CStream;
  }
  image->m_Stream->SetLocalFlags(CAnyObject::kFullInternalRefs);
  if (!object->ObjectToBuffer(image->m_Stream)) return nullptr;
  return image;
}

void CBeforeImage::RestoreInto(CAnyObject* object) {
  if (!object) return;
  TUnrecorded unrecorded;
  m_Stream->Seek(0);
  object->ObjectFromBuffer(m_Stream);
}

}  // namespace gnx
