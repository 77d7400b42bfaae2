// Shared helpers of the GNML handlers: the coded words and the context of a query.
#pragma once

#include <cstdint>

#include "gnx/language_context.h"
#include "gnx/query.h"
#include "gnx/string.h"

namespace gnx::gnml {

// One coded word and its value.
struct TCodedWord {
  const char16_t* word;
  int32_t value;
};

constexpr int32_t kNotCoded = -1;

// The value of word in table (compared without regard to case); notFound when absent.
template <size_t N>
int32_t CodeOf(const TCodedWord (&table)[N], const char16_t* word, int32_t notFound) {
  for (const TCodedWord& entry : table)
    if (CString::IsEqual(entry.word, word, false)) return entry.value;
  return notFound;
}
template <size_t N>
bool IsCoded(const TCodedWord (&table)[N], const char16_t* word) {
  return CodeOf(table, word, kNotCoded) != kNotCoded;
}

constexpr TCodedWord kAccessWords[] = {{u"PRIVATE", 0}, {u"PROTECTED", 1}, {u"PUBLIC", 2}, {u"PUBLISHED", 3}};
constexpr TCodedWord kTypeStyles[] = {{u"IN", 0}, {u"OUT", 1}, {u"REF", 2}};
constexpr TCodedWord kFieldStyles[] = {{u"NORMAL", 0}, {u"STATIC", 1}, {u"MUTABLE", 2}};
constexpr TCodedWord kMethodStyles[] = {{u"NORMAL", 0}, {u"INLINE", 1},      {u"VIRTUAL", 2},
                                        {u"STATIC", 3}, {u"CONSTRUCTOR", 4}, {u"DESTRUCTOR", 5}};
constexpr TCodedWord kBooleans[] = {{u"TRUE", 1}, {u"FALSE", 0}};
// Alias languages, compared after conversion to upper case.
constexpr TCodedWord kLanguages[] = {{u"RU", 0}, {u"UA", 1}, {u"EN", 2}};

inline bool IsTrue(const char16_t* word) { return CString::IsEqual(word, u"TRUE", false); }

// Whether text is exactly the name of the class being described.
bool IsCurrentClassName(CLanguageContext* context, const char16_t* text);

// The statement's context (made by the query when missing).
inline CLanguageContext* Context(CQuery* query) { return query->GetContext(); }

}  // namespace gnx::gnml
