// The map's interface language through the builder program: a new map takes the
// device's language (the environment, or the folder's platform.ini) unless told one;
// --set-language rewrites that one byte of an existing map and of its system database
// and the sums of their pages, nothing else, and refuses (the map untouched) whatever it cannot do safely.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gnx/page_format.h"
#include "gnx/startup_record.h"
#include "gnx/testing/program_folder.h"
#include "platform/testing/temp_folder.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

constexpr size_t kLanguageByte = gnx::kStartupInPage + gnx::TStartup::kLanguageAt;

// The builder program with arguments, the environment cleared of the language
// variables and given env ("NAME=value ..."); its exit code, errors in errors.
int Builder(const std::string& env, const std::string& arguments, std::string& errors) {
  platform::testing::TempFolder logs;
  const std::string log = logs.File("errors.log");
  const std::string command = "env -u LANG -u LC_ALL -u LC_MESSAGES -u GNX_LANGUAGE " + env + " '" +
                              GNX_DEMOMAP_TOOL + "' --grid " + arguments + " 2>'" + log + "'";
  const int status = std::system(command.c_str());
  errors = ReadAll(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FreshFolder(const platform::testing::TempFolder& temp) {
  const std::string folder = temp.File("program");
  std::filesystem::create_directory(folder);
  const char* bin = std::getenv("GNX_BUILD_PROGRAM_FOLDER");
  std::string error;
  EXPECT_TRUE(bin && gnx::testing::LayOutProgramFolder(folder, bin, {}, error)) << error;
  return folder;
}

int LanguageOf(const std::string& map) {
  const std::string bytes = ReadAll(map);
  return bytes.size() > kLanguageByte ? static_cast<unsigned char>(bytes[kLanguageByte]) : -1;
}

// (--language, the builder's own choice, makes every test harness's town.)
TEST(MapLanguage, ANewMapTakesTheDevicesLanguage) {
  const struct {
    const char* how;
    const char* env;
    const char* ini;  // the folder's platform.ini
    const char* told;  // the builder's own choice
    int language;
  } cases[] = {
      {"a Russian desktop", "LANG=ru_RU.UTF-8", "", "", 0},
      {"the folder's setting over the desktop", "LC_ALL=uk_UA.UTF-8", "language = en\n", "", 2},
      {"told one on an English desktop", "LANG=en_US.UTF-8", "", "--language uk ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    platform::testing::TempFolder temp;
    const std::string folder = FreshFolder(temp);
    if (*c.ini) std::ofstream(folder + "/platform.ini") << c.ini;
    std::string errors;
    ASSERT_EQ(Builder(c.env, std::string(c.told) + "'" + folder + "'", errors), 0) << errors;
    EXPECT_EQ(LanguageOf(folder + "/" + kDatabaseFile), c.language);
    // The system database too: the registry reads the class descriptors' field aliases
    // in its language, and the program's lists title their columns with them.
    EXPECT_EQ(LanguageOf(folder + "/gnxkernel.gnx"), c.language);
  }
}

TEST(MapLanguage, ASwitchRewritesOnlyTheLanguageOfTheMap) {
  platform::testing::TempFolder folder;
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(gnx::testing::TemplateFolder(), folder.path(), error)) << error;
  const std::string map = folder.File(kDatabaseFile);
  const std::string before = ReadAll(map);
  ASSERT_EQ(LanguageOf(map), kLanguage);
  std::string errors;
  for (const auto& [name, language] : std::vector<std::pair<std::string, int>>{{"uk", 1}, {"RU", 0}, {"en", 2}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Builder("LANG=uk_UA.UTF-8", "--set-language " + name + " '" + folder.path() + "'", errors), 0) << errors;
    const std::string after = ReadAll(map);
    ASSERT_EQ(after.size(), before.size());
    // The byte and the page's sum in its first eight bytes; all else as it was.
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != before[i]) { ASSERT_TRUE(i < 8 || i == kLanguageByte) << "byte " << i; }
    EXPECT_EQ(LanguageOf(map), language);
    auto page = std::make_unique<gnx::TPage>();
    std::copy(after.begin(), after.begin() + gnx::kPageSize, page->m_Bytes);
    EXPECT_TRUE(gnx::HasSoundChecksum(*page));
  }
  EXPECT_EQ(ReadAll(map), before) << "back to English: the same file";
}

// The field titles (aliases) come from the system database's language: a switch that
// left it would keep them in the old one. Its byte and sum change, nothing else; a
// system database the switch cannot change safely leaves the map untouched too.
TEST(MapLanguage, ASwitchRewritesTheSystemDatabasesLanguageAsWell) {
  platform::testing::TempFolder folder;
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(gnx::testing::TemplateFolder(), folder.path(), error)) << error;
  const std::string map = folder.File(kDatabaseFile), system = folder.File("gnxkernel.gnx");
  const std::string before = ReadAll(system), mapBefore = ReadAll(map);
  ASSERT_EQ(LanguageOf(system), kLanguage);
  std::string errors;
  ASSERT_EQ(Builder("", "--set-language uk '" + folder.path() + "'", errors), 0) << errors;
  const std::string after = ReadAll(system);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) { ASSERT_TRUE(i < 8 || i == kLanguageByte) << "byte " << i; }
  EXPECT_EQ(LanguageOf(system), 1);
  auto page = std::make_unique<gnx::TPage>();
  std::copy(after.begin(), after.begin() + gnx::kPageSize, page->m_Bytes);
  EXPECT_TRUE(gnx::HasSoundChecksum(*page));
  const std::string mapUk = ReadAll(map);
  EXPECT_EQ(LanguageOf(map), 1);
  // A system database with a damaged first page: neither file changes.
  std::string spoilt = after;
  spoilt[300] = static_cast<char>(spoilt[300] ^ 0x5A);
  std::ofstream(system, std::ios::binary | std::ios::trunc) << spoilt;
  EXPECT_EQ(Builder("", "--set-language ru '" + folder.path() + "'", errors), 1);
  EXPECT_NE(errors.find("the system database"), std::string::npos) << errors;
  EXPECT_NE(errors.find("does not match its sum"), std::string::npos) << errors;
  EXPECT_TRUE(ReadAll(system) == spoilt) << "the system database changed";
  EXPECT_TRUE(ReadAll(map) == mapUk) << "the map changed";
  // Back to the first language: both files as they were.
  std::ofstream(system, std::ios::binary | std::ios::trunc) << after;
  ASSERT_EQ(Builder("", "--set-language " + std::to_string(kLanguage) + " '" + folder.path() + "'", errors), 0)
      << errors;
  EXPECT_TRUE(ReadAll(system) == before) << "the system database is not as it was";
  EXPECT_TRUE(ReadAll(map) == mapBefore) << "the map is not as it was";
}

