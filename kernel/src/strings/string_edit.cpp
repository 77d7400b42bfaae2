// Searches, pieces, editing and splitting of CString.
#include <algorithm>
#include <string>

#include "strings/char_tables.h"
#include "gnx/modificator.h"
#include "gnx/string.h"

namespace gnx {

namespace {

std::u16string TextOf(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

// c is tested first, so a zero unit belongs to no set, whatever IsExist makes of the terminator of
// set.
bool InSet(const char16_t* set, char16_t c) { return c && CString::IsExist(set, c); }

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

// --- searches ---

bool CString::FindFirst(TIterator& it, const char16_t* part) const {
  it.m_Position = 0;
  it.m_Size = 0;
  return FindNext(it, part);
}

// Starts behind the previous match, so matches do not overlap: "aa" in "aaaa" is found at 0, then
// at 2. A search that runs out leaves the iterator at the end with size 0.
bool CString::FindNext(TIterator& it, const char16_t* part) const {
  it.m_Position += it.m_Size;
  it.m_Size = 0;
  if (IsEmpty(part)) return false;
  uint32_t n = GetLength(part);
  std::u16string_view text(GetBuffer(), m_Length);
  size_t at = it.m_Position <= m_Length ? text.find(std::u16string_view(part, n), it.m_Position)
                                         : std::u16string_view::npos;
  if (at == std::u16string_view::npos) {
    it.m_Position = m_Length;
    return false;
  }
  it.m_Position = uint32_t(at);
  it.m_Size = n;
  return true;
}

bool CString::FindLast(TIterator& it, const char16_t* part) const {
  it.m_Position = m_Length + 1;  // every occurrence starts before this
  it.m_Size = 0;
  return FindPrev(it, part);
}

// Takes the nearest match that starts before m_Position, so unlike FindNext it can return
// overlapping ones: "aa" in "aaa" is found at 1, then at 0.
bool CString::FindPrev(TIterator& it, const char16_t* part) const {
  if (IsEmpty(part)) return false;
  uint32_t n = GetLength(part);
  std::u16string_view text(GetBuffer(), m_Length);
  // Both tests protect the unsigned subtractions below: m_Position - 1 and m_Length - n would
  // otherwise wrap to huge values.
  if (it.m_Position > 0 && n <= m_Length) {
    size_t from = std::min<size_t>(it.m_Position - 1, m_Length - n);
    size_t at = text.rfind(std::u16string_view(part, n), from);
    if (at != std::u16string_view::npos) {
      it.m_Position = uint32_t(at);
      it.m_Size = n;
      return true;
    }
  }
  it.m_Position = 0;
  it.m_Size = 0;
  return false;
}

bool CString::FindFirstToken(TIterator& it, const char16_t* delimiters) const {
  it.m_Position = 0;
  it.m_Size = 0;
  return FindNextToken(it, delimiters);
}

// A token is a run of units outside the set, and a run of delimiters counts as one gap: "a,,b"
// with "," gives "a" at 0 and "b" at 3, with no empty token between. Null delimiters select the
// default set.
bool CString::FindNextToken(TIterator& it, const char16_t* delimiters) const {
  it.m_Position += it.m_Size;
  it.m_Size = 0;
  if (m_Length == 0) return false;
  const char16_t* set = delimiters ? delimiters : char_tables::DefaultDelimiters();
  const char16_t* t = GetBuffer();
  uint32_t i = std::min(it.m_Position, m_Length);
  while (i < m_Length && InSet(set, t[i])) ++i;
  uint32_t end = i;
  while (end < m_Length && !InSet(set, t[end])) ++end;
  it.m_Position = i;
  it.m_Size = end - i;
  return i < m_Length;
}

bool CString::FindLastToken(TIterator& it, const char16_t* delimiters) const {
  it.m_Position = m_Length;
  it.m_Size = 0;
  return FindPrevToken(it, delimiters);
}

bool CString::FindPrevToken(TIterator& it, const char16_t* delimiters) const {
  const char16_t* seq = delimiters ? delimiters : char_tables::DefaultDelimiters();
  if (it.m_Position <= 1 || m_Length <= 1) {
    it.m_Position = 0;
    return false;
  }
  uint32_t n = GetLength(seq);
  const char16_t* t = GetBuffer();
  uint32_t start = std::min(it.m_Position - 1, m_Length - 1);
  for (int64_t i = start; i >= 0; --i) {
    if (n && uint64_t(i) + n <= m_Length && std::u16string_view(t + i, n) == std::u16string_view(seq, n)) {
      it.m_Position = uint32_t(i);
      it.m_Size = 0;
      return true;
    }
  }
  return false;
}

bool CString::FindFirstLine(TIterator& it) const {
  it.m_Position = 0;
  it.m_Size = 0;
  return FindNextLine(it);
}

// The previous line ends where its break begins, so the call first steps over one break (\r, \n or
// \r\n) and then collects units up to the next. In "a\r\n\r\nb" the lines lie at 0, 3 and 5 with
// sizes 1, 0 and 1.
bool CString::FindNextLine(TIterator& it) const {
  it.m_Position += it.m_Size;
  it.m_Size = 0;
  if (it.m_Position >= m_Length) return false;
  const char16_t* t = GetBuffer();
  uint32_t i = it.m_Position;
  bool passed = false;
  if (t[i] == u'\n') {
    ++i;
    passed = true;
  } else if (t[i] == u'\r') {
    ++i;
    if (i < m_Length && t[i] == u'\n') ++i;
    passed = true;
  }
  uint32_t end = i;
  while (end < m_Length && !IsBreak(t[end])) ++end;
  it.m_Position = i;
  it.m_Size = end - i;
  // passed lets an empty line count as found: in "a\r\n" the second call stops at 3 with size 0
  // and still returns true.
  return end < m_Length || passed || it.m_Size > 0;
}

bool CString::FindLastLine(TIterator& it) const {
  it.m_Position = m_Length;
  it.m_Size = 0;
  return FindPrevLine(it);
}

bool CString::FindPrevLine(TIterator& it) const {
  if (it.m_Position == 0 || m_Length == 0) {
    it.m_Position = 0;
    it.m_Size = 0;
    return false;
  }
  const char16_t* t = GetBuffer();
  uint32_t old = it.m_Position;
  // Signed, because stepping over a break at the very start of the text takes s to -1.
  int64_t s = std::min(it.m_Position - 1, m_Length - 1);
  if (t[s] == u'\n' && s > 0 && t[s - 1] == u'\r') s -= 2;
  else if (IsBreak(t[s])) s -= 1;
  int64_t b = s;
  while (b >= 0 && !IsBreak(t[b])) --b;
  uint32_t first = uint32_t(b + 1);
  it.m_Position = first;
  // For an empty line s lies before first. In "a\n\nb" from position 3, s becomes 1 and b stops at
  // 1, so first is 2 and the size is 0; the changed position still makes the result true.
  it.m_Size = s >= int64_t(first) ? uint32_t(s - first + 1) : 0;
  return it.m_Size > 0 || it.m_Position != old;
}

// --- pieces ---

CString CString::Mid(uint32_t start, uint32_t count) const {
  // start is limited first so that m_Length - start cannot wrap; RightTo can therefore pass the
  // full length as count.
  start = std::min(start, m_Length);
  count = std::min(count, m_Length - start);
  CString out;
  out.Append(GetBuffer() + start, count);
  return out;
}

CString CString::Left(uint32_t count) const { return Mid(0, count); }

// count is the number of leading units dropped, not kept: Right(8) of "warning.disk" is "disk".
// SplitException relies on this to cut off the level and its dot.
CString CString::Right(uint32_t count) const {
  return count >= m_Length ? CString() : Mid(count, m_Length - count);
}

// Cuts before the first occurrence, while RightTo cuts after the last: for "a.b.c" and a dot they
// give "a" and "c". Without the unit both return the whole text.
CString CString::LeftTo(char16_t unit) const {
  std::u16string s = TextOf(*this);
  size_t at = s.find(unit);
  return at == std::u16string::npos ? *this : Mid(0, uint32_t(at));
}

CString CString::RightTo(char16_t unit) const {
  std::u16string s = TextOf(*this);
  size_t at = s.rfind(unit);
  return at == std::u16string::npos ? *this : Mid(uint32_t(at + 1), m_Length);
}

// Filters the whole text instead of stopping at the first unit outside the set: "a1b2" with "12"
// gives "12", and SpanExcluding gives "ab".
CString CString::SpanIncluding(const char16_t* set) const {
  CString out;
  for (uint32_t i = 0; i < m_Length; ++i)
    if (InSet(set, m_Buffer[i])) out += m_Buffer[i];
  return out;
}

CString CString::SpanExcluding(const char16_t* set) const {
  CString out;
  for (uint32_t i = 0; i < m_Length; ++i)
    if (!InSet(set, m_Buffer[i])) out += m_Buffer[i];
  return out;
}

char16_t CString::GetAt(uint32_t index) const {
  if (m_Length == 0) return 0;
  return m_Buffer[std::min(index, m_Length - 1)];
}

// Parts count from 0 and adjacent delimiters enclose an empty part: in "a,,b" part 1 is empty and
// part 2 is "b". A part past the last one comes back empty too.
CString CString::GetPartOfString(uint32_t part, const char16_t* delimiter) const {
  TIterator it;
  uint32_t begin = 0;
  for (uint32_t k = 0; k < part; ++k) {
    if (!FindNext(it, delimiter)) return CString();
    begin = it.m_Position + it.m_Size;
  }
  uint32_t end = FindNext(it, delimiter) ? it.m_Position : m_Length;
  return Mid(begin, end - begin);
}

// --- editing ---

CString& CString::SetAt(char16_t unit, uint32_t index) {
  if (index >= m_Length) return *this;
  CModificator guard(this);
  m_Buffer[index] = unit;
  // Writing 0 ends the text at index, so the length has to follow the new terminator.
  if (unit == 0) m_Length = index;
  return *this;
}

CString& CString::Append(char16_t unit, uint32_t count) {
  if (count == 0) return *this;
  return Append(CString(unit, count));
}

CString& CString::Append(double value) { return Append(Format(value, 10, 0, 0, false)); }

CString& CString::Insert(uint32_t index, char16_t unit, uint32_t count) {
  return Insert(index, CString(unit, count).GetBuffer());
}

CString& CString::Insert(uint32_t index, const char16_t* text) {
  if (IsEmpty(text)) return *this;
  std::u16string s = TextOf(*this);
  // An index past the end appends; without the limit the library insert would throw. s is complete
  // before SetBuffer replaces the buffer, so text may point into this string.
  s.insert(std::min<size_t>(index, s.size()), text);
  SetBuffer(s.c_str());
  return *this;
}

CString& CString::Delete(char16_t unit) {
  if (m_Length == 0) return *this;
  std::u16string s = TextOf(*this);
  s.erase(std::remove(s.begin(), s.end(), unit), s.end());
  SetBuffer(s.c_str());
  return *this;
}

CString& CString::Delete(const char16_t* part) { return IsEmpty(part) ? *this : Replace(part, u""); }

CString& CString::Delete(uint32_t index, uint32_t count) {
  if (index >= m_Length) return *this;
  CModificator guard(this);
  uint32_t n = std::min(count, m_Length - index);
  // The range ends at m_Length + 1 to carry the terminator along. Delete(1, 2) on "abcdef" moves
  // "def" and its zero to index 1, leaving "adef".
  std::copy(m_Buffer + index + n, m_Buffer + m_Length + 1, m_Buffer + index);
  m_Length -= n;
  return *this;
}

CString& CString::Replace(char16_t what, char16_t with) {
  if (!m_Buffer) return *this;
  CModificator guard(this);
  for (uint32_t i = 0; i < m_Length; ++i)
    if (m_Buffer[i] == what) m_Buffer[i] = with;
  return *this;
}

// Inserted text is not scanned again, so replacing "a" with "aa" comes to an end. Replacing "aa"
// with "b" in "aaa" gives "ba". A null with deletes the matches.
CString& CString::Replace(const char16_t* what, const char16_t* with) {
  if (IsEmpty(what) || !m_Buffer) return *this;
  std::u16string_view text(m_Buffer, m_Length), w(what);
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, w.size()) == w) {
      if (with) out += with;
      i += w.size();
    } else {
      out += text[i++];
    }
  }
  SetBuffer(out.c_str());
  return *this;
}

