// The program's end with the leak checker on: what the kernel and the tools hold is
// given back before the process goes, so a sanitized build that leaks at exit fails
// here with the checker's report.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "gnx/page_format.h"
#include "gnx/startup_record.h"
#include "program_harness.h"

namespace gnx_e2e {
namespace {

TEST_F(ProgramTest, EndedBySigtermTheProgramLeavesNothingAllocated) {
  const std::string shown = m_Folder + "/shown.png", errors = m_Folder + "/program.err";
  // Leak checking is on only where the build has a checker; elsewhere the setting is
  // not read.
  m_Environment = {{"ASAN_OPTIONS", "detect_leaks=1"}};
  const pid_t pid = Start("wait_idle\nshot " + shown + "\n", "", errors);
  ASSERT_TRUE(WaitFor(shown, 90)) << "no picture";
  CheckTown(shown);
  kill(pid, SIGTERM);
  EXPECT_EQ(Exit(pid, 60), 0) << ReadText(errors);
  EXPECT_EQ(ReadText(errors).find("LeakSanitizer"), std::string::npos) << ReadText(errors);
}

// A system database the kernel refuses ends the start with a failure exit, the file
// named on stderr and the kernel's reason in the debug log, and keeps every byte, also
// when the refusal comes after the registration has written into it: the damage is the
// user's to copy away or repair, never replaced by a fresh database (only a missing one
// is made).
TEST_F(ProgramTest, ARefusedSystemDatabaseEndsTheStartAndKeepsItsBytes) {
  const std::string file = m_Folder + "/gnxkernel.gnx", errors = m_Folder + "/program.err";
  const std::string sound = ReadText(file);
  ASSERT_GE(sound.size(), 3 * gnx::kPageSize);
  // Bits of the record under a page sum made right: the start reads the damaged class
  // table as the libraries connect.
  auto restamp = [](std::string& f) {
    auto page = std::make_unique<gnx::TPage>();
    std::memcpy(page->m_Bytes, f.data(), gnx::kPageSize);
    gnx::StampPageChecksum(*page);
    std::memcpy(f.data(), page->m_Bytes, gnx::kPageSize);
  };
  auto stamped = [&](std::string& f, size_t at, uint8_t bits) {
    f[at] = static_cast<char>(f[at] ^ bits);
    restamp(f);
  };
  // The class-table entries of the classes the libraries registered last name a page
  // beyond the last one: the first library that reads them refuses the start.
  auto lastClassesLost = [&](std::string& f) {
    const size_t record = gnx::kStartupInPage;
    const unsigned used =
        uint8_t(f[record + gnx::TStartup::kClassUsedAt]) | uint8_t(f[record + gnx::TStartup::kClassUsedAt + 1]) << 8;
    for (unsigned entry = used - 19; entry <= used; ++entry)
      f[record + gnx::TStartup::kClassTableAt + 8 * entry] = char(0xF0);  // the page: far beyond the last
    restamp(f);
  };
  // The record names another language: the kernel's registration reads every class's
  // descriptor again and stores it anew before the libraries connect.
  auto otherLanguage = [&](std::string& f) { stamped(f, gnx::kStartupInPage + gnx::TStartup::kLanguageAt, 2); };
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  } cases[] = {
      {"short page 0", [](std::string& f) { f.resize(100); }, "page 0 cannot be read"},
      {"page 0 sum wrong", [](std::string& f) { f[36] ^= 0x40; }, "checksum does not match (page 0)"},
      {"page 1 sum wrong", [](std::string& f) { f[gnx::kPageSize + 40] ^= 1; }, "checksum does not match (page 1)"},
      {"last page beyond the file", [](std::string& f) { f.resize(2 * gnx::kPageSize); }, "beyond the end of the file"},
      {"class table under a right sum", [&](std::string& f) { stamped(f, 32 + 60, 0x20); }, ""},
      {"the last classes lost", lastClassesLost, ""},
      // Refused only once the registration has written: it all goes back.
      {"the last classes lost, in another language",
       [&](std::string& f) {
         otherLanguage(f);
         lastClassesLost(f);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = sound;
    c.damage(damaged);
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged; }
    std::filesystem::remove(m_Folder + "/debug.log");
    const pid_t pid = Start("wait_idle\n", "", errors);
    EXPECT_EQ(Exit(pid, 90), 1) << ReadText(errors);
    // The person is told the file; the kernel's reason is in the debug log.
    const std::string said = ReadText(errors), logged = ReadText(m_Folder + "/debug.log");
    EXPECT_NE(said.find("QuorlanPDA: "), std::string::npos) << said;
    EXPECT_NE(said.find(" " + file + " "), std::string::npos) << said;
    EXPECT_NE(logged.find("QuorlanPDA: the kernel refused the start"), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
    EXPECT_TRUE(ReadText(file) == damaged);
    EXPECT_FALSE(Exists(m_Folder + "/gnxkernel.bkp"));
  }
}

// A folder with the program alone: its first start makes the system database, and
// nothing but the starts themselves can write it (the town's maps have work of their own
// for it).
class ProgramAloneTest : public ProgramTest {
 protected:
  bool MakesItsOwnTown() const override { return true; }
};

// Every start registers the program's libraries again. With nothing new to register it
// commits nothing: the second start of an unchanged folder leaves the system database
// unwritten, so that damage a start meets later is refused with the file as it was.
TEST_F(ProgramAloneTest, ASecondStartOfAnUnchangedFolderLeavesTheSystemDatabaseUnwritten) {
  const std::string file = m_Folder + "/gnxkernel.gnx", shown = m_Folder + "/shown.png",
                    errors = m_Folder + "/program.err";
  auto startAndEnd = [&] {
    std::filesystem::remove(shown);
    const pid_t pid = Start("wait_idle\nshot " + shown + "\n", "", errors);
    ASSERT_TRUE(WaitFor(shown, 90)) << ReadText(errors);
    kill(pid, SIGTERM);
    EXPECT_EQ(Exit(pid, 60), 0) << ReadText(errors);
  };
  startAndEnd();
  const std::string before = ReadText(file);
  ASSERT_GE(before.size(), gnx::kPageSize);
  // Any write would make the time now.
  const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  std::filesystem::last_write_time(file, written);
  startAndEnd();
  EXPECT_TRUE(ReadText(file) == before);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  EXPECT_FALSE(Exists(m_Folder + "/gnxkernel.bkp"));
}

}  // namespace
}  // namespace gnx_e2e
