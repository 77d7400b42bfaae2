/*
 * Holds the settings of a text font and turns them into a platform font only when one is needed.
 * Setters change a field and mark in m_fInvalid what has become stale: kFontBit asks for a new
 * platform font, kColorBit for the text colour to be set in the context again. Validate works off
 * both marks, with GetHandle making the font and selecting it into the canvas's context.
 * m_DefaultFont keeps the font the context had before, and Release selects it back so that the
 * made font can be deleted.
 */
#include "gnxgraphics/font.h"

#include <algorithm>

#include "drawing/device.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/object.h"
#include "platform/gdi/window_dc.h"

namespace gnx {
using graphics::CScreenDC;

GNX_MEMBER_TABLE(CFont) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CFont, m_Name),       GNX_MEMBER(CFont, m_Alignment),   GNX_MEMBER(CFont, m_Style),
      GNX_MEMBER(CFont, m_TextColor),  GNX_MEMBER(CFont, m_OreolColor),  GNX_MEMBER(CFont, m_Height),
      GNX_MEMBER(CFont, m_Angle),      GNX_MEMBER(CFont, m_Handle),      GNX_MEMBER(CFont, m_DefaultFont),
      GNX_MEMBER(CFont, m_fInvalid),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

// Nothing is selected out of a context here; putting the context's earlier font back is the work
// of Release.
CFont::~CFont() { graphics::DeleteMade(m_Handle); }

// --- stored form ---

bool CFont::ObjectToBuffer(CStream* stream) {
  m_Name.ObjectToBuffer(stream);
  // This order is the stored format, and ObjectFromBuffer has to read the same six fields in the
  // same order.
  for (int32_t v : {m_Alignment, m_Style, m_TextColor, m_OreolColor, m_Height, m_Angle}) stream->WriteI32(v);
  return true;
}

bool CFont::ObjectFromBuffer(CStream* stream) {
  // Read into a local first, so a broken name or a short stream leaves the font as it was.
  CString name;
  if (!name.ObjectFromBuffer(stream) || stream->IsUnderflow()) return false;
  // Six fields of 4 bytes, checked together before the first one is assigned.
  if (!stream->Expect(24)) return false;
  m_Name = name;
  for (int32_t* v : {&m_Alignment, &m_Style, &m_TextColor, &m_OreolColor, &m_Height, &m_Angle})
    stream->ReadI32(*v);
  return true;
}

bool CFont::DoMessage(CMessage* message) {
  // The parameter is taken as a number here; the two name messages read it again as an address.
  const int32_t p = static_cast<int32_t>(message->GetParam1());
  switch (message->GetCode()) {
    case kGetAngle: message->SetResult(m_Angle); return true;
    case kSetAngle: SetAngle(p); return true;
    case kGetAlignment: message->SetResult(m_Alignment); return true;
    case kSetAlignment: SetAlignment(p); return true;
    case kGetHeight: message->SetResult(m_Height); return true;
    case kSetHeight: SetHeight(p); return true;
    case kGetName:
      // A null target is passed over, and the message still counts as handled.
      if (auto* target = reinterpret_cast<CString*>(static_cast<uintptr_t>(message->GetParam1())))
        *target = GetName();
      return true;
    case kSetName:
      SetName(reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(message->GetParam1())));
      return true;
    case kGetOreolColor: message->SetResult(m_OreolColor); return true;
    case kSetOreolColor: SetOreolColor(p); return true;
    case kGetStyle: message->SetResult(m_Style); return true;
    case kSetStyle: SetStyle(p); return true;
    case kGetTextColor: message->SetResult(m_TextColor); return true;
    case kSetTextColor: SetTextColor(p); return true;
    // Marks are added to those already pending, so a caller cannot clear one this way.
    case kInvalidate: m_fInvalid |= p; return true;
    default: return CAnyObject::DoMessage(message);
  }
}

// --- settings ---

