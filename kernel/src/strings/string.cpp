/*
 * Implements a UTF-16 string that owns one heap block, plus an 8-bit block made when narrow text
 * is asked for, with its tests, comparisons, transforms and stored form. Setters and appends size
 * the block through Resize, which calls Reserve when it must grow, and then fill in the units.
 * m_Length counts units without the terminator and m_BufferSize is the capacity on the same count.
 * An empty string may have no block at all, so reads go through GetBuffer or are bounded by the
 * length. A stored form is checked against the bytes at hand before it replaces the text.
 */
#include "gnx/string.h"

#include <algorithm>
#include <cstring>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxsys/text_file.h"
#include "heap/object_heap.h"
#include "strings/char_tables.h"

namespace gnx {

namespace {

// Stands in for the text of a string without a block, so GetBuffer never returns null.
constexpr char16_t kEmptyText[1] = {0};
// The most units a block can hold: (capacity + 1) * 2 bytes must fit in 32 bits.
constexpr uint32_t kMaxCapacity = 0x7FFFFFF0u;
// Text file mode: write, bytes, create or empty.
constexpr uint32_t kWriteNewFile = 18;
constexpr uint8_t kFlagBytes = 0;
constexpr uint8_t kFlagUnits = 1;

// Null while there is no kernel state; GrowBlock then raises and FreeBlock does nothing.
CHeap* KernelHeap() { return g_KernelState ? g_KernelState->m_ObjectCache : nullptr; }

// Must not return: callers go on to use the memory or the size without a further test.
void RaiseNoMemory() {
  CClient::RaiseException(nullptr, u"internal.gnx.CString.Reserve.memory_error",
                          u"Not enough memory for a text");
}

// The heap cuts blocks in steps of 4 bytes but objects with pointers need 8-aligned
// addresses: text blocks keep to steps of 8, so that they never shift the blocks
// after them off the 8-byte grid.
uint32_t BlockBytes(uint32_t bytes) { return bytes > UINT32_MAX - 7 ? bytes : (bytes + 7u) & ~7u; }

// A plain block grown (or made) to bytes; raises when none can be had.
void* GrowBlock(void* block, uint32_t bytes) {
  CHeap* heap = KernelHeap();
  void* result = heap ? heap->Realloc(block, BlockBytes(bytes), false) : nullptr;
  if (!result) RaiseNoMemory();
  return result;
}

void FreeBlock(void* block) {
  if (block && KernelHeap()) KernelHeap()->Free(block);
}

// Moves the caller's pointer past the digits and tells whether there were any, so IsFloat can go
// on from where the run ended.
bool IsDigitRun(const char16_t*& p) {
  const char16_t* start = p;
  while (CString::IsDigit(*p)) ++p;
  return p != start;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// --- construction ---

CString::CString(const CString& other) : CAnyDomain() { SetBuffer(other.GetBuffer()); }
CString::CString(const CString* other) { SetBuffer(other ? other->GetBuffer() : nullptr); }
CString::CString(const char* text) { SetBuffer(text); }
CString::CString(const char16_t* text) { SetBuffer(text); }
CString::CString(char16_t character, uint32_t count) { SetBuffer(character, count); }

CString::~CString() {
  object_heap::FreeFromDestructor(m_Buffer);
  object_heap::FreeFromDestructor(m_BufferAnsi);
}

// --- capacity ---

void CString::Reserve(uint32_t capacity) {
  // Sets the capacity to exactly what is asked, up or down, but never below the length, so the
  // text survives. Asking for 0 on an empty string gives the block back.
  uint32_t c = std::max(capacity, m_Length);
  if (c > kMaxCapacity) RaiseNoMemory();
  if (m_Buffer) {
    if (c == m_BufferSize) return;
    if (c == 0) {
      FreeBlock(m_Buffer);
      m_Buffer = nullptr;
      m_BufferSize = 0;
      return;
    }
    m_Buffer = static_cast<char16_t*>(GrowBlock(m_Buffer, (c + 1) * 2));
    m_BufferSize = c;
    return;
  }
  if (c == 0) return;
  m_Buffer = static_cast<char16_t*>(GrowBlock(nullptr, (c + 1) * 2));
  m_BufferSize = c;
  m_Buffer[0] = 0;
}

// Sets the length and the terminator; units gained are not filled, so the caller must write them.
// A shorter length keeps the block for later use.
void CString::Resize(uint32_t length) {
  if (!(m_Buffer && length <= m_BufferSize)) {
    // Growing by half again keeps piece-by-piece building linear; the capacity is
    // neither stored nor observed.
    uint64_t grown = m_Buffer ? uint64_t(m_BufferSize) + m_BufferSize / 2 : 0;
    uint32_t target = length;
    // With capacity 100, a length of 101 takes 150 and a length of 200 takes 200.
    if (grown > length) target = static_cast<uint32_t>(std::min<uint64_t>(grown, kMaxCapacity));
    uint32_t keep = m_Length;
    m_Length = std::min(m_Length, length);  // Reserve never cuts below the length
    Reserve(target);
    m_Length = keep;
  }
  m_Length = length;
  // Length 0 on a string without a block makes none, hence the test.
  if (m_Buffer) m_Buffer[length] = 0;
}

// --- setters ---

void CString::SetBuffer(const char* text) {
  CModificator guard(this);
  uint32_t n = GetLength(text);
  Resize(n);
  // Each byte becomes one unit, so the byte count is also the length in units.
  if (n) gnxsys::CString::ToUnicode(m_Buffer, text, n);
}

void CString::SetBuffer(const char16_t* text) {
  CModificator guard(this);
  uint32_t n = GetLength(text);
  if (n && m_Buffer && text >= m_Buffer && text <= m_Buffer + m_BufferSize) {
    CString copy(text);  // the source lies in this block, which Resize may move
    SetBuffer(copy.GetBuffer());
    return;
  }
  Resize(n);
  if (n) std::memcpy(m_Buffer, text, size_t(n) * 2);
}

void CString::SetBuffer(char16_t character, uint32_t count) {
  CModificator guard(this);
  Resize(count);
  for (uint32_t i = 0; i < count; ++i) m_Buffer[i] = character;
}

void CString::SetBuffer(const void* data, uint32_t size, gnxsys::CString::TEncoding encoding) {
  CModificator guard(this);
  auto bytes = static_cast<const char*>(data);
  if (encoding == 0) {
    Resize(size);
    if (size && bytes) gnxsys::CString::ToUnicode(m_Buffer, bytes, size);
    else if (size) m_Buffer[0] = 0;
    if (m_Buffer) m_Buffer[size] = 0;
    return;
  }
  if (size == 0 || !bytes) return;
  uint32_t units = 0;
  // Two passes: this one, without a destination, measures the units; the second converts into the
  // sized block, with room for the terminator.
  if (!gnxsys::CString::FromMultiByteToUnicode(nullptr, units, bytes, size, encoding)) return;
  Resize(units);
  uint32_t room = units + 1;
  if (!gnxsys::CString::FromMultiByteToUnicode(m_Buffer, room, bytes, size, encoding)) room = 0;
  // A failed second pass has set room to 0 and leaves the text empty; otherwise the text is cut to
  // the count reported.
  Resize(std::min(room, units));
}

void CString::Clear() {
  CModificator guard(this);
  m_Length = 0;
  if (m_Buffer) m_Buffer[0] = 0;
}

// The count is an upper limit: the copy stops at the first zero unit. With nothing to add it
// returns before the guard is made, and the string stays untouched.
CString& CString::Append(const char16_t* text, uint32_t count) {
  uint32_t n = 0;
  while (text && n < count && text[n]) ++n;
  if (n == 0) return *this;
  if (m_Buffer && text >= m_Buffer && text <= m_Buffer + m_BufferSize) {
    CString copy;
    copy.Append(text, n);  // the source lies in this block, which Resize may move
    // The copy has its own block, so the second call does not come back here. This is what makes
    // appending a string to itself work.
    return Append(copy.GetBuffer(), n);
  }
  CModificator guard(this);
  uint32_t old = m_Length;
  // The sum is taken in 64 bits, as old + n could wrap in 32 and pass for a small length.
  if (uint64_t(old) + n > kMaxCapacity) RaiseNoMemory();
  Resize(old + n);
  std::memcpy(m_Buffer + old, text, size_t(n) * 2);
  return *this;
}

CString& CString::Append(const char16_t* text) { return Append(text, GetLength(text)); }
CString& CString::Append(const CString& other) { return Append(other.GetBuffer(), other.m_Length); }
// A zero unit appends nothing, since the scan in Append stops at it.
CString& CString::Append(char16_t unit) { return Append(&unit, 1); }

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  return r += b;
}
CString operator+(const CString& a, const char16_t* b) {
  CString r(a);
  return r += b;
}
CString operator+(const char16_t* a, const CString& b) {
  CString r(a);
  return r += b;
}
CString operator+(char16_t a, const CString& b) {
  CString r(a, 1);
  return r += b;
}

// --- buffer access ---

const char16_t* CString::GetBuffer() const { return m_Buffer ? m_Buffer : kEmptyText; }

// Converts afresh on each call into a block the string keeps and frees. The pointer holds until
// the next call or the string's end, and later changes to the text do not show in it.
const char* CString::GetBufferAnsi() const {
  CHeap* heap = KernelHeap();
  void* block = heap ? heap->Realloc(m_BufferAnsi, BlockBytes(m_Length + 1), false) : nullptr;
  if (!block) RaiseNoMemory();
  m_BufferAnsi = static_cast<char*>(block);
  gnxsys::CString::FromUnicode(m_BufferAnsi, GetBuffer(), m_Length + 1);
  m_BufferAnsi[m_Length] = 0;
  return m_BufferAnsi;
}

uint32_t CString::GetLength(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }

uint32_t CString::GetLength(const char16_t* text) {
  uint32_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

void CString::CopyToByffer(char16_t* destination, uint32_t size) const {
  // The size counts units with the terminator: abcdef into 4 units gives abc and a zero.
  uint32_t n = std::min(m_Length + 1, size);
  if (n == 0 || !destination) return;
  std::memcpy(destination, GetBuffer(), size_t(n) * 2);
  destination[n - 1] = 0;
}

// --- character tests ---

bool CString::IsUnicode() const {
  for (uint32_t i = 0; i < m_Length; ++i)
    if (m_Buffer[i] > 0xFF) return true;
  return false;
}

// The underscore counts as normal in the class table, so a_1 passes, while 1a and a-b do not.
bool CString::IsIdentifier(const char16_t* text) {
  if (IsEmpty(text) || IsDigit(text[0])) return false;
  for (; *text; ++text)
    if (!IsNormal(*text)) return false;
  return true;
}

bool CString::IsDigits(const char16_t* text) {
  if (IsEmpty(text)) return false;
  for (; *text; ++text)
    if (!IsDigit(*text)) return false;
  return true;
}

bool CString::IsDigit() const { return m_Length == 1 && IsDigit(m_Buffer[0]); }

// Digits before the dot are optional and those after it are required: 5, 0.5 and .5 pass, while 5.
// and a lone dot do not.
bool CString::IsFloat(const char16_t* text) {
  if (IsEmpty(text)) return false;
  IsDigitRun(text);
  if (*text == 0) return true;
  if (*text != u'.') return false;
  ++text;
  return IsDigitRun(text) && *text == 0;
}

// Allows one leading minus. A minus alone fails because IsFloat refuses the empty rest.
bool CString::IsNumber(const char16_t* text) {
  if (IsEmpty(text)) return false;
  if (*text == u'-') ++text;
  return IsFloat(text);
}

bool CString::IsSymbol() const { return m_Length == 1 && IsSymbol(m_Buffer[0]); }
bool CString::IsSymbol(char16_t unit) { return char_tables::ClassOf(unit) == char_tables::kSymbol; }
bool CString::IsWhitespace(char16_t unit) {
  return char_tables::ClassOf(unit) == char_tables::kWhitespace;
}
bool CString::IsNormal(char16_t unit) { return char_tables::ClassOf(unit) == char_tables::kNormal; }

bool CString::IsWhitespace(const char16_t* text) {
  if (IsEmpty(text)) return false;
  for (; *text; ++text)
    if (!IsWhitespace(*text)) return false;
  return true;
}

bool CString::IsMultiline(const char16_t* text) {
  for (; text && *text; ++text)
    if (*text == u'\r' || *text == u'\n') return true;
  return false;
}

bool CString::IsExist(const char16_t* text, char16_t unit) {
  for (; text && *text; ++text)
    if (*text == unit) return true;
  return false;
}

// An empty part is never found. Units are compared exactly, with case, and a part longer than the
// text makes no pass of the loop.
bool CString::IsExist(const char16_t* part) const {
  if (IsEmpty(part)) return false;
  uint32_t n = GetLength(part);
  const char16_t* t = GetBuffer();
  for (uint32_t i = 0; i + n <= m_Length; ++i)
    if (std::memcmp(t + i, part, size_t(n) * 2) == 0) return true;
  return false;
}

// --- comparisons ---

bool CString::IsEqual(const char16_t* text, bool caseSensitive) const {
  if (!text) return IsEmpty();
  return gnxsys::CString::Compare(GetBuffer(), text, caseSensitive) == 0;
}

bool CString::IsEqual(const char16_t* a, const char16_t* b, bool caseSensitive) {
  if (!a && !b) return true;
  if (!a) return IsEmpty(b);
  if (!b) return IsEmpty(a);
  return gnxsys::CString::Compare(a, b, caseSensitive) == 0;
}

bool CString::IsEqual(char16_t unit, bool caseSensitive) const {
  if (m_Length != 1) return false;
  if (caseSensitive) return m_Buffer[0] == unit;
  return Upper(m_Buffer[0]) == Upper(unit);
}

// While both texts have units left, those equal to skip are passed over on either side, so a-b
// equals ab when skip is the hyphen. The flag runs the other way from the overloads above: true
// means case does not matter.
bool CString::IsEqual(const CString* other, bool ignoreCase, char16_t skip) const {
  if (!other) return IsEmpty();
  const char16_t* a = GetBuffer();
  const char16_t* b = other->GetBuffer();
  uint32_t i = 0, j = 0;
  while (i < m_Length && j < other->m_Length) {
    if (a[i] == skip) {
      ++i;
    } else if (b[j] == skip) {
      ++j;
    } else {
      char16_t x = ignoreCase ? Upper(a[i]) : a[i];
      char16_t y = ignoreCase ? Upper(b[j]) : b[j];
      if (x != y) return false;
      ++i;
      ++j;
    }
  }
  return i >= m_Length && j >= other->m_Length;
}

bool CString::IsEqualN(const CString& other, uint32_t count) const {
  return gnxsys::CString::IsEqual(GetBuffer(), other.GetBuffer(), count);
}

bool CString::IsEqualN(const CString& other, uint32_t count, bool caseSensitive) const {
  return gnxsys::CString::Compare(GetBuffer(), other.GetBuffer(), count, caseSensitive) == 0;
}

// Orders by unit value, so case counts: a is more than B. When one text runs out first the longer
// one is more, and orEqual matters only for texts with the same content.
bool CString::IsMore(const CString& other, bool orEqual) const {
  const char16_t* a = GetBuffer();
  const char16_t* b = other.GetBuffer();
  for (; *a && *b; ++a, ++b)
    if (*a != *b) return *a > *b;
  return orEqual ? m_Length >= other.m_Length : m_Length > other.m_Length;
}

// --- transforms ---

CString& CString::Upper() {
  CModificator guard(this);
  if (m_Buffer) gnxsys::CString::Upper(m_Buffer);
  return *this;
}

CString& CString::Lower() {
  CModificator guard(this);
  if (m_Buffer) gnxsys::CString::Lower(m_Buffer);
  return *this;
}

CString& CString::Invert() {
  CModificator guard(this);
  for (uint32_t i = 0; i < m_Length; ++i) m_Buffer[i] = Invert(m_Buffer[i]);
  return *this;
}

CString& CString::Reverse() {
  CModificator guard(this);
  if (m_Length) std::reverse(m_Buffer, m_Buffer + m_Length);
  return *this;
}

CString CString::Upper(const char16_t* text) { return CString(text).Upper(); }
CString CString::Lower(const char16_t* text) { return CString(text).Lower(); }
CString CString::Invert(const char16_t* text) { return CString(text).Invert(); }
CString CString::Reverse(const char16_t* text) { return CString(text).Reverse(); }
char16_t CString::Upper(char16_t unit) { return char_tables::UpperOf(unit); }
char16_t CString::Lower(char16_t unit) { return char_tables::LowerOf(unit); }
char16_t CString::Invert(char16_t unit) {
  // Takes the upper-case unit if that differs, else the lower-case one: a gives A, A gives a, and
  // 5 stays.
  char16_t up = Upper(unit);
  return up != unit ? up : Lower(unit);
}

// --- other ---

uint64_t CString::GetHashsum(const char16_t* text) {
  uint64_t sum = 0;
  // Each unit is weighted by its index, so order matters and the first unit adds nothing: abc
  // gives 98 + 2 * 99 = 296. The product wraps at 32 bits while the sum runs in 64.
  for (uint32_t i = 0; text && text[i]; ++i) sum += uint32_t(uint32_t(text[i]) * i);
  return sum;
}

uint64_t CString::GetHashsum(const char* text) { return CString(text).GetHashsum(); }

double CString::Convert(const char16_t* text, uint32_t radix) {
  return gnxsys::CString::Convert(text, radix);
}

double CString::Convert(const char* text, uint32_t radix) {
  return Convert(CString(text).GetBuffer(), radix);
}

bool CString::SaveToFile(const char16_t* path) const {
  gnxsys::CTextFile file;
  if (!file.Open(path, kWriteNewFile)) return false;
  file.WriteString(GetBufferAnsi());
  file.Close();
  return true;
}

void CString::DebugOutput() const {
  if (m_Buffer) gnxsys::CString::DebugOutput(m_Buffer);
}

// --- value slots ---

int32_t CString::Compare(CAnyDomain* other) {
  // The other value must be a CString. Two strings without a block share the null buffer and are
  // equal at once; otherwise case is ignored.
  auto* o = static_cast<CString*>(other);
  if (m_Buffer == o->m_Buffer) return 0;
  return gnxsys::CString::Compare(GetBuffer(), o->GetBuffer(), false);
}

CAnyDomain* CString::GetDomainValue() { return new CString(GetBuffer()); }

void CString::SetValue(CAnyDomain* value) { SetBuffer(static_cast<CString*>(value)); }

bool CString::ToString(CString& text, const char16_t*) {
  text.SetBuffer(GetBuffer());
  return true;
}

void CString::FromString(const CString& text, const char16_t*) { SetBuffer(text.GetBuffer()); }

// --- stored form ---

bool CString::IsStoredAsBytes() const {
  if (m_Length == 0) return false;
  if (IsUnicode()) return false;
  // A unit the 8-bit round trip changes (é, ß through the 1251 table) is kept as UTF-16.
  std::vector<char> bytes(m_Length);
  gnxsys::CString::FromUnicode(bytes.data(), m_Buffer, m_Length);
  for (uint32_t i = 0; i < m_Length; ++i)
    if (gnxsys::CString::ToUnicode(static_cast<unsigned char>(bytes[i])) != m_Buffer[i])
      return false;
  return true;
}

uint32_t CString::GetPreferredSize() {
  // The length takes 4 bytes and the flag 1, so three units need 8 bytes, or 11 as UTF-16. This
  // must agree with what WriteStoredForm puts out.
  return IsStoredAsBytes() ? 5 + m_Length : 5 + 2 * m_Length;
}

void CString::WriteStoredForm(std::vector<uint8_t>& out) const {
  bool asBytes = IsStoredAsBytes();
  PutU32(out, m_Length);
  // The empty text carries flag 0, like every text the 8-bit form keeps.
  out.push_back(asBytes || m_Length == 0 ? kFlagBytes : kFlagUnits);
  if (asBytes) {
    std::vector<char> bytes(m_Length);
    gnxsys::CString::FromUnicode(bytes.data(), m_Buffer, m_Length);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return;
  }
  for (uint32_t i = 0; i < m_Length; ++i) {
    out.push_back(static_cast<uint8_t>(m_Buffer[i]));
    out.push_back(static_cast<uint8_t>(m_Buffer[i] >> 8));
  }
}

// Reports in used how many bytes the form took, so a caller can step to what follows. It stays 0
// on failure, and a form refused by the checks leaves the old text in place.
bool CString::ReadStoredForm(const uint8_t* data, size_t size, size_t& used) {
  used = 0;
  if (!data || size < 5) return false;
  uint32_t length = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                    uint32_t(data[3]) << 24;
  uint8_t flag = data[4];  // any flag but 0 reads as UTF-16, as old files have it
  // Doubled in 64 bits, since a length of 2^31 or more would wrap in 32.
  uint64_t textBytes = (flag == kFlagBytes) ? uint64_t(length) : uint64_t(length) * 2;
  if (length == 0) textBytes = 0;
  if (textBytes > size - 5 || length > kMaxCapacity) return false;
  const uint8_t* text = data + 5;
  // A restored string has exactly the stored length as capacity.
  m_Length = 0;
  if (m_Buffer) m_Buffer[0] = 0;
  Reserve(length);
  if (flag == kFlagBytes && length) {
    gnxsys::CString::ToUnicode(m_Buffer, reinterpret_cast<const char*>(text), length);
  } else {
    for (uint32_t i = 0; i < length; ++i)
      m_Buffer[i] = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
  }
  m_Length = length;
  // Reserve(0) may have given the block back, hence the test.
  if (m_Buffer) m_Buffer[length] = 0;
  used = size_t(5 + textBytes);
  return true;
}

bool CString::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  std::vector<uint8_t> form;
  WriteStoredForm(form);
  stream->Write(form.data(), static_cast<uint32_t>(form.size()));
  return true;
}

namespace {

// The header of a stored text: its unit count and how many text bytes follow. False,
// the underflow state set, when the stream does not hold the header and those bytes.
bool ReadTextHeader(CStream* stream, uint32_t& length, uint8_t& flag, uint64_t& textBytes) {
  if (!stream->ReadU32(length) || !stream->ReadU8(flag)) return false;
  textBytes = length == 0 ? 0 : (flag == kFlagBytes ? uint64_t(length) : 2 * uint64_t(length));
  // The limit also keeps 2 * length within 32 bits, as the callers narrow textBytes for Read.
  return length <= kMaxCapacity && stream->Expect(textBytes);
}

}  // namespace

// The header tells how many text bytes follow; they are checked against what the
// stream holds before anything is taken. Texts of a record's size pass through the
// stack: a map read takes tens of thousands of them.
bool CString::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  uint32_t length = 0;
  uint8_t flag = 0;
  uint64_t textBytes = 0;
  if (!ReadTextHeader(stream, length, flag, textBytes)) return false;
  // With the 5 header bytes this takes 251 units stored as bytes or 125 as UTF-16; longer texts
  // use the vector.
  constexpr size_t kOnStack = 256;
  uint8_t small[kOnStack];
  std::vector<uint8_t> large;
  const size_t size = 5 + static_cast<size_t>(textBytes);
  uint8_t* form = small;
  if (size > kOnStack) {
    large.resize(size);
    form = large.data();
  }
  // The header has already been taken from the stream, so it is rebuilt in front of the text for
  // ReadStoredForm, which expects the whole form.
  for (int i = 0; i < 4; ++i) form[i] = static_cast<uint8_t>(length >> (8 * i));
  form[4] = flag;
  stream->Read(form + 5, static_cast<uint32_t>(textBytes));
  size_t used = 0;
  // A short read is refused before the parse, so the old text stays.
  return !stream->IsUnderflow() && ReadStoredForm(form, size, used);
}

bool CString::SkipStoredForm(CStream* stream) {
  if (!stream) return false;
  uint32_t length = 0;
  uint8_t flag = 0;
  uint64_t textBytes = 0;
  // The same header check as in ObjectFromBuffer, so both refuse the same headers.
  if (!ReadTextHeader(stream, length, flag, textBytes)) return false;
  stream->Read(nullptr, static_cast<uint32_t>(textBytes));
  return !stream->IsUnderflow();
}

}  // namespace gnx
