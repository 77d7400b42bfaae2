// CString: the one string type of the system. UTF-16 text (char16_t code units) in a
// block of the kernel heap, an 8-bit shadow made on request, and the string as a
// typed value (CAnyDomain) that compares, copies and converts itself.
//
// Invariants after every operation: GetBuffer() is never null; the unit at
// GetLength() is 0; a string without a block is the empty text. Operations that walk
// the text stop at the first 0 unit, operations that count use the length.
//
// Every operation that changes the text of an existing string runs inside a change
// guard on it, so a persistent string joins the current transaction. Reserve, Resize,
// GetBufferAnsi and reading the stored form open none.
//
// Comparisons: the case flag set compares exactly, cleared ignores case, by the system
// layer's case rule. 8-bit text is read through the fixed Windows-1251 table and
// written in the ANSI code page (gnxsys::CString).
//
// REQUIRES: the kernel heap exists (g_KernelState->m_ObjectCache) whenever a string
// stores a non-empty text. Thread safety: none; one string, one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gnx/domain.h"
#include "gnxsys/string.h"

namespace gnx {

class CAnyBuffer;

class CString : public CAnyDomain {
 public:
  CString() = default;
  CString(const CString& other);
  // A null other gives the empty string.
  explicit CString(const CString* other);
  // 8-bit text read through the 1251 table; null gives the empty string.
  CString(const char* text);  // NOLINT: implicit like a literal
  // Zero-terminated UTF-16 text; null gives the empty string.
  CString(const char16_t* text);  // NOLINT
  // count copies of character.
  CString(char16_t character, uint32_t count);
  ~CString() override;

  // --- setters (each inside a change guard) ---
  void SetBuffer(const char* text);
  void SetBuffer(const char16_t* text);
  void SetBuffer(char16_t character, uint32_t count);
  void SetBuffer(const CString& other) { SetBuffer(other.GetBuffer()); }
  void SetBuffer(const CString* other) { SetBuffer(other ? other->GetBuffer() : nullptr); }
  // Encoding 0: size bytes through the 1251 table (stopping at a 0 byte), the length
  // set to size. Other code pages: the units that size bytes give; with size 0 the
  // text is left alone.
  void SetBuffer(const void* data, uint32_t size, gnxsys::CString::TEncoding encoding);
  // Length 0; the block stays.
  void Clear();

  CString& operator=(const CString& other) {
    if (this != &other) SetBuffer(other);
    return *this;
  }
  CString& operator=(const CString* other) {
    SetBuffer(other);
    return *this;
  }
  CString& operator=(const char16_t* text) {
    SetBuffer(text);
    return *this;
  }
  CString& operator+=(const CString& other) { return Append(other); }
  CString& operator+=(const CString* other) { return other ? Append(*other) : *this; }
  CString& operator+=(const char16_t* text) { return Append(text); }
  CString& operator+=(const char* text) { return Append(CString(text)); }
  // The byte is read through the 1251 table, as 8-bit text is everywhere else.
  CString& operator+=(char byte) {
    return Append(gnxsys::CString::ToUnicode(static_cast<unsigned char>(byte)));
  }
  CString& operator+=(char16_t unit) { return Append(unit); }

  // Appends text (null: nothing), inside a change guard.
  CString& Append(const char16_t* text);
  CString& Append(const CString& other);
  // A null other does nothing.
  CString& Append(const CString* other) { return other ? Append(*other) : *this; }
  CString& Append(char16_t unit);
  // Appends the first count units of text (stops at a 0 unit).
  CString& Append(const char16_t* text, uint32_t count);

  // --- buffer access ---
  // The text; a shared empty text when the string has no block. Never null.
  const char16_t* GetBuffer() const;
  // The 8-bit form of the text, remade on every call; valid until the next call or
  // the string's end.
  const char* GetBufferAnsi() const;
  uint32_t GetLength() const { return m_Length; }
  static uint32_t GetLength(const char* text);
  static uint32_t GetLength(const char16_t* text);
  // Copies min(length + 1, size) units and terminates the copy inside destination.
  void CopyToByffer(char16_t* destination, uint32_t size) const;
  // Capacity becomes max(capacity, length); 0 on an empty string releases the block.
  void Reserve(uint32_t capacity);
  // Sets the length and the terminator. Units between the old and new length are not
  // initialised: the caller fills them. Growth beyond the capacity is geometric.
  void Resize(uint32_t length);
  // The block's capacity in units, not counting the terminator.
  uint32_t GetCapacity() const { return m_BufferSize; }

