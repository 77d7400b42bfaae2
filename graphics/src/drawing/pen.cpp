/*
 * Holds the settings of a line pen and makes the GDI pens that match them. Setters change fields
 * and raise m_fInvalid where the device pens depend on the value; Validate then creates the pens
 * and TakePens swaps them into the context. Plain types need one pen, while extended styles may
 * add one or two overlay pens that the stroke code draws with later. m_DefaultPen keeps the
 * context's own pen from the first TakePens until Release returns it. Drawing an extended style
 * relies on the device, handles and scale factor left by Validate.
 */
#include "gnxgraphics/pen.h"

#include "drawing/device.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace gnx {
namespace {

// Indexed by TPenStyle, so the order of the words matters. Their flag bits steer pen creation,
// decoration and end markers, and DrawOverlappedEllipse compares two of the words literally, so a
// change here has to be made there as well.
constexpr uint32_t kStyleWords[CPen::kStyleCount] = {
    0x14000001, 0x0C000002, 0x0C000003, 0x0C000004, 0x0C000005, 0x0C000006, 0x08000007, 0x10000008,
    0x18000009, 0x1800000A, 0x1000000B, 0x1000000C, 0x1000000D, 0x1000000E, 0x1000000F, 0x28000010,
    0x28000011, 0x28000012, 0x28000013, 0x38000014, 0x38000015, 0x38000016, 0x28000017, 0x28000018,
    0x18000019, 0x1000001A, 0x1800001B, 0x1800001C, 0x1800001D, 0x1800001E, 0x1800001F, 0x48000020,
    0x38000021, 0x38000022, 0x1A000023, 0x19000024, 0x1B000025, 0x1B000026, 0x12000027, 0x11000028,
    0x13000029, 0x1300002A, 0x2800002B};

bool InTable(CPen::TPenStyle style) { return style >= 0 && style < CPen::kStyleCount; }

// Clears the pen's black-lines flag when a validation ends, however it ends.
class CBlackLinesScope {
 public:
  explicit CBlackLinesScope(bool& flag) : m_Flag(flag) {}
  ~CBlackLinesScope() { m_Flag = false; }

 private:
  // A reference, so the flag has to outlive the scope object.
  bool& m_Flag;
};

}  // namespace

GNX_MEMBER_TABLE(CPen) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CPen, m_Type),         GNX_MEMBER(CPen, m_Style),        GNX_MEMBER(CPen, m_EndType),
      GNX_MEMBER(CPen, m_Width),        GNX_MEMBER(CPen, m_DashLength),   GNX_MEMBER(CPen, m_MeterToPixelFactor),
      GNX_MEMBER(CPen, m_Color),        GNX_MEMBER(CPen, m_ExtraColor),   GNX_MEMBER(CPen, m_fScaled),
      GNX_MEMBER(CPen, m_Device),       GNX_MEMBER(CPen, m_Handle),       GNX_MEMBER(CPen, m_ExtraHandle1),
      GNX_MEMBER(CPen, m_ExtraHandle2), GNX_MEMBER(CPen, m_DefaultPen),   GNX_MEMBER(CPen, m_fInvalid),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

CPen::~CPen() {
  graphics::DeleteMade(m_Handle);
  // An extra handle may be the same as the main one, which has just been deleted; Unless keeps it
  // from being deleted twice.
  graphics::DeleteMade(graphics::Unless(m_ExtraHandle1, m_Handle));
  graphics::DeleteMade(graphics::Unless(m_ExtraHandle2, m_Handle));
}

// --- stored form ---

bool CPen::ObjectToBuffer(CStream* stream) {
  // Seven 32-bit values and one byte make 29 bytes. ObjectFromBuffer lists the fields in the same
  // order, and the two lists have to change together.
  for (int32_t v : {m_Type, m_Style, m_EndType, m_Width, m_DashLength, m_Color, m_ExtraColor}) stream->WriteI32(v);
  stream->WriteU8(m_fScaled ? 1 : 0);
  return true;
}

bool CPen::ObjectFromBuffer(CStream* stream) {
  // Checked before the first read, so a short stream leaves the pen as it was.
  if (!stream->Expect(kStoredSize)) return false;
  for (int32_t* v : {&m_Type, &m_Style, &m_EndType, &m_Width, &m_DashLength, &m_Color, &m_ExtraColor})
    stream->ReadI32(*v);
  uint8_t scaled = 0;
  stream->ReadU8(scaled);
  m_fScaled = scaled != 0;
  return true;
}