const char16_t* CFont::GetName() {
  // An empty name is replaced by the default face and kept, so this getter can change the font.
  if (m_Name.GetLength() == 0) m_Name = kDefaultFace;
  return m_Name.GetBuffer();
}

void CFont::SetName(const char16_t* name) {
  // Null counts as the empty name. An unchanged name returns early and spares making a new
  // platform font.
  if (m_Name.IsEqual(name ? name : u"", true)) return;
  // The string's own setter guards the change (for the font, its aggregate).
  m_Name = name ? name : u"";
  m_fInvalid |= kFontBit;
}

// An equal value does nothing, so repeated calls cost no new platform font. The guard is taken
// before the field changes, and bits says what the change makes stale.
#define GNX_FONT_SETTER(Name, field, bits) \
  void CFont::Name(int32_t value) {        \
    if (field == value) return;            \
    CModificator guard(this);              \
    field = value;                         \
    m_fInvalid |= bits;                    \
  }

// Height, angle and style enter the platform font, so they ask for a new one. The text colour only
// has to be set in the context again, and the last two fields are used by neither GetHandle nor
// Validate, so they mark nothing.
GNX_FONT_SETTER(SetHeight, m_Height, kFontBit)
GNX_FONT_SETTER(SetAngle, m_Angle, kFontBit)
GNX_FONT_SETTER(SetStyle, m_Style, kFontBit)
GNX_FONT_SETTER(SetTextColor, m_TextColor, kColorBit)
GNX_FONT_SETTER(SetOreolColor, m_OreolColor, 0)
GNX_FONT_SETTER(SetAlignment, m_Alignment, 0)

#undef GNX_FONT_SETTER

void CFont::SetBit(int32_t bit, bool on, bool mark) {
  // mark is false for bits whose change is to leave the present platform font in use.
  const int32_t style = on ? (m_Style | bit) : (m_Style & ~bit);
  if (style == m_Style) return;
  CModificator guard(this);
  m_Style = style;
  if (mark) m_fInvalid |= kFontBit;
}

void CFont::SetBold(bool on) { SetBit(kBold, on, true); }
void CFont::SetItalic(bool on) { SetBit(kItalic, on, true); }
void CFont::SetInscribed(bool on) { SetBit(kInscribed, on, true); }
void CFont::SetStrikedOut(bool on) { SetBit(kStrikedOut, on, true); }
void CFont::SetUnderlined(bool on) { SetBit(kUnderlined, on, true); }
void CFont::SetFramed(bool on) { SetBit(kFramed, on, true); }
void CFont::SetClipping(bool on) { SetBit(kClipping, on, false); }
void CFont::SetScaled(bool on) { SetBit(kScaled, on, false); }

void CFont::SetOreol(int32_t width) {
  // Replaces only the width bits inside the style. Bits of width outside kOreolMask are dropped
  // silently, and no new platform font is asked for.
  const int32_t style = (m_Style & ~kOreolMask) | (width & kOreolMask);
  if (style == m_Style) return;
  CModificator guard(this);
  m_Style = style;
}

// --- composite ---

void CFont::Default() {
  // Goes through the setters, so only values that really differ leave a mark. Style 0 also clears
  // the oreol width, while the oreol colour stays as it is.
  SetTextColor(0);
  SetAlignment(kLeft | kTop);
  SetStyle(0);
  SetAngle(0);
  SetName(kDefaultFace);
  SetHeight(12);
}

void CFont::Create(const char16_t* name, int32_t height, int32_t color, int32_t angle) {
  SetName(name);
  SetHeight(height);
  SetTextColor(color);
  SetAngle(angle);
  m_fInvalid = kFontBit;
}

// Copies settings, not handles: each font keeps its own platform font, and settings that already
// agree mark nothing.
void CFont::ApplyFont(CFont* other) {
  if (!other || other == this) return;
  SetAngle(other->m_Angle);
  SetAlignment(other->m_Alignment);
  SetHeight(other->m_Height);
  SetName(other->GetName());
  SetOreolColor(other->m_OreolColor);
  SetStyle(other->m_Style);
  SetTextColor(other->m_TextColor);
}

