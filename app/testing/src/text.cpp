// The UTF-8 form of a program's string for the tests.
#include "qrl/testing/text.h"

#include "platform/utf16.h"

namespace qrl::testing {

std::string Text(const gnx::CString& text) { return Text(text.GetBuffer()); }

std::string Text(const char16_t* text) { return platform::ToUtf8(text); }

}  // namespace qrl::testing