bool CPen::DoMessage(CMessage* message) {
  const int32_t p = static_cast<int32_t>(message->GetParam1());
  switch (message->GetCode()) {
    case kGetColor: message->SetResult(GetColor()); return true;
    case kSetColor: SetColor(p); return true;
    case kGetDashLength: message->SetResult(m_DashLength); return true;
    case kSetDashLength: SetDashLength(p); return true;
    case kGetEndType: message->SetResult(m_EndType); return true;
    case kSetEndType: SetEndType(p); return true;
    case kGetExtraColor: message->SetResult(GetExtraColor()); return true;
    case kSetExtraColor: SetExtraColor(p); return true;
    case kIsScaled: message->SetResult(m_fScaled ? 1 : 0); return true;
    case kSetScaled: SetScaled(message->GetParam1() != 0); return true;
    case kGetStyle: message->SetResult(m_Style); return true;
    case kSetStyle: SetStyle(p); return true;
    case kGetType: message->SetResult(m_Type); return true;
    case kSetType: SetType(p); return true;
    case kGetWidth: message->SetResult(m_Width); return true;
    case kSetWidth: SetWidth(p); return true;
    case kInvalidate: m_fInvalid = true; return true;
    default: return CAnyObject::DoMessage(message);
  }
}

// --- setters ---

#define GNX_PEN_SETTER(Name, field, Type, marks) \
  void CPen::Name(Type value) {                  \
    if (field == value) return;                  \
    CModificator guard(this);                    \
    field = value;                               \
    if (marks) m_fInvalid = true;                \
  }

// The last argument is evaluated inside the setter at the time of the call. Extra colour and dash
// length therefore mark the pen only while it is extended; a later change to that type marks it
// through SetType. The end type marks nothing, because DrawEndings reads it afresh and makes its
// own pen.
GNX_PEN_SETTER(SetType, m_Type, TPenType, true)
GNX_PEN_SETTER(SetStyle, m_Style, TPenStyle, true)
GNX_PEN_SETTER(SetColor, m_Color, int32_t, true)
GNX_PEN_SETTER(SetWidth, m_Width, int32_t, true)
GNX_PEN_SETTER(SetExtraColor, m_ExtraColor, int32_t, m_Type == kExtended)
GNX_PEN_SETTER(SetDashLength, m_DashLength, int32_t, m_Type == kExtended)
GNX_PEN_SETTER(SetEndType, m_EndType, int32_t, false)
GNX_PEN_SETTER(SetScaled, m_fScaled, bool, false)

#undef GNX_PEN_SETTER

// --- styles ---

uint32_t CPen::GetStyleWord(TPenStyle style) { return InTable(style) ? kStyleWords[style] : 0; }

// Apart from 22, for which ValidateQuorlanPen builds nothing, these are the styles whose overlay
// pens take the extra colour.
bool CPen::NeedExtraColor(TPenStyle s) {
  return s == 19 || s == 21 || s == 22 || s == 23 || s == 31 || s == 32 || s == 33 || s == 42;
}

// The three exceptions consist of unbroken lines laid over each other, so no dash length enters
// into them.
bool CPen::NeedDashLength(TPenStyle s) { return InTable(s) && s != 23 && s != 31 && s != 42; }

bool CPen::NeedEndings(TPenStyle s) { return (GetStyleWord(s) & kEndingsAllowed) != 0; }

// Relies on kExtended having a higher value than the plain types, which accept end markers
// regardless of m_Style.
bool CPen::IsEnabledEndings() const { return m_Type < kExtended || NeedEndings(m_Style); }

// --- composite ---

void CPen::Default() {
  // Style, dash length and extra colour keep their values; a solid pen does not use them.
  SetType(kSolid);
  SetEndType(0);
  SetColor(0);
  SetWidth(1);
  SetScaled(false);
}

void CPen::Create(TPenType type, TPenStyle style, int32_t width, int32_t color, int32_t endType,
                  int32_t dashLength, int32_t extraColor) {
  SetType(type);
  SetStyle(style);
  SetWidth(width);
  SetColor(color);
  SetEndType(endType);
  SetDashLength(dashLength);
  SetExtraColor(extraColor);
  SetScaled(false);
  // Set even when the setters found nothing to change, so that Create leads to new device pens in
  // any case.
  m_fInvalid = true;
}

