#include "gnx/codec.h"

namespace gnx {

bool CCodecContext::Initialize(CAnyBuffer*) { return true; }
int32_t CCodecContext::GetPriority() { return 0; }
CAnyBuffer* CCodecContext::GetSystemKey() { return nullptr; }

// The cartridge part of the form is empty, so the array is all there is.
bool CAnyCodec::ObjectToBuffer(CStream* stream) { return m_Initializers.ObjectToBuffer(stream); }
bool CAnyCodec::ObjectFromBuffer(CStream* stream) { return m_Initializers.ObjectFromBuffer(stream); }

uint32_t CAnyCodec::GetPreferredSize() { return m_Initializers.GetPreferredSize(); }

bool CAnyCodec::IsReadOnly() { return false; }
void CAnyCodec::Wrap(CAnyBuffer*) {}
void CAnyCodec::Unwrap(CAnyBuffer*) {}

}  // namespace gnx
