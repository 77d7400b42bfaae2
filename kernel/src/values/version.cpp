/*
 * Holds a version as three numbers and a style, and converts it to and from dotted text such as
 * "2.5.0.b". The text constructor and both SetVersion forms end in ReadVersion, which cuts the
 * text with PartOf, checks the parts and only then writes the members. GetVersion builds the text
 * back, and ToString and the text form of IsEqual rest on it. Comparisons with another CVersion
 * unpack it into numbers and a style and leave the decision to the overloads taking those.
 */
#include "gnx/version.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "gnx/client.h"
#include "gnx/modificator.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr uint32_t kStoredTail = 4 + 9 * 8;  // the style and the nine references

struct TStyleWord {
  const char16_t* word;
  CVersion::TStyle style;
};
constexpr TStyleWord kStyleWords[] = {
    {u"alpha", CVersion::kAlpha}, {u"a", CVersion::kAlpha},   {u"beta", CVersion::kBeta},
    {u"b", CVersion::kBeta},      {u"release", CVersion::kRelease}, {u"r", CVersion::kRelease},
};

// One part of a version text as the text's own part would read it: the units after the
// part-th dot up to the next one, ending early at a zero. Held as a plain value: a kernel
// text per part took a heap block for every class read.
std::u16string PartOf(const char16_t* text, uint32_t length, uint32_t part) {
  std::u16string_view whole(text, length);
  size_t begin = 0;
  for (uint32_t k = 0; k < part; ++k) {
    size_t dot = whole.find(u'.', begin);
    if (dot == std::u16string_view::npos) return {};
    begin = dot + 1;
  }
  // For the last part find gives npos, which the minimum turns into the end of the text. In
  // "2.5.0.b" part 1 has begin 2 and end 3, so it reads "5".
  size_t end = std::min(whole.find(u'.', begin), whole.size());
  std::u16string_view units = whole.substr(begin, end - begin);
  return std::u16string(units.substr(0, std::min(units.find(u'\0'), units.size())));
}

bool IsDigits(const std::u16string& part) { return CString::IsDigits(part.c_str()); }
bool IsDigitsOrEmpty(const std::u16string& part) { return part.empty() || IsDigits(part); }
uint32_t NumberOf(const std::u16string& part) {
  // Clamps rather than wraps: a part of 4294967296 is held as 4294967295.
  return values::TruncateToUint32(CString::Convert(part.c_str(), 10));
}

// A given number as the members hold it: SetVersion stores unsigned numbers, so the
// given ones are widened without a sign (a number at or above 2^31 equals itself).
int64_t Widened(uint32_t value) { return static_cast<int64_t>(value); }

}  // namespace

CVersion::CVersion() { Unmodify(); }

CVersion::CVersion(uint32_t hi, uint32_t lo, uint32_t build, TStyle style) : CVersion() {
  m_VersionHi.SetValue(static_cast<int64_t>(hi));
  m_VersionLo.SetValue(static_cast<int64_t>(lo));
  m_VersionAuto.SetValue(static_cast<int64_t>(build));
  m_Style = style;
}

CVersion::CVersion(const CString& text) : CVersion() { SetVersion(text); }

CString CVersion::GetVersion() const {
  CString text = CString::Format(static_cast<double>(m_VersionHi.GetValue()), 10, 0, 0, false);
  text += u'.';
  text += CString::Format(static_cast<double>(m_VersionLo.GetValue()), 10, 0, 0, false);
  text += u'.';
  text += CString::Format(static_cast<double>(m_VersionAuto.GetValue()), 10, 0, 0, false);
  switch (m_Style) {
    case kAlpha: text += u".a"; break;
    case kBeta: text += u".b"; break;
    case kRelease: text += u".r"; break;
    default: break;
  }
  return text;
}

void CVersion::SetVersion(const CString& text) { ReadVersion(text.GetBuffer(), text.GetLength()); }

void CVersion::SetVersion(const char16_t* text) {
  if (!text) text = u"";
  ReadVersion(text, CString::GetLength(text));
}

