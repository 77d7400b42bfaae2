/*
 * Keeps a list of 32-bit colours and turns it into a GDI palette when a canvas needs one. Edits
 * work on the list and raise m_fInvalid; Select then builds a fresh handle, swaps it into the
 * device context and drops the one it replaces. The palette found in the context the first time
 * stays in m_DefaultPalette until Release puts it back, so a non-zero value there means that a
 * handle of this object is still selected. Realize acts on whatever palette the context holds, so
 * Select has to come first.
 */
#include "gnxgraphics/palette.h"

#include <cstdlib>
#include <vector>

#include "drawing/device.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi/object.h"
#include "platform/gdi/palette.h"

namespace gnx {

GNX_MEMBER_TABLE(CPalette) {
  // Static storage, because the pointer returned below outlives the call.
  static const TMemberOffset k[] = {
      GNX_MEMBER(CPalette, m_Type),           GNX_MEMBER(CPalette, m_Entries),
      GNX_MEMBER(CPalette, m_Handle),         GNX_MEMBER(CPalette, m_DefaultPalette),
      GNX_MEMBER(CPalette, m_fInvalid),       GNX_MEMBER(CPalette, m_fRealize),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

CPalette::~CPalette() { graphics::DeleteMade(m_Handle); }

bool CPalette::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_Type);
  return m_Entries.ObjectToBuffer(stream);
}

bool CPalette::ObjectFromBuffer(CStream* stream) {
  // Type and byte count are checked before anything of the palette changes.
  const uint32_t start = stream->GetPosition();
  int32_t type = 0;
  uint32_t bytes = 0;
  if (!stream->ReadI32(type) || !stream->ReadU32(bytes)) return false;
  // The reads above were only a look ahead; the list reads its own byte count again, so the stream
  // goes back to the start.
  stream->Seek(start);
  // An entry takes four bytes, so a count such as 10 cannot be a whole list and is reported as a
  // stream that ran short.
  if (bytes % sizeof(int32_t) != 0) {
    stream->SetUnderflow();
    return false;
  }
  // The 8 covers the type and the byte count, four bytes each. The sum is made in 64 bits, so a
  // count near 2^32 cannot wrap round to a small number.
  if (!stream->Expect(uint64_t{bytes} + 8)) return false;
  CModificator guard(this);
  stream->ReadI32(m_Type);
  m_fInvalid = true;
  return m_Entries.ObjectFromBuffer(stream);
}

bool CPalette::DoMessage(CMessage* message) {
  const int32_t p = static_cast<int32_t>(message->GetParam1());
  switch (message->GetCode()) {
    case kAppend: Append(p); return true;
    case kDelete: Delete(p); return true;
    case kGetColor: message->SetResult(GetColor(p)); return true;
    case kSetColor: SetColor(p, static_cast<int32_t>(message->GetParam2())); return true;
    case kInvalidate: m_fInvalid = true; return true;
    default: return CAnyObject::DoMessage(message);
  }
}

void CPalette::SetType(TPaletteType type) {
  if (type == m_Type) return;
  CModificator guard(this);
  m_Type = type;
  m_fInvalid = true;
}

void CPalette::Clear() {
  CModificator guard(this);
  m_Entries.Clear();
  // A palette still selected into a context is left to Release, which frees it.
  if (m_DefaultPalette == 0) {
    graphics::DeleteMade(m_Handle);
    m_Handle = 0;
  }
  m_fInvalid = true;
}

void CPalette::Append(int32_t color) {
  CModificator guard(this);
  m_Entries.Append(color);
  m_fInvalid = true;
}

void CPalette::Delete(int32_t index) {
  // An index outside the list is ignored silently here, whereas GetColor and SetColor report it
  // through RunError.
  if (index < 0 || static_cast<uint32_t>(index) >= m_Entries.GetCount()) return;
  CModificator guard(this);
  m_Entries.Delete(static_cast<uint32_t>(index));
  m_fInvalid = true;
}

int32_t CPalette::GetColor(int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Entries.GetCount()) {
    RunError(kInternalError, u"Out of range error : Index in <gnx::CPalette::GetColors>", this);
    // 0 is also the value of black, so the result alone does not tell a caller that the index was
    // wrong.
    return 0;
  }
  return m_Entries[static_cast<uint32_t>(index)];
}

void CPalette::SetColor(int32_t index, int32_t color) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_Entries.GetCount()) {
    RunError(kInternalError, u"Out of range error : Index in <gnx::CPalette::GetColors>", this);
    return;
  }
  // Writing the same colour again must not raise m_fInvalid, or the next Select would rebuild the
  // handle for nothing.
  if (m_Entries[static_cast<uint32_t>(index)] == color) return;
  CModificator guard(this);
  m_Entries[static_cast<uint32_t>(index)] = color;
  m_fInvalid = true;
}

void CPalette::GetEntries(int32_t* destination, int32_t start, int32_t count) {
  const int32_t n = static_cast<int32_t>(m_Entries.GetCount());
  if (start < 0 || start >= n) {
    RunError(kInternalError, u"Out of range error : nStartIndex in <gnx::CPalette::GetEntries>", this);
    return;
  }
  // Cuts the request to what is left: with 10 entries, start 7 and count 5 give 3. A negative
  // count passes through and copies nothing.
  if (count > n - start) count = n - start;
  if (!destination) return;
  for (int32_t i = 0; i < count; ++i) destination[i] = m_Entries[static_cast<uint32_t>(start + i)];
}