void CPen::CreateXor(int32_t width) {
  SetType(kSolid);
  SetWidth(width);
  // White has all colour bits set, so an XOR drawing mode inverts what lies beneath and a second
  // pass restores it. The mode itself is not set here.
  SetColor(0xFFFFFF);
  m_fInvalid = true;
}

void CPen::ApplyPen(CPen* other) {
  // The setters mark the pen as needed in whatever order they run: if it is already extended, dash
  // length and extra colour mark it, and if it becomes extended, SetType does.
  if (!other || other == this) return;
  SetColor(other->GetColor());
  SetDashLength(other->m_DashLength);
  SetEndType(other->m_EndType);
  SetExtraColor(other->GetExtraColor());
  SetStyle(other->m_Style);
  SetType(other->m_Type);
  SetScaled(other->m_fScaled);
  SetWidth(other->m_Width);
}

// Compares the same eight settings that are stored in a stream. Handles and device play no part,
// and a null pen is never equal.
bool CPen::IsEqualSettings(const CPen* other) const {
  return other && m_Type == other->m_Type && m_Style == other->m_Style && m_EndType == other->m_EndType &&
         m_Width == other->m_Width && m_Color == other->m_Color && m_DashLength == other->m_DashLength &&
         m_ExtraColor == other->m_ExtraColor && m_fScaled == other->m_fScaled;
}

// --- device ---

int32_t CPen::CalculatePixelWidth(CCanvas* canvas, int32_t width) {
  // An unscaled width is already in pixels, and the stored factor stays untouched. Otherwise the
  // factor is kept in the pen for GetPixelValue and the stroke code: width 4 at factor 2.5 gives
  // 10 pixels.
  if (!m_fScaled) return width;
  m_MeterToPixelFactor = 1.0;
  if (canvas && canvas->HasScaler()) {
    CScaler* scaler = canvas->GetScaler();
    m_MeterToPixelFactor = scaler->GetScreenToVisible() / scaler->GetMetresInUnit();
  }
  return ToLong(m_MeterToPixelFactor * width);
}

int32_t CPen::GetPixelValue(int32_t value) const { return ToLong(value * m_MeterToPixelFactor); }

void CPen::TakePens(uint32_t main, uint32_t extra1, uint32_t extra2) {
  // The new pen goes in before any old one is deleted, since GDI forbids deleting a pen that is
  // still selected.
  const uint32_t previous = m_Device ? SelectObject(m_Device, main) : 0;
  const uint32_t oldMain = m_Handle;
  if (m_DefaultPen == 0) {
    // First time round, the pen coming out is the context's own and must survive; afterwards it is
    // the main pen of an earlier call.
    m_DefaultPen = previous;
  } else {
    graphics::DeleteMade(graphics::Unless(previous, main));
  }
  // A pen made while no context took it (or replaced behind its back) goes too.
  if (oldMain != previous && oldMain != main) graphics::DeleteMade(oldMain);
  // An extra equal to the new main pen is still needed, and one equal to the old main pen has been
  // handled already.
  for (uint32_t old : {m_ExtraHandle1, m_ExtraHandle2})
    if (old != main && old != oldMain) graphics::DeleteMade(old);
  m_Handle = main;
  m_ExtraHandle1 = extra1;
  m_ExtraHandle2 = extra2;
  m_fInvalid = false;
}

