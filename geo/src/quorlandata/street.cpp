/*
 * Keeps a street's addresses in house-number order and split into even and odd sides, and stores
 * and labels the street records. The address array itself is not reordered: the lists hold
 * positions in it, built on first demand and dropped when the address count changes. SortAddresses
 * makes the full list, and BuildSides deals it out into the two sides, so both sides inherit its
 * order. The labels look up settlements through the map links, and street names are drawn along
 * their line in the same way.
 */
#include "gnxgeo/street.h"

#include <string>
#include <utility>

#include "gnxgeo/address.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnxgeo/settlement.h"
#include "gnxgraphics/rect.h"
#include "gnx/stream.h"
#include "quorlandata/house_number.h"
#include "quorlandata/map_links.h"
#include "quorlandata/stored_items.h"

namespace gnx {

using records::TItem;

namespace {

constexpr char16_t kSettlementLayer[] = u"Settlments";

// An address as one street orders it: its own number on that street (the first part
// on the address's first street, else the second), then the other part, each as
// value and text; then the whole text.
struct TSortKey {
  int16_t m_OwnValue = 0;
  int16_t m_OtherValue = 0;
  std::u16string m_Own;
  std::u16string m_Other;
  std::u16string m_Whole;
};

// For an address "12/5", the street that is its first street gets own "12" and other "5"; its
// other street gets own "5" and other "12". A part the address lacks stays an empty text with
// value 0, and a null address gives a wholly empty key, so such entries sort ahead of positive
// numbers.
TSortKey MakeKey(CAddress* address, int32_t street) {
  TSortKey key;
  if (!address) return key;
  CString whole, first, second;
  address->GetNumber(whole);
  address->GetNumber1(first);
  address->GetNumber2(second);
  const bool onFirst = address->GetStreet1() == street;
  const CString& own = onFirst ? first : second;
  const CString& other = onFirst ? second : first;
  key.m_Own.assign(own.GetBuffer(), own.GetLength());
  key.m_Other.assign(other.GetBuffer(), other.GetLength());
  key.m_Whole.assign(whole.GetBuffer(), whole.GetLength());
  const records::THouseNumber n = records::ParseHouseNumber(key.m_Own.c_str(), static_cast<uint32_t>(key.m_Own.size()));
  // The text starts at its digits, so the parsed digit count is all DigitsValue needs; an empty
  // text has a count of 0 and gives 0.
  key.m_OwnValue = records::DigitsValue(key.m_Own.c_str(), n.m_FirstDigits);
  const records::THouseNumber m =
      records::ParseHouseNumber(key.m_Other.c_str(), static_cast<uint32_t>(key.m_Other.size()));
  key.m_OtherValue = records::DigitsValue(key.m_Other.c_str(), m.m_FirstDigits);
  return key;
}

int CompareTexts(const std::u16string& a, const std::u16string& b) {
  return gnxsys::CString::Compare(a.c_str(), b.c_str(), false);
}

// Whether a goes after b.
bool Greater(const TSortKey& a, const TSortKey& b) {
  // Values are compared before texts so that 9 goes before 10, which a plain text comparison would
  // reverse. Each later test only breaks a tie left by the ones before it. Equal keys give false,
  // so they are not swapped.
  if (a.m_OwnValue != b.m_OwnValue) return a.m_OwnValue > b.m_OwnValue;
  if (int c = CompareTexts(a.m_Own, b.m_Own)) return c > 0;
  if (a.m_OtherValue != b.m_OtherValue) return a.m_OtherValue > b.m_OtherValue;
  if (int c = CompareTexts(a.m_Other, b.m_Other)) return c > 0;
  return CompareTexts(a.m_Whole, b.m_Whole) > 0;
}

}  // namespace

GNX_MEMBER_TABLE(CStreet) {
  static const TMemberOffset k[] = {GNX_MEMBER(CStreet, m_Geo),
                                    GNX_MEMBER(CStreet, m_ID),
                                    GNX_MEMBER(CStreet, m_Name),
                                    GNX_MEMBER(CStreet, m_Zone),
                                    GNX_MEMBER(CStreet, m_Addresses),
                                    GNX_MEMBER_OTHER_SIZE(CStreet, m_IndexAddress),
                                    GNX_MEMBER_OTHER_SIZE(CStreet, m_IndexEvenAddress),
                                    GNX_MEMBER_OTHER_SIZE(CStreet, m_IndexOddAddress)};
  // Must match the number of entries in k.
  return {k, 8};
}

GNX_MEMBER_TABLE(CStreetEx) {
  static const TMemberOffset k[] = {GNX_MEMBER(CStreetEx, m_SettlementID)};
  return {k, 1};
}

GNX_MEMBER_TABLE(CStreetInscrip) {
  static const TMemberOffset k[] = {GNX_MEMBER(CStreetInscrip, m_Geo), GNX_MEMBER(CStreetInscrip, m_Name)};
  return {k, 2};
}

void CStreet::SetID(int32_t id) {
  CModificator guard(this);
  m_ID = id;
}

// --- address lists ---

int32_t CStreet::GetAddressCount() {
  return m_Addresses.IsExist() ? static_cast<int32_t>(m_Addresses->GetCount()) : 0;
}

CAddress* CStreet::AddressAt(int32_t position) {
  if (position < 0 || position >= GetAddressCount()) return nullptr;
  // An object of another class also gives null, so callers must be ready for null even at a valid
  // position.
  return dynamic_cast<CAddress*>(m_Addresses->DoGetInstance(static_cast<uint32_t>(position)));
}

void CStreet::ClearLists() {
  // The flags and the lists are reset together: BuildSides appends to the side lists and relies on
  // finding them empty when m_Sided is false.
  m_Sorted = m_Sided = false;
  m_IndexAddress.clear();
  m_IndexEvenAddress.clear();
  m_IndexOddAddress.clear();
}

void CStreet::DropStaleLists() {
  // Lists built for 10 addresses are dropped once the array holds 11, since their positions no
  // longer cover it.
  if (m_ListedCount != static_cast<uint32_t>(GetAddressCount())) ClearLists();
}

void CStreet::SortAddresses() {
  DropStaleLists();
  if (m_Sorted) return;
  const int32_t n = GetAddressCount();
  // Each address's key is read once; the Shell sort then moves positions.
  std::vector<TSortKey> keys;
  keys.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) keys.push_back(MakeKey(AddressAt(i), m_ID));
  TPositions& list = m_IndexAddress;
  list.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) list[static_cast<size_t>(i)] = i;
  // With n = 5 the gaps are 2 and 1, and the last pass at gap 1 leaves the list fully ordered. For
  // the numbers "10" and "9" the list starts as 0, 1; key 0 is greater than key 1, so the
  // positions swap to 1, 0 while keys stays as it was.
  for (int32_t gap = n / 2; gap > 0; gap /= 2)
    for (int32_t i = gap; i < n; ++i)
      for (int32_t j = i - gap; j >= 0 && Greater(keys[static_cast<size_t>(list[static_cast<size_t>(j)])],
                                                  keys[static_cast<size_t>(list[static_cast<size_t>(j + gap)])]);
           j -= gap)
        std::swap(list[static_cast<size_t>(j)], list[static_cast<size_t>(j + gap)]);
  m_Sorted = true;
  // The count is recorded for DropStaleLists to compare with on later calls.
  m_ListedCount = static_cast<uint32_t>(n);
}