  // --- character tests ---
  bool IsEmpty() const { return GetBuffer()[0] == 0; }
  static bool IsEmpty(const char* text) { return !text || !text[0]; }
  static bool IsEmpty(const char16_t* text) { return !text || !text[0]; }
  // Some unit among the first GetLength() is above 0xFF.
  bool IsUnicode() const;
  bool IsIdentifier() const { return IsIdentifier(GetBuffer()); }
  static bool IsIdentifier(const char16_t* text);
  bool IsDigits() const { return IsDigits(GetBuffer()); }
  static bool IsDigits(const char16_t* text);
  bool IsDigit() const;
  static bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
  // Digits, optionally "." and a non-empty run of digits: "12", "12.5", ".5".
  bool IsFloat() const { return IsFloat(GetBuffer()); }
  static bool IsFloat(const char16_t* text);
  // An optional leading '-' and a float.
  bool IsNumber() const { return IsNumber(GetBuffer()); }
  static bool IsNumber(const char16_t* text);
  bool IsSymbol() const;
  static bool IsSymbol(char16_t unit);
  static bool IsWhitespace(char16_t unit);
  static bool IsNormal(char16_t unit);
  bool IsWhitespace() const { return IsWhitespace(GetBuffer()); }
  static bool IsWhitespace(const char16_t* text);
  bool IsMultiline() const { return IsMultiline(GetBuffer()); }
  static bool IsMultiline(const char16_t* text);
  bool IsExist(char16_t unit) const { return IsExist(GetBuffer(), unit); }
  static bool IsExist(const char16_t* text, char16_t unit);
  static bool IsExist(const CString& text, char16_t unit) { return text.IsExist(unit); }
  // The part occurs in the text; an empty or null part never does.
  bool IsExist(const char16_t* part) const;

  // --- comparisons ---
  // Null text: true when this string is empty.
  bool IsEqual(const char16_t* text, bool caseSensitive) const;
  bool IsEqual(const CString& other, bool caseSensitive) const {
    return IsEqual(other.GetBuffer(), caseSensitive);
  }
  bool IsEqual(const CString* other, bool caseSensitive) const {
    return IsEqual(other ? other->GetBuffer() : nullptr, caseSensitive);
  }
  // One null: true when the other is empty; both null: true.
  static bool IsEqual(const char16_t* a, const char16_t* b, bool caseSensitive);
  static bool IsEqual(const CString& a, const CString& b, bool caseSensitive) {
    return IsEqual(a.GetBuffer(), b.GetBuffer(), caseSensitive);
  }
  // The text is exactly that unit; without case through the upper-case map.
  bool IsEqual(char16_t unit, bool caseSensitive) const;
  // Equal when every skip unit is passed over while both texts still have units.
  // NOTE: here the flag set means ignore case.
  bool IsEqual(const CString* other, bool ignoreCase, char16_t skip) const;
  bool IsEqual(const CString& other, bool ignoreCase, char16_t skip) const {
    return IsEqual(&other, ignoreCase, skip);
  }
  // The first count units are equal, exactly.
  bool IsEqualN(const CString& other, uint32_t count) const;
  bool IsEqualN(const CString& other, uint32_t count, bool caseSensitive) const;
  // Unsigned unit order, no case folding; a prefix is more only by length.
  bool IsMore(const CString& other, bool orEqual) const;

  // --- whole-text transforms (members in place, inside a guard) ---
  CString& Upper();
  CString& Lower();
  CString& Invert();
  CString& Reverse();
  static CString Upper(const char16_t* text);
  static CString Lower(const char16_t* text);
  static CString Invert(const char16_t* text);
  static CString Reverse(const char16_t* text);
  static char16_t Upper(char16_t unit);
  static char16_t Lower(char16_t unit);
  static char16_t Invert(char16_t unit);

  // --- other ---
  // Sum over positions i of (unit_i * i) cut to 32 bits, in 64 bits. Stored with
  // every registered class: it must never change.
  uint64_t GetHashsum() const { return GetHashsum(GetBuffer()); }
  static uint64_t GetHashsum(const char16_t* text);
  static uint64_t GetHashsum(const char* text);
  static double Convert(const char16_t* text, uint32_t radix);
  static double Convert(const char* text, uint32_t radix);
  // Loads string resource id of module (0: the program) in the interface language of
  // the user connected through the process client, inside a change guard. False, with
  // the text unchanged, for a missing or empty resource. Without a connected user
  // raises "internal.gnx.CClient.GetUser.autorization_error" (does not return).
  bool Load(uint32_t module, uint32_t id);
  // Writes the 8-bit form into a new (or emptied) file; false when it cannot be opened.
  bool SaveToFile(const char16_t* path) const;
  void DebugOutput() const;

