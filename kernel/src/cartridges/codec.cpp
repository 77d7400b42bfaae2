#include "gnx/codec.h"

namespace gnx {

bool CCodecContext::Initialize(CAnyBuffer*) { return true; }
int32_t CCodecContext::GetPriority() { return 0; }
CAnyBuffer* CCodecContext::GetSystemKey() { return nullptr; }

bool CAnyCodec::IsReadOnly() { return false; }
void CAnyCodec::Wrap(CAnyBuffer*) {}
void CAnyCodec::Unwrap(CAnyBuffer*) {}

}  // namespace gnx
