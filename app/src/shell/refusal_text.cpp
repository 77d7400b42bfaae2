// The text of a refused start: what is wrong with which database file, what to do, and
// where the kernel's reason was logged, in the language the caller names.
#include "shell/refusal_text.h"

#include "gnx/string.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"

namespace qrl {
namespace {

// A text of the program's table with its one %S taken by value.
std::u16string Filled(uint32_t id, int32_t language, const std::u16string& value) {
  const gnx::CString format = LoadProgramString(id, language);
  const gnx::CString text = gnx::CString::Format(format.GetBuffer(), value.c_str());
  return std::u16string(text.GetBuffer(), text.GetLength());
}

uint32_t WhatIsWrong(const gnx::TDatabaseRefusal& refusal) {
  switch (refusal.m_Kind) {
    case gnx::TRefusalKind::kDamaged:
      return refusal.m_System ? kStrRefusedSystemDamaged : kStrRefusedDamaged;
    case gnx::TRefusalKind::kEmpty:
      return kStrRefusedEmpty;
    case gnx::TRefusalKind::kForeign:
      return kStrRefusedForeign;
    case gnx::TRefusalKind::kNone:
      break;
  }
  return kStrRefusedUnknown;
}

}  // namespace

std::u16string RefusalText(const gnx::TDatabaseRefusal& refusal, const std::u16string& folder, int32_t language,
                           uint32_t frame) {
  const std::u16string closed = folder.empty() || folder.back() == u'/' ? folder : folder + u'/';
  const bool named = refusal.m_Kind != gnx::TRefusalKind::kNone && !refusal.m_File.empty();
  const uint32_t wrong = named ? WhatIsWrong(refusal) : kStrRefusedUnknown;
  const uint32_t advice = !named             ? kStrRefusedUnknownAdvice
                          : refusal.m_System ? kStrRefusedSystemAdvice
                                             : kStrRefusedAdvice;
  return Filled(frame, language, Filled(wrong, language, named ? refusal.m_File : closed)) + u" " +
         Filled(advice, language, closed) + u" " + Filled(kStrRefusalLogged, language, closed + u"debug.log");
}

}  // namespace qrl
