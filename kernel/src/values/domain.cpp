/*
 * Gives value classes their base behaviour: text and number conversions that do nothing or answer
 * zero, and a comparison that finds every pair equal. Copying a value out or in has no such
 * default and raises an exception through CClient, so a value class must supply both.
 */
#include "gnx/domain.h"

#include "gnx/client.h"

namespace gnx {

namespace {
// The text every unimplemented value operation raises with.
constexpr const char16_t* kAbstractText = u"Abstract method calling>";
}  // namespace

bool CAnyDomain::GetInscription(CString& text) {
  // The object's own inscription wins; the value's text in its default format is the fallback.
  if (CAnyObject::GetInscription(text)) return true;
  return ToString(text, nullptr);
}

int32_t CAnyDomain::Compare(CAnyDomain*) { return 0; }

CAnyDomain* CAnyDomain::GetDomainValue() {
  CClient::RaiseException(nullptr, u"internal.gnx.CAnyDomain::GetValue", kAbstractText);
  return nullptr;
}

void CAnyDomain::SetValue(CAnyDomain*) {
  CClient::RaiseException(nullptr, u"internal.gnx.CAnyDomain::SetValue", kAbstractText);
}

bool CAnyDomain::IsValidString(const CString&, const char16_t*) { return true; }
bool CAnyDomain::ToString(CString&, const char16_t*) { return false; }
void CAnyDomain::FromString(const CString&, const char16_t*) {}
double CAnyDomain::GetDoubleValue() { return 0.0; }
int64_t CAnyDomain::GetIntegerValue() { return 0; }

}  // namespace gnx