// Scores an entry by the sum of its channel differences: (10,20,30) against (12,20,25) gives 2 + 0
// + 5 = 7. The strict comparison lets the lowest index win a tie. The answer is -1 for an empty
// list, a null colour or a type other than 0.
int32_t CPalette::GetNearestIndex(const int32_t* color) const {
  if (m_Type != 0 || !color) return -1;
  unsigned char r, g, b;
  GetColor(*color, r, g, b);
  int32_t best = -1;
  int32_t bestScore = 0;
  for (uint32_t i = 0; i < m_Entries.GetCount(); ++i) {
    unsigned char er, eg, eb;
    GetColor(m_Entries[i], er, eg, eb);
    const int32_t score = std::abs(er - r) + std::abs(eg - g) + std::abs(eb - b);
    if (best < 0 || score < bestScore) {
      best = static_cast<int32_t>(i);
      bestScore = score;
    }
  }
  return best;
}

void CPalette::ApplyPalette(CPalette* other) {
  // Applying a palette to itself has to stop here, since Clear would empty the source before it is
  // copied.
  if (!other || other == this) return;
  Clear();
  SetType(other->m_Type);
  CModificator guard(this);
  // The copy works in bytes from offset 0 of a list that Clear has just emptied, so no old entries
  // remain behind a shorter source.
  m_Entries.Write(0, other->m_Entries.GetSize(), other->m_Entries.GetBuffer());
  m_fInvalid = true;
}

int32_t CPalette::GetColor(char r, char g, char b) {
  // Red sits in the lowest byte: (0x11, 0x22, 0x33) gives 0x332211. The casts to uint8_t come
  // first because char may be signed, and a negative value would otherwise fill the higher bytes
  // with ones.
  return static_cast<uint8_t>(r) | (static_cast<uint8_t>(g) << 8) | (static_cast<uint8_t>(b) << 16);
}

void CPalette::GetColor(int32_t color, unsigned char& r, unsigned char& g, unsigned char& b) {
  r = static_cast<unsigned char>(color & 0xFF);
  g = static_cast<unsigned char>((color >> 8) & 0xFF);
  b = static_cast<unsigned char>((color >> 16) & 0xFF);
}

CString CPalette::GetColorStringToXML(int32_t color, bool) {
  unsigned char r, g, b;
  GetColor(color, r, g, b);
  // The layer files carry six lower-case digits, written here digit by digit.
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  // Text has red first, the reverse of the stored order: 0x332211 is written as
  // "112233(17,34,51)".
  const uint32_t value = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  char16_t hex[7];
  // The shift falls from 20 to 0 in steps of 4, taking the highest digit first.
  for (int i = 0; i < 6; ++i) hex[i] = kDigits[(value >> (20 - 4 * i)) & 0xF];
  hex[6] = 0;
  CString text(hex);
  text.Append(CString::Format(u"(%d,%d,%d)", int32_t{r}, int32_t{g}, int32_t{b}));
  return text;
}

int32_t CPalette::GetColorFromXML(const CString& text) {
  const double number = CString::Convert(text.GetBuffer() ? text.GetBuffer() : u"", 16);
  // A negative number, or one that does not fit 32 bits, becomes 0 before the cast, which would be
  // undefined for a double out of range.
  const int64_t v = number >= 0 && number < 4294967296.0 ? static_cast<int64_t>(number) : 0;
  // Swaps red and blue back: 0x112233 becomes 0x332211, and bits above the lowest 24 are dropped.
  return static_cast<int32_t>(((v >> 16) & 0xFF) | (((v >> 8) & 0xFF) << 8) | ((v & 0xFF) << 16));
}

void CPalette::Select(CCanvas* canvas) {
  const uint32_t n = m_Entries.GetCount();
  if (!m_fInvalid || n == 0) return;
  // LOGPALETTE already contains one entry, so the buffer has room for one more than is filled.
  std::vector<uint8_t> record(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = static_cast<uint32_t>(m_Entries[i]);
    // The top byte of a stored colour becomes the entry's peFlags.
    logical->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8),
                                           static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)};
  }
  // palNumEntries has 16 bits. A longer list would have been cut there, so it is treated like a
  // failed creation; m_fInvalid then stays set, the old handle stays in place and the next Select
  // tries again.
  const uint32_t made = n <= 0xFFFF ? CreatePalette(logical) : 0;
  if (made == 0) {
    RunError(kInternalError, u"Can't create palette handle <gnx::CPalette::Validate()>", this);
    return;
  }
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  const uint32_t previous = dc ? SelectPalette(dc, made, FALSE) : 0;
  const uint32_t old = m_Handle;
  // The first palette to come out belongs to the context and is kept for Release. On later calls
  // the one coming out is the handle selected here before, which is no longer needed.
  if (m_DefaultPalette == 0)
    m_DefaultPalette = previous;
  else
    graphics::DeleteMade(graphics::Unless(previous, made));
  // Covers an old handle that did not come out of the context, such as one made without a canvas;
  // the one that did come out has been dealt with above.
  if (old != previous && old != made) graphics::DeleteMade(old);
  m_Handle = made;
  m_fInvalid = false;
}

void CPalette::Realize(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  // Runs once, then waits until Release raises m_fRealize again.
  if (!m_fRealize || dc == 0) return;
  RealizePalette(dc);
  m_fRealize = false;
}

void CPalette::Release(CCanvas* canvas) {
  const uint32_t dc = canvas ? canvas->GetDevice() : 0;
  if (dc == 0 || m_DefaultPalette == 0) return;
  // The context gets its own palette back first, so that ours is no longer selected when it is
  // deleted.
  const uint32_t out = SelectPalette(dc, m_DefaultPalette, FALSE);
  graphics::DeleteMade(out);
  if (m_Handle != out) graphics::DeleteMade(m_Handle);
  m_Handle = m_DefaultPalette = 0;
  // Makes the next Select build a handle and the next Realize map it, even if no colour changes
  // meanwhile.
  m_fInvalid = m_fRealize = true;
}

}  // namespace gnx