void CVersion::ReadVersion(const char16_t* text, uint32_t length) {
  // Four parts at most: what follows a fourth "." is not read.
  std::u16string parts[4];
  // A missing part and a blank one both come back empty, so "1" and "1.." are read alike.
  for (uint32_t i = 0; i < 4; ++i) parts[i] = PartOf(text, length, i);
  bool valid = IsDigits(parts[0]) && IsDigitsOrEmpty(parts[1]) && IsDigitsOrEmpty(parts[2]);
  // Starting from the current style lets a text without a fourth part keep it: "3.1.0" read into
  // 2.5.0.b gives 3.1.0.b.
  TStyle style = m_Style;
  if (valid && !parts[3].empty()) {
    valid = false;
    for (const TStyleWord& w : kStyleWords) {
      if (CString::IsEqual(parts[3].c_str(), w.word, false)) {
        style = w.style;
        valid = true;
        break;
      }
    }
  }
  // No member has been written yet, so a refused text leaves the old numbers and style in place.
  if (!valid) {
    CClient::RaiseException(this, u"warning.gnx.CVersion.SetValue", u"Invalid parameter '%S'", text);
    return;
  }
  m_VersionHi.SetValue(static_cast<int64_t>(NumberOf(parts[0])));
  m_VersionLo.SetValue(static_cast<int64_t>(NumberOf(parts[1])));
  m_VersionAuto.SetValue(static_cast<int64_t>(NumberOf(parts[2])));
  if (style != m_Style) {
    // The style is a plain field, so its change is made under a guard; an unchanged style opens
    // none.
    CModificator guard(this);
    m_Style = style;
  }
}

// Compares spellings, not numbers: GetVersion writes all three numbers, so the text "1.2" does not
// equal version 1.2.0.
bool CVersion::IsEqual(const CString* text) const { return text && GetVersion().IsEqual(*text, true); }

bool CVersion::IsEqual(const CVersion* other) const {
  if (!other) return false;
  return IsEqual(static_cast<uint32_t>(other->m_VersionHi.GetValue()), static_cast<uint32_t>(other->m_VersionLo.GetValue()),
                 static_cast<uint32_t>(other->m_VersionAuto.GetValue()), other->m_Style);
}

// A given kNoStyle matches whatever style is held, but a held kNoStyle matches only itself, so
// swapping the two sides can change the answer.
bool CVersion::IsEqual(uint32_t hi, uint32_t lo, uint32_t build, TStyle style) const {
  return m_VersionHi.GetValue() == Widened(hi) && m_VersionLo.GetValue() == Widened(lo) &&
         m_VersionAuto.GetValue() == Widened(build) && (style == kNoStyle || style == m_Style);
}

bool CVersion::IsCompotible(const CVersion* other) const {
  if (!other) return false;
  return IsCompotible(static_cast<uint32_t>(other->m_VersionHi.GetValue()),
                      static_cast<uint32_t>(other->m_VersionLo.GetValue()),
                      static_cast<uint32_t>(other->m_VersionAuto.GetValue()), other->m_Style);
}

bool CVersion::IsCompotible(uint32_t hi, uint32_t lo, uint32_t build, TStyle style) const {
  const int64_t mine[3] = {m_VersionHi.GetValue(), m_VersionLo.GetValue(), m_VersionAuto.GetValue()};
  const int64_t given[3] = {Widened(hi), Widened(lo), Widened(build)};
  // The first differing number decides, from the highest down: 2.5.0 against a given 3.0.0 is true
  // at once, against 2.4.9 it is false at the second number, and the 9 is never looked at.
  for (int i = 0; i < 3; ++i) {
    if (mine[i] < given[i]) return true;
    if (mine[i] > given[i]) return false;
  }
  // Reached only when all three numbers are equal; the order of the TStyle values then matters, as
  // the held style may not exceed the given one.
  return style == kNoStyle || m_Style <= style;
}

uint32_t CVersion::GetPreferredSize() {
  return m_VersionHi.GetPreferredSize() + m_VersionLo.GetPreferredSize() + m_VersionAuto.GetPreferredSize() +
         kStoredTail;
}

bool CVersion::ToString(CString& text, const char16_t*) {
  text = GetVersion();
  return true;
}

}  // namespace gnx