bool CFont::IsEqualSettings(const CFont* other) const {
  return other && m_Name.IsEqual(other->m_Name, true) && m_Alignment == other->m_Alignment &&
         m_Style == other->m_Style && m_TextColor == other->m_TextColor && m_OreolColor == other->m_OreolColor &&
         m_Height == other->m_Height && m_Angle == other->m_Angle;
}

int32_t CFont::GetHeightInPunkts(uint32_t dc, int32_t logicalHeight) {
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  if (dpi <= 0) return 0;
  // Negated as a double, so even the lowest 32 bit height has a positive counterpart. A height of
  // -16 at 96 dpi gives 16 * 72 / 96 + 0.5 = 12.5, cut to 12.
  const double magnitude = logicalHeight < 0 ? -static_cast<double>(logicalHeight) : logicalHeight;
  return TruncToLong(magnitude * 72.0 / dpi + 0.5);
}

void CFont::FromHandle(uint32_t deviceFont, CCanvas* canvas) {
  LOGFONTW logical{};
  // A handle that does not describe a font fills another number of bytes or none, and the settings
  // then stay untouched.
  if (GetObjectW(deviceFont, sizeof logical, &logical) != static_cast<int>(sizeof logical)) return;
  SetAngle(logical.lfEscapement);
  if (const uint32_t dc = canvas ? canvas->GetDevice() : 0) {
    SetHeight(GetHeightInPunkts(dc, logical.lfHeight));
  } else {
    CScreenDC screen;
    SetHeight(GetHeightInPunkts(screen.Get(), logical.lfHeight));
  }
  // One unit longer than the platform's field, so the name ends in a zero even if the field is
  // full.
  char16_t face[LF_FACESIZE + 1] = {};
  std::copy(logical.lfFaceName, logical.lfFaceName + LF_FACESIZE, face);
  SetName(face);
  SetItalic(logical.lfItalic > 0);
  // The weight is reduced to bold or not; intermediate weights are lost.
  SetBold(logical.lfWeight >= FW_BOLD);
  SetStrikedOut(logical.lfStrikeOut > 0);
  SetUnderlined(logical.lfUnderline > 0);
}

// --- device ---

int32_t CFont::GetLogicalHeight(CCanvas* canvas) {
  const int32_t dpi = canvas->GetDeviceCaps(1);
  // Held at the 32-bit limits at each step: a height set in code is not range-checked,
  // and INT32_MIN must never be negated.
  const int32_t magnitude = TruncToLong(dpi * static_cast<double>(m_Height) / 72.0 + 0.5);
  // A negative height asks the platform for the character height rather than the cell height.
  // Height 12 at 96 dpi gives 16.5, cut to 16, so -16.
  int32_t h = magnitude == INT32_MIN ? INT32_MAX : -magnitude;
  if (canvas->GetMapMode() == CCanvas::kMapAnisotropic) {
    int32_t wx = 0, wy = 0, vx = 0, vy = 0;
    canvas->GetWindowExtents(wx, wy);
    canvas->GetViewportExtents(vx, vy);
    // Undoes the canvas's own scaling: with a window extent of 1000 over a viewport of 500, -16
    // becomes -32.
    if (vy != 0) h = ToLong(h * static_cast<double>(wy) / vy);
  }
  return h;
}

int32_t CFont::MetersToLogical(CCanvas* canvas) {
  CScaler* scaler = canvas->GetScaler();
  // Here the height is a length in metres, turned into the scaler's units and then into screen
  // units.
  const int32_t units = ToLong(m_Height / scaler->GetMetresInUnit());
  const int32_t p = scaler->MapToScreen(units);
  // Text scaled very small is held at kMinScaledPixels; this also avoids height 0, which the
  // platform takes as a request for its default.
  return p < kMinScaledPixels ? -kMinScaledPixels : -p;
}

