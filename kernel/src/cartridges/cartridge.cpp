/*
 * Gives access to properties by name on top of the calls that work by index, and supplies the
 * defaults for a cartridge that has no properties, state, statistics or exceptions. With these
 * defaults a lookup ends at index 0, because the first name is already empty.
 */
#include "gnx/cartridge.h"

namespace gnx {

// The first match wins, so a later property with an equal name cannot be reached by name.
// kMaxProperties ends the scan for a list that never yields an empty name.
int32_t CAnyCartridge::FindProperty(const CString& name) {
  for (int32_t index = 0; index < kMaxProperties; ++index) {
    CString candidate = GetPropertyName(index);
    // Properties have no gaps: the first empty name is the end of the list.
    if (candidate.IsEmpty()) return -1;
    if (candidate.IsEqual(name, false)) return index;
  }
  return -1;
}

// Null has two meanings here: the name is unknown, or the property exists and its value is null.
CAnyDomain* CAnyCartridge::GetProperty(const CString& name) {
  int32_t index = FindProperty(name);
  return index < 0 ? nullptr : GetPropertyValue(index);
}

// True says only that the name was found; SetPropertyValue reports nothing back.
bool CAnyCartridge::SetProperty(const CString& name, CAnyDomain* value) {
  int32_t index = FindProperty(name);
  if (index < 0) return false;
  SetPropertyValue(index, value);
  return true;
}

CString CAnyCartridge::GetPropertyName(int32_t) { return CString(); }
CString CAnyCartridge::GetPropertyDescription(int32_t) { return CString(); }
CString CAnyCartridge::GetPropertyEnum(int32_t) { return CString(); }
bool CAnyCartridge::GetPropertyReadOnly(int32_t) { return true; }
CAnyDomain* CAnyCartridge::GetPropertyValue(int32_t) { return nullptr; }
void CAnyCartridge::SetPropertyValue(int32_t, CAnyDomain*) {}
void CAnyCartridge::SaveState(CStream*) {}
void CAnyCartridge::LoadState(CStream*) {}
bool CAnyCartridge::DoGetStatistics(int32_t, CString&, CString&, double&) { return false; }
bool CAnyCartridge::DoGetExceptions(int32_t, CString&, CString&) { return false; }

}  // namespace gnx