CString& CString::Replace(uint32_t index, uint32_t count, const CString& with) {
  if (!m_Buffer) return *this;
  Delete(index, count);
  return Insert(index, with);
}

CString& CString::Fill(char16_t unit, uint32_t index, uint32_t count) {
  if (!m_Buffer) return *this;
  CModificator guard(this);
  // i - index cannot overflow, as index + count could, so a huge count simply fills to the end.
  for (uint32_t i = index; i < m_Length && i - index < count; ++i) m_Buffer[i] = unit;
  return *this;
}

CString& CString::TrimRight() {
  if (!m_Buffer || m_Length == 0) return *this;
  CModificator guard(this);
  while (m_Length && IsWhitespace(m_Buffer[m_Length - 1])) --m_Length;
  m_Buffer[m_Length] = 0;
  return *this;
}

CString& CString::TrimLeft() {
  if (!m_Buffer || m_Length == 0) return *this;
  CModificator guard(this);
  uint32_t n = 0;
  while (n < m_Length && IsWhitespace(m_Buffer[n])) ++n;
  std::copy(m_Buffer + n, m_Buffer + m_Length + 1, m_Buffer);
  m_Length -= n;
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::Shift(uint32_t indent) {
  if (indent == 0) return *this;
  std::u16string pad(indent, u' '), out = pad;
  const char16_t* t = GetBuffer();
  for (uint32_t i = 0; i < m_Length; ++i) {
    out += t[i];
    if (t[i] == u'\r') {
      if (i + 1 < m_Length && t[i + 1] == u'\n') out += t[++i];
      out += pad;
    }
  }
  SetBuffer(out.c_str());
  return *this;
}

// Underlines the last line longer than one unit, at that line's own length. "Title\r\nx" with '='
// becomes "Title\r\n=====\r\nx": the new line goes in before the break that already follows.
CString& CString::Subscript(char16_t unit) {
  TIterator it;
  bool found = false;
  uint32_t end = 0, size = 0;
  for (bool more = FindFirstLine(it); more; more = FindNextLine(it)) {
    if (it.m_Size > 1) {
      found = true;
      end = it.m_Position + it.m_Size;
      size = it.m_Size;
    }
  }
  if (!found) return *this;
  CString line(u"\r\n");
  line.Append(unit, size);
  return Insert(end, line);
}

// --- splitting ---

void CString::SplitException(const CString& key, CString* level, CString* place, CString* reason) {
  static const char16_t* const kLevels[] = {u"message", u"notify", u"warning", u"system",
                                            u"debug",   u"internal", u"fatal"};
  // "warning.disk.read_error" splits into level "warning", place "disk" and reason "read_error".
  // An unknown first word selects "notify" and stays in the rest. The last dotted piece is a
  // reason when it holds an underscore. The three output pointers must not be null.
  CString word = key.LeftTo(u'.');
  word.Trim();
  CString full(key);
  level->Clear();
  for (const char16_t* name : kLevels)
    if (word.IsEqual(name, false)) *level = name;
  if (level->IsEmpty()) {
    *level = u"notify";
    full = u"notify." + key;
  }
  CString rest = full.Right(level->GetLength() + 1);
  if (rest.IsEmpty()) {
    place->Clear();
    reason->Clear();
    return;
  }
  CString tail = rest.RightTo(u'.');
  if (tail.IsExist(u'_')) {
    *reason = tail;
    // keep still counts the dot, hence keep - 1. For "disk.read_error" it is 15 - 10 = 5 and place
    // is "disk"; without a dot tail is all of rest, keep is 0 and place is empty.
    uint32_t keep = rest.GetLength() - tail.GetLength();
    *place = rest.Left(keep ? keep - 1 : 0);
  } else {
    reason->Clear();
    *place = rest;
  }
}

// Scans from the last unit to the first, so the pieces collect reversed and are turned round
// afterwards. "/dir/file.txt" gives directory "/dir/", name "file" and extension ".txt". first and
// second are merely cleared, and an output pointer may be null.
void CString::SplitURL(const CString& url, CString* first, CString* second, CString* drive,
                       CString* directory, CString* name, CString* extension) {
  enum { kExtension, kName, kDirectory, kDrive } state = kExtension;
  std::u16string ext, nm, dir, drv;
  const char16_t* t = url.GetBuffer();
  for (int64_t i = int64_t(url.GetLength()) - 1; i >= 0; --i) {
    char16_t c = t[i];
    bool separator = c == u'\\' || c == u'/';
    switch (state) {
      case kExtension:
        if (c == u'.') {
          state = kName;
        } else if (separator) {
          // A separator met before a dot means the collected units were a name, so "a.b/file"
          // gives name "file" and no extension.
          nm = ext;
          ext.clear();
          dir += c;
          state = kDirectory;
        } else {
          ext += c;
        }
        break;
      case kName:
        if (separator) {
          dir += c;
          state = kDirectory;
        } else {
          nm += c;
        }
        break;
      case kDirectory:
        if (c == u':') state = kDrive;
        else dir += c;
        break;
      case kDrive:
        if (IsNormal(c)) drv += c;
        break;
    }
  }
  if (state == kExtension) {
    nm = ext;  // the scan passed the first unit: no extension
    ext.clear();
  }
  std::reverse(ext.begin(), ext.end());
  std::reverse(nm.begin(), nm.end());
  std::reverse(dir.begin(), dir.end());
  std::reverse(drv.begin(), drv.end());
  if (!drv.empty()) drv += u':';
  if (!ext.empty()) ext.insert(0, 1, u'.');
  if (first) first->Clear();
  if (second) second->Clear();
  if (drive) *drive = drv.c_str();
  if (directory) *directory = dir.c_str();
  if (name) *name = nm.c_str();
  if (extension) *extension = ext.c_str();
}

}  // namespace gnx