uint32_t CFont::GetHandle(CCanvas* canvas, bool) {
  // The present handle serves until a setting marks the font stale, so calling this often is
  // cheap.
  if (!(m_fInvalid & kFontBit)) return m_Handle;
  LOGFONTW logical{};
  {
    // The height depends on a device's resolution, so without a canvas a temporary one is put over
    // the screen.
    CCanvas temporary;
    CScreenDC* screen = nullptr;
    if (!canvas) {
      screen = new CScreenDC;
      temporary.AttachToDevice(screen->Get(), false, false, false);
    }
    CCanvas* used = canvas ? canvas : &temporary;
    logical.lfHeight = IsScaled() && used->HasScaler() ? MetersToLogical(used) : GetLogicalHeight(used);
    logical.lfEscapement = m_Angle;
    logical.lfWeight = GetBold() ? FW_BOLD : FW_NORMAL;
    logical.lfItalic = GetItalic() ? 1 : 0;
    logical.lfStrikeOut = GetStrikedOut() ? 1 : 0;
    logical.lfUnderline = GetUnderlined() ? 1 : 0;
    const char16_t* name = GetName();
    // The structure starts zeroed and the copy stops at kMaxFaceLength units.
    for (int32_t i = 0; i < kMaxFaceLength && name[i] != 0; ++i) logical.lfFaceName[i] = name[i];
    if (screen) {
      // The temporary canvas uses the screen's context, so it lets go before that context is
      // deleted.
      temporary.Release(false);
      delete screen;
    }
  }
  const uint32_t made = CreateFontIndirectW(&logical);
  // The old handle and the stale mark both remain, so the next call tries again.
  if (made == 0) {
    RunError(kInternalError, u"Can't create font handle <gnx::CFont::GetHandle()>", this);
    return m_Handle;
  }
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  const uint32_t old = m_Handle;
  if (dc != 0) {
    // The new font goes in before the old one is deleted, because the platform does not let a font
    // go while it is selected. The first time, previous is the context's own font and is kept for
    // Release; later it is normally the font made before.
    const uint32_t previous = SelectObject(dc, made);
    if (m_DefaultFont == 0)
      m_DefaultFont = previous;
    else
      graphics::DeleteMade(graphics::Unless(previous, made));
    // Skips a handle just dealt with as previous, so that it is not deleted twice.
    if (old != previous && old != made) graphics::DeleteMade(old);
  } else {
    graphics::DeleteMade(old);
  }
  m_Handle = made;
  m_fInvalid &= ~kFontBit;
  return m_Handle;
}

void CFont::Validate(CCanvas* canvas) {
  // The font comes first, then the colour. Without a context the colour mark stays set and waits
  // for a later call.
  if (m_fInvalid & kFontBit) GetHandle(canvas, false);
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  if ((m_fInvalid & kColorBit) && dc != 0) {
    ::SetTextColor(dc, canvas->IsBlackLinesMode() ? 0 : static_cast<COLORREF>(m_TextColor));
    m_fInvalid &= ~kColorBit;
  }
}

void CFont::Release(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  if (dc != 0 && m_DefaultFont != 0) {
    // Selecting the earlier font back frees the made one for deletion. If the context held some
    // other font than m_Handle, both are deleted.
    const uint32_t out = SelectObject(dc, m_DefaultFont);
    graphics::DeleteMade(out);
    if (m_Handle != out) graphics::DeleteMade(m_Handle);
    m_DefaultFont = 0;
  } else {
    // A font still selected into a context it was not released from cannot go yet.
    if (m_DefaultFont == 0) graphics::DeleteMade(m_Handle);
  }
  // The handle is kept while m_DefaultFont still says it is selected somewhere, so that a later
  // Release with a context can delete it.
  m_Handle = m_DefaultFont == 0 ? 0 : m_Handle;
  // Both marks are set, so the next Validate makes the font and sets the colour afresh.
  m_fInvalid = kFontBit | kColorBit;
}

}  // namespace gnx