void CPen::Validate(CCanvas* canvas) {
  if (!m_fInvalid) return;
  int32_t w = CalculatePixelWidth(canvas, m_Width);
  // A thin scaled pen can come out as 0, for instance width 1 at factor 0.2. Overlay widths are
  // multiples of w, so a zero would make them all alike.
  if (w == 0) w = 1;
  m_Device = canvas ? canvas->GetDevice() : 0;
  m_BlackLines = canvas && canvas->IsBlackLinesMode();
  CBlackLinesScope clearBlackLines(m_BlackLines);
  if (m_Type == kExtended) {
    // True means that the style has been dealt with, whether its pens were made or an error was
    // reported. Only false leads on to the plain pen.
    if (ValidateQuorlanPen(w)) return;
    // A style without device pens is a solid pen from now on.
    SetType(kSolid);
  }
  uint32_t pen = 0;
  switch (m_Type) {
    case kNoLine: pen = CreatePen(PS_NULL, 0, GetColor()); break;
    case kDash: pen = CreatePen(PS_DASH, w, GetColor()); break;
    default: pen = CreatePen(PS_SOLID, w, GetColor()); break;
  }
  // The former pens stay in use and m_fInvalid stays set, so the next Validate tries again.
  if (pen == 0) {
    RunError(kInternalError, u"Can't create pen handle <gnx::CPen::Validate()>", this);
    return;
  }
  TakePens(pen, 0, 0);
}

// Returns false when the style has no device pens. Overlays are drawn on top of the main line, so
// the wide pen comes first where they form bands: style 31 with w = 2 uses widths 10, 6 and 2,
// which shows as five bands of 2 pixels.
bool CPen::ValidateQuorlanPen(int32_t w) {
  const uint32_t word = GetStyleWord(m_Style);
  if (word == 0) return false;
  const int32_t c = GetColor();
  const int32_t e = GetExtraColor();
  auto solid = [](int32_t width, int32_t color) { return CreatePen(PS_SOLID, width, color); };
  uint32_t main = 0, extra1 = 0, extra2 = 0;
  switch (m_Style) {
    case 0: case 7: main = CreatePen(PS_NULL, w, c); break;
    case 8: case 9: case 24: case 27: case 29: case 30: case 34: case 35: case 36: case 37:
      main = solid(w, c);
      break;
    case 10: case 11: case 12: case 13: case 14: main = GetStockObject(WHITE_PEN); break;
    case 19: main = solid(w, c), extra1 = solid(w, e); break;
    case 20: main = solid(w, c), extra1 = solid(2 * w, c); break;
    case 21: main = solid(w, c), extra1 = solid(2 * w, e); break;
    case 23: case 32: case 33: main = solid(3 * w, c), extra1 = solid(w, e); break;
    // The base line stays invisible here; Decorate draws what is seen with pens of its own.
    case 25: case 26: case 28: case 38: case 39: case 40: case 41: main = CreatePen(PS_NULL, 1, 0); break;
    case 31: main = solid(5 * w, c), extra1 = solid(3 * w, e), extra2 = solid(w, c); break;
    // Leaves a rim of one pixel on either side of the overlay, whatever w is.
    case 42: main = solid(w + 2, c), extra1 = solid(w, e); break;
    default: return false;  // 1-6, 15-18, 22
  }
  // The style word says how many overlays must exist, so a style with a missing overlay pen is
  // turned down as a whole.
  bool accepted = main != 0;
  if (word & kOneOverlay) {
    accepted = accepted && (extra1 != 0 || extra2 != 0);
  } else if (word & kTwoOverlays) {
    accepted = accepted && extra1 != 0 && extra2 != 0;
  }
  if (!accepted) {
    // None of the three has been selected yet, so they can be deleted at once.
    for (uint32_t made : {main, extra1, extra2}) graphics::DeleteMade(made);
    RunError(kInternalError, u"Can't create pen handle <gnx::CPen::ValidateQuorlanPen()>", this);
    return true;
  }
  TakePens(main, extra1, extra2);
  return true;
}

void CPen::Release(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  // Without a context or a remembered pen there is nothing to put back, and the handles stay for a
  // later call or the destructor.
  if (dc == 0 || m_DefaultPen == 0) return;
  // Deselects our pen first; GDI does not allow deleting it while the context uses it.
  const uint32_t out = SelectObject(dc, m_DefaultPen);
  graphics::DeleteMade(out);
  if (m_Handle != out) graphics::DeleteMade(m_Handle);
  // Skips handles that were deleted in the two lines above.
  for (uint32_t extra : {m_ExtraHandle1, m_ExtraHandle2})
    if (extra != out && extra != m_Handle) graphics::DeleteMade(extra);
  // Clearing the device too means that the pen has to be validated again before its stroke code
  // has a context to draw on.
  m_Handle = m_ExtraHandle1 = m_ExtraHandle2 = m_DefaultPen = m_Device = 0;
  m_fInvalid = true;
}

}  // namespace gnx