  // --- searches (the record's position and size describe the piece found) ---
  // Forward searches first move past the last piece (position += size).
  bool FindFirst(TIterator& it, const char16_t* part) const;
  bool FindNext(TIterator& it, const char16_t* part) const;
  // The occurrence that starts last before the position (FindLast: in the whole text).
  bool FindLast(TIterator& it, const char16_t* part) const;
  bool FindPrev(TIterator& it, const char16_t* part) const;
  // Tokens between characters of the delimiter set (null: space, CR, LF, tab).
  bool FindFirstToken(TIterator& it, const char16_t* delimiters) const;
  bool FindNextToken(TIterator& it, const char16_t* delimiters) const;
  // Backwards, where the whole delimiter text begins (a sequence, not a set); size 0.
  bool FindLastToken(TIterator& it, const char16_t* delimiters) const;
  bool FindPrevToken(TIterator& it, const char16_t* delimiters) const;
  // Lines ended by CR LF, CR or LF. A text without a break is one line.
  bool FindFirstLine(TIterator& it) const;
  bool FindNextLine(TIterator& it) const;
  bool FindLastLine(TIterator& it) const;
  bool FindPrevLine(TIterator& it) const;
  // The quick search for pattern: table (a buffer of the caller) is emptied and filled
  // with the shift table of the pattern, one 8-byte entry per code unit (512 KB), then
  // FindNextEx runs. FindNextEx reuses a table prepared for the same pattern; without
  // one (null, or never prepared) it still finds every occurrence, one place at a time.
  bool FindFirstEx(TIterator& it, const char16_t* pattern, CAnyBuffer* table) const;
  bool FindNextEx(TIterator& it, const char16_t* pattern, CAnyBuffer* table) const;

  // --- pieces ---
  CString Mid(uint32_t start, uint32_t count) const;
  // The first min(count, length) units.
  CString Left(uint32_t count) const;
  // The text from index count on (the first count units dropped).
  CString Right(uint32_t count) const;
  CString LeftTo(char16_t unit) const;
  CString RightTo(char16_t unit) const;
  // Every unit that belongs (does not belong) to the set, in order.
  CString SpanIncluding(const char16_t* set) const;
  CString SpanExcluding(const char16_t* set) const;
  static CString Mid(const char16_t* text, uint32_t start, uint32_t count) { return CString(text).Mid(start, count); }
  static CString Left(const char16_t* text, uint32_t count) { return CString(text).Left(count); }
  static CString Right(const char16_t* text, uint32_t count) { return CString(text).Right(count); }
  static CString LeftTo(const char16_t* text, char16_t unit) { return CString(text).LeftTo(unit); }
  static CString RightTo(const char16_t* text, char16_t unit) { return CString(text).RightTo(unit); }
  // 0 for an empty string; the last unit for an index at or past the length.
  char16_t GetAt(uint32_t index) const;
  // Part number part (from 0) of the text cut at the delimiter text; empty when the
  // text has fewer parts.
  CString GetPartOfString(uint32_t part, const char16_t* delimiter) const;

  // --- editing in place (each inside a change guard) ---
  // Only below the length; 0 cuts the length there.
  CString& SetAt(char16_t unit, uint32_t index);
  CString& Append(char16_t unit, uint32_t count);
  // The value's integer part in decimal.
  CString& Append(double value);
  CString& Insert(uint32_t index, char16_t unit, uint32_t count);
  CString& Insert(uint32_t index, const char16_t* text);
  CString& Insert(uint32_t index, const CString& text) { return Insert(index, text.GetBuffer()); }
  CString& Insert(uint32_t index, const CString* text) { return text ? Insert(index, *text) : *this; }
  CString& Delete(char16_t unit);
  // Every occurrence, left to right.
  CString& Delete(const char16_t* part);
  CString& Delete(const CString& part) { return Delete(part.GetBuffer()); }
  CString& Delete(const CString* part) { return part ? Delete(*part) : *this; }
  CString& Delete(uint32_t index, uint32_t count);
  CString& Replace(char16_t what, char16_t with);
  // Non-overlapping occurrences, left to right; a null with deletes.
  CString& Replace(const char16_t* what, const char16_t* with);
  CString& Replace(const CString& what, const CString& with) { return Replace(what.GetBuffer(), with.GetBuffer()); }
  CString& Replace(uint32_t index, uint32_t count, const CString& with);
  // Overwrites up to count units from index; never lengthens.
  CString& Fill(char16_t unit, uint32_t index, uint32_t count);
  CString& TrimRight();
  CString& TrimLeft();
  CString& Trim();
  // indent spaces before the first unit and after every CR (and its LF).
  CString& Shift(uint32_t indent);
  // Underlines the last line longer than one unit with CR LF and copies of unit.
  CString& Subscript(char16_t unit);
  static CString Trim(const char16_t* text) { return CString(text).Trim(); }
  static CString TrimLeft(const char16_t* text) { return CString(text).TrimLeft(); }
  static CString TrimRight(const char16_t* text) { return CString(text).TrimRight(); }
  static CString Shift(const char16_t* text, uint32_t indent) { return CString(text).Shift(indent); }
  static CString Subscript(const char16_t* text, char16_t unit) { return CString(text).Subscript(unit); }
  static CString Replace(const char16_t* text, const char16_t* what, const char16_t* with) {
    return CString(text).Replace(what, with);
  }
  static CString Replace(const char16_t* text, char16_t what, char16_t with) {
    return CString(text).Replace(what, with);
  }
  static CString Replace(const char16_t* text, const CString& what, const CString& with) {
    return CString(text).Replace(what, with);
  }
  static CString Replace(const char16_t* text, uint32_t index, uint32_t count, const CString& with) {
    return CString(text).Replace(index, count, with);
  }

