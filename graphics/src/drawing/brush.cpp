/*
 * Keeps a brush as settings (colour, style, type, pattern, origin) and turns them into a device
 * brush only when one is asked for. The setters record a change in m_fInvalid; Validate or
 * GetHandle later makes the brush, and TakeBrush selects it into the canvas's context and frees
 * the one it replaces. m_DefaultBrush holds the brush the context had before, and while it is not
 * 0 the object counts as selected there. Release gives that brush back and marks everything for
 * making anew.
 */
#include "gnxgraphics/brush.h"

#include "drawing/device.h"
#include "gnx/client.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"

namespace gnx {

GNX_MEMBER_TABLE(CBrush) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CBrush, m_Color),   GNX_MEMBER(CBrush, m_Style),        GNX_MEMBER(CBrush, m_Type),
      GNX_MEMBER(CBrush, m_Pattern), GNX_MEMBER(CBrush, m_OriginX),      GNX_MEMBER(CBrush, m_OriginY),
      GNX_MEMBER(CBrush, m_DefaultBrush), GNX_MEMBER(CBrush, m_Handle), GNX_MEMBER(CBrush, m_fInvalid),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

CBrush::~CBrush() { graphics::DeleteMade(m_Handle); }

bool CBrush::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Color);
  stream->WriteI32(m_Style);
  stream->WriteI32(m_Type);
  return m_Pattern.ObjectToBuffer(stream);
}

bool CBrush::ObjectFromBuffer(CStream* stream) {
  if (!stream->Expect(kStoredSize)) return false;
  stream->ReadI32(m_Color);
  stream->ReadI32(m_Style);
  stream->ReadI32(m_Type);
  return m_Pattern.ObjectFromBuffer(stream);
}

bool CBrush::DoMessage(CMessage* message) {
  const int32_t p = static_cast<int32_t>(message->GetParam1());
  switch (message->GetCode()) {
    case kGetColor: message->SetResult(m_Color); return true;
    case kSetColor: SetColor(p); return true;
    case kGetOrigin:
      // x goes in the upper 32 bits and y in the lower. The casts through uint32_t keep a negative
      // y from spreading its sign over x: x = 2, y = -1 gives 0x00000002FFFFFFFF.
      message->SetResult(static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_OriginX)) << 32) |
                                              static_cast<uint32_t>(m_OriginY)));
      return true;
    case kSetOrigin:
      m_OriginX = p;
      m_OriginY = static_cast<int32_t>(message->GetParam2());
      return true;
    case kGetStyle: message->SetResult(m_Style); return true;
    case kSetStyle: SetStyle(p); return true;
    case kGetType: message->SetResult(m_Type); return true;
    case kSetType: SetType(p); return true;
    case kInvalidate: m_fInvalid |= p; return true;
    default: return CAnyObject::DoMessage(message);
  }
}

CBitmap* CBrush::GetPattern() { return m_Pattern.IsExist() ? m_Pattern.Get() : nullptr; }

// An equal value returns before the guard and the mark, so setting the same colour again keeps the
// device brush.
#define GNX_BRUSH_SETTER(Name, field, Type) \
  void CBrush::Name(Type value) {           \
    if (field == value) return;             \
    CModificator guard(this);               \
    field = value;                          \
    m_fInvalid |= kBrushBit;                \
  }

GNX_BRUSH_SETTER(SetColor, m_Color, int32_t)
GNX_BRUSH_SETTER(SetStyle, m_Style, TBrushStyle)
GNX_BRUSH_SETTER(SetType, m_Type, TBrushType)

#undef GNX_BRUSH_SETTER

void CBrush::SetPattern(CBitmap* bitmap) {
  if (bitmap ? m_Pattern.IsEqual(bitmap) : !m_Pattern.IsExist()) return;
  CModificator guard(this);
  m_Pattern = bitmap;
  m_fInvalid |= kBrushBit;
}

void CBrush::SetOrigin(int32_t x, int32_t y) {
  if (x == m_OriginX && y == m_OriginY) return;
  m_OriginX = x;
  m_OriginY = y;
  m_fInvalid |= kOriginBit;
}

void CBrush::Default() {
  SetType(kSolid);
  SetColor(0xFFFFFF);
}

void CBrush::Create(TBrushType type, int32_t color, TBrushStyle style) {
  SetType(type);
  SetStyle(style);
  SetColor(color);
  // Set outright, so the brush is made again even when every setter found its value unchanged.
  m_fInvalid = kBrushBit;
}

