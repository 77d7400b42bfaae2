#include "gnxforms/size.h"

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

// The descriptor lists no fields: the two numbers are stored by the value's own form.
GNX_MEMBER_TABLE(CSize) { return {}; }

void CSize::SetValue(int32_t width, int32_t height) {
  if (m_Width == width && m_Height == height) return;
  CModificator guard(this);
  m_Width = width;
  m_Height = height;
}

bool CSize::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Width);
  stream->WriteI32(m_Height);
  return true;
}

bool CSize::ObjectFromBuffer(CStream* stream) {
  int32_t width = 0, height = 0;
  if (!stream->ReadI32(width) || !stream->ReadI32(height)) return false;
  m_Width = width;
  m_Height = height;
  return true;
}

}  // namespace gnx