void CStreet::BuildSides() {
  DropStaleLists();
  if (m_Sided) return;
  // The sides are filled in the order of this list, so it has to exist first.
  SortAddresses();
  for (int32_t position : m_IndexAddress) {
    CAddress* address = AddressAt(position);
    // An address with no number on this street keeps -1, and -1 % 2 is -1 in C++, not 0, so it
    // goes to the odd side. The test is != 0 rather than == 1 for that reason. A null address
    // lands there too.
    int16_t own = -1;
    if (address) own = address->GetStreet1() == m_ID ? address->GetNumber1() : address->GetNumber2();
    (own % 2 != 0 ? m_IndexOddAddress : m_IndexEvenAddress).push_back(position);
  }
  m_Sided = true;
}

CAddress* CStreet::ListAt(const TPositions& list, uint32_t i) {
  return i < list.size() ? AddressAt(list[i]) : nullptr;
}

int32_t CStreet::GetEvenAddressCount() {
  BuildSides();
  return static_cast<int32_t>(m_IndexEvenAddress.size());
}

int32_t CStreet::GetOddAddressCount() {
  BuildSides();
  return static_cast<int32_t>(m_IndexOddAddress.size());
}

CAddress* CStreet::GetAddress(uint32_t i) {
  if (i >= static_cast<uint32_t>(GetAddressCount())) return nullptr;
  // Before the first sort, i counts in the array's own order; afterwards it counts in sorted
  // order. A sorted list made for another count is rebuilt here before it is used.
  if (m_Sorted && m_ListedCount != static_cast<uint32_t>(GetAddressCount())) SortAddresses();
  return m_Sorted ? ListAt(m_IndexAddress, i) : AddressAt(static_cast<int32_t>(i));
}

