// The heap dump of a started kernel carries a class record for each registered class
// with a compiled type: a reader of the image tells an object's class by its first
// word.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/ptr.h"
#include "gnx/testing/kernel_fixture.h"
#include "test_files.h"

namespace gnx::testing {
namespace {

uint64_t LoadLE(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | bytes[at + size_t(i)];
  return v;
}

class DumpClasses : public StartedKernelTest {};

TEST_F(DumpClasses, EachRegisteredClassNamesItsVirtualTable) {
  // A small heap: the dump holds the whole region.
  const std::string settings = "Heap size = 16777216\n";
  WriteFile(Folder() + "/memory.ini", std::vector<uint8_t>(settings.begin(), settings.end()));
  ASSERT_TRUE(Restart());
  CPtr<CString> text(new CString(u"in the image"));
  Client()->MakeMemoryDump();
  const std::vector<uint8_t> dump = ReadFile(Folder() + "/gnxheap.dmp");
  ASSERT_GE(dump.size(), 20u);
  ASSERT_EQ(g_KernelState->m_ObjectCache->GetRegionSize(), 16777216u);
  const uint32_t headerBytes = uint32_t(LoadLE(dump, 0, 4));
  const uint32_t count = uint32_t(LoadLE(dump, 16, 4));
  ASSERT_GT(count, 0u);
  ASSERT_LE(count, 341u);
  EXPECT_EQ(headerBytes, 20u + 16u * count);
  EXPECT_EQ(LoadLE(dump, 4, 4), g_KernelState->m_ObjectCache->GetRegionSize());
  EXPECT_EQ(dump.size(), headerBytes + size_t(LoadLE(dump, 4, 4)));

  std::map<uint64_t, uint64_t> classByTable;
  for (uint32_t i = 0; i < count; ++i)
    classByTable[LoadLE(dump, 20 + 16 * size_t(i), 8)] = LoadLE(dump, 20 + 16 * size_t(i) + 8, 8);
  uint64_t table = 0;
  std::memcpy(&table, text.Get(), sizeof table);
  ASSERT_EQ(classByTable.count(table), 1u);
  EXPECT_EQ(int64_t(classByTable[table]), text->GetClass()->GetObjectID()->GetID());
}

}  // namespace
}  // namespace gnx::testing
