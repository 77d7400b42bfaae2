#include "indexes/btree_keys.h"

#include <algorithm>
#include <atomic>

namespace gnx::btree_keys {
namespace {

// A node holds at most width + 1 items, for a moment during a split; a node read with
// more (or an index of an outsized width) goes without entries.
constexpr uint32_t kMostEntries = 4096;

std::atomic<uint64_t> g_LastBuild{0};
// Every search of a build asks for it; the kernel is loaded with the program, so its
// thread variables can take the static model (no look-up call per access).
__attribute__((tls_model("initial-exec"))) thread_local TBuildScope* t_Open = nullptr;

}  // namespace

TBuildScope::TBuildScope(uint32_t width, CField* field)
    : m_ID(g_LastBuild.fetch_add(1, std::memory_order_relaxed) + 1),
      m_Capacity(std::min(width, kMostEntries) + 2),
      m_Field(field),
      m_Outer(t_Open) {
  m_Integer = m_Reader.Open(field);
  t_Open = this;
}

TBuildScope::~TBuildScope() { t_Open = m_Outer; }

TBuildScope* TBuildScope::Current() { return t_Open; }

TEntry* TBuildScope::NewEntries() {
  m_Blocks.emplace_back(new TEntry[m_Capacity]());
  return m_Blocks.back().get();
}

uint32_t TBuildScope::CountOf(int64_t number) const {
  auto found = m_Counts.find(number);
  return found == m_Counts.end() ? 0 : found->second;
}

}  // namespace gnx::btree_keys
