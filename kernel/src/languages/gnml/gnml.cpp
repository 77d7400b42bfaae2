/*
 * Supplies the lexical rules of the language, namely its quotes, comment markers and plain
 * characters, and turns a descriptor text into a class. ReadDescriptor runs the text as a query
 * through the kernel state's descriptor language and takes the first result.
 */
#include "gnx/gnml.h"

#include "gnx/class.h"
#include "gnx/kernel_state.h"
#include "gnx/query.h"

namespace gnx {

namespace {
constexpr char16_t kDoubleQuote = u'"';
constexpr char16_t kSingleQuote = u'\'';
constexpr int32_t kQuoteLength = 1;
constexpr int32_t kBlockMarkerLength = 3;
constexpr int32_t kLineMarkerLength = 2;

bool StartsWith(const char16_t* at, const char16_t* marker) {
  for (; *marker; ++at, ++marker)
    if (*at != *marker) return false;  // the text's zero stops the walk too
  return true;
}
}  // namespace

CGNML::CGNML() = default;
CGNML::~CGNML() = default;

CClass* CGNML::ReadDescriptor(const CString& descriptor, CString& error) {
  error.Clear();
  // Without a kernel state or a descriptor language the result is null and error stays empty.
  CGNML* language = g_KernelState ? g_KernelState->GetDescriptorLanguage() : nullptr;
  if (!language) return nullptr;
  CQuery query(descriptor.GetBuffer(), false);
  language->RunQuery(&query);
  // The query is local, so its error text is copied out before it goes.
  error = *query.GetError();
  CPtrArray<CAnyObject>* result = query.GetResult();
  CAnyObject* first = result->GetCount() ? result->GetAt(0) : nullptr;
  // An empty result or a first object of another type gives null.
  return dynamic_cast<CClass*>(first);
}

CString CGNML::GetExtensions() { return CString(kExtensions); }

bool CGNML::IsBeginString(CQuery*, const char16_t* at, int32_t& length) {
  // The length is set whatever the answer, so it means something only when the result is true.
  length = kQuoteLength;
  return *at == kDoubleQuote || *at == kSingleQuote;
}

bool CGNML::IsEndString(CQuery* query, const char16_t* at, int32_t& length) {
  return IsBeginString(query, at, length);
}

bool CGNML::IsBeginComment(const char16_t* at, int32_t& length) {
  length = kBlockMarkerLength;
  return StartsWith(at, u"<--");
}

bool CGNML::IsEndComment(const char16_t* at, int32_t& length) {
  length = kBlockMarkerLength;
  return StartsWith(at, u"-->");
}

bool CGNML::IsLineComment(const char16_t* at, int32_t& length) {
  length = kLineMarkerLength;
  return StartsWith(at, u"//");
}

bool CGNML::IsPlainCharacter(char16_t c) {
  // These are the first characters of the markers tested above. A new marker that starts with
  // another character has to be added here too.
  return c != kDoubleQuote && c != kSingleQuote && c != u'<' && c != u'-' && c != u'/';
}

}  // namespace gnx
