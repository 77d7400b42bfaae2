// Text: a string of the program's as UTF-8, so that a test compares it with a plain
// literal and a failure prints it readably. No string (a null buffer or pointer) is the
// empty text.
#pragma once

#include <string>

#include "gnx/string.h"

namespace qrl::testing {

std::string Text(const gnx::CString& text);
std::string Text(const char16_t* text);

}  // namespace qrl::testing