// Compares the whole text of each address, both parts included, so "12" does not find "12/5". The
// first match in array order is returned, sorted or not.
CAddress* CStreet::GetAddress(const char16_t* number) {
  const int32_t n = GetAddressCount();
  for (int32_t i = 0; i < n; ++i) {
    CAddress* address = AddressAt(i);
    CString text;
    if (address && address->GetNumber(text) && text.IsEqual(number, false)) return address;
  }
  return nullptr;
}

CAddress* CStreet::GetEvenAddress(uint32_t i) {
  BuildSides();
  return ListAt(m_IndexEvenAddress, i);
}

CAddress* CStreet::GetOddAddress(uint32_t i) {
  BuildSides();
  return ListAt(m_IndexOddAddress, i);
}

// --- stored form ---

bool CStreet::WriteStreet(CStream* stream) {
  stream->WriteI32(m_ID);
  // After the 4 bytes of m_ID come four references of 8 bytes, 36 bytes in all; ReadStreet takes
  // them in the same order.
  return records::WriteReferences(stream, {&m_Name, &m_Zone, &m_Geo, &m_Addresses});
}

bool CStreet::ReadStreet(CStream* stream) {
  // The length is tested before m_ID is read, so a short stream leaves the street as it was.
  if (stream->IsUnderflow() || stream->GetRemaining() < kStoredBytes) return false;
  stream->ReadI32(m_ID);
  const bool read = records::ReadReferences(stream, {&m_Name, &m_Zone, &m_Geo, &m_Addresses});
  // The positions belong to the addresses held before the read, and a new array of the same count
  // would not be noticed by DropStaleLists. They are therefore cleared whether or not the
  // references were read.
  ClearLists();
  return read;
}

bool CStreet::ObjectToBuffer(CStream* stream) { return WriteStreet(stream); }
bool CStreet::ObjectFromBuffer(CStream* stream) { return ReadStreet(stream); }

void CStreetEx::SetSettlementID(int32_t id) {
  CModificator guard(this);
  m_SettlementID = id;
}

bool CStreetEx::ObjectToBuffer(CStream* stream) {
  stream->WriteI32(m_SettlementID);
  return WriteStreet(stream);
}

bool CStreetEx::ObjectFromBuffer(CStream* stream) {
  // The 4 extra bytes are the settlement identifier in front of the street's form. Testing for
  // both parts at once keeps m_SettlementID unchanged when the street's part is cut short.
  if (stream->IsUnderflow() || stream->GetRemaining() < kStoredBytes + 4) return false;
  stream->ReadI32(m_SettlementID);
  return ReadStreet(stream);
}