TEST(MapLanguage, ASwitchItCannotMakeSafelyLeavesTheMapAsItWas) {
  platform::testing::TempFolder folder;
  std::string error;
  ASSERT_TRUE(gnx::testing::CopyProgramFolder(gnx::testing::TemplateFolder(), folder.path(), error)) << error;
  const std::string map = folder.File(kDatabaseFile), path = "'" + folder.path() + "'";
  const std::string before = ReadAll(map);
  std::string errors;
  // Not a language, or both a build and a switch: the usage.
  for (const std::string& arguments : {"--set-language fr " + path, "--set-language " + path,
                                       "--large --set-language ru " + path, "--language xx " + path}) {
    EXPECT_EQ(Builder("", arguments, errors), 2) << arguments;
    EXPECT_NE(errors.find("usage"), std::string::npos) << errors;
  }
  // The program runs on the folder: it holds the lock.
  {
    const int lock = ::open((folder.path() + "/.quorlanpda.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    EXPECT_EQ(Builder("", "--set-language ru " + path, errors), 1);
    EXPECT_NE(errors.find("the program is running"), std::string::npos) << errors;
    ::close(lock);
  }
  EXPECT_EQ(ReadAll(map), before);
  // A damaged first page, a commit not finished, a start cut off, a folder without a map.
  const struct {
    const char* how;
    size_t at;
    char value;
    const char* reason;
  } spoilt[] = {
      {"a byte of page 0 changed", 300, '\x5A', "does not match its sum"},
      {"a pending commit", gnx::kStartupInPage + gnx::TStartup::kBackupCountAt, '\x01', "not finished"},
  };
  for (const auto& s : spoilt) {
    SCOPED_TRACE(s.how);
    std::string bytes = before;
    bytes[s.at] = s.value;
    if (s.at != 300) {
      auto page = std::make_unique<gnx::TPage>();
      std::copy(bytes.begin(), bytes.begin() + gnx::kPageSize, page->m_Bytes);
      gnx::StampPageChecksum(*page);
      std::copy(page->m_Bytes, page->m_Bytes + gnx::kPageSize, bytes.begin());
    }
    std::ofstream(map, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(Builder("", "--set-language ru " + path, errors), 1);
    EXPECT_NE(errors.find(s.reason), std::string::npos) << errors;
    EXPECT_EQ(ReadAll(map), bytes);
  }
  std::ofstream(map, std::ios::binary | std::ios::trunc) << before;
  // A start cut off, its journal beside the system database.
  {
    const std::string journal = folder.File("gnxkernel.jnl"), system = folder.File("gnxkernel.gnx");
    const std::string systemBefore = ReadAll(system);
    std::ofstream(journal) << "left by a start";
    EXPECT_EQ(Builder("", "--set-language ru " + path, errors), 1);
    EXPECT_NE(errors.find("holds a start the program has not finished"), std::string::npos) << errors;
    EXPECT_EQ(ReadAll(map), before);
    EXPECT_EQ(ReadAll(system), systemBefore);
    std::filesystem::remove(journal);
  }
  std::filesystem::remove(map);
  EXPECT_EQ(Builder("", "--set-language ru " + path, errors), 1);
  EXPECT_NE(errors.find("no map"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(map));
}

}  // namespace
}  // namespace demomap::testing
