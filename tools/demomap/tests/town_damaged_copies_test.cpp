// Damaged copies of the demo folder's files: a few bits of one page changed and the
// page's checksum made right again, as a bad card or another tool leaves a file. Each
// copy is opened and every map view drawn by a fresh process, as the program does it,
// under a time limit: the map opens and draws, or the open is refused with the
// kernel's reason. Nothing crashes or hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "gnx/page_format.h"
#include "gnxsys/exception.h"
#include "town_fixture.h"
#include "town_damage_support.h"

namespace demomap::testing {
namespace {

class TownDamagedCopiesTest : public TownTest {
 protected:
  // Damaged copies of one file of the folder, each opened and drawn by a fresh process;
  // then the file as it was, which still opens and draws.
  void DamageAndOpen(const char* name, uint32_t seed) {
    Stop();
    std::mt19937 random(seed);
    const std::string path = Folder() + "/" + name;
    const std::string whole = ReadAll(path);
    ASSERT_GE(whole.size(), gnx::kPageSize) << name;
    for (int copy = 0; copy < 3; ++copy) {
      SCOPED_TRACE(std::string(name) + " copy " + std::to_string(copy));
      WriteAll(path, Damaged(whole, random, copy == 0 ? 3 : 6));
      // A refusal names what it could not read; a drawing reports the views drawn.
      EXPECT_EXIT(OpenAndDrawInAFreshProcess(), ::testing::ExitedWithCode(0),
                  "\\[(drawn [0-9]+|no map|raised .+)\\]");
    }
    WriteAll(path, whole);
    EXPECT_EXIT(OpenAndDrawInAFreshProcess(), ::testing::ExitedWithCode(0), "\\[drawn [1-9]");
    ASSERT_TRUE(Start());
  }
};

TEST_F(TownDamagedCopiesTest, DamagedMapDatabase) { DamageAndOpen(kDatabaseFile, 107); }
TEST_F(TownDamagedCopiesTest, DamagedResourceDatabase) { DamageAndOpen("Resource.gnx", 108); }
TEST_F(TownDamagedCopiesTest, DamagedSystemDatabase) { DamageAndOpen("gnxkernel.gnx", 109); }

}  // namespace
}  // namespace demomap::testing
