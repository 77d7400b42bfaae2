#include "gnx/start_scope.h"

#include "storage/start_journal.h"

namespace gnx {
namespace {

// Scopes open on the starting thread; the journal begins with the first.
int g_Depth = 0;

}  // namespace

CStartScope::CStartScope() {
  if (g_Depth++ == 0) internal::CStartJournal::Process().Begin();
}

CStartScope::~CStartScope() {
  if (!m_Ended) Refuse();
}

void CStartScope::Keep() {
  if (m_Ended) return;
  m_Ended = true;
  if (--g_Depth == 0) internal::CStartJournal::Process().Forget();
}

bool CStartScope::Refuse() {
  if (m_Ended) return true;
  m_Ended = true;
  --g_Depth;
  return internal::CStartJournal::Process().RollBack();
}

}  // namespace gnx