// --- labels ---

bool CStreet::GetInscription(CString& text) {
  CString name;
  if (!CAnyObject::GetInscription(name)) return false;
  // A name N with zone Z gives "N (Z)"; without a zone, or with an empty one, it stays "N".
  if (m_Zone.IsExist() && !m_Zone->IsEmpty()) {
    name += u" (";
    name += *m_Zone.Get();
    name += u")";
  }
  text = name;
  return true;
}

bool CStreetEx::GetInscription(CString& text) {
  CString label;
  if (GetName().IsExist()) label = *GetName().Get();
  if (CPackage* maps = records::BasicMaps(this)) {
    CTable* settlements = records::MapLinks().m_FindLayer(maps, kSettlementLayer);
    // A missing layer, a missing record and a record of another class all end as null here, and
    // the label is then the street's name alone.
    auto* settlement = dynamic_cast<CSettlement*>(records::FindByID(settlements, m_SettlementID));
    if (settlement && !settlement->GetName().IsEmpty()) {
      // The settlement goes in front: settlement S and street N give "S N".
      CString named(settlement->GetName());
      named += u' ';
      named += label;
      label = named;
    }
  }
  // The text is assigned even when the label is empty, so a false answer leaves the caller with an
  // empty string.
  text = label;
  return !label.IsEmpty();
}

// --- street inscription ---

bool CStreetInscrip::ObjectToBuffer(CStream* stream) { return records::WriteReferences(stream, {&m_Name, &m_Geo}); }
bool CStreetInscrip::ObjectFromBuffer(CStream* stream) { return records::ReadReferences(stream, {&m_Name, &m_Geo}); }

// A line kept but not readable answers an empty box and draws no name.
bool CStreetInscrip::GetMbr(TRect& r) {
  CGeoType* line = m_Geo.IsExist() ? records::Resolved(m_Geo) : nullptr;
  if (line) return line->GetMbr(r);
  // With no line set at all, the caller's box is left untouched; only a line that cannot be
  // resolved empties it.
  if (m_Geo.IsExist()) r = TRect(0, 0, 0, 0);
  return false;
}

bool CStreetInscrip::GetMbr(CRect& rect) {
  CGeoType* line = m_Geo.IsExist() ? records::Resolved(m_Geo) : nullptr;
  if (line) return line->GetMbr(rect);
  if (m_Geo.IsExist()) rect.SetValue(0, 0, 0, 0, false);
  return false;
}

bool CStreetInscrip::DoSign(CCanvas* canvas, TDrawParams* params) {
  // Having no line counts as done, while a line that cannot be resolved is reported as false
  // below.
  if (!m_Geo.IsExist()) return true;
  CGeoType* line = records::Resolved(m_Geo);
  if (!line) return false;
  // With a source projection set, the line is converted into a separate instance and that one is
  // signed, so the record's own geometry is not the target of the conversion.
  CAnyPtr copy(params && params->m_SrcProjection ? line->CreateInstance(false) : nullptr);
  if (copy.DoGetInstance()) {
    auto* converted = static_cast<CGeoType*>(copy.DoGetInstance());
    line->ConvertToProjection(params->m_SrcProjection, params->m_DstProjection, converted);
    line = converted;
  }
  CString name;
  // A name that is not set or cannot be resolved leaves the text empty, and the link is still
  // called with it.
  if (m_Name.IsExist())
    if (CStringTable* text = records::Resolved(m_Name)) name = *text;
  records::MapLinks().m_SignByLine(canvas, line, &name);
  // Removed only after the signing, because line may point at this copy until then.
  if (copy.DoGetInstance()) copy.Remove();
  return true;
}

}  // namespace gnx