  // --- splitting ---
  // An error key into its level ("message" ... "fatal"; anything else "notify"), place
  // and reason (the last dotted word when it holds "_").
  // REQUIRES: all three outputs given.
  static void SplitException(const CString& key, CString* level, CString* place, CString* reason);
  // A path or URL into drive (with ":"), directory (with its separators), name and
  // extension (with "."); first and second receive the empty text. Null outputs are
  // skipped.
  static void SplitURL(const CString& url, CString* first, CString* second, CString* drive,
                       CString* directory, CString* name, CString* extension);
  // Does nothing.
  static void SplitMethod(const CString&, CString*, CString*, CString*, CString*, CString*, CString*) {}

  // --- formatting ---
  // A new string formatted from format and the arguments: "%s" takes an 8-bit text,
  // "%S" a UTF-16 one, "I64" a 64-bit integer, no size or "l" a 32-bit int, "h" its low
  // 16 bits; floating types take a double and give fixed-point text; "^" groups digits
  // with blanks; "%n" and "%p" take a pointer and write "????". Width and precision are
  // limited to 0..32,767. An empty or null format gives the empty string. An unknown
  // type raises "internal.gnx.CString.FormatV.bad_parameter" (does not return).
  static CString Format(const char16_t* format, ...);
  // The 8-bit format is read through the 1251 table first.
  static CString Format(const char* format, ...);
  // Appends the formatted text to target (what it holds stays); raises as Format,
  // after the text before the bad directive has been appended.
  static void FormatV(CString& target, const char16_t* format, va_list arguments);
  // The digits of value in radix (2..16, upper-case), "-" for a value below 0, blanks
  // in front up to width, then up to fractionDigits fraction digits (none when the
  // fraction is exhausted); group puts a blank before each complete group of three
  // integer digits when no fraction digits are asked for. NaN gives "NaN", infinities
  // "Inf" and "-Inf"; values beyond 64 bits print the double's exact digits.
  static CString Format(double value, uint32_t radix, uint32_t width, uint32_t fractionDigits,
                        bool group);

  // --- value slots ---
  int32_t Compare(CAnyDomain* other) override;
  CAnyDomain* GetDomainValue() override;
  void SetValue(CAnyDomain* value) override;
  bool ToString(CString& text, const char16_t* format) override;
  void FromString(const CString& text, const char16_t* format) override;
  uint32_t GetPreferredSize() override;

  // --- stored form: u32 length, u8 flag (0 bytes, 1 UTF-16 units), the text ---
  bool ObjectToBuffer(CStream* stream) override;
  // False, with the text untouched, when the stream does not hold a whole form.
  bool ObjectFromBuffer(CStream* stream) override;
  // Passes over one stored form without taking its text (a reader checking a record's
  // whole form before it reads any field): true exactly when ObjectFromBuffer would
  // read one there. The position ends where that read would leave it.
  static bool SkipStoredForm(CStream* stream);

  // Appends the stored form to out.
  void WriteStoredForm(std::vector<uint8_t>& out) const;
  // Reads one stored form from data[0..size); used receives the bytes taken. False,
  // with the text untouched, when the bytes do not hold a whole form.
  bool ReadStoredForm(const uint8_t* data, size_t size, size_t& used);

 protected:
  // Fills the shift table: every entry length + 1, then the entry of the pattern's k-th
  // unit length - k (a later occurrence wins). Low 32 bits the shift, high 32 bits 0.
  static void Preprocess(const char16_t* pattern, uint32_t length, CAnyBuffer& table);

 private:
  // True when the stored form keeps one byte per unit: every unit survives the 8-bit
  // round trip unchanged.
  bool IsStoredAsBytes() const;
  char16_t* Units() const { return m_Buffer; }

  char16_t* m_Buffer = nullptr;       // the text and its terminator; null until needed
  mutable char* m_BufferAnsi = nullptr;  // the 8-bit shadow; null until asked for
  uint32_t m_BufferSize = 0;         // capacity in units, terminator not counted
  uint32_t m_Length = 0;             // units of the text

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CString);
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char16_t* b);
CString operator+(const char16_t* a, const CString& b);
CString operator+(char16_t a, const CString& b);

}  // namespace gnx
