/*
 * Keeps a canvas's background colour, mode and raster operation, and passes them to the device
 * only after a change. Setters store a value and mark its bit in m_fInvalid; Validate, which the
 * drawing code calls first, applies what is marked and clears the bits. The same values can be
 * reached by message and saved to a stream.
 */
#include "gnxgraphics/background.h"

#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/dc.h"

namespace gnx {

GNX_MEMBER_TABLE(CBackground) {
  static const TMemberOffset k[] = {GNX_MEMBER(CBackground, m_BkMode), GNX_MEMBER(CBackground, m_BkColor),
                                    GNX_MEMBER(CBackground, m_Rop), GNX_MEMBER(CBackground, m_fInvalid)};
  return {k, 4};
}

bool CBackground::ObjectToBuffer(CStream* stream) {
  // The order must match the reads in ObjectFromBuffer. The invalid bits are not stored.
  stream->WriteI32(m_BkMode);
  stream->WriteI32(m_BkColor);
  stream->WriteI32(m_Rop);
  return true;
}

bool CBackground::ObjectFromBuffer(CStream* stream) {
  // Checked before any read, so a refused stream leaves all fields as they were.
  if (!stream->Expect(kStoredSize)) return false;
  stream->ReadI32(m_BkMode);
  stream->ReadI32(m_BkColor);
  stream->ReadI32(m_Rop);
  return true;
}

bool CBackground::DoMessage(CMessage* message) {
  const int32_t p = static_cast<int32_t>(message->GetParam1());
  switch (message->GetCode()) {
    case kGetColor: message->SetResult(m_BkColor); return true;
    case kSetColor: SetColor(p); return true;
    case kGetMode: message->SetResult(m_BkMode); return true;
    case kSetMode: SetMode(p); return true;
    case kGetRop: message->SetResult(m_Rop); return true;
    case kSetRop: SetRop(p); return true;
    // Adds the given bits to those pending, so earlier changes are not lost.
    case kInvalidate: m_fInvalid |= p; return true;
    default: return CAnyObject::DoMessage(message);
  }
}

// Setting an equal value returns before the guard is made, so it marks nothing. Otherwise the
// guard lives until both the field and its bit have changed.
#define GNX_BACKGROUND_SETTER(Name, field, Type, bit) \
  void CBackground::Name(Type value) {                \
    if (field == value) return;                       \
    CModificator guard(this);                         \
    field = value;                                    \
    m_fInvalid |= bit;                                \
  }

GNX_BACKGROUND_SETTER(SetColor, m_BkColor, int32_t, kColorBit)
GNX_BACKGROUND_SETTER(SetMode, m_BkMode, TBkMode, kModeBit)
GNX_BACKGROUND_SETTER(SetRop, m_Rop, TRop, kRopBit)

#undef GNX_BACKGROUND_SETTER

void CBackground::Default() {
  m_BkMode = 0;
  m_BkColor = 0;
  m_Rop = 0;
  m_fInvalid = kAllBits;
}

void CBackground::ApplyBackground(CBackground* other) {
  if (!other || other == this) return;
  SetColor(other->m_BkColor);
  SetMode(other->m_BkMode);
  SetRop(other->m_Rop);
}

int32_t CBackground::DeviceMode(TBkMode mode) { return mode == 1 ? OPAQUE : TRANSPARENT; }
int32_t CBackground::DeviceRop(TRop rop) { return rop == 1 ? R2_XORPEN : R2_COPYPEN; }

void CBackground::Validate(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  // Without a device the bits stay set, and a later call with one applies them.
  if (dc == 0) return;
  if (m_fInvalid & kColorBit) SetBkColor(dc, static_cast<COLORREF>(m_BkColor));
  if (m_fInvalid & kModeBit) SetBkMode(dc, DeviceMode(m_BkMode));
  if (m_fInvalid & kRopBit) SetROP2(dc, DeviceRop(m_Rop));
  m_fInvalid &= ~kAllBits;
}

}  // namespace gnx