void CBrush::CreateXor() {
  SetType(kSolid);
  SetColor(0xFFFFFF);
  m_fInvalid = kBrushBit;
}

void CBrush::CreateSysColorBrush(TSysType which, CCanvas* canvas) {
  const int index = static_cast<int>(kSysColorFlag) | (which == kButtonFace ? COLOR_BTNFACE : COLOR_WINDOW);
  TakeBrush(GetSysColorBrush(index), canvas);
  // Written directly, after TakeBrush: the setters would set kBrushBit again and the next
  // GetHandle would replace the system brush with a solid one.
  m_Type = kSolid;
  m_Color = static_cast<int32_t>(::GetSysColor(index));
}

bool CBrush::IsEqualSettings(const CBrush* other) const {
  return other && m_Type == other->m_Type && m_Style == other->m_Style && m_Color == other->m_Color;
}

void CBrush::ApplyBrush(CBrush* other, bool withOrigin) {
  if (!other || other == this) return;
  if (withOrigin) SetOrigin(other->m_OriginX, other->m_OriginY);
  SetColor(other->m_Color);
  SetStyle(other->m_Style);
  SetType(other->m_Type);
  SetPattern(other->GetPattern());
}

void CBrush::TakeBrush(uint32_t made, CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  const uint32_t old = m_Handle;
  if (dc != 0) {
    const uint32_t previous = SelectObject(dc, made);
    // The first selection brings out the context's own brush, which is kept for Release. Later
    // ones bring out a brush selected earlier, freed unless it is the same handle, as when
    // NULL_BRUSH follows NULL_BRUSH.
    if (m_DefaultBrush == 0)
      m_DefaultBrush = previous;
    else
      graphics::DeleteMade(graphics::Unless(previous, made));
    if (old != previous && old != made) graphics::DeleteMade(old);
  } else if (old != made) {
    graphics::DeleteMade(old);
  }
  m_Handle = made;
  m_fInvalid &= ~kBrushBit;
}

uint32_t CBrush::GetHandle(CCanvas* canvas) {
  if (!(m_fInvalid & kBrushBit)) return m_Handle;
  uint32_t made = 0;
  // The mode is looked at only while making a brush, so a later change of it has no effect until
  // kBrushBit is set again.
  if (canvas && canvas->IsLinesOnlyMode()) {
    made = GetStockObject(NULL_BRUSH);
  } else if (m_Type == kNoFill) {
    made = GetStockObject(NULL_BRUSH);
  } else if (m_Type == kPattern) {
    CBitmap* pattern = GetPattern();
    const uint32_t bitmap = pattern ? pattern->GetHandle() : 0;
    made = bitmap ? CreatePatternBrush(bitmap) : GetStockObject(NULL_BRUSH);
  } else {
    made = CreateSolidBrush(static_cast<COLORREF>(m_Color));
  }
  // Failure leaves kBrushBit set, so the next call tries again, with the old handle still in
  // place.
  if (made == 0) {
    RunError(kInternalError, u"Can't create brush handle <gnx::CBrush::Validate()>", this);
    return m_Handle;
  }
  // Without a canvas the old device brush can be replaced only while no context holds
  // it; one that is still selected somewhere must not be deleted under it.
  if (!canvas && m_Handle != 0 && m_DefaultBrush != 0) {
    // The new brush has no owner yet, so it is freed before the exception is raised.
    graphics::DeleteMade(made);
    CClient::RaiseException(this, u"internal.Brush", u"Handle is in use");
    return m_Handle;
  }
  TakeBrush(made, canvas);
  return m_Handle;
}

void CBrush::Validate(CCanvas* canvas) {
  if (m_fInvalid & kBrushBit) GetHandle(canvas);
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  // The origin belongs to a context, so without one its bit stays set for a later call.
  if ((m_fInvalid & kOriginBit) && dc != 0) {
    SetBrushOrgEx(dc, m_OriginX, m_OriginY, nullptr);
    m_fInvalid &= ~kOriginBit;
  }
}

void CBrush::Release(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  if (!canvas || m_DefaultBrush == 0) return;
  // The default goes in first because GDI does not delete a brush that is still selected in a
  // context.
  const uint32_t out = dc ? SelectObject(dc, m_DefaultBrush) : 0;
  graphics::DeleteMade(out);
  if (m_Handle != out) graphics::DeleteMade(m_Handle);
  m_Handle = m_DefaultBrush = 0;
  m_fInvalid = kAllBits;
}

}  // namespace gnx
