/*
 * Default handlers for language events: execution, termination and checks answer true, and
 * highlighting does nothing, so a subclass overrides selectively.
 */
#include "gnx/language_event.h"

namespace gnx {

bool CLanguageEvent::OnExecute(CQuery*, const char16_t*) { return true; }
bool CLanguageEvent::OnTerminate(CQuery*, const char16_t*) { return true; }
bool CLanguageEvent::OnCheck(CQuery*, const char16_t*, TStyle&) { return true; }
void CLanguageEvent::OnHighlight(CQuery*, int32_t, int32_t, TStyle) {}

}  // namespace gnx
