// A day-long track, 100,000 points at 1 Hz, loaded from its file through the Tracks tool
// of the real program: what the reading held only while it read (the file's text, the
// grammar's nesting, the points on their way to the database) is given back once the
// program has gone idle, and the resident set, read from outside, grows by no more than
// the track and the caches' fill take.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "program_harness.h"
#include "screen_places.h"

namespace gnx_e2e {
namespace {

// The resident set's growth across the import, at most.
constexpr long kImportGrowthKb = 30 * 1024;

class DayTrackMemoryTest : public ProgramTest {};

TEST_F(DayTrackMemoryTest, ImportingADayLongTrackGivesBackWhatItsReadingHeld) {
  ASSERT_TRUE(WriteLoopingTrack(m_Folder, 100000)) << "scripts/setup installs proj-bin";
  const std::string before = m_Folder + "/before.png", measured = m_Folder + "/measured",
                    imported = m_Folder + "/imported.png";
  CScript script;
  script.Started().Shot(before).File(measured);
  LoadLoopingTrack(script).Idle().Shot(imported);
  // Without the sanitizer's quarantine and its allocation traces, which grow by
  // themselves, and with its allocator giving back at once what is freed: what is
  // measured is the program's own memory.
  m_Environment = {{"ASAN_OPTIONS",
                    "detect_leaks=1:abort_on_error=1:quarantine_size_mb=0:malloc_context_size=0:"
                    "allocator_release_to_os_interval_ms=0"}};
  const pid_t pid = Start(script);
  ASSERT_TRUE(WaitFor(before, 120)) << "no picture";
  const long beforeKb = ResidentKb(pid);
  std::ofstream{measured};
  ASSERT_TRUE(WaitFor(imported, 240)) << "the track was not loaded";
  const long importedKb = ResidentKb(pid);
  std::printf("resident set before and after the import: %ld kB -> %ld kB (%+ld kB)\n", beforeKb, importedKb,
              importedKb - beforeKb);
  RecordProperty("import_growth_kb", std::to_string(importedKb - beforeKb));
  ASSERT_GT(beforeKb, 0);
  EXPECT_LE(importedKb - beforeKb, kImportGrowthKb);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0);
  EXPECT_FALSE(Exists(m_Folder + "/Errors.txt")) << "nothing was logged";
}

}  // namespace
}  // namespace gnx_e2e
